#pragma once

#include "viewport.h"

#include <QPointF>

// Synced zoom between views of pictures of different sizes: what one view shows is carried as
// the zoom percent and the picture point at the view's centre relative to the picture's size
// (0..1 across it), which any other picture can take.
struct ZoomSyncState
{
    double percent = 100.0;
    QPointF centre{0.5, 0.5};
};

// What `view` shows now; the view's own state when it has no picture.
ZoomSyncState syncStateOf(const Viewport& view);
// Zooms `view` to the percent and scrolls it so that the same relative point sits at its
// centre, as near as its scroll range allows. A view without a picture is left alone.
void applySyncState(const ZoomSyncState& state, Viewport& view);
// The pixel at the same relative spot of a picture of size `to` as `pixel` in one of size
// `from` (pixel centres map onto each other).
QPoint syncedPixel(QPoint pixel, QSize from, QSize to);
