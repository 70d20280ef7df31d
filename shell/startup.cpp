#include "startup.h"

#include "appstate.h"
#include "backupwindow.h"
#include "basicinfo.h"
#include "cappicturestill.h"
#include "databasecreation.h"
#include "databasesettings.h"
#include "dmdata.h"
#include "findbook.h"
#include "logging.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "quitsignals.h"
#include "runtimefolder.h"
#include "seeonepatient.h"
#include "singleinstance.h"
#include "splash.h"
#include "takepicture.h"
#include "texts.h"
#include "user.h"
#include "windowmessages.h"
#include "zoomimage.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

MainWindowFactories programWindows(TdmData& data, std::function<BackupSettings()> backupSettings)
{
    MainWindowFactories w;
    w.createTakePicture = [&data](int patientId) -> QWidget* {
        auto* archive = new TfrmTakePicture(data, patientId);
        QObject::connect(archive, &TfrmTakePicture::captureRequested, archive,
                         [archive, &data](int patient) {
                             TfrmCapPictureStill capture(data, archive, patient);
                             capture.exec();
                         });
        QObject::connect(archive, &TfrmTakePicture::compareRequested, archive,
                         [&data](const QList<int>& keys) {
                             TfrmZoomImage compare(data, keys);
                             compare.exec();
                         });
        return archive;
    };
    w.createSeeOnePatient = [&data](int patientId, const QString& selected) -> QWidget* {
        return new TfrmSeeOnePatient(data, patientId, selected);
    };
    w.runFindBook = [&data] { return TfrmFindBook::run(data); };
    w.runBasicInfo = [&data] { TfmBasicInfo::run(data); };
    w.runUser = [&data] { TfrmUser::run(data); };
    w.runBackup = [&data, backupSettings] {
        return TfrmBackup::run(data, backupSettings ? backupSettings() : BackupSettings::load());
    };
    return w;
}

namespace {

// The installed program's own database, made when it is missing. Returns the error (empty
// when there was nothing to do or the file was made); message receives the first-start notice.
QString makeOwnDatabase(const DatabaseSettings& chosen, const ProgramFolders& folders,
                        QString& message)
{
    const QString file = chosen.location.database;
    if (!chosen.createWhenMissing || QFileInfo::exists(file))
        return {};
    // The folder holds the practice's records: the user's alone.
    if (const QString why = makeUserFolder(folders.data); !why.isEmpty())
        return textInBoth("shell.startup.createFailed").arg(file, why);
    const CreatedDatabase made = createDatabase(file);
    if (!made.ok())
        return textInBoth("shell.startup.createFailed").arg(file, made.error);
    message = textInBoth("shell.startup.firstStart")
                  .arg(file, made.adminAccount, made.adminName, made.adminPassword);
    return {};
}

// One session: login, main window, and at its end the backup that is due. restored receives
// the file a restore put aside for the database, empty otherwise.
int runSession(const StartupOptions& options, SingleInstanceGuard& guard, QString& restored)
{
    restored.clear();
    // A refused settings file is reported like a database that cannot be opened: the login
    // then finds no accounts and nobody gets in.
    const DatabaseSettings chosen = chooseDatabase(options.databasePath, options.folders);
    if (chosen.refused())
        ShowException(chosen.refusal);
    QString firstStart;
    if (const QString why = makeOwnDatabase(chosen, options.folders, firstStart); !why.isEmpty())
        ShowException(why);
    else if (!firstStart.isEmpty())
        ShowMessage(firstStart);
    TdmData data(chosen.refused() ? DatabaseLocation() : chosen.location);
    // Only now: the engine put its own handlers in place when it attached.
    installQuitSignals();

    QPointer<TfrmMain> main;
    // The guard outlives the session; its connections to this session end with it.
    QObject session;
    QObject::connect(&guard, &SingleInstanceGuard::restoreRequested, &session,
                     [] { bringApplicationForward(); });
    QObject::connect(&guard, &SingleInstanceGuard::findPatientRequested, &session, [&main] {
        if (main)
            PostMessage(main, WM_FIND_PATIENT);
    });
    QObject::connect(&guard, &SingleInstanceGuard::dllTextReceived, &session,
                     [&main](const QString& first, const QString& second) {
                         if (main)
                             PostMessage(main, WM_DLL_TEXT, 0, first, second);
                     });

    {
        TfrmSplash splash(data);
        if (options.loginShown)
            QTimer::singleShot(0, &splash, [&splash, &options] { options.loginShown(splash); });
        splash.exec();
    }
    if (!data.FCanLogin || quittingWithoutQuestions())
        return 0;
    qCInfo(lcShell).noquote() << "logged in as" << data.FUserName;
    // The engine's handlers would chain to ours and shut the engine under us: make sure no
    // later attachment work put them back.
    installQuitSignals();

    auto* frame = new TfrmMain(data, programWindows(data, options.backupSettings));
    main = frame;
    if (const QString title = text("shell.startup.applicationTitle", data.FLanguageIndex);
        !title.isEmpty())
        setApplicationTitle(title);

    // The loop runs until the main window has closed (after its children's close checks).
    frame->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(frame, &QObject::destroyed, qApp, &QCoreApplication::quit);
    // Fill the screen even where no window manager honours the maximised state.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        frame->setGeometry(screen->availableGeometry());
    frame->showMaximized();
    if (options.mainShown)
        QTimer::singleShot(0, frame, [frame, &options] { options.mainShown(*frame); });
    QObject::connect(frame, &TfrmMain::restartRequested, qApp,
                     [&restored](const QString& file) { restored = file; });
    const int rc = QApplication::exec();
    delete main.data(); // before the data module goes
    if (restored.isEmpty() && !quittingWithoutQuestions())
        backupAtQuit(data,
                     options.backupSettings ? options.backupSettings() : BackupSettings::load(),
                     QDateTime::currentDateTime());
    return rc;
}

} // namespace

int runProgram(const StartupOptions& options)
{
    // The guard's lock and socket and the engine's locks live in the runtime folder: one that
    // someone else made or can enter is not used at all.
    if (const RuntimeFolder runtime = runtimeFolder(); !runtime.error.isEmpty()) {
        qCCritical(lcShell).noquote() << runtime.error;
        ShowException(runtime.error);
        return 1;
    }
    // A second start must show nothing at all, not even a database error: ask the running
    // copy to come forward before the database is opened.
    SingleInstanceGuard guard(options.guardKey.isEmpty() ? SingleInstanceGuard::defaultKey()
                                                         : options.guardKey);
    if (guard.AlreadyRunning())
        return 0;
    // Closing the login window must not end a loop that has not started.
    QApplication::setQuitOnLastWindowClosed(false);

    // A restore ends the session: the restored file takes the database's place once nothing
    // holds it, and the program starts again at the login.
    QString restored;
    int rc = 0;
    do {
        rc = runSession(options, guard, restored);
        if (restored.isEmpty())
            break;
        const QString database =
            chooseDatabase(options.databasePath, options.folders).location.database;
        if (const QString why = swapInRestored(restored, database); !why.isEmpty()) {
            qCWarning(lcShell).noquote() << "restored database not put in place:" << why;
            QFile::remove(restored);
            ShowError(text("shell.backup.restoreFailed").arg(why));
        } else {
            qCInfo(lcShell).noquote() << "database restored; starting again at the login";
        }
    } while (!quittingWithoutQuestions());
    return rc;
}

int firstStartCheck(const StartupOptions& options)
{
    QTextStream out(stdout);
    const DatabaseSettings chosen = chooseDatabase(options.databasePath, options.folders);
    if (chosen.refused()) {
        out << chosen.refusal << Qt::endl;
        return 1;
    }
    QString firstStart;
    if (const QString why = makeOwnDatabase(chosen, options.folders, firstStart); !why.isEmpty()) {
        out << why << Qt::endl;
        return 1;
    }
    if (!firstStart.isEmpty())
        out << firstStart << Qt::endl;
    TdmData data(chosen.location);
    const qsizetype admins =
        data.isConnected()
            ? data.selectRows(QStringLiteral("select FName from t_user where FIsAdmin=1"), {},
                              false)
                  .rows.size()
            : 0;
    out << "installed: " << (options.folders.installed ? "yes" : "no") << Qt::endl
        << "database: " << chosen.location.describe() << Qt::endl
        << "administrators: " << admins << Qt::endl;
    return admins > 0 ? 0 : 1;
}
