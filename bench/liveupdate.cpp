// How soon a picture stored at another workstation shows in the archive window: a second process
// on the same database file stores pictures of the patient shown; the time from its commit to the
// window's re-list, against the re-list itself (the same listing run directly), both medians.
// QB_BENCH_ROWS pictures are listed beforehand (200), QB_BENCH_ROUNDS stores are timed (15).
#include "application.h"
#include "benchdb.h"
#include "dmdata.h"
#include "imagecodec.h"
#include "nodialogs.h"
#include "picturerecords.h"
#include "probeio.h"
#include "takepicture.h"
#include "thumbnail.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kPatient = 1;

// The other workstation: stores a picture for each line "store" (until "quit") and answers with the
// wall-clock time of its commit.
int peer(const QString& path)
{
    TdmData dm(path);
    if (!dm.isConnected())
        return 1;
    NoDialogs dialogs;
    PictureDataSet pictures(dm);
    PictureRecords records(dm, pictures.images, dialogs);
    QImage img(640, 512, QImage::Format_RGB888);
    img.fill(QColor(40, 110, 190));
    const QByteArray big = codec::encodeJpeg(img, 90);
    const QByteArray thumb = MakeThumbnail(img);
    probeSay(QStringLiteral("open"));
    ProbeInput input([&](const QByteArray&) {
        records.storeNewPicture(kPatient, big, QStringLiteral(".jpg"), thumb);
        probeSay(QString::number(QDateTime::currentMSecsSinceEpoch()));
    });
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    Application app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--peer") == 0)
        return peer(QString::fromLocal8Bit(argv[2]));
    const int rows = envInt("QB_BENCH_ROWS", 200);
    const int rounds = envInt("QB_BENCH_ROUNDS", 15);

    QTemporaryDir dir;
    const QString path = createBenchDatabase(dir);
    TdmData dm(path);
    if (!dm.isConnected())
        return 1;
    QImage img(640, 512, QImage::Format_RGB888);
    img.fill(QColor(90, 60, 30));
    storeBenchPictures(kPatient, rows, codec::encodeJpeg(img, 90), QStringLiteral(".jpg"),
                       MakeThumbnail(img));

    TfrmTakePicture window(dm, kPatient);
    window.resize(1280, 800);
    window.show();
    QCoreApplication::processEvents();

    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peer"), path});
    if (!other.waitForReadyRead(60000) || other.readLine().trimmed() != "open") {
        std::fprintf(stderr, "the other workstation did not start\n");
        return 1;
    }
    // Let the subscriptions settle before the first store.
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();

    std::vector<double> latencies;
    for (int i = 0; i < rounds; ++i) {
        qint64 committed = 0;
        qint64 relisted = 0;
        QEventLoop loop;
        const auto done = [&] {
            if (committed && relisted)
                loop.quit();
        };
        const auto readCommit = QObject::connect(&other, &QProcess::readyReadStandardOutput, [&] {
            if (other.canReadLine()) {
                committed = other.readLine().trimmed().toLongLong();
                done();
            }
        });
        const auto onRelist = QObject::connect(&window, &TfrmTakePicture::picturesRelisted, [&] {
            relisted = QDateTime::currentMSecsSinceEpoch();
            done();
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        other.write("store\n");
        loop.exec();
        QObject::disconnect(readCommit);
        QObject::disconnect(onRelist);
        if (!committed || !relisted) {
            std::fprintf(stderr, "round %d: no re-list within 10 s\n", i);
            return 1;
        }
        latencies.push_back(double(std::max<qint64>(relisted - committed, 0)));
    }
    if (window.shownKeys().size() != rows + rounds) {
        std::fprintf(stderr, "the archive shows %lld of %d pictures\n",
                     qint64(window.shownKeys().size()), rows + rounds);
        return 1;
    }

    // The peer: the same listing run directly.
    std::vector<double> relists;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        window.ShowThisPatientImages(kPatient, 0);
        relists.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    other.write("quit\n");
    other.closeWriteChannel();
    other.waitForFinished(30000);

    const double live = median(latencies);
    const double relist = median(relists);
    std::printf("live_update_ms: %.0f ms\n", live);
    std::printf("relist_ms: %.1f ms\n", relist);
    std::printf("live_update_vs_relist: %.1f x\n", relist > 0 ? live / relist : 0.0);
    return 0;
}
