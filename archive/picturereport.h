#pragma once

#include "pictureexport.h"

class QPagedPaintDevice;

// The printable report of marked pictures: a header with the patient's name and the date, then
// the pictures two or four to a page, each with its tooth, date and memo.
class PictureReport
{
public:
    static constexpr int kMaxPictures = 12;

    // perPage is 2 or 4; language is the index texts are chosen by.
    PictureReport(ExportPatient patient, QList<ExportPicture> pictures, int perPage, int language,
                  const QDate& printed);

    int pageCount() const;
    // Lays the pages out on a PDF writer or a printer; the device's page size is kept.
    void paint(QPagedPaintDevice& device) const;
    // A PDF file, A4, written beside its final name and renamed into place. Throws
    // std::runtime_error.
    void writePdf(const QString& folder, const QString& name) const;

    // The place line of a picture: its tooth, its quadrant, or not assigned.
    QString placeText(const ExportPicture& picture) const;

private:
    ExportPatient m_patient;
    QList<ExportPicture> m_pictures;
    int m_perPage;
    int m_language;
    QDate m_printed;
};
