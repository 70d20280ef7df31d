#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TdmData;

// One stored picture as the exports need it.
struct ExportPicture
{
    int key = 0;
    int position = 5; // 1-4 quadrant, 5 unassigned
    int tooth = 0;    // FDI number, 0 when not filed under a tooth
    QDate date;
    QByteArray bytes; // the stored file bytes
    QString ext;      // ".jpg" or ".bmp"
    QString memo;
};

struct ExportPatient
{
    int id = 0;
    QString name;
    QString sex; // DICOM's M, F, O or empty when unknown
    QDate birthday;
};

// Reads the patient and the pictures (in the order of keys) from the database. Throws
// std::runtime_error when a key has no row (it was deleted meanwhile).
ExportPatient readExportPatient(TdmData& data, int patientId);
QList<ExportPicture> readExportPictures(TdmData& data, const QList<int>& keys);

// "36", "Q3" for a picture filed only under a quadrant, "U" for an unassigned one.
QString placeLabel(const ExportPicture& picture);

// <patient>_<tooth or quadrant>_<date>_<key>.<ext>; the patient's name is kept readable but
// characters that are not safe in a file name on any desktop become "_".
QString exportFileName(const QString& patientName, const ExportPicture& picture,
                       const QString& ext);

// Writes bytes to folder/name through a temporary file renamed into place, so a file or link
// someone else put there is replaced, never written through. Throws std::runtime_error.
void writeExportFile(const QString& folder, const QString& name, const QByteArray& bytes);

// Renames a finished temporary file to folder/name.
void moveIntoPlace(const QString& from, const QString& folder, const QString& name);

// Export many: every picture's stored bytes under its export name. Returns the names written.
QStringList exportPictures(const QString& folder, const ExportPatient& patient,
                           const QList<ExportPicture>& pictures);
