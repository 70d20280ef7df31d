/*
 * Tests TdmData against a real embedded Firebird database that init() recreates through
 * freshDatabase for every test, with an AnsweringPresenter that records message boxes instead of
 * showing them. Reads go through GetScular, GetDataset and selectRows; writes go through ExcSQL,
 * which brings its own transaction, or through ExcSQL_NoInternalTrans between TransactionBegin and
 * TransactionCommit or TransactionRollBack. Datasets edited in memory reach the database through
 * ApplyUpdateCDSToDB, which runs the provider's update, insert and delete statements with
 * parameters filled from the columns of the same name. Further tests cover conflicts with a second
 * connection or with isql, exact decimals, large blobs, columns read on demand, and how failures
 * are reported.
 */
#include "dberror.h"
#include "dmdata.h"
#include "errorpath.h"
#include "logging.h"
#include "testutils.h"
#include "transaction.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <memory>

namespace {

// Each :name parameter is filled from the dataset column of that name, in old or new form as the
// change kind needs.
const char* kUserUpdate = "update t_user set FAccount=:FAccount,FName=:FName,FPsw=:FPsw,"
                          "FIsAdmin=:FIsAdmin,FUse=:FUse where FInterID=:FInterID";
const char* kUserInsert = "insert into t_user (FInterID,FAccount,FName,FPsw,FIsAdmin,FUse) "
                          "values (:FInterID,:FAccount,:FName,:FPsw,:FIsAdmin,:FUse)";
const char* kUserDelete = "delete from t_user where FInterID=:FInterID";

// A dataset whose provider follows the update-handler convention.
struct Table
{
    ClientDataSet ds;
    // The provider works on the global dmData; the constructor links it to ds.
    DataSetProvider provider{*dmData};

    // Any of the three statements may be empty; tests pass QString() for kinds a provider has no
    // statement for.
    Table(const QString& update, const QString& insert, const QString& remove)
    {
        ds.setProvider(&provider);
        provider.setUpdateStatements(update, insert, remove);
    }
};

std::unique_ptr<Table> userTable()
{
    return std::make_unique<Table>(kUserUpdate, kUserInsert, kUserDelete);
}

// Byte i is seed + 7 * i, wrapping within char, so equal size and seed give equal arrays and
// different seeds differ; seed 3 starts 3, 10, 17.
QByteArray bytes(int size, char seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(seed + i * 7);
    return b;
}

} // namespace

class TestDmData : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // cleanup destroys the database before the presenter, so the presenter outlives every call
    // that could raise a box.
    std::unique_ptr<AnsweringPresenter> m_boxes;
    std::unique_ptr<TdmData> m_dm;

    int count(const QString& sql, const QVariantList& params = {})
    {
        // A null result, as from a missing row, gives 0.
        return m_dm->GetScular(sql, params).toInt();
    }

private slots:
    void init()
    {
        m_boxes = std::make_unique<AnsweringPresenter>();
        // A new database per test, so no test sees another's rows.
        m_dm = std::make_unique<TdmData>(freshDatabase(m_dir));
        QVERIFY(m_dm->isConnected());
        // Opening the delivered database must raise no box.
        QVERIFY(m_boxes->shown.isEmpty());
    }
    void cleanup()
    {
        m_dm.reset();
        m_boxes.reset();
    }

    void readsTheDeliveredRows()
    {
        // The delivered database is set to Chinese: language index 1, whose caption column is
        // FChinese.
        QCOMPARE(m_dm->FLanguageIndex, 1);
        QCOMPARE(m_dm->FLanguage, QString("FChinese"));
        // Each key counter starts at 1, the first key it hands out.
        for (const char* key : {"PatientID", "TreatingID", "ToothID"})
            QCOMPARE(m_dm->GetScular("select FMaxID from t_maxID where FKey=?", {key}).toInt(), 1);
        QCOMPARE(count("select count(*) from t_user where FIsAdmin=1"), 1);
        QCOMPARE(count("select count(*) from t_zoomImage where FInterID=1"), 1);
        for (int type : {1, 2, 3})
            QVERIFY(count("select count(*) from t_subMessage where FTypeID=?", {type}) > 0);
        QVERIFY(m_dm->GetScular("select FName_Eng from t_subMessage where FTypeID=1")
                    .toString()
                    .size() > 0);
    }

    // A database made before the name index existed gets it when opened, once; the
    // creation script makes it too.
    void missingIndexIsMadeOnOpening()
    {
        const QString indexed =
            QStringLiteral("select count(*) from rdb$indices where rdb$index_name=?");
        const QString name = QStringLiteral("IX_PATIENT_NAME");
        QCOMPARE(count(indexed, {name}), 1);
        const QString path = m_dm->databasePath();
        QVERIFY(m_dm->ExcSQL(QStringLiteral("drop index ix_patient_name")));
        QCOMPARE(count(indexed, {name}), 0);
        // Opened twice: the first opening makes the index again, the second finds it present and
        // must neither fail nor add another.
        for (int opening = 0; opening < 2; ++opening) {
            m_dm.reset();
            m_dm = std::make_unique<TdmData>(path);
            QVERIFY(m_dm->isConnected());
            QCOMPARE(count(indexed, {name}), 1);
        }
        QVERIFY(m_boxes->shown.isEmpty());
    }

    void scalarOfNoRowIsNull()
    {
        // No row gives a null QVariant, not 0.
        QVERIFY(m_dm->GetScular("select FInterID from t_user where FInterID=-5").isNull());
    }

    void identifiersIgnoreCase()
    {
        QCOMPARE(m_dm->GetScular("select FMaxID from t_MaxID where FKey='ToothID'").toInt(), 1);
        // Unquoted Firebird identifiers are case-insensitive, so any mix of case names the same
        // table and column.
        QVERIFY(m_dm->ExcSQL("update T_ZOOMIMAGE set FVIDEOSIZEMODE=4 where FinterID=1"));
        QCOMPARE(m_dm->GetScular("select FVideoSizeMode from t_zoomImage where FInterID=1").toInt(),
                 4);
        ClientDataSet ds;
        DataSetProvider p{*dmData};
        ds.setProvider(&p);
        m_dm->GetDataset(ds, "select * from t_zoomimage");
        // Columns come back in capitals and are found in any case.
        QCOMPARE(ds.field(0).name, QString("FINTERID"));
        QCOMPARE(ds.value("fInterId").toInt(), 1);
    }

    // The counter protocol of a composed write: read, insert, raise, commit.
    void counterGivesConsecutiveKeys()
    {
        QList<int> keys;
        for (int i = 0; i < 2; ++i) {
            m_dm->TransactionBegin();
            // The counter is read inside the transaction, so its raise below commits together with
            // the insert that used it.
            const int key =
                m_dm->GetScular("select FMaxID from t_maxID where FKey='PatientID'").toInt();
            m_dm->ExcSQL_NoInternalTrans("insert into t_patient (FInterID, FName) values (?, ?)",
                                         {key, QString("病人%1").arg(i)});
            m_dm->ExcSQL_NoInternalTrans(
                "update t_maxID set  FMaxID=FMaxID+1 where FKey='PatientID'");
            m_dm->TransactionCommit();
            keys << key;
        }
        // Two rounds hand out 1 and 2 and leave the counter at 3.
        QCOMPARE(keys, (QList<int>{1, 2}));
        QCOMPARE(m_dm->GetScular("select FMaxID from t_maxID where FKey='PatientID'").toInt(), 3);
    }

    void failedSaveLeavesCounterAndRows()
    {
        // Key 1 is taken, so inserting under the counter's value of 1 collides.
        m_dm->ExcSQL("insert into t_patient (FInterID, FName) values (1, 'taken')");
        m_dm->TransactionBegin();
        const int key =
            m_dm->GetScular("select FMaxID from t_maxID where FKey='PatientID'").toInt();
        m_dm->ExcSQL_NoInternalTrans("update t_maxID set  FMaxID=FMaxID+1 where FKey='PatientID'");
        try {
            m_dm->ExcSQL_NoInternalTrans("insert into t_patient (FInterID, FName) values (?, ?)",
                                         {key, "twin"});
            QFAIL("a duplicate key must fail");
        } catch (const DbError& e) {
            // -803 is Firebird's SQLCODE for a duplicate primary or unique key.
            QCOMPARE(e.sqlCode(), -803);
            m_dm->TransactionRollBack();
        }
        // The rollback also undoes the counter raise, so the counter is still 1.
        QCOMPARE(m_dm->GetScular("select FMaxID from t_maxID where FKey='PatientID'").toInt(), 1);
        QCOMPARE(count("select count(*) from t_patient"), 1);
        QVERIFY(!m_dm->inComposedWrite());
    }

    void maximumPlusOne_data()
    {
        QTest::addColumn<QList<int>>("existing");
        QTest::addColumn<int>("next");
        QTest::newRow("empty") << QList<int>{} << 1;
        QTest::newRow("gap") << QList<int>{1, 2, 7} << 8;
    }
    void maximumPlusOne()
    {
        QFETCH(QList<int>, existing);
        QFETCH(int, next);
        QVERIFY(m_dm->ExcSQL("delete from t_user"));
        for (int k : existing)
            QVERIFY(m_dm->ExcSQL("insert into t_user (FInterID, FName) values (?, 'u')", {k}));
        // With no rows max is null and the CASE gives 1; otherwise max + 1, so gaps are never
        // filled: 1, 2, 7 gives 8.
        QCOMPARE(m_dm->GetScular("select case  when max(FInterID) is null then 1 else  "
                                 "max(FInterID)+1 end as FMaxInterID from t_user")
                     .toInt(),
                 next);
    }

    // A modification of one column writes the stored values of the others back and addresses
    // the row by its stored key.
    void modificationKeepsUntouchedColumns()
    {
        auto t = userTable();
        m_dm->GetDataset(t->ds, "select * from t_user where FInterID=1");
        t->ds.edit();
        // A quote in the value must survive the round trip unchanged.
        t->ds.setValue("FPsw", "new'pass");
        t->ds.post();
        const QVector<DeltaRecord> d = t->ds.delta();
        QCOMPARE(d.size(), 1);
        QCOMPARE(d[0].kind, UpdateKind::Modify);
        // Only FPSW is assigned and has a new value; every other column's new value is null, yet
        // the stored row checked below keeps them, so the update takes them from the old values.
        for (int i = 0; i < d[0].fieldCount(); ++i) {
            const bool psw = d[0].field(i).name == "FPSW";
            QCOMPARE(d[0].isAssigned(i), psw);
            QCOMPARE(d[0].newValue(i).isNull(), !psw);
        }
        QVERIFY(m_dm->ApplyUpdateCDSToDB({&t->ds}));
        // Success empties the change log.
        QCOMPARE(t->ds.changeCount(), 0);
        m_dm->GetDataset(t->ds, "select * from t_user where FInterID=1");
        QCOMPARE(t->ds.value("FPSW").toString(), QString("new'pass"));
        QCOMPARE(t->ds.value("FNAME").toString(), QString("Administrator"));
        QCOMPARE(t->ds.value("FACCOUNT").toString(), QString("admin"));
        QCOMPARE(t->ds.value("FISADMIN").toInt(), 1);
        QCOMPARE(t->ds.value("FUSE").toInt(), 1);
    }

    // Insert, modify and delete through one handler, in the order they were made.
    void insertModifyDeleteRoundTrip()
    {
        auto t = userTable();
        m_dm->GetDataset(t->ds, "select * from t_user order by FInterID");
        t->ds.append();
        t->ds.setValue("FINTERID", 2);
        t->ds.setValue("FNAME", "张医生");
        t->ds.setValue("FUSE", 1);
        t->ds.post();
        t->ds.append();
        t->ds.setValue("FINTERID", 3);
        t->ds.setValue("FNAME", "temp");
        t->ds.post();
        // Both inserts go in one call; row 1 was the only row before.
        QVERIFY(m_dm->ApplyUpdateCDSToDB({&t->ds}));
        QCOMPARE(count("select count(*) from t_user"), 3);

        QVERIFY(t->ds.locate("FINTERID", 3));
        // The second apply holds the deletion of key 3 and then the modification of key 2.
        t->ds.deleteRecord();
        QVERIFY(t->ds.locate("FINTERID", 2));
        t->ds.edit();
        t->ds.setValue("FACCOUNT", "zhang");
        t->ds.post();
        QVERIFY(m_dm->ApplyUpdateCDSToDB({&t->ds}));
        QCOMPARE(count("select count(*) from t_user"), 2);
        QCOMPARE(m_dm->GetScular("select FName from t_user where FAccount='zhang'").toString(),
                 QString("张医生"));
    }

    // A modification that clears a column stores the cleared value.
    void clearedColumnIsWritten()
    {
        auto t = userTable();
        m_dm->GetDataset(t->ds, "select * from t_user where FInterID=1");
        t->ds.edit();
        // Setting null marks FACCOUNT as assigned, so the null is written instead of the old value
        // being kept.
        t->ds.setValue("FACCOUNT", QVariant());
        t->ds.post();
        QVERIFY(m_dm->ApplyUpdateCDSToDB({&t->ds}));
        QVERIFY(m_dm->GetScular("select FAccount from t_user where FInterID=1").isNull());
    }

    void parametersAndColumnsMatchByName()
    {
        auto t = std::make_unique<Table>(
            // FMemo names no column of the dataset; FNAME of the dataset has no parameter.
            "update t_tooth set FMemo=:FMemo, FEffectDesc=:fEFFECTdesc where FInterID=:finterid",
            QString(), QString());
        m_dm->ExcSQL("insert into t_tooth (FInterID, FMemo, FEffectDesc) values (1, 'm', 'e')");
        // FName is a constant column with no parameter of its name; the update still succeeds.
        m_dm->GetDataset(t->ds, "select FInterID, FEffectDesc, 'x' as FName from t_tooth");
        t->ds.edit();
        t->ds.setValue("FEFFECTDESC", "better");
        t->ds.post();
        QVERIFY(m_dm->ApplyUpdateCDSToDB({&t->ds}));
        // :fEFFECTdesc received the FEFFECTDESC column, so names match whatever their case.
        QCOMPARE(m_dm->GetScular("select FEffectDesc from t_tooth").toString(), QString("better"));
        // :FMemo had no column to fill it and was written as null, clearing the stored 'm'.
        QVERIFY(m_dm->GetScular("select FMemo from t_tooth").isNull());
    }

    void blobsNewOrElseOld()
    {
        // 1000 bytes from seed 3 become FBigImage while FSmallImage starts null.
        const QByteArray stored = bytes(1000, 3);
        QVERIFY(m_dm->ExcSQL("insert into t_tooth (FInterID, FBigImage, FSmallImage) "
                             "values (1, ?, NULL)",
                             {stored}));
        auto t = std::make_unique<Table>("update t_tooth set FBigImage=:FBigImage, "
                                         "FSmallImage=:FSmallImage, FMemo=:FMemo "
                                         "where FInterID=:FInterID",
                                         QString(), QString());
        m_dm->GetDataset(t->ds, "select * from t_tooth");
        t->ds.edit();
        t->ds.setValue("FMEMO", "only the memo");
        t->ds.post();
        QVERIFY(m_dm->ApplyUpdateCDSToDB({&t->ds}));
        // Untouched blobs are written back from their old values: the big image keeps its bytes
        // and the small one stays null.
        QCOMPARE(m_dm->GetScular("select FBigImage from t_tooth").toByteArray(), stored);
        QVERIFY(m_dm->GetScular("select FSmallImage from t_tooth").isNull());
        QCOMPARE(m_dm->GetScular("select FMemo from t_tooth").toString(), QString("only the memo"));
    }

    // The self-contained apply stops at the first failing change, undoes the whole call, shows
    // one error, keeps every pending change, and a second apply writes them.
    void failingApplyKeepsPendingChanges()
    {
        // Row 5 makes the insert below fail with a duplicate key.
        QVERIFY(m_dm->ExcSQL("insert into t_user (FInterID, FName) values (5, 'blocker')"));
        auto t = userTable();
        m_dm->GetDataset(t->ds, "select * from t_user where FInterID=1");
        t->ds.edit();
        t->ds.setValue("FNAME", "renamed");
        t->ds.post();
        t->ds.append();
        t->ds.setValue("FINTERID", 5); // duplicate key
        t->ds.setValue("FNAME", "new");
        t->ds.post();
        // The modification made before the failing insert is undone as well, so row 1 keeps its
        // stored name.
        QVERIFY(!m_dm->ApplyUpdateCDSToDB({&t->ds}));
        QCOMPARE(m_boxes->shown.size(), 1);
        QCOMPARE(m_boxes->shown[0].kind, MessageRequest::Error);
        // Both changes stay pending.
        QCOMPARE(t->ds.changeCount(), 2);
        QCOMPARE(m_dm->GetScular("select FName from t_user where FInterID=1").toString(),
                 QString("Administrator"));
        QCOMPARE(m_dm->GetScular("select FName from t_user where FInterID=5").toString(),
                 QString("blocker"));

        // With the blocking row gone, the same pending changes apply.
        QVERIFY(m_dm->ExcSQL("delete from t_user where FInterID=5"));
        QVERIFY(m_dm->ApplyUpdateCDSToDB({&t->ds}));
        QCOMPARE(t->ds.changeCount(), 0);
        QCOMPARE(m_dm->GetScular("select FName from t_user where FInterID=1").toString(),
                 QString("renamed"));
        QCOMPARE(m_dm->GetScular("select FName from t_user where FInterID=5").toString(),
                 QString("new"));
    }

    // A modification-only provider drops insertions and deletions as applied.
    void droppedKindsAreReportedApplied()
    {
        auto t = std::make_unique<Table>(
            "update t_sys set FValue=:FValue where FCatalog=:FCatalog and FKey=:FKey", QString(),
            QString());
        m_dm->GetDataset(t->ds, "select * from t_sys");
        t->ds.append();
        t->ds.setValue("FCATALOG", "common");
        t->ds.setValue("FKEY", "other");
        t->ds.setValue("FVALUE", "x");
        t->ds.post();
        // The provider has no insert statement, yet the apply succeeds.
        QVERIFY(m_dm->ApplyUpdateCDSToDB({&t->ds}));
        QCOMPARE(t->ds.changeCount(), 0);
        // t_sys still holds one row: the insertion was dropped, the log emptied and no box
        // appeared.
        QCOMPARE(count("select count(*) from t_sys"), 1);
        QVERIFY(m_boxes->shown.isEmpty());
    }

    // A read made inside a composed write runs in it: the write before it stays.
    void readInsideComposedWriteKeepsTheWrite()
    {
        m_dm->TransactionBegin();
        m_dm->ExcSQL_NoInternalTrans("insert into t_user (FInterID, FName) values (9, 'first')");
        // The read sees row 9 before it is committed because it runs in the open transaction.
        QCOMPARE(count("select count(*) from t_user where FInterID=9"), 1);
        ClientDataSet ds;
        DataSetProvider p{*dmData};
        ds.setProvider(&p);
        // GetDataset inside the composed write must not end it; the insert and commit after it
        // keep both rows.
        m_dm->GetDataset(ds, "select * from t_user");
        m_dm->ExcSQL_NoInternalTrans("insert into t_user (FInterID, FName) values (10, 'second')");
        m_dm->TransactionCommit();
        QCOMPARE(count("select count(*) from t_user where FInterID in (9, 10)"), 2);
    }

    // Outside a composed write every read starts from a fresh transaction and so sees what
    // another connection committed meanwhile.
    void readOutsideStartsFresh()
    {
        QCOMPARE(count("select count(*) from t_user"), 1);
        QString out;
        // isql, a separate process, commits row 20.
        QCOMPARE(runScript("isql",
                           {"-q", m_dm->databasePath(), "-i",
                            writeScript("insert into t_user (FInterID, FName) values (20, 'x');\n"
                                        "commit;\n")},
                           &out),
                 0);
        // The count of 2 shows the read began after isql's commit.
        QCOMPARE(count("select count(*) from t_user"), 2);
    }

    void rolledBackComposedWriteKeepsChangesPending()
    {
        auto t = userTable();
        m_dm->GetDataset(t->ds, "select * from t_user");
        t->ds.edit();
        t->ds.setValue("FNAME", "pending");
        t->ds.post();
        m_dm->TransactionBegin();
        // After a rollback the log still holds the change; after a commit below it is empty.
        m_dm->ApplyUpdateCDSToDB_NoInternalTrans({&t->ds});
        m_dm->TransactionRollBack();
        QCOMPARE(t->ds.changeCount(), 1);
        QCOMPARE(m_dm->GetScular("select FName from t_user").toString(), QString("Administrator"));
        m_dm->TransactionBegin();
        m_dm->ApplyUpdateCDSToDB_NoInternalTrans({&t->ds});
        m_dm->TransactionCommit();
        QCOMPARE(t->ds.changeCount(), 0);
        QCOMPARE(m_dm->GetScular("select FName from t_user").toString(), QString("pending"));
    }

    // The guard keeps a write whole: left by an error or without commit, nothing stays; the
    // rollback is logged; a committed write stays.
    void transactionGuardCommitsWholeOrNothing()
    {
        // ignoreMessage both silences the expected warning and fails the test if it never appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("write rolled back: boom"));
        // inTransaction rolls back and lets the exception through when its body throws.
        QVERIFY_THROWS_EXCEPTION(DbError, inTransaction(*m_dm, [&] {
                                     m_dm->ExcSQL_NoInternalTrans(
                                         "insert into t_user (FInterID, FName) values (30, 'a')");
                                     throw DbError("boom");
                                 }));
        QVERIFY(!m_dm->inComposedWrite());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("left without commit"));
        {
            // A Transaction left without commit rolls back at the end of its scope and logs a
            // warning.
            Transaction t(*m_dm);
            m_dm->ExcSQL_NoInternalTrans("insert into t_user (FInterID, FName) values (31, 'b')");
        }
        QCOMPARE(count("select count(*) from t_user where FInterID in (30, 31)"), 0);
        // inTransaction commits and returns the body's value.
        const int key = inTransaction(*m_dm, [&] {
            m_dm->ExcSQL_NoInternalTrans("insert into t_user (FInterID, FName) values (32, 'c')");
            return 32;
        });
        QCOMPARE(count("select count(*) from t_user where FInterID=?", {key}), 1);
    }

    // An exception that reaches an entry point is logged and shown in the standard error box,
    // and goes no further.
    void guardedEntryPointReportsAndSwallows()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("reported error: engine says no"));
        int calls = 0;
        // Calling the wrapper with 2 runs the body, which throws; the wrapper logs under lcData,
        // shows one Exception box with the message and returns normally.
        auto slot = guardedSlot(lcData, [&](int n) {
            calls += n;
            throw DbError("engine says no");
        });
        slot(2);
        QCOMPARE(calls, 2);
        QCOMPARE(m_boxes->shown.size(), 1);
        QCOMPARE(m_boxes->shown.first().kind, MessageRequest::Exception);
        QCOMPARE(m_boxes->shown.first().text, QString("engine says no"));
        // guarded returns true when its body does not throw.
        QVERIFY(guarded(lcData, [] {}));
        int plain = 0;
        // The wrapped lambda takes no argument yet is called with true: the extra argument is
        // dropped.
        guardedSlot(lcData, [&] { ++plain; })(true);
        QCOMPARE(plain, 1);
    }

    void writesReportSuccess()
    {
        QVERIFY(m_dm->ExcSQL("update t_user set FName=? where FInterID=1", {"o'k"}));
        QVERIFY(m_boxes->shown.isEmpty());
        // A failing ExcSQL returns false and shows an Error box that names the table.
        QVERIFY(!m_dm->ExcSQL("update t_nothing set x=1"));
        QCOMPARE(m_boxes->shown.size(), 1);
        QCOMPARE(m_boxes->shown[0].kind, MessageRequest::Error);
        QVERIFY(m_boxes->shown[0].text.contains("T_NOTHING", Qt::CaseInsensitive));
        // A write outside any transaction would be lost with the next read: refused.
        QVERIFY_THROWS_EXCEPTION(DbError, m_dm->ExcSQL_NoInternalTrans("delete from t_user"));
        // The refused delete removed nothing: the user row is still there.
        QCOMPARE(count("select count(*) from t_user"), 1);
    }

    // Another connection committed a change to the counter row after this write began.
    void updateConflictIsExplainedAndLosesNothing()
    {
        auto t = std::make_unique<Table>("update t_maxID set FMaxID=:FMaxID where FKey=:FKey",
                                         QString(), QString());
        m_dm->GetDataset(t->ds, "select * from t_maxID where FKey='ToothID'");
        t->ds.edit();
        t->ds.setValue("FMAXID", 50);
        t->ds.post();

        // A second connection to the same file.
        TdmData other(m_dm->databasePath());
        other.TransactionBegin(); // its snapshot starts now
        // m_dm commits a change to the counter row after other's snapshot began, so other's own
        // update of that row fails.
        QVERIFY(m_dm->ExcSQL("update t_maxID set FMaxID=FMaxID+1 where FKey='ToothID'"));
        QVERIFY_THROWS_EXCEPTION(DbError, other.ExcSQL_NoInternalTrans(
                                              "update t_maxID set FMaxID=7 where FKey='ToothID'"));
        other.TransactionRollBack();

        // A composed write raced by the other connection: rolled back, changes still pending.
        dmData = m_dm.get();
        m_dm->TransactionBegin();
        // The other connection commits to the counter row after m_dm's transaction began.
        QVERIFY(other.ExcSQL("update t_maxID set FMaxID=FMaxID+1 where FKey='ToothID'"));
        try {
            m_dm->ApplyUpdateCDSToDB_NoInternalTrans({&t->ds});
            QFAIL("the conflict must be reported");
        } catch (const DbError& e) {
            // -913 is Firebird's SQLCODE for a deadlock or update conflict.
            QCOMPARE(e.sqlCode(), -913);
            m_dm->TransactionRollBack();
        }
        QCOMPARE(t->ds.changeCount(), 1);
        // Only the two committed raises landed: 1 + 1 + 1 = 3, not the pending 50.
        QCOMPARE(m_dm->GetScular("select FMaxID from t_maxID where FKey='ToothID'").toInt(), 3);
    }

    void conflictMessageNamesTheCause()
    {
        TdmData other(m_dm->databasePath());
        dmData = m_dm.get();
        auto t = std::make_unique<Table>("update t_maxID set FMaxID=:FMaxID where FKey=:FKey",
                                         QString(), QString());
        m_dm->GetDataset(t->ds, "select * from t_maxID where FKey='ToothID'");
        t->ds.edit();
        t->ds.setValue("FMAXID", 50);
        t->ds.post();
        // The rival commits after the apply's transaction began, before its statement runs.
        t->provider.setBeforeUpdateRecord(
            [&other](ClientDataSet& source, const DeltaRecord& d, UpdateKind, bool& applied) {
                other.ExcSQL("update t_maxID set FMaxID=FMaxID+1 where FKey='ToothID'");
                // The handler writes the row itself through updateData after the rival's commit,
                // and reports it applied.
                dmData->updateData(source, d, "update t_maxID set FMaxID=:FMaxID where FKey=:FKey");
                applied = true;
            });
        // The raced update fails, so the apply returns false and shows one box.
        QVERIFY(!m_dm->ApplyUpdateCDSToDB({&t->ds}));
        QCOMPARE(m_boxes->shown.size(), 1);
        // The message must hold a fixed Chinese phrase naming the cause.
        QVERIFY2(m_boxes->shown[0].text.contains("其他工作站"), qPrintable(m_boxes->shown[0].text));
        QCOMPARE(t->ds.changeCount(), 1);
    }

    void decimalsRoundTripExactly_data()
    {
        QTest::addColumn<QString>("dose");
        QTest::newRow("2.68") << "2.68";
        QTest::newRow("largest") << "92233720368547.75";
        QTest::newRow("negative") << "-0.05";
        QTest::newRow("whole") << "3.00";
    }
    void decimalsRoundTripExactly()
    {
        QFETCH(QString, dose);
        auto t = std::make_unique<Table>(
            "update t_medicine set FQty=:FQty where FInterID=:FInterID and FEntryID=:FEntryID "
            "and FPatientID=:FPatientID",
            "insert into t_medicine (FInterID,FEntryID,FSort,FQty,FPatientID) "
            "values (:FInterID,:FEntryID,:FSort,:FQty,:FPatientID)",
            QString());
        // 0=1 yields no rows but still delivers the columns and their types.
        m_dm->GetDataset(t->ds, "select * from t_medicine where 0=1 and  FPatientID=1 ");
        QCOMPARE(t->ds.field(t->ds.fieldIndex("FQTY")).type, FieldType::Decimal);
        t->ds.append();
        for (const char* f : {"FINTERID", "FENTRYID", "FSORT", "FPATIENTID"})
            t->ds.setValue(f, 1);
        t->ds.setValue("FQTY", dose);
        t->ds.post();
        QVERIFY(m_dm->ApplyUpdateCDSToDB({&t->ds}));
        m_dm->GetDataset(t->ds, "select * from t_medicine");
        // The decimal reads back as the same text, trailing zeros included, as in 3.00.
        QCOMPARE(t->ds.value("FQTY").toString(), dose);

        // And through a modification, compared in a WHERE clause as well.
        t->ds.edit();
        t->ds.setValue("FQTY", "1.10");
        t->ds.post();
        QVERIFY(m_dm->ApplyUpdateCDSToDB({&t->ds}));
        // The parameter 1.10 must compare equal to the stored decimal in a WHERE clause.
        QCOMPARE(m_dm->GetScular("select count(*) from t_medicine where FQty=?", {"1.10"}).toInt(),
                 1);
    }

    void chineseTextAndLargeBlobsRoundTrip()
    {
        const QString name = QStringLiteral("王小明（左上颌）“测试”");
        // A 5 MiB picture.
        const QByteArray picture = bytes(5 * 1024 * 1024, 11);
        QVERIFY(m_dm->ExcSQL("insert into t_patient (FInterID, FName, FPicture) values (1, ?, ?)",
                             {name, picture}));
        ClientDataSet ds;
        DataSetProvider p{*dmData};
        ds.setProvider(&p);
        // Chinese text works as a query parameter as well as stored data.
        m_dm->GetDataset(ds, "select * from t_patient where FName=?", {name});
        QCOMPARE(ds.recordCount(), 1);
        QCOMPARE(ds.value("FNAME").toString(), name);
        QCOMPARE(ds.value("FPICTURE").toByteArray(), picture);
    }

    // A dataset marked for it lists without its blobs and reads each by key on first use.
    void blobsOnDemand()
    {
        for (int k = 1; k <= 3; ++k) {
            QVERIFY(m_dm->ExcSQL(
                "insert into t_tooth (FInterID, FPatientID, FBigImage, "
                "FSmallImage, FMemo) values (?, 7, ?, ?, ?)",
                {k, bytes(2000 + k, char(k)), bytes(100, char(k)), QString("备注%1").arg(k)}));
        }
        auto t = std::make_unique<Table>("update t_tooth set FMemo=:FMemo, FBigImage=:FBigImage "
                                         "where FInterID=:FInterID",
                                         QString(), QString());
        // Without a column list, the blobs of t_tooth stay out of the listing and are read by
        // FInterID when first used.
        t->provider.setColumnsOnDemand("t_tooth", "FInterID");
        m_dm->GetDataset(t->ds, "select * from t_tooth where FPatientID=? order by FInterID desc",
                         {7});
        QCOMPARE(t->ds.recordCount(), 3);
        // The blob column is marked as on demand in the dataset's fields.
        QVERIFY(t->ds.field(t->ds.fieldIndex("FBIGIMAGE")).onDemand);
        QCOMPARE(t->ds.value(0, t->ds.fieldIndex("FINTERID")).toInt(), 3); // order kept
        QCOMPARE(t->ds.value("FMEMO").toString(), QString("备注3"));
        QCOMPARE(t->ds.value("FBIGIMAGE").toByteArray(), bytes(2003, 3));
        // Row 2 is key 1, whose small image was bytes(100, 1).
        QCOMPARE(t->ds.value(2, t->ds.fieldIndex("FSMALLIMAGE")).toByteArray(), bytes(100, 1));

        // An untouched blob that was never read is written back with its stored bytes.
        t->ds.setRecNo(1);
        t->ds.edit();
        t->ds.setValue("FMEMO", "changed");
        t->ds.post();
        QVERIFY(m_dm->ApplyUpdateCDSToDB({&t->ds}));
        // Key 2's big image still holds its 2002 stored bytes.
        QCOMPARE(m_dm->GetScular("select FBigImage from t_tooth where FInterID=2").toByteArray(),
                 bytes(2002, 2));
    }

    // Several rows' blobs read in one go land in their own rows; a row that forgets its bytes
    // reads them again, but one being changed keeps the change.
    void blobsOnDemandInBatches()
    {
        for (int k = 1; k <= 4; ++k) {
            QVERIFY(m_dm->ExcSQL("insert into t_tooth (FInterID, FPatientID, FSmallImage) "
                                 "values (?, 7, ?)",
                                 {k, bytes(100 + k, char(k))}));
        }
        auto t = std::make_unique<Table>("update t_tooth set FSmallImage=:FSmallImage "
                                         "where FInterID=:FInterID",
                                         QString(), QString());
        t->provider.setColumnsOnDemand("t_tooth", "FInterID");
        m_dm->GetDataset(t->ds, "select * from t_tooth where FPatientID=? order by FInterID desc",
                         {7});
        const int col = t->ds.fieldIndex("FSMALLIMAGE");
        // Reads the column for rows 3, 0 and 2 in one go, before the table is changed below.
        t->ds.loadOnDemand(col, {3, 0, 2});
        QVERIFY(
            m_dm->ExcSQL("update t_tooth set FSmallImage=? where FPatientID=7", {bytes(50, 9)}));
        // Row r holds key 4 - r, so its bytes are bytes(104 - r, 4 - r); row 3 is key 1 with 101
        // bytes.
        for (int row : {0, 2, 3}) // keys 4, 2, 1: read before the update
            QCOMPARE(t->ds.value(row, col).toByteArray(), bytes(100 + 4 - row, char(4 - row)));

        t->ds.setRecNo(2);
        t->ds.edit();
        t->ds.setValue("FSMALLIMAGE", bytes(10, 5));
        t->ds.post();
        // Releasing row 2 keeps its posted change; releasing row 0 drops its bytes, so the next
        // read fetches the 50 bytes stored since.
        t->ds.releaseOnDemand(col, 2);
        t->ds.releaseOnDemand(col, 0);
        QCOMPARE(t->ds.value(2, col).toByteArray(), bytes(10, 5));
        QCOMPARE(t->ds.value(0, col).toByteArray(), bytes(50, 9)); // read again
        // The apply writes row 2's new 10 bytes to key 2.
        QVERIFY(m_dm->ApplyUpdateCDSToDB({&t->ds}));
        QCOMPARE(m_dm->GetScular("select FSmallImage from t_tooth where FInterID=2").toByteArray(),
                 bytes(10, 5));
    }

    // Named columns of any type can be left out of a listing: the rows carry only the listed
    // ones, the rest are read for the rows asked for, in one statement, or on first read.
    // A row that is changed or deleted keeps what it never read as it is stored.
    void namedColumnsOnDemand()
    {
        const QDate day(2026, 3, 4);
        for (int k = 1; k <= 4; ++k) {
            QVERIFY(m_dm->ExcSQL(
                "insert into t_tooth (FInterID, FPatientID, FToothIndex, FDate, "
                "FMemo, FSmallImage, FFileExt) values (?, 7, ?, ?, ?, ?, '.jpg')",
                {k, 10 + k, day.addDays(k), QString("备注%1").arg(k), bytes(100 + k, char(k))}));
        }
        auto t = std::make_unique<Table>(
            "update t_tooth set FPatientID=:FPatientID, FToothIndex=:FToothIndex, FDate=:FDate, "
            "FMemo=:FMemo, FSmallImage=:FSmallImage, FFileExt=:FFileExt where FInterID=:FInterID",
            QString(), "delete from t_tooth where FInterID=:FInterID");
        // Only the named columns are left out; FTOOTHINDEX is not named and arrives with the rows.
        t->provider.setColumnsOnDemand("t_tooth", "FInterID",
                                       {"FPatientID", "FDate", "FMemo", "FSmallImage", "FFileExt"});
        m_dm->GetDataset(t->ds, "select * from t_tooth where FPatientID=? order by FInterID desc",
                         {7});
        ClientDataSet& ds = t->ds;
        QCOMPARE(ds.recordCount(), 4);
        for (const char* name : {"FDATE", "FMEMO", "FSMALLIMAGE", "FFILEEXT"})
            QVERIFY2(ds.field(ds.fieldIndex(name)).onDemand, name);
        QVERIFY(!ds.field(ds.fieldIndex("FTOOTHINDEX")).onDemand);
        // Row 1 is key 3, whose tooth index was 10 + 3.
        QCOMPARE(ds.value(1, ds.fieldIndex("FTOOTHINDEX")).toInt(), 13);

        const int memo = ds.fieldIndex("FMEMO"), date = ds.fieldIndex("FDATE");
        // Reads memo and date for rows 0 and 2 in one statement, before the update below changes
        // them.
        ds.loadOnDemand({memo, date}, {0, 2});
        QVERIFY(m_dm->ExcSQL("update t_tooth set FMemo='later', FDate=null"));
        QCOMPARE(ds.value(0, memo).toString(), QString("备注4")); // read with the rows asked for
        QCOMPARE(ds.value(2, date).toDate(), day.addDays(2));
        QCOMPARE(ds.value(1, memo).toString(), QString("later")); // read on its first use
        // Releasing row 0 forgets both columns, so its memo is read again and shows the update.
        ds.releaseOnDemand({memo, date}, 0);
        QCOMPARE(ds.value(0, memo).toString(), QString("later"));

        // Filtering on the key works while other columns are still unread.
        ds.setFilter("FINTERID", 2);
        QCOMPARE(ds.recordCount(), 1);
        ds.clearFilter();
        QVERIFY(m_dm->ExcSQL("update t_tooth set FMemo='stored', FDate=? where FInterID in (1, 2)",
                             {day}));
        ds.setRecNo(3); // key 1, nothing of it read yet
        ds.edit();
        ds.setValue("FTOOTHINDEX", 21);
        ds.post();
        ds.setRecNo(2); // key 2
        ds.deleteRecord();
        // Key 1 is written back with the stored values of its unread columns, not with nulls, and
        // key 2 is deleted.
        QVERIFY(m_dm->ApplyUpdateCDSToDB({&ds}));
        const ResultTable stored = m_dm->selectRows(
            "select FToothIndex, FMemo, FDate, FSmallImage, FFileExt, FPatientID from t_tooth "
            "where FInterID=1",
            {}, false);
        QCOMPARE(stored.rows.size(), 1);
        // The stored row holds the new tooth index 21, the memo and date set just before the
        // apply, and the original image, extension and patient.
        QCOMPARE(stored.rows[0], (QVector<QVariant>{21, QString("stored"), day, bytes(101, 1),
                                                    QString(".jpg"), 7}));
        QCOMPARE(m_dm->GetScular("select count(*) from t_tooth").toInt(), 3);

        ds.setFilter("FMEMO", "stored"); // on demand: read for the rows that lack it first
        // Only key 1 holds memo 'stored', key 2 having been deleted.
        QCOMPARE(ds.recordCount(), 1);
        QCOMPARE(ds.value("FINTERID").toInt(), 1);
    }

    void missingDatabaseIsReported()
    {
        m_dm.reset();
        // A local presenter catches the box from the failed opening, m_dm having been reset first.
        AnsweringPresenter boxes;
        TdmData dm(m_dir.filePath("nowhere/protocal.dll"));
        QVERIFY(!dm.isConnected());
        // The language index stays 0 without a connection.
        QCOMPARE(dm.FLanguageIndex, 0);
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].kind, MessageRequest::Exception);
        QVERIFY(boxes.shown[0].text.contains("nowhere/protocal.dll"));
        // With no connection reads throw DbError and ExcSQL returns false.
        QVERIFY_THROWS_EXCEPTION(DbError, dm.GetScular("select 1 from rdb$database"));
        QVERIFY(!dm.ExcSQL("delete from t_user"));
    }

    void brokenDatabaseIsReported()
    {
        m_dm.reset();
        const QString path = m_dir.filePath("broken.fdb");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 64 KiB of patterned bytes that are no database.
        f.write(bytes(64 * 1024, 1));
        f.close();
        AnsweringPresenter boxes;
        TdmData dm(path);
        QVERIFY(!dm.isConnected());
        QCOMPARE(boxes.shown.size(), 1);
        // The box must say something.
        QVERIFY(!boxes.shown[0].text.trimmed().isEmpty());
    }

    // Another process (isql) reads and writes the file while this connection holds it open.
    void twoProcessesShareTheFile()
    {
        QVERIFY(m_dm->ExcSQL("update t_user set FName=? where FInterID=1", {"from us"}));
        QString out;
        const int rc = runScript(
            "isql",
            {"-q", m_dm->databasePath(), "-i",
             writeScript("select FName from t_user where FInterID=1;\n"
                         "insert into t_user (FInterID, FName) values (30, 'from isql');\n"
                         "commit;\n")},
            &out);
        // isql must succeed, see the update this connection committed, and its own insert must be
        // readable here.
        QVERIFY2(rc == 0, qPrintable(out));
        QVERIFY2(out.contains("from us"), qPrintable(out));
        QCOMPARE(m_dm->GetScular("select FName from t_user where FInterID=30").toString(),
                 QString("from isql"));
    }

private:
    QString writeScript(const QByteArray& sql)
    {
        // The counter gives each script its own file name in m_dir across calls.
        static int n = 0;
        const QString path = m_dir.filePath(QString("script%1.sql").arg(++n));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("SET NAMES UTF8;\n" + sql);
        return path;
    }
};

QTEST_MAIN(TestDmData)
#include "tst_dmdata.moc"
