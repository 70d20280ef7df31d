/*
 * Drives readDatabaseSettings, chooseDatabase and ProgramFolders against settings files written
 * into a temporary user folder and system folder, which initTestCase installs as XDG_CONFIG_HOME
 * and XDG_CONFIG_DIRS. put() rewrites one of those folders before a case, so every row starts from
 * just the files it describes. A result is either a location, checked through describe(), or a
 * refusal whose text must hold the expected words, the file's name and a fixed Chinese phrase. The
 * last test runs the workstation script and reads back what it stored.
 */
#include "databasesettings.h"
#include "testutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// The settings file's rules, against real files in a temporary XDG_CONFIG_HOME and
// XDG_CONFIG_DIRS.
class TestDatabaseSettings : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_user, m_system;

    // Writes a settings file into folder; "dir" makes the name a folder instead.
    static void put(const QString& folder, const QString& content, int mode)
    {
        // The folder is cleared first, so a null content leaves no settings file there at all.
        QDir(folder).removeRecursively();
        if (content.isNull())
            return;
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/quillbrook/quillbrook.conf");
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        // A folder in the file's place makes it unreadable without depending on its mode.
        if (content == QLatin1String("dir")) {
            QVERIFY(QDir().mkpath(file));
            return;
        }
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content.toUtf8());
        f.close();
        // The mode is set after writing; mode 0 makes the file unreadable for anyone but root.
        QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions(mode)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_user = m_dir.filePath(QStringLiteral("home"));
        m_system = m_dir.filePath(QStringLiteral("etc"));
        // Set before any test reads settings, so every lookup finds only the temporary folders.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_user));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_system));
    }

    void settings_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("userMode");
        QTest::addColumn<QString>("system");
        // The location's describe(), or the words a refusal must hold.
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("refused");

        // Owner read and write only, 0600.
        const int owner = int(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Adds read for group and others, 0644, which the password rule rejects.
        const int open = owner | int(QFileDevice::ReadGroup | QFileDevice::ReadOther);
        const QString server = QStringLiteral(
            "[database]\nhost=chair1.lan\nport=3051\ndatabase=quillbrook\nuser=PRACTICE\n"
            "password=0a1b2c\n");
        const QString noPassword =
            QStringLiteral("[database]\nhost=reception\ndatabase=quillbrook\nuser=PRACTICE\n");

        // With no file, the fallback path given to readDatabaseSettings is the location.
        QTest::newRow("absent") << QString() << owner << QString() << "/default/protocal.dll"
                                << false;
        QTest::newRow("no database group") << "[other]\nkey=1\n"
                                           << open << QString() << "/default/protocal.dll" << false;
        // An absolute path in the [database] group selects that embedded file.
        QTest::newRow("embedded path") << "[database]\npath=/srv/dental/protocal.dll\n"
                                       << open << QString() << "/srv/dental/protocal.dll" << false;
        // A relative path is refused with a message asking for a full path.
        QTest::newRow("relative path") << "[database]\npath=dental/protocal.dll\n"
                                       << open << QString() << "full path" << true;
        // Host, port, database, user and password make a server location; the password is accepted
        // because only the owner can read the file.
        QTest::newRow("server") << server << owner << QString() << "chair1.lan:3051 (quillbrook)"
                                << false;
        QTest::newRow("system-wide only")
            << QString() << owner << noPassword << "reception (quillbrook)" << false;
        // The user file's keys replace the system file's one by one: host comes from the user
        // file, database from the system file.
        QTest::newRow("user overrides system")
            << "[database]\nhost=backroom\npassword=x\n"
            << owner << noPassword << "backroom (quillbrook)" << false;
        QTest::newRow("unreadable (a folder)")
            << "dir" << owner << QString() << "cannot be read" << true;
        QTest::newRow("unreadable (mode)") << server << 0 << QString() << "cannot be read" << true;
        // A password in a file that others can read is refused.
        QTest::newRow("password file too open")
            << server << open << QString() << "other users can read it" << true;
        // The system file is always written readable by all, so a password there is refused.
        QTest::newRow("password in the system-wide file")
            << QString() << owner << server << "other users can read it" << true;
        // The refusal quotes the port text as given; 70000 lies above the largest TCP port, 65535.
        QTest::newRow("bad port") << "[database]\nhost=h\nport=30x0\ndatabase=d\nuser=u\n"
                                  << open << QString() << "\"30x0\"" << true;
        QTest::newRow("port out of range") << "[database]\nhost=h\nport=70000\ndatabase=d\nuser=u\n"
                                           << open << QString() << "\"70000\"" << true;
        // A host without a user or without a database is refused, naming what is missing.
        QTest::newRow("server without user") << "[database]\nhost=h\ndatabase=d\n"
                                             << open << QString() << "no user" << true;
        QTest::newRow("server without database") << "[database]\nhost=h\nuser=u\n"
                                                 << open << QString() << "no database" << true;
    }
    void settings()
    {
        QFETCH(QString, user);
        QFETCH(int, userMode);
        QFETCH(QString, system);
        QFETCH(QString, expected);
        QFETCH(bool, refused);
        // Root can read a file of mode 000, so under root that row would not be refused.
        if (userMode == 0 && ::geteuid() == 0)
            QSKIP("root reads a file of mode 000");
        put(m_user, user, userMode);
        // Readable by all, as /etc/xdg is.
        put(m_system, system, 0644);

        const DatabaseSettings s = readDatabaseSettings(QStringLiteral("/default/protocal.dll"));
        QCOMPARE(s.refused(), refused);
        if (refused) {
            QVERIFY2(s.refusal.contains(expected), qPrintable(s.refusal));
            // Both languages, and the file that was refused.
            QVERIFY2(s.refusal.contains(QStringLiteral("设置文件")), qPrintable(s.refusal));
            QVERIFY2(s.refusal.contains(QStringLiteral("quillbrook.conf")), qPrintable(s.refusal));
        } else {
            QCOMPARE(s.location.describe(), expected);
        }
        // A password written in the user file must reach a chosen server location.
        if (!refused && s.location.isServer() && user.contains(QLatin1String("password")))
            QVERIFY(!s.location.password.isEmpty());
    }

    // A test's own database wins over any settings; a refusal is never half used.
    void theOverrideWinsOverTheSettings()
    {
        // On its own this file would be refused for its port.
        put(m_user, QStringLiteral("[database]\nhost=h\nport=bad\n"), 0600);
        // With a test's own path the settings are not consulted, so the bad file is no obstacle.
        QCOMPARE(chooseDatabase(QStringLiteral("/tmp/x.fdb")).location.describe(),
                 QStringLiteral("/tmp/x.fdb"));
        QVERIFY(chooseDatabase().refused());
    }

    // The one rule for the database: a test's file, else the settings, else the program's own
    // file, beside the build's executable or in an installed program's data folder, made at the
    // first start only in that last case.
    void locationRule_data()
    {
        QTest::addColumn<QString>("override");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("installed");
        // describe(), or the refusal's words; {build}: the build's executable folder.
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("create");

        const QString server =
            QStringLiteral("[database]\nhost=reception\ndatabase=quillbrook\nuser=PRACTICE\n");
        const QString path = QStringLiteral("[database]\npath=/srv/dental/protocal.dll\n");
        const QString bad = QStringLiteral("[database]\nhost=h\nport=none\n");
        const QString build = QStringLiteral("{build}/protocal.dll");
        const QString data = QStringLiteral("/home/u/.local/share/quillbrook/protocal.dll");
        const QString none;
        // A build without settings uses protocal.dll beside its executable and never creates it.
        QTest::newRow("build") << none << none << false << build << false;
        // An installed copy without settings uses the data folder and creates the file when it is
        // missing.
        QTest::newRow("installed") << none << none << true << data << true;
        QTest::newRow("build, path")
            << none << path << false << "/srv/dental/protocal.dll" << false;
        QTest::newRow("installed, path")
            << none << path << true << "/srv/dental/protocal.dll" << false;
        QTest::newRow("build, server")
            << none << server << false << "reception (quillbrook)" << false;
        QTest::newRow("installed, server")
            << none << server << true << "reception (quillbrook)" << false;
        // A refused settings file is reported instead of falling back to the program's own file,
        // and nothing is created.
        QTest::newRow("installed, refused") << none << bad << true << "\"none\"" << false;
        // The test's own file wins even over valid server settings.
        QTest::newRow("installed, test's file")
            << "/tmp/t.fdb" << server << true << "/tmp/t.fdb" << false;
        QTest::newRow("build, test's file")
            << "/tmp/t.fdb" << none << false << "/tmp/t.fdb" << false;
    }
    void locationRule()
    {
        QFETCH(QString, override);
        QFETCH(QString, settings);
        QFETCH(bool, installed);
        QFETCH(QString, expected);
        QFETCH(bool, create);
        put(m_user, settings, 0600);
        put(m_system, QString(), 0644);
        // The build's bin folder counts as not installed, /usr/bin as installed.
        const ProgramFolders folders = ProgramFolders::forExecutableIn(
            installed ? QStringLiteral("/usr/bin") : QStringLiteral(QB_BUILD_BIN_DIR),
            QStringLiteral("/home/u/.local/share/quillbrook"),
            QStringLiteral("/home/u/.cache/quillbrook"));
        QCOMPARE(folders.installed, installed);
        // The placeholder becomes the cleaned build path, the form in which the chosen location
        // reports it.
        expected.replace(QStringLiteral("{build}"),
                         QDir::cleanPath(QStringLiteral(QB_BUILD_BIN_DIR)));
        const DatabaseSettings s = chooseDatabase(override, folders);
        if (s.refused())
            QVERIFY2(s.refusal.contains(expected), qPrintable(s.refusal));
        else
            QCOMPARE(s.location.describe(), expected);
        // Only the installed row with no settings and no test's file asks for creation.
        QCOMPARE(s.createWhenMissing, create);
    }

    // The build's own executable keeps its files beside it; any other copy is installed and
    // keeps them in the user's folders.
    void programFolders()
    {
        // The running test binary is the build's own executable, so data and cache are both its
        // own folder.
        const ProgramFolders here = ProgramFolders::current();
        QVERIFY(!here.installed);
        QCOMPARE(here.data, QCoreApplication::applicationDirPath());
        QCOMPARE(here.cache, QCoreApplication::applicationDirPath());
        // Any other folder, here a fake usr/bin inside the temporary folder, counts as installed
        // and takes the data and cache folders given.
        const ProgramFolders copy =
            ProgramFolders::forExecutableIn(m_dir.filePath(QStringLiteral("root/usr/bin")),
                                            QStringLiteral("/d"), QStringLiteral("/c"));
        QVERIFY(copy.installed);
        QCOMPARE(copy.data, QStringLiteral("/d"));
        QCOMPARE(copy.cache, QStringLiteral("/c"));
    }

    // The lines practice-server prints, stored by scripts/workstation, are taken as they are.
    void theWorkstationScriptStoresAcceptedSettings()
    {
        // Both folders are emptied so that only what the script writes is read back.
        QDir(m_user).removeRecursively();
        QDir(m_system).removeRecursively();
        QTemporaryDir work;
        const QString lines = work.filePath(QStringLiteral("lines"));
        QFile f(lines);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[database]\nhost=reception.lan\nport=3050\ndatabase=quillbrook\n"
                "user=PRACTICE\npassword=9f8e7d\n");
        f.close();
        QString out;
        // Exit code 0 means the script stored the lines; its output is added to the failure text
        // if reading them fails.
        QCOMPARE(runScript(QStringLiteral("workstation"), {lines}, &out), 0);
        const DatabaseSettings s = readDatabaseSettings(QStringLiteral("/default/protocal.dll"));
        QVERIFY2(!s.refused(), qPrintable(s.refusal + out));
        QCOMPARE(s.location.describe(), QStringLiteral("reception.lan:3050 (quillbrook)"));
        QCOMPARE(s.location.password, QStringLiteral("9f8e7d"));
    }
};

QTEST_MAIN(TestDatabaseSettings)
#include "tst_databasesettings.moc"
