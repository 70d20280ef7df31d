// Importing 100 camera JPEGs of 12 MP for one patient: through the batch (prepared on all
// cores, written in order) against the same files one by one through the single-file path.
// QB_BENCH_FILES changes the number of files (for a quick look).
#include "application.h"
#include "benchdb.h"
#include "clientdataset.h"
#include "dmdata.h"
#include "imagecodec.h"
#include "importbatch.h"
#include "picturerecords.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>

namespace {

// Nobody answers the dialogs: the files are given.
class NoDialogs : public PictureDialogs
{
public:
    QString openPictureFile(const QString&) override { return {}; }
    QString savePictureFile(const QString&) override { return {}; }
    bool editMemo(ClientDataSet&, QString&) override { return false; }
};

// count different 4000 x 3000 photo-like pictures (gradient and noise, so the JPEGs are
// camera-sized; a mark moves from one to the next).
QStringList writeCameraFiles(const QString& folder, int count)
{
    QImage picture(4000, 3000, QImage::Format_RGB888);
    QLinearGradient gradient(0, 0, 4000, 3000);
    gradient.setColorAt(0, QColor(180, 90, 80));
    gradient.setColorAt(1, QColor(240, 220, 200));
    QPainter(&picture).fillRect(picture.rect(), gradient);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < picture.height(); ++y) {
        uchar* line = picture.scanLine(y);
        for (int x = 0; x < picture.width() * 3; ++x)
            line[x] = uchar(qBound(0, line[x] + int(random->bounded(24)) - 12, 255));
    }
    QStringList files;
    for (int i = 0; i < count; ++i) {
        QImage shot = picture;
        QPainter(&shot).fillRect(30 * i, 20 * i, 200, 200, Qt::white);
        const QByteArray bytes = codec::encodeJpeg(shot, 92);
        const QString path =
            QDir(folder).filePath(QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
        files << path;
    }
    return files;
}

// The import figures; false when something was not stored.
bool importFigures(TdmData& dm, const QString& folder, int count)
{
    const QStringList files = writeCameraFiles(folder, count);
    if (files.size() != count)
        return false;

    resetPeak();
    QElapsedTimer t;
    t.start();
    ImportBatch batch(dm, 1);
    batch.run(files);
    const double batchMs = double(t.nsecsElapsed()) / 1e6;
    const double peak = peakMb();
    if (batch.storedCount() != count) {
        std::fprintf(stderr, "the batch stored %d of %d\n", batch.storedCount(), count);
        return false;
    }

    PictureDataSet pictures(dm);
    NoDialogs dialogs;
    PictureRecords records(dm, pictures.images, dialogs);
    t.restart();
    for (const QString& file : files)
        if (records.importFile(2, file) != PictureRecords::ImportResult::Stored)
            return false;
    const double serialMs = double(t.nsecsElapsed()) / 1e6;

    std::printf("import_batch_%d_ms: %.1f ms\n", count, batchMs);
    std::printf("import_serial_%d_ms: %.1f ms\n", count, serialMs);
    std::printf("import_batch_vs_serial: %.2f x (%d cores)\n", batchMs / serialMs,
                QThread::idealThreadCount());
    std::printf("import_peak_mb: %.1f MB\n", peak);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Application app(argc, argv);
    QTemporaryDir dir;
    TdmData dm(createBenchDatabase(dir));
    if (!dm.isConnected())
        return 1;
    QTemporaryDir files;
    return importFigures(dm, files.path(), envInt("QB_BENCH_FILES", 100)) ? 0 : 1;
}
