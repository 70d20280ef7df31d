#include "appstate.h"
#include "messagebox.h"
#include "programrun.h"
#include "quitsignals.h"
#include "testutils.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/stat.h>

// The program ends cleanly on a termination signal, at the login window (a modal loop) and
// logged in, and leaves a sound database. The embedded engine's own handlers used to swallow
// the signal and shut the connection, leaving a program that could no longer save anything.
class TestSignals : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private slots:
    void signalEndsTheProgram_data()
    {
        QTest::addColumn<int>("signo");
        QTest::addColumn<bool>("loggedIn");
        for (const bool loggedIn : {false, true}) {
            const char* where = loggedIn ? "logged in" : "at login";
            QTest::addRow("SIGTERM %s", where) << int(SIGTERM) << loggedIn;
            QTest::addRow("SIGINT %s", where) << int(SIGINT) << loggedIn;
            QTest::addRow("SIGHUP %s", where) << int(SIGHUP) << loggedIn;
        }
    }
    void signalEndsTheProgram()
    {
        QFETCH(int, signo);
        QFETCH(bool, loggedIn);
        const QString db = freshDatabase(m_dir);
        QTemporaryDir runtime;
        ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);

        QProcessEnvironment env;
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QB_TEST_DATABASE"), db);
        if (loggedIn)
            env.insert(QStringLiteral("QB_TEST_PASSWORD"), QStringLiteral("admin"));
        ProgramRun program(env);
        QVERIFY2(program.waitForLog(QStringLiteral("termination signals end the program")),
                 qPrintable(program.log()));
        if (loggedIn)
            QVERIFY2(program.waitForLog(QStringLiteral("logged in as Administrator")),
                     qPrintable(program.log()));

        QCOMPARE(::kill(pid_t(program.process().processId()), signo), 0);
        // Without our handlers it does not end at all; how fast it ends is measured by
        // scripts/bench startup (sigterm_to_exit_ms), not here.
        QVERIFY2(program.process().waitForFinished(10000), qPrintable(program.log()));
        QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process().exitCode(), 0);
        QVERIFY(program.log().contains(QStringLiteral("signal %1 received").arg(signo)));
        QCOMPARE(validateDatabase(db, runtime.filePath(QStringLiteral("quillbrook/firebird-lock"))),
                 QString());
    }

    // In this process: a signal ends a modal dialog's or a message box's own loop, and the main
    // loop after it, wherever it arrives.
    void signalEndsModalLoops_data()
    {
        QTest::addColumn<bool>("messageBox");
        QTest::newRow("dialog") << false;
        QTest::newRow("message box") << true;
    }
    void signalEndsModalLoops()
    {
        QFETCH(bool, messageBox);
        QVERIFY(installQuitSignals());
        setQuittingWithoutQuestions(false);
        bool answered = true;
        bool modalEnded = false;
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(200, [] { ::raise(SIGTERM); });
            if (messageBox) {
                answered = ConfirmQuestion(QStringLiteral("Save the changes?"));
            } else {
                QDialog dialog;
                answered = dialog.exec() == QDialog::Accepted;
            }
            modalEnded = true;
        });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(modalEnded);
        QVERIFY(!answered);
        QVERIFY(quittingWithoutQuestions());
        setQuittingWithoutQuestions(false);
    }
};

QTEST_MAIN(TestSignals)
#include "tst_signals.moc"
