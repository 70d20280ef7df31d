#pragma once

#include <QString>

#include <ibase.h>

// The embedded Firebird engine reads its settings from a configuration folder (FIREBIRD:
// firebird.conf, plugins.conf and a copy of the system's charset module in intl/) and keeps its
// lock files in a lock folder (FIREBIRD_LOCK). The configuration folder is the program's own,
// made by the build beside the executable or installed with it, never one that another user
// could write. The lock folder lies in the user's runtime folder (runtimefolder.h).
// scripts/lib/firebird-env.sh points the command-line tools at the same two folders.

// firebird/ beside the executable, else the installed one.
QString firebirdConfigFolder();

// Why folder may not serve as the engine's configuration (something in it could be written by
// another user, or is missing); empty when it may.
QString checkFirebirdConfigFolder(const QString& folder);

// Sets FIREBIRD and FIREBIRD_LOCK for this process. Must run before the first connection: the
// client library reads them once. Later calls give the first answer again.
// Returns an error text, empty on success.
QString prepareEmbeddedFirebird();

// The engine's lock folder once prepareEmbeddedFirebird succeeded.
QString embeddedFirebirdLockFolder();

// Two engines with different lock folders do not see each other's locks and damage a file they
// both open. Before attaching, a process takes a shared lock on "<database>.engine", which holds
// the lock folder of the engines using the file, and keeps it until it ends; a process whose
// engine uses another folder than a live holder's is refused. Returns the refusal (naming the
// file), empty when the file may be opened. A missing file is left to the engine to report.
QString claimDatabaseFile(const QString& path);

// Embedded Firebird accepts any password, so the file's mode is its only guard: a database file
// that others could read is made readable by its owner only (and the log says so).
void keepDatabaseFilePrivate(const QString& path);

// The engine's own text for a failed call of the client library: one line per message.
QString engineStatusText(const ISC_STATUS* status);
