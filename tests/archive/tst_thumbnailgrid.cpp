/*
 * Checks ThumbnailGrid, which turns a column setting and an area width into a column count, places
 * pictures in display order on a grid of fixed frames, and reports which index range a scrolled
 * view needs. Each test builds a grid on one frame size, sets the picture count, calls arrange,
 * then queries the grid. The expected sizes and points all follow one pattern: a 5-pixel margin
 * plus 191 per column across and 178 per row down.
 */
#include "thumbnailgrid.h"

#include <QTest>

namespace {

// The archive's frames: 186 x 173, so one step is 191 across and 178 down.
const QSize kFrame(186, 173);

} // namespace

class TestThumbnailGrid : public QObject
{
    Q_OBJECT
private slots:
    // Settings 1 to 6 are fixed column counts that ignore the width, 7 means automatic, and 0 or
    // less is refused with a count of 0.
    void columnsFor_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("one column") << 1 << 900 << 1;
        QTest::newRow("six columns, narrow area") << 6 << 100 << 6;
        // Automatic divides the width by the 186 frame width: 861 / 186 is about 4.6, which gives
        // four columns.
        QTest::newRow("automatic 861") << 7 << 861 << 4;
        // 950 / 186 is about 5.1, which gives five columns, although five 191 steps need 960.
        QTest::newRow("automatic 950, gaps not counted") << 7 << 950 << 5;
        QTest::newRow("automatic, exactly two frames") << 7 << 372 << 2;
        // The division gives 0 here, but automatic never drops below one column.
        QTest::newRow("automatic, narrower than a frame") << 7 << 185 << 1;
        QTest::newRow("automatic, zero width") << 7 << 0 << 1;
        QTest::newRow("setting 0") << 0 << 900 << 0;
        QTest::newRow("negative setting") << -1 << 900 << 0;
    }
    void columnsFor()
    {
        QFETCH(int, setting);
        QFETCH(int, width);
        QFETCH(int, columns);
        ThumbnailGrid grid(kFrame);
        QCOMPARE(grid.columnsFor(setting, width), columns);
        // arrange reports whether the setting was accepted, which is exactly when columnsFor gives
        // more than zero.
        QCOMPARE(grid.arrange(setting, width), columns > 0);
        // A fresh grid starts with one column, so a refused setting must leave that one.
        QCOMPARE(grid.columns(), columns > 0 ? columns : 1); // a refused setting changes nothing
    }

    // The area and the last thumbnail's place: the area is as wide as the widest row.
    void layout_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("width");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QPoint>("last");
        // With no pictures there are no rows or columns, and only the margin is left.
        QTest::newRow("no pictures") << 0 << 3 << 900 << QSize(5, 5) << QPoint();
        QTest::newRow("one picture") << 1 << 1 << 900 << QSize(196, 183) << QPoint(5, 5);
        QTest::newRow("more columns than pictures")
            << 2 << 6 << 900 << QSize(387, 183) << QPoint(196, 5);
        // Seven pictures in three columns need three rows: 5 + 3 × 191 = 578 wide and 5 + 3 × 178
        // = 539 high. Index 6 starts row 2 at y = 5 + 2 × 178 = 361.
        QTest::newRow("last row partial") << 7 << 3 << 900 << QSize(578, 539) << QPoint(5, 361);
        QTest::newRow("rows full") << 6 << 3 << 900 << QSize(578, 361) << QPoint(387, 183);
        // Automatic on 950 gives five columns, so the area is 5 + 5 × 191 = 960 wide, more than
        // the given width. Index 9 sits at column 4 of row 1, which is (769, 183).
        QTest::newRow("automatic overhangs 950")
            << 10 << 7 << 950 << QSize(960, 361) << QPoint(769, 183);
    }
    void layout()
    {
        QFETCH(int, count);
        QFETCH(int, setting);
        QFETCH(int, width);
        QFETCH(QSize, area);
        QFETCH(QPoint, last);
        ThumbnailGrid grid(kFrame);
        grid.setCount(count);
        // Every row uses an accepted setting, so arrange must succeed here.
        QVERIFY(grid.arrange(setting, width));
        QCOMPARE(grid.areaSize(), area);
        // An empty grid has no last slot to place, so the position check is skipped.
        if (count > 0)
            QCOMPARE(grid.slotPosition(count - 1), last);
    }

    // Display order runs along the rows.
    void slotPositions_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QPoint>("position");
        QTest::newRow("first") << 0 << QPoint(5, 5);
        QTest::newRow("end of the first row") << 2 << QPoint(387, 5);
        QTest::newRow("start of the second row") << 3 << QPoint(5, 183);
        QTest::newRow("second of the second row") << 4 << QPoint(196, 183);
    }
    void slotPositions()
    {
        QFETCH(int, index);
        QFETCH(QPoint, position);
        ThumbnailGrid grid(kFrame);
        grid.setCount(12);
        // With a fixed setting of 3 the width is ignored, so 0 is enough here.
        grid.arrange(3, 0);
        QCOMPARE(grid.slotPosition(index), position);
    }

    // The rows a view touches, one more on either side, within the pictures there are.
    void visibleRange_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("no pictures") << 0 << 4 << 0 << 400 << 0 << 0;
        QTest::newRow("at the top") << 100 << 4 << 0 << 400 << 0 << 16;
        // 1000 / 178 gives row 5, and one row earlier is row 4, so first is 4 × 4 = 16. 1400 / 178
        // gives row 7, and one row more is row 8, so last is 9 rows × 4 = 36.
        QTest::newRow("scrolled") << 100 << 4 << 1000 << 400 << 16 << 36;
        // Ten rows would be covered, but last is clamped to the picture count.
        QTest::newRow("all in view, last row partial") << 10 << 4 << 0 << 2000 << 0 << 10;
        // Both ends clamp to the count, which gives an empty range.
        QTest::newRow("past the end") << 10 << 4 << 5000 << 400 << 10 << 10;
        // Even an empty view covers its top row plus one more: 2 rows × 4 = 8.
        QTest::newRow("zero height view") << 100 << 4 << 0 << 0 << 0 << 8;
        QTest::newRow("negative height view") << 100 << 4 << 0 << -50 << 0 << 8;
        // 356 / 178 = 2, and one row earlier gives first = 1. 534 / 178 = 3, and one row more
        // gives rows through 4, so last = 5.
        QTest::newRow("one column") << 100 << 1 << 356 << 178 << 1 << 5;
    }
    void visibleRange()
    {
        QFETCH(int, count);
        QFETCH(int, columns);
        QFETCH(int, top);
        QFETCH(int, height);
        QFETCH(int, first);
        QFETCH(int, last);
        ThumbnailGrid grid(kFrame);
        grid.setCount(count);
        grid.arrange(columns, 0);
        // The range is half-open: first is included and last is not, as the loop in the scrolling
        // test shows.
        const ThumbnailGrid::Range range = grid.visibleRange(top, height);
        QCOMPARE(range.first, first);
        QCOMPARE(range.last, last);
    }

    // Scrolling through the whole area a view at a time builds every thumbnail.
    void scrollingReachesEveryThumbnail_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("height");
        QTest::newRow("tall view") << 1000 << 4 << 700;
        // A view shorter than one row still has to reach every row when it is moved in 60-pixel
        // steps.
        QTest::newRow("view lower than a row") << 37 << 3 << 60;
        QTest::newRow("one column") << 25 << 1 << 200;
    }
    void scrollingReachesEveryThumbnail()
    {
        QFETCH(int, count);
        QFETCH(int, columns);
        QFETCH(int, height);
        ThumbnailGrid grid(kFrame);
        grid.setCount(count);
        grid.arrange(columns, 0);
        QList<bool> built(count, false);
        const int bottom = grid.areaSize().height();
        // Each view starts where the one before it ended, so together the views cover the area
        // with no gap.
        for (int top = 0; top < bottom; top += height) {
            const ThumbnailGrid::Range range = grid.visibleRange(top, height);
            // An unordered or oversized range would fail here before built[i] could index past the
            // list.
            QVERIFY(range.first <= range.last && range.last <= count);
            for (int i = range.first; i < range.last; ++i)
                built[i] = true;
        }
        QVERIFY(!built.contains(false));
    }
};

QTEST_MAIN(TestThumbnailGrid)
#include "tst_thumbnailgrid.moc"
