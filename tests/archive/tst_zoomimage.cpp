/*
 * Qt Test suite for the image-comparison window (TfrmZoomImage), run against a fresh database.
 * initTestCase stores six small pictures and three large ones, and each test opens a window on
 * some of their keys. The tests then drive the window's combo boxes, slider, spin boxes, check
 * boxes and mouse, and check frame contents, marks, zoom state and the settings row 1 of
 * t_zoomImage. Several tests write that shared row. They put back the values that later tests
 * read, such as the stretch mode, sync flag and language, so a test that changes the row must
 * restore it.
 */
#include "dmdata.h"
#include "frameimage.h"
#include "imagecodec.h"
#include "nodialogs.h"
#include "picturerecords.h"
#include "reducedpicture.h"
#include "takepicture.h"
#include "testutils.h"
#include "thumbnail.h"
#include "zoomimage.h"
#include "zoomsync.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <memory>

namespace {

// What the user does with a list: pick an item.
void choose(QComboBox* combo, int item)
{
    // setCurrentIndex emits currentIndexChanged but not activated, which Qt emits only for user
    // interaction, so the signal is emitted by hand to run slots connected to activated.
    combo->setCurrentIndex(item);
    emit combo->activated(item);
}

void clickPicture(TFrameImage* frame)
{
    // Clicks the centre of the frame's picture view. Per marksPackThenShowAllRestores, a left
    // click makes that frame current and toggles its mark.
    QWidget* area = frame->source()->viewport();
    QTest::mouseClick(area, Qt::LeftButton, {}, area->rect().center());
}

void sendMouse(TFrameImage* frame, QEvent::Type type, QPoint at)
{
    QWidget* area = frame->source()->viewport();
    // A press carries the right button in its held buttons and a release carries none, as after a
    // real release. The right button is what opens the magnifier in
    // syncedMagnifierShowsTheSameSpot.
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton;
    QMouseEvent e(type, at, area->mapToGlobal(at), Qt::RightButton, held, Qt::NoModifier);
    // sendEvent delivers at once, so the caller can check the magnifier right after this returns.
    QApplication::sendEvent(area, &e);
}

// A camera-sized picture with detail, so that reduced and full decodes differ.
QByteArray bigJpeg(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(colour);
    QPainter p(&image);
    // Diagonal lines every 7 pixels fill the picture with edges, so a reduced decode cannot match
    // the full one.
    for (int x = 0; x < size.width(); x += 7)
        p.drawLine(x, 0, size.width() - x, size.height());
    p.end();
    return codec::encodeJpeg(image, 90);
}

} // namespace

class TestZoomImage : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // Its shown list records the message boxes presented, and olderDatabaseGetsTheSyncColumn
    // checks that it stays empty.
    std::unique_ptr<AnsweringPresenter> m_boxes;
    std::unique_ptr<TdmData> m_dm;
    // Keys of the six small pictures, in the order stored; the data-driven tests open the first
    // count of them.
    QList<int> m_keys;
    // Landscape, portrait and a bigger landscape picture, each far larger than a frame.
    QList<int> m_bigKeys;

    int storedSync() const
    {
        // Reads the sync flag straight from the database, 0 or 1, to check what closing the window
        // stored.
        return m_dm->GetScular("select FSyncZoom from t_zoomImage where FInterID=1").toInt();
    }
    void setSync(TfrmZoomImage& w, bool on)
    {
        // Clicks only on a change, so the window's own click handling runs and a call that asks
        // for the current state does nothing.
        if (w.chkSyncZoom->isChecked() != on)
            w.chkSyncZoom->click();
    }

    std::unique_ptr<TfrmZoomImage> open(const QList<int>& keys)
    {
        auto w = std::make_unique<TfrmZoomImage>(*m_dm, keys);
        // A fixed window size gives the frames known viewport sizes; processEvents then lets show
        // and layout events run before a test looks at the frames.
        w->resize(1200, 800);
        w->show();
        QCoreApplication::processEvents();
        return w;
    }
    static QList<int> shownKeys(const TfrmZoomImage& w)
    {
        QList<int> keys;
        // One entry per frame slot, in slot order; an empty slot gives key 0.
        for (const TFrameImage* f : w.FArrayFrameImage)
            keys << f->FImageInterID;
        return keys;
    }
    static QList<bool> marks(const TfrmZoomImage& w)
    {
        QList<bool> result;
        for (const TFrameImage* f : w.FArrayFrameImage)
            result << f->FrameSelected();
        return result;
    }

private slots:
    void initTestCase()
    {
        m_boxes = std::make_unique<AnsweringPresenter>();
        m_dm = std::make_unique<TdmData>(freshDatabase(m_dir));
        NoDialogs dialogs;
        PictureDataSet pictures(*m_dm);
        PictureRecords records(*m_dm, pictures.images, dialogs);
        for (int i = 0; i < 6; ++i) {
            // Widths 80 to 130 in steps of 10 with differing colours, so the six pictures can be
            // told apart.
            QImage img(80 + 10 * i, 60, QImage::Format_RGB888);
            img.fill(QColor(40 * i, 120, 200));
            m_keys << records.storeNewPicture(1, codec::encodeJpeg(img, 90), ".jpg",
                                              MakeThumbnail(img));
        }
        // One blank thumbnail serves the three large pictures; no test looks at their thumbnails.
        const QImage thumb(192, 154, QImage::Format_RGB888);
        for (const auto& [size, colour] : {std::pair{QSize(2400, 1800), QColor(Qt::darkCyan)},
                                           std::pair{QSize(1800, 2400), QColor(Qt::darkRed)},
                                           std::pair{QSize(3200, 2400), QColor(Qt::darkGreen)}})
            m_bigKeys << records.storeNewPicture(1, bigJpeg(size, colour), ".jpg",
                                                 MakeThumbnail(thumb));
    }
    void cleanupTestCase()
    {
        // The database goes before the presenter.
        m_dm.reset();
        m_boxes.reset();
    }

    void opensInDefaultLayout_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("layout");
        QTest::addColumn<QList<int>>("inView");
        // Rows give picture count, expected layout index and the 1-based frames in view: three
        // pictures open layout 2 with frames 1 to 4; five or six open layout 4 with all six.
        QTest::newRow("one") << 1 << 0 << QList<int>{1};
        QTest::newRow("two") << 2 << 1 << QList<int>{1, 2};
        QTest::newRow("three") << 3 << 2 << QList<int>{1, 2, 3, 4};
        QTest::newRow("five") << 5 << 4 << QList<int>{1, 2, 3, 4, 5, 6};
        QTest::newRow("six") << 6 << 4 << QList<int>{1, 2, 3, 4, 5, 6};
    }
    void opensInDefaultLayout()
    {
        QFETCH(int, count);
        QFETCH(int, layout);
        QFETCH(QList<int>, inView);
        auto w = open(m_keys.mid(0, count));
        QCOMPARE(w->arrangedLayout(), layout);
        QCOMPARE(w->RzDBComboBox1->currentIndex(), layout);
        QCOMPARE(w->framesInView(), inView);
        QList<int> expected = m_keys.mid(0, count);
        // Slots past the opened count are empty and read as key 0.
        while (expected.size() < 6)
            expected << 0;
        QCOMPARE(shownKeys(*w), expected);
        // On opening, only the first frame is marked and it is the current one.
        QCOMPARE(marks(*w), (QList<bool>{true, false, false, false, false, false}));
        QCOMPARE(w->FCurrentFrameImage, w->FArrayFrameImage[0]);
    }

    void marksPackThenShowAllRestores()
    {
        auto w = open(m_keys.mid(0, 5));
        // Frame 0 starts marked, so this click clears it; the clicks on 2 and 4 mark those and
        // leave 4 current.
        clickPicture(w->FArrayFrameImage[0]);
        clickPicture(w->FArrayFrameImage[2]);
        clickPicture(w->FArrayFrameImage[4]);
        QCOMPARE(marks(*w), (QList<bool>{false, false, true, false, true, false}));
        QCOMPARE(w->FCurrentFrameImage, w->FArrayFrameImage[4]);

        // Layout 1 holds two frames; the two marked pictures, keys 2 and 4, are packed into them
        // and every mark is cleared.
        choose(w->RzDBComboBox1, 1);
        QCOMPARE(w->arrangedLayout(), 1);
        QCOMPARE(w->framesInView(), (QList<int>{1, 2}));
        QCOMPARE(shownKeys(*w).mid(0, 2), (QList<int>{m_keys[2], m_keys[4]}));
        QCOMPARE(marks(*w), QList<bool>(6, false));

        // Item 5 is "Show All" per captionsInEnglish: all five pictures come back in their first
        // order, arranged in layout 4.
        choose(w->RzDBComboBox1, 5);
        QCOMPARE(w->arrangedLayout(), 4);
        QCOMPARE(shownKeys(*w).mid(0, 5), m_keys.mid(0, 5));
        QCOMPARE(w->framesInView(), (QList<int>{1, 2, 3, 4, 5, 6}));
    }

    void sliderZoomsMarkedFramesWithPictures()
    {
        auto w = open(m_keys.mid(0, 5));
        // Mode 0 is "Zoom Percent", the only mode with the slider enabled.
        choose(w->RzDBCBStrechMode, 0);
        QVERIFY(w->RzDBTrackBar1->isEnabled());
        // Frame 0 is already marked from opening, so the marked frames are 0, 1 and the empty 5.
        w->FArrayFrameImage[1]->SetFrameSelected(true);
        w->FArrayFrameImage[5]->SetFrameSelected(true); // empty
        // Slider 25 means 250 percent, ten percent per step, applied only to marked frames that
        // hold a picture: 0 and 1, not the empty 5.
        w->RzDBTrackBar1->setValue(25);
        for (int i = 0; i < 6; ++i) {
            const bool zoomed = i == 0 || i == 1;
            QCOMPARE(w->FArrayFrameImage[i]->ZoomPercent() == 250, zoomed);
            if (zoomed)
                QCOMPARE(w->FArrayFrameImage[i]->source()->zoomPercent(), 250.0);
        }
        QCOMPARE(w->cdsZoomSetting->value("FSLIDERPOS").toInt(), 25);

        // A frame becoming current places the slider without zooming the marked frames.
        w->FArrayFrameImage[3]->SetZoomPercent(70);
        clickPicture(w->FArrayFrameImage[3]);
        // 70 percent places the slider at step 7, yet the marked frames keep 250 and the stored
        // position stays 25.
        QCOMPARE(w->RzDBTrackBar1->value(), 7);
        QCOMPARE(w->FArrayFrameImage[0]->ZoomPercent(), 250);
        QCOMPARE(w->FArrayFrameImage[1]->ZoomPercent(), 250);
        QCOMPARE(w->cdsZoomSetting->value("FSLIDERPOS").toInt(), 25);

        // Another mode follows the current frame only.
        choose(w->RzDBCBStrechMode, 2);
        // Mode 2 is "Fit Height": the slider is disabled and only current frame 3 changes mode,
        // while frame 0 keeps percent mode.
        QVERIFY(!w->RzDBTrackBar1->isEnabled());
        QCOMPARE(w->FArrayFrameImage[3]->ZoomMode(), int(zmFitHeight));
        QCOMPARE(w->FArrayFrameImage[0]->ZoomMode(), int(zmPercent));
    }

    void magnifierSettingsReachEveryFrame()
    {
        auto w = open(m_keys.mid(0, 2));
        for (const TFrameImage* f : w->FArrayFrameImage)
            QCOMPARE(f->ManifierZoom(), 2.0);
        // SpinEdit1 sets the magnification and SpinEdit2 the area width; each reaches all frames,
        // empty ones too.
        w->RzDBSpinEdit1->setValue(8);
        w->RzDBSpinEdit2->setValue(300);
        for (const TFrameImage* f : w->FArrayFrameImage) {
            QCOMPARE(f->ManifierZoom(), 8.0);
            QCOMPARE(f->ManifierWidth(), 300);
            QVERIFY(f->ManifierHasFrame()); // stored border on, red
            QCOMPARE(f->ManifierFrameColor(), QColor(255, 0, 0));
        }
        w->RzDBCheckFrame->click();
        for (const TFrameImage* f : w->FArrayFrameImage)
            QVERIFY(!f->ManifierHasFrame());
    }

    void missingKeyLeavesItsFrameEmpty()
    {
        // 999999 matches no stored picture; its frame shows key 0 with no picture, and the next
        // key keeps the third slot instead of moving up.
        auto w = open({m_keys[0], 999999, m_keys[1]});
        QCOMPARE(shownKeys(*w), (QList<int>{m_keys[0], 0, m_keys[1], 0, 0, 0}));
        QVERIFY(!w->FArrayFrameImage[1]->source()->hasPicture());
        QVERIFY(w->FArrayFrameImage[2]->source()->hasPicture());
    }

    void settingsWrittenOnClosing()
    {
        {
            auto w = open(m_keys.mid(0, 3));
            choose(w->RzDBComboBox1, 3);
            // The slider is set while in percent mode, then mode 3 is chosen, so the stored row
            // gets stretch 3 together with slider position 33.
            choose(w->RzDBCBStrechMode, 0);
            w->RzDBTrackBar1->setValue(33);
            choose(w->RzDBCBStrechMode, 3);
            w->RzDBSpinEdit1->setValue(5);
            w->RzDBSpinEdit2->setValue(350);
            w->RzDBCheckFrame->click();
            choose(w->cxDBColorComboBox1, w->cxDBColorComboBox1->findData(0x00FF00));
            // Settings are written when the window closes, so the checks follow the close at the
            // end of the block.
            w->btnClose->click();
            QVERIFY(!w->isVisible());
        }
        const QVariantList expected{3, 3, 5, 350, 33, 0x00FF00, 0, 6};
        const char* const columns[] = {"FViewMode",  "FStretch", "FZoom",     "FArea",
                                       "FSliderPos", "FColor",   "FUseFrame", "FDefault"};
        for (int i = 0; i < expected.size(); ++i) {
            const QVariant v = m_dm->GetScular(
                QStringLiteral("select %1 from t_zoomImage where FInterID=1").arg(columns[i]));
            QCOMPARE(v.toInt(), expected[i].toInt());
        }
        // Puts back the values other tests read: stretch 0 for the percent-mode tests,
        // magnification 2 for magnifierSettingsReachEveryFrame, border on with colour 255 for the
        // red border check.
        m_dm->ExcSQL("update t_zoomImage set FViewMode=2, FStretch=0, FZoom=2, FArea=200, "
                     "FSliderPos=10, FColor=255, FUseFrame=1 where FInterID=1");
    }

    // The archive and the comparison window share the settings row; whichever closes last
    // must not put back what the other stored meanwhile.
    void settingsOfOneWindowSurviveTheOther_data()
    {
        QTest::addColumn<bool>("archiveClosesFirst");
        QTest::newRow("comparison closes first") << false;
        QTest::newRow("archive closes first") << true;
    }
    void settingsOfOneWindowSurviveTheOther()
    {
        QFETCH(bool, archiveClosesFirst);
        const QString delivered = "update t_zoomImage set FViewMode=2, FZoom=2, FDefault=6, "
                                  "FVIDEOSIZEMODE=10 where FInterID=1";
        QVERIFY(m_dm->ExcSQL(delivered));
        // Whatever the outcome, the row returns to the state set above, so the next data row and
        // later tests start alike.
        const auto restore = qScopeGuard([&] { m_dm->ExcSQL(delivered); });
        NoDialogs dialogs;
        auto archive = std::make_unique<TfrmTakePicture>(*m_dm, 1, nullptr, &dialogs);
        archive->show();
        auto compare = open(m_keys.mid(0, 2));
        // Layout item 2 on the archive window ends up as FDefault 2.
        choose(archive->findChild<QComboBox*>("RzDBComboBox1"), 2);
        compare->RzDBSpinEdit1->setValue(7);
        choose(compare->RzDBComboBox1, 3);
        // A change neither window makes; it must survive both closings.
        m_dm->ExcSQL("update t_zoomImage set FVIDEOSIZEMODE=4 where FInterID=1");
        if (archiveClosesFirst) {
            archive->close();
            compare->btnClose->click();
        } else {
            compare->btnClose->click();
            archive->close();
        }
        const auto stored = [this](const char* column) {
            return m_dm
                ->GetScular(QStringLiteral("select %1 from t_zoomImage where FInterID=1")
                                .arg(QLatin1String(column)))
                .toInt();
        };
        // Each window writes back only the columns it changed, so neither close brings back the
        // other's values or the direct update.
        QCOMPARE(stored("FDefault"), 2);
        QCOMPARE(stored("FZoom"), 7);
        QCOMPARE(stored("FViewMode"), 3);
        QCOMPARE(stored("FVIDEOSIZEMODE"), 4);
    }

    // Each frame opens on a reduced decode that holds what it displays (the window is laid out
    // before the pictures come, so showing it needs no full decode), and the full pictures
    // follow from the background.
    void framesOpenReducedThenTakeTheFull()
    {
        // Full-page stretch fits each large picture into its frame, drawn much smaller than its
        // pixels.
        QVERIFY(m_dm->ExcSQL("update t_zoomImage set FStretch=1 where FInterID=1")); // full page
        // Built without open(), so no event loop runs before the checks and no full decode can
        // arrive early.
        TfrmZoomImage w(*m_dm, m_bigKeys);
        w.show(); // lays out, no event loop: nothing from the background is swapped in
        for (int i = 0; i < m_bigKeys.size(); ++i) {
            PictureView* view = w.FArrayFrameImage[i]->source();
            QVERIFY2(view->showsReduced(), qPrintable(QString::number(i)));
            // The reduced picture must still cover the displayed size in device pixels, so it is
            // never drawn enlarged.
            QVERIFY(reducedCovers(view->shownPicture().size(),
                                  view->displayedSize() * view->devicePixelRatioF()));
            QVERIFY(view->shownPicture().width() < view->model().pictureSize().width());
        }
        for (int i = 0; i < m_bigKeys.size(); ++i)
            w.FArrayFrameImage[i]->fullDecode().waitForFinished();
        QCoreApplication::processEvents();
        for (int i = 0; i < m_bigKeys.size(); ++i) {
            PictureView* view = w.FArrayFrameImage[i]->source();
            QVERIFY(!view->showsReduced());
            QCOMPARE(view->shownPicture().size(), view->model().pictureSize());
        }
    }

    // With sync on, the current frame's zoom and scroll carry to the other frames with
    // pictures: the same percent around the same relative point.
    void syncedFramesKeepPercentAndCentre_data()
    {
        QTest::addColumn<bool>("sync");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("slider");
        QTest::addColumn<QPoint>("scroll");
        // Rows give the sync flag, zoom mode (0 percent, 3 fit width, 4 original size), slider
        // step for percent mode and a scroll position for the leader.
        QTest::newRow("percent, scrolled") << true << 0 << 25 << QPoint(300, 200);
        QTest::newRow("fit width, scrolled") << true << 3 << 0 << QPoint(0, 80);
        QTest::newRow("original size, scrolled") << true << 4 << 0 << QPoint(500, 400);
        QTest::newRow("sync off") << false << 0 << 25 << QPoint(300, 200);
    }
    void syncedFramesKeepPercentAndCentre()
    {
        QFETCH(bool, sync);
        QFETCH(int, mode);
        QFETCH(int, slider);
        QFETCH(QPoint, scroll);
        auto w = open(m_bigKeys);
        // Leaves sync off for later tests; syncSettingSurvivesReopening expects the stored flag to
        // start at 0.
        const auto off = qScopeGuard([&] { setSync(*w, false); });
        setSync(*w, sync);
        choose(w->RzDBCBStrechMode, mode);
        if (mode == 0)
            w->RzDBTrackBar1->setValue(slider);
        // Frame 0 is current on opening, so it leads.
        TFrameImage* leader = w->FCurrentFrameImage;
        leader->source()->setScrollPosition(scroll);
        // Confirms the scroll was reachable, so the centre below reflects it.
        QCOMPARE(leader->source()->scrollPosition(), scroll);

        const ZoomSyncState led = syncStateOf(leader->source()->model());
        for (int i = 1; i < m_bigKeys.size(); ++i) {
            const Viewport& follower = w->FArrayFrameImage[i]->source()->model();
            const ZoomSyncState followed = syncStateOf(follower);
            if (!sync) {
                // The three pictures differ in size, so without sync each frame's own zoom differs
                // from the leader's by more than one percent.
                QVERIFY(std::abs(followed.percent - led.percent) > 1.0);
                continue;
            }
            QCOMPARE(followed.percent, led.percent);
            // One displayed pixel of the follower in relative units, e.g. 1800 pixels wide at 250
            // percent gives 1/4500.
            const double tolerance = 1.0 / (follower.pictureSize().width() * led.percent / 100);
            QVERIFY2(std::abs(followed.centre.x() - led.centre.x()) <= tolerance,
                     qPrintable(QStringLiteral("frame %1 x").arg(i + 1)));
            QVERIFY2(std::abs(followed.centre.y() - led.centre.y()) <= tolerance,
                     qPrintable(QStringLiteral("frame %1 y").arg(i + 1)));
        }
    }

    // With sync on, the magnifier held on one frame shows the same spot in the others, from
    // their full pictures, and goes with it.
    void syncedMagnifierShowsTheSameSpot()
    {
        auto w = open(m_bigKeys);
        const auto off = qScopeGuard([&] { setSync(*w, false); });
        setSync(*w, true);
        TFrameImage* leader = w->FArrayFrameImage[0];
        // Offset from the centre so the spot is not simply each picture's middle.
        const QPoint at = leader->source()->viewport()->rect().center() + QPoint(15, -10);
        sendMouse(leader, QEvent::MouseButtonPress, at);
        const QRect led = leader->magnifierRegion();
        QVERIFY(!led.isEmpty());
        for (int i = 1; i < m_bigKeys.size(); ++i) {
            TFrameImage* f = w->FArrayFrameImage[i];
            QVERIFY(f->magnifierSquare()->isVisible());
            // A follower showing the magnifier has taken its full picture.
            QVERIFY(!f->source()->showsReduced());
            // The leader's spot is carried to the follower by its relative position in the
            // picture, within a 4-pixel Manhattan distance.
            const QPoint expected =
                syncedPixel(led.center(), leader->source()->model().pictureSize(),
                            f->source()->model().pictureSize());
            QVERIFY2((f->magnifierRegion().center() - expected).manhattanLength() <= 4,
                     qPrintable(QStringLiteral("frame %1").arg(i + 1)));
        }
        sendMouse(leader, QEvent::MouseButtonRelease, at);
        // Releasing on the leader hides the followers' magnifiers.
        for (int i = 1; i < m_bigKeys.size(); ++i)
            QVERIFY(!w->FArrayFrameImage[i]->magnifierSquare()->isVisible());

        // Off: the others stay as they are.
        setSync(*w, false);
        sendMouse(leader, QEvent::MouseButtonPress, at);
        QVERIFY(leader->magnifierSquare()->isVisible());
        QVERIFY(!w->FArrayFrameImage[1]->magnifierSquare()->isVisible());
        sendMouse(leader, QEvent::MouseButtonRelease, at);
    }

    void syncSettingSurvivesReopening()
    {
        // Relies on the earlier tests leaving the flag off.
        QCOMPARE(storedSync(), 0);
        {
            auto w = open(m_keys.mid(0, 2));
            QVERIFY(!w->chkSyncZoom->isChecked());
            // Toggling and closing stores 1; the second window reads it back, and toggling it off
            // again leaves the row as it started.
            w->chkSyncZoom->click();
            w->btnClose->click();
        }
        QCOMPARE(storedSync(), 1);
        {
            auto w = open(m_keys.mid(0, 2));
            QVERIFY(w->chkSyncZoom->isChecked());
            w->chkSyncZoom->click();
            w->btnClose->click();
        }
        QCOMPARE(storedSync(), 0);
    }

    // A database made before the setting existed gets its column, off, when it is opened.
    void olderDatabaseGetsTheSyncColumn()
    {
        QTemporaryDir dir;
        const QString db = freshDatabase(dir);
        const auto columns = [](TdmData& dm) {
            return dm
                .GetScular("select count(*) from rdb$relation_fields where "
                           "rdb$relation_name='T_ZOOMIMAGE' and rdb$field_name='FSYNCZOOM'")
                .toInt();
        };
        {
            TdmData old(db);
            // Dropping the column makes the database look like one from before the setting
            // existed.
            QVERIFY(old.ExcSQL("alter table t_zoomImage drop FSyncZoom"));
        }
        {
            // Opening it again adds the column back with 0.
            TdmData dm(db);
            QCOMPARE(columns(dm), 1);
            QCOMPARE(dm.GetScular("select FSyncZoom from t_zoomImage where FInterID=1").toInt(), 0);
            // A window on no keys still shows the sync box, enabled and unchecked.
            TfrmZoomImage w(dm, {});
            QVERIFY(w.chkSyncZoom->isEnabled());
            QVERIFY(!w.chkSyncZoom->isChecked());
        }
        // A further opening finds the column and adds no duplicate, and none of this showed a
        // message box.
        TdmData again(db);
        QCOMPARE(columns(again), 1);
        QVERIFY(m_boxes->shown.isEmpty());
    }

    void captionsInEnglish()
    {
        // Language '2' selects English; GetLanguage reloads it before the window is built, and the
        // end restores '1' for the tests that follow.
        m_dm->ExcSQL("update t_sys set FValue='2' where FCatalog='common' and FKey='language'");
        m_dm->GetLanguage();
        auto w = open(m_keys.mid(0, 1));
        QCOMPARE(w->windowTitle(), QStringLiteral("Compare Images"));
        QCOMPARE(w->lblLayout->text(), QStringLiteral("Layout"));
        QCOMPARE(w->btnClose->text(), QStringLiteral("Close"));
        QCOMPARE(w->lblStretchMode->text(), QStringLiteral("Zoom mode"));
        QCOMPARE(w->lblZoom->text(), QStringLiteral("Zoom"));
        QCOMPARE(w->lblMagnify->text(), QStringLiteral("Magnification"));
        QCOMPARE(w->lblArea->text(), QStringLiteral("Area"));
        QCOMPARE(w->RzDBCheckFrame->text(), QStringLiteral("Border"));
        QCOMPARE(w->lblColor->text(), QStringLiteral("Color"));
        QCOMPARE(w->chkSyncZoom->text(), QStringLiteral("Sync zoom"));
        QCOMPARE(w->RzDBComboBox1->itemText(5), QStringLiteral("Show All"));
        const QStringList modes{"Zoom Percent", "Full Page", "Fit Height", "Fit Width",
                                "Original Size"};
        for (int i = 0; i < modes.size(); ++i)
            QCOMPARE(w->RzDBCBStrechMode->itemText(i), modes[i]);
        m_dm->ExcSQL("update t_sys set FValue='1' where FCatalog='common' and FKey='language'");
        m_dm->GetLanguage();
    }
};

QTEST_MAIN(TestZoomImage)
#include "tst_zoomimage.moc"
