/*
 * Tests a single-instance guard keyed by a string, in which the first guard for a key owns it and
 * a later guard finds it running and asks the owner to come forward. The other side is either a
 * guard in this process or a probe process started from GUARDPROBE and read line by line through
 * probeio.h. The probe prints "first" or "second", and in these tests it exits with 3 as a second
 * start and with 0 after "quit". Messages travel as text lines over a local socket at
 * socketPath(key). The owner turns SC_RESTORE, WM_FIND_PATIENT and WM_DLL_TEXT lines into
 * restoreRequested, findPatientRequested and dllTextReceived. Each test builds its key with
 * uniqueKey.
 */
#include "probeio.h"
#include "singleinstance.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QMainWindow>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

namespace {

// Unique per test process, so that tests meet neither each other nor a running program.
QString uniqueKey(const QString& name)
{
    // Example: pid 4711 and name "crash" give "qb-guard-test-4711-crash". The pid keeps parallel
    // runs of this binary apart, and the name keeps the tests of one run apart.
    return QStringLiteral("qb-guard-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(name);
}

QString socketPath(const QString& key)
{
    return SingleInstanceGuard::socketPath(key);
}

// The guard probe in its own process, read line by line.
class Probe
{
public:
    // Starts at once with the key as the only argument. Standard error goes straight to the test's
    // own, so the readable channel carries only protocol lines.
    explicit Probe(const QString& key)
    {
        m_process.setProgram(QStringLiteral(GUARDPROBE));
        m_process.setArguments({key});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    // A check that fails returns early with the probe still running. Killing it here keeps it from
    // holding the key's lock and socket into the next test.
    ~Probe()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // The next line it prints; what is there (or nothing) when none comes in time.
    QString nextLine(int timeoutMs = 5000) { return nextProbeLine(m_process, timeoutMs); }

    // Exit code, or -1 when it does not end in time.
    int waitForExit(int timeoutMs = 5000)
    {
        if (!m_process.waitForFinished(timeoutMs))
            return -1;
        // A killed or crashed probe counts as -1, so it can never pass for a clean exit code of 0.
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

// The probe's line for dllTextReceived is "dll:", then each string encoded by the guard's own
// encodeLine, joined by ':'. nextLine reads a single line, so the encoded form must carry the
// newline in kSecond without a line break.
QString dllLine(const QString& first, const QString& second)
{
    return QStringLiteral("dll:") + SingleInstanceGuard::encodeLine({first}) + QLatin1Char(':') +
           SingleInstanceGuard::encodeLine({second});
}

// A tab, a newline, backslashes before letters of the escapes, Chinese text.
const QString kFirst = QStringLiteral("患者:\t张三");
// In the C++ literal, "\\new" and "\\table" are a backslash followed by n and t, which a decoder
// could mistake for escapes. The real newline and the lone trailing backslash test the other
// edges.
const QString kSecond = QStringLiteral("C:\\new\\table\n第二行 \\");

} // namespace

class tst_SingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void secondStartAsksFirstToComeForward();
    void secondStartInThisProcess();
    void crashedFirstInstanceIsTakenOver();
    void silentLiveOwnerStillBlocks();
    void messages_data();
    void messages();
    void keysDoNotMeet();
    void bringForwardRestoresWindows();
};

void tst_SingleInstance::secondStartAsksFirstToComeForward()
{
    const QString key = uniqueKey(QStringLiteral("forward"));
    SingleInstanceGuard guard(key);
    // Asking twice must give the same answer: the guard's own lock and server must not make it see
    // itself as another owner.
    QVERIFY(!guard.AlreadyRunning());
    QVERIFY(!guard.AlreadyRunning());
    // The spies exist before the probe starts, so a request that arrives early is still counted.
    QSignalSpy restore(&guard, &SingleInstanceGuard::restoreRequested);
    QSignalSpy find(&guard, &SingleInstanceGuard::findPatientRequested);

    QElapsedTimer clock;
    clock.start();
    Probe probe(key);
    QCOMPARE(probe.nextLine(), QStringLiteral("second"));
    QCOMPARE(probe.waitForExit(), 3);
    // Answered at the first knock: no waiting for a silent owner.
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    // The probe can exit before this process has read its request. wait() runs the event loop
    // until the signal comes. Checking count() first matters because wait() would wait for a
    // second emission and fail.
    QVERIFY(restore.count() == 1 || restore.wait(5000));
    QCOMPARE(restore.count(), 1);
    QCOMPARE(find.count(), 0);
}

void tst_SingleInstance::secondStartInThisProcess()
{
    const QString key = uniqueKey(QStringLiteral("reverse"));
    Probe probe(key);
    QCOMPARE(probe.nextLine(), QStringLiteral("first"));

    SingleInstanceGuard guard(key);
    // Here this process is the second start, and AlreadyRunning sends the owner a restore request,
    // which the probe reports.
    QVERIFY(guard.AlreadyRunning());
    QCOMPARE(probe.nextLine(), QStringLiteral("restore"));

    // Other programs' messages reach the running copy too.
    QVERIFY(SingleInstanceGuard::sendLine(
        key, SingleInstanceGuard::encodeLine({QStringLiteral("WM_FIND_PATIENT")})));
    QCOMPARE(probe.nextLine(), QStringLiteral("find"));
    QVERIFY(SingleInstanceGuard::sendLine(
        key, SingleInstanceGuard::encodeLine({QStringLiteral("WM_DLL_TEXT"), kFirst, kSecond})));
    QCOMPARE(probe.nextLine(), dllLine(kFirst, kSecond));

    // A normal end leaves nothing behind, and the next start is a first one.
    probe.process().write("quit\n");
    QCOMPARE(probe.waitForExit(), 0);
    QVERIFY(!QFile::exists(SingleInstanceGuard::lockFilePath(key)));
    QVERIFY(!QFile::exists(socketPath(key)));
    SingleInstanceGuard next(key);
    QVERIFY(!next.AlreadyRunning());
}

void tst_SingleInstance::crashedFirstInstanceIsTakenOver()
{
    const QString key = uniqueKey(QStringLiteral("crash"));
    {
        Probe crashed(key);
        QCOMPARE(crashed.nextLine(), QStringLiteral("first"));
        crashed.process().kill(); // SIGKILL: no clean-up runs
        QVERIFY(crashed.process().waitForFinished(5000));
    }
    // SIGKILL left both files behind, so the guard below must take over from leftovers rather than
    // start clean.
    QVERIFY(QFile::exists(SingleInstanceGuard::lockFilePath(key)));
    QVERIFY(QFile::exists(socketPath(key)));

    SingleInstanceGuard guard(key);
    QVERIFY(!guard.AlreadyRunning());
    QSignalSpy restore(&guard, &SingleInstanceGuard::restoreRequested);

    // The leftover socket file did not keep the new owner from listening.
    Probe second(key);
    QCOMPARE(second.nextLine(), QStringLiteral("second"));
    QCOMPARE(second.waitForExit(), 3);
    QVERIFY(restore.count() == 1 || restore.wait(5000));
}

void tst_SingleInstance::silentLiveOwnerStillBlocks()
{
    // A live owner that has not begun to listen (still starting): the lock alone counts.
    const QString key = uniqueKey(QStringLiteral("silent"));
    QLockFile lock(SingleInstanceGuard::lockFilePath(key));
    // A stale time of 0 keeps the lock from ever counting as stale by age. The held lock is all
    // the probe can see, since nobody listens on the socket.
    lock.setStaleLockTime(0);
    QVERIFY(lock.tryLock(0));

    Probe probe(key);
    // With no one answering, the probe waits as it would for a silent owner before it settles on
    // "second", hence the longer timeout.
    QCOMPARE(probe.nextLine(10000), QStringLiteral("second"));
    QCOMPARE(probe.waitForExit(), 3);
}

void tst_SingleInstance::messages_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("byteByByte");
    // "restore", "find", or "dll" followed by its two strings.
    QTest::addColumn<QStringList>("expected");

    const QByteArray dll =
        SingleInstanceGuard::encodeLine({QStringLiteral("WM_DLL_TEXT"), kFirst, kSecond}).toUtf8() +
        '\n';
    const QByteArray several = "SC_RESTORE\nWM_FIND_PATIENT\n" + dll;
    const QStringList severalEvents{QStringLiteral("restore"), QStringLiteral("find"),
                                    QStringLiteral("dll"), kFirst, kSecond};

    QTest::newRow("restore") << QByteArray("SC_RESTORE\n") << false
                             << QStringList{QStringLiteral("restore")};
    QTest::newRow("find patient") << QByteArray("WM_FIND_PATIENT\n") << false
                                  << QStringList{QStringLiteral("find")};
    QTest::newRow("dll text") << dll << false
                              << QStringList{QStringLiteral("dll"), kFirst, kSecond};
    // Two tabs with nothing between or after them give two empty strings, which is still a valid
    // two-field message.
    QTest::newRow("dll text, empty strings")
        << QByteArray("WM_DLL_TEXT\t\t\n") << false
        << QStringList{QStringLiteral("dll"), QString(), QString()};
    QTest::newRow("several lines") << several << false << severalEvents;
    QTest::newRow("split across reads") << several << true << severalEvents;
    // The '\r' before '\n' is dropped. The last line, which has no line end, is still handled once
    // the client disconnects.
    QTest::newRow("CRLF, last line without line end")
        << QByteArray("WM_FIND_PATIENT\r\nSC_RESTORE") << false
        << QStringList{QStringLiteral("find"), QStringLiteral("restore")};
    // A blank line, wrong case, WM_DLL_TEXT with one field, SC_RESTORE with an extra field and
    // bytes that are not valid UTF-8 are each dropped. Only the final WM_FIND_PATIENT gets
    // through, so a bad line does not stop the lines after it.
    QTest::newRow("unknown lines ignored")
        << QByteArray("HELLO\n\nwm_find_patient\nWM_DLL_TEXT\tonly one\nSC_RESTORE\textra\n"
                      "\xff\xfe\nWM_FIND_PATIENT\n")
        << false << QStringList{QStringLiteral("find")};
}

void tst_SingleInstance::messages()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, byteByByte);
    QFETCH(QStringList, expected);

    const QString key = uniqueKey(QStringLiteral("messages"));
    SingleInstanceGuard guard(key);
    QVERIFY(!guard.AlreadyRunning());
    QStringList events;
    connect(&guard, &SingleInstanceGuard::restoreRequested, this,
            [&] { events << QStringLiteral("restore"); });
    connect(&guard, &SingleInstanceGuard::findPatientRequested, this,
            [&] { events << QStringLiteral("find"); });
    connect(&guard, &SingleInstanceGuard::dllTextReceived, this,
            [&](const QString& first, const QString& second) {
                events << QStringLiteral("dll") << first << second;
            });

    // A raw client instead of sendLine lets the test decide how the bytes are cut.
    QLocalSocket client;
    client.connectToServer(socketPath(key));
    QVERIFY(client.waitForConnected(1000));
    // One byte per read splits lines and UTF-8 sequences alike.
    const qsizetype chunk = byteByByte ? 1 : bytes.size();
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        // write() returns the bytes queued, which is min(chunk, bytes left); with byteByByte that
        // is always 1.
        QCOMPARE(client.write(bytes.mid(at, chunk)), qMin(chunk, bytes.size() - at));
        while (client.bytesToWrite() > 0)
            QVERIFY(client.waitForBytesWritten(1000));
        // Letting the guard's server run between chunks makes it really see one read per chunk.
        QCoreApplication::processEvents();
    }
    client.disconnectFromServer();
    // QTRY_COMPARE keeps running the event loop until the events match or its timeout passes,
    // because delivery ends after the disconnect.
    QTRY_COMPARE(events, expected);
}

void tst_SingleInstance::keysDoNotMeet()
{
    // The default key is a fixed text followed by the user's uid, so the guards of different users
    // on one machine do not meet.
    QVERIFY(SingleInstanceGuard::defaultKey().startsWith(
        QStringLiteral("{CAF49BBB-CF40-4FDE-8657-51D5AEB5BBBF}")));
    QVERIFY(SingleInstanceGuard::defaultKey().endsWith(QString::number(::getuid())));

    SingleInstanceGuard one(uniqueKey(QStringLiteral("one")));
    SingleInstanceGuard two(uniqueKey(QStringLiteral("two")));
    QVERIFY(!one.AlreadyRunning());
    QVERIFY(!two.AlreadyRunning());
    QSignalSpy oneRestore(&one, &SingleInstanceGuard::restoreRequested);
    QSignalSpy twoRestore(&two, &SingleInstanceGuard::restoreRequested);

    Probe probe(one.key());
    QCOMPARE(probe.nextLine(), QStringLiteral("second"));
    QVERIFY(oneRestore.wait(5000));
    // This gives guard two the chance to receive any stray request before its count of zero is
    // trusted.
    QCoreApplication::processEvents();
    QCOMPARE(twoRestore.count(), 0);

    // sendLine reports false when no guard owns the key.
    QVERIFY(!SingleInstanceGuard::sendLine(uniqueKey(QStringLiteral("nobody")),
                                           QStringLiteral("SC_RESTORE")));
}

void tst_SingleInstance::bringForwardRestoresWindows()
{
    QMainWindow main;
    main.setWindowState(Qt::WindowMaximized);
    main.show();
    QWidget other;
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // Minimizing keeps the maximized bit, so the restore must bring the window back maximized and
    // not at its normal size.
    main.setWindowState(main.windowState() | Qt::WindowMinimized);
    other.showMinimized();
    QDialog dialog(&main);
    dialog.setModal(true);
    dialog.show();

    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        for (int i = 0; i < 2; ++i) // the window and then the dialog are raised
            QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
    }
    bringApplicationForward();
    QVERIFY(!main.isMinimized());
    QVERIFY(main.isMaximized());
    QVERIFY(!other.isMinimized());
    // With a modal dialog open, it must be the dialog that becomes active, not the main window it
    // belongs to.
    QTRY_COMPARE(QApplication::activeWindow(), &dialog);
}

QTEST_MAIN(tst_SingleInstance)
#include "tst_singleinstance.moc"
