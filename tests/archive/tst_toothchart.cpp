/*
 * Checks ToothChart, which lays the 32 teeth out in two rows of design places and maps each place
 * to the tooth shown there under one of two orientations. Static helpers give the design layout,
 * the left-right mirror of a tooth number, and the mode texts of each orientation. A chart
 * instance keeps the orientation, the marked teeth and the current tooth. From the orientation it
 * derives the quadrant code and caption of each screen corner. The tests read whole rows through
 * rowShown and compare them with written-out expectations.
 */
#include "toothchart.h"

#include <QSet>
#include <QTest>
#include <algorithm>

namespace {

// One row of the chart as it reads screen left to right.
QList<int> rowShown(const ToothChart& chart, int row)
{
    // Each column's design tooth is passed to toothShownAt, so the row shows what the current
    // orientation puts at each place.
    QList<int> numbers;
    for (int column = 0; column < ToothChart::kColumns; ++column)
        numbers << chart.toothShownAt(ToothChart::designToothAt(row, column));
    return numbers;
}

} // namespace

class TestToothChart : public QObject
{
    Q_OBJECT
private slots:
    void designPlaces_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("tooth");
        // Row 0 is the upper jaw: numbers fall from 18 toward the centre, then rise from 21 to 28.
        QTest::newRow("upper left end") << 0 << 0 << 18;
        QTest::newRow("upper middle left") << 0 << 7 << 11;
        QTest::newRow("upper middle right") << 0 << 8 << 21;
        QTest::newRow("upper right end") << 0 << 15 << 28;
        QTest::newRow("lower left end") << 1 << 0 << 48;
        QTest::newRow("lower middle right") << 1 << 8 << 31;
        QTest::newRow("lower right end") << 1 << 15 << 38;
        // Any row or column outside the two rows of 16 gives 0.
        QTest::newRow("no third row") << 2 << 0 << 0;
        QTest::newRow("beyond the right") << 0 << 16 << 0;
        QTest::newRow("before the left") << 1 << -1 << 0;
    }
    void designPlaces()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, tooth);
        QCOMPARE(ToothChart::designToothAt(row, column), tooth);
    }

    // Every tooth has exactly one place, in the list order the window keeps its panels in.
    void designTeethCoverTheChart()
    {
        const QList<int> teeth = ToothChart::designTeeth();
        QCOMPARE(teeth.size(), 32);
        // teeth[8] being 21 means the eight teeth of quadrant 1 come first, in the order 11 to 18.
        QCOMPARE(teeth.first(), 11);
        QCOMPARE(teeth[8], 21);
        QCOMPARE(teeth.last(), 48);
        QSet<int> placed;
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < ToothChart::kColumns; ++column)
                placed << ToothChart::designToothAt(row, column);
        // The 32 places give exactly the 32 listed teeth, so no place repeats a tooth and no place
        // is 0.
        QCOMPARE(placed, QSet<int>(teeth.begin(), teeth.end()));
    }

    void mirrored_data()
    {
        QTest::addColumn<int>("tooth");
        QTest::addColumn<int>("mirror");
        // The mirror swaps the first digit 1 with 2 and 3 with 4 and keeps the second digit: 24
        // becomes 14 and 31 becomes 41.
        QTest::newRow("11") << 11 << 21;
        QTest::newRow("18") << 18 << 28;
        QTest::newRow("24") << 24 << 14;
        QTest::newRow("31") << 31 << 41;
        QTest::newRow("48") << 48 << 38;
        // Not a tooth of the chart: left as it is.
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("10") << 10 << 10;
        QTest::newRow("20") << 20 << 20;
        QTest::newRow("30") << 30 << 30;
        QTest::newRow("40") << 40 << 40;
        QTest::newRow("50") << 50 << 50;
        // A single digit has no tooth position and passes through unchanged.
        QTest::newRow("quadrant code") << 5 << 5;
    }
    void mirrored()
    {
        QFETCH(int, tooth);
        QFETCH(int, mirror);
        QCOMPARE(ToothChart::mirrored(tooth), mirror);
    }

    // The mirror map is its own inverse and keeps every tooth in its jaw.
    void mirrorIsItsOwnInverse()
    {
        const QList<int> teeth = ToothChart::designTeeth();
        QSet<int> images;
        for (int tooth : teeth) {
            const int m = ToothChart::mirrored(tooth);
            QCOMPARE(ToothChart::mirrored(m), tooth);
            // No tooth is its own mirror.
            QVERIFY(m != tooth);
            // Quadrants 1 and 2 have tooth / 10 of 2 or less, so this checks that a tooth never
            // moves between the upper and lower jaw.
            QCOMPARE(m / 10 <= 2, tooth / 10 <= 2); // upper stays upper
            images << m;
        }
        // The images are the listed teeth again, so the mirror maps the chart onto itself.
        QCOMPARE(images, QSet<int>(teeth.begin(), teeth.end()));
    }

    // Same direction mirrors each row left to right; switching back restores the chart.
    void orientationRelabelsTheRows()
    {
        // A new chart is FaceToFace, and each row reads exactly as designed.
        ToothChart chart;
        const QList<int> upper{18, 17, 16, 15, 14, 13, 12, 11, 21, 22, 23, 24, 25, 26, 27, 28};
        const QList<int> lower{48, 47, 46, 45, 44, 43, 42, 41, 31, 32, 33, 34, 35, 36, 37, 38};
        QCOMPARE(rowShown(chart, 0), upper);
        QCOMPARE(rowShown(chart, 1), lower);
        // SameDirection shows the reversed row, which is the mirrored tooth at each place.
        chart.setOrientation(ToothChart::SameDirection);
        QList<int> upperMirrored = upper;
        std::reverse(upperMirrored.begin(), upperMirrored.end());
        QList<int> lowerMirrored = lower;
        std::reverse(lowerMirrored.begin(), lowerMirrored.end());
        QCOMPARE(rowShown(chart, 0), upperMirrored);
        QCOMPARE(rowShown(chart, 1), lowerMirrored);
        chart.setOrientation(ToothChart::FaceToFace);
        QCOMPARE(rowShown(chart, 0), upper);
    }

    // Marks and the current tooth belong to the number, wherever it stands.
    void marksFollowTheTooth()
    {
        ToothChart chart;
        // The duplicate 16 must not break marking or unmarking.
        chart.setMarkedTeeth({16, 16, 41});
        chart.setCurrentTooth(16);
        // Places are named by their design tooth and passed to toothShownAt.
        const int place16 = 16, place26 = 26; // design numbers of the two places
        QVERIFY(chart.isMarked(chart.toothShownAt(place16)));
        QVERIFY(!chart.isMarked(chart.toothShownAt(place26)));
        chart.setOrientation(ToothChart::SameDirection);
        // After the switch, the place designed for 26 shows the mirror of 26, which is 16.
        QCOMPARE(chart.toothShownAt(place26), 16);
        QVERIFY(chart.isMarked(chart.toothShownAt(place26)));
        QVERIFY(!chart.isMarked(chart.toothShownAt(place16)));
        // The current tooth is a number, so a change of orientation leaves it as it is.
        QCOMPARE(chart.currentTooth(), 16);
        chart.setMarkedTeeth({});
        QVERIFY(!chart.isMarked(16)); // a new listing replaces the marks
        // 0 is never a marked tooth.
        QVERIFY(!chart.isMarked(0));
    }

    void modeTexts_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("orientation");
        QTest::newRow("face to face") << "leftSide_Right" << int(ToothChart::FaceToFace);
        QTest::newRow("same direction") << "leftSide_Left" << int(ToothChart::SameDirection);
    }
    void modeTexts()
    {
        QFETCH(QString, mode);
        QFETCH(int, orientation);
        // The mode text and the orientation must convert both ways: text to orientation and
        // orientation back to the same text.
        QCOMPARE(int(ToothChart::orientationOfMode(mode)), orientation);
        QCOMPARE(ToothChart::modeText(ToothChart::Orientation(orientation)), mode);
    }

    // Codes and captions move together: a panel lists the quadrant it names.
    void quadrants_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("place");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("english");
        // Stored as ints because the data column is declared int.
        const int f = ToothChart::FaceToFace, s = ToothChart::SameDirection;
        // Face to face, the upper screen-left panel is code 1, captioned upper right.
        // SameDirection swaps the codes across the screen, 1 with 2 and 3 with 4, just as mirrored
        // does.
        QTest::newRow("face, upper left") << f << int(ToothChart::UpperScreenLeft) << 1 << "右上"
                                          << "Upper Right";
        QTest::newRow("face, lower left") << f << int(ToothChart::LowerScreenLeft) << 4 << "右下"
                                          << "Lower Right";
        QTest::newRow("face, upper right") << f << int(ToothChart::UpperScreenRight) << 2 << "左上"
                                           << "Upper Left";
        QTest::newRow("face, lower right") << f << int(ToothChart::LowerScreenRight) << 3 << "左下"
                                           << "Lower Left";
        QTest::newRow("same, upper left") << s << int(ToothChart::UpperScreenLeft) << 2 << "左上"
                                          << "Upper Left";
        QTest::newRow("same, lower left") << s << int(ToothChart::LowerScreenLeft) << 3 << "左下"
                                          << "Lower Left";
        QTest::newRow("same, upper right") << s << int(ToothChart::UpperScreenRight) << 1 << "右上"
                                           << "Upper Right";
        QTest::newRow("same, lower right") << s << int(ToothChart::LowerScreenRight) << 4 << "右下"
                                           << "Lower Right";
    }
    void quadrants()
    {
        QFETCH(int, orientation);
        QFETCH(int, place);
        QFETCH(int, code);
        QFETCH(QString, chinese);
        QFETCH(QString, english);
        ToothChart chart;
        chart.setOrientation(ToothChart::Orientation(orientation));
        const auto where = ToothChart::QuadrantPlace(place);
        QCOMPARE(chart.quadrantCode(where), code);
        // Language 1 gives the Chinese caption and 2 the English one.
        QCOMPARE(chart.quadrantCaption(where, 1), chinese);
        QCOMPARE(chart.quadrantCaption(where, 2), english);
        // Any other language: no caption, the panel keeps its own; the code is set all the same.
        QCOMPARE(chart.quadrantCaption(where, 0), QString());
        QCOMPARE(chart.quadrantCaption(where, 3), QString());
    }
};

QTEST_MAIN(TestToothChart)
#include "tst_toothchart.moc"
