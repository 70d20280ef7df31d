// Camera window figures with a 1920 x 1080, 30 fps test-pattern camera, the archive window of
// the patient behind it. Preview frames per second, idle and while a picture is taken every
// 100 ms for 3 s (the ratio should stay at 0.95 or more: the bitmap, thumbnail and write run on
// the picture store's thread, not the interface's); how long a press holds up the interface;
// how long one 1080p picture takes from the press until it is stored; and from the press until
// its thumbnail is listed in the archive.
#include "benchdb.h"
#include "cappicturestill.h"
#include "dmdata.h"
#include "takepicture.h"
#include "testpatterncamera.h"
#include "videopipeline.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

class IdleHandpiece : public Equipment
{
public:
    int InitEquipment() override { return 1; }
    int ReadFromEquipment(int) override { return 0xFF; }
    int CloseEquipment() override { return 0; }
};

void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// Frames the preview showed per second over ms of idle running.
double idleFps(const VideoPipeline& pipeline, int ms)
{
    const quint64 before = pipeline.framesShown();
    QElapsedTimer t;
    t.start();
    spin(ms);
    return double(pipeline.framesShown() - before) * 1000.0 / double(t.elapsed());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    TdmData data(createBenchDatabase(dir));
    data.FLanguageIndex = 2;
    TfrmCapPictureStill::setRecordingDirectory(dir.path());
    TestPatternCamera camera;
    camera.description = QStringLiteral("1080p test pattern");
    camera.width = 1920;
    camera.height = 1080;
    camera.fps = 30;
    camera.pattern = QStringLiteral("ball");
    TfrmCapPictureStill window(data, nullptr, 1, std::make_unique<IdleHandpiece>(),
                               std::make_unique<TestPatternDevices>(QList{camera}));
    window.show();
    window.findChild<QComboBox*>(QStringLiteral("cbInputDev"))->setCurrentIndex(0);
    QImage frame;
    for (int i = 0; i < 400 && !window.FilterGraph1->grabStill(frame); ++i)
        spin(25);
    if (frame.size() != QSize(1920, 1080)) {
        std::fprintf(stderr, "the test camera delivered no 1080p frame\n");
        return 1;
    }
    spin(1000); // warm-up

    const auto press = [&window](std::vector<double>& uiMs) {
        QElapsedTimer t;
        t.start();
        if (!window.HarewareTakePicture()) {
            std::fprintf(stderr, "no frame to capture\n");
            std::exit(1);
        }
        uiMs.push_back(double(t.nsecsElapsed()) / 1e6);
    };

    const double idle = idleFps(*window.FilterGraph1, 3000);

    // A press every 100 ms for 3 s, no archive behind (its reloads are its own cost).
    std::vector<double> uiMs;
    const int captures = 30;
    const quint64 before = window.FilterGraph1->framesShown();
    QElapsedTimer series;
    series.start();
    for (int i = 0; i < captures; ++i) {
        press(uiMs);
        spin(100);
    }
    const double capturing =
        double(window.FilterGraph1->framesShown() - before) * 1000.0 / double(series.elapsed());
    if (!window.waitForStores(300000)) {
        std::fprintf(stderr, "the pictures were not stored within five minutes\n");
        return 1;
    }
    const int expected = captures;
    const int stored =
        data.GetScular(QStringLiteral("select count(*) from t_tooth where FPatientID=1")).toInt();
    if (stored != expected) {
        std::fprintf(stderr, "%d pictures stored instead of %d\n", stored, expected);
        return 1;
    }

    // One picture at a time, with the archive of the patient behind the window: from the
    // press until it is stored, and until its thumbnail is listed.
    data.ExcSQL(QStringLiteral("insert into t_patient (FInterID, FName) values (1, ?)"),
                {QStringLiteral("Bench")});
    TfrmTakePicture archive(data, 1);
    archive.resize(1280, 760);
    archive.show();

    window.FShowPicFormHandle = &archive;
    std::vector<double> storeMs;
    std::vector<double> listedMs;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        press(uiMs);
        window.waitForStores(60000);
        storeMs.push_back(double(t.nsecsElapsed()) / 1e6);
        spin(300);
    }
    for (int i = 0; i < 5; ++i) {
        const qsizetype listed = archive.shownKeys().size();
        QElapsedTimer t;
        t.start();
        press(uiMs);
        while (archive.shownKeys().size() == listed && t.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        listedMs.push_back(double(t.nsecsElapsed()) / 1e6);
        spin(300);
    }
    spin(500);

    report("capture_store_1080p_ms", median(storeMs), "ms");
    report("capture_press_ui_ms", median(uiMs), "ms");
    report("capture_press_to_listed_ms", median(listedMs), "ms");
    report("preview_fps_idle", idle, "fps");
    report("preview_fps_capturing", capturing, "fps");
    report("preview_fps_capturing_vs_idle_ratio", idle > 0 ? capturing / idle : 0.0, "x");
    window.close();
    return 0;
}
