/*
 * Implements the archive window's picture operations on the t_tooth table and on one shared
 * picture dataset, m_images. Import reads a file through the codec and refuses whatever cannot be
 * prepared. It skips bytes the patient already has by comparing thumbnails before whole pictures,
 * then stores a new row under a ToothID counter key inside retriedWrite. Export and memo editing
 * narrow m_images to one row through restrictTo, and their scope guards clear that filter on every
 * exit and switch later listings to date order. Deleting and filing run direct statements, after
 * which the archive lists again through listPictures, which also records when all of a patient's
 * pictures are listed.
 */
#include "picturerecords.h"

#include "clientdataset.h"
#include "dberror.h"
#include "dmdata.h"
#include "errorpath.h"
#include "filedialogfilter.h"
#include "imagecodec.h"
#include "logging.h"
#include "memo.h"
#include "messagebox.h"
#include "texts.h"
#include "thumbnail.h"
#include "transaction.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>

// These are the statements the dataset provider runs for inserted, modified and deleted picture
// rows. Their parameters are named after the t_tooth columns whose values the posted row carries.
const char* const PictureRecords::kInsertSql =
    "insert into t_tooth(FInterID,FPatientID,FPositionIndex,FToothIndex,FDate,FBigImage,"
    "FSmallImage,FMemo,FEffectDesc,FFileExt,FSmallFileExt) values(:FInterID,:FPatientID,"
    ":FPositionIndex,:FToothIndex,:FDate,:FBigImage,:FSmallImage,:FMemo,:FEffectDesc,:FFileExt,"
    ":FSmallFileExt)";
const char* const PictureRecords::kModifySql =
    "update t_tooth set FPatientID=:FPatientID,FPositionIndex=:FPositionIndex,FDate=:FDate,"
    "FMemo=:FMemo,FBigImage=:FBigImage,FSmallImage=:FSmallImage,FToothIndex=:FToothIndex,"
    "FSmallFileExt=:FSmallFileExt,FEffectDesc=:FEffectDesc,FFileExt=:FFileExt where "
    "FInterID=:FInterID";
const char* const PictureRecords::kDeleteSql = "delete from t_tooth  where FInterID=:FInterID ";

namespace {

// A message for the language given; other languages see none.
void plain(const char* name, int lang)
{
    const QString message = text(name, lang);
    if (!message.isEmpty())
        ShowMessage(message);
}

// The refusal box: the message, then the file and why. Logged in English whatever the
// language.
void refuseImport(const char* message, const QString& path, const char* reason, int lang,
                  const QString& detail = QString())
{
    const QString file = QDir::toNativeSeparators(path);
    QString logged = QStringLiteral("import refused: %1 - %2").arg(file, text(reason, 2));
    if (!detail.isEmpty())
        logged += QStringLiteral(" (%1)").arg(detail);
    qCWarning(lcArchive).noquote() << logged;
    const QString shown = text(message, lang);
    if (!shown.isEmpty())
        ShowMessage(shown.arg(file, text(reason, lang)));
}

} // namespace

QStringList PictureDialogs::openPictureFiles(const QString& filter)
{
    // A cancelled dialog gives an empty list, never a list holding one empty path.
    const QString path = openPictureFile(filter);
    return path.isEmpty() ? QStringList() : QStringList{path};
}

const char* importRefusalReason(codec::Fault fault)
{
    // Each codec fault has its own reason key. Damaged, and any value not listed, fall through to
    // the damaged key after the switch.
    switch (fault) {
    case codec::Fault::Empty:
        return "archive.picturerecords.reason.empty";
    case codec::Fault::NotAPicture:
        return "archive.picturerecords.reason.notAPicture";
    case codec::Fault::Truncated:
        return "archive.picturerecords.reason.truncated";
    case codec::Fault::TooLarge:
        return "archive.picturerecords.reason.pictureTooLarge";
    case codec::Fault::UnknownFormat:
        return "archive.picturerecords.reason.unknownFormat";
    case codec::Fault::Damaged:
        break;
    }
    return "archive.picturerecords.reason.damaged";
}

const char* importRefusalReason(codec::PictureFile::Problem problem)
{
    // None has no reason of its own and shares the cannotRead key with CannotRead. importFile only
    // asks for a reason when the problem is not None.
    switch (problem) {
    case codec::PictureFile::CannotOpen:
        return "archive.picturerecords.reason.cannotOpen";
    case codec::PictureFile::TooLarge:
        return "archive.picturerecords.reason.fileTooLarge";
    case codec::PictureFile::CannotRead:
    case codec::PictureFile::None:
        break;
    }
    return "archive.picturerecords.reason.cannotRead";
}

QString DefaultPictureDialogs::openPictureFile(const QString& filter)
{
    return QFileDialog::getOpenFileName(nullptr, QString(), QString(), fileDialogFilter(filter));
}

QStringList DefaultPictureDialogs::openPictureFiles(const QString& filter)
{
    return QFileDialog::getOpenFileNames(nullptr, QString(), QString(), fileDialogFilter(filter));
}

// No overwrite question is asked. The file written is the name plus the stored extension unless
// the name already ends in it, so the name the dialog would check need not be the file that gets
// replaced.
QString DefaultPictureDialogs::savePictureFile(const QString& filter)
{
    // The extension is added by the export itself, so the dialog must not add one.
    return QFileDialog::getSaveFileName(nullptr, QString(), QString(), fileDialogFilter(filter),
                                        nullptr, QFileDialog::DontConfirmOverwrite);
}

bool DefaultPictureDialogs::editMemo(ClientDataSet& images, QString& memo)
{
    // The editor runs modally on the dataset's current row. memo is only touched when the editor
    // reports a change, and that change flag is the result.
    TfrmMemo editor(m_data, &images);
    editor.exec();
    if (editor.FChanged)
        memo = editor.FMemo;
    return editor.FChanged;
}

// ---------------------------------------------------------------------------------------------

PictureRecords::PictureRecords(TdmData& data, ClientDataSet& images, PictureDialogs& dialogs)
    : m_data(data), m_images(images), m_dialogs(dialogs)
{
}

void PictureRecords::configureProvider(DataSetProvider& provider)
{
    // The argument order is modify, insert, delete, which is not the order in which the constants
    // are declared.
    provider.setUpdateStatements(QString::fromUtf8(kModifySql), QString::fromUtf8(kInsertSql),
                                 QString::fromUtf8(kDeleteSql));
    // The listing carries what every row needs (the key, where the picture is filed, whether
    // its thumbnail shows): a patient's archive costs the same whatever the count. The rest,
    // pictures, memo and date, is read for the rows in view and for those an operation takes.
    provider.setColumnsOnDemand(QStringLiteral("t_tooth"), QStringLiteral("FInterID"),
                                PictureRecords::onDemandColumns());
}

int PictureRecords::storeNewPicture(int patientId, const QByteArray& bigImage,
                                    const QString& fileExt, const QByteArray& smallImage)
{
    return storeNewPicture(m_data, m_images, patientId, bigImage, fileExt, smallImage);
}

int PictureRecords::storeNewPicture(TdmData& data, ClientDataSet& images, int patientId,
                                    const QByteArray& bigImage, const QString& fileExt,
                                    const QByteArray& smallImage, int tooth)
{
    // The row was never stored when an attempt fails: it must not linger as a pending
    // insertion, nor be doubled by the next attempt.
    const auto dropPending = [&images] {
        if (images.isActive())
            images.cancelUpdates();
    };
    // A quadrant of 0 files the row as unassigned, with position 5 and no FToothIndex. Any other
    // quadrant is stored together with the tooth number itself, both in the one insert.
    const int quadrant = QuadrantOfTooth(tooth);
    return retriedWrite(
        data,
        [&] {
            // The counter holds the next free key; it moves only together with a stored row.
            const int key = data.takeCounterKey(
                QStringLiteral("update t_MaxID set FMaxID=FMaxID+1 where FKey='ToothID'"),
                QStringLiteral("select FMaxID from t_MaxID where FKey='ToothID'"),
                QStringLiteral("ToothID"));
            // A closed dataset is opened on a statement that matches no row, which gives it the
            // t_tooth columns and no rows. An open dataset, such as the listing, gets the row
            // appended to what it already shows.
            if (!images.isActive())
                data.OpenClientDataset(images, QStringLiteral("select * from t_tooth where 0=1"));
            images.append();
            images.setValue(QStringLiteral("FInterID"), key);
            images.setValue(QStringLiteral("FPatientID"), patientId);
            images.setValue(QStringLiteral("FPositionIndex"), quadrant == 0 ? 5 : quadrant);
            if (quadrant != 0)
                images.setValue(QStringLiteral("FToothIndex"), tooth);
            images.setValue(QStringLiteral("FDate"), QDate::currentDate());
            images.setValue(QStringLiteral("FBigImage"), bigImage);
            images.setValue(QStringLiteral("FSmallImage"), smallImage);
            images.setValue(QStringLiteral("FFileExt"), fileExt);
            // Thumbnails are always stored with the .jpg extension, whatever the format of the big
            // picture.
            images.setValue(QStringLiteral("FSmallFileExt"), QStringLiteral(".jpg"));
            images.post();
            data.ApplyUpdateCDSToDB_NoInternalTrans({&images});
            return key;
        },
        dropPending);
}

QList<std::pair<int, QByteArray>> PictureRecords::storedThumbnails(TdmData& data, int patientId)
{
    // Only keys and thumbnails are read, never FBigImage, and a patient without pictures gives an
    // empty list.
    const ResultTable rows = data.selectRows(
        QStringLiteral("select FInterID, FSmallImage from t_tooth where FPatientID=?"), {patientId},
        false);
    QList<std::pair<int, QByteArray>> thumbnails;
    for (const QVector<QVariant>& row : rows.rows)
        thumbnails.append({row.value(0).toInt(), row.value(1).toByteArray()});
    return thumbnails;
}

int PictureRecords::findStoredCopy(TdmData& data,
                                   const QList<std::pair<int, QByteArray>>& thumbnails,
                                   const QByteArray& bigImage, const QByteArray& smallImage)
{
    // The same bytes always make the same thumbnail: only pictures whose thumbnail is this one
    // are read whole (the thumbnails are small, the pictures are not). In a fresh read: the copy
    // may have been committed through another connection (the picture store's) since this
    // connection's read began.
    for (const auto& [key, thumbnail] : thumbnails) {
        // The && short-circuits, so with 40 stored pictures of which one has the same thumbnail,
        // exactly one FBigImage is read. The key of the first match is returned.
        if (thumbnail == smallImage &&
            data.GetScular(QStringLiteral("select FBigImage from t_tooth where FInterID=?"), {key})
                    .toByteArray() == bigImage)
            return key;
    }
    return 0;
}

PictureRecords::ImportResult PictureRecords::ImportImageFile(int patientId)
{
    const QString path = m_dialogs.openPictureFile(
        text("archive.picturerecords.importFilter", m_data.FLanguageIndex));
    if (path.isEmpty())
        return ImportResult::Cancelled;
    return importFile(patientId, path);
}

PictureRecords::ImportResult PictureRecords::importFile(int patientId, const QString& path)
{
    const int lang = m_data.FLanguageIndex;
    // A file that cannot be opened gets the "missing" message. Every other read problem and every
    // preparation failure share the unreadable message, told apart by the reason and the logged
    // detail.
    const char* const unreadable = "archive.picturerecords.importUnreadable";
    const codec::PictureFile file = codec::readPictureFile(path);
    if (file.problem != codec::PictureFile::None) {
        refuseImport(file.problem == codec::PictureFile::CannotOpen
                         ? "archive.picturerecords.importMissing"
                         : unreadable,
                     path, importRefusalReason(file.problem), lang, file.detail);
        return ImportResult::Refused;
    }
    const QByteArray& bytes = file.bytes;
    const QFileInfo info(path);
    const QString name = info.fileName();
    // The extension is taken from the last dot of the file name and lower-cased with its dot. For
    // example, "scan.v2.JPG" gives ".jpg", and a name without a dot gives an empty string.
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    const QString ext = dot < 0 ? QString() : name.mid(dot).toLower();

    // A picture nobody could show is never stored: preparing it decodes it in full.
    const PreparedPicture picture = preparePictureForImport(bytes, ext);
    if (!picture.ok()) {
        refuseImport(unreadable, path, importRefusalReason(picture.fault), lang, picture.error);
        return ImportResult::Refused;
    }
    // Only this patient's pictures are compared, so the same bytes may still be stored under
    // another patient. The thumbnails are read anew for every file imported.
    if (const int copy = findStoredCopy(m_data, storedThumbnails(m_data, patientId),
                                        picture.bigImage, picture.smallImage)) {
        qCInfo(lcArchive).noquote() << "import skipped:" << QDir::toNativeSeparators(path)
                                    << "- already stored as picture" << copy;
        const QString message = text("archive.picturerecords.importDuplicate", lang);
        if (!message.isEmpty())
            ShowMessage(message.arg(QDir::toNativeSeparators(path)));
        return ImportResult::Duplicate;
    }
    try {
        // The new key returned here is not needed. Any std::exception from the store ends as
        // StoreFailed, with its text in both the log and the message.
        storeNewPicture(patientId, picture.bigImage, picture.fileExt, picture.smallImage);
    } catch (const std::exception& e) {
        // The cause (a full disk, a conflict, a lost connection) follows the message.
        const QString cause = QString::fromUtf8(e.what());
        qCWarning(lcArchive).noquote()
            << "import not stored:" << QDir::toNativeSeparators(path) << "-" << cause;
        const QString message = text("archive.picturerecords.storeFailed", lang);
        if (!message.isEmpty())
            ShowMessage(message + QLatin1Char('\n') + cause);
        return ImportResult::StoreFailed;
    }
    return ImportResult::Stored;
}

bool PictureRecords::restrictTo(int interId)
{
    // The filter leaves the dataset on the requested row. Anything but exactly one row, such as a
    // key deleted meanwhile, shows a message and returns false, with the filter still set for the
    // caller's guard to clear.
    m_images.setFilter(QStringLiteral("FInterID"), interId);
    if (m_images.recordCount() == 1)
        return true;
    plain("archive.picturerecords.pictureNotFound", m_data.FLanguageIndex);
    return false;
}

void PictureRecords::ExportSelectedImage(const QList<int>& selected)
{
    // Only a single selection can be exported, and an empty or multiple selection shows an
    // information box and does nothing else.
    if (selected.isEmpty()) {
        ShowInfo(text("archive.picturerecords.exportNoneSelected", m_data.FLanguageIndex));
        return;
    }
    if (selected.size() > 1) {
        ShowInfo(text("archive.picturerecords.exportTooMany", m_data.FLanguageIndex));
        return;
    }
    // Whatever happens below, the dataset is left unrestricted.
    const auto unrestrict = qScopeGuard([this] {
        m_images.clearFilter();
        // From here on orderedByDate reports true, so the archive's next listing is ordered by
        // date.
        m_orderedByDate = true;
    });
    if (restrictTo(selected.first())) {
        const QString name = m_dialogs.savePictureFile(
            text("archive.picturerecords.exportFilter", m_data.FLanguageIndex));
        if (!name.isEmpty()) {
            // The stored format decides; the name always gets the stored extension.
            const QString ext = m_images.value(QStringLiteral("FFileExt")).toString().toLower();
            const QByteArray stored = m_images.value(QStringLiteral("FBigImage")).toByteArray();
            QByteArray out;
            QString error;
            // The stored extension decides the output. .jpg bytes are written as stored and .bmp
            // bytes are decoded and encoded again. Any other extension, or a bitmap that does not
            // decode, leaves out empty, so nothing is written and no message is shown.
            if (ext == QLatin1String(".jpg")) {
                out = stored;
            } else if (ext == QLatin1String(".bmp")) {
                const QImage picture = codec::decodeBmp(stored, &error);
                if (!picture.isNull())
                    out = codec::encodeBmp(picture);
            }
            // A name that already ends in the picture's extension keeps it as typed.
            const QString path = name.endsWith(ext, Qt::CaseInsensitive) ? name : name + ext;
            if (!out.isEmpty()) {
                // QSaveFile writes into a temporary file and replaces the target only on commit,
                // so a failed export leaves an existing file as it was.
                QSaveFile target(path);
                if (!target.open(QIODevice::WriteOnly) || target.write(out) != out.size() ||
                    !target.commit()) {
                    const QString why = target.errorString();
                    qCWarning(lcArchive).noquote()
                        << "export failed:" << QDir::toNativeSeparators(path) << "-" << why;
                    const QString message =
                        text("archive.picturerecords.cannotWrite", m_data.FLanguageIndex);
                    if (!message.isEmpty())
                        ShowMessage(message.arg(path, why));
                }
            }
        }
    }
}

namespace {

// 1 when a row's thumbnail is empty or starts and ends as a picture of its kind does, else 0:
// thumbnailShowable's rule, judged in the database without carrying the thumbnails.
const char kShowableExpression[] =
    "case when FSmallImage is null or octet_length(FSmallImage) = 0 then 1 "
    "when lower(trim(FSmallFileExt)) = '.jpg' and octet_length(FSmallImage) >= 4 then "
    "iif(position(x'FFD8' in FSmallImage) = 1 and position(x'FFD9', FSmallImage, "
    "octet_length(FSmallImage) - 1) = octet_length(FSmallImage) - 1, 1, 0) "
    "when lower(trim(FSmallFileExt)) = '.bmp' and octet_length(FSmallImage) >= 54 then "
    "iif(position(x'424D' in FSmallImage) = 1, 1, 0) "
    "else 0 end";

} // namespace

bool PictureRecords::thumbnailShowable(const QByteArray& bytes, const QString& extension)
{
    // An empty thumbnail counts as showable, and kShowableExpression applies the same rule inside
    // the database.
    return bytes.isEmpty() || codec::looksDecodable(bytes, extension);
}

QList<int> PictureRecords::unshowableThumbnails(int patientId)
{
    // The expression is inserted in parentheses and compared with 0, so only rows judged
    // unshowable come back, and no thumbnail bytes leave the database.
    const ResultTable rows = m_data.selectRows(
        QStringLiteral("select FInterID from t_tooth where FPatientID=? and (%1) = 0")
            .arg(QLatin1String(kShowableExpression)),
        {patientId}, false);
    QList<int> keys;
    for (const QVector<QVariant>& row : rows.rows)
        keys << row.value(0).toInt();
    return keys;
}

QStringList PictureRecords::onDemandColumns()
{
    // FInterID, FPositionIndex and FToothIndex are absent from this list, so every listed row
    // carries them from the start.
    return {QStringLiteral("FPatientID"), QStringLiteral("FDate"),
            QStringLiteral("FBigImage"),  QStringLiteral("FSmallImage"),
            QStringLiteral("FMemo"),      QStringLiteral("FEffectDesc"),
            QStringLiteral("FFileExt"),   QStringLiteral("FSmallFileExt")};
}

QString PictureRecords::listingSql(int position, int tooth, bool byDate)
{
    // Position takes precedence over tooth, so position 3 with tooth 36 filters by position only,
    // and listPictures binds its parameters in this same order. Date order is ascending; otherwise
    // the highest keys come first.
    const QString base = QStringLiteral("select t_tooth.* from t_tooth where  FPatientID=? ");
    const QString tail =
        byDate ? QStringLiteral(" order by FDate") : QStringLiteral(" order by FInterID desc");
    if (position != 0)
        return base + QStringLiteral(" and FPositionIndex=? ") + tail;
    if (tooth != 0)
        return base + QStringLiteral(" and FToothIndex=? ") + tail;
    return base + tail;
}

void PictureRecords::listPictures(int patientId, int position, int tooth)
{
    QVariantList params{patientId};
    if (position != 0)
        params << position;
    else if (tooth != 0)
        params << tooth;
    m_images.close();
    m_data.OpenClientDataset(m_images, listingSql(position, tooth, m_orderedByDate), params);
    // Any narrowed listing sets -1, so listsAllOf and listedTeeth only answer after a full listing
    // of that same patient.
    m_listedAll = position == 0 && tooth == 0 ? patientId : -1;
}

QList<int> PictureRecords::listedTeeth(int patientId) const
{
    if (!listsAllOf(patientId))
        return {};
    // Rows whose FToothIndex is null are skipped, and each number is kept once, in the order of
    // the first row that carries it.
    const int col = m_images.fieldIndex(QStringLiteral("FToothIndex"));
    QList<int> teeth;
    for (int r = 0; r < m_images.recordCount(); ++r) {
        const QVariant tooth = m_images.value(r, col);
        if (!tooth.isNull() && !teeth.contains(tooth.toInt()))
            teeth << tooth.toInt();
    }
    return teeth;
}

QList<int> PictureRecords::teethWithPictures(ClientDataSet& marks, int patientId)
{
    // The caller's marks dataset is reopened on a distinct query, so no duplicate check is needed,
    // but null tooth values are still skipped.
    m_data.OpenClientDataset(
        marks, QStringLiteral("select distinct FToothIndex from t_tooth where FPatientID=?"),
        {patientId});
    QList<int> teeth;
    for (int r = 0; r < marks.recordCount(); ++r) {
        const QVariant tooth = marks.value(r, 0);
        if (!tooth.isNull())
            teeth << tooth.toInt();
    }
    return teeth;
}

QString PictureRecords::patientName(int patientId)
{
    return m_data
        .GetScular(QStringLiteral("select FName from t_Patient where FinterID=?"), {patientId})
        .toString();
}

void PictureRecords::DeleteImageRecord(TdmData& data, int interId)
{
    // The delete runs directly against the database, not through m_images, so the dataset still
    // shows the row until the archive lists again.
    data.ExcSQL(QStringLiteral("delete from t_tooth where FInterID=?"), {interId});
}

void PictureRecords::SetImageTooth(TdmData& data, int interId, int toothNumber)
{
    // FPositionIndex is set to QuadrantOfTooth's result for the number, in the same statement that
    // sets the tooth.
    data.ExcSQL(
        QStringLiteral("update t_tooth set FPositionIndex=? , FToothIndex=? where FInterID=?"),
        {QuadrantOfTooth(toothNumber), toothNumber, interId});
}

bool PictureRecords::DeleteSelectedImages(const QList<int>& selected)
{
    if (selected.isEmpty()) {
        ShowInfo(text("archive.picturerecords.deleteNoneSelected", m_data.FLanguageIndex));
        return false;
    }
    const QString count = QString::number(selected.size());
    // The confirmation text gets the count as %1, and declining deletes nothing. Each key is then
    // deleted by its own statement, in selection order.
    if (!ConfirmWarning(
            text("archive.picturerecords.confirmDelete", m_data.FLanguageIndex).arg(count)))
        return false;
    for (int key : selected)
        DeleteImageRecord(m_data, key);
    return true;
}

bool PictureRecords::DeleteAllShownImages(const QList<int>& shown)
{
    // Other languages delete without asking.
    const QString question = text("archive.picturerecords.confirmDeleteAll", m_data.FLanguageIndex);
    // An empty shown list still asks, and then returns true with nothing deleted.
    if (!question.isEmpty() && !ConfirmWarning(question))
        return false;
    for (int key : shown)
        DeleteImageRecord(m_data, key);
    return true;
}

bool PictureRecords::AssignSelectedToTooth(const QList<int>& selected, int toothNumber)
{
    // An empty selection returns false without a message. The question takes the count as %1 and
    // the tooth number as %2.
    if (selected.isEmpty())
        return false;
    if (!ConfirmQuestion(text("archive.picturerecords.confirmAssign", m_data.FLanguageIndex)
                             .arg(selected.size())
                             .arg(toothNumber)))
        return false;
    for (int key : selected)
        SetImageTooth(m_data, key, toothNumber);
    return true;
}

bool PictureRecords::EditSelectedImageMemo(const QList<int>& selected)
{
    if (selected.isEmpty()) {
        ShowInfo(text("archive.picturerecords.memoNoneSelected", m_data.FLanguageIndex));
        return false;
    }
    if (selected.size() > 1) {
        ShowInfo(text("archive.picturerecords.memoTooMany", m_data.FLanguageIndex));
        return false;
    }
    bool stored = false;
    // Whatever happens below (a memo the column cannot take, a failed store), the dataset is
    // left unrestricted, out of edit, and with only what is stored.
    const auto unrestrict = qScopeGuard([this, &stored] {
        if (!stored && m_images.isActive())
            m_images.cancelUpdates();
        m_images.clearFilter();
        m_orderedByDate = true;
    });
    if (restrictTo(selected.first())) {
        QString memo;
        if (m_dialogs.editMemo(m_images, memo)) {
            // The memo goes through the dataset's edit and post, so the provider's modify
            // statement writes every column of the row, not just FMemo.
            m_images.edit();
            m_images.setValue(QStringLiteral("FMemo"), memo);
            m_images.post();
            stored = m_data.ApplyUpdateCDSToDB({&m_images}); // a failure is reported there
        }
    }
    return stored;
}
