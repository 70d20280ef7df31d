/*
 * Tests a picture store that takes requests on the caller's thread, writes each one as a t_tooth
 * row from a worker connection of its own, and reports every request once through its finished
 * signal. Each test gets a fresh database in init. An AnsweringPresenter records any message box,
 * so the tests can check that nothing was shown. A test queues requests with store(), blocks in
 * waitForAll(), and then reads the results that collect() gathered in arrival order. Keys come
 * from the ToothID row of t_MaxID, and a failed store is expected to use no key.
 */
#include "clientdataset.h"
#include "dmdata.h"
#include "imagecodec.h"
#include "picturestore.h"
#include "testutils.h"
#include "texts.h"
#include "thumbnail.h"

#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

namespace {

// Builds a request that already carries its bytes: a 64x48 BMP as the big image and its thumbnail
// as the small one. It has no frame callback.
PictureStoreRequest bytesOf(int patient, const QColor& colour)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    PictureStoreRequest r;
    r.patientId = patient;
    r.bigImage = codec::encodeBmp(image);
    r.fileExt = QStringLiteral(".bmp");
    r.smallImage = MakeThumbnail(image);
    return r;
}

// The text of a message up to its first argument: what every wording of it starts with.
QString opening(const char* key)
{
    // Cuts the language-2 wording at its first "%1", so the argument-filled error can be matched
    // with startsWith or contains. For example, "Lost: %1" gives "Lost: ".
    return text(key, 2).section(QStringLiteral("%1"), 0, 0);
}

} // namespace

class TestPictureStore : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<AnsweringPresenter> m_boxes;
    std::unique_ptr<TdmData> m_dm;

    static QList<PictureStoreResult>& collect(PictureStore& store, QList<PictureStoreResult>& into)
    {
        // The list is captured by reference, so it must outlive the store. Each test declares the
        // list before the store, so the list is destroyed after it. Using the store as the context
        // object ends the connection when the store goes.
        connect(&store, &PictureStore::finished, &store,
                [&into](const PictureStoreResult& r) { into << r; });
        return into;
    }
    static int count(TdmData& data, const QString& sql) { return data.GetScular(sql).toInt(); }
    int counter() const
    {
        // The counter holds the next key to hand out. The first test expects keys first, first+1
        // and first+2, and the counter to end at first+3.
        return count(*m_dm, QStringLiteral("select FMaxID from t_MaxID where FKey='ToothID'"));
    }

private slots:
    void init()
    {
        m_boxes = std::make_unique<AnsweringPresenter>();
        m_dm = std::make_unique<TdmData>(freshDatabase(m_dir));
        // Index 2 matches the 2 given to each PictureStore and to text(), so the expected wordings
        // match the reported ones.
        m_dm->FLanguageIndex = 2;
    }
    void cleanup()
    {
        m_dm.reset();
        m_boxes.reset();
    }

    // Requests are carried out in the order taken, each with the next key of the counter; a
    // frame becomes its BMP file and thumbnail on the store's thread, not on the caller's. The
    // worker's connection leaves the program's own in place and shows nothing.
    void storesInOrderOffTheCallersThread()
    {
        const int first = counter();
        QList<PictureStoreResult> results;
        PictureStore store(m_dm->location(), 2);
        collect(store, results);

        // Atomic because the frame callback writes it on the worker thread and the test reads it
        // here.
        std::atomic<QThread*> madeOn{nullptr};
        PictureStoreRequest fromFrame;
        fromFrame.patientId = 3;
        fromFrame.frame = [&madeOn] {
            madeOn = QThread::currentThread();
            QImage frame(320, 240, QImage::Format_RGB888);
            frame.fill(Qt::darkCyan);
            return frame;
        };
        PictureStoreRequest filed = bytesOf(3, Qt::red);
        filed.tooth = 36;
        const QList<quint64> tickets = {store.store(fromFrame), store.store(bytesOf(3, Qt::blue)),
                                        store.store(filed)};
        // store() returns at once, so all three requests are still outstanding before the wait.
        QCOMPARE(store.outstanding(), 3);
        QVERIFY(store.waitForAll(60000));
        QCOMPARE(store.outstanding(), 0);

        QCOMPARE(results.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(results[i].ok(), qPrintable(results[i].error));
            QCOMPARE(results[i].ticket, tickets[i]);
            QCOMPARE(results[i].key, first + i);
        }
        QCOMPARE(counter(), first + 3);
        QVERIFY(madeOn.load() != nullptr);
        QVERIFY(madeOn.load() != QThread::currentThread());

        ClientDataSet rows;
        DataSetProvider provider{*m_dm};
        rows.setProvider(&provider);
        m_dm->GetDataset(rows, QStringLiteral("select * from t_tooth order by FInterID"));
        QCOMPARE(rows.recordCount(), 3);
        QCOMPARE(rows.value("FPatientID").toInt(), 3);
        // Rows are ordered by key, so the first row is the frame request. A picture without a
        // tooth is expected at position 5, and the filed one at position 3.
        QCOMPARE(rows.value("FPositionIndex").toInt(), 5);
        QCOMPARE(rows.value("FFileExt").toString(), QStringLiteral(".bmp"));
        // The 320x240 frame was encoded to BMP on the worker, and its thumbnail has the fixed
        // thumbnail size.
        QCOMPARE(codec::decodeBmp(rows.value("FBigImage").toByteArray()).size(), QSize(320, 240));
        QCOMPARE(codec::decodeJpeg(rows.value("FSmallImage").toByteArray()).size(),
                 QSize(kThumbnailWidth, kThumbnailHeight));
        rows.last();
        QCOMPARE(rows.value("FPositionIndex").toInt(), 3);
        QCOMPARE(rows.value("FToothIndex").toInt(), 36);
        // Bytes handed in ready-made are stored unchanged.
        QCOMPARE(rows.value("FBigImage").toByteArray(), filed.bigImage);

        QCOMPARE(dmData, m_dm.get());
        QVERIFY(m_boxes->shown.isEmpty());
    }

    // A store that fails comes back with the engine's text and the request's bytes, leaves
    // nothing behind, and the next store works once the cause is gone.
    void failureComesBackAndNextStoreWorks_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("repair");
        QTest::addColumn<QString>("saying");
        QTest::newRow("counter missing")
            << "delete from t_MaxID where FKey='ToothID'"
            << "insert into t_MaxID (FKey, FMaxID) values ('ToothID', 1)"
            << opening("data.dmdata.missingCounter");
        QTest::newRow("key already taken")
            << "insert into t_tooth (FInterID, FPatientID, FPositionIndex) values (1, 99, 5)"
            << "delete from t_tooth" << text("data.dmdata.workstationConflict", 2);
    }
    void failureComesBackAndNextStoreWorks()
    {
        QFETCH(QString, damage);
        QFETCH(QString, repair);
        QFETCH(QString, saying);
        QVERIFY(m_dm->ExcSQL(damage));
        // Taken after the damage, so the conflicting row of the second case counts as already
        // there.
        const int rowsBefore = count(*m_dm, QStringLiteral("select count(*) from t_tooth"));
        QList<PictureStoreResult> results;
        PictureStore store(m_dm->location(), 2);
        collect(store, results);

        const PictureStoreRequest picture = bytesOf(1, Qt::green);
        store.store(picture);
        QVERIFY(store.waitForAll(60000));
        QCOMPARE(results.size(), 1);
        QVERIFY(!results[0].ok());
        // The bytes came ready-made, so the failure is not an encoding one.
        QVERIFY(!results[0].notEncoded);
        QVERIFY2(results[0].error.contains(saying), qPrintable(results[0].error));
        QCOMPARE(results[0].request.bigImage, picture.bigImage);
        QCOMPARE(count(*m_dm, QStringLiteral("select count(*) from t_tooth")), rowsBefore);

        QVERIFY(m_dm->ExcSQL(repair));
        store.store(results[0].request);
        QVERIFY(store.waitForAll(60000));
        QCOMPARE(results.size(), 2);
        QVERIFY2(results[1].ok(), qPrintable(results[1].error));
        // Exactly one patient-1 row. The conflicting row belonged to patient 99 and was deleted by
        // the repair.
        QCOMPARE(count(*m_dm, QStringLiteral("select count(*) from t_tooth where FPatientID=1")),
                 1);
        QVERIFY(m_boxes->shown.isEmpty());
    }

    // A frame that gives no picture is said so, and stores nothing.
    void emptyFrameIsNotEncoded()
    {
        QList<PictureStoreResult> results;
        PictureStore store(m_dm->location(), 2);
        collect(store, results);
        PictureStoreRequest r;
        r.patientId = 1;
        // A null QImage stands for a frame that yields no picture.
        r.frame = [] { return QImage(); };
        store.store(r);
        QVERIFY(store.waitForAll(60000));
        QCOMPARE(results.size(), 1);
        QVERIFY(results[0].notEncoded);
        QCOMPARE(count(*m_dm, QStringLiteral("select count(*) from t_tooth")), 0);
    }

    // The worker's connection to a server that went away: the store says so once, a store while
    // it is away is refused, and the first one after it is back connects again and stores.
    void lostServerIsToldAndConnectedAgain()
    {
        PrivateServer server;
        QVERIFY2(server.location().isServer(), qPrintable(server.log()));
        QList<PictureStoreResult> results;
        PictureStore store(server.location(), 2);
        collect(store, results);

        store.store(bytesOf(1, Qt::red));
        QVERIFY(store.waitForAll(60000));
        // The first store ran while the server was up, so the worker already holds a live
        // connection when it goes away.
        server.stop();
        store.store(bytesOf(1, Qt::green));
        // The first store after the stop finds the connection lost. The second is refused while
        // the server is away.
        QVERIFY(store.waitForAll(60000));
        store.store(bytesOf(1, Qt::blue));
        QVERIFY(store.waitForAll(60000));
        QVERIFY2(server.start(), qPrintable(server.log()));
        store.store(bytesOf(1, Qt::yellow));
        QVERIFY(store.waitForAll(60000));

        QCOMPARE(results.size(), 4);
        QVERIFY2(results[0].ok(), qPrintable(results[0].error));
        QVERIFY2(results[1].error.startsWith(opening("data.dmdata.connectionLost")),
                 qPrintable(results[1].error));
        QVERIFY2(results[2].error.startsWith(opening("data.dmdata.serverAway")),
                 qPrintable(results[2].error));
        QVERIFY2(results[3].ok(), qPrintable(results[3].error));
        // Neither failed store used a key, so the key after restarting follows directly on the
        // first one.
        QCOMPARE(results[3].key, results[0].key + 1);
        QVERIFY(m_boxes->shown.isEmpty());
    }
};

QTEST_MAIN(TestPictureStore)
#include "tst_picturestore.moc"
