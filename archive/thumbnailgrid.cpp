/*
 * Computes the widget-free geometry of the thumbnail grid. columnsFor turns a column setting into
 * a column count and arrange stores it; slotPosition, areaSize and visibleRange then work from the
 * stored columns, the count given to setCount, and the frame size plus the gap as column and row
 * steps.
 */
#include "thumbnailgrid.h"

#include <algorithm>

int ThumbnailGrid::columnsFor(int setting, int areaWidth) const
{
    if (setting < 1)
        return 0;
    if (setting == kAutomatic)
        return m_frame.width() > 0 ? std::max(1, areaWidth / m_frame.width()) : 1;
    return setting;
}

bool ThumbnailGrid::arrange(int setting, int areaWidth)
{
    const int columns = columnsFor(setting, areaWidth);
    if (columns < 1)
        return false;
    m_columns = columns;
    return true;
}

QPoint ThumbnailGrid::slotPosition(int index) const
{
    const int row = index / m_columns;
    const int column = index % m_columns;
    return {column * columnStep() + kGap, row * rowStep() + kGap};
}

QSize ThumbnailGrid::areaSize() const
{
    const int rows = (m_count + m_columns - 1) / m_columns;
    const int columns = std::min(m_count, m_columns);
    return {columns * columnStep() + kGap, rows * rowStep() + kGap};
}

ThumbnailGrid::Range ThumbnailGrid::visibleRange(int scrollTop, int viewHeight) const
{
    if (m_count == 0 || rowStep() <= 0)
        return {};
    // Adds one row above and one below the rows the view touches. For example, with a row step of
    // 100, scrollTop 250 and a view height of 300, rows 1 to 6 are kept, which is slots 4 up to 28
    // with 4 columns, clamped to the count.
    const int firstRow = std::max(0, scrollTop / rowStep() - 1);
    const int lastRow = (scrollTop + std::max(0, viewHeight)) / rowStep() + 1;
    const int first = std::min(m_count, firstRow * m_columns);
    const int last = std::min(m_count, (lastRow + 1) * m_columns);
    return {first, std::max(first, last)};
}
