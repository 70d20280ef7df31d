/*
 * Reads a patient and a list of stored pictures from the database and writes each picture's stored
 * bytes, unchanged, into a folder. Each file's name is built from the patient, the tooth or
 * quadrant, the date and the key. readExportPatient and readExportPictures run first.
 * exportPictures then names each picture through exportFileName and placeLabel and writes it
 * through writeExportFile, which stages the bytes in a temporary file in the target folder and
 * hands that file to moveIntoPlace. Every failure is thrown as std::runtime_error through fail, so
 * an export stops at the first picture that cannot be read or written.
 */
#include "pictureexport.h"

#include "clientdataset.h"
#include "dmdata.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& why)
{
    throw std::runtime_error(why.toStdString());
}

QString sexCode(const QVariant& englishName)
{
    // Case and surrounding blanks do not matter, so " Female " gives "F". Any other value that is
    // not null, an empty string included, gives "O", and a null value gives an empty code.
    const QString s = englishName.toString().trimmed().toLower();
    if (s == QLatin1String("male"))
        return QStringLiteral("M");
    if (s == QLatin1String("female"))
        return QStringLiteral("F");
    return englishName.isNull() ? QString() : QStringLiteral("O");
}

} // namespace

ExportPatient readExportPatient(TdmData& data, int patientId)
{
    ExportPatient p;
    p.id = patientId;
    const ResultTable t = data.selectRows(
        QStringLiteral("select p.FName, p.FBirthday, s.FName_Eng from t_patient p "
                       "left join t_subMessage s on s.FInterID = p.FSexID and s.FTypeID = 1 "
                       "where p.FInterID = ?"),
        {patientId}, false);
    if (t.rows.isEmpty())
        return p; // observation room: no record
    p.name = t.rows[0][0].toString();
    p.birthday = t.rows[0][1].toDate();
    p.sex = t.rows[0][2].isNull() ? QString() : sexCode(t.rows[0][2]);
    return p;
}

QList<ExportPicture> readExportPictures(TdmData& data, const QList<int>& keys)
{
    QList<ExportPicture> pictures;
    // Each key gets its own query, so the list keeps the order of keys. The first key without a
    // row aborts the whole read by throwing.
    for (int key : keys) {
        const ResultTable t = data.selectRows(
            QStringLiteral("select FPositionIndex, FToothIndex, FDate, FBigImage, FFileExt, "
                           "FMemo from t_tooth where FInterID = ?"),
            {key}, false);
        if (t.rows.isEmpty())
            fail(QStringLiteral("picture %1 no longer exists").arg(key));
        const auto& r = t.rows[0];
        ExportPicture p;
        p.key = key;
        p.position = r[0].toInt();
        p.tooth = r[1].toInt();
        p.date = r[2].toDate();
        p.bytes = r[3].toByteArray();
        p.ext = r[4].toString().trimmed().toLower();
        p.memo = r[5].toString();
        pictures << p;
    }
    return pictures;
}

QString placeLabel(const ExportPicture& picture)
{
    // A tooth number wins over the quadrant. Tooth 36 with position 3 gives "36", tooth 0 with
    // position 3 gives "Q3", and position 5 or any other value outside 1-4 gives "U".
    if (picture.tooth != 0)
        return QString::number(picture.tooth);
    if (picture.position >= 1 && picture.position <= 4)
        return QStringLiteral("Q%1").arg(picture.position);
    return QStringLiteral("U");
}

QString exportFileName(const QString& patientName, const ExportPicture& picture, const QString& ext)
{
    // Separators, reserved characters of other desktops and control characters.
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f\\s_.]+"));
    QString patient = patientName.trimmed();
    // Each run of these characters, including blanks, dots and underscores, becomes a single "-",
    // so the "_" separators below stay unambiguous. For example, " Ann  Lee. " trims to "Ann
    // Lee.", becomes "Ann-Lee-", and then loses its trailing "-".
    patient.replace(unsafe, QStringLiteral("-"));
    while (patient.startsWith(u'-'))
        patient.remove(0, 1);
    while (patient.endsWith(u'-'))
        patient.chop(1);
    if (patient.isEmpty())
        patient = QStringLiteral("patient");
    patient.truncate(80);
    // Key 17, ext "jpg", patient "Ann-Lee" and tooth 36 give "Ann-Lee_36_<yyyyMMdd>_17.jpg", and
    // an invalid date is written as eight zeros. The key keeps apart pictures with the same place
    // and date.
    return QStringLiteral("%1_%2_%3_%4.%5")
        .arg(patient, placeLabel(picture),
             picture.date.isValid() ? picture.date.toString(QStringLiteral("yyyyMMdd"))
                                    : QStringLiteral("00000000"))
        .arg(picture.key)
        .arg(ext);
}

void writeExportFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral(".export-XXXXXX")));
    if (!temp.open())
        fail(QStringLiteral("%1: %2").arg(folder, temp.errorString()));
    // A short write or a failed flush throws while auto-removal is still on, so the temporary file
    // is deleted as the stack unwinds. The same happens when moveIntoPlace throws.
    if (temp.write(bytes) != bytes.size() || !temp.flush())
        fail(QStringLiteral("%1: %2").arg(temp.fileName(), temp.errorString()));
    temp.close();
    moveIntoPlace(temp.fileName(), folder, name);
    temp.setAutoRemove(false);
}

void moveIntoPlace(const QString& from, const QString& folder, const QString& name)
{
    const QString target = QDir(folder).filePath(name);
    // rename() replaces a link at the target instead of following it.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(target).constData()) !=
        0)
        fail(QStringLiteral("%1: %2").arg(target, QString::fromLocal8Bit(std::strerror(errno))));
}

QStringList exportPictures(const QString& folder, const ExportPatient& patient,
                           const QList<ExportPicture>& pictures)
{
    QStringList written;
    for (const ExportPicture& p : pictures) {
        // A stored ".jpg" becomes "jpg" here because exportFileName writes the dot itself.
        QString ext = p.ext;
        if (ext.startsWith(u'.'))
            ext.remove(0, 1);
        const QString name = exportFileName(patient.name, p, ext);
        writeExportFile(folder, name, p.bytes);
        written << name;
    }
    return written;
}
