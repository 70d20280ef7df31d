/*
 * Unit tests, run without a GUI, for the free functions behind the comparison window's picture
 * handling. These are reducedDenominator, which picks how far to shrink a decode; syncStateOf and
 * applySyncState, which carry a percent and relative centre from one Viewport to another; and
 * syncedPixel, which maps a pixel between pictures of different sizes. Each test is data-driven or
 * sets Viewports up by hand, so no window or database is involved.
 */
#include "reducedpicture.h"
#include "zoomsync.h"

#include <QTest>

class TestZoomSync : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reducedDenominator_data()
    {
        QTest::addColumn<QSize>("full");
        QTest::addColumn<QSize>("needed");
        QTest::addColumn<int>("denominator");
        // The rows expect the largest of 8, 4 and 2 whose reduced size, rounded up, still holds
        // the need, else 1: 4000/8 = 500 and 3000/8 = 375 hold 500x375; 501 wide fails an eighth
        // and a quarter (1000) holds it.
        QTest::newRow("eighth holds it") << QSize(4000, 3000) << QSize(500, 375) << 8;
        QTest::newRow("one pixel more: quarter") << QSize(4000, 3000) << QSize(501, 375) << 4;
        // 4001/8 rounds up to 501 and 3001/8 to 376, so an eighth still holds 501x376.
        QTest::newRow("libjpeg rounds up") << QSize(4001, 3001) << QSize(501, 376) << 8;
        QTest::newRow("tall need: half") << QSize(4000, 3000) << QSize(100, 1500) << 2;
        QTest::newRow("above half: full") << QSize(4000, 3000) << QSize(2001, 10) << 1;
        QTest::newRow("enlarged: full") << QSize(640, 480) << QSize(800, 600) << 1;
        // An empty needed size or an unknown full size gives 1.
        QTest::newRow("no view yet: full") << QSize(4000, 3000) << QSize() << 1;
        QTest::newRow("unknown size: full") << QSize() << QSize(100, 100) << 1;
    }
    void reducedDenominator()
    {
        QFETCH(QSize, full);
        QFETCH(QSize, needed);
        QFETCH(int, denominator);
        QCOMPARE(::reducedDenominator(full, needed), denominator);
    }

    // The leader at a percent and a scroll position; the follower, with a picture of another
    // size in a view of another size, must show the same percent around the same relative
    // point.
    void followerTakesPercentAndCentre_data()
    {
        QTest::addColumn<QSize>("leaderPicture");
        QTest::addColumn<QSize>("leaderView");
        QTest::addColumn<double>("percent");
        QTest::addColumn<QPoint>("scroll");
        QTest::addColumn<QSize>("followerPicture");
        QTest::addColumn<QSize>("followerView");
        QTest::addColumn<QPointF>("centre");

        // At 50 percent the 4000x3000 picture shows as 2000x1500; scroll 600 plus half the 400
        // view is 800, and 800/2000 = 0.4; likewise (450 + 150)/1500 = 0.4.
        QTest::newRow("same sizes")
            << QSize(4000, 3000) << QSize(400, 300) << 50.0 << QPoint(600, 450) << QSize(4000, 3000)
            << QSize(400, 300) << QPointF(0.4, 0.4);
        QTest::newRow("smaller picture, bigger view")
            << QSize(4000, 3000) << QSize(400, 300) << 50.0 << QPoint(600, 450) << QSize(2000, 1500)
            << QSize(500, 400) << QPointF(0.4, 0.4);
        // At 25 percent: (300 + 200)/1000 = 0.5 and (150 + 150)/750 = 0.4.
        QTest::newRow("portrait follower")
            << QSize(4000, 3000) << QSize(400, 300) << 25.0 << QPoint(300, 150) << QSize(3000, 4000)
            << QSize(300, 400) << QPointF(0.5, 0.4);
        // The follower cannot scroll before its picture's corner: as near as it gets.
        QTest::newRow("top-left corner, held by the scroll range")
            << QSize(4000, 3000) << QSize(400, 300) << 100.0 << QPoint(0, 0) << QSize(1600, 1200)
            << QSize(400, 300) << QPointF(0.125, 0.125);
        // 1600 at 33.3 percent is 532.8 wide: (100 + 150)/532.8 ≈ 0.469; 1200 gives 399.6 high and
        // (50 + 150)/399.6 ≈ 0.5.
        QTest::newRow("fractional percent")
            << QSize(1600, 1200) << QSize(300, 300) << 33.3 << QPoint(100, 50) << QSize(2000, 1600)
            << QSize(300, 300) << QPointF(0.469, 0.5);
        // The follower's picture fits its view at that percent: it stays centred.
        QTest::newRow("follower fits")
            << QSize(4000, 3000) << QSize(400, 300) << 10.0 << QPoint(0, 0) << QSize(640, 480)
            << QSize(400, 300) << QPointF(0.5, 0.5);
    }
    void followerTakesPercentAndCentre()
    {
        QFETCH(QSize, leaderPicture);
        QFETCH(QSize, leaderView);
        QFETCH(double, percent);
        QFETCH(QPoint, scroll);
        QFETCH(QSize, followerPicture);
        QFETCH(QSize, followerView);
        QFETCH(QPointF, centre);

        Viewport leader;
        leader.setPictureSize(leaderPicture);
        leader.setViewSize(leaderView);
        QVERIFY(leader.requestPercent(percent));
        leader.setScrollPosition(scroll);
        const ZoomSyncState state = syncStateOf(leader);

        Viewport follower;
        follower.setPictureSize(followerPicture);
        follower.setViewSize(followerView);
        // Starting in fit width shows that applying the state switches the follower to percent
        // mode.
        follower.setZoomMode(zmFitWidth);
        applySyncState(state, follower);
        QCOMPARE(follower.zoomMode(), zmPercent);
        QCOMPARE(follower.percent(), percent);
        const ZoomSyncState followed = syncStateOf(follower);
        QCOMPARE(followed.percent, percent);
        // Within one displayed pixel of the follower: scroll positions are whole pixels.
        const double tolerance = 1.0 / (followerPicture.width() * percent / 100.0);
        QVERIFY2(std::abs(followed.centre.x() - centre.x()) <= tolerance,
                 qPrintable(QString::number(followed.centre.x())));
        QVERIFY2(std::abs(followed.centre.y() - centre.y()) <= tolerance,
                 qPrintable(QString::number(followed.centre.y())));
    }

    void followerWithoutPictureIsLeftAlone()
    {
        // No picture size is set, so there is nothing to zoom and the follower's mode and scroll
        // must stay as they were.
        Viewport follower;
        follower.setViewSize(QSize(300, 200));
        follower.setZoomMode(zmFitWidth);
        applySyncState(ZoomSyncState{250.0, QPointF(0.2, 0.3)}, follower);
        QCOMPARE(follower.zoomMode(), zmFitWidth);
        QCOMPARE(follower.scrollPosition(), QPoint());
    }

    void syncedPixel_data()
    {
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::addColumn<QPoint>("expected");
        // The rows fit mapping pixel centres and rounding down, floor((p + 0.5) × to / from): 10
        // from 400 to 800 gives floor(21.0) = 21, and 3999 from 4000 to 640 gives floor(639.92) =
        // 639.
        QTest::newRow("same size")
            << QPoint(123, 45) << QSize(400, 300) << QSize(400, 300) << QPoint(123, 45);
        QTest::newRow("half size")
            << QPoint(200, 150) << QSize(4000, 3000) << QSize(2000, 1500) << QPoint(100, 75);
        QTest::newRow("double size")
            << QPoint(10, 20) << QSize(400, 300) << QSize(800, 600) << QPoint(21, 41);
        QTest::newRow("corners stay corners")
            << QPoint(3999, 2999) << QSize(4000, 3000) << QSize(640, 480) << QPoint(639, 479);
        QTest::newRow("origin") << QPoint(0, 0) << QSize(4000, 3000) << QSize(3000, 4000)
                                << QPoint(0, 0);
        QTest::newRow("other aspect")
            << QPoint(2000, 1500) << QSize(4000, 3000) << QSize(3000, 4000) << QPoint(1500, 2000);
    }
    void syncedPixel()
    {
        QFETCH(QPoint, pixel);
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        QFETCH(QPoint, expected);
        QCOMPARE(::syncedPixel(pixel, from, to), expected);
    }
};

QTEST_GUILESS_MAIN(TestZoomSync)
#include "tst_zoomsync.moc"
