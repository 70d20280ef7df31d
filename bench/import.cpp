// Pictures in and out at practice scale, for one patient with 100 camera JPEGs of 12 MP.
// DICOM half: the marked pictures exported as DICOM files (read from the database, wrapped,
// written) against dcmtk's img2dcm wrapping the same JPEG files, one process per file as it is
// used. QB_BENCH_PICTURES changes the count (for a quick look).
#include "application.h"
#include "benchdb.h"
#include "clientdataset.h"
#include "dicomexport.h"
#include "dmdata.h"
#include "imagecodec.h"
#include "pictureexport.h"
#include "thumbnail.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <cstdio>

namespace {

// A 12 MP picture with a camera's amount of detail (gradient, shapes and sensor noise).
QByteArray cameraJpeg(int seed)
{
    QImage img(4000, 3000, QImage::Format_RGB888);
    QLinearGradient g(0, 0, 4000, 3000);
    g.setColorAt(0, QColor(180 + seed * 10, 90, 70));
    g.setColorAt(1, QColor(240, 220, 200 - seed * 10));
    QPainter p(&img);
    p.fillRect(img.rect(), g);
    p.setBrush(QColor(250, 250, 245));
    for (int i = 0; i < 14; ++i)
        p.drawRoundedRect(300 + i * 250, 1100 + (i % 2) * 60, 220, 700, 60, 60);
    p.end();
    QRandomGenerator rng(quint32(seed + 1));
    for (int y = 0; y < img.height(); ++y) {
        uchar* line = img.scanLine(y);
        for (int x = 0; x < img.width() * 3; ++x)
            line[x] = uchar(qBound(0, int(line[x]) + int(rng.bounded(9)) - 4, 255));
    }
    return codec::encodeJpeg(img, 92);
}

// dicom_export_100_ms and dicom_vs_img2dcm.
int dicomExportFigures(TdmData& dm, const QTemporaryDir& dir, int count)
{
    const int distinct = 4;
    QList<QByteArray> jpegs;
    for (int i = 0; i < distinct; ++i) {
        jpegs << cameraJpeg(i);
        const QImage small = codec::decodeJpeg(jpegs.last(), nullptr, 8);
        storeBenchPictures(1, count / distinct + (i < count % distinct), jpegs.last(),
                           QStringLiteral(".jpg"), MakeThumbnail(small));
    }
    QList<int> keys;
    const ResultTable rows = dm.selectRows(
        QStringLiteral("select FInterID from t_tooth where FPatientID=1 order by FInterID"), {},
        false);
    for (const auto& r : rows.rows)
        keys << r[0].toInt();
    if (keys.size() != count) {
        std::fprintf(stderr, "stored %lld of %d pictures\n", qlonglong(keys.size()), count);
        return 1;
    }
    dm.ExcSQL(QStringLiteral("update t_tooth set FToothIndex=36, FPositionIndex=3"));

    // Ours: as the export command does it, one picture in memory at a time.
    const QString ours = dir.filePath(QStringLiteral("dicom-ours"));
    QDir().mkpath(ours);
    QElapsedTimer t;
    t.start();
    const DicomExport dicom(DicomExport::databaseSeed(dm));
    const ExportPatient patient = readExportPatient(dm, 1);
    for (int key : keys)
        dicom.exportAll(ours, patient, readExportPictures(dm, {key}));
    const double oursMs = double(t.nsecsElapsed()) / 1e6;

    // dcmtk's img2dcm on the same JPEGs as files.
    const QString peer = dir.filePath(QStringLiteral("dicom-img2dcm"));
    QDir().mkpath(peer);
    QStringList inputs;
    for (int i = 0; i < distinct; ++i) {
        inputs << dir.filePath(QStringLiteral("camera%1.jpg").arg(i));
        QFile f(inputs.last());
        if (!f.open(QIODevice::WriteOnly) || f.write(jpegs[i]) != jpegs[i].size())
            return 1;
    }
    QElapsedTimer r;
    r.start();
    for (int i = 0; i < count; ++i) {
        const int code = QProcess::execute(QStringLiteral("img2dcm"),
                                           {QStringLiteral("-vlp"), QStringLiteral("-k"),
                                            QStringLiteral("PatientID=1"), inputs[i % distinct],
                                            QDir(peer).filePath(QStringLiteral("%1.dcm").arg(i))});
        if (code != 0) {
            std::fprintf(stderr, "img2dcm failed (%d)\n", code);
            return 1;
        }
    }
    const double peerMs = double(r.nsecsElapsed()) / 1e6;

    std::printf("dicom_export_%d_ms: %.1f ms\n", count, oursMs);
    std::printf("img2dcm_%d_ms: %.1f ms\n", count, peerMs);
    std::printf("dicom_vs_img2dcm: %.2f x\n", oursMs / peerMs);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Application app(argc, argv);
    QTemporaryDir dir;
    TdmData dm(createBenchDatabase(dir));
    if (!dm.isConnected())
        return 1;
    dm.ExcSQL(QStringLiteral("insert into t_patient (FInterID, FName, FSexID) values (1, ?, 1)"),
              {QStringLiteral("Bench Patient")});
    return dicomExportFigures(dm, dir, envInt("QB_BENCH_PICTURES", 100));
}
