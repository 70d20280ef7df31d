#pragma once

#include <QLoggingCategory>

// One category per subsystem. Reported errors, refused imports and rolled-back writes are
// logged as warnings (standard error, so the journal keeps them).
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
Q_DECLARE_LOGGING_CATEGORY(lcData)
Q_DECLARE_LOGGING_CATEGORY(lcRecords)
Q_DECLARE_LOGGING_CATEGORY(lcArchive)
Q_DECLARE_LOGGING_CATEGORY(lcCapture)
Q_DECLARE_LOGGING_CATEGORY(lcShell)
