/*
 * Tests TFrameImage, a framed picture view with a caption strip, a selection mark and zoom
 * settings that it forwards to its PictureView. Test data imitates t_tooth rows: `row` orders the
 * values, `pictures` pairs them with typed column names, and a ClientDataSet opened on that table
 * is handed to ShowThisImage for its current row. The tests cover the default layout, the caption
 * text in both languages, which picture columns each size mode reads, and errors from undecodable
 * bytes. They also cover the reduced JPEG decode with its background full decode, mark toggling by
 * mouse, and zoom forwarding. Tests that set a language source clear it again so later tests use
 * the default.
 */
#include "captionpanel.h"
#include "clientdataset.h"
#include "dberror.h"
#include "frameimage.h"
#include "imagecodec.h"
#include "messagebox.h"

#include <QBuffer>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// A fixed date, so every expected caption can be built from it with `shortDate`.
const QDate kDate(2024, 3, 5);

FieldDef field(const char* name, FieldType type)
{
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    return f;
}

// Encodes a flat-coloured image through QImage::save into memory; it has no fine detail, unlike
// `detailedJpeg`.
QByteArray jpeg(QSize size, QColor colour = Qt::darkCyan)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// One t_tooth row as the archive lists it.
QVector<QVariant> row(int id, const QVariant& tooth, const QVariant& memo, const QVariant& small,
                      const QVariant& big = QVariant(), const QString& bigExt = ".jpg",
                      const QString& smallExt = ".jpg")
{
    // The order matches the columns in `pictures`: id, date, tooth, memo, thumbnail, thumbnail
    // extension, full picture, full extension. The thumbnail's extension is the last parameter but
    // goes in the sixth slot.
    return {id, kDate, tooth, memo, small, smallExt, big, bigExt};
}

// Column names and types for the rows built by `row`; any row passed in must keep that order.
ResultTable pictures(const QVector<QVector<QVariant>>& rows)
{
    ResultTable t;
    t.fields = {field("FINTERID", FieldType::Integer),    field("FDATE", FieldType::Date),
                field("FTOOTHINDEX", FieldType::Integer), field("FMEMO", FieldType::String),
                field("FSMALLIMAGE", FieldType::Blob),    field("FSMALLFILEEXT", FieldType::String),
                field("FBIGIMAGE", FieldType::Blob),      field("FFILEEXT", FieldType::String)};
    t.rows = rows;
    return t;
}

// Detail down to single pixels, which a reduced decode cannot hold.
QByteArray detailedJpeg(QSize size, QColor colour)
{
    // White lines fall on every third column and every fifth row, so pixels such as (1,2) lie
    // between lines and keep the fill colour.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.setPen(Qt::white);
    for (int x = 0; x < size.width(); x += 3)
        p.drawLine(x, 0, x, size.height());
    for (int y = 0; y < size.height(); y += 5)
        p.drawLine(0, y, size.width(), y);
    p.end();
    return codec::encodeJpeg(image, 95);
}

// A frame of the given size, shown, in full-picture mode.
std::unique_ptr<TFrameImage> shownFullFrame(QSize size, int zoomMode)
{
    // Full-picture mode, so the big-picture columns are read. Returns null when the window never
    // becomes exposed, and callers check for that before using the frame.
    auto frame = std::make_unique<TFrameImage>();
    frame->resize(size);
    frame->SetPictureSizeMode(1);
    frame->SetZoomMode(zoomMode);
    frame->show();
    if (!QTest::qWaitForWindowExposed(frame.get()))
        return nullptr;
    return frame;
}

// The caption's date in the system locale's short format, as the tests without a language source
// expect it.
QString shortDate()
{
    return QLocale::system().toString(kDate, QLocale::ShortFormat);
}

// Maps a row's target name to the widget that receives the click. The picture view takes mouse
// input on its scroll-area viewport, not on itself, and any other name is looked up as a child and
// may come back null.
QWidget* clickTarget(TFrameImage& frame, const QString& name)
{
    if (name == "TFrameImage")
        return &frame;
    if (name == "FSource")
        return frame.source()->viewport();
    return frame.findChild<QWidget*>(name);
}

} // namespace

class TestFrameImage : public QObject
{
    Q_OBJECT
private slots:
    // A default frame is 186x173. The band fills it, the inner panel sits 5 pixels in, the
    // 18-pixel caption strip sits at the bottom of the inner contents, and the picture view fills
    // the space above the strip with no scroll bars.
    void designLayout()
    {
        TFrameImage frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCOMPARE(frame.size(), QSize(186, 173));
        auto* band = frame.findChild<CaptionPanel*>("RzPanel1");
        auto* inner = frame.findChild<CaptionPanel*>("RzPanel2");
        auto* strip = frame.findChild<CaptionPanel*>("RzPanel3");
        auto* source = frame.findChild<PictureView*>("FSource");
        QVERIFY(band && inner && strip && source && frame.findChild<QLabel*>("RzLlbMemo"));
        QCOMPARE(source, frame.source());
        QCOMPARE(band->geometry(), frame.rect());
        QCOMPARE(inner->geometry(), band->rect().adjusted(5, 5, -5, -5));
        QCOMPARE(strip->height(), 18);
        QCOMPARE(strip->geometry().bottom(), inner->contentsRect().bottom());
        QCOMPARE(source->geometry().top(), inner->contentsRect().top());
        QCOMPARE(source->geometry().bottom() + 1, strip->geometry().top());
        QCOMPARE(source->width(), inner->contentsRect().width());
        QVERIFY(!source->scrollBarsVisible());
        QVERIFY(!source->horizontalScrollBar()->isVisible());
        QVERIFY(!source->verticalScrollBar()->isVisible());

        // Defaults: the view fits to page at 100 %, the frame's own fields are unset.
        QCOMPARE(source->zoomMode(), zmFitToPage);
        // The view's defaults (fit to page, 100 %) and the frame's own fields (original size, 0 %)
        // are separate; the frame's fields do not drive the view until they are set.
        QCOMPARE(source->zoomPercent(), 100.0);
        QCOMPARE(frame.ZoomMode(), int(zmOriginalSize));
        QCOMPARE(frame.ZoomPercent(), 0);
        QCOMPARE(frame.FImageInterID, 0);
        QCOMPARE(frame.FClientDataset, nullptr);
        QVERIFY(!frame.FrameSelected());
        QCOMPARE(frame.markColour(), TFrameImage::faceColour());

        // Only the 5-pixel band shows the mark.
        frame.SetFrameSelected(true);
        // With the frame selected, points in the outer 5 pixels, such as (0,0), (4,4) and
        // (183,170), are red. (5,86), one pixel further in, is not.
        const QImage shot = frame.grab().toImage();
        const QColor red(255, 0, 0);
        for (const QPoint p :
             {QPoint(0, 0), QPoint(4, 4), QPoint(2, 86), QPoint(183, 170), QPoint(90, 170)})
            QCOMPARE(QColor(shot.pixel(p)), red);
        for (const QPoint p : {QPoint(5, 86), QPoint(40, 60), QPoint(90, 160)})
            QVERIFY(QColor(shot.pixel(p)) != red);
    }

    void captionLine_data()
    {
        QTest::addColumn<QVariant>("tooth");
        QTest::addColumn<QVariant>("memo");
        QTest::addColumn<QString>("tail");
        // The caption is the date followed by a tail. A tooth above zero adds " (No.N) " before
        // the memo, tooth 0 or null leaves two spaces, and a null memo leaves the tooth part with
        // its trailing space.
        QTest::newRow("tooth 36") << QVariant(36) << QVariant("caries") << " (No.36) caries";
        QTest::newRow("tooth 0") << QVariant(0) << QVariant("caries") << "  caries";
        QTest::newRow("tooth null") << QVariant() << QVariant("caries") << "  caries";
        // A null QVariant of type int counts as no tooth, the same as an invalid QVariant.
        QTest::newRow("typed null")
            << QVariant(QMetaType::fromType<int>()) << QVariant("x") << "  x";
        QTest::newRow("memo null") << QVariant(11) << QVariant() << " (No.11) ";
    }
    void captionLine()
    {
        QFETCH(QVariant, tooth);
        QFETCH(QVariant, memo);
        QFETCH(QString, tail);
        ClientDataSet ds;
        // The row's id, 7, must become FImageInterID, and the frame keeps a pointer to the dataset
        // it was shown from.
        ds.openWith(pictures({row(7, tooth, memo, jpeg(QSize(192, 154)))}));
        TFrameImage frame;
        frame.ShowThisImage(&ds);
        QCOMPARE(frame.RzLlbMemo->text(), shortDate() + tail);
        QCOMPARE(TFrameImage::CaptionLine(ds), shortDate() + tail);
        QCOMPARE(frame.FImageInterID, 7);
        QCOMPARE(frame.FClientDataset, &ds);
        QVERIFY(frame.source()->hasPicture());
    }

    // The date of the caption follows the program's language.
    void captionLineDate_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("date");
        QTest::newRow("Chinese") << 1 << "2024-03-05";
        QTest::newRow("English") << 2 << "5 Mar 2024";
    }
    void captionLineDate()
    {
        QFETCH(int, language);
        QFETCH(QString, date);
        // The language source is set only around CaptionLine and cleared before the comparison, so
        // a failing QCOMPARE, which returns at once, cannot leave it set for later tests.
        setLanguageIndexSource([language] { return language; });
        ClientDataSet ds;
        ds.openWith(pictures({row(7, 36, "caries", jpeg(QSize(192, 154)))}));
        const QString caption = TFrameImage::CaptionLine(ds);
        setLanguageIndexSource({});
        QCOMPARE(caption, date + " (No.36) caries");
    }

    // The memo window re-captions a frame from another row without changing its picture.
    void setImageMemoRecaptions()
    {
        // The second row has no tooth and no picture bytes; SetImageMemo only takes its caption.
        ClientDataSet ds;
        ds.openWith(pictures({row(1, 36, "first", jpeg(QSize(192, 154))),
                              row(2, QVariant(), "second", QByteArray())}));
        TFrameImage frame;
        frame.ShowThisImage(&ds);
        ds.next();
        // The caption comes from row 2 ("second", two spaces for the null tooth), while the key
        // stays 1 and the first row's picture stays shown.
        frame.SetImageMemo(&ds);
        QCOMPARE(frame.RzLlbMemo->text(), shortDate() + "  second");
        QCOMPARE(frame.FImageInterID, 1);
        QVERIFY(frame.source()->hasPicture());
    }

    void emptyThumbnailStillCaptioned_data()
    {
        QTest::addColumn<QVariant>("small");
        QTest::newRow("empty bytes") << QVariant(QByteArray());
        QTest::newRow("null") << QVariant();
    }
    // A thumbnail that is empty or null shows no picture without throwing, yet the caption and key
    // are still taken from the row.
    void emptyThumbnailStillCaptioned()
    {
        QFETCH(QVariant, small);
        ClientDataSet ds;
        ds.openWith(pictures({row(5, 36, "memo", small)}));
        TFrameImage frame;
        frame.ShowThisImage(&ds);
        QVERIFY(!frame.source()->hasPicture());
        QCOMPARE(frame.RzLlbMemo->text(), shortDate() + " (No.36) memo");
        QCOMPARE(frame.FImageInterID, 5);
    }

    void undecodableBytesThrow_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("extension");
        QTest::newRow("garbage") << QByteArray("not a picture") << ".jpg";
        QTest::newRow("JPEG with BMP hint") << jpeg(QSize(8, 8)) << ".bmp";
        QTest::newRow("unknown hint") << jpeg(QSize(8, 8)) << ".gif";
    }
    void undecodableBytesThrow()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, extension);
        ClientDataSet ds;
        // The bad bytes go into the thumbnail column with the row's extension as their format
        // hint. JPEG bytes labelled ".bmp", or with a hint the decoder does not know, fail just as
        // garbage does.
        ds.openWith(pictures({row(1, 0, "good", jpeg(QSize(192, 154))),
                              row(2, 0, "bad", bytes, QVariant(), ".jpg", extension)}));
        TFrameImage frame;
        frame.ShowThisImage(&ds);
        ds.next();
        // The reason comes in the user's language.
        for (const auto& [language, prefix] :
             {std::pair{1, QStringLiteral("无法显示该影像：")},
              std::pair{2, QStringLiteral("The picture cannot be shown: ")}}) {
            // The same failure is raised once per language, and each time the DbError message must
            // start with that language's prefix.
            setLanguageIndexSource([language = language] { return language; });
            try {
                frame.ShowThisImage(&ds);
                QFAIL("an undecodable picture was shown");
            } catch (const DbError& e) {
                QVERIFY2(e.message().startsWith(prefix), qPrintable(e.message()));
            }
        }
        setLanguageIndexSource(nullptr);
        // The view was cleared; key and caption still belong to the last good row.
        QVERIFY(!frame.source()->hasPicture());
        // The failed show cleared the view but left the key and caption of row 1, the last row
        // that decoded.
        QCOMPARE(frame.FImageInterID, 1);
        QCOMPARE(frame.RzLlbMemo->text(), shortDate() + "  good");
    }

    // Thumbnail mode reads only the thumbnail columns and full mode only the full ones: each
    // row carries garbage in the columns the mode must not touch.
    void pictureSizeModePicksTheColumns()
    {
        // Each row is valid in one column pair only. Row 1 has a good thumbnail, row 2 a good BMP
        // full picture and row 3 a good JPEG full picture; the other column holds garbage.
        QImage big(QSize(64, 48), QImage::Format_RGB888);
        big.fill(Qt::yellow);
        ClientDataSet ds;
        ds.openWith(pictures({row(1, 0, "a", jpeg(QSize(192, 154)), QByteArray("garbage")),
                              row(2, 0, "b", QByteArray("garbage"), codec::encodeBmp(big), ".bmp"),
                              row(3, 0, "c", QByteArray("garbage"), jpeg(QSize(640, 480)))}));
        TFrameImage frame;
        frame.resize(186, 173);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCOMPARE(frame.PictureSizeMode(), 0);
        frame.ShowThisImage(&ds);
        QCOMPARE(frame.source()->picture().size(), QSize(192, 154));
        // The thumbnail fits the frame.
        QVERIFY(frame.source()->zoomFactor() < 1.0);
        // 192x154 is wider than the view, which is at most 186-10=176 pixels after the 5-pixel
        // band, so the thumbnail is shown shrunk to fit inside the viewport.
        QVERIFY(frame.source()->viewportRect().contains(frame.source()->pictureRect()));
        frame.SetPictureSizeMode(1);
        // In full mode row 1's garbage big column throws; likewise row 2's garbage thumbnail
        // throws in thumbnail mode.
        QVERIFY_THROWS_EXCEPTION(DbError, frame.ShowThisImage(&ds));

        ds.next();
        frame.ShowThisImage(&ds);
        QCOMPARE(frame.source()->picture().size(), QSize(64, 48));
        QCOMPARE(frame.FImageInterID, 2);
        frame.SetPictureSizeMode(0);
        QVERIFY_THROWS_EXCEPTION(DbError, frame.ShowThisImage(&ds));

        ds.next();
        frame.SetPictureSizeMode(1);
        frame.ShowThisImage(&ds);
        QCOMPARE(frame.source()->picture().size(), QSize(640, 480));
    }

    // A big JPEG first shows as the smallest DCT-scaled decode that still holds what the
    // frame displays; small pictures, zooms beyond the reduced detail and BMP decode in full.
    // Sizes and zoom always go by the full picture.
    void reducedDecodeSizedToTheFrame_data()
    {
        // Each row checks the size of the decode shown first against the full picture and the area
        // the frame displays.
        QTest::addColumn<QSize>("frameSize");
        QTest::addColumn<int>("zoomMode");
        QTest::addColumn<QSize>("pictureSize");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QSize>("shown");
        // The picture view is the frame less the band, the inner border and the caption.
        QTest::newRow("full page: quarter")
            << QSize(440, 360) << int(zmFullPage) << QSize(3200, 2400) << ".jpg" << QSize(800, 600);
        // A view under 300 pixels wide shows the picture less than 300 wide, so the eighth decode,
        // 400x300, already holds it.
        QTest::newRow("fit width: eighth")
            << QSize(300, 250) << int(zmFitWidth) << QSize(3200, 2400) << ".jpg" << QSize(400, 300);
        // The view is about 700 tall, less borders and caption, so the quarter decode's 600 rows
        // fall short. The half decode, 900x1200, is the smallest that holds it.
        QTest::newRow("fit height, portrait: half")
            << QSize(440, 700) << int(zmFitHeight) << QSize(1800, 2400) << ".jpg"
            << QSize(900, 1200);
        // At original size every pixel is displayed, so no reduction can be used.
        QTest::newRow("original size: full") << QSize(440, 360) << int(zmOriginalSize)
                                             << QSize(3200, 2400) << ".jpg" << QSize(3200, 2400);
        QTest::newRow("small picture: full")
            << QSize(440, 360) << int(zmFullPage) << QSize(320, 240) << ".jpg" << QSize(320, 240);
        // BMP bytes are always decoded in full, even when the frame is small.
        QTest::newRow("bmp: full") << QSize(300, 250) << int(zmFullPage) << QSize(1600, 1200)
                                   << ".bmp" << QSize(1600, 1200);
    }
    void reducedDecodeSizedToTheFrame()
    {
        QFETCH(QSize, frameSize);
        QFETCH(int, zoomMode);
        QFETCH(QSize, pictureSize);
        QFETCH(QString, extension);
        QFETCH(QSize, shown);
        QImage image(pictureSize, QImage::Format_RGB888);
        image.fill(Qt::darkCyan);
        const QByteArray bytes =
            extension == ".bmp" ? codec::encodeBmp(image) : codec::encodeJpeg(image, 90);
        ClientDataSet ds;
        ds.openWith(pictures({row(1, 0, "m", QByteArray(), bytes, extension)}));
        auto frame = shownFullFrame(frameSize, zoomMode);
        QVERIFY(frame);
        frame->ShowThisImage(&ds);

        PictureView* view = frame->source();
        QCOMPARE(view->shownPicture().size(), shown);
        // A reduced decode is shown exactly when the shown size differs from the picture's.
        QCOMPARE(view->showsReduced(), shown != pictureSize);
        QCOMPARE(view->model().pictureSize(), pictureSize);
        // While reduced, the background full decode is running and yields the full size; when the
        // full picture was decoded at once, no full decode was started.
        if (view->showsReduced()) {
            QCOMPARE(frame->fullDecode().result().size(), pictureSize);
        } else {
            QVERIFY(!frame->fullDecode().isValid());
        }
        // Asking for the picture yields the full size, and afterwards the view no longer shows the
        // reduced decode.
        QCOMPARE(view->picture().size(), pictureSize);
        QVERIFY(!view->showsReduced());
    }

    // Zooming past what the reduced decode holds takes the full picture at once.
    void zoomBeyondTheReducedDetailTakesTheFull()
    {
        // Fine detail makes any scaled-down decode differ visibly from the full one.
        ClientDataSet ds;
        ds.openWith(pictures(
            {row(1, 0, "m", QByteArray(), detailedJpeg(QSize(3200, 2400), Qt::darkCyan))}));
        auto frame = shownFullFrame(QSize(440, 360), zmFullPage);
        QVERIFY(frame);
        frame->ShowThisImage(&ds);
        QVERIFY(frame->source()->showsReduced());
        // 20 % of 3200 is 640 pixels, inside the quarter decode's 800. 30 % is 960, beyond it, so
        // the full picture is swapped in during SetZoomPercent without waiting for events.
        frame->SetZoomPercent(20); // still within the quarter decode
        QVERIFY(frame->source()->showsReduced());
        frame->SetZoomPercent(30);
        QVERIFY(!frame->source()->showsReduced());
        QCOMPARE(frame->source()->shownPicture().size(), QSize(3200, 2400));
    }

    // The magnifier on a frame whose full picture has not been swapped in yet shows the full
    // picture's pixels, never enlarged reduced ones.
    void magnifierSeesTheFullPicture()
    {
        // The magnifier is prepared and sized before the picture is shown, so a right press can
        // open it straight away.
        const QByteArray bytes = detailedJpeg(QSize(3200, 2400), Qt::darkBlue);
        ClientDataSet ds;
        ds.openWith(pictures({row(1, 0, "m", QByteArray(), bytes)}));
        auto frame = shownFullFrame(QSize(440, 360), zmFullPage);
        QVERIFY(frame);
        frame->PrepairCtrl();
        frame->SetManifierWidth(120);
        frame->SetManifierZoom(2.0);
        frame->ShowThisImage(&ds);
        QVERIFY(frame->source()->showsReduced());

        // No event loop in between: the background result cannot have been swapped in.
        QWidget* area = frame->source()->viewport();
        // A right-button press at the centre of the viewport opens the magnifier over the full
        // picture.
        const QPoint centre = area->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, centre, area->mapToGlobal(centre),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(area, &press);

        const QRect region = frame->magnifierRegion();
        QVERIFY(!region.isEmpty());
        const QSize client = frame->magnifierView()->maximumViewportSize();
        // The expected view crops the full-size decode to the magnifier's region and scales it
        // smoothly to the magnifier's viewport. Pixels taken from a reduced decode would not
        // match.
        const QImage expected = codec::decodeForScaling(bytes, ".jpg")
                                    .copy(region)
                                    .scaled(client, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(frame->magnifierView()->picture().convertToFormat(QImage::Format_RGB32), expected);
        // Using the magnifier brought the full picture into the view as well.
        QVERIFY(!frame->source()->showsReduced());
    }

    // A full decode that finishes after the frame moved on to another picture is dropped.
    void staleFullDecodeIsDropped()
    {
        // Two large detailed pictures, red and blue, each start a full decode when shown.
        ClientDataSet ds;
        ds.openWith(
            pictures({row(1, 0, "old", QByteArray(), detailedJpeg(QSize(3200, 2400), Qt::red)),
                      row(2, 0, "new", QByteArray(), detailedJpeg(QSize(3200, 2400), Qt::blue))}));
        auto frame = shownFullFrame(QSize(440, 360), zmFullPage);
        QVERIFY(frame);
        frame->ShowThisImage(&ds);
        QVERIFY(frame->source()->showsReduced());
        // Its result is on its way to the frame before the next picture is shown.
        frame->fullDecode().waitForFinished();
        // Waiting first lets the red decode finish before the frame moves to the blue row; its
        // result then arrives while the blue row is shown.
        ds.next();
        frame->ShowThisImage(&ds);
        QVERIFY(frame->source()->showsReduced());
        frame->fullDecode().waitForFinished();
        // Processing events delivers both finished results; only the one matching the current
        // picture may be taken.
        QCoreApplication::processEvents();

        QVERIFY(!frame->source()->showsReduced());
        const QImage& shown = frame->source()->shownPicture();
        QCOMPARE(shown.size(), QSize(3200, 2400));
        // Between the white lines: blue, not red.
        const QColor c = shown.pixelColor(1, 2);
        // Pixel (1,2) lies between the white lines, and the margin of 50 allows for JPEG colour
        // error.
        QVERIFY2(c.blue() > c.red() + 50, qPrintable(c.name()));
        QCOMPARE(frame->FImageInterID, 2);
    }

    void clicksToggleTheMark_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("pictureClicks");
        // Each row clicks a different part of the frame. (2,80) is in the band, and (0,40) on the
        // inner panel's left edge is inside the inner border.
        QTest::newRow("frame") << "TFrameImage" << QPoint(2, 2) << 0;
        QTest::newRow("band") << "RzPanel1" << QPoint(2, 80) << 0;
        QTest::newRow("inner border") << "RzPanel2" << QPoint(0, 40) << 0;
        // Only clicks on the picture emit imageClicked, once per click, so two clicks give 2;
        // every target toggles the mark.
        QTest::newRow("picture") << "FSource" << QPoint() << 2;
        QTest::newRow("caption strip") << "RzPanel3" << QPoint(1, 1) << 0;
        QTest::newRow("caption label") << "RzLlbMemo" << QPoint() << 0;
    }
    void clicksToggleTheMark()
    {
        QFETCH(QString, target);
        QFETCH(QPoint, pos);
        QFETCH(int, pictureClicks);
        ClientDataSet ds;
        ds.openWith(pictures({row(1, 36, "memo", jpeg(QSize(192, 154)))}));
        TFrameImage frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.ShowThisImage(&ds);
        QWidget* w = clickTarget(frame, target);
        QVERIFY(w);
        QSignalSpy changed(&frame, &TFrameImage::selectionChanged);
        QSignalSpy clicked(&frame, &TFrameImage::imageClicked);

        QTest::mouseClick(w, Qt::LeftButton, {}, pos);
        QVERIFY(frame.FrameSelected());
        QCOMPARE(frame.markColour(), QColor(255, 0, 0));
        QTest::mouseClick(w, Qt::LeftButton, {}, pos);
        QVERIFY(!frame.FrameSelected());
        QCOMPARE(frame.markColour(), TFrameImage::faceColour());
        // selectionChanged carries the new state: true after the first click, false after the
        // second.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toBool(), true);
        QCOMPARE(changed.at(1).at(0).toBool(), false);
        QCOMPARE(clicked.count(), pictureClicks);

        // Other buttons leave the mark alone.
        QTest::mouseClick(w, Qt::RightButton, {}, pos);
        // After the right and middle clicks the mark is still cleared.
        QTest::mouseClick(w, Qt::MiddleButton, {}, pos);
        QVERIFY(!frame.FrameSelected());
    }

    // A double click selects (its first click) and opens (its second press), never toggling
    // twice.
    void doubleClickTogglesOnce_data()
    {
        // Both targets must toggle the mark once, but only the picture emits imageDoubleClicked.
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("doubleClicks");
        QTest::newRow("picture") << "FSource" << 1;
        QTest::newRow("caption label") << "RzLlbMemo" << 0;
    }
    void doubleClickTogglesOnce()
    {
        QFETCH(QString, target);
        QFETCH(int, doubleClicks);
        TFrameImage frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QWidget* w = clickTarget(frame, target);
        QSignalSpy changed(&frame, &TFrameImage::selectionChanged);
        QSignalSpy opened(&frame, &TFrameImage::imageDoubleClicked);
        // A full click followed by a double click and its release. The first click marks the
        // frame, and the double click must not toggle it back.
        QTest::mousePress(w, Qt::LeftButton);
        QTest::mouseRelease(w, Qt::LeftButton);
        QTest::mouseDClick(w, Qt::LeftButton);
        QTest::mouseRelease(w, Qt::LeftButton);
        QVERIFY(frame.FrameSelected());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(opened.count(), doubleClicks);
    }

    // The raw view signals stay available to the magnifier for the right button.
    void rightButtonReachesThePictureView()
    {
        TFrameImage frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QSignalSpy pressed(frame.source(), &PictureView::pressed);
        QSignalSpy released(frame.source(), &PictureView::released);
        // The right click reaches PictureView's own pressed and released signals, with the
        // position in viewport coordinates, and does not mark the frame.
        QTest::mouseClick(frame.source()->viewport(), Qt::RightButton, {}, QPoint(30, 20));
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(pressed.at(0).at(0).value<Qt::MouseButton>(), Qt::RightButton);
        QCOMPARE(pressed.at(0).at(1).toPoint(), QPoint(30, 20));
        QCOMPARE(released.count(), 1);
        QVERIFY(!frame.FrameSelected());
    }

    void markRules()
    {
        TFrameImage frame;
        QSignalSpy changed(&frame, &TFrameImage::selectionChanged);
        // Setting the mark directly and through the Qt property each emit selectionChanged, giving
        // 2.
        frame.SetFrameSelected(true);
        QVERIFY(frame.FrameSelected());
        QCOMPARE(frame.markColour(), QColor(255, 0, 0));
        QVERIFY(frame.setProperty("FrameSelected", false));
        QVERIFY(!frame.property("FrameSelected").toBool());
        QCOMPARE(frame.markColour(), TFrameImage::faceColour());
        QCOMPARE(changed.count(), 2);

        // false clears, whatever the state.
        frame.ChangeBorder_SelectedMark(false);
        // Passing false clears the mark whether or not it was set; passing true from the cleared
        // state sets it.
        QVERIFY(!frame.FrameSelected());
        frame.ChangeBorder_SelectedMark(true);
        QVERIFY(frame.FrameSelected());
        frame.ChangeBorder_SelectedMark(false);
        QVERIFY(!frame.FrameSelected());
        QCOMPARE(frame.markColour(), TFrameImage::faceColour());

        // A colour that is neither face nor red is left alone by a toggle.
        QPalette p = frame.RzPanel1->palette();
        // After the band is painted blue, passing true changes neither the colour nor the
        // selection, since the selection follows the band's colour.
        p.setColor(QPalette::Window, Qt::blue);
        frame.RzPanel1->setPalette(p);
        frame.ChangeBorder_SelectedMark(true);
        QCOMPARE(frame.markColour(), QColor(Qt::blue));
        QVERIFY(!frame.FrameSelected());
    }

    void zoomPassesThrough_data()
    {
        QTest::addColumn<bool>("hasPicture");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("viewMode");
        QTest::addColumn<double>("viewPercent");
        // Without a picture, and at 0 %, the view stays at fit width and 100 %. A positive percent
        // on a shown picture switches the view to percent mode, and 5000 is clamped to
        // Viewport::kMaxPercent.
        QTest::newRow("no picture") << false << 250 << int(zmFitWidth) << 100.0;
        QTest::newRow("zero") << true << 0 << int(zmFitWidth) << 100.0;
        QTest::newRow("250") << true << 250 << int(zmPercent) << 250.0;
        QTest::newRow("clamped") << true << 5000 << int(zmPercent) << Viewport::kMaxPercent;
    }
    void zoomPassesThrough()
    {
        QFETCH(bool, hasPicture);
        QFETCH(int, percent);
        QFETCH(int, viewMode);
        QFETCH(double, viewPercent);
        ClientDataSet ds;
        ds.openWith(pictures({row(1, 0, "m", QByteArray(), jpeg(QSize(320, 240)))}));
        TFrameImage frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.SetPictureSizeMode(1);
        if (hasPicture)
            frame.ShowThisImage(&ds);

        // setProperty returns true only when the property exists and the write succeeded, so
        // ZoomMode must be a writable property.
        QVERIFY(frame.setProperty("ZoomMode", int(zmFitWidth)));
        QCOMPARE(frame.ZoomMode(), int(zmFitWidth));
        QCOMPARE(frame.source()->zoomMode(), zmFitWidth);
        // An out-of-range mode is ignored, so the previous fit-width mode stays.
        frame.SetZoomMode(9); // not a mode
        QCOMPARE(frame.ZoomMode(), int(zmFitWidth));

        frame.SetZoomPercent(percent);
        QCOMPARE(frame.ZoomPercent(), percent);
        QCOMPARE(frame.property("ZoomPercent").toInt(), percent);
        // The percent is stored on the frame but does not change its own mode field; only the
        // view's mode changes.
        QCOMPARE(frame.ZoomMode(), int(zmFitWidth)); // the frame's own field is unchanged
        QCOMPARE(int(frame.source()->zoomMode()), viewMode);
        QCOMPARE(frame.source()->zoomPercent(), viewPercent);
        // In percent mode the view's zoom factor is the percent divided by 100, for example 250 %
        // gives 2.5.
        if (viewMode == zmPercent)
            QCOMPARE(frame.source()->zoomFactor(), viewPercent / 100);
    }
};

QTEST_MAIN(TestFrameImage)
#include "tst_frameimage.moc"
