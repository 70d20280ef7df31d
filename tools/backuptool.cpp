// backuptool backup DATABASE FOLDER | backuptool restore BACKUP TARGET
// The command line's way to the program's backups (scripts/backup, scripts/restore): the same
// engine, verification and records as the program's own.
#include "backup.h"
#include "databasesettings.h"
#include "firebirdenv.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <ibase.h>

namespace {

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

// DATABASE: "settings" (the program's own database settings: quillbrook.conf, else the
// embedded file beside the program), a file path, or host/port:alias for a server (user and
// password from QB_DB_USER/QB_DB_PASSWORD when set). Empty database: refused, said on stderr.
DatabaseAddress addressOf(const QString& spec)
{
    if (spec == QLatin1String("settings")) {
        const DatabaseSettings chosen = chooseDatabase();
        if (chosen.refused()) {
            err() << chosen.refusal << Qt::endl;
            return {};
        }
        return DatabaseAddress::of(chosen.location);
    }
    DatabaseAddress a;
    const int colon = spec.indexOf(QLatin1Char(':'));
    if (colon > 0 && !QFileInfo::exists(spec)) {
        const QString server = spec.left(colon);
        a.database = spec.mid(colon + 1);
        const int slash = server.indexOf(QLatin1Char('/'));
        a.host = slash < 0 ? server : server.left(slash);
        a.port = slash < 0 ? 0 : server.mid(slash + 1).toInt();
    } else {
        a.database = QFileInfo(spec).absoluteFilePath();
    }
    if (qEnvironmentVariableIsSet("QB_DB_USER"))
        a.user = qEnvironmentVariable("QB_DB_USER");
    if (qEnvironmentVariableIsSet("QB_DB_PASSWORD"))
        a.password = qEnvironmentVariable("QB_DB_PASSWORD");
    return a;
}

// The embedded engine runs with the program's folders and never beside another engine.
bool prepare(const DatabaseAddress& a)
{
    if (!a.host.isEmpty())
        return true;
    QString why = prepareEmbeddedFirebird();
    if (why.isEmpty() && QFileInfo::exists(a.database))
        why = claimDatabaseFile(a.database);
    if (!why.isEmpty())
        err() << why << Qt::endl;
    return why.isEmpty();
}

} // namespace

int run(const QStringList& args);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rc = run(app.arguments().mid(1));
    // The engine's threads end before the process does (a failed service may leave one).
    fb_shutdown(0, fb_shutrsn_app_stopped);
    return rc;
}

int run(const QStringList& args)
{
    QTextStream out(stdout);
    if (args.size() != 3 ||
        (args[0] != QLatin1String("backup") && args[0] != QLatin1String("restore"))) {
        err() << "usage: backuptool backup DATABASE FOLDER | backuptool restore BACKUP TARGET\n"
                 "DATABASE: a database file, \"settings\" (the program's database settings, "
                 "e.g. a practice server), or host/port:alias with QB_DB_USER and "
                 "QB_DB_PASSWORD. With a server, FOLDER is a folder on the server machine "
                 "that this computer sees under the same path."
              << Qt::endl;
        return 2;
    }
    if (args[0] == QLatin1String("backup")) {
        const DatabaseAddress db = addressOf(args[1]);
        if (db.database.isEmpty() || !prepare(db))
            return 1;
        if (db.host.isEmpty() && !QFileInfo(db.database).isFile()) {
            err() << db.database << " is not a database file" << Qt::endl;
            return 1;
        }
        qint64 size = 0;
        try {
            size = db.host.isEmpty() ? QFileInfo(db.database).size() : databaseSize(db);
        } catch (const BackupError& e) {
            err() << "backup failed: " << e.message() << Qt::endl;
            return 1;
        }
        const BackupOutcome r = makeBackup(db, args[2], QDateTime::currentDateTime(), size);
        switch (r.kind) {
        case BackupOutcome::Verified:
            out << "verified " << r.entry.file << "\n" << r.message << Qt::endl;
            return 0;
        case BackupOutcome::Failed:
            err() << "FAILED verification, kept aside as " << r.entry.file << ": " << r.message
                  << Qt::endl;
            return 1;
        case BackupOutcome::DiskFull:
            err() << "the backup folder " << args[2]
                  << " is full; nothing was deleted: " << r.message << Qt::endl;
            return 3;
        default:
            err() << "backup failed: " << r.message << Qt::endl;
            return 1;
        }
    }
    const DatabaseAddress target = addressOf(args[2]);
    if (target.database.isEmpty())
        return 1;
    // The new file is made here; a server's database is restored on the server machine.
    if (!target.host.isEmpty()) {
        err() << "restore into a new file on this machine; to restore a server's database, "
                 "run scripts/restore on the server machine"
              << Qt::endl;
        return 2;
    }
    if (!prepare(target))
        return 1;
    try {
        const DatabaseFacts facts = restoreBackup(QFileInfo(args[1]).absoluteFilePath(), target);
        if (!QFileInfo::exists(args[1] + QStringLiteral(".json")))
            err() << "no record of this backup beside it: restored and validated, but its "
                     "contents could not be compared with what was backed up"
                  << Qt::endl;
        out << "restored and validated " << target.database << "\n" << facts.describe() << Qt::endl;
        return 0;
    } catch (const BackupError& e) {
        err() << "restore refused: " << e.message() << Qt::endl;
    } catch (const BackupCancelled&) {
        err() << "restore cancelled" << Qt::endl;
    }
    return 1;
}
