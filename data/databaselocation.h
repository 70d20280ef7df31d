#pragma once

#include <QString>

// Where the practice's data lives: an embedded database file opened in this process (the
// default), or a database on a Firebird server that several workstations share.
// The account the embedded engine is attached with (it checks no password).
inline const QString kEmbeddedUser = QStringLiteral("SYSDBA");
inline const QString kEmbeddedPassword = QStringLiteral("plumtrees");

struct DatabaseLocation
{
    // The embedded file; for a server, the database's alias or path on the server.
    QString database;
    // Empty for an embedded file.
    QString host;
    int port = 0; // 0: the server's standard port
    QString user;
    QString password;

    bool isServer() const { return !host.isEmpty(); }
    // The server as people name it: "host" or "host:port".
    QString serverName() const;
    // What a connection failure names: the file, or the server and its database.
    QString describe() const;

    static DatabaseLocation embedded(const QString& path);
};
