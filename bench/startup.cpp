// Start-up: process start to the login window shown, and login accepted to the main window
// shown, against a database made by the creation script. The parent times a child process of
// itself that runs the real start-up.
#include "startup.h"
#include "application.h"
#include "mainwindow.h"
#include "splash.h"

#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

namespace {

// stayOpen: the main window stays until a termination signal ends the program.
int child(const QString& database, const QString& key, bool stayOpen)
{
    QElapsedTimer sinceLogin;
    StartupOptions o;
    o.databasePath = database;
    o.guardKey = key;
    o.loginShown = [&sinceLogin](TfrmSplash& s) {
        std::printf("login\n");
        std::fflush(stdout);
        s.findChild<QComboBox*>(QStringLiteral("RzCbAccountList"))->setCurrentIndex(0);
        s.findChild<QLineEdit*>(QStringLiteral("RzEditPassword"))->setText(QStringLiteral("admin"));
        sinceLogin.start();
        s.findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
    };
    o.mainShown = [&sinceLogin, stayOpen](TfrmMain& w) {
        std::printf("main %.2f\n", double(sinceLogin.nsecsElapsed()) / 1e6);
        std::fflush(stdout);
        if (!stayOpen)
            w.close();
    };
    return runProgram(o);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

// The peer: a bare Qt process showing an empty dialog, the floor for any Qt program here.
int bare()
{
    QDialog d;
    QTimer::singleShot(0, &d, [&d] {
        std::printf("login\n");
        std::fflush(stdout);
        d.reject();
    });
    d.exec();
    return 0;
}

struct ChildTimes
{
    double login = -1; // ms from process start to the login window
    double main = -1;  // the child's own login-to-main figure
    double exit = -1;  // ms from its main window (or the signal sent then) to the process' end
};

// Runs the child to its end. With signo, the signal is sent once the main window is shown.
ChildTimes timeChild(const QStringList& args, int signo = 0)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationFilePath(), args);
    ChildTimes r;
    double mainAt = -1;
    while (p.state() != QProcess::NotRunning || p.canReadLine()) {
        if (!p.canReadLine() && !p.waitForReadyRead(30000))
            break;
        while (p.canReadLine()) {
            const QByteArray line = p.readLine().trimmed();
            if (line == "login") {
                r.login = double(t.nsecsElapsed()) / 1e6;
            } else if (line.startsWith("main ")) {
                r.main = line.mid(5).toDouble();
                if (signo)
                    ::kill(pid_t(p.processId()), signo);
                mainAt = double(t.nsecsElapsed()) / 1e6;
            }
        }
    }
    // The loop above ends with the process, or at a 30 s silence.
    if ((p.state() == QProcess::NotRunning || p.waitForFinished(30000)) && mainAt >= 0)
        r.exit = double(t.nsecsElapsed()) / 1e6 - mainAt;
    return r;
}

int main(int argc, char** argv)
{
    if (argc == 2 && QByteArray(argv[1]) == "--bare") {
        Application app(argc, argv);
        return bare();
    }
    if (argc == 4 && (QByteArray(argv[1]) == "--child" || QByteArray(argv[1]) == "--stay")) {
        Application app(argc, argv);
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                     QByteArray(argv[1]) == "--stay");
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("startup.fdb"));
    QProcess create;
    create.start(
        QStringLiteral("bash"),
        {qEnvironmentVariable("QB_SOURCE_DIR") + QStringLiteral("/scripts/create-database"), db});
    if (!create.waitForFinished(300000) || create.exitCode() != 0) {
        std::fprintf(stderr, "cannot create the database\n");
        return 1;
    }

    std::vector<double> toLogin, toMain, toBare, closeToExit, signalToExit;
    const QString key =
        QStringLiteral("qb-bench-startup-%1").arg(QCoreApplication::applicationPid());
    for (int run = 0; run < 7; ++run) {
        const ChildTimes closed = timeChild({QStringLiteral("--child"), db, key});
        const double peer = timeChild({QStringLiteral("--bare")}).login;
        const ChildTimes signalled = timeChild({QStringLiteral("--stay"), db, key}, SIGTERM);
        if (closed.login < 0 || closed.main < 0 || peer < 0 || signalled.main < 0) {
            std::fprintf(stderr, "the program did not reach its main window\n");
            return 1;
        }
        if (signalled.exit < 0) {
            std::fprintf(stderr, "the program did not end on SIGTERM\n");
            return 1;
        }
        if (run > 0) { // the first run warms the disk cache
            toLogin.push_back(closed.login);
            toMain.push_back(closed.main);
            toBare.push_back(peer);
            closeToExit.push_back(closed.exit);
            signalToExit.push_back(signalled.exit);
        }
    }
    std::printf("startup_to_login_ms: %.1f ms\n", median(toLogin));
    std::printf("login_to_main_ms: %.1f ms\n", median(toMain));
    std::printf("bare_qt_dialog_ms: %.1f ms\n", median(toBare));
    std::printf("startup_to_login_vs_bare_ratio: %.2f x\n", median(toLogin) / median(toBare));
    // Ending on SIGTERM against ending by closing the main window.
    std::printf("close_to_exit_ms: %.1f ms\n", median(closeToExit));
    std::printf("sigterm_to_exit_ms: %.1f ms\n", median(signalToExit));
    std::printf("sigterm_vs_close_exit_ratio: %.2f x\n",
                median(signalToExit) / median(closeToExit));
    return 0;
}
