/*
 * Sizes DCT-scaled JPEG decodes, rounding up, and picks the coarsest of 1/8, 1/4 and 1/2 that
 * still covers the needed size.
 */
#include "reducedpicture.h"

QSize reducedSize(QSize full, int denominator)
{
    if (denominator <= 1)
        return full;
    return QSize((full.width() + denominator - 1) / denominator,
                 (full.height() + denominator - 1) / denominator);
}

bool reducedCovers(QSize reduced, QSize displayed)
{
    return reduced.width() >= displayed.width() && reduced.height() >= displayed.height();
}

int reducedDenominator(QSize full, QSize needed)
{
    if (full.isEmpty() || needed.isEmpty())
        return 1;
    // Full 4000x3000, needed 900x700: 1/8 gives 500x375, too small; 1/4 gives 1000x750 and is
    // returned.
    for (int denominator : {8, 4, 2}) {
        if (reducedCovers(reducedSize(full, denominator), needed))
            return denominator;
    }
    return 1;
}
