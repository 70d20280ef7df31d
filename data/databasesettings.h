#pragma once

#include "databaselocation.h"
#include "programfolders.h"

#include <QString>

// Where the program finds its database, as the optional settings file says. The user's file
// ($XDG_CONFIG_HOME/quillbrook/quillbrook.conf) is read first, then the system-wide one
// (/etc/xdg/quillbrook/quillbrook.conf) for the keys the user's file does not set. Keys, in
// the group [database]:
//
//   host, port, database, user, password   a database on a Firebird server
//   path                                   an embedded database file elsewhere than the default
//
// Without a file (or without these keys) the program's own embedded file is used: beside the
// build's executable, or in the user's data folder once installed.
struct DatabaseSettings
{
    DatabaseLocation location;
    // Not empty: the settings are refused and must not be used; says why, in both languages,
    // naming the file.
    QString refusal;

    // The installed program's own file, made at the first start when it is missing.
    bool createWhenMissing = false;

    bool refused() const { return !refusal.isEmpty(); }
};

// The settings files as they are now; defaultPath is the embedded file used without them.
DatabaseSettings readDatabaseSettings(const QString& defaultPath);

// The program's own database file in the data folder of folders.
QString ownDatabasePath(const ProgramFolders& folders);

// The database the program opens: overridePath when given (a test's), else the settings, else
// protocal.dll in folders.data (beside the build's executable, or the installed program's data
// folder, where it is made when missing).
DatabaseSettings chooseDatabase(const QString& overridePath = {},
                                const ProgramFolders& folders = ProgramFolders::current());

// The settings lines scripts/practice-server prints ("host=...", "port=..." and so on under
// [database]), read as a workstation's settings file holds them.
DatabaseLocation serverFromSettingsLines(const QString& text);
