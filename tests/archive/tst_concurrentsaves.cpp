/*
 * Runs two saveprobe processes against one database, first an embedded file both open and then a
 * private server, and lets them save pictures and patients at the same time. Each Workstation
 * wraps one probe's process and line protocol. The test waits for both probes to report open,
 * starts both runs, then collects each probe's report lines into a Reported. Afterwards it reopens
 * the database itself and checks four things: every reported key is stored once, no other rows
 * exist, the key counters sit just past the highest key, and the database validates.
 */
#include "dmdata.h"
#include "firebirdenv.h"
#include "probeio.h"
#include "testutils.h"

#include <QProcess>
#include <QSet>
#include <QTest>
#include <memory>

namespace {

// A workstation in a process of its own (saveprobe), saving pictures and patients.
class Workstation
{
public:
    explicit Workstation(const QStringList& args)
    {
        m_process.setProgram(QStringLiteral(SAVEPROBE));
        m_process.setArguments(args);
        // The probe's error output goes straight to this process's error output, leaving its
        // standard output free for the report lines.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~Workstation()
    {
        // Closing its input lets the probe end. One that has not ended after 20 s is killed, then
        // given 5 s more to finish.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(20000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    Workstation(const Workstation&) = delete;
    Workstation& operator=(const Workstation&) = delete;

    QString nextLine(int timeoutMs = 60000) { return nextProbeLine(m_process, timeoutMs); }
    // Written at once: QProcess would hold it until this process next waits on this probe.
    void send(const QByteArray& line)
    {
        m_process.write(line + '\n');
        m_process.waitForBytesWritten(5000);
    }
    bool quit()
    {
        send("quit");
        // True only if the probe exits within 20 s with exit code 0.
        return m_process.waitForFinished(20000) && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

// What one workstation reported.
struct Reported
{
    QList<int> pictures;
    QList<int> patients;
    QStringList failures;
    // The count the probe reports in its closing done line.
    long long retries = 0;
};

} // namespace

// Two workstations saving at the same moment: every save is stored, under a key of its own.
class TestConcurrentSaves : public QObject
{
    Q_OBJECT
private:
    // Each workstation saves for this long, both at once.
    static constexpr int kSavingMs = 4000;

private slots:
    void twoWorkstationsLoseNothing_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("one embedded file shared") << false;
        QTest::newRow("private server") << true;
    }
    void twoWorkstationsLoseNothing()
    {
        QFETCH(bool, server);
        QTemporaryDir dir;
        std::unique_ptr<PrivateServer> practice;
        QStringList args;
        if (server) {
            practice = std::make_unique<PrivateServer>();
            QVERIFY2(practice->location().isServer(), qPrintable(practice->log()));
            const DatabaseLocation l = practice->location();
            // The five-argument server form that saveprobe accepts.
            args = {l.host, QString::number(l.port), l.database, l.user, l.password};
        } else {
            // One argument: both probes open the same embedded file.
            args = {freshDatabase(dir)};
        }

        QList<Reported> reports(2);
        {
            Workstation one(args);
            Workstation two(args);
            for (Workstation* w : {&one, &two})
                QCOMPARE(w->nextLine(), QStringLiteral("open"));
            // Both runs are started before either report is read, so the two probes save during
            // the same 4000 ms.
            for (Workstation* w : {&one, &two})
                w->send("run " + QByteArray::number(kSavingMs));
            int index = 0;
            // Reports are read one probe at a time. The second probe's lines wait in its pipe
            // meanwhile, and each read waits up to 60 s.
            for (Workstation* w : {&one, &two}) {
                Reported& r = reports[index++];
                for (;;) {
                    const QString line = w->nextLine();
                    const QStringList words = line.split(QLatin1Char(' '));
                    if (words.first() == QLatin1String("picture"))
                        r.pictures << words.value(1).toInt();
                    else if (words.first() == QLatin1String("patient"))
                        r.patients << words.value(1).toInt();
                    else if (words.first() == QLatin1String("done")) {
                        r.retries = words.value(1).toLongLong();
                        break;
                    } else {
                        r.failures << line;
                        // Any other line is kept as a failure; one that does not start with failed
                        // also ends the reading of this probe.
                        if (!line.startsWith(QLatin1String("failed")))
                            break; // the probe is gone
                    }
                }
            }
            QVERIFY(one.quit());
            QVERIFY(two.quit());
        }

        QList<int> pictures = reports[0].pictures + reports[1].pictures;
        QList<int> patients = reports[0].patients + reports[1].patients;
        // If the check fails, all failures of both probes are printed.
        QVERIFY2(reports[0].failures.isEmpty() && reports[1].failures.isEmpty(),
                 qPrintable((reports[0].failures + reports[1].failures).join(QLatin1Char('\n'))));
        QVERIFY(!pictures.isEmpty() && !patients.isEmpty());
        // A key handed out twice shrinks the set: reported keys 1, 2, 2 give a set of 2 against a
        // list of 3.
        QCOMPARE(QSet<int>(pictures.begin(), pictures.end()).size(), pictures.size());
        QCOMPARE(QSet<int>(patients.begin(), patients.end()).size(), patients.size());
        qInfo() << "saves:" << reports[0].pictures.size() << reports[1].pictures.size()
                << "retries:" << reports[0].retries << reports[1].retries;

        {
            AnsweringPresenter boxes;
            // Opened only after both probes have quit, so this process reads their committed rows
            // alone.
            TdmData data(server ? practice->location() : DatabaseLocation::embedded(args[0]));
            QVERIFY(data.isConnected());
            const auto scalar = [&](const char* sql) {
                return data.GetScular(QString::fromLatin1(sql)).toInt();
            };
            // Every reported key is stored, and nothing else.
            QCOMPARE(scalar("select count(*) from t_tooth"), pictures.size());
            QCOMPARE(scalar("select count(*) from t_patient"), patients.size());
            for (int key : pictures)
                QCOMPARE(data.GetScular(QStringLiteral("select count(*) from t_tooth where "
                                                       "FInterID=?"),
                                        {key})
                             .toInt(),
                         1);
            for (int key : patients)
                QCOMPARE(data.GetScular(QStringLiteral("select count(*) from t_patient where "
                                                       "FInterID=?"),
                                        {key})
                             .toInt(),
                         1);
            // The counters hold the next free key: nothing skipped, nothing handed out twice.
            QCOMPARE(scalar("select FMaxID from t_maxID where FKey='ToothID'"),
                     scalar("select max(FInterID) from t_tooth") + 1);
            QCOMPARE(scalar("select FMaxID from t_maxID where FKey='PatientID'"),
                     scalar("select max(FInterID) from t_patient") + 1);
            // With n distinct keys and a highest key of n, no key above n was used. For example,
            // 150 pictures must top out at 150, with the ToothID counter at 151.
            QCOMPARE(scalar("select max(FInterID) from t_tooth"), pictures.size());
            QCOMPARE(scalar("select max(FInterID) from t_patient"), patients.size());
        }
        // validate and validateDatabase must both report nothing, which means an empty string.
        if (server)
            QCOMPARE(practice->validate(), QString());
        else
            QCOMPARE(validateDatabase(args[0], embeddedFirebirdLockFolder()), QString());
    }
};

QTEST_MAIN(TestConcurrentSaves)
#include "tst_concurrentsaves.moc"
