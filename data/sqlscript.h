#pragma once

#include <QString>
#include <QStringList>

// The CREATE statements of one of the program's own isql scripts (a resource), as the program
// runs them on a database made without them: comments and terminator lines dropped, split at
// the script's terminator ("^" after "SET TERM ^", else ";"). Empty when the file is missing.
QStringList scriptCreateStatements(const QString& resource);
