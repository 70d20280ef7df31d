#include "dmdata.h"
#include "testutils.h"
#include "transaction.h"

#include <QTest>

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
};

QTEST_MAIN(TestServer)
#include "tst_server.moc"
