/*
 * Shows one dataset row as a picture frame: a picture view, a caption line of date, tooth and
 * memo, and a coloured band that marks selection. ShowThisImage decodes the thumbnail, or the full
 * picture in full mode; a large JPEG is first shown from a reduced decode while decodePool decodes
 * it fully, and the m_shown counter drops any result meant for an earlier picture. Clicks on the
 * view or the frame toggle the band colour, and selectionChanged follows the resulting colour. The
 * magnifier square works only after PrepairCtrl has created it: a right press shows it, moves
 * recentre it, a release or hiding closes it, and ShowMagnifierAt and HideMagnifier mirror another
 * frame's square.
 */
#include "frameimage.h"

#include "captionpanel.h"
#include "clientdataset.h"
#include "dberror.h"
#include "errorpath.h"
#include "imagecodec.h"
#include "logging.h"
#include "magnifier.h"
#include "messagebox.h"
#include "qtlanguage.h"
#include "reducedpicture.h"
#include "texts.h"

#include <QApplication>
#include <QCursor>
#include <QDate>
#include <QDateTime>
#include <QFutureWatcher>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <algorithm>
#include <cmath>

namespace {

// A column that a row set lacks reads as null, like an empty one.
QVariant columnValue(const ClientDataSet& ds, const char* name)
{
    // fieldIndex is negative for a missing column; e.g. a row set without FToothIndex shows no
    // tooth number.
    const int col = ds.fieldIndex(QLatin1String(name));
    return col < 0 ? QVariant() : ds.value(col);
}

// Full decodes leave one core to the user-interface thread, which meanwhile decodes and paints
// the reduced pictures.
QThreadPool* decodePool()
{
    // Without an application object there is nothing to parent a pool to, so the global pool is
    // used.
    if (!QCoreApplication::instance())
        return QThreadPool::globalInstance();
    // Goes with the application, which waits for a decode still running.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool(QCoreApplication::instance());
        // One thread fewer than the cores, but never zero: 8 cores give 7 threads, 1 core gives 1.
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        return p;
    }();
    return pool;
}

QString dateCaption(const QVariant& v)
{
    if (v.isNull())
        return QString();
    // Date and datetime values are formatted in the message language; any other type, such as
    // text, is shown as it stands.
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return dateText(v.toDate(), messageLanguageIndex());
    case QMetaType::QDateTime:
        return dateText(v.toDateTime().date(), messageLanguageIndex());
    default:
        return v.toString();
    }
}

} // namespace

TFrameImage::TFrameImage(QWidget* parent) : QFrame(parent)
{
    resize(kDesignWidth, kDesignHeight);

    // RzPanel1's background, visible through its kMarkBand margins around RzPanel2, is the
    // selection band.
    RzPanel1 = new CaptionPanel(this);
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    RzPanel1->setAutoFillBackground(true);
    auto* frameLayout = new QVBoxLayout(this);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(RzPanel1);

    RzPanel2 = new CaptionPanel(RzPanel1);
    RzPanel2->setObjectName(QStringLiteral("RzPanel2"));
    RzPanel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    RzPanel2->setLineWidth(1);
    // Its own face colour, so that the mark set on RzPanel1 shows only in the band.
    RzPanel2->setAutoFillBackground(true);
    QPalette inner = RzPanel2->palette();
    inner.setColor(QPalette::Window, faceColour());
    RzPanel2->setPalette(inner);
    auto* bandLayout = new QVBoxLayout(RzPanel1);
    bandLayout->setContentsMargins(kMarkBand, kMarkBand, kMarkBand, kMarkBand);
    bandLayout->addWidget(RzPanel2);

    FSource = new PictureView(RzPanel2);
    FSource->setObjectName(QStringLiteral("FSource"));
    FSource->setFrameShape(QFrame::NoFrame);
    FSource->setScrollBarsVisible(false);
    FSource->setZoomMode(zmFitToPage);

    RzPanel3 = new CaptionPanel(RzPanel2);
    RzPanel3->setObjectName(QStringLiteral("RzPanel3"));
    RzPanel3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    RzPanel3->setLineWidth(1);
    RzPanel3->setFixedHeight(kCaptionHeight);

    RzLlbMemo = new QLabel(RzPanel3);
    RzLlbMemo->setObjectName(QStringLiteral("RzLlbMemo"));
    // Plain text keeps QLabel from taking mouse presses; a long memo is cut, not widening the
    // frame.
    RzLlbMemo->setTextFormat(Qt::PlainText);
    RzLlbMemo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    RzLlbMemo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* captionLayout = new QHBoxLayout(RzPanel3);
    captionLayout->setContentsMargins(2, 0, 2, 0);
    captionLayout->addWidget(RzLlbMemo);

    auto* innerLayout = new QVBoxLayout(RzPanel2);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    innerLayout->setSpacing(0);
    innerLayout->addWidget(FSource, 1);
    innerLayout->addWidget(RzPanel3);

    // The frame starts unmarked: a band in the face colour is what ChangeBorder_SelectedMark reads
    // as unselected.
    setMarkColour(faceColour());

    // The mark is toggled before imageClicked is emitted, so listeners already see the new
    // selection state.
    connect(FSource, &PictureView::clicked, this, guardedSlot(lcArchive, [this] {
                ChangeBorder_SelectedMark(true);
                emit imageClicked();
            }));
    connect(FSource, &PictureView::doubleClicked, this, &TFrameImage::imageDoubleClicked);
    // A right press opens the magnifier, moves drag it along and a release closes it.
    connect(FSource, &PictureView::pressed, this,
            guardedSlot(lcArchive, [this](Qt::MouseButton button, QPoint viewPos) {
                onSourcePressed(button, viewPos);
            }));
    connect(FSource, &PictureView::moved, this,
            guardedSlot(lcArchive,
                        [this](Qt::MouseButtons, QPoint viewPos) { onSourceMoved(viewPos); }));
    connect(FSource, &PictureView::released, this,
            guardedSlot(lcArchive, [this] { hideMagnifier(); }));
}

TFrameImage::~TFrameImage()
{
    // Nothing may refresh while the children and FCropped go away.
    FUseManifier = false;
    FMagnifierState = MagnifierState::Off;
    // The timer exists only after PrepairCtrl, hence the null test.
    if (FSyncronizeCursor)
        FSyncronizeCursor->stop();
    disconnect(FSource, nullptr, this, nullptr);
    if (FImage)
        disconnect(FImage, nullptr, this, nullptr);
}

void TFrameImage::ShowThisImage(ClientDataSet* ds)
{
    FClientDataset = ds;
    // Counting every call lets a background decode of an earlier picture recognise that it is
    // stale.
    ++m_shown;
    // Drops this frame's handle on an earlier full decode; that decode's watcher still finishes,
    // but its stamp no longer matches.
    m_fullDecode = QFuture<QImage>();
    FSource->clear();
    // A null dataset empties the view and caption and leaves FImageInterID as it was.
    if (!ds) {
        RzLlbMemo->clear();
        return;
    }
    // Thumbnail mode must not read FBigImage: the archive's rows fetch it on first read.
    const bool full = FPictureSizeMode == 1;
    const QString extension =
        ds->value(full ? QStringLiteral("FFileExt") : QStringLiteral("FSmallFileExt")).toString();
    const QByteArray bytes =
        ds->value(full ? QStringLiteral("FBigImage") : QStringLiteral("FSmallImage")).toByteArray();
    if (!bytes.isEmpty()) {
        const bool jpeg = extension.compare(QLatin1String(".jpg"), Qt::CaseInsensitive) == 0;
        // The full JPEG size is read only in full mode; otherwise fullSize stays empty.
        const QSize fullSize = full && jpeg ? codec::jpegSize(bytes) : QSize();
        // 1 means decoding at full size; any other value asks the codec for a reduced decode
        // first.
        const int denominator = reducedDenominator(fullSize, FSource->displayedSizeFor(fullSize));
        QString error;
        const QImage picture = codec::decodeForScaling(bytes, extension, &error, denominator);
        if (picture.isNull())
            throw DbError(text("archive.frameimage.cannotShow").arg(error));
        if (denominator == 1)
            FSource->setPicture(picture);
        else
            showReduced(picture, fullSize, bytes, extension);
    }
    FImageInterID = ds->value(QStringLiteral("FInterID")).toInt();
    SetImageMemo(ds);
}

void TFrameImage::showReduced(const QImage& reduced, QSize fullSize, const QByteArray& bytes,
                              const QString& extension)
{
    // Captures bytes and extension by value, so the decode does not depend on the dataset row
    // afterwards.
    m_fullDecode = QtConcurrent::run(decodePool(), [bytes, extension] {
        QString error;
        QImage picture = codec::decodeForScaling(bytes, extension, &error);
        if (picture.isNull())
            qCWarning(lcArchive).noquote() << "full picture not decoded:" << error;
        return picture;
    });
    auto* watcher = new QFutureWatcher<QImage>(this);
    // The stamp of the picture this decode belongs to, compared when it finishes.
    const quint64 shown = m_shown;
    // The watcher deletes itself later; a null result leaves the reduced picture on screen.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, shown] {
        watcher->deleteLater();
        // Another picture came meanwhile: this one is no longer shown.
        if (shown == m_shown && !watcher->future().result().isNull())
            FSource->completePicture(watcher->future().result());
    });
    watcher->setFuture(m_fullDecode);
    // Waits for the background decode, or runs it here if the pool has not started it yet.
    FSource->setReducedPicture(reduced, fullSize,
                               [decode = m_fullDecode] { return decode.result(); });
}

void TFrameImage::layOutHidden()
{
    // A visible frame lays itself out; a hidden one is forced to, so that sizes read from its
    // children are current before it is first shown.
    if (isVisible())
        return;
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(RzPanel1),
                       static_cast<QWidget*>(RzPanel2)}) {
        w->layout()->invalidate();
        w->layout()->activate();
    }
}

void TFrameImage::SetImageMemo(ClientDataSet* ds)
{
    FClientDataset = ds;
    RzLlbMemo->setText(ds ? CaptionLine(*ds) : QString());
}

// E.g. tooth 11 with memo Crown gives the date, then (No.11) Crown; tooth 0 or null gives the
// date, two spaces and the memo.
QString TFrameImage::CaptionLine(const ClientDataSet& ds)
{
    const QString date = dateCaption(columnValue(ds, "FDate"));
    const QString memo = columnValue(ds, "FMemo").toString();
    const QVariant tooth = columnValue(ds, "FToothIndex");
    if (tooth.isNull() || tooth.toInt() == 0)
        return date + QStringLiteral("  ") + memo;
    return date + QStringLiteral(" (No.") + tooth.toString() + QStringLiteral(") ") + memo;
}

void TFrameImage::SetPictureSizeMode(int mode)
{
    // Only 1 selects full pictures; every other value falls back to 0, thumbnails.
    FPictureSizeMode = mode == 1 ? 1 : 0;
}

QColor TFrameImage::faceColour()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Button);
}

QColor TFrameImage::markColour() const
{
    return RzPanel1->palette().color(QPalette::Window);
}

void TFrameImage::setMarkColour(const QColor& colour)
{
    QPalette p = RzPanel1->palette();
    p.setColor(QPalette::Window, colour);
    RzPanel1->setPalette(p);
}

void TFrameImage::ChangeBorder_SelectedMark(bool useMark)
{
    // Toggles between the face and the selected colour; a band of any third colour stays as it is
    // unless useMark is false.
    const QRgb now = markColour().rgba();
    if (!useMark)
        setMarkColour(faceColour());
    else if (now == faceColour().rgba())
        setMarkColour(selectedColour());
    else if (now == selectedColour().rgba())
        setMarkColour(faceColour());
    // The flag follows the colour that resulted, so it always matches what the band shows.
    setSelectedFlag(markColour().rgba() == selectedColour().rgba());
}

void TFrameImage::SetFrameSelected(bool selected)
{
    setMarkColour(selected ? selectedColour() : faceColour());
    setSelectedFlag(selected);
}

void TFrameImage::setSelectedFlag(bool selected)
{
    // selectionChanged fires only on a real change, so setting the same state again is silent.
    if (FrameSelected_ == selected)
        return;
    FrameSelected_ = selected;
    emit selectionChanged(selected);
}

void TFrameImage::SetZoomMode(int mode)
{
    // Modes outside the range zmOriginalSize to zmFitToPage are ignored and leave the current mode
    // in place.
    if (mode < zmOriginalSize || mode > zmFitToPage)
        return;
    FZoomMode_ = mode;
    FSource->setZoomMode(static_cast<::ZoomMode>(mode));
}

void TFrameImage::SetZoomPercent(int percent)
{
    FSource->setZoomPercent(percent);
    FZoomPercent_ = percent;
}

void TFrameImage::FollowZoom(double percent, QPoint scroll)
{
    // A percent that the view refuses leaves the mode, the percent and the scroll position
    // untouched.
    if (!FSource->setZoomPercent(percent))
        return;
    FZoomMode_ = zmPercent;
    // Stored rounded; e.g. 149.6 becomes 150.
    FZoomPercent_ = int(std::lround(percent));
    FSource->setScrollPosition(scroll);
}

// Presses and releases on the band, the panels and the caption label arrive here after their
// widgets let them pass; the picture view keeps its own and reports clicks by signal.
void TFrameImage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    // Arms a click that only a left release inside the frame completes.
    m_clickArmed = true;
    event->accept();
}

void TFrameImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mouseDoubleClickEvent(event);
        return;
    }
    // The second press of a double click is not a second click.
    m_clickArmed = false;
    event->accept();
}

void TFrameImage::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_clickArmed) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    m_clickArmed = false;
    event->accept();
    // A release dragged outside the frame does not toggle the mark.
    if (rect().contains(event->position().toPoint()))
        ChangeBorder_SelectedMark(true);
}

// Magnifier ------------------------------------------------------------------------------------

void TFrameImage::ensureSquare()
{
    if (FMovingPanel)
        return;
    // Made on first use: the archive's thousand thumbnail frames never need one.
    FMovingPanel = new QFrame(RzPanel2);
    FMovingPanel->setObjectName(QStringLiteral("FMovingPanel"));
    FMovingPanel->setAutoFillBackground(true);
    FMovingPanel->resize(kSquareDesignWidth, kSquareDesignHeight);
    FMovingPanel->hide();

    FImage = new PictureView(FMovingPanel);
    FImage->setObjectName(QStringLiteral("FImage"));
    FImage->setFrameShape(QFrame::NoFrame);
    FImage->setScrollBarsVisible(false);
    FImage->setZoomMode(zmPercent);
    auto* layout = new QVBoxLayout(FMovingPanel);
    layout->setSpacing(0);
    layout->addWidget(FImage);
    // Under an implicit grab the picture view gets the moves; these come only when the square
    // itself was pressed.
    connect(FImage, &PictureView::moved, this,
            guardedSlot(lcArchive, [this](Qt::MouseButtons, QPoint pos) { onSquareMoved(pos); }));
    connect(FImage, &PictureView::released, this,
            guardedSlot(lcArchive, [this] { hideMagnifier(); }));

    // A width set before the square existed is applied now.
    if (FManifierWidth != kSquareDesignWidth)
        FMovingPanel->resize(FManifierWidth, FManifierWidth);
    applySquareBorder();
}

void TFrameImage::applySquareBorder()
{
    if (!FMovingPanel)
        return;
    const int inset = FManifierHasFrame ? kSquareBorder : 0;
    FMovingPanel->setFrameStyle(FManifierHasFrame ? (QFrame::Panel | QFrame::Raised)
                                                  : QFrame::NoFrame);
    FMovingPanel->setLineWidth(1);
    // The frame's own width is already outside the contents rectangle.
    const int band = FManifierHasFrame ? inset - FMovingPanel->frameWidth() : 0;
    FMovingPanel->layout()->setContentsMargins(band, band, band, band);
    QPalette p = FMovingPanel->palette();
    // An invalid frame colour falls back to the face colour.
    p.setColor(QPalette::Window, FManifierHasFrame && FManifierFrameColor.isValid()
                                     ? FManifierFrameColor
                                     : faceColour());
    FMovingPanel->setPalette(p);
    FMovingPanel->layout()->activate();
}

void TFrameImage::PrepairCtrl()
{
    ensureSquare();
    FCropped = QImage();
    FImage->setZoomMode(zmPercent);
    if (!FSyncronizeCursor) {
        FSyncronizeCursor = new QTimer(this);
        FSyncronizeCursor->setObjectName(QStringLiteral("FSyncronizeCursor"));
        FSyncronizeCursor->setInterval(kRefreshMs);
        connect(FSyncronizeCursor, &QTimer::timeout, this, guardedSlot(lcArchive, [this] {
                    if (FImage && FImage->isVisible())
                        UpdateDisplay();
                }));
    }
    FUpdating = false;
    // Every call resets the zoom to 2, so SetManifierZoom takes effect only when called after
    // PrepairCtrl.
    FManifierZoom = 2.0;
    FUseManifier = true;
    // A square already shown stays shown; only Off becomes Armed.
    if (FMagnifierState == MagnifierState::Off)
        FMagnifierState = MagnifierState::Armed;
}

void TFrameImage::SetManifierZoom(double factor)
{
    // Zero or negative factors are ignored.
    if (factor > 0.0)
        FManifierZoom = factor;
}

void TFrameImage::SetManifierWidth(int side)
{
    FManifierWidth = std::max(1, side);
    ensureSquare();
    FMovingPanel->resize(FManifierWidth, FManifierWidth);
    FMovingPanel->layout()->activate();
}

void TFrameImage::SetManifierFrameColor(bool hasFrame, const QColor& frameColor)
{
    FManifierHasFrame = hasFrame;
    FManifierFrameColor = frameColor;
    ensureSquare();
    applySquareBorder();
}

QWidget* TFrameImage::magnifierSquare() const
{
    return FMovingPanel;
}

QPoint TFrameImage::picturePointAt(QPoint viewPos) const
{
    // One scale from the widths for both axes, measured from the displayed picture's corner
    // (the view centres a picture smaller than itself).
    const QSize displayed = FSource->displayedSize();
    const int pictureWidth = FSource->model().pictureSize().width();
    // E.g. a picture 2000 wide shown 500 wide gives s = 4, so view x 130 with the picture's corner
    // at 30 maps to picture x 400; with no picture, s is 1.
    const double s =
        displayed.width() > 0 && pictureWidth > 0 ? double(pictureWidth) / displayed.width() : 1.0;
    const QPoint origin = FSource->pictureRect().topLeft();
    return QPoint(roundHalfEven((viewPos.x() - origin.x()) * s),
                  roundHalfEven((viewPos.y() - origin.y()) * s));
}

QPoint TFrameImage::GetMousePos() const
{
    return picturePointAt(FSource->viewport()->mapFromGlobal(QCursor::pos()));
}

void TFrameImage::UpdateDisplay()
{
    refreshAt(GetMousePos());
}

void TFrameImage::refreshAt(QPoint picturePoint)
{
    // FUpdating blocks re-entry from the timer while a refresh is still running.
    if (!FUseManifier || !FImage || !isVisible() || FUpdating)
        return;
    FUpdating = true;
    struct Clear
    {
        bool& flag;
        // Clears FUpdating on every exit, including the early return and exceptions.
        ~Clear() { flag = false; }
    } clear{FUpdating};

    FOldPos = picturePoint;
    // From the sizes, not the viewport: a hidden square has not laid out its viewport yet.
    const QSize client = FImage->maximumViewportSize();
    const QImage& picture = FSource->picture();
    FRegion = ::magnifierRegion(picturePoint, client, FManifierZoom, picture.size());
    // An empty region hides only the magnified view; the square itself stays where it is.
    if (FRegion.isEmpty()) {
        FImage->hide();
        return;
    }
    // Only the region is copied and scaled, never the whole picture.
    FCropped =
        picture.copy(FRegion).scaled(client, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    FImage->setPicture(FCropped);
    FImage->show();
    FImage->viewport()->update();
    // Only a magnifier driven by this frame's own mouse is announced, so a followed one is not
    // echoed back to its source.
    if (!m_following)
        emit magnifierMoved(picturePoint);
}

void TFrameImage::ShowMagnifierAt(QPoint picturePoint)
{
    // Mirrors another frame's magnifier; ignored while this frame's own square is shown or when it
    // has no picture.
    if (!FUseManifier || !FSource->hasPicture() || FMagnifierState == MagnifierState::Shown)
        return;
    m_following = true;
    centreSquareAt(FSource->pictureToView(picturePoint));
    FMovingPanel->show();
    FMovingPanel->raise();
    refreshAt(picturePoint);
}

void TFrameImage::HideMagnifier()
{
    // Hides only a followed square, never one that this frame's mouse opened.
    if (!m_following)
        return;
    m_following = false;
    FMovingPanel->hide();
    FImage->clear();
}

void TFrameImage::centreSquareAt(QPoint viewPos)
{
    const QPoint at = FSource->viewport()->mapTo(RzPanel2, viewPos);
    FMovingPanel->move(roundHalfEven(at.x() - FMovingPanel->width() / 2.0),
                       roundHalfEven(at.y() - FMovingPanel->height() / 2.0));
}

void TFrameImage::onSourcePressed(Qt::MouseButton button, QPoint viewPos)
{
    // Only the right button opens the magnifier, and only after PrepairCtrl has set FUseManifier.
    if (!FUseManifier || button != Qt::RightButton)
        return;
    // A followed square is dropped first, so this frame's own square replaces it.
    HideMagnifier();
    centreSquareAt(viewPos);
    FMovingPanel->show();
    FMovingPanel->raise();
    FMagnifierState = MagnifierState::Shown;
    // While the button is held, the timer refreshes the magnified view from the cursor position,
    // even without move events.
    FSyncronizeCursor->start();
    refreshAt(picturePointAt(viewPos));
}

void TFrameImage::onSourceMoved(QPoint viewPos)
{
    if (FMagnifierState != MagnifierState::Shown)
        return;
    centreSquareAt(viewPos);
    refreshAt(picturePointAt(viewPos));
}

void TFrameImage::onSquareMoved(QPoint squareViewPos)
{
    if (FMagnifierState != MagnifierState::Shown)
        return;
    // Maps the square's viewport position through the frame into the picture view, so moves over
    // the square keep it following the cursor.
    onSourceMoved(
        FSource->viewport()->mapFrom(this, FImage->viewport()->mapTo(this, squareViewPos)));
}

// A hidden frame may never see the release; the square must not stay up with its timer.
void TFrameImage::hideEvent(QHideEvent* event)
{
    hideMagnifier();
    HideMagnifier();
    QFrame::hideEvent(event);
}

void TFrameImage::hideMagnifier()
{
    // Only a shown square needs hiding; the state returns to Armed, so the next right press works
    // again.
    if (FMagnifierState != MagnifierState::Shown)
        return;
    FMagnifierState = MagnifierState::Armed;
    FSyncronizeCursor->stop();
    FMovingPanel->hide();
    FImage->clear();
    // Emitted only when a shown square closes.
    emit magnifierReleased();
}
