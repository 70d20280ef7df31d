#pragma once

#include <QList>
#include <QString>
#include <functional>

class QPagedPaintDevice;
class TdmData;

// The dialogs of the export commands. The archive uses the real ones; tests answer them.
class ExportDialogs
{
public:
    virtual ~ExportDialogs() = default;
    // A folder to write into; empty when the user cancels.
    virtual QString chooseFolder(const QString& caption) = 0;
    // A PDF file name; empty when the user cancels. filter as in the text table.
    virtual QString saveReportFile(const QString& filter) = 0;
    // Qt's print dialog; paints on the chosen printer and returns true unless cancelled.
    virtual bool print(const std::function<void(QPagedPaintDevice&)>& paint) = 0;
};

class DefaultExportDialogs : public ExportDialogs
{
public:
    QString chooseFolder(const QString& caption) override;
    QString saveReportFile(const QString& filter) override;
    bool print(const std::function<void(QPagedPaintDevice&)>& paint) override;
};

// The archive's commands that send marked pictures out: DICOM files, the stored files under
// their export names, the picture report as a PDF or on paper. Each tells the user what it
// wrote or why not; false when nothing was written.
class ExportCommands
{
public:
    ExportCommands(TdmData& data, ExportDialogs& dialogs);

    bool exportDicom(int patientId, const QList<int>& marked);
    bool exportMany(int patientId, const QList<int>& marked);
    // perPage 2 or 4; toPrinter goes through the print dialog instead of a PDF file.
    bool report(int patientId, const QList<int>& marked, int perPage, bool toPrinter);

private:
    template <class Write> bool toFolder(int patientId, const QList<int>& marked, Write write);

    TdmData& m_data;
    ExportDialogs& m_dialogs;
};
