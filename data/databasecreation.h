#pragma once

#include <QString>

// The practice database made by the program itself, from the creation script compiled into it
// (the same data/sql files scripts/create-database runs through isql), for an installed program's
// first start.
struct CreatedDatabase
{
    QString error; // empty when the file was made
    // The administrator's account as the script makes it, for the first-start message.
    QString adminAccount;
    QString adminName;
    QString adminPassword;

    bool ok() const { return error.isEmpty(); }
};

// Makes path (mode 0600) with the tables, fixed rows, captions, change-notice triggers and indexes.
// The file appears under its name only when complete; an existing file is never touched. The
// embedded engine is prepared here if it was not yet.
CreatedDatabase createDatabase(const QString& path);
