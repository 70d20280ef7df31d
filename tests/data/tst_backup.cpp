/*
 * Tests the backup module on embedded and private-server databases. makeBackup writes a backup
 * file into a folder, checks it and stores its facts in a JSON record beside it; listBackups reads
 * those records back, and restoreBackup checks a backup before it writes a database. Several tests
 * steer makeBackup through its progress callback, which receives a phase name and returns false to
 * cancel; at a chosen phase they damage the partial file or commit a write. Further tests cover
 * backupsToRotate and backupDue over lists of entries, and the backup and restore scripts through
 * their exit codes and printed text.
 */
#include "backup.h"
#include "firebirdenv.h"
#include "testutils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

#include <sys/mount.h>

namespace {

// A database with patients and their pictures, reached by a connection of its own.
class PracticeDatabase
{
public:
    // Opens a connection of its own, named by a fresh UUID so several instances can coexist, and
    // inserts everything in one transaction. Tooth keys run on across patients: 3 patients with 2
    // pictures each get tooth keys 1 to 6. Each small image is the first 1000 bytes of its big
    // one.
    PracticeDatabase(const QTemporaryDir& dir, int patients, int picturesEach, int pictureBytes,
                     const QString& file = QStringLiteral("test.fdb"))
        : path(freshDatabase(dir, file)), m_name(QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_name);
        db.setDatabaseName(path);
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setPassword(QStringLiteral("plumtrees"));
        if (!db.open())
            qFatal("cannot open %s", qPrintable(db.lastError().text()));
        // A fixed seed gives the same picture bytes on every run. fillRange writes pictureBytes/4
        // words; every size the tests pass is a multiple of 4, so each byte is written.
        QRandomGenerator random(7);
        db.transaction();
        int tooth = 1;
        for (int p = 1; p <= patients; ++p) {
            exec("insert into t_patient (FInterID, FName) values (?, ?)",
                 {p, QStringLiteral("Patient %1").arg(p)});
            for (int i = 0; i < picturesEach; ++i, ++tooth) {
                QByteArray bytes(pictureBytes, Qt::Uninitialized);
                random.fillRange(reinterpret_cast<quint32*>(bytes.data()), pictureBytes / 4);
                // The big image is kept under its tooth key so that restore tests can compare the
                // restored pictures byte for byte.
                pictures[tooth] = bytes;
                exec("insert into t_tooth (FInterID, FPatientID, FBigImage, FSmallImage) "
                     "values (?, ?, ?, ?)",
                     {tooth, p, bytes, bytes.left(1000)});
            }
        }
        db.commit();
    }
    // The handle returned by database() is a temporary, so no copy of the connection is alive when
    // removeDatabase runs.
    ~PracticeDatabase()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    // Binds parameters by position. A failed statement ends the whole run through qFatal. This
    // also runs inside progress callbacks, to commit a change while a backup is in progress.
    QSqlQuery exec(const char* sql, const QVariantList& params = {})
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        q.prepare(QString::fromLatin1(sql));
        for (const QVariant& v : params)
            q.addBindValue(v);
        if (!q.exec())
            qFatal("%s: %s", sql, qPrintable(q.lastError().text()));
        return q;
    }
    // Used before a script, or another backup, opens the same file.
    void close() { QSqlDatabase::database(m_name, false).close(); }

    QString path;
    QMap<int, QByteArray> pictures; // t_tooth key -> its big picture
    DatabaseAddress address() const { return DatabaseAddress::embedded(path); }

private:
    QString m_name;
};

// Hidden entries are included and sorted by name, so a leftover scratch or partial file would show
// up in the comparisons.
QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Inverts up to 64 bytes in place at the middle of the file, so its size stays the same and only a
// content check can notice.
void flipMiddle(const QString& file)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 middle = f.size() / 2;
    f.seek(middle);
    QByteArray bytes = f.read(64);
    for (char& c : bytes)
        c = char(~c);
    f.seek(middle);
    f.write(bytes);
}

// The file name is derived from the time taken, so entries made at different times have distinct
// files that rotation can name.
BackupEntry entryAt(const QDateTime& taken, BackupState state = BackupState::Verified)
{
    BackupEntry e;
    e.taken = taken;
    e.state = state;
    e.file = taken.toString(Qt::ISODate);
    return e;
}

// The fixed moment the tests back up at; the backup file names the tests expect are derived from
// it.
const QDateTime kNoon(QDate(2026, 12, 12), QTime(12, 0));

// Two patients with a picture each, written through a connection to the server.
void addPictures(const DatabaseAddress& server)
{
    // The inner block lets db and q go out of scope before removeDatabase is called with the
    // unique name.
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        db.setDatabaseName(server.connectString());
        db.setUserName(server.user);
        db.setPassword(server.password);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        for (int p = 1; p <= 2; ++p) {
            q.prepare(QStringLiteral("insert into t_patient (FInterID, FName) values (?, ?)"));
            q.addBindValue(p);
            q.addBindValue(QStringLiteral("Patient %1").arg(p));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            q.prepare(QStringLiteral(
                "insert into t_tooth (FInterID, FPatientID, FBigImage) values (?, ?, ?)"));
            q.addBindValue(p);
            q.addBindValue(p);
            // Each big image is 300000 copies of one letter per patient, and no small image is
            // written, so the facts later count 2 pictures.
            q.addBindValue(QByteArray(300000, char('a' + p)));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT
private slots:
    // An empty string means the embedded engine was prepared without error.
    void initTestCase() { QCOMPARE(prepareEmbeddedFirebird(), QString()); }

    void backupVerifiesAndRecordsWhatItHolds()
    {
        QTemporaryDir dir;
        PracticeDatabase db(dir, 3, 2, 100000);
        const QString folder = dir.filePath(QStringLiteral("backups"));
        // The fourth argument is the database size to record; the listed entry gives it back as
        // databaseSize. The other tests pass 0.
        const BackupOutcome r = makeBackup(db.address(), folder, kNoon, QFileInfo(db.path).size());
        QCOMPARE(r.kind, BackupOutcome::Verified);
        const DatabaseFacts facts = readDatabaseFacts(db.address());
        QCOMPARE(r.entry.facts, facts);
        QCOMPARE(facts.rowCounts.value(QStringLiteral("T_PATIENT")), 3);
        QCOMPARE(facts.pictures, 12); // six big pictures and their thumbnails

        const QList<BackupEntry> listed = listBackups(folder);
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed[0].state, BackupState::Verified);
        QCOMPARE(listed[0].taken, kNoon);
        QCOMPARE(listed[0].facts, facts);
        QCOMPARE(listed[0].databaseSize, QFileInfo(db.path).size());
        // The scratch database and the partial file are gone.
        QCOMPARE(folderEntries(folder),
                 (QStringList{QStringLiteral("quillbrook-20261212-120000.fbk"),
                              QStringLiteral("quillbrook-20261212-120000.fbk.json")}));
    }

    // A backup damaged after it was written never counts as verified.
    void damagedBackupIsKeptAsFailed()
    {
        QTemporaryDir dir;
        PracticeDatabase db(dir, 2, 3, 200000);
        const QString folder = dir.filePath(QStringLiteral("backups"));
        bool flipped = false;
        // The first time the checking phase is reported, the partial file is damaged; the flag
        // makes sure it is damaged only once.
        const BackupOutcome r =
            makeBackup(db.address(), folder, kNoon, 0, [&](int, const QString& what) {
                if (!flipped && what == QLatin1String("checking the backup")) {
                    flipped = true;
                    flipMiddle(QDir(folder).filePath(
                        QStringLiteral("quillbrook-20261212-120000.fbk.partial")));
                }
                return true;
            });
        QVERIFY(flipped);
        QCOMPARE(r.kind, BackupOutcome::Failed);
        QVERIFY(!r.message.isEmpty());
        const QList<BackupEntry> listed = listBackups(folder);
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed[0].state, BackupState::Failed);
        // The damaged backup stays listed under a failed name, and because it failed, a backup is
        // still due at the same moment.
        QVERIFY(listed[0].file.endsWith(QLatin1String(".failed.fbk")));
        QVERIFY(backupDue(listed, kNoon));
    }

    // A write committed while the backup runs, or while it is restored (the source's facts are
    // read meanwhile), makes it fail, whichever snapshot saw it; an edited picture changes no
    // count and no key.
    void changeDuringBackupFails_data()
    {
        // when names the progress phase at which the statement in sql is run.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("when");
        const QString writing = QStringLiteral("writing the backup");
        QTest::newRow("picture edited") << "update t_tooth set FBigImage = FSmallImage "
                                           "where FInterID = 2"
                                        << writing;
        QTest::newRow("patient added")
            << "insert into t_patient (FInterID, FName) values (9, 'x')" << writing;
        QTest::newRow("patient renamed")
            << "update t_patient set FName = 'y' where FInterID = 1" << writing;
        QTest::newRow("picture edited while restored")
            << "update t_tooth set FBigImage = FSmallImage where FInterID = 3"
            << QStringLiteral("restoring");
    }
    void changeDuringBackupFails()
    {
        QFETCH(QString, sql);
        QFETCH(QString, when);
        QTemporaryDir dir;
        PracticeDatabase db(dir, 2, 2, 100000);
        const QString folder = dir.filePath(QStringLiteral("backups"));
        bool written = false;
        const BackupOutcome r =
            makeBackup(db.address(), folder, kNoon, 0, [&](int, const QString& what) {
                if (!written && what == when) {
                    written = true;
                    // The write goes through the fixture's own connection, at the named phase and
                    // only once.
                    db.exec(sql.toLatin1().constData());
                }
                return true;
            });
        QVERIFY(written);
        QCOMPARE(r.kind, BackupOutcome::Failed);
        // The message must say that the data changed, and a backup stays due because nothing
        // verified was recorded.
        QVERIFY2(r.message.contains(QLatin1String("changed while")), qPrintable(r.message));
        QVERIFY(backupDue(listBackups(folder), kNoon));
    }

    void restoreRefusesADamagedBackup()
    {
        QTemporaryDir dir;
        PracticeDatabase db(dir, 2, 3, 200000);
        const QString folder = dir.filePath(QStringLiteral("backups"));
        const BackupOutcome r = makeBackup(db.address(), folder, kNoon, 0);
        QCOMPARE(r.kind, BackupOutcome::Verified);
        // The verified backup is damaged after the fact. Restoring must throw a BackupError that
        // mentions damage, create no target and leave nothing with "restore" in its name in the
        // directory.
        flipMiddle(r.entry.file);
        const QString target = dir.filePath(QStringLiteral("restored.fdb"));
        try {
            restoreBackup(r.entry.file, DatabaseAddress::embedded(target));
            QFAIL("a damaged backup was restored");
        } catch (const BackupError& e) {
            QVERIFY2(e.message().contains(QLatin1String("damaged")), qPrintable(e.message()));
        }
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(folderEntries(dir.path()).filter(QStringLiteral("restore")), QStringList());

        QString out;
        // The restore script refuses the same file with exit code 1 and prints the same reason.
        QCOMPARE(runScript(QStringLiteral("restore"), {r.entry.file, target}, &out), 1);
        QVERIFY2(out.contains(QLatin1String("damaged")), qPrintable(out));
        QVERIFY(!QFileInfo::exists(target));
    }

    // The records of backups made before the checksums were XXH3 hold SHA-256 (a bare hex): a
    // restore still checks the file and the pictures with it.
    void olderRecordsStillCheck_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("intact") << false;
        QTest::newRow("pictures differ") << true;
    }
    void olderRecordsStillCheck()
    {
        QFETCH(bool, damaged);
        QTemporaryDir dir;
        PracticeDatabase db(dir, 2, 2, 100000);
        const BackupOutcome r =
            makeBackup(db.address(), dir.filePath(QStringLiteral("backups")), kNoon, 0);
        QCOMPARE(r.kind, BackupOutcome::Verified);
        // Current records carry checksums prefixed with "xxh128:".
        QVERIFY(r.entry.fileChecksum.startsWith(QLatin1String("xxh128:")));
        QVERIFY(r.entry.facts.pictureChecksum.startsWith(QLatin1String("xxh128:")));

        // The record as the older program wrote it.
        QFile backup(r.entry.file);
        QVERIFY(backup.open(QIODevice::ReadOnly));
        // Rewrites the record with bare hex SHA-256 values: one hash of the whole backup file, and
        // one picture hash over the tooth keys in ascending order (QMap order). Each image is
        // preceded by "T_TOOTH.key.column:size;", with column 1 for the big image and 2 for the
        // small one.
        const QString fileSum = QString::fromLatin1(
            QCryptographicHash::hash(backup.readAll(), QCryptographicHash::Sha256).toHex());
        QCryptographicHash pictures(QCryptographicHash::Sha256);
        for (auto it = db.pictures.cbegin(); it != db.pictures.cend(); ++it) {
            const QByteArray small = it.value().left(1000);
            pictures.addData(
                QStringLiteral("T_TOOTH.%1.1:%2;").arg(it.key()).arg(it.value().size()).toLatin1());
            pictures.addData(it.value());
            pictures.addData(
                QStringLiteral("T_TOOTH.%1.2:%2;").arg(it.key()).arg(small.size()).toLatin1());
            pictures.addData(small);
        }
        // In the damaged row, 64 zeros replace the computed picture hash, and the restore must
        // throw and create no target.
        const QString pictureSum = damaged ? QString(64, QLatin1Char('0'))
                                           : QString::fromLatin1(pictures.result().toHex());
        QFile record(r.entry.file + QStringLiteral(".json"));
        QVERIFY(record.open(QIODevice::ReadWrite));
        QJsonObject o = QJsonDocument::fromJson(record.readAll()).object();
        o[QStringLiteral("fileChecksum")] = fileSum;
        QJsonObject facts = o[QStringLiteral("facts")].toObject();
        facts[QStringLiteral("pictureChecksum")] = pictureSum;
        o[QStringLiteral("facts")] = facts;
        // The file is truncated before writing, so no tail of the longer original JSON remains
        // after the new text.
        record.resize(0);
        record.write(QJsonDocument(o).toJson());
        record.close();

        const QString target = dir.filePath(QStringLiteral("restored.fdb"));
        if (damaged) {
            QVERIFY_THROWS_EXCEPTION(
                BackupError, restoreBackup(r.entry.file, DatabaseAddress::embedded(target)));
            QVERIFY(!QFileInfo::exists(target));
        } else {
            const DatabaseFacts restored =
                restoreBackup(r.entry.file, DatabaseAddress::embedded(target));
            // The restored facts report the bare SHA-256 picture checksum, so the check was done
            // in the record's own format.
            QCOMPARE(restored.pictureChecksum, pictureSum);
            QVERIFY(QFileInfo::exists(target));
        }
    }

    void restoreBringsBackADeletedPatient()
    {
        QTemporaryDir dir;
        PracticeDatabase db(dir, 3, 2, 150000);
        const QString folder = dir.filePath(QStringLiteral("backups"));
        const BackupOutcome r = makeBackup(db.address(), folder, kNoon, 0);
        QCOMPARE(r.kind, BackupOutcome::Verified);
        // The pictures are deleted before their patient.
        db.exec("delete from t_tooth where FPatientID = 2");
        db.exec("delete from t_patient where FInterID = 2");

        const QString target = dir.filePath(QStringLiteral("restored.fdb"));
        const DatabaseFacts facts = restoreBackup(r.entry.file, DatabaseAddress::embedded(target));
        // The facts read from the restored database equal those recorded when the backup was made.
        QCOMPARE(facts, r.entry.facts);
        QSqlDatabase restored =
            QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("restored"));
        restored.setDatabaseName(target);
        restored.setUserName(QStringLiteral("SYSDBA"));
        restored.setPassword(QStringLiteral("plumtrees"));
        QVERIFY(restored.open());
        {
            QSqlQuery q(restored);
            QVERIFY(q.exec(QStringLiteral("select FName from t_patient where FInterID = 2")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("Patient 2"));
            QVERIFY(q.exec(QStringLiteral(
                "select FInterID, FBigImage from t_tooth where FPatientID = 2 order by FInterID")));
            int n = 0;
            while (q.next()) {
                QCOMPARE(q.value(1).toByteArray(), db.pictures.value(q.value(0).toInt()));
                ++n;
            }
            QCOMPARE(n, 2);
        }
        restored.close();
        QSqlDatabase::removeDatabase(QStringLiteral("restored"));
        // An empty string from the validation means the restored file passed.
        QCOMPARE(validateDatabase(target, embeddedFirebirdLockFolder()), QString());
    }

    void cancelLeavesNoFile_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::newRow("writing") << "writing the backup";
        QTest::newRow("checking") << "checking the backup";
        QTest::newRow("restoring") << "restoring";
        QTest::newRow("validating") << "validating";
    }
    void cancelLeavesNoFile()
    {
        QFETCH(QString, phase);
        QTemporaryDir dir;
        PracticeDatabase db(dir, 2, 2, 100000);
        const QString folder = dir.filePath(QStringLiteral("backups"));
        bool seen = false;
        const BackupOutcome r =
            makeBackup(db.address(), folder, kNoon, 0, [&](int, const QString& what) {
                // Once the phase has been reported, seen stays true and the callback returns false
                // from then on. Whatever the phase, the outcome must be Cancelled and the folder
                // left empty.
                seen = seen || what == phase;
                return !seen;
            });
        QVERIFY(seen);
        QCOMPARE(r.kind, BackupOutcome::Cancelled);
        QCOMPARE(folderEntries(folder), QStringList());
    }

    // A server writes the backup and restores its scratch copy into the folder with the
    // practice user's rights; here the server runs on this machine and sees the same paths.
    void serverBackup_data()
    {
        QTest::addColumn<bool>("damage");
        QTest::newRow("intact") << false;
        QTest::newRow("damaged") << true;
    }
    void serverBackup()
    {
        QFETCH(bool, damage);
        PrivateServer server;
        // If no server started, the failure shows the server's log.
        QVERIFY2(server.location().isServer(), qPrintable(server.log()));
        const DatabaseAddress db = DatabaseAddress::of(server.location());
        // The server address carries the practice user, not the administrator the embedded tests
        // use.
        QCOMPARE(db.user, QStringLiteral("PRACTICE"));
        addPictures(db);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("backups"));
        const BackupOutcome r =
            makeBackup(db, folder, kNoon, databaseSize(db), [&](int, const QString& what) {
                if (damage && what == QLatin1String("checking the backup"))
                    flipMiddle(QDir(folder).filePath(
                        QStringLiteral("quillbrook-20261212-120000.fbk.partial")));
                return true;
            });
        const QList<BackupEntry> listed = listBackups(folder);
        QCOMPARE(listed.size(), 1);
        if (damage) {
            QCOMPARE(r.kind, BackupOutcome::Failed);
            QCOMPARE(listed[0].state, BackupState::Failed);
            return;
        }
        QVERIFY2(r.kind == BackupOutcome::Verified, qPrintable(r.message));
        QCOMPARE(listed[0].state, BackupState::Verified);
        const DatabaseFacts facts = readDatabaseFacts(db);
        QCOMPARE(r.entry.facts, facts);
        // addPictures writes one big image per patient and no small ones: 2 patients give 2
        // pictures.
        QCOMPARE(facts.pictures, 2);
        QVERIFY(listed[0].databaseSize > 0);
        QCOMPARE(folderEntries(folder),
                 (QStringList{QStringLiteral("quillbrook-20261212-120000.fbk"),
                              QStringLiteral("quillbrook-20261212-120000.fbk.json")}));
    }

    // The script reads the server from the program's settings file, as a workstation has it.
    void scriptBacksUpTheServerOfTheSettings()
    {
        PrivateServer server;
        QVERIFY2(server.location().isServer(), qPrintable(server.log()));
        addPictures(DatabaseAddress::of(server.location()));
        QTemporaryDir dir;
        // The settings file goes under a private config folder with owner-only permissions, and
        // XDG_CONFIG_HOME points there so the script reads it.
        const QString config = dir.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(config + QStringLiteral("/quillbrook")));
        const DatabaseLocation l = server.location();
        QFile conf(config + QStringLiteral("/quillbrook/quillbrook.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        QVERIFY(conf.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        conf.write(QStringLiteral("[database]\nhost=%1\nport=%2\ndatabase=%3\nuser=%4\n"
                                  "password=%5\n")
                       .arg(l.host)
                       .arg(l.port)
                       .arg(l.database, l.user, l.password)
                       .toUtf8());
        conf.close();
        const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        // The scope guard puts the environment back on every exit from the test, including a
        // failed check.
        const auto restoreEnv = qScopeGuard([&] {
            if (previous.isEmpty())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", previous);
        });
        QString out;
        const QString folder = dir.filePath(QStringLiteral("backups"));
        // "settings" in place of a database path makes the script take the server from the
        // settings file.
        QCOMPARE(runScript(QStringLiteral("backup"), {QStringLiteral("settings"), folder}, &out),
                 0);
        QVERIFY2(out.contains(QLatin1String("T_PATIENT: 2 rows")), qPrintable(out));
        QVERIFY2(out.contains(QLatin1String("pictures: 2, checksum xxh128:")), qPrintable(out));
        const QList<BackupEntry> listed = listBackups(folder);
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed[0].state, BackupState::Verified);
    }

    void scriptBackupPrintsWhatItVerified()
    {
        QTemporaryDir dir;
        PracticeDatabase db(dir, 2, 1, 50000);
        db.close();
        QString out;
        const QString folder = dir.filePath(QStringLiteral("backups"));
        QCOMPARE(runScript(QStringLiteral("backup"), {db.path, folder}, &out), 0);
        QVERIFY2(out.contains(QLatin1String("T_PATIENT: 2 rows")), qPrintable(out));
        // 2 patients with 1 picture each, plus their thumbnails, give 4 pictures.
        QVERIFY2(out.contains(QLatin1String("pictures: 4, checksum xxh128:")), qPrintable(out));
        const QList<BackupEntry> listed = listBackups(folder);
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed[0].state, BackupState::Verified);
        const QString target = dir.filePath(QStringLiteral("restored.fdb"));
        QCOMPARE(runScript(QStringLiteral("restore"), {listed[0].file, target}, &out), 0);
        QVERIFY(QFileInfo::exists(target));
    }

    // A full disk stops the backup with a clear message and deletes nothing, neither an older
    // backup nor anything else in the folder. A file size limit cannot stand in for the full
    // folder: the engine runs in the process and meets the limit on the database file first.
    void fullDiskDeletesNothing()
    {
        QTemporaryDir dir;
        // 2 patients with 6 pictures of 800000 bytes hold 9.6 million bytes of big images, in
        // front of the 12 MB filesystem mounted below.
        PracticeDatabase db(dir, 2, 6, 800000);
        db.close();
        const QString folder = dir.filePath(QStringLiteral("backups"));
        QVERIFY(QDir().mkpath(folder));
        // Mounting needs privileges, so without them the test is skipped and does not fail.
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                    "size=12m,mode=0700") != 0)
            QSKIP("cannot mount a small tmpfs here (needs root or CAP_SYS_ADMIN)");
        // Declared after the temporary directory, so the unmount runs before the directory is
        // removed.
        const auto unmount = qScopeGuard([&] { ::umount(QFile::encodeName(folder).constData()); });
        // An older backup already there, which rotation would otherwise weigh.
        PracticeDatabase small(dir, 0, 0, 0, QStringLiteral("small.fdb"));
        small.close();
        const QDateTime older = QDateTime::currentDateTime().addDays(-40);
        QCOMPARE(makeBackup(small.address(), folder, older, 0).kind, BackupOutcome::Verified);
        const QStringList before = folderEntries(folder);
        // The older backup leaves two entries: its file and its record.
        QCOMPARE(before.size(), 2);

        // The larger backup must report DiskFull and leave the folder exactly as before, older
        // backup included.
        const BackupOutcome r = makeBackup(db.address(), folder, QDateTime::currentDateTime(), 0);
        QCOMPARE(r.kind, BackupOutcome::DiskFull);
        QCOMPARE(folderEntries(folder), before);

        QString out;
        // The script exits with 3 and says that the folder is full and nothing was deleted.
        QCOMPARE(runScript(QStringLiteral("backup"), {db.path, folder}, &out), 3);
        QVERIFY2(out.contains(QLatin1String("is full; nothing was deleted")), qPrintable(out));
        QCOMPARE(folderEntries(folder), before);
    }

    void rotationOverAYear()
    {
        // A backup every day of a year, rotated after each.
        QList<BackupEntry> kept;
        const QDate first(2026, 1, 1), last(2026, 12, 31);
        // Each day appends a verified entry in the evening and then removes whatever
        // backupsToRotate names, as a running program would.
        for (QDate d = first; d <= last; d = d.addDays(1)) {
            const QDateTime now(d, QTime(18, 30));
            kept << entryAt(now);
            const QStringList drop = backupsToRotate(kept, now);
            kept.removeIf([&](const BackupEntry& e) { return drop.contains(e.file); });
        }
        QList<QDate> days;
        for (const BackupEntry& e : kept)
            days << e.taken.date();
        std::sort(days.begin(), days.end());
        // 31 December 2026 is a Thursday: the last seven days, the Sundays ending the three
        // weeks before this one, the last days of January to November.
        QList<QDate> expected;
        for (int m = 1; m <= 11; ++m)
            expected << QDate(2026, m, QDate(2026, m, 1).daysInMonth());
        expected << QDate(2026, 12, 13) << QDate(2026, 12, 20);
        for (int d = 25; d <= 31; ++d)
            expected << QDate(2026, 12, d);
        std::sort(expected.begin(), expected.end());
        // Sorted and made unique, so the comparison matches the sorted days that were kept.
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        QCOMPARE(days, expected);
    }

    void rotationKeepsTheNewestVerified()
    {
        // Fourteen monthly verified backups, the newest long ago, then only failed ones: the
        // twelve newest verified stay, failed ones are never rotated.
        QList<BackupEntry> list;
        QStringList oldest;
        // Entries m = 0 to 13 go back month by month from 400 days before the fixed moment. Only m
        // = 12 and 13, the two oldest, are expected to rotate.
        for (int m = 0; m < 14; ++m) {
            list << entryAt(kNoon.addDays(-400).addMonths(-m));
            if (m >= 12)
                oldest << list.last().file;
        }
        // Thirty daily failed entries, all newer than any verified one, must never be named for
        // rotation.
        for (int d = 0; d < 30; ++d)
            list << entryAt(kNoon.addDays(-d), BackupState::Failed);
        QCOMPARE(backupsToRotate(list, kNoon), oldest);
        // A single verified entry, however old, is kept.
        QCOMPARE(backupsToRotate({entryAt(kNoon.addDays(-3000))}, kNoon), QStringList());
    }

    void backupDueAfterItsAge_data()
    {
        QTest::addColumn<int>("ageHours");
        QTest::addColumn<int>("maxAgeHours");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<bool>("due");
        QTest::newRow("fresh") << 2 << 24 << true << false;
        // An age equal to the maximum already makes a backup due; an age of 100 hours under a
        // 168-hour maximum does not.
        QTest::newRow("a day old") << 24 << 24 << true << true;
        QTest::newRow("configured week") << 100 << 168 << true << false;
        QTest::newRow("fresh but failed") << 2 << 24 << false << true;
    }
    void backupDueAfterItsAge()
    {
        QFETCH(int, ageHours);
        QFETCH(int, maxAgeHours);
        QFETCH(bool, verified);
        QFETCH(bool, due);
        const QList<BackupEntry> list{
            entryAt(kNoon.addSecs(-3600 * ageHours),
                    verified ? BackupState::Verified : BackupState::Failed)};
        QCOMPARE(backupDue(list, kNoon, maxAgeHours), due);
        // With no entries at all, a backup is always due.
        QVERIFY(backupDue({}, kNoon, maxAgeHours));
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
