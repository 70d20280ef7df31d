#pragma once

#include <QString>
#include <QStringList>

// The statements of one of the program's own isql scripts: split at the terminator (";", or
// what a "SET TERM" line names) outside quotes; comments, SET TERM and COMMIT left out (each
// statement commits on its own when the program runs them).
QStringList scriptStatements(const QString& script);

// The CREATE statements of a script compiled into the program (a resource), as the program runs
// them on a database made without them. Empty when the resource is missing.
QStringList scriptCreateStatements(const QString& resource);
