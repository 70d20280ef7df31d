/*
 * Defines the six logging categories the header declares, one per subsystem, all under a common
 * prefix.
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcPlatform, "quillbrook.platform")
Q_LOGGING_CATEGORY(lcData, "quillbrook.data")
Q_LOGGING_CATEGORY(lcRecords, "quillbrook.records")
Q_LOGGING_CATEGORY(lcArchive, "quillbrook.archive")
Q_LOGGING_CATEGORY(lcCapture, "quillbrook.capture")
Q_LOGGING_CATEGORY(lcShell, "quillbrook.shell")
