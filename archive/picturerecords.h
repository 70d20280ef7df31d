#pragma once

#include "clientdataset.h"
#include "imagecodec.h"

class TdmData;

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// The text key of why a picture file was refused for import.
const char* importRefusalReason(codec::Fault fault);
const char* importRefusalReason(codec::PictureFile::Problem problem);

// The dialogs the picture operations need. The archive window uses the real ones; tests answer
// them.
class PictureDialogs
{
public:
    virtual ~PictureDialogs() = default;
    // A file to import or a name to export to; empty when the user cancels. filter is in the
    // "description|pattern|description|pattern" form the texts are written in (may be empty).
    virtual QString openPictureFile(const QString& filter) = 0;
    // Several files at once; by default the one of openPictureFile.
    virtual QStringList openPictureFiles(const QString& filter);
    virtual QString savePictureFile(const QString& filter) = 0;
    // The memo editor on the dataset's current row: true with the confirmed text.
    virtual bool editMemo(ClientDataSet& images, QString& memo) = 0;
};

// QFileDialog and the memo editor window.
class DefaultPictureDialogs : public PictureDialogs
{
public:
    // data: the module the memo editor reads its column length and captions from.
    explicit DefaultPictureDialogs(TdmData& data) : m_data(data) {}
    QString openPictureFile(const QString& filter) override;
    QStringList openPictureFiles(const QString& filter) override;
    QString savePictureFile(const QString& filter) override;
    bool editMemo(ClientDataSet& images, QString& memo) override;

private:
    TdmData& m_data;
};

// The picture rows of t_tooth and the operations the archive window offers on them. Every
// operation takes the keys of the selected (or shown) thumbnails in display order and works on
// the archive's picture dataset; the archive refreshes its view when an operation says so.
class PictureRecords
{
public:
    PictureRecords(TdmData& data, ClientDataSet& images, PictureDialogs& dialogs);

    // The picture dataset's provider: the three statements, all but the listing's own columns
    // read on demand.
    static void configureProvider(DataSetProvider& provider);
    // The columns a listing leaves out.
    static QStringList onDemandColumns();
    static const char* const kInsertSql;
    static const char* const kModifySql;
    static const char* const kDeleteSql;

    // Stores a new unassigned picture of a patient in one transaction with the ToothID
    // counter; returns the new key. Throws DbError; the caller's dataset keeps no pending row.
    int storeNewPicture(int patientId, const QByteArray& bigImage, const QString& fileExt,
                        const QByteArray& smallImage);
    // The same into any picture dataset; a tooth (FDI number, 0 for none) files the new row
    // under it in the same statement.
    static int storeNewPicture(TdmData& data, ClientDataSet& images, int patientId,
                               const QByteArray& bigImage, const QString& fileExt,
                               const QByteArray& smallImage, int tooth = 0);
    // The keys and thumbnails of the patient's pictures.
    static QList<std::pair<int, QByteArray>> storedThumbnails(TdmData& data, int patientId);
    // The key of the picture among those whose stored bytes are bigImage, or 0; smallImage is
    // their thumbnail.
    static int findStoredCopy(TdmData& data, const QList<std::pair<int, QByteArray>>& thumbnails,
                              const QByteArray& bigImage, const QByteArray& smallImage);

    // Files above this are refused before anything is read of them.
    static constexpr qint64 kMaxImportBytes = codec::kMaxFileBytes;

    enum class ImportResult
    {
        Cancelled,
        Refused,
        Stored,
        StoreFailed,
        Duplicate // the patient has these bytes already; nothing stored
    };
    // Stored and StoreFailed: the archive shows the patient's unassigned pictures again.
    ImportResult ImportImageFile(int patientId);
    // Imports one file without asking for it (the dialog step is ImportImageFile's). A refused
    // file is named in the message, with the reason, and logged.
    ImportResult importFile(int patientId, const QString& path);

    void ExportSelectedImage(const QList<int>& selected);
    // True when pictures were deleted or filed: the archive re-runs its query and re-marks.
    bool DeleteSelectedImages(const QList<int>& selected);
    bool DeleteAllShownImages(const QList<int>& shown);
    bool AssignSelectedToTooth(const QList<int>& selected, int toothNumber);
    // True when the memo was stored: the archive rebuilds that thumbnail's caption line. Throws
    // when the row cannot take the memo; the dataset is left unrestricted and out of edit.
    bool EditSelectedImageMemo(const QList<int>& selected);

    // The archive's listings. Lists the patient's pictures into the picture dataset: those of
    // a position (1-5) when position is not 0, else those of a tooth when tooth is not 0, else
    // all; newest first, or by date after an export or a memo edit.
    void listPictures(int patientId, int position, int tooth);
    // Its statement: the patient's key, then the position or tooth when not 0, are bound.
    static QString listingSql(int position, int tooth, bool byDate);
    // The tooth numbers the patient has pictures filed under, read into marks.
    QList<int> teethWithPictures(ClientDataSet& marks, int patientId);
    // The same from the listing, without a statement, while it lists all the patient's
    // pictures; else empty with listsAllOf false.
    bool listsAllOf(int patientId) const
    {
        return m_listedAll == patientId && patientId >= 0 && m_images.isActive() &&
               !m_images.isFiltered();
    }
    QList<int> listedTeeth(int patientId) const;
    // Whether a thumbnail can be shown or is left out, judged from its first and last bytes.
    static bool thumbnailShowable(const QByteArray& bytes, const QString& extension);
    // The patient's pictures whose thumbnails are left out, judged by the same rule without
    // reading them here.
    QList<int> unshowableThumbnails(int patientId);
    // Empty when there is no such patient.
    QString patientName(int patientId);

    static void DeleteImageRecord(TdmData& data, int interId);
    static void SetImageTooth(TdmData& data, int interId, int toothNumber);

    // After an export or a memo edit the archive lists its pictures by date.
    bool orderedByDate() const { return m_orderedByDate; }

private:
    bool restrictTo(int interId);

    TdmData& m_data;
    ClientDataSet& m_images;
    PictureDialogs& m_dialogs;
    bool m_orderedByDate = false;
    int m_listedAll = -1; // the patient whose pictures are all listed, or -1
};

// A picture dataset with its provider set up, for code that stores pictures on its own.
struct PictureDataSet
{
    explicit PictureDataSet(TdmData& data) : provider(data)
    {
        PictureRecords::configureProvider(provider);
        images.setProvider(&provider);
    }
    DataSetProvider provider;
    ClientDataSet images;
};
