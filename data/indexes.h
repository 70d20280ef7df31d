#pragma once

#include <QStringList>

class TdmData;

// The CREATE INDEX statements of the program's index script.
QStringList indexStatements();
// Makes the indexes of that script that data's database lacks, all in one transaction. A
// database that refuses (another workstation holds the table) works on without them: logged,
// never shown. Returns whether every index is there.
bool ensureIndexes(TdmData& data);
