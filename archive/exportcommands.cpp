/*
 * Runs the archive's export commands behind the ExportDialogs interface, so that tests can answer
 * the dialogs. toFolder is the shared path for DICOM and plain file export: it checks the marked
 * keys, asks for a folder, reads the patient, writes one picture at a time through the given
 * callable and reports the count. report reads all marked pictures at once into a PictureReport
 * and sends it to the printer or to a PDF file.
 */
#include "exportcommands.h"

#include "dicomexport.h"
#include "dmdata.h"
#include "filedialogfilter.h"
#include "logging.h"
#include "messagebox.h"
#include "pictureexport.h"
#include "picturereport.h"
#include "texts.h"

#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>

#include <stdexcept>

QString DefaultExportDialogs::chooseFolder(const QString& caption)
{
    return QFileDialog::getExistingDirectory(nullptr, caption);
}

QString DefaultExportDialogs::saveReportFile(const QString& filter)
{
    return QFileDialog::getSaveFileName(nullptr, QString(), QString(), fileDialogFilter(filter));
}

bool DefaultExportDialogs::print(const std::function<void(QPagedPaintDevice&)>& paint)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    paint(printer);
    return true;
}

ExportCommands::ExportCommands(TdmData& data, ExportDialogs& dialogs)
    : m_data(data), m_dialogs(dialogs)
{
}

template <class Write>
bool ExportCommands::toFolder(int patientId, const QList<int>& marked, Write write)
{
    const int lang = m_data.FLanguageIndex;
    // With nothing marked, the user is told so and no dialog opens.
    if (marked.isEmpty()) {
        ShowInfo(text("archive.export.noneMarked", lang));
        return false;
    }
    const QString folder = m_dialogs.chooseFolder(text("archive.export.chooseFolder", lang));
    if (folder.isEmpty())
        return false;
    int written = 0;
    try {
        const ExportPatient patient = readExportPatient(m_data, patientId);
        // One picture in memory at a time: a folder of large pictures stays cheap.
        for (int key : marked) {
            // Each call gets a one-element list, so a failure stops at that picture and the
            // earlier files remain.
            write(folder, patient, readExportPictures(m_data, {key}));
            ++written;
        }
    } catch (const std::exception& e) {
        const QString why = QString::fromUtf8(e.what());
        qCWarning(lcArchive) << "export to" << folder << "stopped after" << written
                             << "files:" << why;
        ShowError(text("archive.export.failed", lang).arg(written).arg(why));
        // A partial export counts as success for the caller, because files were written.
        return written > 0;
    }
    ShowInfo(text("archive.export.written", lang).arg(written).arg(folder));
    return true;
}

bool ExportCommands::exportDicom(int patientId, const QList<int>& marked)
{
    // The seed is read once per command, so every file of one export uses the same UID base.
    const DicomExport dicom(DicomExport::databaseSeed(m_data));
    return toFolder(patientId, marked,
                    [&dicom](const QString& folder, const ExportPatient& patient,
                             const QList<ExportPicture>& pictures) {
                        dicom.exportAll(folder, patient, pictures);
                    });
}

bool ExportCommands::exportMany(int patientId, const QList<int>& marked)
{
    return toFolder(
        patientId, marked,
        [](const QString& folder, const ExportPatient& patient,
           const QList<ExportPicture>& pictures) { exportPictures(folder, patient, pictures); });
}

bool ExportCommands::report(int patientId, const QList<int>& marked, int perPage, bool toPrinter)
{
    const int lang = m_data.FLanguageIndex;
    // The report takes 1 to PictureReport::kMaxPictures pictures; outside that range nothing is
    // read from the database.
    if (marked.isEmpty() || marked.size() > PictureReport::kMaxPictures) {
        ShowInfo(text("archive.export.reportCount", lang));
        return false;
    }
    const PictureReport report(readExportPatient(m_data, patientId),
                               readExportPictures(m_data, marked), perPage, lang,
                               QDate::currentDate());
    if (toPrinter)
        return m_dialogs.print([&report](QPagedPaintDevice& device) { report.paint(device); });
    QString path = m_dialogs.saveReportFile(text("archive.export.pdfFilter", lang));
    if (path.isEmpty())
        return false;
    // A name typed without the extension, e.g. scan, becomes scan.pdf; .PDF in any case is kept.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    const QFileInfo target(path);
    try {
        report.writePdf(target.absolutePath(), target.fileName());
    } catch (const std::exception& e) {
        const QString why = QString::fromUtf8(e.what());
        qCWarning(lcArchive) << "report" << path << "not written:" << why;
        // Reports zero written, because the report is a single file.
        ShowError(text("archive.export.failed", lang).arg(0).arg(why));
        return false;
    }
    ShowInfo(text("archive.export.written", lang).arg(1).arg(target.absolutePath()));
    return true;
}
