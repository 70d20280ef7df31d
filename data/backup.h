#pragma once

#include "databaselocation.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <stdexcept>

// Backups through the engine's service manager (never a copy of a live file), each restored
// into a scratch file, validated and compared with the database it was taken from before it
// counts as verified.

// Where a database is reached. Embedded: no host, the database is a file path and the service
// manager is the process's own engine ("service_mgr"). A server: "host/port:service_mgr", and
// the database and the backup folder are names as the server sees them.
struct DatabaseAddress
{
    QString host; // empty: the embedded engine
    int port = 0;
    QString database;
    QString user = kEmbeddedUser;
    QString password = kEmbeddedPassword;

    static DatabaseAddress embedded(const QString& path);
    // The program's connection: an embedded file, or a server with the practice user.
    static DatabaseAddress of(const DatabaseLocation& location);
    QString serviceManager() const;
    QString connectString() const;
    // The same engine and credentials, another database.
    DatabaseAddress other(const QString& database) const;
};

// What a database holds, to compare a restored backup with its source.
struct DatabaseFacts
{
    QMap<QString, qint64> rowCounts; // user table -> rows
    qint64 pictures = 0;             // stored pictures (non-empty picture blobs)
    // Over every picture's bytes in key order: "xxh128:<hex>" (XXH3-128), or a bare SHA-256
    // hex in the records of older backups.
    QString pictureChecksum;

    bool operator==(const DatabaseFacts&) const = default;
    // One line per table and one for the pictures, for the tool's output and the report.
    QString describe() const;
    // The first difference from other, empty when equal.
    QString differenceFrom(const DatabaseFacts& other) const;
    QJsonObject toJson() const;
    static DatabaseFacts fromJson(const QJsonObject& o);
};

class BackupError : public std::runtime_error
{
public:
    explicit BackupError(const QString& message, bool diskFull = false)
        : std::runtime_error(message.toStdString()), m_message(message), m_diskFull(diskFull)
    {
    }
    QString message() const { return m_message; }
    bool diskFull() const { return m_diskFull; }

private:
    QString m_message;
    bool m_diskFull;
};

// The database's size in bytes as its engine sees it (pages times page size). Throws
// BackupError.
qint64 databaseSize(const DatabaseAddress& db);

// Reads every user table's row count and the pictures' checksum in one transaction. Throws
// BackupError.
DatabaseFacts readDatabaseFacts(const DatabaseAddress& db);

// One line of a service's output; returning false cancels the service.
using ServiceLine = std::function<bool(const QString& line)>;

// The services API's actions (gbak -b / -c and the engine's validation through the service
// manager). Each throws BackupError with the engine's text; a cancelled one throws
// BackupCancelled.
struct BackupCancelled
{
};
void serviceBackup(const DatabaseAddress& db, const QString& backupFile, const ServiceLine& line);
void serviceRestore(const DatabaseAddress& target, const QString& backupFile,
                    const ServiceLine& line);
// Throws when the validation reports an error; returns its report otherwise.
QString serviceValidate(const DatabaseAddress& db, const ServiceLine& line = {});

enum class BackupState
{
    Verified,
    Failed
};

// A backup in a backup folder, as recorded in the record file beside it ("<file>.json").
struct BackupEntry
{
    QString file; // full path of the backup file
    QDateTime taken;
    qint64 size = 0;
    qint64 databaseSize = 0;
    BackupState state = BackupState::Failed;
    QString reason;       // why it failed
    QString fileChecksum; // of the backup file as written; named as pictureChecksum is
    DatabaseFacts facts;
};

// Backups of a folder, newest first. Files without a readable record are listed as failed.
QList<BackupEntry> listBackups(const QString& folder);

// Percent done (0..100) and what is happening; returning false cancels.
using BackupProgress = std::function<bool(int percent, const QString& what)>;

struct BackupOutcome
{
    enum Kind
    {
        Verified,
        Failed,
        Cancelled,
        DiskFull,
        Error
    } kind = Error;
    QString message;
    BackupEntry entry; // Verified and Failed
};

// With a server, folder is a path on the server machine: the server writes the backup and
// restores its scratch copy there, and this process reads the same path (the server machine
// itself, or a folder mounted at the same path), so it can check and record the backup.
// Backs db up into folder (made private when missing), verifies the backup by restoring it
// into a scratch file, validating that and comparing its facts with db's, and records the
// result; a verified one then rotates the folder. A failed backup is kept aside as failed; a
// cancelled or impossible one leaves no file and deletes nothing. databaseSize is recorded with the
// backup (the file's size; 0 when unknown).
// rotate false: the folder is left as it is (a safety backup before a restore must not rotate
// away the backup being restored).
BackupOutcome makeBackup(const DatabaseAddress& db, const QString& folder, const QDateTime& now,
                         qint64 databaseSize, const BackupProgress& progress = {},
                         bool rotate = true);

// Restores backupFile into the new file target, validates it and, when the backup has a
// record, checks the file's checksum first and the restored facts after. Anything that goes
// wrong leaves nothing at target. Throws BackupError (or BackupCancelled).
DatabaseFacts restoreBackup(const QString& backupFile, const DatabaseAddress& target,
                            const BackupProgress& progress = {});

// The verified backups to delete at now: all but the newest of each of the last 7 days, 4
// weeks and 12 months that have one (a day, week or month may keep the same backup). The
// newest verified backup is never among them.
QStringList backupsToRotate(const QList<BackupEntry>& backups, const QDateTime& now);

// A backup is due when no verified backup is younger than maxAgeHours.
bool backupDue(const QList<BackupEntry>& backups, const QDateTime& now, int maxAgeHours = 24);

// Deletes the backups (and their records) that rotation names; returns their files.
QStringList rotateBackups(const QString& folder, const QDateTime& now);

// Where the program keeps its backups and how old the last verified one may grow before a
// backup runs at quit; kept in the user's configuration (backup.ini).
struct BackupSettings
{
    QString folder;
    int maxAgeHours = 24;

    // The default folder: "backups" in the program's data folder.
    static QString defaultFolder();
    static BackupSettings load();
    void save() const;
};

// Puts the restored file in the place of database in one step (a rename): either the
// restored database is there or the current file is untouched. Returns why not, empty on
// success. No connection to database may be open.
QString swapInRestored(const QString& restored, const QString& database);
