#pragma once

#include <QPoint>
#include <QSize>

// The thumbnail grid of the archive, free of widgets: how many columns a setting gives, where
// each thumbnail stands, how large the area is, and which thumbnails a scroll position brings
// into view. Thumbnails keep their own size and stand in display order, row by row, with a gap
// around each.
class ThumbnailGrid
{
public:
    static constexpr int kGap = 5;
    // The column setting that fits the area's width.
    static constexpr int kAutomatic = 7;

    explicit ThumbnailGrid(QSize frame) : m_frame(frame) {}

    // Columns for a setting of 1-7 and the area's width: 7 fits as many frames as the width
    // holds whole (the gaps are not counted, so the last may overhang), at least one; others
    // stand as they are. 0 for a setting below 1, which arranges nothing.
    int columnsFor(int setting, int areaWidth) const;
    // False, changing nothing, for a setting below 1.
    bool arrange(int setting, int areaWidth);

    int columns() const { return m_columns; }
    int count() const { return m_count; }
    void setCount(int count) { m_count = count < 0 ? 0 : count; }

    // The top left of thumbnail index.
    QPoint slotPosition(int index) const;
    // The area the thumbnails take, gaps included.
    QSize areaSize() const;

    // The thumbnails [first, last) to build for a view: the rows the view touches and one more
    // on either side. Empty (first == last) when there is nothing to show.
    struct Range
    {
        int first = 0;
        int last = 0;
        bool operator==(const Range&) const = default;
    };
    Range visibleRange(int scrollTop, int viewHeight) const;

private:
    int columnStep() const { return m_frame.width() + kGap; }
    int rowStep() const { return m_frame.height() + kGap; }

    QSize m_frame;
    int m_columns = 1;
    int m_count = 0;
};
