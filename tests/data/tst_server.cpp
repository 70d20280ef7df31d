#include "databasesettings.h"
#include "dmdata.h"
#include "errorpath.h"
#include "logging.h"
#include "testutils.h"
#include "transaction.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void writeFile(const QString& path, const QString& content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content.toUtf8());
}

// Answers like AnsweringPresenter; modal: after letting the event loop run for a while, as a
// message box on the screen does.
class ModalPresenter : public AnsweringPresenter
{
public:
    explicit ModalPresenter(bool modal) : m_modal(modal) {}
    QMessageBox::StandardButton present(const MessageRequest& request) override
    {
        if (m_modal) {
            QEventLoop loop;
            QTimer::singleShot(200, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return AnsweringPresenter::present(request);
    }

private:
    bool m_modal;
};

} // namespace

// The data module as a workstation's client of a practice server, started here for real.
class TestServer : public QObject
{
    Q_OBJECT
private slots:
    void readsAndWritesThroughTheServer()
    {
        PrivateServer server;
        QVERIFY2(server.location().isServer(), qPrintable(server.log()));
        {
            AnsweringPresenter boxes;
            TdmData data(server.location());
            QVERIFY2(data.isConnected(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
            QVERIFY(data.GetScular(QStringLiteral("select count(*) from t_ItemCaption")).toInt() >
                    0);
            inTransaction(data, [&] {
                data.ExcSQL_NoInternalTrans(
                    QStringLiteral("insert into t_patient (FInterID, FName) values (?, ?)"),
                    {1, QStringLiteral("张三 Zhang")});
            });
            QCOMPARE(data.GetScular(QStringLiteral("select FName from t_patient where FInterID=1"))
                         .toString(),
                     QStringLiteral("张三 Zhang"));
            QVERIFY(boxes.shown.isEmpty());
        }
        QCOMPARE(server.validate(), QString());
    }

    // The standard error box names the server and gives the engine's reason.
    void aRefusedConnectionNamesTheServerAndTheReason_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reason");
        QTest::newRow("wrong password") << "password"
                                        << "user name and password";
        QTest::newRow("no such database") << "database"
                                          << "";
        QTest::newRow("server stopped") << "stopped"
                                        << "";
    }
    void aRefusedConnectionNamesTheServerAndTheReason()
    {
        QFETCH(QString, what);
        QFETCH(QString, reason);
        PrivateServer server;
        DatabaseLocation location = server.location();
        if (what == QLatin1String("password"))
            location.password += QLatin1Char('x');
        else if (what == QLatin1String("database"))
            location.database = QStringLiteral("nowhere");
        else
            server.stop();
        AnsweringPresenter boxes;
        TdmData data(location);
        QVERIFY(!data.isConnected());
        QCOMPARE(boxes.shown.size(), 1);
        const QString shown = boxes.texts().constFirst();
        QVERIFY2(shown.contains(location.serverName()), qPrintable(shown));
        QVERIFY2(shown.contains(reason, Qt::CaseInsensitive), qPrintable(shown));
        // The engine's reason follows the server's name.
        QVERIFY2(shown.split(QLatin1Char('\n')).size() > 1, qPrintable(shown));
    }

    // The server goes away in the middle of a session: the action that meets it is told once,
    // clearly, naming the server; while the server is still away each action fails with a
    // short message of its own; once it is back the next action connects again and works, and
    // nothing of the interrupted write is there.
    void aLostServerIsToldOnceAndTheNextActionReconnects_data()
    {
        QTest::addColumn<bool>("restarted"); // back before the next action, or away a while
        QTest::addColumn<bool>("modal");     // boxes that run a loop of their own, as real ones
        QTest::newRow("stopped a while") << false << false;
        QTest::newRow("restarted") << true << false;
        QTest::newRow("stopped a while, modal boxes") << false << true;
    }
    void aLostServerIsToldOnceAndTheNextActionReconnects()
    {
        QFETCH(bool, restarted);
        QFETCH(bool, modal);
        PrivateServer server;
        ModalPresenter boxes(modal);
        TdmData data(server.location());
        QVERIFY(data.isConnected());
        QSignalSpy reconnected(&data, &TdmData::reconnected);
        const QString insert =
            QStringLiteral("insert into t_patient (FInterID, FName) values (?, ?)");
        const QString count = QStringLiteral("select count(*) from t_patient");
        QVERIFY(data.ExcSQL(insert, {1, QStringLiteral("before")}));
        QCOMPARE(data.GetScular(count).toInt(), 1);

        server.stop();
        if (restarted)
            QVERIFY2(server.start(), qPrintable(server.log()));
        // One action: a composed write, then later steps of the same handler, one of them a
        // self-contained write that reports its own failures.
        guarded(lcData, [&] {
            inTransaction(data, [&] {
                data.ExcSQL_NoInternalTrans(insert, {2, QStringLiteral("half")});
                data.ExcSQL_NoInternalTrans(insert, {3, QStringLiteral("written")});
            });
        });
        guarded(lcData, [&] { data.GetScular(count); });
        QVERIFY(!data.ExcSQL(insert, {4, QStringLiteral("later step")}));
        QCOMPARE(boxes.shown.size(), 1);
        const QString lost = boxes.texts().constFirst();
        QVERIFY2(lost.contains(server.location().serverName()), qPrintable(lost));
        QVERIFY2(lost.contains(QStringLiteral("connection to the database server")) ||
                     lost.contains(QStringLiteral("连接已中断")),
                 qPrintable(lost));
        QVERIFY(data.connectionLost());

        QTest::qWait(100); // the user's next action, a moment later
        if (!restarted) {
            guarded(lcData, [&] { data.GetScular(count); });
            QCOMPARE(boxes.shown.size(), 2);
            const QString away = boxes.texts().constLast();
            QVERIFY2(away.contains(server.location().serverName()), qPrintable(away));
            QVERIFY2(away.contains(QStringLiteral("仍然无法连接")), qPrintable(away));
            QCOMPARE(reconnected.count(), 0);
            QVERIFY2(server.start(), qPrintable(server.log()));
            QTest::qWait(100);
        }
        const int shown = int(boxes.shown.size());
        QCOMPARE(data.GetScular(count).toInt(), 1); // nothing of the interrupted write
        QCOMPARE(reconnected.count(), 1);
        QVERIFY(!data.connectionLost());
        QVERIFY(data.ExcSQL(insert, {2, QStringLiteral("after")}));
        QCOMPARE(data.GetScular(count).toInt(), 2);
        QCOMPARE(int(boxes.shown.size()), shown);
        data.TransactionRollBack();
        data.database().close(); // gfix wants the database to itself
        QCOMPARE(server.validate(), QString());
    }

    // The set-up of a practice's own server, with the machine's folders under a root of the
    // test's: the practice database under the data folder with its alias, the practice user
    // with a password of its own, the network opened only when asked; then a workstation
    // with the printed lines reads and writes through that server.
    void theMachineSetUpServesAWorkstation()
    {
        // A server's own files as the package leaves them: configuration and security database.
        PrivateServer private_;
        private_.stop();
        QTemporaryDir root;
        const QString conf = root.filePath(QStringLiteral("etc/firebird/3.0"));
        QVERIFY(QDir().mkpath(conf));
        const QString privateRoot = private_.folder() + QStringLiteral("/root");
        for (const char* file : {"firebird.conf", "plugins.conf"})
            QVERIFY(QFile::copy(privateRoot + QLatin1Char('/') + QLatin1String(file),
                                conf + QLatin1Char('/') + QLatin1String(file)));
        QVERIFY(QFile::link(QFile::symLinkTarget(privateRoot + QStringLiteral("/intl")),
                            conf + QStringLiteral("/intl")));
        writeFile(conf + QStringLiteral("/databases.conf"),
                  QStringLiteral("security.db = %1/security3.fdb\n").arg(private_.folder()));

        const auto setUp = [&](const QStringList& args, DatabaseLocation* lines) {
            qputenv("QB_SYSTEM_ROOT", QFile::encodeName(root.path()));
            QString out;
            const int rc = runScript(QStringLiteral("practice-server"), args, &out);
            qunsetenv("QB_SYSTEM_ROOT");
            QVERIFY2(rc == 0, qPrintable(out));
            *lines = serverFromSettingsLines(out);
            QVERIFY2(lines->isServer() && !lines->password.isEmpty(), qPrintable(out));
        };
        DatabaseLocation lan, local;
        setUp({QStringLiteral("--lan"), QStringLiteral("--user"), QStringLiteral("chairs")}, &lan);
        QVERIFY(readFile(conf + QStringLiteral("/firebird.conf"))
                    .contains(QRegularExpression(QStringLiteral("(?m)^RemoteBindAddress = $"))));
        QVERIFY(lan.host != QLatin1String("127.0.0.1"));
        setUp({QStringLiteral("--user"), QStringLiteral("chairs")}, &local);
        QVERIFY(readFile(conf + QStringLiteral("/firebird.conf"))
                    .contains(QRegularExpression(
                        QStringLiteral("(?m)^RemoteBindAddress = 127\\.0\\.0\\.1$"))));
        QCOMPARE(local.host, QStringLiteral("127.0.0.1"));
        QCOMPARE(local.port, 3050);
        QCOMPARE(local.database, QStringLiteral("quillbrook"));
        QCOMPARE(local.user, QStringLiteral("CHAIRS"));
        QCOMPARE(local.password, lan.password); // a second run keeps the workstations' lines
        const QString practice =
            root.filePath(QStringLiteral("var/lib/firebird/3.0/data/quillbrook.fdb"));
        QVERIFY(QFileInfo::exists(practice));
        QVERIFY(readFile(conf + QStringLiteral("/databases.conf"))
                    .contains(QStringLiteral("quillbrook = ") + practice));

        // The server on that configuration, on the private server's port.
        QProcess server;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD"), conf);
        env.insert(QStringLiteral("FIREBIRD_LOCK"), root.filePath(QStringLiteral("lock")));
        env.insert(QStringLiteral("FIREBIRD_MSG"),
                   QFileInfo(QFile::symLinkTarget(conf + QStringLiteral("/intl"))).path());
        server.setProcessEnvironment(env);
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(QStringLiteral("/usr/sbin/firebird"), {});
        QVERIFY(server.waitForStarted());
        local.port = private_.location().port;
        bool listening = false;
        for (int i = 0; i < 100 && !listening; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(local.port));
            listening = probe.waitForConnected(100);
            if (!listening)
                QTest::qWait(100);
        }
        QVERIFY2(listening, server.readAll().constData());
        {
            AnsweringPresenter boxes;
            TdmData data(local);
            QVERIFY2(data.isConnected(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
            QVERIFY(data.GetScular(QStringLiteral("select count(*) from t_ItemCaption")).toInt() >
                    0);
            QVERIFY(
                data.ExcSQL(QStringLiteral("insert into t_patient (FInterID, FName) values (1, ?)"),
                            {QStringLiteral("李四")}));
            QVERIFY(boxes.shown.isEmpty());
        }
        server.kill();
        server.waitForFinished();
    }
};

QTEST_MAIN(TestServer)
#include "tst_server.moc"
