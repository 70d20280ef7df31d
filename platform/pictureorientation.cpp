/*
 * Reads and rewrites a JPEG's EXIF orientation and turns pictures upright. orientationOffset walks
 * the JPEG marker segments as far as the scan, looks for an Exif APP1 segment and searches its
 * first IFD for the orientation entry. It returns that entry's byte offset in the stream, where
 * exifOrientation reads the value and resetExifOrientation writes 1. uprightJpegLossless maps the
 * orientation to a libjpeg-turbo coefficient transform and resets the tag in its output.
 * orientImage makes the same turns on decoded pixels, and decodeUpright picks a decoder by the
 * normalized extension.
 */
#include "pictureorientation.h"

#include "imagecodec.h"

#include <QTransform>
#include <QtEndian>
#include <cstring>
#include <memory>
#include <turbojpeg.h>

namespace codec {
namespace {

// The TIFF tag number for orientation.
constexpr quint16 kOrientationTag = 0x0112;

// Offset of the orientation value (a SHORT) within the stream, or -1.
qsizetype orientationOffset(const QByteArray& jpeg)
{
    const auto* d = reinterpret_cast<const uchar*>(jpeg.constData());
    const qsizetype n = jpeg.size();
    // The stream must start with the SOI marker; fewer than 4 bytes cannot hold even one segment
    // header.
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return -1;
    qsizetype p = 2;
    // Each segment is FF, a marker byte and a big-endian length that counts itself but not the
    // marker. The walk stops at any byte that does not start a marker.
    while (p + 4 <= n && d[p] == 0xFF) {
        const uchar marker = d[p + 1];
        if (marker == 0xDA || marker == 0xD9) // the scan starts: no more metadata
            return -1;
        const qsizetype length = qFromBigEndian<quint16>(d + p + 2);
        const qsizetype body = p + 4;
        // Example: a marker at p = 2 with length 16 puts the body at 6 and the next marker at 20.
        const qsizetype end = p + 2 + length;
        // A length below 2 cannot cover its own bytes, and an end past n means the segment is cut
        // off.
        if (length < 2 || end > n)
            return -1;
        // 16 = the 2 length bytes + "Exif\0\0" + the 8-byte TIFF header. An APP1 segment that is
        // not Exif is stepped over, but the first Exif segment found settles the result.
        if (marker == 0xE1 && length >= 2 + 6 + 8 && std::memcmp(d + body, "Exif\0\0", 6) == 0) {
            const uchar* t = d + body + 6;
            // All TIFF offsets count from t, the byte order mark, and tiffSize bounds them.
            const qsizetype tiffSize = end - (body + 6);
            const bool little = t[0] == 'I' && t[1] == 'I';
            if (!little && !(t[0] == 'M' && t[1] == 'M'))
                return -1;
            const auto u16 = [&](qsizetype at) -> quint32 {
                return little ? qFromLittleEndian<quint16>(t + at)
                              : qFromBigEndian<quint16>(t + at);
            };
            const auto u32 = [&](qsizetype at) -> quint32 {
                return little ? qFromLittleEndian<quint32>(t + at)
                              : qFromBigEndian<quint32>(t + at);
            };
            // 42 is the TIFF magic number, read in the byte order just chosen.
            if (u16(2) != 42)
                return -1;
            const qsizetype ifd = u32(4);
            // The first IFD offset must lie past the 8-byte header and leave room for the 2-byte
            // entry count.
            if (ifd < 8 || ifd + 2 > tiffSize)
                return -1;
            const qsizetype count = u16(ifd);
            for (qsizetype i = 0; i < count; ++i) {
                // IFD entries are 12 bytes each (tag 2, type 2, count 4, value 4), so entry i
                // starts at ifd + 2 + 12·i.
                const qsizetype entry = ifd + 2 + i * 12;
                if (entry + 12 > tiffSize)
                    return -1;
                // Type 3 is SHORT, and with a count of 1 the value sits in the first two bytes of
                // the value field at entry + 8. Adding t - d turns the TIFF offset into a stream
                // offset.
                if (u16(entry) == kOrientationTag && u16(entry + 2) == 3 && u32(entry + 4) == 1)
                    return (t - d) + entry + 8;
            }
            // Only the first IFD is searched; further IFDs are not followed.
            return -1;
        }
        p = end;
    }
    return -1;
}

bool littleEndianExifAt(const QByteArray& jpeg, qsizetype valueOffset)
{
    // The byte order mark sits at the start of the TIFF header, before the value; find it
    // backwards from the "Exif\0\0" that precedes it.
    const qsizetype exif = jpeg.lastIndexOf(QByteArray("Exif\0\0", 6), valueOffset);
    // Any mark but 'I' is read as big-endian; orientationOffset has already accepted only "II" or
    // "MM".
    return exif >= 0 && jpeg.at(exif + 6) == 'I';
}

// The transform that undoes a stored orientation.
int transformFor(int orientation)
{
    // Each case gives the libjpeg-turbo operation that matches what orientImage does to pixels for
    // the same value. 1 and anything outside 2–8 give no operation.
    switch (orientation) {
    case 2:
        return TJXOP_HFLIP;
    case 3:
        return TJXOP_ROT180;
    case 4:
        return TJXOP_VFLIP;
    case 5:
        return TJXOP_TRANSPOSE;
    case 6:
        return TJXOP_ROT90;
    case 7:
        return TJXOP_TRANSVERSE;
    case 8:
        return TJXOP_ROT270;
    default:
        return TJXOP_NONE;
    }
}

} // namespace

int exifOrientation(const QByteArray& jpeg)
{
    const qsizetype at = orientationOffset(jpeg);
    if (at < 0)
        return 1;
    const auto* d = reinterpret_cast<const uchar*>(jpeg.constData()) + at;
    const int value =
        littleEndianExifAt(jpeg, at) ? qFromLittleEndian<quint16>(d) : qFromBigEndian<quint16>(d);
    // Out-of-range values count as 1, so they never cause a turn.
    return value >= 1 && value <= 8 ? value : 1;
}

bool resetExifOrientation(QByteArray& jpeg)
{
    const qsizetype at = orientationOffset(jpeg);
    if (at < 0)
        return false;
    // jpeg.data() detaches shared data, so other QByteArray copies keep the old tag. The stream
    // length does not change, so every other offset stays valid.
    auto* d = reinterpret_cast<uchar*>(jpeg.data()) + at;
    if (littleEndianExifAt(jpeg, at))
        qToLittleEndian<quint16>(1, d);
    else
        qToBigEndian<quint16>(1, d);
    return true;
}

QByteArray uprightJpegLossless(const QByteArray& jpeg, QString* error)
{
    const int op = transformFor(exifOrientation(jpeg));
    // Nothing to turn gives an empty result with error left untouched, and libjpeg-turbo is not
    // started.
    if (op == TJXOP_NONE)
        return {};
    // The handle goes back through tjDestroy on every return path.
    std::unique_ptr<void, int (*)(void*)> tj(tjInitTransform(), tjDestroy);
    if (!tj) {
        if (error)
            *error = QStringLiteral("The JPEG transform cannot start");
        return {};
    }
    tjtransform transform{};
    transform.op = op;
    // PERFECT: refuse rather than leave the partial edge blocks unturned.
    transform.options = TJXOPT_PERFECT;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // One transform on one input. With out null, libjpeg-turbo allocates the output buffer and
    // reports its size in outSize.
    const int rc =
        tjTransform(tj.get(), reinterpret_cast<const unsigned char*>(jpeg.constData()),
                    static_cast<unsigned long>(jpeg.size()), 1, &out, &outSize, &transform, 0);
    QByteArray result;
    if (rc == 0)
        result = QByteArray(reinterpret_cast<const char*>(out), qsizetype(outSize));
    else if (error)
        *error = QString::fromLocal8Bit(tjGetErrorStr2(tj.get()));
    // Freed once the bytes are copied into result, on success and on failure alike.
    tjFree(out);
    // The markers were copied along: the tag must no longer ask for a turn.
    if (!result.isEmpty())
        resetExifOrientation(result);
    return result;
}

QImage orientImage(const QImage& image, int orientation)
{
    // A positive QTransform angle turns clockwise on screen. Example: orientation 6 turns a stored
    // 4000×3000 picture into a 3000×4000 one.
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.transformed(QTransform().rotate(180));
    case 4:
        return image.mirrored(false, true);
    case 5:
        // A quarter turn followed by a left-right mirror flips the picture across its top-left to
        // bottom-right diagonal.
        return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7:
        return image.transformed(QTransform().rotate(270)).mirrored(true, false);
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

QString normalizedExtension(const QString& extension)
{
    // The extension includes the dot: ".JPEG" gives ".jpg", ".PNG" gives ".png", and "jpg" without
    // a dot matches nothing below.
    const QString ext = extension.toLower();
    if (ext == QLatin1String(".jpeg") || ext == QLatin1String(".jpe"))
        return QStringLiteral(".jpg");
    return ext;
}

QImage decodeUpright(const QByteArray& bytes, const QString& extension, QString* error)
{
    const QString ext = normalizedExtension(extension);
    if (ext == QLatin1String(".jpg"))
        return orientImage(decodeJpeg(bytes, error), exifOrientation(bytes));
    if (ext == QLatin1String(".bmp"))
        return decodeBmp(bytes, error);
    // Qt's readers turn the others by their own orientation tags.
    return decodeAny(bytes, error);
}

} // namespace codec
