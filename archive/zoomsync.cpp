/*
 * Carries what one Viewport shows over to another whose picture may differ in size. syncStateOf
 * records the zoom percent and the picture point under the view's centre, as fractions of the
 * picture's width and height. applySyncState requests that percent first, then scrolls by how far
 * the same fractional point now lands from the centre. syncedPixel maps a single pixel between two
 * picture sizes in the same relative terms.
 */
#include "zoomsync.h"

#include <cmath>

namespace {

QPointF viewCentre(const Viewport& view)
{
    return QPointF(view.viewSize().width() / 2.0, view.viewSize().height() / 2.0);
}

} // namespace

ZoomSyncState syncStateOf(const Viewport& view)
{
    ZoomSyncState state;
    if (!view.hasPicture())
        return state;
    state.percent = view.zoomFactor() * 100.0;
    const QPointF at = view.viewToPicture(viewCentre(view));
    // Fractions let pictures of different sizes share the point: a centre at x 1000 in a 4000-wide
    // picture is stored as 0.25.
    state.centre =
        QPointF(at.x() / view.pictureSize().width(), at.y() / view.pictureSize().height());
    return state;
}

void applySyncState(const ZoomSyncState& state, Viewport& view)
{
    // If the percent request is refused, scrolling is skipped as well.
    if (!view.hasPicture() || !view.requestPercent(state.percent))
        return;
    const QPointF target(state.centre.x() * view.pictureSize().width(),
                         state.centre.y() * view.pictureSize().height());
    // The mapping is linear in the scroll position: move by where the point lands now.
    const QPointF drift = view.pictureToView(target) - viewCentre(view);
    // Drift is rounded to whole scroll steps, so the point can stay up to half a pixel off centre.
    view.setScrollPosition(view.scrollPosition() +
                           QPoint(int(std::lround(drift.x())), int(std::lround(drift.y()))));
}

QPoint syncedPixel(QPoint pixel, QSize from, QSize to)
{
    // Empty sizes would divide by zero, so the pixel comes back unchanged.
    if (from.isEmpty() || to.isEmpty())
        return pixel;
    // Maps pixel centres: from width 4 to 2, pixel 3 gives floor(3.5*2/4)=1 and pixel 0 gives
    // floor(0.25)=0.
    const auto map = [](int p, int a, int b) { return int(std::floor((p + 0.5) * b / a)); };
    return QPoint(map(pixel.x(), from.width(), to.width()),
                  map(pixel.y(), from.height(), to.height()));
}
