/*
 * Turns archive pictures into DICOM VL Photographic Image files with DCMTK. writeFile fills the
 * patient, study, series and image attributes and derives every UID from the seed and a name
 * through uid(), so exporting a picture again from the same database repeats its UIDs.
 * readJpegFrame reads a .jpg's frame header to decide whether its bytes can be wrapped as baseline
 * JPEG; any other picture is decoded through the codec and stored as uncompressed RGB. DCMTK
 * failures go through check() and fail() as std::runtime_error, and exportAll lets the first one
 * through.
 */
#include "dicomexport.h"

#include "dmdata.h"
#include "imagecodec.h"
#include "toothcodes.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QTemporaryFile>
#include <QUuid>

#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dctk.h>

#include <stdexcept>

namespace {

// Namespace of our name-based UIDs (a fixed random UUID).
const QUuid kUidNamespace(QStringLiteral("{6b1f4c52-9f0e-4d2c-8a41-3d5e7c9b0a17}"));

// Every export error becomes a std::runtime_error with a readable reason, which callers catch as
// std::exception.
[[noreturn]] void fail(const QString& why)
{
    throw std::runtime_error(why.toStdString());
}

// A bad DCMTK status becomes an exception that names the step and carries DCMTK's own text.
void check(const OFCondition& c, const char* what)
{
    if (c.bad())
        fail(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(c.text())));
}

void put(DcmItem& item, const DcmTagKey& tag, const QString& value)
{
    // Values go in as UTF-8, matching the ISO_IR 192 character set that writeFile sets first.
    check(item.putAndInsertString(tag, value.toUtf8().constData()), "DICOM attribute");
}

void putCode(DcmItem& dataset, const DcmTagKey& sequence, const char* code, const char* meaning)
{
    DcmItem* item = nullptr;
    // Item number -2 makes DCMTK append a new item, so each call adds one coded item to the
    // sequence.
    check(dataset.findOrCreateSequenceItem(sequence, item, -2), "DICOM code sequence");
    put(*item, DCM_CodeValue, QLatin1String(code));
    put(*item, DCM_CodingSchemeDesignator, QStringLiteral("SCT"));
    put(*item, DCM_CodeMeaning, QLatin1String(meaning));
}

QString dicomDate(const QDate& d)
{
    // An invalid date gives an empty string, so the attribute is written but left empty.
    return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString();
}

// What the start of a JPEG says about its frame: only a baseline 8-bit frame of 1 or 3
// components goes into the file as it is.
struct JpegFrame
{
    bool baseline = false;
    int width = 0;
    int height = 0;
    int components = 0;
    // True when any component's sampling byte differs from the first component's; it chooses
    // YBR_FULL_422 over YBR_FULL.
    bool subsampled = false;
};

JpegFrame readJpegFrame(const QByteArray& b)
{
    JpegFrame f;
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData());
    const qsizetype n = b.size();
    // Bytes that do not begin with the start-of-image marker FF D8 give the default frame, whose
    // baseline is false.
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return f;
    qsizetype i = 2;
    // Walks the marker segments: each is FF, a marker byte and a big-endian length that counts its
    // own two bytes but not the marker.
    while (i + 4 <= n) {
        if (p[i] != 0xFF)
            return f;
        const unsigned char marker = p[i + 1];
        // FF FF is fill; stepping on by one byte keeps the scan on the next FF.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        const int len = (p[i + 2] << 8) | p[i + 3];
        // C0-CF are start-of-frame markers except C4, C8 and CC, which are other segment types;
        // only C0 counts as baseline below.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            // The segment must fit in the buffer and hold at least precision, height, width and
            // component count, which needs a length of 8.
            if (i + 2 + len > n || len < 8)
                return f;
            const unsigned char* s = p + i + 4;
            f.height = (s[1] << 8) | s[2];
            f.width = (s[3] << 8) | s[4];
            f.components = s[5];
            // Each component needs three more bytes; e.g. 3 components need a length of at least
            // 17. A shorter header gives an all-zero frame.
            if (len < 8 + 3 * f.components)
                return JpegFrame{};
            for (int c = 0; c < f.components; ++c)
                if (s[6 + 3 * c + 1] != s[6 + 1]) // sampling factors differ between components
                    f.subsampled = true;
            f.baseline = marker == 0xC0 && s[0] == 8 && f.width > 0 && f.height > 0 &&
                         (f.components == 1 || f.components == 3);
            return f;
        }
        // Reaching start-of-scan or end-of-image before any frame header means there is no frame
        // to read.
        if (marker == 0xDA || marker == 0xD9)
            return f;
        i += 2 + len;
    }
    return f;
}

} // namespace

DicomExport::DicomExport(QString seed) : m_seed(std::move(seed)) {}

QString DicomExport::uid(const QString& name) const
{
    // 2.25 followed by the UUID as one decimal number (ITU-T X.667).
    const QByteArray raw = QUuid::createUuidV5(kUidNamespace, m_seed + u'/' + name).toRfc4122();
    // The 16 bytes of the version-5 UUID, read big-endian, form one 128-bit number; the do-while
    // writes at least one digit, so a value of zero would give 2.25.0.
    unsigned __int128 v = 0;
    for (char c : raw)
        v = (v << 8) | static_cast<unsigned char>(c);
    QString digits;
    do {
        digits.prepend(QChar(u'0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v != 0);
    return QStringLiteral("2.25.") + digits;
}

QString DicomExport::studyUid(int patientId, const QDate& day) const
{
    // Study and series names differ only in their prefix, so one patient and day get two distinct
    // UIDs, and the same two on every export.
    return uid(QStringLiteral("study/%1/%2").arg(patientId).arg(dicomDate(day)));
}

QString DicomExport::seriesUid(int patientId, const QDate& day) const
{
    return uid(QStringLiteral("series/%1/%2").arg(patientId).arg(dicomDate(day)));
}

QString DicomExport::instanceUid(int pictureKey) const
{
    // Keyed by the picture alone, so exporting a picture again yields the same instance UID.
    return uid(QStringLiteral("picture/%1").arg(pictureKey));
}

QString DicomExport::databaseSeed(TdmData& data)
{
    // Reads the database's creation time from MON$DATABASE; keeping milliseconds separates
    // databases created within the same second.
    const QDateTime created =
        data.GetScular(QStringLiteral("select MON$CREATION_DATE from MON$DATABASE")).toDateTime();
    return created.toString(Qt::ISODateWithMs);
}

void DicomExport::writeFile(const ExportPatient& patient, const ExportPicture& picture,
                            const QString& folder, const QString& name) const
{
    DcmFileFormat file;
    DcmDataset& ds = *file.getDataset();
    put(ds, DCM_SpecificCharacterSet, QStringLiteral("ISO_IR 192"));
    put(ds, DCM_SOPClassUID, QLatin1String(UID_VLPhotographicImageStorage));
    put(ds, DCM_SOPInstanceUID, instanceUid(picture.key));
    put(ds, DCM_ImageType, QStringLiteral("ORIGINAL\\PRIMARY"));
    // Patient
    put(ds, DCM_PatientName, patient.name);
    put(ds, DCM_PatientID, QString::number(patient.id));
    put(ds, DCM_PatientBirthDate, dicomDate(patient.birthday));
    put(ds, DCM_PatientSex, patient.sex);
    // Study and series: one per patient and day
    put(ds, DCM_StudyInstanceUID, studyUid(patient.id, picture.date));
    put(ds, DCM_StudyDate, dicomDate(picture.date));
    put(ds, DCM_StudyTime, QString());
    put(ds, DCM_ReferringPhysicianName, QString());
    put(ds, DCM_StudyID, dicomDate(picture.date));
    put(ds, DCM_AccessionNumber, QString());
    put(ds, DCM_Modality, QStringLiteral("XC"));
    put(ds, DCM_SeriesInstanceUID, seriesUid(patient.id, picture.date));
    put(ds, DCM_SeriesNumber, QStringLiteral("1"));
    put(ds, DCM_Laterality, QString()); // the mouth is not a paired part
    put(ds, DCM_Manufacturer, QString());
    // Image
    put(ds, DCM_InstanceNumber, QString::number(picture.key));
    put(ds, DCM_PatientOrientation, QString());
    put(ds, DCM_ContentDate, dicomDate(picture.date));
    // Pictures keep only their day; the time is unknown, so a time of no value is left out.
    put(ds, DCM_AcquisitionDateTime, dicomDate(picture.date));
    check(ds.insertEmptyElement(DCM_AcquisitionContextSequence), "DICOM attribute");
    putCode(ds, DCM_AnatomicRegionSequence, "123851003", "Mouth");
    // Tooth 0 means no tooth; any other number must have a concept, or no file is written.
    if (picture.tooth != 0) {
        const ToothConcept* t = toothConcept(picture.tooth);
        if (!t)
            fail(QStringLiteral("no SNOMED CT concept for tooth %1").arg(picture.tooth));
        putCode(ds, DCM_PrimaryAnatomicStructureSequence, t->code, t->meaning);
    }
    if (!picture.memo.isEmpty())
        put(ds, DCM_ImageComments, picture.memo);

    // Uncompressed pixels use explicit little endian; only the wrapped-JPEG path changes the
    // transfer syntax.
    E_TransferSyntax syntax = EXS_LittleEndianExplicit;
    const JpegFrame jpeg =
        picture.ext == QLatin1String(".jpg") ? readJpegFrame(picture.bytes) : JpegFrame{};
    if (jpeg.baseline) {
        // Wrapped as stored: no decoding, no loss.
        syntax = EXS_JPEGProcess1;
        const bool colour = jpeg.components == 3;
        ds.putAndInsertUint16(DCM_SamplesPerPixel, colour ? 3 : 1);
        put(ds, DCM_PhotometricInterpretation,
            !colour           ? QStringLiteral("MONOCHROME2")
            : jpeg.subsampled ? QStringLiteral("YBR_FULL_422")
                              : QStringLiteral("YBR_FULL"));
        if (colour)
            ds.putAndInsertUint16(DCM_PlanarConfiguration, 0);
        ds.putAndInsertUint16(DCM_Rows, static_cast<Uint16>(jpeg.height));
        ds.putAndInsertUint16(DCM_Columns, static_cast<Uint16>(jpeg.width));
        // 01 records that the stored pixels have been through lossy JPEG compression.
        put(ds, DCM_LossyImageCompression, QStringLiteral("01"));
        put(ds, DCM_LossyImageCompressionMethod, QStringLiteral("ISO_10918_1"));
        auto* pixels = new DcmPixelData(DCM_PixelData);
        auto* sequence = new DcmPixelSequence(DcmTag(DCM_PixelData, EVR_OB));
        // Encapsulated pixel data begins with an offset-table item, left empty here for the single
        // frame.
        sequence->insert(new DcmPixelItem(DcmTag(DCM_Item, EVR_OB))); // empty offset table
        DcmOffsetList offsets;
        // The whole JPEG stream becomes one frame; a fragment size of 0 keeps it in a single
        // fragment.
        check(sequence->storeCompressedFrame(
                  offsets, reinterpret_cast<Uint8*>(const_cast<char*>(picture.bytes.constData())),
                  static_cast<Uint32>(picture.bytes.size()), 0),
              "JPEG frame");
        // Registers the sequence as the JPEG representation, so saving with EXS_JPEGProcess1
        // writes the stored bytes without re-encoding.
        pixels->putOriginalRepresentation(EXS_JPEGProcess1, nullptr, sequence);
        check(ds.insert(pixels, true), "pixel data");
    } else {
        QString why;
        // The decoder is chosen by the extension; a null image stops the export with the codec's
        // reason.
        const QImage decoded = codec::decodeByHint(picture.bytes, picture.ext, &why);
        if (decoded.isNull())
            fail(QStringLiteral("picture %1 cannot be read: %2").arg(picture.key).arg(why));
        const QImage rgb = decoded.convertToFormat(QImage::Format_RGB888);
        // Rows and Columns are 16-bit values, so each side must fit in 65535.
        if (rgb.width() > 65535 || rgb.height() > 65535)
            fail(QStringLiteral("picture %1 is too large for DICOM").arg(picture.key));
        QByteArray packed;
        packed.reserve(qsizetype(rgb.width()) * rgb.height() * 3 + 1);
        // Copies only width*3 bytes per line, leaving out QImage's line padding; e.g. a 3x2
        // picture packs into 18 bytes.
        for (int y = 0; y < rgb.height(); ++y)
            packed.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
        // DICOM values need an even length; an odd total such as 3x3x3 = 27 gets one zero byte
        // added.
        if (packed.size() % 2)
            packed.append('\0');
        ds.putAndInsertUint16(DCM_SamplesPerPixel, 3);
        put(ds, DCM_PhotometricInterpretation, QStringLiteral("RGB"));
        ds.putAndInsertUint16(DCM_PlanarConfiguration, 0);
        ds.putAndInsertUint16(DCM_Rows, static_cast<Uint16>(rgb.height()));
        ds.putAndInsertUint16(DCM_Columns, static_cast<Uint16>(rgb.width()));
        // A .jpg that had to be decoded was still lossy, so it keeps 01; pictures in other formats
        // say 00.
        put(ds, DCM_LossyImageCompression,
            picture.ext == QLatin1String(".jpg") ? QStringLiteral("01") : QStringLiteral("00"));
        check(ds.putAndInsertUint8Array(DCM_PixelData,
                                        reinterpret_cast<const Uint8*>(packed.constData()),
                                        static_cast<unsigned long>(packed.size())),
              "pixel data");
    }
    ds.putAndInsertUint16(DCM_BitsAllocated, 8);
    ds.putAndInsertUint16(DCM_BitsStored, 8);
    ds.putAndInsertUint16(DCM_HighBit, 7);
    ds.putAndInsertUint16(DCM_PixelRepresentation, 0);

    // Written beside its final name and renamed into place.
    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral(".dicom-XXXXXX")));
    if (!temp.open())
        fail(QStringLiteral("%1: %2").arg(folder, temp.errorString()));
    // Closed so that DCMTK can open the file by name and write it itself.
    temp.close();
    check(file.saveFile(QFile::encodeName(temp.fileName()).constData(), syntax), "DICOM file");
    moveIntoPlace(temp.fileName(), folder, name);
    // Auto-removal is turned off only after a successful move; if saving or moving throws, the
    // temporary file is deleted.
    temp.setAutoRemove(false);
}

QStringList DicomExport::exportAll(const QString& folder, const ExportPatient& patient,
                                   const QList<ExportPicture>& pictures) const
{
    QStringList written;
    for (const ExportPicture& p : pictures) {
        // The first picture that fails throws out of the loop; files already written stay in the
        // folder.
        const QString name = exportFileName(patient.name, p, QStringLiteral("dcm"));
        writeFile(patient, p, folder, name);
        written << name;
    }
    return written;
}
