#pragma once

// Camera-like JPEGs for the tests: EXIF orientation tags written as cameras write them, and
// pictures stored turned so that their tag makes them upright again.

#include "imagecodec.h"
#include "pictureorientation.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QtEndian>

namespace exifjpeg {

// Four flat quadrants of different colours and a bar off-centre: every turn and flip of it
// looks different.
inline QImage quadrants(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    QPainter p(&img);
    p.fillRect(0, 0, w / 2, h / 2, QColor(220, 30, 30));
    p.fillRect(w / 2, 0, w - w / 2, h / 2, QColor(30, 200, 30));
    p.fillRect(0, h / 2, w / 2, h - h / 2, QColor(30, 30, 220));
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, QColor(240, 240, 240));
    p.fillRect(w / 8, h / 8, w / 16 + 1, h / 3, Qt::black);
    return img;
}

// The colour in the middle of each quadrant, for comparing turned pictures.
inline QList<QRgb> quadrantColours(const QImage& img)
{
    QList<QRgb> c;
    for (int qy : {1, 3})
        for (int qx : {1, 3})
            c << img.pixel(img.width() * qx / 4, img.height() * qy / 4);
    return c;
}

inline bool sameColours(const QList<QRgb>& a, const QList<QRgb>& b, int tolerance = 12)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (qAbs(qRed(a[i]) - qRed(b[i])) > tolerance ||
            qAbs(qGreen(a[i]) - qGreen(b[i])) > tolerance ||
            qAbs(qBlue(a[i]) - qBlue(b[i])) > tolerance)
            return false;
    return true;
}

// The JPEG with an APP1 Exif segment right after SOI whose IFD0 holds the orientation only.
inline QByteArray withOrientation(const QByteArray& jpeg, int orientation, bool bigEndian = false)
{
    QByteArray tiff(8 + 2 + 12 + 4, '\0');
    auto* t = reinterpret_cast<uchar*>(tiff.data());
    const auto u16 = [&](int at, quint16 v) {
        bigEndian ? qToBigEndian(v, t + at) : qToLittleEndian(v, t + at);
    };
    const auto u32 = [&](int at, quint32 v) {
        bigEndian ? qToBigEndian(v, t + at) : qToLittleEndian(v, t + at);
    };
    t[0] = t[1] = bigEndian ? 'M' : 'I';
    u16(2, 42);
    u32(4, 8);
    u16(8, 1);
    u16(10, 0x0112);
    u16(12, 3);
    u32(14, 1);
    u16(18, quint16(orientation));
    u32(22, 0); // no next IFD
    QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xFF));
    return jpeg.left(2) + segment + body + jpeg.mid(2);
}

// The EXIF code whose turn undoes the turn of orientation.
inline int inverseOf(int orientation)
{
    return orientation == 6 ? 8 : orientation == 8 ? 6 : orientation;
}

// A JPEG stored as a camera held at orientation would store the upright picture: the
// coefficients turned losslessly (the sizes must be multiples of 16), tagged with orientation.
inline QByteArray storedTurned(const QByteArray& uprightJpeg, int orientation)
{
    if (orientation == 1)
        return withOrientation(uprightJpeg, 1);
    QByteArray turned =
        codec::uprightJpegLossless(withOrientation(uprightJpeg, inverseOf(orientation)));
    // Its tag was reset to 1; the camera's says how to view it.
    const QByteArray entry("\x12\x01\x03\x00\x01\x00\x00\x00", 8);
    const qsizetype at = turned.indexOf(entry);
    if (at >= 0)
        turned[at + 8] = char(orientation);
    return turned;
}

} // namespace exifjpeg
