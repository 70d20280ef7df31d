/*
 * Widget tests for the picture archive window TfrmTakePicture. They cover its newest-first
 * listing, its frames built and dropped as the grid scrolls, tooth-chart marks, filing and
 * mirroring, the column setting, compare limits, captions, and refusals. Each test starts from a
 * fresh database holding patient 1, seeds pictures through store(), which goes via PictureRecords,
 * and opens the window through open(), which records every compareRequested list. NoDialogs
 * answers the file and memo dialogs without showing them. AnsweringPresenter records each message
 * box and plays back any queued answers, so tests check messages by kind, text and count.
 */
#include "appstate.h"
#include "clientdataset.h"
#include "dmdata.h"
#include "exifjpeg.h"
#include "frameimage.h"
#include "imagecodec.h"
#include "picturerecords.h"
#include "takepicture.h"
#include "testutils.h"
#include "thumbnail.h"
#include "windowmessages.h"
#include "zoomimage.h"

#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

// Opening a file always yields an empty name. Saving yields whatever the test put in file, and
// editing a memo always accepts with the memo member.
class NoDialogs : public PictureDialogs
{
public:
    QString openPictureFile(const QString&) override { return {}; }
    QString savePictureFile(const QString&) override { return file; }
    bool editMemo(ClientDataSet&, QString& memo) override
    {
        memo = this->memo;
        return true;
    }
    QString file;
    QString memo = QStringLiteral("memo");
};

} // namespace

class TestTakePicture : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<AnsweringPresenter> m_boxes;
    std::unique_ptr<TdmData> m_dm;
    NoDialogs m_dialogs;
    // Every key list emitted by compareRequested, in emission order.
    QList<QList<int>> m_compared;

    // Stores count pictures of a patient; returns their keys (oldest first).
    // count pictures of a patient, each of its own colour (kept in colours when given), filed
    // under tooth and dated a day apart from date when given.
    QList<int> store(int patient, int count, int tooth = 0, const QDate& date = {},
                     QHash<int, QColor>* colours = nullptr)
    {
        PictureDataSet pictures(*m_dm);
        PictureRecords records(*m_dm, pictures.images, m_dialogs);
        QList<int> keys;
        for (int i = 0; i < count; ++i) {
            // With a colour hash, the seed is its current size, so repeated calls sharing one hash
            // keep producing new colours. Without one, the seed restarts at 0 on each call. For
            // example, seed 2 gives the colour (74, 182, 128).
            const int seed = colours ? int(colours->size()) : i;
            const QColor colour((seed * 37) % 256, (seed * 91) % 256, 128);
            QImage img(64, 48, QImage::Format_RGB888);
            img.fill(colour);
            const int key = records.storeNewPicture(patient, codec::encodeJpeg(img, 90), ".jpg",
                                                    MakeThumbnail(img));
            // A tooth of 0 leaves the picture unfiled.
            if (tooth)
                PictureRecords::SetImageTooth(*m_dm, key, tooth);
            if (date.isValid())
                m_dm->ExcSQL("update t_tooth set FDate=? where FInterID=?",
                             {date.addDays(-i), key});
            if (colours)
                colours->insert(key, colour);
            keys << key;
        }
        return keys;
    }
    std::unique_ptr<TfrmTakePicture> open(int patient)
    {
        auto w = std::make_unique<TfrmTakePicture>(*m_dm, patient, nullptr, &m_dialogs);
        connect(w.get(), &TfrmTakePicture::compareRequested, this,
                [this](const QList<int>& keys) { m_compared << keys; });
        // A fixed size, and showing the window, give the grid real geometry, which the layout and
        // scrolling checks depend on.
        w->resize(1280, 760);
        w->show();
        return w;
    }
    // Stores count pictures whose thumbnails are each of one colour, noted by key.
    // Every frame built shows the thumbnail of its own row, and the frames stand in the order
    // of the listing.
    static void checkFramesShowTheirRows(TfrmTakePicture& w, const QHash<int, QColor>& colours)
    {
        QVERIFY(!w.frames().empty());
        const QList<int> listed = w.shownKeys();
        // The frames must form one unbroken run of the listing starting at the first frame.
        // listed.value() yields 0 past the end, so an overrun fails the comparison.
        qsizetype at = listed.indexOf(w.frames().front()->FImageInterID);
        QVERIFY(at >= 0);
        for (const TFrameImage* f : w.frames()) {
            QCOMPARE(f->FImageInterID, listed.value(at++));
            const QImage& picture = f->source()->picture();
            QVERIFY(!picture.isNull());
            const QColor seen = picture.pixelColor(picture.width() / 2, picture.height() / 2);
            const QColor wanted = colours.value(f->FImageInterID);
            // The centre pixel of the decoded thumbnail is compared through sameColours rather
            // than for exact equality.
            QVERIFY2(exifjpeg::sameColours({seen.rgb()}, {wanted.rgb()}),
                     qPrintable(QStringLiteral("picture %1 shows %2 instead of %3")
                                    .arg(f->FImageInterID)
                                    .arg(seen.name(), wanted.name())));
        }
    }
    static QScrollBar* scrollBar(const TfrmTakePicture& w)
    {
        return w.findChild<QScrollArea*>("ScrollBoxImage")->verticalScrollBar();
    }
    static QList<int> shown(TfrmTakePicture& w) { return w.shownKeys(); }
    static QStringList markedTeeth(const TfrmTakePicture& w)
    {
        QStringList marked;
        // Teeth are numbered quadrant*10+n, from 11 to 48, so the marks come out ordered by
        // quadrant and then by tooth.
        for (int q = 1; q <= 4; ++q)
            for (int n = 1; n <= 8; ++n)
                if (w.toothPanel(q * 10 + n)->marked())
                    marked << QString::number(q * 10 + n);
        return marked;
    }
    static ChartPanel* panel(TfrmTakePicture& w, const char* name)
    {
        return w.findChild<ChartPanel*>(QString::fromLatin1(name));
    }

private slots:
    void init()
    {
        m_boxes = std::make_unique<AnsweringPresenter>();
        m_dm = std::make_unique<TdmData>(freshDatabase(m_dir));
        // Only patient 1 is inserted. The observation-room tests use patient 0 without a patient
        // row.
        m_dm->ExcSQL("insert into t_patient (FInterID, FName) values (1, ?)", {"王五"});
        m_compared.clear();
    }
    void cleanup()
    {
        m_dm.reset();
        m_boxes.reset();
    }

    // A missing or unknown language setting makes every caption lookup fail: the archive and
    // the comparison window still open, each reporting it once and keeping its design captions.
    void windowsOpenWithoutALanguage_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("row missing")
            << "delete from t_sys where FCatalog='common' and FKey='language'";
        QTest::newRow("another value")
            << "update t_sys set FValue='3' where FCatalog='common' and FKey='language'";
    }
    void windowsOpenWithoutALanguage()
    {
        QFETCH(QString, change);
        QVERIFY(m_dm->ExcSQL(change));
        const QString path = m_dm->databasePath();
        // The data module is rebuilt from the same file so that the changed language setting is
        // read afresh.
        m_dm.reset();
        m_dm = std::make_unique<TdmData>(path);
        QVERIFY(m_boxes->shown.isEmpty());
        std::unique_ptr<TfrmTakePicture> w;
        try {
            w = open(1);
        } catch (...) {
            QFAIL("the archive let its caption failure escape");
        }
        // Opening the window reports the caption failure exactly once, as an exception box, and
        // the design captions stay.
        QCOMPARE(m_boxes->shown.size(), 1);
        QCOMPARE(m_boxes->shown[0].kind, MessageRequest::Exception);
        QCOMPARE(w->findChild<QPushButton*>("btnImport")->text(), QStringLiteral("导入"));
        try {
            TfrmZoomImage compare(*m_dm, QList<int>{});
            QCOMPARE(compare.findChild<QPushButton*>("btnClose")->text(), QStringLiteral("关闭"));
        } catch (...) {
            QFAIL("the comparison window let its caption failure escape");
        }
        // The comparison window adds its own single report.
        QCOMPARE(m_boxes->shown.size(), 2);
    }

    void patientWithoutPictures()
    {
        auto w = open(1);
        QVERIFY(w->frames().empty());
        QVERIFY(markedTeeth(*w).isEmpty());
        // Opening the window sets the global CurrentPatientID.
        QCOMPARE(CurrentPatientID, 1);
        QCOMPARE(w->findChild<QLabel*>("lblName")->text(), QStringLiteral("王五"));
        QCOMPARE(w->findChild<QLabel*>("lblUserName")->text(), QStringLiteral("姓名："));
        QVERIFY(m_boxes->shown.isEmpty());
    }

    void observationRoom()
    {
        store(0, 2);
        auto w = open(0);
        QCOMPARE(w->frames().size(), size_t(2));
        QVERIFY(w->findChild<QLabel*>("lblUserName")->text().isEmpty());
        QCOMPARE(w->findChild<QLabel*>("lblName")->text(), QStringLiteral("病情观察室"));
        // Marks are read, not changed, by the hand-over query.
        w->frames()[1]->SetFrameSelected(true);
        bool mode = false;
        QString list;
        // Reads the selection as a mode flag plus a key list, here the single selected key.
        w->GetSelectedImages_ObservationRoom(mode, list);
        QVERIFY(mode);
        QCOMPARE(list, QString::number(w->frames()[1]->FImageInterID));
        QVERIFY(w->frames()[1]->FrameSelected());
    }

    // Newest first; every thumbnail carries its key.
    void listsAllPicturesNewestFirst()
    {
        const QList<int> keys = store(1, 3);
        // The other patient's picture must not be listed.
        store(2, 1);
        auto w = open(1);
        QCOMPARE(shown(*w), (QList<int>{keys[2], keys[1], keys[0]}));
    }

    void automaticLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("overhang");
        // Each row gives a viewport width, the number of distinct columns expected, and whether
        // the grid should then overflow horizontally.
        QTest::newRow("861") << 861 << 4 << false;
        QTest::newRow("950") << 950 << 5 << true;
    }
    void automaticLayout()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(bool, overhang);
        store(1, 7);
        auto w = open(1);
        auto* area = w->findChild<QScrollArea*>("ScrollBoxImage");
        // With the vertical bar off, the viewport width is the fixed width minus the frame on both
        // sides.
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setFixedWidth(width + 2 * area->frameWidth());
        QTRY_COMPARE(area->viewport()->width(), width);
        w->ArrangeThumbnails(7);
        // Distinct x positions of the frames count the columns.
        QSet<int> xs;
        for (TFrameImage* f : w->frames())
            xs << f->x();
        QCOMPARE(xs.size(), columns);
        // QTRY because the scroll range may settle only after further events.
        QTRY_COMPARE(area->horizontalScrollBar()->maximum() > 0, overhang);
    }

    // Frames are built for the pictures in view; the rest come when scrolled to. A thumbnail
    // that cannot be shown is left out, in view (the next takes its place) or far from it.
    void framesBuiltWhenInView()
    {
        const QList<int> keys = store(1, 60);
        // Breaks the thumbnails of one picture in the middle and of the newest one, which would
        // otherwise be first in view.
        for (int broken : {keys[10], keys.last()})
            m_dm->ExcSQL("update t_tooth set FSmallImage=? where FInterID=?",
                         {QByteArray("not a picture"), broken});
        auto w = open(1);
        // The broken newest picture is skipped, so the first frame is the next one, placed at the
        // grid's first slot.
        QCOMPARE(w->frames().front()->FImageInterID, keys[58]);
        QCOMPARE(w->frames().front()->pos(), QPoint(ThumbnailGrid::kGap, ThumbnailGrid::kGap));
        // Only the frames near the view are built, even though 58 pictures are listed.
        QVERIFY(w->frames().size() < size_t(58));
        QCOMPARE(w->shownKeys().size(), 58);
        QVERIFY(!w->shownKeys().contains(keys[10]));
        auto* bar = w->findChild<QScrollArea*>("ScrollBoxImage")->verticalScrollBar();
        bar->setValue(bar->maximum());
        QCOMPARE(w->frames().back()->FImageInterID, keys.first()); // the oldest, listed last
        m_boxes->answers = {QMessageBox::Yes};
        QTest::mouseClick(w->findChild<QPushButton*>("btnDeleteAll"), Qt::LeftButton);
        // Deleting everything listed removes the 58 shown pictures. Of the 60 rows, only the 2
        // broken ones remain.
        QCOMPARE(m_dm->GetScular("select count(*) from t_tooth").toInt(), 2);
    }

    // A thumbnail is read when its row comes into view, not with the listing: one changed
    // after the listing shows as it is now. Frames far from the view are dropped again, their
    // marks kept, and each frame shows its own row's thumbnail wherever the grid stands.
    void thumbnailsReadNearTheView()
    {
        QHash<int, QColor> colours;
        const QList<int> keys = store(1, 60, 0, {}, &colours);
        // Setting the column choice to 0 gives one column, making the grid tall enough for frames
        // to fall out of range.
        m_dm->ExcSQL("update t_zoomImage set FDefault=0"); // one column: a tall grid
        auto w = open(1);
        QCOMPARE(shown(*w).size(), 60);
        QVERIFY(w->frames().size() < size_t(20));
        checkFramesShowTheirRows(*w, colours);
        TFrameImage* newest = w->frames().front();
        QCOMPARE(newest->FImageInterID, keys.last());
        // Clicking a frame's memo label selects that frame.
        QTest::mouseClick(newest->findChild<QLabel*>("RzLlbMemo"), Qt::LeftButton);

        QImage red(64, 48, QImage::Format_RGB888);
        red.fill(QColor(230, 20, 20));
        // The oldest thumbnail is replaced after the listing was read. It should still show red
        // once scrolled to, because thumbnails are read in view.
        m_dm->ExcSQL("update t_tooth set FSmallImage=? where FInterID=?",
                     {MakeThumbnail(red), keys.first()});
        colours[keys.first()] = QColor(230, 20, 20);

        scrollBar(*w)->setValue(scrollBar(*w)->maximum());
        QCOMPARE(w->frames().back()->FImageInterID, keys.first());
        checkFramesShowTheirRows(*w, colours);
        for (const TFrameImage* f : w->frames())
            QVERIFY(f->FImageInterID != keys.last()); // dropped, far above the view
        // The selection outlives the dropped frame.
        QCOMPARE(w->selectedKeys(), QList<int>{keys.last()});

        scrollBar(*w)->setValue(0);
        checkFramesShowTheirRows(*w, colours);
        QCOMPARE(w->frames().front()->FImageInterID, keys.last());
        // The rebuilt frame comes back selected.
        QVERIFY(w->frames().front()->FrameSelected());
        QCOMPARE(w->selectedKeys(), QList<int>{keys.last()});
    }

    // A picture stored elsewhere while the grid stands half-way down: listed anew at the same
    // place, every frame still shows its own row's thumbnail.
    void thumbnailsRightAfterLiveUpdate()
    {
        QHash<int, QColor> colours;
        store(1, 40, 0, {}, &colours);
        m_dm->ExcSQL("update t_zoomImage set FDefault=0");
        auto w = open(1);
        scrollBar(*w)->setValue(scrollBar(*w)->maximum() / 2);
        const int scrolled = scrollBar(*w)->value();
        // The spy catches the relisting triggered by a picture stored through another
        // PictureRecords, which QTRY_VERIFY then waits for.
        QSignalSpy relisted(w.get(), &TfrmTakePicture::picturesRelisted);
        const int added = store(1, 1, 0, {}, &colours).first();
        QTRY_VERIFY(!relisted.isEmpty());
        QCOMPARE(shown(*w).size(), 41);
        QCOMPARE(shown(*w).first(), added);
        // The relisting keeps the scroll position where it was.
        QCOMPARE(scrollBar(*w)->value(), scrolled);
        checkFramesShowTheirRows(*w, colours);
        scrollBar(*w)->setValue(0);
        checkFramesShowTheirRows(*w, colours);
    }

    void columnSettingWrittenOnClose()
    {
        store(1, 3);
        auto w = open(1);
        auto* combo = w->findChild<QComboBox*>("RzDBComboBox1");
        // Index 6 is the automatic layout, as delivered.
        QCOMPARE(combo->currentIndex(), 6); // delivered: automatic
        combo->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which only user interaction fires, so the test
        // emits it itself to drive the handler.
        emit combo->activated(1);
        QSet<int> xs;
        for (TFrameImage* f : w->frames())
            xs << f->x();
        // Index 1 lays the frames out in two columns.
        QCOMPARE(xs.size(), 2);
        // The choice is not written until the window closes.
        QCOMPARE(m_dm->GetScular("select FDefault from t_zoomImage").toInt(), 6);
        w->close();
        QCOMPARE(m_dm->GetScular("select FDefault from t_zoomImage").toInt(), 1);
    }

    // A right click with nothing selected asks nothing and lists the tooth.
    void rightClickWithoutSelection()
    {
        // Two pictures are filed under 16 and one under 36.
        const QList<int> on16 = store(1, 2, 16);
        store(1, 1, 36);
        auto w = open(1);
        QCOMPARE(markedTeeth(*w), (QStringList{"16", "36"}));
        w->chartPanelPressed(w->toothPanel(16), Qt::RightButton);
        QVERIFY(m_boxes->shown.isEmpty());
        // The right click shows only tooth 16's pictures, newest first, without asking anything.
        QCOMPARE(shown(*w), (QList<int>{on16[1], on16[0]}));
        QVERIFY(w->toothPanel(16)->isCurrent());
        QCOMPARE(markedTeeth(*w), (QStringList{"16", "36"}));
    }

    // Three selected pictures filed under tooth 36 after the question.
    void rightClickFilesSelection()
    {
        store(1, 4);
        auto w = open(1);
        QList<int> chosen;
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(w->frames()[i]->findChild<QLabel*>("RzLlbMemo"), Qt::LeftButton);
            chosen << w->frames()[i]->FImageInterID;
        }
        // The selection lists keys in the order they were clicked.
        QCOMPARE(w->selectedKeys(), chosen);
        m_boxes->answers = {QMessageBox::Yes};
        w->chartPanelPressed(w->toothPanel(36), Qt::RightButton);
        QCOMPARE(m_boxes->shown.size(), 1);
        // The question names the selection count and the tooth.
        QCOMPARE(m_boxes->shown[0].text,
                 QStringLiteral("确定所选择的 3 个图像属于：第 36 颗牙齿吗？"));
        // Filing sets position 3 and the tooth number, as the picture store does for filed
        // pictures.
        QCOMPARE(m_dm->GetScular("select count(*) from t_tooth where FPositionIndex=3 and "
                                 "FToothIndex=36")
                     .toInt(),
                 3);
        QCOMPARE(w->frames().size(), size_t(3)); // lists tooth 36 now
        QCOMPARE(markedTeeth(*w), QStringList{"36"});
    }

    void mirroring()
    {
        const QList<int> on28 = store(1, 1, 28);
        store(1, 1, 16);
        store(1, 1, 22); // quadrant 2
        store(1, 1, 33); // quadrant 3
        auto w = open(1);
        auto* upperLeftmost = w->findChild<ChartPanel*>("RzPanelChangeColor18");
        const QString before16 = w->toothPanel(16)->objectName();
        w->findChild<QRadioButton*>("rbSameDirection")->click();
        QCOMPARE(w->FToothPanelPosIndex, 1);
        // In the same-direction view, the panel named for 18 now stands for 28.
        QCOMPARE(upperLeftmost->number(), 28);
        w->chartPanelPressed(upperLeftmost, Qt::LeftButton);
        // Pressing it lists only tooth 28's picture.
        QCOMPARE(shown(*w), on28);
        // The mark on 16 moved with the tooth to another place.
        QVERIFY(w->toothPanel(16)->marked());
        // Tooth 16's mark follows the tooth to a different panel.
        QVERIFY(w->toothPanel(16)->objectName() != before16);
        // The quadrant captions swap sides along with the teeth.
        QCOMPARE(panel(*w, "pnlRight_U")->caption(), QStringLiteral("左上"));
        QCOMPARE(panel(*w, "pnlRight_D")->caption(), QStringLiteral("左下"));
        w->chartPanelPressed(panel(*w, "pnlRight_U"), Qt::LeftButton);
        // The upper right-hand panel now selects quadrant 2, whose pictures are on 28 and 22.
        QCOMPARE(w->frames().size(), size_t(2)); // quadrant 2: teeth 28 and 22
        w->chartPanelPressed(panel(*w, "pnlRight_D"), Qt::LeftButton);
        QCOMPARE(w->frames().size(), size_t(1)); // quadrant 3: tooth 33

        // Twice restores the chart, marks included.
        w->findChild<QRadioButton*>("rbFaceToFace")->click();
        QCOMPARE(upperLeftmost->number(), 18);
        QCOMPARE(w->toothPanel(16)->objectName(), before16);
        QVERIFY(w->toothPanel(16)->marked());
        QCOMPARE(panel(*w, "pnlRight_U")->caption(), QStringLiteral("右上"));
        QCOMPARE(panel(*w, "pnlRight_U")->code(), 1);
    }

    // A language change keeps the quadrant captions true to a mirrored chart.
    void languageChangeKeepsMirroredCaptions()
    {
        auto w = open(1);
        w->findChild<QRadioButton*>("rbSameDirection")->click();
        m_dm->ExcSQL("update t_sys set FValue='2' where FKey='language'");
        // The setting is reloaded before the message goes out. SendMessage delivers it
        // synchronously, so the checks can follow directly.
        m_dm->GetLanguage();
        SendMessage(w.get(), WM_LANGUAGE_CHANGED);
        QCOMPARE(panel(*w, "pnlRight_U")->caption(), QStringLiteral("Upper Left"));
        // While mirrored, the panel reports quadrant 2 under the new language as well.
        QCOMPARE(panel(*w, "pnlRight_U")->code(), 2);
        QCOMPARE(w->findChild<QToolButton*>("btnCompare")->text(), QStringLiteral("Compare"));
        QCOMPARE(w->findChild<QComboBox*>("RzDBComboBox1")->itemText(6),
                 QStringLiteral("Automatic layout"));
    }

    void imagesChangedShowsUnassigned()
    {
        store(1, 1, 16);
        const QList<int> loose = store(1, 2);
        auto w = open(1);
        QCOMPARE(w->frames().size(), size_t(3));
        // The message is posted, so QTRY waits for the event loop. The key is that of an unfiled
        // picture, and only the unfiled pictures are shown afterwards.
        PostMessage(w.get(), WM_IMAGES_CHANGED, loose.last());
        QTRY_COMPARE(shown(*w), (QList<int>{loose[1], loose[0]}));
    }

    void compareLimits()
    {
        store(1, 7);
        auto w = open(1);
        for (TFrameImage* f : w->frames())
            f->SetFrameSelected(true);
        QTest::mouseClick(w->findChild<QToolButton*>("btnCompare"), Qt::LeftButton);
        // Seven selected pictures exceed the limit of six, so the limit message appears and no
        // comparison is emitted.
        QCOMPARE(m_boxes->shown.size(), 1);
        QCOMPARE(m_boxes->shown[0].text, QStringLiteral("选择用于对比的影像不能超过 6 个 ！"));
        QVERIFY(m_compared.isEmpty());

        QTest::mouseClick(w->findChild<QToolButton*>("btnUnSelectImages"), Qt::LeftButton);
        QVERIFY(w->selectedKeys().isEmpty());
        QTest::mouseClick(w->findChild<QToolButton*>("btnCompare"), Qt::LeftButton);
        QCOMPARE(m_boxes->shown.last().text, QStringLiteral("请至少选择一个影像..."));

        // A double click on one picture compares just that one.
        TFrameImage* third = w->frames()[2];
        // The double click goes to the frame's picture viewport.
        QTest::mouseDClick(third->source()->viewport(), Qt::LeftButton);
        QCOMPARE(m_compared, (QList<QList<int>>{{third->FImageInterID}}));
    }

    // After an export the pictures are listed by date.
    void orderByDateAfterExport()
    {
        // Key order and date order agree here: key 2 has the earliest date and is listed first
        // either way.
        const QList<int> keys = store(1, 3, 0, QDate(2026, 1, 10)); // dates descending by key
        auto w = open(1);
        QCOMPARE(shown(*w), (QList<int>{keys[2], keys[1], keys[0]}));
        w->frames()[0]->SetFrameSelected(true);
        m_dialogs.file = m_dir.filePath("out");
        QTest::mouseClick(w->findChild<QPushButton*>("btnExportOne"), Qt::LeftButton);
        w->ShowThisPatientImages(1, 0);
        QCOMPARE(shown(*w), (QList<int>{keys[2], keys[1], keys[0]}));
        // A picture dated after all three gets the next key, keys[2]+1. Ordered by key it would
        // come first; ordered by date it comes last.
        store(1, 1, 0, QDate(2026, 1, 20));
        w->ShowThisPatientImages(1, 0);
        QCOMPARE(shown(*w).last(), keys[2] + 1); // the newest date comes last
    }

    // A memo that fails to store is reported from the button's handler, and the window's
    // picture list is left whole and out of edit.
    void memoFailureLeavesListWhole()
    {
        store(1, 2);
        auto w = open(1);
        // A 2001-character memo is expected to fail when stored. It is reset right after so that
        // later edits are unaffected.
        m_dialogs.memo = QString(2001, QLatin1Char('x'));
        w->frames()[0]->SetFrameSelected(true);
        QTest::mouseClick(w->findChild<QPushButton*>("btnDoMemo"), Qt::LeftButton);
        m_dialogs.memo = QStringLiteral("memo");
        QCOMPARE(m_boxes->shown.size(), 1);
        QCOMPARE(m_boxes->shown[0].kind, MessageRequest::Exception);
        auto* images = w->findChild<ClientDataSet*>("cdsImage");
        // After the failure, the image dataset must be back unfiltered and in browse mode, with
        // both rows and no memo written.
        QVERIFY(!images->isFiltered());
        QCOMPARE(images->state(), ClientDataSet::State::Browse);
        QCOMPARE(images->recordCount(), 2);
        QCOMPARE(m_dm->GetScular("select count(*) from t_tooth where FMemo is not null").toInt(),
                 0);
    }

    void deleteRefreshesMarks()
    {
        const QList<int> keys = store(1, 2, 16);
        auto w = open(1);
        for (TFrameImage* f : w->frames())
            f->SetFrameSelected(true);
        m_boxes->answers = {QMessageBox::Yes};
        // With both pictures of tooth 16 deleted, the chart has nothing left to mark.
        QTest::mouseClick(w->findChild<QPushButton*>("btnDeleteOne"), Qt::LeftButton);
        QVERIFY(w->frames().empty());
        QVERIFY(markedTeeth(*w).isEmpty());
        Q_UNUSED(keys);
    }

    void captureNeedsAPatient()
    {
        auto w = open(1);
        QSignalSpy captured(w.get(), &TfrmTakePicture::captureRequested);
        // -1 means no patient, and the capture is refused with a message. 0, the observation room,
        // is accepted, and the request carries 0.
        CurrentPatientID = -1;
        QTest::mouseClick(w->findChild<QPushButton*>("btnTakePicture"), Qt::LeftButton);
        QCOMPARE(m_boxes->shown.size(), 1);
        QCOMPARE(m_boxes->shown[0].text, QStringLiteral("请先选择一份病历 ！"));
        CurrentPatientID = 0;
        QTest::mouseClick(w->findChild<QPushButton*>("btnTakePicture"), Qt::LeftButton);
        QCOMPARE(captured.size(), 1);
        QCOMPARE(captured[0][0].toInt(), 0);
    }
};

QTEST_MAIN(TestTakePicture)
#include "tst_takepicture.moc"
