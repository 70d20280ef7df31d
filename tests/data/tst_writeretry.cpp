/*
 * Tests the module's retried writes on a fresh database file, with the counter row `ToothID` in
 * `t_maxID` as the contested row. A rival connection, or the `CounterHolder` thread, changes that
 * row while a write of the module is under way, and each test checks how many attempts ran, how
 * often the undo callback ran, the global retry count, and what ended up stored. Conflicts are
 * retried up to `kWriteAttempts` and then reported as a `DbError` with code -913. Every other
 * failure leaves after one attempt. `init` and `cleanup` give each test its own presenter and data
 * module.
 */
#include "dberror.h"
#include "dmdata.h"
#include "testutils.h"
#include "texts.h"
#include "transaction.h"

#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <memory>
#include <thread>

namespace {

// The statement that takes a key by moving the counter one on, and the one that reads it back;
// `takeKey` passes both with the key name.
const char* kTakeSql = "update t_maxID set FMaxID=FMaxID+1 where FKey='ToothID'";
const char* kReadSql = "select FMaxID from t_maxID where FKey='ToothID'";

// Another workstation's connection to the same file, in a thread of its own: it moves the
// counter and keeps its transaction open until this process's write waits for the row, then
// commits.
class CounterHolder
{
public:
    // The constructor returns only once the thread has run its update or failed to, so the
    // caller's write starts with the row already held.
    explicit CounterHolder(const QString& path)
    {
        m_thread = std::thread([this, path] { run(path); });
        m_held.acquire();
    }
    // The join waits for the thread, which ends after it sees the waiting write or after its 1500
    // looks of 20 ms each, about 30 seconds.
    ~CounterHolder() { m_thread.join(); }
    bool ok() const { return m_ok; }

private:
    // A failed open is not reported here; `run` checks `isOpen` on both connections.
    static QSqlDatabase open(const QString& name, const QString& path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        db.setDatabaseName(path);
        db.setUserName(QStringLiteral("sysdba"));
        db.setPassword(QStringLiteral("plumtrees"));
        db.open();
        return db;
    }
    // Gives -1 when the query fails or returns no row.
    static int scalar(QSqlDatabase& db, const QString& sql)
    {
        QSqlQuery q(db);
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }
    void run(const QString& path)
    {
        {
            QSqlDatabase holder = open(QStringLiteral("holder"), path);
            QSqlDatabase watcher = open(QStringLiteral("watcher"), path);
            // Two connections: `holder` keeps the transaction that holds the row, and `watcher`
            // looks at the monitoring tables.
            m_ok = holder.isOpen() && watcher.isOpen() && holder.transaction();
            // The holder's own attachment id, so that its own update statement is not counted as
            // the one waiting.
            const int own = scalar(holder, QStringLiteral("select current_connection from "
                                                          "rdb$database"));
            m_ok = m_ok && QSqlQuery(holder).exec(QString::fromLatin1(kTakeSql));
            m_held.release();
            // Until a statement of another connection runs against the counter (it waits for
            // this transaction); each look in a transaction of its own, as the monitoring
            // tables are a snapshot.
            const QString waiting =
                QStringLiteral("select count(*) from mon$statements where mon$state=1 and "
                               "mon$attachment_id not in (current_connection, %1) and "
                               "mon$sql_text containing 'FMaxID=FMaxID+1'")
                    .arg(own);
            // At most 1500 looks, 20 ms apart; the loop stops at the first look that finds a
            // waiting statement.
            for (int i = 0; i < 1500; ++i) {
                watcher.transaction();
                const int n = scalar(watcher, waiting);
                watcher.commit();
                if (n > 0)
                    break;
                QThread::msleep(20);
            }
            // `holder.commit()` comes first so the commit happens even when `m_ok` is already
            // false; a failed commit makes `m_ok` false.
            m_ok = holder.commit() && m_ok;
            watcher.close();
            holder.close();
        }
        // The connection names are removed only after the inner block has destroyed every handle
        // to them.
        QSqlDatabase::removeDatabase(QStringLiteral("watcher"));
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    }

    std::thread m_thread;
    QSemaphore m_held;
    bool m_ok = false;
};

} // namespace

class TestWriteRetry : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<AnsweringPresenter> m_boxes;
    std::unique_ptr<TdmData> m_dm;

    // The current value of the counter, which is the next key to be taken.
    int counter() { return m_dm->GetScular(QString::fromLatin1(kReadSql)).toInt(); }
    int takeKey()
    {
        return m_dm->takeCounterKey(QString::fromLatin1(kTakeSql), QString::fromLatin1(kReadSql),
                                    QStringLiteral("ToothID"));
    }

private slots:
    // A new presenter and data module for each test; `cleanup` destroys them in the reverse order.
    void init()
    {
        m_boxes = std::make_unique<AnsweringPresenter>();
        m_dm = std::make_unique<TdmData>(freshDatabase(m_dir));
        QVERIFY(m_dm->isConnected());
    }
    void cleanup()
    {
        m_dm.reset();
        m_boxes.reset();
    }

    // The counter holds the next free key, before and after.
    void takenKeyIsTheCounterBeforeTheWrite()
    {
        // A fresh counter starts at 1: the write takes 1 and leaves 2.
        QCOMPARE(counter(), 1);
        QCOMPARE(retriedWrite(*m_dm, [&] { return takeKey(); }), 1);
        QCOMPARE(counter(), 2);
    }

    // A rival connection commits a change of the counter row after an attempt began, in the
    // first `clashes` attempts.
    void conflictsAreRetriedWhole_data()
    {
        QTest::addColumn<int>("clashes");
        QTest::newRow("one clash") << 1;
        QTest::newRow("three clashes") << 3;
        // Every attempt clashes, so the write gives up.
        QTest::newRow("every attempt") << kWriteAttempts;
    }
    void conflictsAreRetriedWhole()
    {
        QFETCH(int, clashes);
        // A second data module on the same file plays the other workstation.
        TdmData rival(m_dm->databasePath());
        dmData = m_dm.get();
        const long long retriesBefore = writeRetries();
        int attempts = 0;
        int undone = 0;
        int key = 0;
        QString failure;
        try {
            key = retriedWrite(
                *m_dm,
                [&] {
                    // In each of the first `clashes` attempts, the rival moves the counter and
                    // commits, so this attempt's update of the row conflicts.
                    if (++attempts <= clashes)
                        rival.ExcSQL(QString::fromLatin1(kTakeSql));
                    return takeKey();
                },
                [&] { ++undone; });
        } catch (const DbError& e) {
            QCOMPARE(e.sqlCode(), -913);
            failure = e.message();
        }
        // The undo callback runs once for each failed attempt, including the last one when the
        // write gives up.
        QCOMPARE(undone, clashes);
        if (clashes < kWriteAttempts) {
            QCOMPARE(attempts, clashes + 1);
            QCOMPARE(writeRetries() - retriesBefore, clashes);
            // With three clashes the rival moves the counter from 1 to 4, the fourth attempt takes
            // 4, and the counter is left at 5.
            QCOMPARE(key, 1 + clashes);
            QCOMPARE(counter(), key + 1);
            QVERIFY(failure.isEmpty());
        } else {
            // Given up after the bound, saying why; nothing of the write is stored.
            QCOMPARE(attempts, kWriteAttempts);
            // One retry fewer than attempts, as the first attempt is not a retry.
            QCOMPARE(writeRetries() - retriesBefore, kWriteAttempts - 1);
            QVERIFY2(failure.startsWith(text("data.dmdata.workstationConflict", 1)),
                     qPrintable(failure));
            // Only the rival's commits are stored, one for each clash.
            QCOMPARE(counter(), 1 + clashes);
        }
    }

    // The self-contained writes retry the same way; a lasting conflict is reported once.
    void selfContainedWriteRetries()
    {
        TdmData rival(m_dm->databasePath());
        dmData = m_dm.get();
        ClientDataSet ds;
        DataSetProvider provider{*m_dm};
        ds.setProvider(&provider);
        provider.setUpdateStatements(QStringLiteral("update t_maxID set FMaxID=:FMaxID where "
                                                    "FKey=:FKey"),
                                     QString(), QString());
        m_dm->GetDataset(ds, QString::fromLatin1("select * from t_maxID where FKey='ToothID'"));
        ds.edit();
        ds.setValue(QStringLiteral("FMAXID"), 50);
        ds.post();
        int attempts = 0;
        provider.setBeforeUpdateRecord(
            [&](ClientDataSet& source, const DeltaRecord& d, UpdateKind, bool& applied) {
                // Only the first attempt meets the rival's change, so the second one succeeds.
                if (++attempts == 1)
                    rival.ExcSQL(QString::fromLatin1(kTakeSql));
                m_dm->updateData(source, d,
                                 QStringLiteral("update t_maxID set FMaxID=:FMaxID where "
                                                "FKey=:FKey"));
                applied = true;
            });
        QVERIFY(m_dm->ApplyUpdateCDSToDB({&ds}));
        QCOMPARE(attempts, 2);
        QCOMPARE(ds.changeCount(), 0);
        // The dataset's value 50 overwrites the rival's change of the counter.
        QCOMPARE(counter(), 50);
        QVERIFY(m_boxes->shown.isEmpty());
    }

    void otherFailuresAreNotRetried_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::newRow("unknown table") << "table";
        QTest::newRow("missing counter") << "counter";
        QTest::newRow("not the database") << "other";
    }
    void otherFailuresAreNotRetried()
    {
        QFETCH(QString, cause);
        // Without the counter row, `takeKey` has nothing to take, which is the "missing counter"
        // case.
        QVERIFY(m_dm->ExcSQL(QStringLiteral("delete from t_maxID where FKey='ToothID'")));
        const long long retriesBefore = writeRetries();
        int attempts = 0;
        int undone = 0;
        bool thrown = false;
        try {
            retriedWrite(
                *m_dm,
                [&] {
                    ++attempts;
                    // An unknown table, a missing counter and a plain exception each have to leave
                    // after the first attempt, with one undo and no retry counted.
                    if (cause == QLatin1String("table"))
                        m_dm->ExcSQL_NoInternalTrans(QStringLiteral("update t_nothing set a=1"));
                    else if (cause == QLatin1String("counter"))
                        takeKey();
                    else
                        throw std::runtime_error("a fault of the write itself");
                },
                [&] { ++undone; });
        } catch (const std::exception& e) {
            thrown = true;
            QVERIFY(
                !QString::fromUtf8(e.what()).contains(text("data.dmdata.workstationConflict", 1)));
        }
        QVERIFY(thrown);
        QCOMPARE(attempts, 1);
        QCOMPARE(undone, 1);
        QCOMPARE(writeRetries(), retriesBefore);
    }

    // Another connection holds the counter row in an open transaction: the write waits for
    // it, meets the conflict when it commits, and stores with the next key on its second try.
    void heldCounterRowIsWaitedForAndRetried()
    {
        const long long retriesBefore = writeRetries();
        // The holder moves the counter from 1 to 2 and keeps its transaction open until this write
        // waits for the row.
        CounterHolder holder(m_dm->databasePath());
        const int key = retriedWrite(*m_dm, [&] { return takeKey(); });
        QVERIFY(holder.ok());
        // After the holder commits, the retry takes 2 and leaves the counter at 3.
        QCOMPARE(key, 2);
        QCOMPARE(counter(), 3);
        QVERIFY(writeRetries() > retriesBefore);
    }
};

QTEST_MAIN(TestWriteRetry)
#include "tst_writeretry.moc"
