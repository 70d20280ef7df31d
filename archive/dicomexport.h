#pragma once

#include "pictureexport.h"

#include <QString>
#include <QStringList>

// VL Photographic Image files (Modality XC) of intraoral pictures. A JPEG in baseline form is
// wrapped as stored; any other picture is written as uncompressed RGB.
class DicomExport
{
public:
    // seed: something that tells this practice's database from any other, so two practices
    // never make the same UIDs; the same seed always gives the same UIDs.
    explicit DicomExport(QString seed);

    // One study per patient and day, one series in it, one instance per picture.
    QString studyUid(int patientId, const QDate& day) const;
    QString seriesUid(int patientId, const QDate& day) const;
    QString instanceUid(int pictureKey) const;

    // Writes one file; throws std::runtime_error saying why it could not.
    void writeFile(const ExportPatient& patient, const ExportPicture& picture,
                   const QString& folder, const QString& name) const;
    // All pictures into a folder under their export names (extension "dcm").
    QStringList exportAll(const QString& folder, const ExportPatient& patient,
                          const QList<ExportPicture>& pictures) const;

    // The seed of a database: its creation time, which differs between practices.
    static QString databaseSeed(TdmData& data);

private:
    QString uid(const QString& name) const;
    QString m_seed;
};
