#pragma once

#include <QStringList>

class TdmData;

// What later versions of the program added to the creation script, brought to a database made
// before them when it is opened (the change-notice triggers: ChangeNotices::ensureTriggers).
// Safe to run on every connection; a database that has them is left alone.

// Columns, with the script's definition and default. False (logged) when a column could not be
// added; the windows then do without it.
bool ensureColumns(TdmData& data);

// Runs those of a script's CREATE statements whose object data's database lacks, all in one
// transaction; the object's name follows keyword ("INDEX", "TRIGGER") and is looked up by the
// catalogue query, which binds it. Returns how many were made; throws when they could not be.
int makeMissingObjects(TdmData& data, const QStringList& statements, const QString& keyword,
                       const QString& catalogueQuery);

// The CREATE INDEX statements of the program's index script.
QStringList indexStatements();
// Makes the indexes of that script that data's database lacks, all in one transaction. A
// database that refuses (another workstation holds the table) works on without them: logged,
// never shown. Returns whether every index is there.
bool ensureIndexes(TdmData& data);
