#pragma once

#include <QSize>

// The first, quick look at a big JPEG picture: libjpeg-turbo decodes it at 1/2, 1/4 or 1/8 of
// its size by DCT scaling for a fraction of the cost of a full decode. A reduced decode can
// stand in for the full picture as long as the picture is shown no larger than the decode.

// The largest denominator (8, 4, 2) whose decode still holds `needed` pixels on both axes;
// 1 (decode in full) when none does or the sizes are unknown.
int reducedDenominator(QSize full, QSize needed);
// The size a decode at 1/denominator gives; libjpeg rounds up.
QSize reducedSize(QSize full, int denominator);
// Whether a decode of `reduced` size can show the picture at `displayed` size without
// enlarging its pixels.
bool reducedCovers(QSize reduced, QSize displayed);
