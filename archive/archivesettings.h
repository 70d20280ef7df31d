#pragma once

class ClientDataSet;
class DataSetProvider;
class TdmData;

// The archive's part of the settings row of t_zoomImage: the thumbnail column setting
// (FDefault: 0-5 mean 1-6 columns, 6 the automatic layout). Works on the archive's settings
// dataset; the first row counts.
class ArchiveSettings
{
public:
    ArchiveSettings(TdmData& data, ClientDataSet& settings);

    // Writes back only the column setting: the comparison and capture windows store their
    // columns of the same row meanwhile, and writing back theirs as read here would undo that.
    static void configureProvider(DataSetProvider& provider);

    // Reads all rows of t_zoomImage.
    void open();
    // 0-6; 0 (one column) without a settings row.
    int columnSetting() const;
    // Kept in the dataset until store(); nothing without a settings row.
    void setColumnSetting(int setting);
    // Writes a changed setting; true when there was nothing to write or it was written (a
    // failure is reported by the data module).
    bool store();

private:
    TdmData& m_data;
    ClientDataSet& m_settings;
};
