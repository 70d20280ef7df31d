/*
 * Formats a location for people and builds the embedded case, in which an empty host marks the
 * file as local.
 */
#include "databaselocation.h"

QString DatabaseLocation::serverName() const
{
    return port > 0 ? QStringLiteral("%1:%2").arg(host).arg(port) : host;
}

QString DatabaseLocation::describe() const
{
    return isServer() ? QStringLiteral("%1 (%2)").arg(serverName(), database) : database;
}

DatabaseLocation DatabaseLocation::embedded(const QString& path)
{
    DatabaseLocation l;
    l.database = path;
    return l;
}
