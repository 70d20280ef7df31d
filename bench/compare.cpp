// Comparison window figures. Magnifier: one refresh of the square (crop and resize of the
// region under the cursor) on a 12-megapixel and on a VGA picture; the two should be alike,
// since only the region is touched.
#include "benchdb.h"
#include "dmdata.h"
#include "frameimage.h"
#include "imagecodec.h"
#include "thumbnail.h"
#include "zoomimage.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// CPU time of the calling thread: on a shared machine the user-interface thread's own work,
// apart from waiting for a core.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Median of `runs` timed runs after a few untimed warm-ups, in milliseconds.
double medianMs(const std::function<void()>& run, int runs = 201)
{
    for (int i = 0; i < 5; ++i)
        run();
    std::vector<double> ms;
    ms.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::nth_element(ms.begin(), ms.begin() + runs / 2, ms.end());
    return ms[runs / 2];
}

// Not a flat colour, so that scaling does real work.
QImage cameraLike(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(200, 120, 90));
    g.setColorAt(1, QColor(40, 60, 160));
    p.fillRect(image.rect(), g);
    for (int x = 0; x < size.width(); x += 37)
        p.drawLine(x, 0, size.width() - x, size.height());
    return image;
}

// A shown comparison-sized frame with the magnifier shown (right button held) at the centre,
// square 200, factor 4; the figure is one UpdateDisplay().
double magnifierRefreshMs(QSize pictureSize)
{
    TFrameImage frame;
    frame.resize(640, 520);
    frame.source()->setPicture(cameraLike(pictureSize));
    frame.PrepairCtrl();
    frame.SetManifierWidth(200);
    frame.SetManifierZoom(4.0);
    frame.show();
    QApplication::processEvents();

    QWidget* viewport = frame.source()->viewport();
    const QPoint centre = viewport->rect().center();
    QCursor::setPos(viewport->mapToGlobal(centre));
    QMouseEvent press(QEvent::MouseButtonPress, centre, viewport->mapToGlobal(centre),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QApplication::processEvents();

    const double ms = medianMs([&] { frame.UpdateDisplay(); });
    if (frame.magnifierRegion().size() != QSize(50, 50))
        std::fprintf(stderr, "unexpected region %dx%d\n", frame.magnifierRegion().width(),
                     frame.magnifierRegion().height());

    QMouseEvent release(QEvent::MouseButtonRelease, centre, viewport->mapToGlobal(centre),
                        Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    return ms;
}

void benchMagnifier()
{
    report("magnifier_refresh_4000x3000_ms", magnifierRefreshMs(QSize(4000, 3000)), "ms");
    report("magnifier_refresh_640x480_ms", magnifierRefreshMs(QSize(640, 480)), "ms");
}

} // namespace

// Opening the comparison window on six 4000 x 3000 JPEG pictures stored in a fresh database:
// until every frame shows its picture (reduced decodes), and until every frame holds its full
// picture (decoded in the background).
void benchCompareOpen()
{
    QTemporaryDir dir;
    TdmData dm(createBenchDatabase(dir));
    if (!dm.isConnected())
        std::exit(1);
    QImage picture(4000, 3000, QImage::Format_RGB888);
    QPainter(&picture).fillRect(picture.rect(), QLinearGradient(0, 0, 4000, 3000));
    const QByteArray jpeg = codec::encodeJpeg(picture, 90);
    const QByteArray thumb = MakeThumbnail(picture);
    storeBenchPictures(1, 6, jpeg, QStringLiteral(".jpg"), thumb);
    const QList<int> keys{1, 2, 3, 4, 5, 6};

    std::vector<double> open;
    std::vector<double> openCpu;
    std::vector<double> full;
    for (int run = 0; run < 9; ++run) {
        QElapsedTimer t;
        t.start();
        const double cpu = threadCpuMs();
        TfrmZoomImage w(dm, keys);
        w.resize(1280, 800);
        w.show();
        QCoreApplication::processEvents();
        for (const TFrameImage* f : w.FArrayFrameImage) {
            if (!f->source()->hasPicture())
                std::fprintf(stderr, "a frame shows nothing\n");
        }
        open.push_back(double(t.nsecsElapsed()) / 1e6);
        openCpu.push_back(threadCpuMs() - cpu);
        const auto allFull = [&] {
            return std::none_of(w.FArrayFrameImage.begin(), w.FArrayFrameImage.end(),
                                [](const TFrameImage* f) { return f->source()->showsReduced(); });
        };
        while (!allFull()) {
            for (const TFrameImage* f : w.FArrayFrameImage)
                f->fullDecode().waitForFinished();
            QCoreApplication::processEvents();
        }
        full.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // The peer: every frame decoding its picture in full before it shows, as opening did
    // before the reduced decodes.
    std::vector<double> fullFirst;
    for (int run = 0; run < 9; ++run) {
        QElapsedTimer t;
        t.start();
        TfrmZoomImage w(dm, keys);
        for (const TFrameImage* f : w.FArrayFrameImage)
            f->source()->picture();
        w.resize(1280, 800);
        w.show();
        QCoreApplication::processEvents();
        fullFirst.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    report("compare_open_6x12mp_ms", median(open), "ms");
    report("compare_open_6x12mp_ui_cpu_ms", median(openCpu), "ms");
    report("compare_full_detail_ms", median(full), "ms");
    report("compare_open_full_decode_ms", median(fullFirst), "ms");
    report("compare_open_vs_full_decode_ratio", median(open) / median(fullFirst), "");
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // One call per group of figures; add new groups here.
    benchMagnifier();
    benchCompareOpen();
    return 0;
}
