/*
 * Tests BackgroundListing against a fresh database holding 25 patients keyed 1 to 25. Each test
 * starts one or more listings of parameterised statements, waits until the listing settles and
 * reads the rowsArrived arguments from a spy. In order, those arguments are the listing's id, the
 * ResultTable, a flag for the first batch and a flag for the last batch. Between them the tests
 * cover that only the newest listing is delivered, that pages come on demand, that statements are
 * read in order, and that a refused statement still leaves the listing usable.
 */
#include "backgroundlisting.h"
#include "dmdata.h"
#include "testutils.h"
#include "transaction.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

// The table travels inside the spy's argument lists as a QVariant, so it needs a metatype;
// initTestCase also registers it at run time.
Q_DECLARE_METATYPE(ResultTable)

namespace {

// The upper key bound decides the rows: {25} reads all 25 keys and {2} reads keys 1 and 2, always
// in key order.
const QString kUpTo = QStringLiteral("select FInterID from t_patient where FInterID<=? "
                                     "order by FInterID");

// Collects column 0 of each row in row order, so one comparison checks both which keys arrived and
// their order.
QList<int> keysIn(const ResultTable& t)
{
    QList<int> keys;
    for (const auto& row : t.rows)
        keys << row.value(0).toInt();
    return keys;
}

} // namespace

class TstBackgroundListing : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<AnsweringPresenter> m_boxes;
    std::unique_ptr<TdmData> m_dm;

private slots:
    void initTestCase() { qRegisterMetaType<ResultTable>(); }
    void init()
    {
        m_boxes = std::make_unique<AnsweringPresenter>();
        // Every test gets a database of its own in the temporary folder, so no test sees another's
        // rows.
        m_dm = std::make_unique<TdmData>(freshDatabase(m_dir));
        QVERIFY(m_dm->isConnected());
        // All 25 inserts go through one transaction and are committed once, before any listing
        // reads them.
        Transaction t(*m_dm);
        for (int key = 1; key <= 25; ++key)
            m_dm->ExcSQL_NoInternalTrans(
                QStringLiteral("insert into t_patient (FInterID, FName) values (?, ?)"),
                {key, QStringLiteral("P%1").arg(key)});
        t.commit();
    }
    void cleanup()
    {
        // Resets in the reverse order of creation: the data module goes before the presenter that
        // was made ahead of it.
        m_dm.reset();
        m_boxes.reset();
    }

    // Listings asked for one after another: whatever the older ones read, only the newest
    // one's rows are handed over.
    void onlyTheNewestListingIsDelivered()
    {
        BackgroundListing listing(m_dm->location(), 10);
        QSignalSpy rows(&listing, &BackgroundListing::rowsArrived);
        listing.list({{kUpTo, {25}}});
        listing.list({{kUpTo, {3}}});
        // Three listings are asked for back to back; only the id returned by the last one is kept
        // for the checks.
        const int newest = listing.list({{kUpTo, {2}}});
        listing.waitUntilSettled();
        // Answers come in the order asked: any to the older ones came before and were dropped.
        QCoreApplication::processEvents();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toInt(), newest);
        QCOMPARE(keysIn(rows[0][1].value<ResultTable>()), (QList<int>{1, 2}));
    }

    // A page at a time, each when asked for; the last says so.
    void pagesComeWhenAsked()
    {
        BackgroundListing listing(m_dm->location(), 10);
        QSignalSpy rows(&listing, &BackgroundListing::rowsArrived);
        // With a page size of 10 and 25 matching rows, the first delivery holds 10 rows and sets
        // the first-batch flag, and the listing is not yet at its end.
        listing.list({{kUpTo, {25}}});
        listing.waitUntilSettled();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(keysIn(rows[0][1].value<ResultTable>()).size(), 10);
        QVERIFY(rows[0][2].toBool());
        QVERIFY(!listing.atEnd());
        QList<int> keys = keysIn(rows[0][1].value<ResultTable>());
        // The second and third pages bring 10 and 5 rows. Only the third sets the last-batch flag
        // and atEnd, and all three pages together give keys 1 to 25 in order.
        for (int page = 1; page < 3; ++page) {
            listing.fetchMore();
            QVERIFY(listing.busy());
            listing.waitUntilSettled();
            QCOMPARE(rows.size(), page + 1);
            QVERIFY(!rows[page][2].toBool());
            keys += keysIn(rows[page][1].value<ResultTable>());
        }
        QVERIFY(listing.atEnd());
        QVERIFY(rows.last()[3].toBool());
        QList<int> all;
        for (int key = 1; key <= 25; ++key)
            all << key;
        QCOMPARE(keys, all);
        // Once the listing is at its end, fetchMore starts no work, so busy stays false.
        listing.fetchMore();
        QVERIFY(!listing.busy());
    }

    // Statements read in turn: the rows of the first come out before the second is read.
    void earlierStatementsComeFirst()
    {
        // The page size of 100 exceeds both results, so each statement arrives in a single
        // delivery: keys 1 and 2 first (first flag only), then 23 to 25 (last flag only).
        BackgroundListing listing(m_dm->location(), 100);
        QSignalSpy rows(&listing, &BackgroundListing::rowsArrived);
        listing.list({{kUpTo, {2}},
                      {QStringLiteral("select FInterID from t_patient where FInterID>? "
                                      "order by FInterID"),
                       {22}}});
        listing.waitUntilSettled();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(keysIn(rows[0][1].value<ResultTable>()), (QList<int>{1, 2}));
        QVERIFY(rows[0][2].toBool() && !rows[0][3].toBool());
        QCOMPARE(keysIn(rows[1][1].value<ResultTable>()), (QList<int>{23, 24, 25}));
        QVERIFY(!rows[1][2].toBool() && rows[1][3].toBool());
    }

    // A statement the engine refuses is told with its reason; the next listing works.
    void refusalIsToldAndTheNextListingWorks()
    {
        BackgroundListing listing(m_dm->location(), 10);
        QSignalSpy rows(&listing, &BackgroundListing::rowsArrived);
        QSignalSpy failed(&listing, &BackgroundListing::failed);
        listing.list({{QStringLiteral("select FNoSuchColumn from t_patient"), {}}});
        listing.waitUntilSettled();
        QCOMPARE(failed.size(), 1);
        // The second argument of failed carries the engine's message, which must name the column;
        // the check ignores case.
        QVERIFY2(
            failed[0][1].toString().contains(QStringLiteral("FNOSUCHCOLUMN"), Qt::CaseInsensitive),
            qPrintable(failed[0][1].toString()));
        QVERIFY(!listing.busy());
        // The same listing object runs a new listing after the refusal.
        listing.list({{kUpTo, {1}}});
        listing.waitUntilSettled();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(keysIn(rows[0][1].value<ResultTable>()), QList<int>{1});
    }
};

QTEST_MAIN(TstBackgroundListing)
#include "tst_backgroundlisting.moc"
