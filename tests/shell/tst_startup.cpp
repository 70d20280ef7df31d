/*
 * Runs the whole program through runProgram with a StartupOptions record: a database path or
 * program folders, a guard key, and callbacks that fire when the login window and the main window
 * appear. The callbacks drive the windows and copy what they see into locals, which are checked
 * after runProgram returns. An AnsweringPresenter in scope collects every message box as a
 * MessageRequest in shown, so tests can require none, one, or a given kind and text. Each test
 * uses its own guard key, and init clears the process-wide patient id and title that runs would
 * otherwise carry over.
 */
#include "appstate.h"
#include "dmdata.h"
#include "formlookup.h"
#include "mainwindow.h"
#include "singleinstance.h"
#include "splash.h"
#include "startup.h"
#include "testutils.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

class TestStartup : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    // Adds the process id so parallel runs do not clash; for example, pid 4242 and "login" give
    // "qb-startup-test-4242-login".
    static QString key(const char* name)
    {
        return QStringLiteral("qb-startup-test-%1-%2")
            .arg(QCoreApplication::applicationPid())
            .arg(QLatin1String(name));
    }
    // Needs at least one account in the list; index 0 is taken.
    static void logIn(TfrmSplash& splash, const QString& password)
    {
        splash.findChild<QComboBox*>("RzCbAccountList")->setCurrentIndex(0);
        splash.findChild<QLineEdit*>("RzEditPassword")->setText(password);
        splash.findChild<QPushButton*>("btnLogin")->click();
    }

private slots:
    // Both globals live for the whole process; resetting them lets each test expect -1 and the
    // bare application name.
    void init()
    {
        CurrentPatientID = -1;
        setApplicationTitle(QString());
    }

    void closingLoginEndsWithoutMainWindow()
    {
        AnsweringPresenter boxes;
        StartupOptions o;
        o.databasePath = freshDatabase(m_dir);
        o.guardKey = key("refused");
        bool loginSeen = false;
        o.loginShown = [&loginSeen](TfrmSplash& s) {
            loginSeen = s.isVisible();
            s.findChild<QPushButton*>("btnClose")->click();
        };
        // Reaching the main window counts as a failure.
        o.mainShown = [](TfrmMain&) { QFAIL("no main window after a refused login"); };
        QCOMPARE(runProgram(o), 0);
        QVERIFY(loginSeen);
        QCOMPARE(CurrentPatientID, -1);
        QVERIFY(boxes.shown.isEmpty());
        // Without a login the title stays the application name.
        QCOMPARE(applicationTitle(), QCoreApplication::applicationName());
    }

    // Login, then the maximised frame titled by language; closing it ends the program.
    void loginOpensMainWindow_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::newRow("Chinese") << 1 << "鹊岭";
        QTest::newRow("English") << 2 << "Quillbrook";
    }
    void loginOpensMainWindow()
    {
        QFETCH(int, language);
        QFETCH(QString, title);
        AnsweringPresenter boxes;
        StartupOptions o;
        o.databasePath = freshDatabase(m_dir);
        {
            // Scoped so this module is destroyed before runProgram opens the same database.
            TdmData setup(o.databasePath);
            QVERIFY(setup.ExcSQL("update t_sys set FValue=? where FKey='language'",
                                 {QString::number(language)}));
        }
        o.guardKey = key("login");
        int patientAtLogin = 0;
        o.loginShown = [&patientAtLogin](TfrmSplash& s) {
            // Still -1 from init here; once the main window is shown it must be 0.
            patientAtLogin = CurrentPatientID;
            logIn(s, QStringLiteral("admin"));
        };
        bool mainSeen = false;
        QString user;
        int patientAtMain = 0;
        QString archiveName;
        o.mainShown = [&](TfrmMain& w) {
            mainSeen = w.isVisible() && w.isMaximized();
            // The archive opens for the observation room.
            if (QWidget* archive = FindFormByClassName("TfrmTakePicture"))
                archiveName = archive->findChild<QLabel*>("lblName")->text();
            user = dmData->FUserName;
            patientAtMain = CurrentPatientID;
            // Closing the main window ends runProgram with 0.
            w.close();
        };
        QCOMPARE(runProgram(o), 0);
        QVERIFY(mainSeen);
        QCOMPARE(patientAtLogin, -1);
        QCOMPARE(patientAtMain, 0);
        QCOMPARE(user, QStringLiteral("Administrator"));
        QCOMPARE(archiveName,
                 language == 1 ? QStringLiteral("病情观察室") : QStringLiteral("Observation room"));
        QCOMPARE(applicationTitle(), title);
        // Qt appends a display name to every window title: none is set.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        QVERIFY(boxes.shown.isEmpty());
    }

    // With the language row missing no caption can be read: each window reports that (the login
    // window once), and the program runs on with design captions to its normal end.
    void missingLanguageRowStillRuns()
    {
        AnsweringPresenter boxes;
        StartupOptions o;
        o.databasePath = freshDatabase(m_dir);
        {
            TdmData setup(o.databasePath);
            QVERIFY(setup.ExcSQL("delete from t_sys where FKey='language'"));
        }
        o.guardKey = key("nolanguage");
        // Stays -1 if the login callback never runs.
        int boxesAtLogin = -1;
        o.loginShown = [&boxesAtLogin, &boxes](TfrmSplash& s) {
            // Counted when the login appears: exactly one report by then, the login window's own.
            boxesAtLogin = int(boxes.shown.size());
            logIn(s, QStringLiteral("admin"));
        };
        QString caption;
        o.mainShown = [&caption](TfrmMain& w) {
            caption = w.findChild<QPushButton*>("btnTakePic")->text();
            w.close();
        };
        QCOMPARE(runProgram(o), 0);
        QCOMPARE(boxesAtLogin, 1);
        // The design caption is Chinese, since no language row could be read.
        QCOMPARE(caption, QStringLiteral("图像"));
        // Later windows add their own reports; every box must be of kind Exception.
        QVERIFY(boxes.shown.size() > 1);
        for (const MessageRequest& r : boxes.shown)
            QCOMPARE(r.kind, MessageRequest::Exception);
        QCOMPARE(applicationTitle(), QCoreApplication::applicationName());
    }

    // A second start asks the first to come forward and ends before touching the database:
    // no window and no error box, even with no database file at all.
    void secondStartShowsNothing()
    {
        AnsweringPresenter boxes;
        // This guard holds the key first, so runProgram with the same key finds it already running
        // and signals it.
        SingleInstanceGuard first(key("second"));
        QVERIFY(!first.AlreadyRunning());
        QSignalSpy restore(&first, &SingleInstanceGuard::restoreRequested);
        StartupOptions o;
        // The file does not exist, so any attempt to open it would surface as an error box.
        o.databasePath = m_dir.filePath("missing.fdb");
        o.guardKey = key("second");
        o.loginShown = [](TfrmSplash&) { QFAIL("a second start shows no login"); };
        QCOMPARE(runProgram(o), 0);
        QVERIFY(boxes.shown.isEmpty());
        // Passes if there are no top-level widgets or none of them is visible.
        QVERIFY(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().cbegin(),
                             QApplication::topLevelWidgets().cend(),
                             [](QWidget* w) { return w->isVisible(); }));
        // The restore request may arrive later; wait spins the event loop for up to 2000 ms.
        QVERIFY(restore.wait(2000));
    }

    // A missing database: the engine's message in the standard box, then a login with no
    // accounts that nobody can pass.
    void missingDatabaseStillReachesLogin()
    {
        AnsweringPresenter boxes;
        StartupOptions o;
        o.databasePath = m_dir.filePath("nowhere.fdb");
        o.guardKey = key("missing");
        int accounts = -1;
        o.loginShown = [&accounts](TfrmSplash& s) {
            // With no database the account list is empty: 0.
            accounts = s.findChild<QComboBox*>("RzCbAccountList")->count();
            s.findChild<QPushButton*>("btnClose")->click();
        };
        QCOMPARE(runProgram(o), 0);
        QCOMPARE(accounts, 0);
        QVERIFY(!boxes.shown.isEmpty());
        QCOMPARE(boxes.shown[0].kind, MessageRequest::Exception);
        // The engine's message includes the file path.
        QVERIFY(boxes.shown[0].text.contains("nowhere.fdb"));
    }

    // An installed program's first start: the database is made in a fresh data folder (mode
    // 0700), the message names the administrator, and the administrator logs in. The second
    // start finds it and says nothing.
    void firstStartMakesTheDatabase()
    {
        // Both variables point at folders that are never made, so no settings file is found. The
        // scope guard unsets them on every exit, including an early return from a failed check.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("noconf"))));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_dir.filePath(QStringLiteral("noetc"))));
        const auto unset = qScopeGuard([] {
            qunsetenv("XDG_CONFIG_HOME");
            qunsetenv("XDG_CONFIG_DIRS");
        });
        const QString home = m_dir.filePath(QStringLiteral("fresh"));
        StartupOptions o;
        // An executable in /usr/bin counts as installed; data and cache go under the fresh home.
        o.folders = ProgramFolders::forExecutableIn(
            QStringLiteral("/usr/bin"), home + QStringLiteral("/.local/share/quillbrook"),
            home + QStringLiteral("/.cache/quillbrook"));
        QVERIFY(o.folders.installed);
        o.guardKey = key("first");
        o.loginShown = [](TfrmSplash& s) { logIn(s, QStringLiteral("admin")); };
        QString user;
        o.mainShown = [&user](TfrmMain& w) {
            user = dmData->FUserName;
            w.close();
        };
        // The loop runs twice with the same options: the first start makes the database, the
        // second must find it.
        const QString db = o.folders.data + QStringLiteral("/protocal.dll");
        for (int start = 1; start <= 2; ++start) {
            // A new presenter per start keeps the box counts per start.
            AnsweringPresenter boxes;
            user.clear();
            QCOMPARE(runProgram(o), 0);
            QCOMPARE(user, QStringLiteral("Administrator"));
            if (start == 1) {
                QCOMPARE(boxes.shown.size(), 1);
                for (const QString& part :
                     {db, QStringLiteral("admin"), QStringLiteral("Administrator"),
                      QStringLiteral("管理员"), QStringLiteral("administrator")})
                    QVERIFY2(boxes.shown[0].text.contains(part), qPrintable(boxes.shown[0].text));
            } else {
                QCOMPARE(boxes.texts(), QStringList());
            }
        }
        QVERIFY(QFileInfo(db).isFile());
        // Masking with 0x0FFF keeps only the user, group and other bits, dropping the separate
        // owner bits; the result must be exactly 0x0700, user read, write and execute.
        QCOMPARE(QFileInfo(o.folders.data).permissions() & 0x0FFF,
                 QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    }

private:
    // Runs the program with settings as the user's settings file (mode 600); the number of
    // accounts its login offered.
    int accountsWithSettings(const QByteArray& settings, const char* name, QString* file)
    {
        const QString home = m_dir.filePath(QString::fromLatin1(name));
        QDir().mkpath(home + QStringLiteral("/quillbrook"));
        QFile conf(home + QStringLiteral("/quillbrook/quillbrook.conf"));
        // -2 reports that the file could not be written or limited to owner read and write.
        if (!conf.open(QIODevice::WriteOnly) ||
            !conf.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return -2;
        conf.write(settings);
        conf.close();
        *file = conf.fileName();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home));
        // This folder is never made, so no system-wide settings file is read.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_dir.filePath(QStringLiteral("etc"))));
        StartupOptions o;
        o.guardKey = key(name);
        int accounts = -1;
        o.loginShown = [&accounts](TfrmSplash& s) {
            accounts = s.findChild<QComboBox*>("RzCbAccountList")->count();
            s.findChild<QPushButton*>("btnClose")->click();
        };
        const int rc = runProgram(o);
        qunsetenv("XDG_CONFIG_HOME");
        // A nonzero exit code gives -3, apart from -2 and from any count of accounts.
        return rc == 0 ? accounts : -3;
    }

private slots:
    // A settings file that is refused is shown, and nothing else is opened: a login that
    // nobody can pass, as with a missing database.
    void refusedSettingsStillReachLogin()
    {
        AnsweringPresenter boxes;
        QString file;
        // "none" is not a port number; the login must then offer no accounts.
        QCOMPARE(accountsWithSettings(
                     "[database]\nhost=reception\nport=none\ndatabase=quillbrook\nuser=P\n",
                     "settings", &file),
                 0);
        QVERIFY(!boxes.shown.isEmpty());
        QCOMPARE(boxes.shown[0].kind, MessageRequest::Exception);
        QVERIFY2(boxes.shown[0].text.contains(QStringLiteral("\"none\"")),
                 qPrintable(boxes.shown[0].text));
        QVERIFY2(boxes.shown[0].text.contains(file), qPrintable(boxes.shown[0].text));
    }

    // The settings file names a practice server: the program logs in against its database.
    void settingsNamingAServerOpenIt()
    {
        PrivateServer server;
        const DatabaseLocation l = server.location();
        // The server's log is printed if no server location came back.
        QVERIFY2(l.isServer(), qPrintable(server.log()));
        AnsweringPresenter boxes;
        QString file;
        // Each arg fills the lowest marker left: host goes to %1, port to %2, and the
        // three-argument call fills %3 to %5.
        const QByteArray settings =
            QStringLiteral("[database]\nhost=%1\nport=%2\ndatabase=%3\nuser=%4\npassword=%5\n")
                .arg(l.host)
                .arg(l.port)
                .arg(l.database, l.user, l.password)
                .toUtf8();
        // Accounts read from the server's database show up in the login.
        QVERIFY(accountsWithSettings(settings, "server", &file) > 0);
        QCOMPARE(boxes.texts(), QStringList());
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
