/*
 * Runs an import batch under a window-modal progress dialog: the batch's progress callback moves
 * the bar and polls the dialog's cancel button, then any non-empty summary is shown and the stored
 * count returned.
 */
#include "importprogress.h"

#include "importbatch.h"
#include "messagebox.h"
#include "texts.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <memory>

// The caller owns the dialog; auto close and reset are off so the final setValue(total) neither
// hides nor resets it.
QProgressDialog* makeImportProgress(int lang, int total, QWidget* parent)
{
    auto* dialog = new QProgressDialog(parent);
    dialog->setObjectName(QStringLiteral("importProgress"));
    dialog->setWindowTitle(text("archive.importbatch.title", lang));
    dialog->setCancelButtonText(text("archive.importbatch.cancel", lang));
    dialog->setRange(0, total);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(0);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    return dialog;
}

int importWithProgress(ImportBatch& batch, const QStringList& files, int lang, QWidget* parent)
{
    const std::unique_ptr<QProgressDialog> dialog(
        makeImportProgress(lang, int(files.size()), parent));
    // With 2 of 5 done the label reads file 3 of 5; the closing call, where done equals total,
    // leaves the label alone. Events are processed so a cancel click lands before wasCanceled() is
    // read.
    batch.run(files, [&](int done, int total) {
        dialog->setValue(done);
        if (done < total)
            dialog->setLabelText(
                text("archive.importbatch.progress", lang).arg(done + 1).arg(total));
        QCoreApplication::processEvents();
        return !dialog->wasCanceled();
    });
    dialog->hide();
    const QString summary = batch.summary(lang);
    if (!summary.isEmpty())
        ShowMessage(summary);
    return batch.storedCount();
}
