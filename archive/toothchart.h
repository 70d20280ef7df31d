#pragma once

#include <QList>
#include <QSet>
#include <QString>

// The dental chart of the archive, free of widgets: which tooth number each chart place shows
// in either orientation, the marked teeth and the current one, and the quadrant panels' codes
// and captions. The window draws what this says.
//
// Places are named by the tooth a panel shows face to face (its design number: 11-18, 21-28,
// 31-38, 41-48). Marks and the current tooth are kept by tooth number, so they follow the tooth
// when the chart is mirrored, not the place.
class ToothChart
{
public:
    enum Orientation
    {
        FaceToFace = 0,   // the patient's right on the screen's left
        SameDirection = 1 // the patient's right on the screen's right
    };
    // The four quadrant panels by screen place (their design names in brackets).
    enum QuadrantPlace
    {
        UpperScreenLeft,  // pnlRight_U
        LowerScreenLeft,  // pnlRight_D
        UpperScreenRight, // pnlLeft_U
        LowerScreenRight  // pnlLeft_D
    };
    static constexpr int kColumns = 16;

    // The 32 design numbers in the order 11-18, 21-28, 31-38, 41-48.
    static QList<int> designTeeth();
    // The design number at a chart place: row 0 upper, 1 lower; column 0-15 screen left to
    // right. 0 outside the chart.
    static int designToothAt(int row, int column);
    // The other side's tooth in the same row: 1x <-> 2x, 3x <-> 4x; anything else unchanged.
    static int mirrored(int tooth);
    // The mode texts of the orientation switch: "leftSide_Right" and "leftSide_Left".
    static QString modeText(Orientation orientation);
    static Orientation orientationOfMode(const QString& mode);

    Orientation orientation() const { return m_orientation; }
    void setOrientation(Orientation orientation) { m_orientation = orientation; }
    // The number the place of designTooth shows now.
    int toothShownAt(int designTooth) const;

    // Teeth with pictures filed under them.
    void setMarkedTeeth(const QList<int>& teeth);
    bool isMarked(int tooth) const { return m_marked.contains(tooth); }
    // The tooth last clicked, 0 for none.
    int currentTooth() const { return m_current; }
    void setCurrentTooth(int tooth) { m_current = tooth; }

    // A quadrant panel's selector code (1 upper right, 2 upper left, 3 lower left, 4 lower
    // right) and caption in the orientation shown. The caption is empty for a language other
    // than 1 or 2: the panel then keeps the one it has.
    int quadrantCode(QuadrantPlace place) const;
    QString quadrantCaption(QuadrantPlace place, int language) const;

private:
    Orientation m_orientation = FaceToFace;
    QSet<int> m_marked;
    int m_current = 0;
};
