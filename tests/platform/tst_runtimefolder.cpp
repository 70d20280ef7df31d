#include "programrun.h"
#include "runtimefolder.h"
#include "testutils.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kOtherUser = 4242;

mode_t modeOf(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// What someone else would leave in a folder the program might use: settings and a charset
// module that marks when it is loaded.
void plant(const QString& folder)
{
    QDir().mkpath(folder + QStringLiteral("/intl"));
    QFile::copy(QStringLiteral(FAKEINTL), folder + QStringLiteral("/intl/libfbintl.so"));
    QFile conf(folder + QStringLiteral("/firebird.conf"));
    if (conf.open(QIODevice::WriteOnly))
        conf.write("ServerMode = Super\n");
}

} // namespace

// The folder for the locks and the socket is the user's own: one that someone else made, that
// others can enter, or that is a link stops the program before anything is loaded or written.
class TestRuntimeFolder : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private slots:
    void unsafeFolderRefused_data()
    {
        QTest::addColumn<bool>("xdg");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        for (const bool xdg : {false, true}) {
            const char* base = xdg ? "XDG_RUNTIME_DIR" : "TMPDIR";
            QTest::addRow("%s: a link to a folder of ours", base) << xdg << "link"
                                                                  << "a link";
            QTest::addRow("%s: open to others", base) << xdg << "open"
                                                      << "mode is 0755";
            QTest::addRow("%s: another user's", base) << xdg << "foreign"
                                                      << "another user";
        }
        QTest::newRow("TMPDIR: a file") << false << "file"
                                        << "not a folder";
    }
    void unsafeFolderRefused()
    {
        QFETCH(bool, xdg);
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir base;
        QVERIFY(::chmod(QFile::encodeName(base.path()).constData(), 0700) == 0);
        QProcessEnvironment env;
        if (xdg)
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), base.path());
        else
            env.insert(QStringLiteral("TMPDIR"), base.path());
        const QString folder = xdg ? base.filePath(QStringLiteral("quillbrook"))
                                   : base.filePath(QStringLiteral("quillbrook-%1").arg(::getuid()));
        const QString planted =
            kind == QLatin1String("link") ? base.filePath(QStringLiteral("real")) : folder;
        if (kind == QLatin1String("file")) {
            QFile f(folder);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else {
            plant(planted);
            QVERIFY(::chmod(QFile::encodeName(planted).constData(),
                            kind == QLatin1String("open") ? 0755 : 0700) == 0);
            if (kind == QLatin1String("link"))
                QVERIFY(QFile::link(planted, folder));
            if (kind == QLatin1String("foreign"))
                if (::chown(QFile::encodeName(folder).constData(), kOtherUser, kOtherUser) != 0)
                    QSKIP("only root can give a folder to another user");
        }
        const QStringList before = QDir(planted).entryList(QDir::AllEntries | QDir::System);

        const QString mark = base.filePath(QStringLiteral("loaded"));
        env.insert(QStringLiteral("QB_FAKE_INTL_MARK"), mark);
        env.insert(QStringLiteral("QB_TEST_DATABASE"), freshDatabase(m_dir));
        {
            ProgramRun program(env);
            QVERIFY2(program.waitForLog(QStringLiteral("cannot be used: ")),
                     qPrintable(program.log()));
            QVERIFY2(program.log().contains(folder) && program.log().contains(reason),
                     qPrintable(program.log()));
            QVERIFY(!program.log().contains(QStringLiteral("termination signals")));
        }
        // The command-line tools refuse it the same way.
        QProcess isql;
        QProcessEnvironment isqlEnv = QProcessEnvironment::systemEnvironment();
        isqlEnv.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        isqlEnv.insert(env);
        isql.setProcessEnvironment(isqlEnv);
        isql.setProcessChannelMode(QProcess::MergedChannels);
        isql.start(QStringLiteral("bash"),
                   {qEnvironmentVariable("QB_SOURCE_DIR") + QStringLiteral("/scripts/isql"),
                    QStringLiteral("-z")});
        QVERIFY(isql.waitForFinished(30000));
        QVERIFY(isql.exitCode() != 0);
        QVERIFY(QString::fromUtf8(isql.readAll()).contains(folder));

        QVERIFY(!QFile::exists(mark));
        QCOMPARE(QDir(planted).entryList(QDir::AllEntries | QDir::System), before);
    }

    // A folder of ours: the guard's lock (for the user only) and socket and the engine's locks
    // are there, and nothing found in it is loaded.
    void ownFolderUsed()
    {
        QTemporaryDir base;
        QVERIFY(::chmod(QFile::encodeName(base.path()).constData(), 0700) == 0);
        const QString folder = base.filePath(QStringLiteral("quillbrook"));
        plant(folder);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
        const QString mark = base.filePath(QStringLiteral("loaded"));

        QProcessEnvironment env;
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), base.path());
        env.insert(QStringLiteral("QB_FAKE_INTL_MARK"), mark);
        env.insert(QStringLiteral("QB_TEST_DATABASE"), freshDatabase(m_dir));
        env.insert(QStringLiteral("QB_TEST_PASSWORD"), QStringLiteral("admin"));
        ProgramRun program(env);
        QVERIFY2(program.waitForLog(QStringLiteral("logged in as")), qPrintable(program.log()));

        const QString key =
            QStringLiteral("{CAF49BBB-CF40-4FDE-8657-51D5AEB5BBBF}-%1").arg(::getuid());
        QCOMPARE(modeOf(QDir(folder).filePath(key + QStringLiteral(".lock"))), mode_t(0600));
        QVERIFY(QFileInfo(QDir(folder).filePath(key)).exists());
        QCOMPARE(modeOf(QDir(folder).filePath(QStringLiteral("firebird-lock"))), mode_t(0700));
        QVERIFY(!QDir(folder + QStringLiteral("/firebird-lock")).isEmpty());
        QVERIFY(!QFile::exists(mark));

        QCOMPARE(::kill(pid_t(program.process().processId()), SIGTERM), 0);
        QVERIFY(program.process().waitForFinished(10000));
    }
};

QTEST_MAIN(TestRuntimeFolder)
#include "tst_runtimefolder.moc"
