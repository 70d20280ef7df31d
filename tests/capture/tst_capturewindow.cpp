/*
 * Qt Test suite for the still-capture window (TfrmCapPictureStill). The window is built with a
 * scripted hand-piece, two test-pattern cameras and a receiver standing in for the archive, and a
 * fresh database is made for each test. Helpers call the window's timer slots by hand: Timer1Timer
 * polls the hand-piece, and Timer2Timer counts the delay before a picture is taken. The tests
 * check the rows stored in t_tooth, the ToothID counter and the notices posted to the receiver.
 * Some tests hold the counter, damage the database or stop a private server to make stores wait or
 * fail, then check pending pictures, message boxes and closing. Others exercise recording mode,
 * the AVI file it writes and the player.
 */
#include "appstate.h"
#include "cappicturestill.h"
#include "dmdata.h"
#include "fakehandpiece.h"
#include "imagecodec.h"
#include "takepicture.h"
#include "testpatterncamera.h"
#include "testutils.h"
#include "texts.h"
#include "videopipeline.h"
#include "videowindow.h"
#include "windowmessages.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QtEndian>
#include <memory>

namespace {

// What the test controls of the hand-piece and what it saw.
struct HandpieceState
{
    // Result of InitEquipment; missingHandpiece sets 0 to make the hand-piece report itself
    // absent.
    int init = 1;
    // What address 133 reads; 0xFF reads as released.
    int reading = 0xFF;
    QString reason;
    int reads = 0;
    int closes = 0;
    int videoStarts = 0;
};

class ScriptedHandpiece : public Equipment
{
public:
    explicit ScriptedHandpiece(HandpieceState& state) : m_state(state) {}
    int InitEquipment() override { return m_state.init; }
    int ReadFromEquipment(int address) override
    {
        ++m_state.reads;
        // Only address 133 is scripted; any other address reads as released.
        return address == 133 ? m_state.reading : 0xFF;
    }
    int CloseEquipment() override
    {
        ++m_state.closes;
        return 0;
    }
    void videoStarted() override { ++m_state.videoStarts; }
    QString failureReason(int) const override { return m_state.reason; }

private:
    // Held by reference, so the test's HandpieceState must outlive every window; init() resets it
    // by assignment, which keeps the reference valid.
    HandpieceState& m_state;
};

// Stands for the archive: keeps the image notices it receives.
class NoticeReceiver : public QWidget
{
public:
    QList<long long> keys;

protected:
    bool event(QEvent* e) override
    {
        // WM_IMAGES_CHANGED is the window's custom event type; its wParam carries the key of the
        // stored picture.
        if (int(e->type()) == WM_IMAGES_CHANGED) {
            keys << static_cast<MessageEvent*>(e)->wParam;
            return true;
        }
        return QWidget::event(e);
    }
};

// A box that stays open for a while: the first one shown keeps the event loop running for
// three periods of the delay timer, as a user reading it would. Boxes opened meanwhile count.
class OpenBoxPresenter : public AnsweringPresenter
{
public:
    QMessageBox::StandardButton present(const MessageRequest& request) override
    {
        // Depth counts boxes nested inside an open box; deepest keeps the highest depth seen, so 1
        // means no box opened while another was open.
        ++m_depth;
        deepest = qMax(deepest, m_depth);
        const QMessageBox::StandardButton answer = AnsweringPresenter::present(request);
        // Only the outermost box waits; qWait runs the event loop, so the window's timers fire
        // meanwhile.
        if (m_depth == 1)
            QTest::qWait(1500);
        --m_depth;
        return answer;
    }
    int deepest = 0;

private:
    int m_depth = 0;
};

// The facts of a RIFF AVI file that matter here.
struct AviFacts
{
    bool valid = false;
    int totalFrames = -1;
    int width = 0;
    int height = 0;
    int bitCount = 0;
    int compression = -1;
    int frameChunks = 0;
};

AviFacts readAvi(const QString& path)
{
    AviFacts facts;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return facts;
    const QByteArray b = f.readAll();
    const auto u32 = [&b](qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); };
    // A RIFF file with form type "AVI " at offset 8; anything else leaves valid false.
    if (b.size() < 12 || !b.startsWith("RIFF") || b.mid(8, 4) != "AVI ")
        return facts;
    // The first occurrence of each chunk id is taken instead of walking the chunk tree.
    const qsizetype avih = b.indexOf("avih");
    const qsizetype strf = b.indexOf("strf");
    const qsizetype movi = b.indexOf("movi");
    if (avih < 0 || strf < 0 || movi < 0)
        return facts;
    // The chunk data starts 8 bytes after its id; in the main AVI header the total frame count is
    // the fifth 32-bit field, at offset 16.
    facts.totalFrames = int(u32(avih + 8 + 16));
    // The stream format is a bitmap info header: width at 4, height at 8 (signed, negative for
    // top-down rows), bit count at 14, compression at 16.
    facts.width = int(u32(strf + 8 + 4));
    facts.height = int(qint32(u32(strf + 8 + 8)));
    facts.bitCount = qFromLittleEndian<quint16>(b.constData() + strf + 8 + 14);
    facts.compression = int(u32(strf + 8 + 16));
    // The size field before "movi" counts from "movi" itself, so the list ends at movi + size.
    const qsizetype moviEnd = movi - 4 + qsizetype(u32(movi - 4)) + 4;
    for (qsizetype at = movi + 4; at + 8 <= qMin(moviEnd, b.size());) {
        const QByteArray id = b.mid(at, 4);
        const qsizetype size = u32(at + 4);
        // Frame chunks of stream 0, uncompressed ("db") or compressed ("dc").
        if (id == "00db" || id == "00dc")
            ++facts.frameChunks;
        // Each chunk is an 8-byte header plus data padded to an even length.
        at += 8 + size + (size & 1);
    }
    facts.valid = true;
    return facts;
}

QList<TestPatternCamera> twoCameras()
{
    TestPatternCamera first;
    // With a description set, the list entry shows it; the second camera has none, so its friendly
    // name shows.
    first.description = QStringLiteral("Intraoral camera");
    first.friendlyName = QStringLiteral("USB Video Device");
    first.path = QStringLiteral("/dev/video0");
    first.width = 320;
    first.height = 240;
    first.pattern = QStringLiteral("ball");
    TestPatternCamera second;
    second.friendlyName = QStringLiteral("Second camera");
    second.path = QStringLiteral("/dev/video2");
    second.width = 176;
    second.height = 144;
    return {first, second};
}

} // namespace

class TestCaptureWindow : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<AnsweringPresenter> m_boxes;
    std::unique_ptr<TdmData> m_dm;
    HandpieceState m_hand;
    NoticeReceiver m_archive;

    std::unique_ptr<TfrmCapPictureStill> open(int patient = 1, bool withHandpiece = true,
                                              TdmData* data = nullptr)
    {
        // Without a hand-piece the window gets no equipment, the case noHandpieceLibrary checks.
        std::unique_ptr<Equipment> equipment;
        if (withHandpiece)
            equipment = std::make_unique<ScriptedHandpiece>(m_hand);
        // data lets a test open the window on another database, such as the private server's.
        auto w = std::make_unique<TfrmCapPictureStill>(
            data ? *data : *m_dm, &m_archive, patient, std::move(equipment),
            std::make_unique<TestPatternDevices>(twoCameras()));
        w->show();
        return w;
    }
    static QComboBox* devices(TfrmCapPictureStill& w)
    {
        return w.findChild<QComboBox*>(QStringLiteral("cbInputDev"));
    }
    // Picks a camera and waits until its still branch holds a frame.
    static QImage pick(TfrmCapPictureStill& w, int index)
    {
        devices(w)->setCurrentIndex(index);
        QImage frame;
        // QTRY_VERIFY returns from the enclosing function on failure, which needs a void function,
        // hence the lambda; it waits up to 10 seconds for a still frame.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(w.FilterGraph1->grabStill(frame), 10000); }();
        return frame;
    }
    void press(TfrmCapPictureStill& w)
    {
        // One poll reads pressed and the reading then returns to released, so the next poll does
        // not press again.
        m_hand.reading = 0x7F;
        w.Timer1Timer();
        m_hand.reading = 0xFF;
    }
    static void ticks(TfrmCapPictureStill& w, int n)
    {
        // Five ticks take the picture: onePressOnePicture shows nothing stored after four and the
        // picture after the fifth.
        for (int i = 0; i < n; ++i)
            w.Timer2Timer();
    }
    // Until the window's pictures are stored or one failed (the bound only keeps a hung store
    // from hanging the test).
    static bool settled(TfrmCapPictureStill& w) { return w.waitForStores(60000); }
    int pictureCount() const
    {
        return m_dm->GetScular(QStringLiteral("select count(*) from t_tooth")).toInt();
    }
    int counter() const
    {
        // The next key to hand out: the stored picture gets the value read before it, and the
        // counter moves on by one.
        return m_dm->GetScular(QStringLiteral("select FMaxID from t_MaxID where FKey='ToothID'"))
            .toInt();
    }
    static QAction* sizeItem(TfrmCapPictureStill& w, const char* name)
    {
        return w.findChild<QAction*>(QString::fromLatin1(name));
    }
    static QStringList checkedVisibleItems(TfrmCapPictureStill& w)
    {
        QStringList names;
        // Hidden items are left out, so a stored size whose item is hidden checks as no item.
        for (QAction* a : w.findChild<QMenu*>(QStringLiteral("PopupMenu1"))->actions())
            if (a->isVisible() && a->isChecked())
                names << a->objectName();
        return names;
    }
    static QWidget* child(TfrmCapPictureStill& w, const char* name)
    {
        return w.findChild<QWidget*>(QString::fromLatin1(name));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Set before any window opens, so recordings go to the temporary directory.
        TfrmCapPictureStill::setRecordingDirectory(m_dir.path());
    }
    void init()
    {
        m_boxes = std::make_unique<AnsweringPresenter>();
        // A fresh database for each test, with English as its language.
        m_dm = std::make_unique<TdmData>(freshDatabase(m_dir));
        m_dm->FLanguageIndex = 2;
        m_hand = HandpieceState();
        // Lets still-queued events of the previous test be handled before the notice list is
        // cleared.
        QCoreApplication::processEvents();
        m_archive.keys.clear();
        QFile::remove(TfrmCapPictureStill::recordingFile());
    }
    void cleanup()
    {
        // The database goes before the presenter.
        m_dm.reset();
        m_boxes.reset();
    }

    void captions_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("chinese") << 1 << QStringList{"采样", "关闭",     "视频源：",
                                                     "尺寸", "拍照模式", "录像模式"};
        QTest::newRow("english") << 2 << QStringList{"Sampling", "Close",      "Input Source:",
                                                     "Size",     "Photograph", "Recording"};
        // Language 0 shows the texts the window was designed with.
        QTest::newRow("design texts")
            << 0 << QStringList{"拍摄", "关闭", "视频源:", "尺寸", "拍摄模式", "录像模式"};
    }
    void captions()
    {
        QFETCH(int, language);
        QFETCH(QStringList, texts);
        m_dm->FLanguageIndex = language;
        auto w = open();
        QCOMPARE(w->windowTitle(), texts[0]);
        QCOMPARE(w->findChild<CaptionPanel*>("pnlClose")->caption(), texts[1]);
        QCOMPARE(w->findChild<QLabel*>("Label1")->text(), texts[2]);
        QCOMPARE(w->findChild<QPushButton*>("RzMenuButton1")->text(), texts[3]);
        QCOMPARE(w->findChild<QRadioButton*>("rgRecordModeItem0")->text(), texts[4]);
        QCOMPARE(w->findChild<QRadioButton*>("rgRecordModeItem1")->text(), texts[5]);
    }

    void opensWithoutVideo()
    {
        auto w = open();
        QCOMPARE(devices(*w)->count(), 2);
        QCOMPARE(devices(*w)->itemText(0), QStringLiteral("Intraoral camera"));
        QCOMPARE(devices(*w)->itemText(1), QStringLiteral("Second camera"));
        // No camera is chosen on opening, so no video runs, while hand-piece polling (Timer1)
        // already does.
        QCOMPARE(devices(*w)->currentIndex(), -1);
        QVERIFY(!w->FilterGraph1->isActive());
        QVERIFY(!child(*w, "btnRecord")->isEnabled());
        QVERIFY(!child(*w, "btnStop")->isEnabled());
        QVERIFY(!child(*w, "MediaPlayer1")->isEnabled());
        QVERIFY(w->Timer1->isActive());
        QVERIFY(!w->Timer2->isActive());
        QVERIFY(m_boxes->shown.isEmpty());
        QCOMPARE(w->recordModeIndex(), 0);
    }

    // The list entry shows the description when there is one, else the name; entry i opens
    // camera i.
    void pickingADeviceOpensIt()
    {
        auto w = open();
        // Camera 1 is 176x144 and camera 0 is 320x240; the preview draws at 640x512, the size
        // stored mode 10 gives.
        QCOMPARE(pick(*w, 1).size(), QSize(176, 144));
        QCOMPARE(pick(*w, 0).size(), QSize(320, 240));
        QTRY_VERIFY(!w->VideoWindow1->frame().isNull());
        QCOMPARE(w->VideoWindow1->frame().size(), QSize(640, 512));
        // The hand-piece is told once video has started.
        QTRY_VERIFY(m_hand.videoStarts >= 1);
    }

    void devicesSharingAPathAreOne()
    {
        QList<VideoDevice> list;
        const auto add = [&list](const char* name, const char* path) {
            VideoDevice d;
            d.friendlyName = QString::fromUtf8(name);
            d.path = QString::fromUtf8(path);
            list << d;
        };
        add("pipewire cam", "/dev/video0");
        add("v4l2 cam", "/dev/video0");
        add("other", "/dev/video2");
        add("no path 1", "");
        add("no path 2", "");
        QStringList names;
        for (const VideoDevice& d : uniqueByPath(list))
            names << d.entryText();
        // Of two entries with the same path only the first is kept; entries with no path are never
        // merged.
        QCOMPARE(names, (QStringList{"pipewire cam", "other", "no path 1", "no path 2"}));
    }

    void storedSizes_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QSize>("video");
        QTest::addColumn<QStringList>("checked");
        // The rows fit width 64 × N and height 51.2 × N rounded: 8 gives 512x409.6, so 512x410,
        // and 7 gives 448x358.4, so 448x358.
        QTest::newRow("8") << QVariant(8) << QSize(512, 410) << QStringList{"N512x4101"};
        QTest::newRow("6") << QVariant(6) << QSize(384, 307) << QStringList{"N384x3081"};
        // Size 3 has a hidden item and 7 has none, so no visible item is checked.
        QTest::newRow("3, hidden item") << QVariant(3) << QSize(192, 154) << QStringList{};
        QTest::newRow("10") << QVariant(10) << QSize(640, 512) << QStringList{"N640x5121"};
        QTest::newRow("7, no item") << QVariant(7) << QSize(448, 358) << QStringList{};
        QTest::newRow("null reads as 8")
            << QVariant(QMetaType(QMetaType::Int)) << QSize(512, 410) << QStringList{"N512x4101"};
    }
    void storedSizes()
    {
        QFETCH(QVariant, stored);
        QFETCH(QSize, video);
        QFETCH(QStringList, checked);
        m_dm->ExcSQL(QStringLiteral("update T_ZOOMIMAGE set FVIDEOSIZEMODE=? where FInterID=1"),
                     {stored});
        auto w = open();
        QCOMPARE(w->VideoWindow1->size(), video);
        // Never narrower than the bars' controls need.
        const int bars =
            qMax(w->Panel1->minimumSizeHint().width(), w->Panel3->minimumSizeHint().width());
        // The window is the video plus 12 wide (at least the width the bars need) and plus 88
        // high.
        QCOMPARE(w->size(), QSize(qMax(video.width() + 12, bars), video.height() + 88));
        QVERIFY(w->Panel3->width() >= w->Panel3->minimumSizeHint().width());
        // The video is centred across Panel2 within a pixel, 6 pixels from the top.
        const int left = (w->Panel2->width() - video.width()) / 2;
        QVERIFY(qAbs(w->VideoWindow1->x() - left) <= 1);
        QCOMPARE(w->VideoWindow1->y(), 6);
        QCOMPARE(checkedVisibleItems(*w), checked);
        QVERIFY(m_boxes->shown.isEmpty());
    }

    void chosenSizeIsStoredAndRestored()
    {
        {
            auto w = open();
            pick(*w, 0);
            // The item for 256x205 is stored as mode 4, which 64 × 4 and 51.2 × 4 bear out.
            sizeItem(*w, "N256x2051")->trigger();
            QCOMPARE(w->VideoWindow1->size(), QSize(256, 205));
            QCOMPARE(checkedVisibleItems(*w), QStringList{"N256x2051"});
            QCOMPARE(
                m_dm->GetScular("select FVIDEOSIZEMODE from T_ZOOMIMAGE where FInterID=1").toInt(),
                4);
            // The preview follows the new size.
            QTRY_COMPARE(w->VideoWindow1->frame().size(), QSize(256, 205));
            w->close();
        }
        // A new window reads the stored mode back.
        auto again = open();
        QCOMPARE(again->VideoWindow1->size(), QSize(256, 205));
        QCOMPARE(checkedVisibleItems(*again), QStringList{"N256x2051"});
    }

    void recordTime_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        // Hours, minutes and seconds without padding: 3725 = 1 × 3600 + 2 × 60 + 5.
        QTest::newRow("3725") << 3725 << "1:2:5";
        QTest::newRow("5") << 5 << "0:0:5";
        QTest::newRow("0") << 0 << "0:0:0";
        QTest::newRow("3600") << 3600 << "1:0:0";
    }
    void recordTime()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(TfrmCapPictureStill::FormatRecordTime(seconds), text);
    }

    void onePressOnePicture_data()
    {
        QTest::addColumn<int>("patient");
        QTest::newRow("patient") << 1;
        // Patient 0 is the observation room; the stored row keeps whichever patient the window was
        // opened for.
        QTest::newRow("observation room") << 0;
    }
    void onePressOnePicture()
    {
        QFETCH(int, patient);
        auto w = open(patient);
        pick(*w, 0);
        const int before = counter();
        press(*w);
        // The press starts the delay timer; the picture is taken on the fifth tick, which also
        // stops the timer and resets its tick count.
        QVERIFY(w->Timer2->isActive());
        ticks(*w, 4);
        QCOMPARE(pictureCount(), 0);
        ticks(*w, 1);
        QVERIFY(!w->Timer2->isActive());
        QCOMPARE(w->Timer2RunTimes, 0);
        QVERIFY(settled(*w));
        QCOMPARE(pictureCount(), 1);
        QCOMPARE(counter(), before + 1);

        ClientDataSet rows;
        DataSetProvider provider{*dmData};
        rows.setProvider(&provider);
        m_dm->GetDataset(rows, QStringLiteral("select * from t_tooth"));
        QCOMPARE(rows.value("FInterID").toInt(), before);
        QCOMPARE(rows.value("FPatientID").toInt(), patient);
        // The stored row has position 5, the full picture as BMP at the camera's 320x240, a
        // 192x154 JPEG thumbnail and today's date at midnight.
        QCOMPARE(rows.value("FPositionIndex").toInt(), 5);
        QCOMPARE(rows.value("FFileExt").toString(), QStringLiteral(".bmp"));
        QCOMPARE(rows.value("FSmallFileExt").toString(), QStringLiteral(".jpg"));
        QVERIFY(rows.value("FToothIndex").isNull());
        QVERIFY(rows.value("FMemo").isNull());
        QCOMPARE(rows.value("FDate").toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
        const QImage big = codec::decodeBmp(rows.value("FBigImage").toByteArray());
        QCOMPARE(big.size(), QSize(320, 240));
        const QImage small = codec::decodeJpeg(rows.value("FSmallImage").toByteArray());
        QCOMPARE(small.size(), QSize(192, 154));

        QTRY_COMPARE(m_archive.keys, QList<long long>{before});
        QVERIFY(m_boxes->shown.isEmpty());
    }

    // A store that fails is rolled back whole: no row, no counter step, no notice, the
    // engine's text in a plain box; the picture is kept, and the next press stores it before
    // its own picture.
    void failedStoreKeepsNothing_data()
    {
        QTest::addColumn<QString>("damage");
        // A row at key 1 makes the insert collide; the second row removes the counter the store
        // needs.
        QTest::newRow("key already taken")
            << "insert into t_tooth (FInterID, FPatientID, FPositionIndex) values (1, 99, 5)";
        QTest::newRow("counter missing") << "delete from t_MaxID where FKey='ToothID'";
    }
    void failedStoreKeepsNothing()
    {
        QFETCH(QString, damage);
        QVERIFY(m_dm->ExcSQL(damage));
        const int rowsBefore = pictureCount();
        const QVariant counterBefore =
            m_dm->GetScular(QStringLiteral("select FMaxID from t_MaxID where FKey='ToothID'"));
        auto w = open();
        pick(*w, 0);
        // Takes a picture at once, bypassing the press and delay.
        QVERIFY(w->HarewareTakePicture());
        QVERIFY(settled(*w));
        QCOMPARE(pictureCount(), rowsBefore);
        QCOMPARE(m_dm->GetScular(QStringLiteral("select FMaxID from t_MaxID where FKey='ToothID'")),
                 counterBefore);
        QVERIFY(m_archive.keys.isEmpty());
        QCOMPARE(m_boxes->shown.size(), 1);
        QCOMPARE(m_boxes->shown[0].kind, MessageRequest::Plain);
        QVERIFY(m_boxes->shown[0].text.startsWith(
            text("capture.cappicturestill.pictureKept", m_dm->FLanguageIndex)));
        // The failed picture stays pending in the window.
        QCOMPARE(w->pendingPictureCount(), 1);
        // The window goes on working once the cause is gone.
        m_dm->ExcSQL(QStringLiteral("delete from t_tooth"));
        m_dm->ExcSQL(QStringLiteral("delete from t_MaxID where FKey='ToothID'"));
        // With the counter back at 5, the kept picture is stored first as 5 and the new one as 6,
        // and no further box appears.
        m_dm->ExcSQL(QStringLiteral("insert into t_MaxID (FKey, FMaxID) values ('ToothID', 5)"));
        QVERIFY(w->HarewareTakePicture());
        QVERIFY(settled(*w));
        QCOMPARE(pictureCount(), 2);
        QCOMPARE(w->pendingPictureCount(), 0);
        QTRY_COMPARE(m_archive.keys, (QList<long long>{5, 6}));
        QCOMPARE(m_boxes->shown.size(), 1);
    }

    // A press while a store runs (held up by another workstation's save) is queued behind it:
    // exactly one more picture, in the order taken, each announced once.
    void pressDuringStoreQueuesOnePicture()
    {
        auto w = open();
        pick(*w, 0);
        const int before = counter();
        // A hold of -1 keeps the counter locked until release(); a positive value, as in
        // closingDuringStoreKeepsThePicture, lets go on its own.
        CounterHold hold(m_dm->location(), -1);
        QVERIFY(hold.held());
        press(*w);
        ticks(*w, 5);
        QVERIFY(w->storeRunning());
        // False here means the store is still waiting, not that it failed.
        QVERIFY(!w->waitForStores(300)); // held up, not failed
        press(*w);
        ticks(*w, 5);
        // The running picture and the queued one both count as pending.
        QCOMPARE(w->pendingPictureCount(), 2);
        hold.release();
        QVERIFY(settled(*w));
        QCOMPARE(w->pendingPictureCount(), 0);
        // Destroying the window first shows the counts below do not rely on the window still
        // running.
        w.reset(); // nothing the window asked for is left running
        QCOMPARE(pictureCount(), 2);
        QCOMPARE(counter(), before + 2);
        QTRY_COMPARE(m_archive.keys, (QList<long long>{before, before + 1}));
        QVERIFY(m_boxes->shown.isEmpty());
    }

    // Closing while a picture is being stored waits for it; when the store outlasts the wait
    // the window says so through the error box and stays open with the picture, which is
    // stored and announced all the same.
    void closingDuringStoreKeepsThePicture_data()
    {
        QTest::addColumn<bool>("outlastsWait");
        QTest::newRow("store ends while closing") << false;
        QTest::newRow("store outlasts the wait") << true;
    }
    void closingDuringStoreKeepsThePicture()
    {
        QFETCH(bool, outlastsWait);
        auto w = open();
        pick(*w, 0);
        const int before = counter();
        // 300 ms with no forced release lets the store end while close waits; -1 with closeWaitMs
        // 300 makes the store outlast the wait.
        CounterHold hold(m_dm->location(), outlastsWait ? -1 : 300);
        QVERIFY(hold.held());
        if (outlastsWait)
            w->closeWaitMs = 300;
        press(*w);
        ticks(*w, 5);
        QVERIFY(w->storeRunning());
        QTest::mouseClick(child(*w, "pnlClose"), Qt::LeftButton);
        if (outlastsWait) {
            QVERIFY(w->isVisible());
            QCOMPARE(m_boxes->shown.size(), 1);
            QCOMPARE(m_boxes->shown[0].kind, MessageRequest::Error);
            // The error text carries the number of pictures not yet stored, here 1.
            QCOMPARE(m_boxes->shown[0].text,
                     text("capture.cappicturestill.storeStillRunning", 2).arg(1));
            QCOMPARE(w->pendingPictureCount(), 1);
            // The hand-piece is not closed while the window stays open.
            QCOMPARE(m_hand.closes, 0);
            hold.release();
            QVERIFY(settled(*w));
            // Once the store is done the close goes through without another box.
            QTest::mouseClick(child(*w, "pnlClose"), Qt::LeftButton);
            QCOMPARE(m_boxes->shown.size(), 1);
        } else {
            QVERIFY(m_boxes->shown.isEmpty());
        }
        QVERIFY(!w->isVisible());
        QCOMPARE(m_hand.closes, 1);
        QCOMPARE(pictureCount(), 1);
        QCOMPARE(counter(), before + 1);
        QTRY_COMPARE(m_archive.keys, QList<long long>{before});
    }

    // Pictures that cannot be stored (the counter refused, the server gone) stay in the window
    // in the order they were taken, with one message; a later try stores each once, and the
    // window does not close on them without asking.
    void unstoredPicturesAreKept_data()
    {
        QTest::addColumn<bool>("serverStops");
        QTest::newRow("counter missing, then back") << false;
        QTest::newRow("server stopped") << true;
    }
    void unstoredPicturesAreKept()
    {
        QFETCH(bool, serverStops);
        std::unique_ptr<PrivateServer> server;
        std::unique_ptr<TdmData> remote;
        if (serverStops) {
            server = std::make_unique<PrivateServer>();
            // The private server must be running before the remote database opens on it; its log
            // explains a failed start.
            QVERIFY2(server->location().isServer(), qPrintable(server->log()));
            remote = std::make_unique<TdmData>(server->location());
            QVERIFY(remote->isConnected());
            remote->FLanguageIndex = 2;
        } else {
            QVERIFY(m_dm->ExcSQL("delete from t_MaxID where FKey='ToothID'"));
        }
        auto w = open(1, true, remote.get());
        pick(*w, 0);
        // The server stops after the camera is open, so only the stores fail.
        if (server)
            server->stop();
        QVERIFY(w->HarewareTakePicture());
        QVERIFY(w->HarewareTakePicture());
        QVERIFY(settled(*w));
        QCOMPARE(w->pendingPictureCount(), 2);
        // Both pictures stay pending, a retry timer runs, and one box covers both.
        QVERIFY(w->TimerStorePending->isActive());
        QCOMPARE(m_boxes->shown.size(), 1);
        QVERIFY(m_archive.keys.isEmpty());

        if (!serverStops) {
            // With the counter back at 7, the two pictures become keys 7 and 8 in the order taken
            // and the counter moves on to 9.
            QVERIFY(m_dm->ExcSQL("insert into t_MaxID (FKey, FMaxID) values ('ToothID', 7)"));
            w->StorePendingPictures(); // what the timer runs
            QVERIFY(settled(*w));
            QCOMPARE(w->pendingPictureCount(), 0);
            QCOMPARE(pictureCount(), 2);
            QCOMPARE(counter(), 9);
            QVERIFY(!w->TimerStorePending->isActive());
            QTRY_COMPARE(m_archive.keys, (QList<long long>{7, 8}));
            // Returns 0 with nothing pending, so no picture is stored twice.
            QCOMPARE(w->StorePendingPictures(), 0); // nothing stored twice
            QVERIFY(settled(*w));
            QCOMPARE(pictureCount(), 2);
            w->close();
            QVERIFY(!w->isVisible());
            QCOMPARE(m_boxes->shown.size(), 1);
            return;
        }
        // Closing asks first; No keeps the window and its pictures.
        m_boxes->answers = {QMessageBox::No, QMessageBox::Yes};
        w->close();
        QCOMPARE(m_boxes->shown.size(), 2);
        QCOMPARE(m_boxes->shown[1].kind, MessageRequest::ConfirmWarning);
        // The question names the 2 unstored pictures.
        QVERIFY(m_boxes->shown[1].text.contains(QLatin1String("2")));
        QVERIFY(w->isVisible());
        QCOMPARE(w->pendingPictureCount(), 2);
        w->close();
        QCOMPARE(m_boxes->shown.size(), 3);
        QVERIFY(!w->isVisible());
        // Closing with Yes stops the retry timer and the video.
        QVERIFY(!w->TimerStorePending->isActive());
        QVERIFY(!w->FilterGraph1->isActive());
    }

    // A failing store shows its box once; while the box is open its event loop runs the
    // window's timers, and the press must not turn into further attempts from there.
    void failedStoreOneBoxPerPress()
    {
        QVERIFY(m_dm->ExcSQL(
            "insert into t_tooth (FInterID, FPatientID, FPositionIndex) values (1, 99, 5)"));
        OpenBoxPresenter boxes;
        auto w = open();
        pick(*w, 0);
        press(*w); // the real delay timer runs from here
        ticks(*w, 5);
        QVERIFY(settled(*w));
        QCOMPARE(boxes.shown.size(), 1);
        // Depth 1 shows no further box opened while the first one was showing.
        QCOMPARE(boxes.deepest, 1);
        QVERIFY(!w->Timer2->isActive());
        QCOMPARE(pictureCount(), 1);
        QVERIFY(m_archive.keys.isEmpty());
    }

    // The program's own list holds only what the device monitor reports: no test pattern.
    void programListsOnlyMonitoredCameras()
    {
        const QList<VideoDevice> monitored = MonitorDeviceSource().devices();
        TfrmCapPictureStill w(*m_dm, &m_archive, 1);
        w.show();
        // Without a device source argument the window lists the monitor's cameras, entry for
        // entry.
        QCOMPARE(devices(w)->count(), monitored.size());
        for (int i = 0; i < monitored.size(); ++i)
            QCOMPARE(devices(w)->itemText(i), monitored[i].entryText());
        QCOMPARE(devices(w)->currentIndex(), -1);
        QVERIFY(!w.FilterGraph1->isActive());
        w.close();
    }

    void readings_data()
    {
        QTest::addColumn<int>("reading");
        QTest::addColumn<bool>("pressed");
        // The rows agree with bit 7 of the low byte meaning released: 0x7F and 0x00 read as
        // pressed, 0x80 and 0xFF as not, whatever the upper bytes hold.
        QTest::newRow("0x7F") << 0x7F << true;
        QTest::newRow("0x00") << 0x00 << true;
        QTest::newRow("0x80") << 0x80 << false;
        QTest::newRow("0xFF") << 0xFF << false;
        QTest::newRow("upper bytes set, 0x7F") << int(0xFFFFFF7Fu) << true;
        QTest::newRow("upper bytes clear, 0x80") << 0x12340080 << false;
    }
    void readings()
    {
        QFETCH(int, reading);
        QFETCH(bool, pressed);
        auto w = open();
        // Presetting 3 shows a press resetting the tick count to 0 and a non-press leaving it
        // alone.
        w->Timer2RunTimes = 3;
        m_hand.reading = reading;
        w->Timer1Timer();
        QCOMPARE(w->Timer2->isActive(), pressed);
        QCOMPARE(w->Timer2RunTimes, pressed ? 0 : 3);
        // Polling goes on either way.
        QVERIFY(w->Timer1->isActive());
    }

    void pressDuringDelayGivesOnePicture()
    {
        auto w = open();
        pick(*w, 0);
        press(*w);
        ticks(*w, 3);
        // A second press after three ticks restarts the count at 0, so five more ticks are needed
        // and only one picture results.
        press(*w);
        QCOMPARE(w->Timer2RunTimes, 0);
        ticks(*w, 4);
        QCOMPARE(pictureCount(), 0);
        ticks(*w, 1);
        QVERIFY(settled(*w));
        QCOMPARE(pictureCount(), 1);
        QVERIFY(!w->Timer2->isActive());
    }

    void pressWithoutFrameStoresNothing()
    {
        auto w = open();
        press(*w);
        ticks(*w, 5);
        // With no camera picked there is no frame to take.
        QVERIFY(!w->HarewareTakePicture());
        // After stop the still branch is gone as well.
        pick(*w, 0);
        w->setRecordModeIndex(1);
        // Recording mode then stop; a press afterwards stores nothing.
        w->btnStopClick();
        press(*w);
        ticks(*w, 5);
        QCoreApplication::processEvents();
        QCOMPARE(pictureCount(), 0);
        QVERIFY(m_archive.keys.isEmpty());
        QVERIFY(m_boxes->shown.isEmpty());
    }

    void missingHandpiece_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("text");
        QTest::newRow("chinese") << 1 << QString() << QStringLiteral("没有发现配套的摄像头!");
        QTest::newRow("english") << 2 << QString() << "The Matching Camera not found!";
        // Language 0 has no text for this box, so it is shown empty.
        QTest::newRow("other language") << 0 << QString() << QString();
        // A reason from the hand-piece replaces the language text.
        QTest::newRow("reason given") << 2 << "No permission for /dev/input/event3"
                                      << "No permission for /dev/input/event3";
    }
    void missingHandpiece()
    {
        QFETCH(int, language);
        QFETCH(QString, reason);
        QFETCH(QString, text);
        m_dm->FLanguageIndex = language;
        m_hand.init = 0;
        m_hand.reason = reason;
        auto w = open();
        QCOMPARE(m_boxes->texts(), QStringList{text});
        QCOMPARE(m_boxes->shown[0].kind, MessageRequest::Plain);
        // A hand-piece that fails to start is not polled.
        QVERIFY(!w->Timer1->isActive());
        // The window works all the same, and photograph mode polls again.
        pick(*w, 0);
        w->setRecordModeIndex(1);
        // Switching to recording and back to photograph starts polling again.
        w->setRecordModeIndex(0);
        QVERIFY(w->Timer1->isActive());
    }

    void noHandpieceLibrary()
    {
        auto w = open(1, false);
        QCOMPARE(m_boxes->texts(), QStringList{"The Matching Camera not found!"});
        QVERIFY(!w->Timer1->isActive());
        // With no equipment a poll reads as not pressed and starts no delay.
        w->Timer1Timer(); // polling nothing reads as not pressed
        QVERIFY(!w->Timer2->isActive());
    }

    // The vendor library path end to end: the fake hand-piece library loaded by name.
    void sharedLibraryHandpiece()
    {
        // The environment variable names the library that openEquipment loads.
        qputenv("QB_HANDPIECE_LIBRARY", FAKE_HANDPIECE_LIBRARY);
        FakeHandpiece fake(QStringLiteral(FAKE_HANDPIECE_LIBRARY));
        QVERIFY2(fake.isLoaded(), qPrintable(fake.errorString()));
        fake.reset();
        {
            auto w = std::make_unique<TfrmCapPictureStill>(
                *m_dm, &m_archive, 1, openEquipment(),
                std::make_unique<TestPatternDevices>(twoCameras()));
            w->show();
            QVERIFY(m_boxes->shown.isEmpty());
            QCOMPARE(fake.callCount("InitEquipment"), 1);
            pick(*w, 0);
            // One pressed reading is queued; the next poll reads released.
            fake.queueReading(0x7F);
            w->Timer1Timer();
            // The poll reads address 133, the address ScriptedHandpiece also answers.
            QCOMPARE(fake.lastAddress(), 133);
            w->Timer1Timer(); // released
            ticks(*w, 5);
            QVERIFY(settled(*w));
            QCOMPARE(pictureCount(), 1);
            w->close();
            QCOMPARE(fake.callCount("CloseEquipment"), 1);
        }
        fake.reset();
        // An init result of 0 makes the loaded hand-piece report itself missing.
        fake.setInitResult(0);
        {
            auto w = std::make_unique<TfrmCapPictureStill>(
                *m_dm, &m_archive, 1, openEquipment(),
                std::make_unique<TestPatternDevices>(twoCameras()));
            w->show();
            QCOMPARE(m_boxes->texts(), QStringList{"The Matching Camera not found!"});
        }
        fake.reset();
        qunsetenv("QB_HANDPIECE_LIBRARY");
    }

    // With the real timers: the picture follows 2.5 s after a short press.
    void pressWithRealTimers()
    {
        auto w = open();
        pick(*w, 0);
        QElapsedTimer clock;
        m_hand.reading = 0x7F;
        QTRY_VERIFY(w->Timer2->isActive());
        // The clock starts only once the delay timer is seen running, so 2300 ms leaves slack
        // below the 2.5 s for time spent before the check.
        clock.start();
        m_hand.reading = 0xFF;
        QTRY_COMPARE_WITH_TIMEOUT(pictureCount(), 1, 6000);
        QVERIFY2(clock.elapsed() >= 2300, qPrintable(QString::number(clock.elapsed())));
        QTRY_COMPARE(m_archive.keys.size(), 1);
        // No second picture follows afterwards.
        QTest::qWait(600);
        QCOMPARE(pictureCount(), 1);
    }

    void modeChangeBeforeAnyDevice()
    {
        auto w = open();
        // Recording mode with no camera disables the device list, size button, record and stop,
        // and stops polling.
        QTest::mouseClick(child(*w, "rgRecordModeItem1"), Qt::LeftButton);
        QCOMPARE(w->recordModeIndex(), 1);
        QVERIFY(!devices(*w)->isEnabled());
        QVERIFY(!child(*w, "RzMenuButton1")->isEnabled());
        QVERIFY(!child(*w, "btnRecord")->isEnabled());
        QVERIFY(!child(*w, "btnStop")->isEnabled());
        QVERIFY(!w->Timer1->isActive());
        QTest::mouseClick(child(*w, "rgRecordModeItem0"), Qt::LeftButton);
        QCOMPARE(w->recordModeIndex(), 0);
        QVERIFY(devices(*w)->isEnabled());
        QVERIFY(w->Timer1->isActive());
        // Returning to photograph mode restores the list and polling but opens no camera.
        QVERIFY(!w->FilterGraph1->isActive());
    }

    // A recording of a few seconds is an uncompressed AVI of the camera's frames; stop opens it
    // in the player, which plays, pauses, steps and goes back in the video area.
    void recordAndPlayBack()
    {
        auto w = open();
        pick(*w, 0);
        QTest::mouseClick(child(*w, "rgRecordModeItem1"), Qt::LeftButton);
        QVERIFY(child(*w, "btnRecord")->isEnabled());
        QVERIFY(!w->Timer1->isActive());
        // The photograph graph keeps running until recording starts.
        QCOMPARE(w->FilterGraph1->mode(), VideoPipeline::Mode::Photograph);
        QTest::mouseClick(child(*w, "btnRecord"), Qt::LeftButton);
        QCOMPARE(w->FilterGraph1->mode(), VideoPipeline::Mode::Recording);
        QVERIFY(!child(*w, "MediaPlayer1")->isEnabled());
        auto* time = w->findChild<QLabel*>("lblCountTime");
        // Waits, up to 5 seconds, until two seconds of recording are shown.
        QTRY_COMPARE_WITH_TIMEOUT(time->text(), QStringLiteral("0:0:2"), 5000);
        QTest::mouseClick(child(*w, "btnStop"), Qt::LeftButton);
        QVERIFY(!w->FilterGraph1->isActive());
        QVERIFY(w->VideoWindow1->frame().isNull());
        QCOMPARE(time->text(), QStringLiteral("0:0:2"));

        const AviFacts avi = readAvi(TfrmCapPictureStill::recordingFile());
        QVERIFY(avi.valid);
        QCOMPARE(avi.width, 320);
        // The height may be stored negative for top-down rows.
        QCOMPARE(qAbs(avi.height), 240);
        QCOMPARE(avi.bitCount, 24);
        // 24-bit with compression 0, uncompressed RGB.
        QCOMPARE(avi.compression, 0);
        // The header's frame count must match the frame chunks actually written.
        QCOMPARE(avi.totalFrames, avi.frameChunks);
        QVERIFY2(avi.frameChunks >= 45 && avi.frameChunks <= 120,
                 qPrintable(QString::number(avi.frameChunks)));

        QVERIFY(child(*w, "MediaPlayer1")->isEnabled());
        QTest::mouseClick(child(*w, "MediaPlayer1Play"), Qt::LeftButton);
        QTRY_VERIFY(!w->VideoWindow1->frame().isNull());
        QCOMPARE(w->VideoWindow1->frame().size(), QSize(640, 512));
        QTest::mouseClick(child(*w, "MediaPlayer1Pause"), Qt::LeftButton);
        QTest::qWait(150);
        const QImage paused = w->VideoWindow1->frame();
        QTest::mouseClick(child(*w, "MediaPlayer1Step"), Qt::LeftButton);
        QTRY_VERIFY(w->VideoWindow1->frame() != paused);
        QTest::qWait(150);
        const QImage stepped = w->VideoWindow1->frame();
        QTest::mouseClick(child(*w, "MediaPlayer1Back"), Qt::LeftButton);
        // Back moves off the stepped frame and the next step returns to it.
        QTRY_VERIFY(w->VideoWindow1->frame() != stepped);
        QTest::mouseClick(child(*w, "MediaPlayer1Step"), Qt::LeftButton);
        QTRY_VERIFY(w->VideoWindow1->frame() == stepped);
        QTest::mouseClick(child(*w, "MediaPlayer1Stop"), Qt::LeftButton);
        QTest::mouseClick(child(*w, "MediaPlayer1Play"), Qt::LeftButton);
        QTRY_VERIFY(w->MediaPlayer1->pipeline()->atEnd());

        // A new recording replaces the file (the player lets go of it first).
        QTest::mouseClick(child(*w, "btnRecord"), Qt::LeftButton);
        QTest::qWait(600);
        QTest::mouseClick(child(*w, "btnStop"), Qt::LeftButton);
        const AviFacts second = readAvi(TfrmCapPictureStill::recordingFile());
        QVERIFY(second.valid);
        QCOMPARE(second.totalFrames, second.frameChunks);
        // A 600 ms recording holds fewer frames than the first, so the file was replaced.
        QVERIFY(second.frameChunks < avi.frameChunks);
        QVERIFY(m_boxes->shown.isEmpty());
    }

    void closesFromEveryState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("no device") << "none";
        QTest::newRow("photograph") << "photograph";
        QTest::newRow("recording") << "recording";
        QTest::newRow("playing") << "playing";
        QTest::newRow("delay running") << "delay";
    }
    void closesFromEveryState()
    {
        QFETCH(QString, state);
        auto w = open();
        if (state != "none")
            pick(*w, 0);
        if (state == "recording" || state == "playing") {
            w->setRecordModeIndex(1);
            w->btnRecordClick();
            // 400 ms of recording, so there are frames to write out on close.
            QTest::qWait(400);
        }
        if (state == "playing") {
            w->btnStopClick();
            QTest::mouseClick(child(*w, "MediaPlayer1Play"), Qt::LeftButton);
            QTRY_VERIFY(w->MediaPlayer1->pipeline()->isActive());
        }
        if (state == "delay")
            press(*w);
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(child(*w, "pnlClose"), Qt::LeftButton);
        // Closing must not hang in any state.
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(!w->isVisible());
        QVERIFY(!w->FilterGraph1->isActive());
        QVERIFY(!w->MediaPlayer1->pipeline()->isActive());
        QVERIFY(!w->Timer1->isActive());
        // The hand-piece is closed exactly once.
        QCOMPARE(m_hand.closes, 1);
        if (state == "recording")
            QVERIFY(readAvi(TfrmCapPictureStill::recordingFile()).frameChunks > 0);
        // A delay still running ends without a picture: there is no video any more.
        ticks(*w, 5);
        QCOMPARE(pictureCount(), 0);
    }

    // The archive opens the window from its button and lists the new picture while the
    // capture window is still open.
    void archiveListsNewPictureMeanwhile()
    {
        // A patient row for key 1, so the archive has a patient to open.
        m_dm->ExcSQL("insert into t_patient (FInterID, FName) values (1, ?)", {"王五"});
        TfrmTakePicture archive(*m_dm, 1);
        archive.resize(1280, 760);
        archive.show();
        QList<int> shownWhileOpen;
        bool ran = false;
        // The archive's capture button raises captureRequested; the handler runs the capture
        // window modally on its own event loop.
        connect(&archive, &TfrmTakePicture::captureRequested, this, [&](int patientId) {
            ran = true;
            TfrmCapPictureStill w(*m_dm, &archive, patientId,
                                  std::make_unique<ScriptedHandpiece>(m_hand),
                                  std::make_unique<TestPatternDevices>(twoCameras()));
            // Queued with delay 0, so it runs inside exec(), after the window has opened.
            QTimer::singleShot(0, &w, [&] {
                pick(w, 0);
                press(w);
                ticks(w, 5);
                // The archive lists the stored key while the capture window is still open.
                QTRY_COMPARE(archive.shownKeys().size(), 1);
                shownWhileOpen = archive.shownKeys();
                // Clicking close ends exec(), returning control to the test.
                w.findChild<TClosePanel*>("pnlClose")->clicked();
            });
            w.exec();
        });
        archive.findChild<QPushButton*>("btnTakePicture")->click();
        QVERIFY(ran);
        QCOMPARE(shownWhileOpen.size(), 1);
        QCOMPARE(pictureCount(), 1);
    }
};

QTEST_MAIN(TestCaptureWindow)
#include "tst_capturewindow.moc"
