#pragma once

#include <QStringList>

class ImportBatch;
class QProgressDialog;
class QWidget;

// The progress dialog of a batch import ("importProgress"): file n of N and a cancel button,
// in the language given.
QProgressDialog* makeImportProgress(int lang, int total, QWidget* parent);

// Runs the batch behind that dialog, then shows the batch's summary (if any) in one message
// box. Returns how many pictures were stored.
int importWithProgress(ImportBatch& batch, const QStringList& files, int lang, QWidget* parent);
