#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Cameras and phones store a picture as the sensor saw it and record in EXIF how to turn it
// for viewing. Pictures are stored upright instead, so that every viewer shows them alike.
namespace codec {

// The EXIF orientation (1-8) of a JPEG stream; 1 when there is none or it cannot be read.
int exifOrientation(const QByteArray& jpeg);

// Sets the EXIF orientation of a JPEG stream to 1 in place; false when it has none.
bool resetExifOrientation(QByteArray& jpeg);

// The JPEG turned upright by a lossless transform of its coefficients (no re-encoding), its
// orientation tag reset. Empty when the picture has no turn to make, or when the transform
// cannot be made without losing edge pixels (sizes not a multiple of the coding block in a
// direction that moves); then error says why.
QByteArray uprightJpegLossless(const QByteArray& jpeg, QString* error = nullptr);

// Decoded pixels turned as an EXIF orientation says.
QImage orientImage(const QImage& image, int orientation);

// Decodes a picture file's bytes by its extension (".jpg"/".jpeg" JPEG, ".bmp" BMP, anything
// else whatever Qt reads) and turns it upright.
QImage decodeUpright(const QByteArray& bytes, const QString& extension, QString* error = nullptr);

// ".jpg" for the JPEG extensions, else the extension in lower case.
QString normalizedExtension(const QString& extension);

} // namespace codec
