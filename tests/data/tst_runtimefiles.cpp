#include "dmdata.h"
#include "firebirdenv.h"
#include "probeio.h"
#include "testutils.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Someone else on the machine.
constexpr uid_t kOtherUser = 4242;

mode_t modeOf(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A user's private runtime folder, as the session gives one.
class RuntimeDir
{
public:
    RuntimeDir() { ::chmod(QFile::encodeName(m_dir.path()).constData(), 0700); }
    QString path() const { return m_dir.path(); }
    QString engineLocks() const
    {
        return m_dir.filePath(QStringLiteral("quillbrook/firebird-lock"));
    }

private:
    QTemporaryDir m_dir;
};

// The data module in a process of its own, with its own runtime folder.
class DbProbe
{
public:
    DbProbe(const QString& database, const RuntimeDir& runtime)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setProgram(QStringLiteral(DBPROBE));
        m_process.setArguments({database});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~DbProbe()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    DbProbe(const DbProbe&) = delete;
    DbProbe& operator=(const DbProbe&) = delete;

    // The next line it prints; what is there (or nothing) when none comes in time.
    QString nextLine(int timeoutMs = 20000) { return nextProbeLine(m_process, timeoutMs); }
    void send(const QByteArray& line) { m_process.write(line + '\n'); }
    bool quit()
    {
        send("quit");
        return m_process.waitForFinished(20000) && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

// scripts/isql on a database file with the given runtime folder; its exit code and output.
int isql(const QString& database, const RuntimeDir& runtime, QString* output)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"),
            {qEnvironmentVariable("QB_SOURCE_DIR") + QStringLiteral("/scripts/isql"),
             QStringLiteral("-q"), database});
    p.write("select count(*) from t_user;\n");
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        return -1;
    *output = QString::fromUtf8(p.readAll());
    return p.exitCode();
}

bool copyFolder(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    const QDir source(from);
    for (const QFileInfo& entry : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir() ? !copyFolder(entry.filePath(), target)
                          : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

} // namespace

class TestRuntimeFiles : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private slots:
    // The engine reads the program's own settings and charset module, not a folder in /tmp
    // (where the charset module was missing and anybody could have put theirs).
    void engineUsesTheProgramsSettings()
    {
        AnsweringPresenter boxes;
        TdmData dm(freshDatabase(m_dir, QStringLiteral("settings.fdb")));
        QVERIFY2(dm.isConnected(), qPrintable(boxes.texts().join('\n')));
        const QString config = firebirdConfigFolder();
        QCOMPARE(qEnvironmentVariable("FIREBIRD"), config);
        // The build's own folder beside the executable, not one made at run time.
        QCOMPARE(QFileInfo(config).canonicalFilePath(),
                 QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/firebird"))
                     .canonicalFilePath());
        QCOMPARE(checkFirebirdConfigFolder(config), QString());
        // WIN1251 comes from the charset module.
        QCOMPARE(dm.GetScular(QStringLiteral("select cast(? as varchar(10) character set win1251) "
                                             "from rdb$database"),
                              {QStringLiteral("abc")})
                     .toString(),
                 QStringLiteral("abc"));
        QVERIFY(boxes.shown.isEmpty());
    }

    // A configuration folder in which something could be changed by another user is not used.
    void unsafeConfigFolderRefused_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder writable by its group") << "."
                                                      << "chmod" << 0775 << "others can write";
        QTest::newRow("settings writable by all") << "firebird.conf"
                                                  << "chmod" << 0666 << "others can write";
        QTest::newRow("settings of another user") << "plugins.conf"
                                                  << "chown" << 0 << "another user";
        QTest::newRow("charset module a link") << "intl/libfbintl.so"
                                               << "link" << 0 << "is not a file";
        QTest::newRow("charset folder a link") << "intl"
                                               << "link" << 0 << "is not a folder";
        QTest::newRow("settings missing") << "firebird.conf"
                                          << "remove" << 0 << "firebird.conf";
    }
    void unsafeConfigFolderRefused()
    {
        QFETCH(QString, entry);
        QFETCH(QString, change);
        QFETCH(int, mode);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("firebird"));
        QVERIFY(copyFolder(firebirdConfigFolder(), folder));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        QCOMPARE(checkFirebirdConfigFolder(folder), QString());

        const QString path = QDir::cleanPath(QDir(folder).filePath(entry));
        const QByteArray native = QFile::encodeName(path);
        if (change == QLatin1String("chmod")) {
            QCOMPARE(::chmod(native.constData(), mode_t(mode)), 0);
        } else if (change == QLatin1String("chown")) {
            if (::chown(native.constData(), kOtherUser, kOtherUser) != 0)
                QSKIP("only root can give a file to another user");
        } else {
            QVERIFY(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
            if (change == QLatin1String("link"))
                QVERIFY(QFile::link(QDir(firebirdConfigFolder()).filePath(entry), path));
        }
        const QString why = checkFirebirdConfigFolder(folder);
        QVERIFY2(why.contains(reason), qPrintable(why));
    }

    // Two engines with different lock folders would both open the file and damage it: the
    // second is refused with a message naming the file; the same lock folder shares it.
    void oneEnginePerFile()
    {
        const QString db = freshDatabase(m_dir, QStringLiteral("shared.fdb"));
        RuntimeDir mine;
        RuntimeDir other;

        auto first = std::make_unique<DbProbe>(db, mine);
        QCOMPARE(first->nextLine(), QStringLiteral("open"));
        DbProbe sameFolder(db, mine);
        QCOMPARE(sameFolder.nextLine(), QStringLiteral("open"));

        DbProbe otherFolder(db, other);
        const QString refusal = otherFolder.nextLine();
        QVERIFY2(refusal.startsWith(QLatin1String("refused\t")) && refusal.contains(db),
                 qPrintable(refusal));
        // scripts/isql claims the file the same way.
        QString out;
        QVERIFY2(isql(db, mine, &out) == 0 && out.contains(QLatin1String("COUNT")),
                 qPrintable(out));
        QVERIFY(isql(db, other, &out) != 0);
        QVERIFY2(out.contains(db) && !out.contains(QLatin1String("COUNT")), qPrintable(out));
        {
            // This process has a lock folder of its own too.
            AnsweringPresenter boxes;
            TdmData here(db);
            QVERIFY(!here.isConnected());
            QCOMPARE(boxes.shown.size(), 1);
            QVERIFY(boxes.shown[0].text.contains(db));
        }

        // The sharing ones write on, then end; a new engine may then have the file.
        first->send("write");
        sameFolder.send("write");
        QCOMPARE(first->nextLine(), QStringLiteral("written"));
        QCOMPARE(sameFolder.nextLine(), QStringLiteral("written"));
        QVERIFY(first->quit());
        first.reset();
        // One holder is enough to keep others out.
        DbProbe stillRefused(db, other);
        QVERIFY(stillRefused.nextLine().startsWith(QLatin1String("refused\t")));
        QVERIFY(sameFolder.quit());

        DbProbe later(db, other);
        QCOMPARE(later.nextLine(), QStringLiteral("open"));
        later.send("write");
        QCOMPARE(later.nextLine(), QStringLiteral("written"));
        QVERIFY(later.quit());
        QCOMPARE(validateDatabase(db, other.engineLocks()), QString());
    }

    // Two engines starting at the same moment: exactly one gets the file.
    void startingTogetherLetsOneIn()
    {
        const QString db = freshDatabase(m_dir, QStringLiteral("race.fdb"));
        RuntimeDir one;
        RuntimeDir two;
        for (int round = 0; round < 4; ++round) {
            DbProbe a(db, one);
            DbProbe b(db, two);
            const QStringList answers{a.nextLine().section('\t', 0, 0),
                                      b.nextLine().section('\t', 0, 0)};
            QCOMPARE(answers.count(QStringLiteral("open")), 1);
            QCOMPARE(answers.count(QStringLiteral("refused")), 1);
        }
        QCOMPARE(validateDatabase(db, one.engineLocks()), QString());
    }

    // The record beside the database is never written through a link, nor taken from another
    // user.
    void claimRecordNotFollowed_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("a link to another file") << true;
        QTest::newRow("another user's file") << false;
    }
    void claimRecordNotFollowed()
    {
        QFETCH(bool, link);
        QTemporaryDir dir;
        const QString db = freshDatabase(dir);
        const QString claim = db + QStringLiteral(".engine");
        const QString victim = dir.filePath(QStringLiteral("victim"));
        {
            QFile f(victim);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep me");
        }
        if (link) {
            QVERIFY(QFile::link(victim, claim));
        } else {
            QVERIFY(QFile::copy(victim, claim));
            if (::chown(QFile::encodeName(claim).constData(), kOtherUser, kOtherUser) != 0)
                QSKIP("only root can give a file to another user");
        }
        RuntimeDir runtime;
        DbProbe probe(db, runtime);
        const QString answer = probe.nextLine();
        QVERIFY2(answer.startsWith(QLatin1String("refused\t")) && answer.contains(db),
                 qPrintable(answer));
        QFile f(victim);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep me"));
    }

    // Embedded Firebird takes any password: whoever can read the file reads every record.
    void databaseFileOwnerOnly()
    {
        const QString created = m_dir.filePath(QStringLiteral("created.fdb"));
        QString out;
        QCOMPARE(runScript(QStringLiteral("create-database"), {created}, &out), 0);
        QCOMPARE(modeOf(created), mode_t(0600));

        const QString db = freshDatabase(m_dir, QStringLiteral("open.fdb"));
        QVERIFY(QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                              QFile::ReadOther));
        AnsweringPresenter boxes;
        TdmData dm(db);
        QVERIFY(dm.isConnected());
        QCOMPARE(modeOf(db), mode_t(0600));
    }
};

QTEST_MAIN(TestRuntimeFiles)
#include "tst_runtimefiles.moc"
