/*
 * Fills in the chart model. Fixed tables give the face-to-face design number at each screen place
 * and the caption key of each quadrant. The orientation decides, through mirrored and two quadrant
 * tables, what each place shows now. The window passes design numbers, so marks and the current
 * tooth, which are stored by number, stay with the tooth when the chart flips.
 */
#include "toothchart.h"

#include "texts.h"

namespace {

// Face to face, screen left to right.
const int kUpperRow[ToothChart::kColumns] = {18, 17, 16, 15, 14, 13, 12, 11,
                                             21, 22, 23, 24, 25, 26, 27, 28};
const int kLowerRow[ToothChart::kColumns] = {48, 47, 46, 45, 44, 43, 42, 41,
                                             31, 32, 33, 34, 35, 36, 37, 38};

// By quadrant code 1-4.
const char* const kQuadrantNames[] = {
    "archive.toothchart.upperRight", "archive.toothchart.upperLeft", "archive.toothchart.lowerLeft",
    "archive.toothchart.lowerRight"};

} // namespace

QList<int> ToothChart::designTeeth()
{
    QList<int> teeth;
    for (int quadrant = 1; quadrant <= 4; ++quadrant)
        for (int n = 1; n <= 8; ++n)
            teeth << quadrant * 10 + n;
    return teeth;
}

int ToothChart::designToothAt(int row, int column)
{
    if (column < 0 || column >= kColumns)
        return 0;
    if (row == 0)
        return kUpperRow[column];
    return row == 1 ? kLowerRow[column] : 0;
}

int ToothChart::mirrored(int tooth)
{
    // Gives the partner in the same row: 14 becomes 24 and 43 becomes 33. Numbers such as 10, 20
    // or 5 fall through unchanged.
    if ((tooth > 10 && tooth < 20) || (tooth > 30 && tooth < 40))
        return tooth + 10;
    if ((tooth > 20 && tooth < 30) || (tooth > 40 && tooth < 50))
        return tooth - 10;
    return tooth;
}

QString ToothChart::modeText(Orientation orientation)
{
    return orientation == SameDirection ? QStringLiteral("leftSide_Left")
                                        : QStringLiteral("leftSide_Right");
}

ToothChart::Orientation ToothChart::orientationOfMode(const QString& mode)
{
    return mode == QLatin1String("leftSide_Left") ? SameDirection : FaceToFace;
}

int ToothChart::toothShownAt(int designTooth) const
{
    return m_orientation == SameDirection ? mirrored(designTooth) : designTooth;
}

void ToothChart::setMarkedTeeth(const QList<int>& teeth)
{
    m_marked = QSet<int>(teeth.begin(), teeth.end());
}

int ToothChart::quadrantCode(QuadrantPlace place) const
{
    // Face to face the screen's left shows the patient's right.
    static const int kFaceToFace[] = {1, 4, 2, 3};
    // Same direction swaps screen left and right, so the upper screen-left panel gets quadrant 2
    // instead of 1. Both tables are indexed in QuadrantPlace order.
    static const int kSameDirection[] = {2, 3, 1, 4};
    return (m_orientation == SameDirection ? kSameDirection : kFaceToFace)[place];
}

QString ToothChart::quadrantCaption(QuadrantPlace place, int language) const
{
    // The quadrant code 1-4 picks its name key at index code - 1.
    return text(kQuadrantNames[quadrantCode(place) - 1], language);
}
