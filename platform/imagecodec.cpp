/*
 * Decodes and encodes pictures: JPEG through TurboJPEG, uncompressed 24-bit BMP by copying rows
 * directly, and other formats through QImageReader. Size, decompression-bomb and truncation checks
 * run on the header before pixel memory is allocated. On failure a decoder returns a null QImage
 * and, when asked, puts the reason in an error string, and diagnose() turns bytes that failed into
 * a Fault class. decodeAny chooses by content, while decodeByHint and decodeForScaling choose by
 * extension, the latter asking for 32-bit output. readPictureFile loads a file under kMaxFileBytes
 * before any of this.
 */
#include "imagecodec.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <memory>
#include <turbojpeg.h>

namespace codec {
namespace {

// Lets unique_ptr destroy a TurboJPEG handle on every return path, so an early failure leaves no
// handle behind.
struct TjDeleter
{
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

// QImage::Format_RGB32 in memory order: BGRA and ARGB fill the fourth byte with 0xFF, as RGB32
// requires; the X formats leave it alone when compressing.
constexpr int kRgb32 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRA : TJPF_ARGB;
// Used only when compressing Format_RGB32 input in encodeJpeg.
constexpr int kRgbx = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB;

// Shared failure exit: stores the text only when the caller asked for it and returns a null image,
// so a caller can write return fail(...).
QImage fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return {};
}

// Both operands are 64-bit, so a header claiming 65535 x 65535 pixels multiplies without overflow.
bool tooBig(qint64 width, qint64 height)
{
    return width * height > kMaxPixels;
}

// A file whose data is far too small for the pixels it claims is a decompression bomb (a few
// hundred bytes of run-length or deflate data can claim 50 megapixels). Small pictures pass
// whatever their data; run-length BMPs code at most 128 pixels a byte, and real photos, scans
// and screenshots stay far below the ratio too.
constexpr qint64 kBombFloorPixels = 16LL * 1000 * 1000;
// Example: a 5000 x 4000 picture has 20 million pixels, which is above the floor, so it needs at
// least 19,532 bytes of data, because 19,531 x 1024 is still below 20 million.
constexpr qint64 kBombPixelsPerByte = 1024;

bool bomb(qint64 width, qint64 height, qint64 dataBytes)
{
    const qint64 pixels = width * height;
    return pixels > kBombFloorPixels && pixels > dataBytes * kBombPixelsPerByte;
}

QString bombText(qint64 width, qint64 height)
{
    return QStringLiteral("The picture claims %1 x %2 pixels, far more than its data holds")
        .arg(width)
        .arg(height);
}

QString tooBigText(const char* kind, qint64 width, qint64 height)
{
    return QStringLiteral("The %1 picture is too large (%2 x %3 pixels)")
        .arg(QLatin1String(kind))
        .arg(width)
        .arg(height);
}

// TurboJPEG and the header parsers want unsigned bytes; this only reinterprets the pointer, which
// stays valid only while bytes lives.
const unsigned char* bytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

// Transparent parts become white, as they look on a page, instead of black.
QImage toRgb888(const QImage& image)
{
    // A picture that is already RGB888 is returned as it is, through Qt's implicit sharing.
    if (image.format() == QImage::Format_RGB888)
        return image;
    // Without an alpha channel a plain conversion is enough.
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB888);
    // A null canvas means the allocation failed, and the caller sees a null image.
    QImage flat(image.size(), QImage::Format_RGB888);
    if (flat.isNull())
        return {};
    flat.setDevicePixelRatio(image.devicePixelRatio()); // pixel for pixel
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    // The painter must be ended before flat is returned so that the drawing is finished.
    painter.end();
    return flat;
}

// A truncated stream has no end-of-image marker after its first scan; libjpeg only warns about
// that and fills the rest with grey, which must not pass as a good picture.
bool reachesEndOfImage(const unsigned char* d, qsizetype n)
{
    // The result is true only when an EOI appears after at least one SOS. A segment marker is
    // skipped by its big-endian length, which counts the two length bytes but not the marker,
    // hence 2 + length.
    bool scanSeen = false;
    qsizetype p = 2; // after SOI
    // p + 1 < n guarantees that both bytes of a marker can be read.
    while (p + 1 < n) {
        if (d[p] != 0xFF) {
            // Entropy-coded data or stray bytes: jump to the next possible marker.
            const void* next = std::memchr(d + p, 0xFF, size_t(n - p));
            if (!next)
                return false;
            p = static_cast<const unsigned char*>(next) - d;
            continue;
        }
        const unsigned char m = d[p + 1];
        if (m == 0xFF) { // fill byte
            ++p;
            continue;
        }
        if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) { // stuffing, TEM, RSTn
            p += 2;
            continue;
        }
        // An EOI before any scan does not count as a complete picture.
        if (m == 0xD9)
            return scanSeen;
        // A segment marker needs its two length bytes at p+2 and p+3; without them the stream has
        // been cut short.
        if (p + 3 >= n)
            return false;
        if (m == 0xDA)
            scanSeen = true;
        // Example: a DQT at p = 20 with length 0x0043 (67) moves p to 89. Scan data after an SOS
        // is then crossed by the memchr branch.
        p += 2 + ((qsizetype(d[p + 2]) << 8) | d[p + 3]);
    }
    return false;
}

// Adobe CMYK JPEGs store inverted ink values.
QImage cmykToRgb888(const QImage& cmyk)
{
    // Because the inks are stored inverted, each channel is ink times K over 255, rounded: C = 200
    // and K = 128 give (25600 + 127) / 255 = 100.
    QImage rgb(cmyk.size(), QImage::Format_RGB888);
    // A null image here means the RGB buffer could not be allocated.
    if (rgb.isNull())
        return {};
    for (int y = 0; y < cmyk.height(); ++y) {
        const uchar* s = cmyk.constScanLine(y);
        uchar* t = rgb.scanLine(y);
        for (int x = 0; x < cmyk.width(); ++x, s += 4, t += 3) {
            const int k = s[3];
            t[0] = uchar((s[0] * k + 127) / 255);
            t[1] = uchar((s[1] * k + 127) / 255);
            t[2] = uchar((s[2] * k + 127) / 255);
        }
    }
    return rgb;
}

// QImageReader's own guard, as a second line behind the header checks: room for the largest
// allowed picture at four bytes a pixel.
void ensureAllocationLimit()
{
    // Rounds kMaxPixels x 4 bytes up to whole mebibytes, the unit QImageReader's allocation limit
    // uses.
    constexpr int kLimitMb = int((kMaxPixels * 4 + (1 << 20) - 1) >> 20);
    const int current = QImageReader::allocationLimit();
    // A disabled limit (0) or a smaller limit is set to kLimitMb, and a larger one is left as it
    // is.
    if (current == 0 || current < kLimitMb)
        QImageReader::setAllocationLimit(kLimitMb);
}

// The fields readBmpHeader extracts. The height is stored positive, and topDown records whether
// the rows run from the top.
struct BmpHeader
{
    qint64 width = 0;
    qint64 height = 0;
    bool topDown = false;
    int bitsPerPixel = 0;
    quint32 compression = 0;
    qint64 pixelOffset = 0;
};

// The BMP compression codes that readBmpHeader accepts.
enum : quint32
{
    BiRgb = 0,
    BiRle8 = 1,
    BiRle4 = 2,
    BiBitfields = 3
};

// Everything needed to refuse a file before any pixel memory is allocated for it.
bool readBmpHeader(const QByteArray& bytes, BmpHeader* h, QString* error, Fault* fault = nullptr)
{
    // Sets both the Fault for diagnose() and the text for the decoders, then returns false, so
    // each refusal takes one line.
    const auto refuse = [error, fault](Fault why, const QString& text) {
        if (fault)
            *fault = why;
        fail(error, text);
        return false;
    };
    const qsizetype n = bytes.size();
    const uchar* d = bytesOf(bytes);
    // 26 bytes cover the 14-byte file header and the 12-byte core DIB header, whose size field
    // sits at offset 14.
    if (n < 26 || d[0] != 'B' || d[1] != 'M')
        return refuse(Fault::NotAPicture, QStringLiteral("Not a BMP file"));
    const quint32 dibSize = qFromLittleEndian<quint32>(d + 14);
    int planes = 0;
    // The 12-byte core header has unsigned 16-bit sizes, no compression field and bottom-up rows.
    if (dibSize == 12) {
        h->width = qFromLittleEndian<quint16>(d + 18);
        h->height = qFromLittleEndian<quint16>(d + 20);
        planes = qFromLittleEndian<quint16>(d + 22);
        h->bitsPerPixel = qFromLittleEndian<quint16>(d + 24);
        h->compression = BiRgb;
    } else if (dibSize >= 40 && dibSize <= 124) {
        if (n < 14 + 40)
            return refuse(Fault::Truncated, QStringLiteral("The BMP file is truncated"));
        h->width = qFromLittleEndian<qint32>(d + 18);
        const qint32 height = qFromLittleEndian<qint32>(d + 22);
        h->topDown = height < 0;
        // The height is widened before it is negated, so the most negative qint32 cannot overflow.
        h->height = height < 0 ? -qint64(height) : qint64(height);
        planes = qFromLittleEndian<quint16>(d + 26);
        h->bitsPerPixel = qFromLittleEndian<quint16>(d + 28);
        h->compression = qFromLittleEndian<quint32>(d + 30);
    } else {
        return refuse(Fault::UnknownFormat,
                      QStringLiteral("Unsupported BMP header (%1 bytes)").arg(dibSize));
    }
    if (h->width <= 0 || h->height <= 0)
        return refuse(Fault::Damaged, QStringLiteral("The BMP file has an invalid size"));
    if (tooBig(h->width, h->height))
        return refuse(Fault::TooLarge, tooBigText("BMP", h->width, h->height));
    const int bpp = h->bitsPerPixel;
    const bool depthOk = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
    // Each compression is accepted only with the depths it is defined for: RLE8 with 8 bits, RLE4
    // with 4, and bitfields with 16 or 32.
    const bool compressionOk = h->compression == BiRgb || (h->compression == BiRle8 && bpp == 8) ||
                               (h->compression == BiRle4 && bpp == 4) ||
                               (h->compression == BiBitfields && (bpp == 16 || bpp == 32));
    if (planes != 1 || !depthOk || !compressionOk)
        return refuse(Fault::UnknownFormat,
                      QStringLiteral("Unsupported BMP format (%1 bits, compression %2)")
                          .arg(bpp)
                          .arg(h->compression));
    h->pixelOffset = qFromLittleEndian<quint32>(d + 10);
    // The pixel data must start after both headers and inside the file.
    if (h->pixelOffset < 14 + qint64(dibSize) || h->pixelOffset >= n)
        return refuse(Fault::Truncated, QStringLiteral("The BMP file is truncated"));
    // Run-length data can claim far more pixels than its size suggests, so it gets the bomb test;
    // uncompressed data is checked by exact size below instead.
    if ((h->compression == BiRle8 || h->compression == BiRle4) &&
        bomb(h->width, h->height, n - h->pixelOffset))
        return refuse(Fault::TooLarge, bombText(h->width, h->height));
    if (h->compression == BiRgb || h->compression == BiBitfields) {
        // The last row's padding is often left out by writers; its pixels are not.
        const qint64 stride = (h->width * bpp + 31) / 32 * 4;
        // Example: 101 pixels at 24 bits give a stride of (2424 + 31) / 32 x 4 = 304, but the last
        // row needs only 303 bytes.
        const qint64 needed = h->pixelOffset + stride * (h->height - 1) + (h->width * bpp + 7) / 8;
        if (needed > n)
            return refuse(Fault::Truncated, QStringLiteral("The BMP file is truncated"));
    }
    return true;
}

// The common camera format, read straight into place without Qt's detour through 32 bits.
// wide: a 32-bit result for scaling. The BGR rows pass through Qt's SIMD RGB888 to RGB32
// conversion, which turns B,G,R bytes into R,G,B,X bytes: RGBX8888 on little-endian machines.
QImage decodeBmp24(const QByteArray& bytes, const BmpHeader& h, QString* error, bool wide)
{
    const int w = int(h.width);
    const int hgt = int(h.height);
    // The trick is used only when wide output is asked for on a little-endian machine. Otherwise
    // the bytes are declared BGR888, which is what they hold, and converted to the requested
    // format.
    const bool trick = wide && Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    QImage image(w, hgt, trick ? QImage::Format_RGB888 : QImage::Format_BGR888);
    if (image.isNull())
        return fail(error, QStringLiteral("Not enough memory for the BMP picture"));
    // BMP rows are padded to four bytes: 101 pixels take 303 bytes plus 1 of padding.
    const qsizetype stride = (qsizetype(w) * 3 + 3) / 4 * 4;
    const uchar* pixels = bytesOf(bytes) + h.pixelOffset;
    for (int y = 0; y < hgt; ++y) {
        // A bottom-up file stores the picture's last row first.
        const int row = h.topDown ? y : hgt - 1 - y;
        // Only w x 3 bytes are copied, so a last row missing its padding, which readBmpHeader lets
        // through, is never read past the file's end.
        std::memcpy(image.scanLine(y), pixels + row * stride, size_t(w) * 3);
    }
    if (trick) {
        image.convertTo(QImage::Format_RGB32);
        // RGB32 and RGBX8888 are both 32 bits a pixel, so the relabel keeps the same memory; a
        // failure of either step ends in the out-of-memory text.
        if (image.isNull() || !image.reinterpretAsFormat(QImage::Format_RGBX8888))
            return fail(error, QStringLiteral("Not enough memory for the BMP picture"));
        return image;
    }
    image.convertTo(wide ? QImage::Format_RGB32 : QImage::Format_RGB888);
    if (image.isNull())
        return fail(error, QStringLiteral("Not enough memory for the BMP picture"));
    return image;
}

QImage readWithQt(const QByteArray& bytes, const char* format, QString* error)
{
    // Called before every read, because QImageReader's allocation limit is static and shared by
    // the whole process.
    ensureAllocationLimit();
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("Cannot read the picture data"));
    QImageReader reader(&buffer, format);
    // TIFF and the like carry their own orientation: pictures come out upright.
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return fail(error, QStringLiteral("Not a picture in a known format"));
    // size() reads only the header; when the format can report a size, the limit and bomb checks
    // run before decoding. Readers that cannot report a size are checked only against the size
    // limit, after decoding.
    const QSize size = reader.size();
    if (size.isValid()) {
        if (size.isEmpty())
            return fail(error, QStringLiteral("The picture has an invalid size"));
        if (tooBig(size.width(), size.height()))
            return fail(error,
                        tooBigText(reader.format().constData(), size.width(), size.height()));
        if (bomb(size.width(), size.height(), bytes.size()))
            return fail(error, bombText(size.width(), size.height()));
    }
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return fail(error,
                    QStringLiteral("The picture cannot be decoded: %1").arg(reader.errorString()));
    // Covers readers that gave no valid size before reading.
    if (tooBig(image.width(), image.height()))
        return fail(error, tooBigText(reader.format().constData(), image.width(), image.height()));
    // Every picture decoded by Qt leaves here as RGB888.
    QImage rgb = toRgb888(image);
    if (rgb.isNull())
        return fail(error, QStringLiteral("Not enough memory for the picture"));
    return rgb;
}

bool looksLikeJpeg(const QByteArray& bytes)
{
    // The SOI marker followed by the 0xFF that starts the next marker.
    return bytes.size() >= 3 && bytes.startsWith("\xFF\xD8\xFF");
}

// wide: RGB32 instead of RGB888, for scaling.
QImage decodeJpegAs(const QByteArray& bytes, QString* error, int scaleDenominator, bool wide)
{
    // Only the scale factors 1/1, 1/2, 1/4 and 1/8 are accepted here.
    if (scaleDenominator != 1 && scaleDenominator != 2 && scaleDenominator != 4 &&
        scaleDenominator != 8)
        return fail(error, QStringLiteral("Unsupported JPEG scale 1/%1").arg(scaleDenominator));
    if (bytes.isEmpty())
        return fail(error, QStringLiteral("No JPEG data"));
    TjHandle tj(tjInitDecompress());
    if (!tj)
        return fail(error, QStringLiteral("The JPEG decoder cannot start"));
    const unsigned char* data = bytesOf(bytes);
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    // Only the header is parsed at this point, so an oversized picture is refused before the pixel
    // buffer exists.
    if (tjDecompressHeader3(tj.get(), data, size, &width, &height, &subsampling, &colorspace) != 0)
        return fail(error, QStringLiteral("Not a JPEG picture: %1")
                               .arg(QString::fromLocal8Bit(tjGetErrorStr2(tj.get()))));
    if (width <= 0 || height <= 0)
        return fail(error, QStringLiteral("The JPEG picture has an invalid size"));
    if (tooBig(width, height))
        return fail(error, tooBigText("JPEG", width, height));

    const tjscalingfactor factor{1, scaleDenominator};
    // TJSCALED rounds up: a width of 3001 at 1/8 gives (3001 + 7) / 8 = 376.
    const int w = TJSCALED(width, factor);
    const int h = TJSCALED(height, factor);
    const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
    // libjpeg cannot turn CMYK into RGB itself: decode the inks, convert below.
    QImage image(w, h, cmyk || wide ? QImage::Format_RGB32 : QImage::Format_RGB888);
    if (image.isNull())
        return fail(error, QStringLiteral("Not enough memory for the JPEG picture"));
    // kRgb32 fills the fourth byte with 0xFF, so the buffer is valid RGB32; CMYK fills the same
    // four bytes a pixel with ink values.
    const int pixelFormat = cmyk ? TJPF_CMYK : wide ? kRgb32 : TJPF_RGB;
    // LIMITSCANS: a progressive stream with thousands of scans is a time bomb.
    if (tjDecompress2(tj.get(), data, size, image.bits(), w, int(image.bytesPerLine()), h,
                      pixelFormat, TJFLAG_LIMITSCANS) != 0) {
        // A warning is accepted only when the stream still reaches EOI after a scan, while any
        // fatal error fails the decode.
        const bool fatal = tjGetErrorCode(tj.get()) != TJERR_WARNING;
        if (fatal || !reachesEndOfImage(data, bytes.size()))
            return fail(error, QStringLiteral("The JPEG picture cannot be decoded: %1")
                                   .arg(QString::fromLocal8Bit(tjGetErrorStr2(tj.get()))));
    }
    if (cmyk) {
        // The inks become RGB888 and are widened to RGB32 only when wide output was asked for.
        image = cmykToRgb888(image);
        if (wide)
            image.convertTo(QImage::Format_RGB32);
        if (image.isNull())
            return fail(error, QStringLiteral("Not enough memory for the JPEG picture"));
    }
    return image;
}

QImage decodeBmpAs(const QByteArray& bytes, QString* error, bool wide)
{
    BmpHeader header;
    if (!readBmpHeader(bytes, &header, error))
        return {};
    // Only uncompressed 24-bit data takes the fast copy; every other depth and compression goes
    // through Qt after the header has passed.
    if (header.bitsPerPixel == 24 && header.compression == BiRgb)
        return decodeBmp24(bytes, header, error, wide);
    QImage image = readWithQt(bytes, "bmp", error);
    // Qt's result is RGB888 and is widened for scaling; a null image stays null.
    if (wide)
        image.convertTo(QImage::Format_RGB32);
    return image;
}

} // namespace

QImage decodeJpeg(const QByteArray& bytes, QString* error, int scaleDenominator)
{
    return decodeJpegAs(bytes, error, scaleDenominator, false);
}

QByteArray encodeJpeg(const QImage& image, int quality)
{
    if (image.isNull())
        return {};
    // The formats TurboJPEG reads as they are; everything else becomes RGB888 first.
    QImage source = image;
    // RGB32 and RGBX8888 go to TurboJPEG in place with their fourth byte ignored, and every other
    // format is flattened to RGB888 over white.
    int pixelFormat = TJPF_RGB;
    if (image.format() == QImage::Format_RGB32)
        pixelFormat = kRgbx;
    else if (image.format() == QImage::Format_RGBX8888)
        pixelFormat = TJPF_RGBX;
    else
        source = toRgb888(image);
    // A null source means toRgb888 could not allocate, and the caller gets an empty array.
    if (source.isNull())
        return {};
    TjHandle tj(tjInitCompress());
    if (!tj)
        return {};
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // Chroma is always subsampled 4:2:0, and the quality is clamped to 1..100, so 0 becomes 1 and
    // 120 becomes 100.
    const int rc = tjCompress2(tj.get(), source.constBits(), source.width(),
                               int(source.bytesPerLine()), source.height(), pixelFormat, &out,
                               &outSize, TJSAMP_420, std::clamp(quality, 1, 100), 0);
    QByteArray result;
    // The output buffer belongs to TurboJPEG: it is copied and then freed on both paths, and an
    // empty result means failure.
    if (rc == 0)
        result = QByteArray(reinterpret_cast<const char*>(out), qsizetype(outSize));
    tjFree(out);
    return result;
}

QImage decodeBmp(const QByteArray& bytes, QString* error)
{
    return decodeBmpAs(bytes, error, false);
}

QByteArray encodeBmp(const QImage& image)
{
    if (image.isNull())
        return {};
    // Flattening first puts transparent parts on white, and BGR888 matches BMP's byte order.
    const QImage bgr = toRgb888(image).convertToFormat(QImage::Format_BGR888);
    if (bgr.isNull())
        return {};
    const qint64 w = bgr.width();
    const qint64 h = bgr.height();
    // Example: a width of 101 gives 303 bytes of pixels, padded to a stride of 304.
    const qint64 stride = (w * 3 + 3) / 4 * 4;
    const qint64 pixelBytes = stride * h;
    constexpr qint64 headerBytes = 14 + 40;
    // The file size field is 32 bits wide, so a larger file is refused with an empty result.
    if (headerBytes + pixelBytes > 0xFFFFFFFFLL)
        return {};
    // The buffer starts zero-filled, so the padding bytes and the header fields not written below,
    // such as the palette counts, are zero.
    QByteArray file(headerBytes + pixelBytes, '\0');
    uchar* d = reinterpret_cast<uchar*>(file.data());
    d[0] = 'B';
    d[1] = 'M';
    qToLittleEndian<quint32>(quint32(headerBytes + pixelBytes), d + 2);
    qToLittleEndian<quint32>(quint32(headerBytes), d + 10);
    qToLittleEndian<quint32>(40, d + 14);
    qToLittleEndian<qint32>(qint32(w), d + 18);
    qToLittleEndian<qint32>(qint32(h), d + 22); // positive: bottom-up rows
    qToLittleEndian<quint16>(1, d + 26);
    qToLittleEndian<quint16>(24, d + 28);
    qToLittleEndian<quint32>(BiRgb, d + 30);
    qToLittleEndian<quint32>(quint32(pixelBytes), d + 34);
    // A negative resolution is written as 0.
    qToLittleEndian<qint32>(qMax(0, image.dotsPerMeterX()), d + 38);
    qToLittleEndian<qint32>(qMax(0, image.dotsPerMeterY()), d + 42);
    // Rows are written bottom-up: picture row 0 goes to the file's last row.
    for (qint64 y = 0; y < h; ++y)
        std::memcpy(d + headerBytes + (h - 1 - y) * stride, bgr.constScanLine(int(y)),
                    size_t(w) * 3);
    return file;
}

QImage decodeByHint(const QByteArray& bytes, const QString& extension, QString* error)
{
    // Only .jpg and .bmp are accepted, in any case; any other extension, .jpeg included, fails
    // with its text.
    const QString hint = extension.toLower();
    if (hint == QLatin1String(".jpg"))
        return decodeJpeg(bytes, error);
    if (hint == QLatin1String(".bmp"))
        return decodeBmp(bytes, error);
    return fail(error, QStringLiteral("Unknown picture format \"%1\"").arg(extension));
}

QImage decodeAny(const QByteArray& bytes, QString* error)
{
    if (bytes.isEmpty())
        return fail(error, QStringLiteral("No picture data"));
    // Our own decoders for our own formats: the same limits and the same truncation rule.
    if (looksLikeJpeg(bytes))
        return decodeJpeg(bytes, error);
    if (bytes.startsWith("BM"))
        return decodeBmp(bytes, error);
    // Anything else goes to Qt, which guesses the format from the content.
    return readWithQt(bytes, nullptr, error);
}

// Parses the header only and returns an invalid QSize for empty or unparsable data.
QSize jpegSize(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    TjHandle tj(tjInitDecompress());
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (!tj ||
        tjDecompressHeader3(tj.get(), bytesOf(bytes), static_cast<unsigned long>(bytes.size()),
                            &width, &height, &subsampling, &colorspace) != 0)
        return {};
    return QSize(width, height);
}

// YCCK counts as CMYK, as in decodeJpegAs, because both decode to ink values.
bool jpegIsCmyk(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return false;
    TjHandle tj(tjInitDecompress());
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    return tj &&
           tjDecompressHeader3(tj.get(), bytesOf(bytes), static_cast<unsigned long>(bytes.size()),
                               &width, &height, &subsampling, &colorspace) == 0 &&
           (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK);
}

// Routes like decodeByHint but with 32-bit output and, for JPEG, scaling. Any other extension goes
// to decodeByHint, which reports it as unknown.
QImage decodeForScaling(const QByteArray& bytes, const QString& extension, QString* error,
                        int scaleDenominator)
{
    const QString hint = extension.toLower();
    if (hint == QLatin1String(".jpg"))
        return decodeJpegAs(bytes, error, scaleDenominator, true);
    if (hint == QLatin1String(".bmp"))
        return decodeBmpAs(bytes, error, true);
    return decodeByHint(bytes, extension, error);
}

// A quick check without decoding. A JPEG needs a parsable header and the EOI bytes at its very
// end, and a BMP only its signature and the 54 bytes of both headers. Unlike the decoders, this
// trims the extension.
bool looksDecodable(const QByteArray& bytes, const QString& extension)
{
    const QString ext = extension.trimmed().toLower();
    if (ext == QLatin1String(".jpg"))
        return jpegSize(bytes).isValid() && bytes.endsWith(QByteArray("\xFF\xD9", 2));
    if (ext == QLatin1String(".bmp"))
        return bytes.size() >= 54 && bytes.startsWith("BM");
    return false;
}

// Never reports success: bytes that pass every check come out as Damaged, so it suits bytes a
// decoder has already refused.
Fault diagnose(const QByteArray& bytes, const QString& extension)
{
    if (bytes.isEmpty())
        return Fault::Empty;
    const QString hint = extension.trimmed().toLower();
    const bool jpeg = looksLikeJpeg(bytes);
    const bool bmp = bytes.startsWith("BM");
    // A mismatch between the content and the extension wins over every other fault.
    if ((hint == QLatin1String(".jpg") && !jpeg) || (hint == QLatin1String(".bmp") && !bmp))
        return Fault::NotAPicture;
    if (jpeg) {
        const QSize size = jpegSize(bytes);
        if (size.isValid() && tooBig(size.width(), size.height()))
            return Fault::TooLarge;
        if (!reachesEndOfImage(bytesOf(bytes), bytes.size()))
            return Fault::Truncated;
        return Fault::Damaged;
    }
    if (bmp) {
        BmpHeader header;
        Fault fault = Fault::Damaged;
        // readBmpHeader sets fault only when it refuses, so a header it accepts leaves Damaged.
        readBmpHeader(bytes, &header, nullptr, &fault);
        return fault;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // For unreadable content, NotAPicture is returned when Qt supports the extension's format and
    // UnknownFormat otherwise; mid(1) drops the dot, so .png asks about png.
    if (!reader.canRead())
        return QImageReader::supportedImageFormats().contains(hint.mid(1).toLatin1())
                   ? Fault::NotAPicture
                   : Fault::UnknownFormat;
    const QSize size = reader.size();
    if (size.isValid() && tooBig(size.width(), size.height()))
        return Fault::TooLarge;
    return Fault::Damaged;
}

// Refuses a path that is not a file, cannot be opened or exceeds kMaxFileBytes, setting a problem
// code and, mostly, a detail text.
PictureFile readPictureFile(const QString& path)
{
    PictureFile r;
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        r.problem = PictureFile::CannotOpen;
        r.detail = info.exists() ? file.errorString() : QStringLiteral("no such file");
        return r;
    }
    // The size reported for the file is checked first, before anything is read.
    if (info.size() > kMaxFileBytes) {
        r.problem = PictureFile::TooLarge;
        r.detail = QStringLiteral("%1 bytes").arg(info.size());
        return r;
    }
    // Reading one byte more than the limit catches a file that grew after the size check.
    r.bytes = file.read(kMaxFileBytes + 1);
    if (r.bytes.size() > kMaxFileBytes) {
        r.bytes.clear();
        // No detail text is set in this case.
        r.problem = PictureFile::TooLarge;
    } else if (file.error() != QFileDevice::NoError) {
        r.bytes.clear();
        r.problem = PictureFile::CannotRead;
        r.detail = file.errorString();
    }
    return r;
}

} // namespace codec
