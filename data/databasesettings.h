#pragma once

#include "databaselocation.h"

#include <QString>

// Where the program finds its database, as the optional settings file says. The user's file
// ($XDG_CONFIG_HOME/quillbrook/quillbrook.conf) is read first, then the system-wide one
// (/etc/xdg/quillbrook/quillbrook.conf) for the keys the user's file does not set. Keys, in
// the group [database]:
//
//   host, port, database, user, password   a database on a Firebird server
//   path                                   an embedded database file elsewhere than the default
//
// Without a file (or without these keys) the embedded file beside the executable is used.
struct DatabaseSettings
{
    DatabaseLocation location;
    // Not empty: the settings are refused and must not be used; says why, in both languages,
    // naming the file.
    QString refusal;

    bool refused() const { return !refusal.isEmpty(); }
};

// The settings files as they are now; defaultPath is the embedded file used without them.
DatabaseSettings readDatabaseSettings(const QString& defaultPath);

// The database the program opens: overridePath when given (a test's), else the settings, else
// the embedded file beside the executable.
DatabaseSettings chooseDatabase(const QString& overridePath = {});

// The settings lines scripts/practice-server prints ("host=...", "port=..." and so on under
// [database]), read as a workstation's settings file holds them.
DatabaseLocation serverFromSettingsLines(const QString& text);
