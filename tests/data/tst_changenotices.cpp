// The data module's change notices within one process: the triggers, their installation on a
// database made without them, per-patient picture notices and the watch counts.
#include "changenotices.h"
#include "dmdata.h"
#include "testutils.h"

#include <QSignalSpy>
#include <QSqlDriver>
#include <QTest>
#include <memory>

namespace {

// Upper bound in milliseconds for each QTRY wait below; the macros poll the event loop until the
// condition holds or this time runs out.
constexpr int kWait = 5000;

} // namespace

class TestChangeNotices : public QObject
{
    Q_OBJECT
private:
    // One temporary directory for the whole test object; freshDatabase puts each test's database
    // file in it.
    QTemporaryDir m_dir;
    // Made anew before each test by init() and dropped by cleanup(), so whatever it records in
    // shown belongs to one test only.
    std::unique_ptr<AnsweringPresenter> m_boxes;

    // Sums one count query per name from ChangeNotices::triggerNames(), so a result of 4 means
    // every one of the module's triggers is in the database.
    int ourTriggers(TdmData& dm)
    {
        int n = 0;
        for (const QString& name : ChangeNotices::triggerNames())
            n += dm.GetScular("select count(*) from rdb$triggers where rdb$trigger_name=?", {name})
                     .toInt();
        return n;
    }
    // Asks the driver which event names this connection is subscribed to, which is how the tests
    // see a watch starting or ending.
    bool listens(TdmData& dm, const QString& name)
    {
        return dm.database().driver()->subscribedToNotifications().contains(name);
    }
    // QVERIFY inside this void helper returns from the helper only, recording the failure while
    // the calling test goes on.
    void insertPicture(TdmData& dm, int key, int patient)
    {
        QVERIFY(dm.ExcSQL("insert into t_tooth(FInterID,FPatientID,FPositionIndex) values (?,?,5)",
                          {key, patient}));
    }

    // The driver takes the engine's first answer to a new subscription as its start, not as a
    // change: a commit before that answer is handled would go unnoticed.
    static void settle() { QTest::qWait(200); }

private slots:
    void init() { m_boxes = std::make_unique<AnsweringPresenter>(); }
    void cleanup() { m_boxes.reset(); }

    // Each statement must be a complete CREATE OR ALTER TRIGGER ... END, so running it on a
    // database that already has the trigger replaces it instead of failing.
    void triggerScriptIsInTheProgram()
    {
        const QStringList names = ChangeNotices::triggerNames();
        QCOMPARE(names.size(), 4);
        for (const QString& s : ChangeNotices::triggerStatements())
            QVERIFY2(s.startsWith("CREATE OR ALTER TRIGGER") && s.endsWith("END"), qPrintable(s));
    }

    // The first block makes a database, confirms the four triggers, then drops them and closes it,
    // leaving a database without them for the reopenings.
    void triggersAreMadeOnceOnADatabaseWithout()
    {
        const QString path = freshDatabase(m_dir, QStringLiteral("old.fdb"));
        {
            TdmData dm(path);
            QCOMPARE(ourTriggers(dm), 4);
            for (const QString& name : ChangeNotices::triggerNames())
                QVERIFY(dm.ExcSQL(QStringLiteral("drop trigger %1").arg(name)));
        }
        // Opening twice checks that installation happens once: the second opening must not add
        // copies.
        for (int opening = 0; opening < 2; ++opening) {
            TdmData dm(path);
            QVERIFY(dm.changeNotices().isLive());
            QCOMPARE(ourTriggers(dm), 4);
            // rdb$system_flag=0 keeps only user-defined triggers, so exactly one means the
            // module's T_TOOTH trigger and no duplicate.
            QCOMPARE(dm.GetScular("select count(*) from rdb$triggers where "
                                  "rdb$relation_name='T_TOOTH' and rdb$system_flag=0")
                         .toInt(),
                     1);
        }
        // Installing the triggers must not show any box to the user.
        QVERIFY(m_boxes->shown.isEmpty());
    }

    void picturesNoticeOnlyTheWatchedPatients()
    {
        TdmData dm(freshDatabase(m_dir));
        ChangeNotices& notices = dm.changeNotices();
        QSignalSpy pictures(&notices, &ChangeNotices::picturesChanged);
        ChangeNotices::PictureWatch watchThree(notices, 3);
        ChangeNotices::PictureWatch watchFour(notices, 4);
        // Lets the driver take the engine's first answer to both new subscriptions before anything
        // is committed.
        settle();

        // The unwatched insert comes first, so the single notice counted must be patient 3's
        // alone.
        insertPicture(dm, 1, 5); // nobody watches patient 5
        insertPicture(dm, 2, 3);
        QTRY_VERIFY_WITH_TIMEOUT(pictures.count() >= 1, kWait);
        QCOMPARE(pictures.count(), 1);
        QCOMPARE(pictures.takeFirst().first().toInt(), 3);

        // A picture handed to another patient wakes both.
        QVERIFY(dm.ExcSQL("update t_tooth set FPatientID=4 where FInterID=2"));
        // The update touches the old patient (3) and the new one (4); their arrival order is not
        // fixed, hence the sort.
        QTRY_COMPARE_WITH_TIMEOUT(pictures.count(), 2, kWait);
        QList<int> woken{pictures.at(0).first().toInt(), pictures.at(1).first().toInt()};
        std::sort(woken.begin(), woken.end());
        QCOMPARE(woken, (QList<int>{3, 4}));
    }

    // Each row pairs a statement with the SIGNAL() signature string that QSignalSpy expects for
    // the table it touches.
    void otherTablesNotice_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("dictionaries")
            << "insert into t_subMessage(FInterID,FTypeID,FName,FUse) values (90,5,'Zinc',1)"
            << QByteArray(SIGNAL(dictionariesChanged()));
        QTest::newRow("patients") << "insert into t_patient(FInterID,FName) values (90,'Ada')"
                                  << QByteArray(SIGNAL(patientsChanged()));
        QTest::newRow("users") << "update t_user set FName='Admin' where FInterID=1"
                               << QByteArray(SIGNAL(usersChanged()));
    }
    void otherTablesNotice()
    {
        QFETCH(QString, sql);
        QFETCH(QByteArray, signal);
        TdmData dm(freshDatabase(m_dir));
        QSignalSpy spy(&dm.changeNotices(), signal.constData());
        settle();
        QVERIFY(dm.ExcSQL(sql));
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, kWait);
    }

    void noticeComesWithTheCommitOnly()
    {
        TdmData dm(freshDatabase(m_dir));
        QSignalSpy spy(&dm.changeNotices(), &ChangeNotices::dictionariesChanged);
        settle();
        // The insert runs in this explicit transaction without its own, so the rollback below
        // undoes it and its notice.
        dm.TransactionBegin();
        dm.ExcSQL_NoInternalTrans(
            "insert into t_subMessage(FInterID,FTypeID,FName,FUse) values (91,5,'Iron',1)");
        dm.TransactionRollBack();
        // This committed update serves as a marker: once its users notice is in, the rolled-back
        // dictionaries notice has had its chance.
        QVERIFY(dm.ExcSQL("update t_user set FName='Admin' where FInterID=1"));
        // The users' notice of the later commit is in: the rolled-back one never comes.
        QSignalSpy users(&dm.changeNotices(), &ChangeNotices::usersChanged);
        QTRY_COMPARE_WITH_TIMEOUT(users.count(), 1, kWait);
        QCOMPARE(spy.count(), 0);
    }

    void watchesAreCounted()
    {
        TdmData dm(freshDatabase(m_dir));
        ChangeNotices& notices = dm.changeNotices();
        const QString name = ChangeNotices::picturesEvent(6);
        {
            ChangeNotices::PictureWatch first(notices, 6);
            {
                // Two watches on one patient share a single count, here 2.
                ChangeNotices::PictureWatch second(notices, 6);
                QCOMPARE(notices.pictureWatchers(6), 2);
            }
            // Dropping the inner watch leaves the outer one, so the subscription to patient 6
            // stays.
            QVERIFY(listens(dm, name));
            // Moved to another patient: the old one is left.
            first.retarget(notices, 9);
            QCOMPARE(notices.pictureWatchers(6), 0);
            QVERIFY(listens(dm, ChangeNotices::picturesEvent(9)));
            // Unsubscribing may lag behind the count, hence the polling wait.
            QTRY_VERIFY_WITH_TIMEOUT(!listens(dm, name), kWait);
        }
        // Destroying the retargeted watch takes patient 9's count back to 0 and, in time, its
        // subscription.
        QCOMPARE(notices.pictureWatchers(9), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!listens(dm, ChangeNotices::picturesEvent(9)), kWait);
    }

    void subscriptionsOutliveAReconnection()
    {
        TdmData dm(freshDatabase(m_dir));
        ChangeNotices::PictureWatch watch(dm.changeNotices(), 3);
        QSqlDatabase db = dm.database();
        // What the reconnection does for the module's own state is not this test's business.
        dm.TransactionRollBack();
        dm.changeNotices().stop();
        db.close();
        QVERIFY(db.open());
        // Emitting the signal directly stands for a reconnection, after which the module must
        // subscribe again to patient 3 and the dictionaries.
        emit dm.reconnected();
        QVERIFY(listens(dm, ChangeNotices::picturesEvent(3)));
        QVERIFY(listens(dm, QStringLiteral("qb_dictionaries")));
        settle();
        QSignalSpy pictures(&dm.changeNotices(), &ChangeNotices::picturesChanged);
        insertPicture(dm, 1, 3);
        QTRY_COMPARE_WITH_TIMEOUT(pictures.count(), 1, kWait);
    }
};

// The test class is declared in this .cpp with Q_OBJECT, so its moc output is included here.
QTEST_MAIN(TestChangeNotices)
#include "tst_changenotices.moc"
