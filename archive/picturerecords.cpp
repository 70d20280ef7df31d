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
#include "thumbnail.h"
#include "transaction.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>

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

int language()
{
    return dmData ? dmData->FLanguageIndex : 0;
}

// The text for the current language; empty for any other, where nothing is said.
QString say(const char* chinese, const char* english)
{
    const int lang = language();
    return lang == 1 ? QString::fromUtf8(chinese)
                     : (lang == 2 ? QString::fromUtf8(english) : QString());
}

void plain(const char* chinese, const char* english)
{
    const QString text = say(chinese, english);
    if (!text.isEmpty())
        ShowMessage(text);
}

void info(const char* chinese, const char* english)
{
    ShowInfo(say(chinese, english));
}

// Why an import was refused, in both languages.
struct Reason
{
    const char* chinese;
    const char* english;
};

Reason reasonFor(codec::Fault fault)
{
    switch (fault) {
    case codec::Fault::Empty:
        return {"文件是空的", "the file is empty"};
    case codec::Fault::NotAPicture:
        return {"文件不是图片", "the file is not a picture"};
    case codec::Fault::Truncated:
        return {"文件不完整（被截断）", "the file is truncated"};
    case codec::Fault::TooLarge:
        return {"图片尺寸过大", "the picture is too large"};
    case codec::Fault::UnknownFormat:
        return {"未知的图片格式", "the picture format is unknown"};
    case codec::Fault::Damaged:
        break;
    }
    return {"图片数据已损坏", "the picture data is damaged"};
}

// The refusal box: the message, then the file and why. Logged in every language.
void refuseImport(const char* chinese, const char* english, const QString& path,
                  const Reason& reason, const QString& detail = QString())
{
    const QString file = QDir::toNativeSeparators(path);
    QString logged =
        QStringLiteral("import refused: %1 - %2").arg(file, QLatin1String(reason.english));
    if (!detail.isEmpty())
        logged += QStringLiteral(" (%1)").arg(detail);
    qCWarning(lcArchive).noquote() << logged;
    const int lang = language();
    if (lang == 1)
        ShowMessage(QString::fromUtf8(chinese) + QLatin1Char('\n') + file + QStringLiteral("：") +
                    QString::fromUtf8(reason.chinese));
    else if (lang == 2)
        ShowMessage(QString::fromUtf8(english) + QLatin1Char('\n') + file + QStringLiteral(": ") +
                    QString::fromUtf8(reason.english));
}

} // namespace

QString DefaultPictureDialogs::openPictureFile(const QString& filter)
{
    return QFileDialog::getOpenFileName(nullptr, QString(), QString(), fileDialogFilter(filter));
}

QString DefaultPictureDialogs::savePictureFile(const QString& filter)
{
    // The extension is added by the export itself, so the dialog must not add one.
    return QFileDialog::getSaveFileName(nullptr, QString(), QString(), fileDialogFilter(filter),
                                        nullptr, QFileDialog::DontConfirmOverwrite);
}

bool DefaultPictureDialogs::editMemo(ClientDataSet& images, QString& memo)
{
    TfrmMemo editor(*dmData, &images);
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

PictureRecords::PictureRecords(ClientDataSet& images, PictureDialogs& dialogs)
    : PictureRecords(*dmData, images, dialogs)
{
}

void PictureRecords::configureProvider(DataSetProvider& provider)
{
    provider.setUpdateStatements(QString::fromUtf8(kModifySql), QString::fromUtf8(kInsertSql),
                                 QString::fromUtf8(kDeleteSql));
    // Thumbnails come with the listing; the full pictures only when one is shown.
    provider.setBlobsOnDemand(QStringLiteral("t_tooth"), QStringLiteral("FInterID"),
                              {QStringLiteral("FBigImage")});
}

int PictureRecords::storeNewPicture(int patientId, const QByteArray& bigImage,
                                    const QString& fileExt, const QByteArray& smallImage)
{
    try {
        return inTransaction(m_data, [&] {
            // The counter holds the next free key; it moves only together with a stored row.
            const QVariant counter =
                m_data.GetScular(QStringLiteral("select FMaxID from t_MaxID where FKey='ToothID'"));
            if (counter.isNull())
                throw DbError(QStringLiteral("The picture counter is missing from t_MaxID."));
            const int key = counter.toInt();
            if (!m_images.isActive())
                m_data.OpenClientDataset(m_images,
                                         QStringLiteral("select * from t_tooth where 0=1"));
            m_images.append();
            m_images.setValue(QStringLiteral("FInterID"), key);
            m_images.setValue(QStringLiteral("FPatientID"), patientId);
            m_images.setValue(QStringLiteral("FPositionIndex"), 5);
            m_images.setValue(QStringLiteral("FDate"), QDate::currentDate());
            m_images.setValue(QStringLiteral("FBigImage"), bigImage);
            m_images.setValue(QStringLiteral("FSmallImage"), smallImage);
            m_images.setValue(QStringLiteral("FFileExt"), fileExt);
            m_images.setValue(QStringLiteral("FSmallFileExt"), QStringLiteral(".jpg"));
            m_images.post();
            m_data.ApplyUpdateCDSToDB_NoInternalTrans({&m_images});
            m_data.ExcSQL_NoInternalTrans(
                QStringLiteral("update t_MaxID set FMaxID=FMaxID+1 where FKey='ToothID'"));
            return key;
        });
    } catch (...) {
        // The row was never stored: it must not linger as a pending insertion.
        if (m_images.isActive())
            m_images.cancelUpdates();
        throw;
    }
}

PictureRecords::ImportResult PictureRecords::ImportImageFile(int patientId)
{
    QString filter;
    if (language() == 1)
        filter = QStringLiteral("jpg 图片文件(*.jpg)|*.jpg|bmp 图片文件(*.bmp)|*.bmp|全部文件|*.*");
    else if (language() == 2)
        filter = QStringLiteral("jpg File(*.jpg)|*.jpg|bmp File(*.bmp)|*.bmp|All Files|*.*");
    const QString path = m_dialogs.openPictureFile(filter);
    if (path.isEmpty())
        return ImportResult::Cancelled;
    return importFile(patientId, path);
}

PictureRecords::ImportResult PictureRecords::importFile(int patientId, const QString& path)
{
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        const QString why = info.exists() ? file.errorString() : QStringLiteral("no such file");
        refuseImport("所选的文件不存在或格式错误！",
                     "The selected file does not exist or is malformed！", path,
                     {"无法打开文件", "the file cannot be opened"}, why);
        return ImportResult::Refused;
    }
    // Nothing is read of a file too big for any picture; the read is bounded as well, in case
    // the file grows in between.
    const Reason tooBig{"文件大于 256 MB", "the file is larger than 256 MB"};
    if (info.size() > kMaxImportBytes) {
        refuseImport("加载所选文件失败！", "Failed to load the selected file！", path, tooBig,
                     QStringLiteral("%1 bytes").arg(info.size()));
        return ImportResult::Refused;
    }
    const QByteArray bytes = file.read(kMaxImportBytes + 1);
    if (bytes.size() > kMaxImportBytes) {
        refuseImport("加载所选文件失败！", "Failed to load the selected file！", path, tooBig);
        return ImportResult::Refused;
    }
    if (file.error() != QFileDevice::NoError) {
        refuseImport("加载所选文件失败！", "Failed to load the selected file！", path,
                     {"无法读取文件", "the file cannot be read"}, file.errorString());
        return ImportResult::Refused;
    }
    file.close();
    const QString name = info.fileName();
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    const QString ext = dot < 0 ? QString() : name.mid(dot).toLower();

    // A picture nobody could show is never stored: preparing it decodes it in full.
    const PreparedPicture picture = preparePictureForImport(bytes, ext);
    if (!picture.ok()) {
        refuseImport("加载所选文件失败！", "Failed to load the selected file！", path,
                     reasonFor(picture.fault), picture.error);
        return ImportResult::Refused;
    }
    try {
        storeNewPicture(patientId, picture.bigImage, picture.fileExt, picture.smallImage);
    } catch (const std::exception& e) {
        // The cause (a full disk, a conflict, a lost connection) follows the message.
        const QString cause = QString::fromUtf8(e.what());
        qCWarning(lcArchive).noquote()
            << "import not stored:" << QDir::toNativeSeparators(path) << "-" << cause;
        const QString text = say("影像文件格式错误或其他原因造成保存失败！",
                                 "Operation failed : Image file format error or other error！");
        if (!text.isEmpty())
            ShowMessage(text + QLatin1Char('\n') + cause);
        return ImportResult::StoreFailed;
    }
    return ImportResult::Stored;
}

bool PictureRecords::restrictTo(int interId)
{
    m_images.setFilter(QStringLiteral("FInterID"), interId);
    if (m_images.recordCount() == 1)
        return true;
    plain("找不到指定的影像！", "Not find the specified image！");
    return false;
}

void PictureRecords::ExportSelectedImage(const QList<int>& selected)
{
    if (selected.isEmpty()) {
        info("必须选择 1 个要导出的影像！", "An image to export must be selected！");
        return;
    }
    if (selected.size() > 1) {
        info("选择要导出的影像不能多于 1 个 ！",
             "Please select the image you want to export no more than one！");
        return;
    }
    // Whatever happens below, the dataset is left unrestricted.
    const auto unrestrict = qScopeGuard([this] {
        m_images.clearFilter();
        m_orderedByDate = true;
    });
    if (restrictTo(selected.first())) {
        QString filter;
        if (language() == 1)
            filter = QStringLiteral("jpg 图片文件(*.jpg)|*.jpg|bmp 图片文件(*.bmp)|*.bmp");
        else if (language() == 2)
            filter = QStringLiteral("jpg file(*.jpg)|*.jpg|bmp file(*.bmp)|*.bmp");
        const QString name = m_dialogs.savePictureFile(filter);
        if (!name.isEmpty()) {
            // The stored format decides; the name always gets the stored extension.
            const QString ext = m_images.value(QStringLiteral("FFileExt")).toString().toLower();
            const QByteArray stored = m_images.value(QStringLiteral("FBigImage")).toByteArray();
            QByteArray out;
            QString error;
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
                QSaveFile target(path);
                if (!target.open(QIODevice::WriteOnly) || target.write(out) != out.size() ||
                    !target.commit()) {
                    const QString why = target.errorString();
                    qCWarning(lcArchive).noquote()
                        << "export failed:" << QDir::toNativeSeparators(path) << "-" << why;
                    if (language() == 1)
                        ShowMessage(QStringLiteral("无法写入文件 %1：%2").arg(path, why));
                    else if (language() == 2)
                        ShowMessage(QStringLiteral("Cannot write %1: %2").arg(path, why));
                }
            }
        }
    }
}

void PictureRecords::listPictures(int patientId, int position, int tooth)
{
    const QString base = QStringLiteral("select * from t_tooth where  FPatientID=? ");
    const QString tail = m_orderedByDate ? QStringLiteral(" order by FDate")
                                         : QStringLiteral(" order by FInterID desc");
    QString sql = base + tail;
    QVariantList params{patientId};
    if (position != 0) {
        sql = base + QStringLiteral(" and FPositionIndex=? ") + tail;
        params << position;
    } else if (tooth != 0) {
        sql = base + QStringLiteral(" and FToothIndex=? ") + tail;
        params << tooth;
    }
    m_images.close();
    m_data.OpenClientDataset(m_images, sql, params);
}

QList<int> PictureRecords::teethWithPictures(ClientDataSet& marks, int patientId)
{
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

void PictureRecords::DeleteImageRecord(int interId)
{
    dmData->ExcSQL(QStringLiteral("delete from t_tooth where FInterID=?"), {interId});
}

void PictureRecords::SetImageTooth(int interId, int toothNumber)
{
    dmData->ExcSQL(
        QStringLiteral("update t_tooth set FPositionIndex=? , FToothIndex=? where FInterID=?"),
        {QuadrantOfTooth(toothNumber), toothNumber, interId});
}

bool PictureRecords::DeleteSelectedImages(const QList<int>& selected)
{
    if (selected.isEmpty()) {
        info("请选择要删除的影像文件！", "Please select the image/images you want to delete！");
        return false;
    }
    const QString count = QString::number(selected.size());
    if (!ConfirmWarning(say("确认要删除所选的 %1 个影像文件吗？",
                            "Do you want to delete the %1  images selected？")
                            .arg(count)))
        return false;
    for (int key : selected)
        DeleteImageRecord(key);
    return true;
}

bool PictureRecords::DeleteAllShownImages(const QList<int>& shown)
{
    const int lang = language();
    if ((lang == 1 || lang == 2) &&
        !ConfirmWarning(say("确实要删除当前显示的所有影像文件吗？",
                            "Do you want to delete all images displayed on screen？")))
        return false;
    for (int key : shown)
        DeleteImageRecord(key);
    return true;
}

bool PictureRecords::AssignSelectedToTooth(const QList<int>& selected, int toothNumber)
{
    if (selected.isEmpty())
        return false;
    if (!ConfirmQuestion(say("确定所选择的 %1 个图像属于：第 %2 颗牙齿吗？",
                             "Do you confirm than the %1 image/images selected is/are belong to "
                             "the %2 tooth？")
                             .arg(selected.size())
                             .arg(toothNumber)))
        return false;
    for (int key : selected)
        SetImageTooth(key, toothNumber);
    return true;
}

bool PictureRecords::EditSelectedImageMemo(const QList<int>& selected)
{
    if (selected.isEmpty()) {
        info("请选择 1 个影像进行备注！", "Please select one image！");
        return false;
    }
    if (selected.size() > 1) {
        info("所选的影像不能多于 1 个！", "The selected image can not be more than one！");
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
            m_images.edit();
            m_images.setValue(QStringLiteral("FMemo"), memo);
            m_images.post();
            stored = m_data.ApplyUpdateCDSToDB({&m_images}); // a failure is reported there
        }
    }
    return stored;
}
