#pragma once

#include <QString>
#include <QStringList>

// The statements of one of the program's own isql scripts: split at the terminator (";", or
// what a "SET TERM" line names) outside quotes; comments, SET TERM and COMMIT left out (each
// statement commits on its own when the program runs them).
QStringList scriptStatements(const QString& script);

// The statements of a script compiled into the program (a resource); empty when it is missing.
QStringList resourceStatements(const QString& resource);

// Its CREATE statements, as the program runs them on a database made without them.
QStringList scriptCreateStatements(const QString& resource);
