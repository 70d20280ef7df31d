/*
 * A capture dialog that shows live video from a chosen camera, takes stills when the hand-piece
 * shutter is pressed, or records video to a file and plays it back. Timer1 polls the equipment
 * every 10 ms. A press starts Timer2, whose 500 ms ticks take a still frame after kDelayTicks
 * ticks. Stills queue in m_unstored and go one at a time to a PictureStore on its own connection.
 * storeFinished removes each stored picture, keeps failed ones for TimerStorePending to retry, and
 * posts WM_IMAGES_CHANGED to the picture form. The size tag in T_ZOOMIMAGE sets the video area and
 * the window size.
 */
#include "cappicturestill.h"

#include "dberror.h"
#include "dmdata.h"
#include "errorpath.h"
#include "logging.h"
#include "messagebox.h"
#include "picturestore.h"
#include "programfolders.h"
#include "texts.h"
#include "videopipeline.h"
#include "videowindow.h"
#include "windowmessages.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>

namespace {

// The heights of the two bars and the border are added to the video size to give the fixed window
// size in ApplyVideoSize.
constexpr int kTopBarHeight = 35;
constexpr int kBottomBarHeight = 41;
constexpr int kBorder = 12;
// The hand-piece's address of the shutter button.
constexpr int kButtonAddress = 133;
// The number of 500 ms Timer2 ticks after the last press, so a picture is taken about 2.5 s after
// it.
constexpr int kDelayTicks = 5;
// How often kept pictures are tried again.
constexpr int kStorePendingMs = 3000;
// Far beyond any screen; keeps a damaged stored size from asking for an absurd window.
constexpr int kMaxVideoSide = 8192;

QString& recordingDirectory()
{
    // Shared by every window in the process. Empty means the passing-files folder is used.
    static QString dir;
    return dir;
}

// Halfway values go to the even neighbour, as the size rule asks.
int roundEven(double v)
{
    // nearbyint follows the current rounding mode, which by default sends 2.5 to 2 and 3.5 to 4.
    return int(std::nearbyint(v));
}

// A tag is a size in tenths of 640 x 512: tag 8 gives 512 x 409.6, rounded to 410. The names
// become the actions' object names.
const struct
{
    const char* name;
    int tag;
    const char* caption;
} kSizeItems[] = {
    {"N640x5121", 10, "640 x 512"}, {"N512x4101", 8, "512 x 410"}, {"N384x3081", 6, "384 x 308"},
    {"N256x2051", 4, "256 x 205"},  {"N192x1531", 3, "192 x 153"},
};

} // namespace

TClosePanel::TClosePanel(QWidget* parent) : CaptionPanel(parent)
{
    // A raised dark red panel with a hand cursor. It takes focus, which cbInputDevChange gives it
    // after each source change.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(128, 0, 0));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void TClosePanel::mouseReleaseEvent(QMouseEvent* e)
{
    // Emits only when the release falls inside the panel, so dragging off it cancels the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
}

// ---------------------------------------------------------------------------------------------

QString TfrmCapPictureStill::recordingFile()
{
    // A directory set through setRecordingDirectory takes precedence over the passing-files
    // folder.
    const QString dir =
        recordingDirectory().isEmpty() ? passingFilesFolder() : recordingDirectory();
    // No usable folder: nowhere to record, rather than the working directory.
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("Example.avi"));
}

void TfrmCapPictureStill::setRecordingDirectory(const QString& dir)
{
    recordingDirectory() = dir;
}

// Delegates with the real equipment and the real device source. The other constructor accepts
// substitutes.
TfrmCapPictureStill::TfrmCapPictureStill(TdmData& data, QWidget* showPicForm, int patientId,
                                         QWidget* parent)
    : TfrmCapPictureStill(data, showPicForm, patientId, openEquipment(),
                          std::make_unique<MonitorDeviceSource>(), parent)
{
}

TfrmCapPictureStill::TfrmCapPictureStill(TdmData& data, QWidget* showPicForm, int patientId,
                                         std::unique_ptr<Equipment> equipment,
                                         std::unique_ptr<VideoDeviceSource> devices,
                                         QWidget* parent)
    : QDialog(parent), m_data(data), m_equipment(std::move(equipment)),
      m_devices(std::move(devices))
{
    setObjectName(QStringLiteral("frmCapPictureStill"));
    setWindowTitle(QStringLiteral("拍摄"));

    // A connection of its own, so that storing never holds up the live video.
    m_store = std::make_unique<PictureStore>(m_data.location(), m_data.FLanguageIndex);
    // Every store result arrives in storeFinished, which drives the queue onward.
    connect(m_store.get(), &PictureStore::finished, this,
            guardedSlot(lcCapture,
                        [this](const PictureStoreResult& result) { storeFinished(result); }));

    FilterGraph1 = new VideoPipeline(this);
    FilterGraph1->setObjectName(QStringLiteral("FilterGraph1"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Timer1 polls the shutter every 10 ms, Timer2 ticks the delay every 500 ms, and
    // Timer_CoutRecordTime counts recording seconds.
    Timer1->setInterval(10);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(500);
    Timer_CoutRecordTime = new QTimer(this);
    Timer_CoutRecordTime->setObjectName(QStringLiteral("Timer_CoutRecordTime"));
    Timer_CoutRecordTime->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, guardedSlot(lcCapture, [this] { Timer1Timer(); }));
    connect(Timer2, &QTimer::timeout, this, guardedSlot(lcCapture, [this] { Timer2Timer(); }));
    connect(Timer_CoutRecordTime, &QTimer::timeout, this,
            guardedSlot(lcCapture, [this] { Timer_CoutRecordTimeTimer(); }));
    TimerStorePending = new QTimer(this);
    TimerStorePending->setObjectName(QStringLiteral("TimerStorePending"));
    TimerStorePending->setInterval(kStorePendingMs);
    connect(TimerStorePending, &QTimer::timeout, this,
            guardedSlot(lcCapture, [this] { StorePendingPictures(); }));

    // buildControls creates VideoWindow1 and MediaPlayer1, so it must run before the connections
    // that use them.
    buildControls();
    connect(FilterGraph1, &VideoPipeline::frameReady, VideoWindow1, &TVideoWindow::setFrame);
    // Each new stream lets the equipment drop stale presses and restart its quiet period.
    connect(FilterGraph1, &VideoPipeline::videoStarted, this, guardedSlot(lcCapture, [this] {
                if (m_equipment)
                    m_equipment->videoStarted();
            }));
    // Player frames pass through showPlayerFrame, which shows them only while the player owns the
    // video area.
    connect(MediaPlayer1->pipeline(), &VideoPipeline::frameReady, this,
            guardedSlot(lcCapture, [this](const QImage& frame) { showPlayerFrame(frame); }));

    // Started before InitEquipmentD, which stops it again when no equipment can be used.
    Timer1->start();
    ChangeLanguage();
    FShowPicFormHandle = showPicForm;
    FPatientID = patientId;
    // With no device source, SysDev is left as it is.
    if (m_devices)
        SysDev = m_devices->devices();
    ListVideoInputDevices(cbInputDev);
    InitEquipmentD();

    MediaPlayer1->setEnabled(false);
    // A recording left from before can be played straight away.
    if (QFile::exists(recordingFile())) {
        MediaPlayer1->setEnabled(true);
        MediaPlayer1->FileName = recordingFile();
        MediaPlayer1->Close();
        MediaPlayer1->Open();
    }
    EnableRecordControls(false);
    // ApplyVideoSize ends in cbInputDevChange. The list has just been left at index -1, so no
    // camera starts until one is picked.
    ApplyVideoSize(LoadVideoSizeMode());
}

TfrmCapPictureStill::~TfrmCapPictureStill()
{
    // A window destroyed without done() has not let go of the camera yet. m_closed keeps this from
    // running twice.
    if (!m_closed)
        guarded(lcCapture, [this] { FormCloseQuery(); });
    // Gone without closing: what is being stored is still stored and announced, a while.
    guarded(lcCapture, [this] { waitForStores(closeWaitMs); });
    // A store running beyond that finishes (and is logged) before the connection goes.
    disconnect(m_store.get(), nullptr, this, nullptr);
    // Reset only after disconnecting, so no late result reaches storeFinished on a half-destroyed
    // window.
    m_store.reset();
    if (!m_unstored.isEmpty())
        qCWarning(lcCapture) << m_unstored.size() << "pictures not stored when the window went";
}

void TfrmCapPictureStill::buildControls()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(kTopBarHeight);
    auto* top = new QHBoxLayout(Panel1);
    top->setContentsMargins(6, 4, 6, 4);
    top->setSpacing(6);
    Label1 = new QLabel(QStringLiteral("视频源:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    cbInputDev = new QComboBox(Panel1);
    cbInputDev->setObjectName(QStringLiteral("cbInputDev"));
    cbInputDev->setMinimumWidth(120);
    cbInputDev->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbInputDev->setMinimumContentsLength(16);
    // Clearing and refilling the list fires index changes. m_filling keeps those from stopping or
    // starting video.
    connect(cbInputDev, &QComboBox::currentIndexChanged, this, guardedSlot(lcCapture, [this] {
                if (!m_filling)
                    cbInputDevChange();
            }));
    RzMenuButton1 = new QPushButton(QStringLiteral("尺寸"), Panel1);
    RzMenuButton1->setObjectName(QStringLiteral("RzMenuButton1"));
    PopupMenu1 = new QMenu(RzMenuButton1);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    for (const auto& item : kSizeItems) {
        QAction* a = PopupMenu1->addAction(QString::fromLatin1(item.caption));
        a->setObjectName(QString::fromLatin1(item.name));
        // The tag in the action's data is what N512x4101Click applies and CheckVideoSizeItem
        // matches.
        a->setData(item.tag);
        a->setCheckable(true);
        // The smallest size is reached only through a stored setting.
        a->setVisible(item.tag != 3);
    }
    RzMenuButton1->setMenu(PopupMenu1);
    // Every size action goes to the same handler, which reads the tag from the action.
    connect(PopupMenu1, &QMenu::triggered, this,
            guardedSlot(lcCapture, [this](QAction* item) { N512x4101Click(item); }));
    pnlClose = new TClosePanel(Panel1);
    pnlClose->setObjectName(QStringLiteral("pnlClose"));
    pnlClose->setCaption(QStringLiteral("关闭"));
    pnlClose->setFixedSize(64, 26);
    connect(pnlClose, &TClosePanel::clicked, this,
            guardedSlot(lcCapture, [this] { pnlCloseClick(); }));
    top->addWidget(Label1);
    top->addWidget(cbInputDev, 1);
    top->addStretch();
    top->addWidget(RzMenuButton1);
    top->addWidget(pnlClose);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setAutoFillBackground(true);
    QPalette grey = Panel2->palette();
    grey.setColor(QPalette::Window, QColor(128, 128, 128));
    Panel2->setPalette(grey);
    VideoWindow1 = new TVideoWindow(Panel2);
    VideoWindow1->setObjectName(QStringLiteral("VideoWindow1"));

    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedHeight(kBottomBarHeight);
    auto* bottom = new QHBoxLayout(Panel3);
    bottom->setContentsMargins(6, 2, 6, 2);
    bottom->setSpacing(4);
    rgRecordMode = new QGroupBox(Panel3);
    rgRecordMode->setObjectName(QStringLiteral("rgRecordMode"));
    rgRecordMode->setFlat(true);
    auto* radios = new QHBoxLayout(rgRecordMode);
    radios->setContentsMargins(2, 0, 2, 0);
    // The button id is the mode index: 0 photographs, 1 records.
    m_modeButtons = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        m_modeItems[i] = new QRadioButton(rgRecordMode);
        m_modeItems[i]->setObjectName(QStringLiteral("rgRecordModeItem%1").arg(i));
        m_modeButtons->addButton(m_modeItems[i], i);
        radios->addWidget(m_modeItems[i]);
    }
    m_modeItems[0]->setText(QStringLiteral("拍摄模式"));
    m_modeItems[1]->setText(QStringLiteral("录像模式"));
    m_modeItems[0]->setChecked(true);
    // A click goes through setRecordModeIndex, which can refuse the change and check the old
    // button again.
    connect(m_modeButtons, &QButtonGroup::idClicked, this,
            guardedSlot(lcCapture, [this](int index) { setRecordModeIndex(index); }));

    // Drawn glyphs: the style's stop icon is the player's, and there is no record icon.
    const auto glyph = [this](QToolButton*& b, const char* name, bool round) {
        b = new QToolButton(Panel3);
        b->setObjectName(QString::fromLatin1(name));
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 0, 0));
        if (round)
            p.drawEllipse(QRectF(2, 2, 12, 12));
        else
            p.drawRect(QRectF(3, 3, 10, 10));
        p.end();
        b->setIcon(QIcon(pm));
        b->setFixedSize(30, 28);
    };
    glyph(btnRecord, "btnRecord", true);
    glyph(btnStop, "btnStop", false);
    connect(btnRecord, &QToolButton::clicked, this,
            guardedSlot(lcCapture, [this] { btnRecordClick(); }));
    connect(btnStop, &QToolButton::clicked, this,
            guardedSlot(lcCapture, [this] { btnStopClick(); }));
    MediaPlayer1 = new TMediaPlayer(Panel3);
    MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
    connect(MediaPlayer1, &TMediaPlayer::click, this,
            guardedSlot(lcCapture, [this](TMediaPlayer::Button button, bool& doDefault) {
                MediaPlayer1Click(button, doDefault);
            }));
    // Fourteen spaces reserve room before the first time is shown.
    lblCountTime = new QLabel(QString(14, QLatin1Char(' ')), Panel3);
    lblCountTime->setObjectName(QStringLiteral("lblCountTime"));
    QFont timeFont(QStringLiteral("Tahoma"));
    timeFont.setPixelSize(13);
    timeFont.setBold(true);
    lblCountTime->setFont(timeFont);
    QPalette red = lblCountTime->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblCountTime->setPalette(red);
    lblCountTime->setMinimumWidth(56);
    bottom->addWidget(rgRecordMode);
    bottom->addWidget(btnRecord);
    bottom->addWidget(btnStop);
    bottom->addWidget(MediaPlayer1);
    bottom->addWidget(lblCountTime, 1);

    column->addWidget(Panel1);
    column->addWidget(Panel2, 1);
    column->addWidget(Panel3);
}

void TfrmCapPictureStill::ChangeLanguage()
{
    // Another language keeps the design captions.
    const int lang = m_data.FLanguageIndex;
    // Only language indexes 1 and 2 replace the captions here.
    if (lang != 1 && lang != 2)
        return;
    setWindowTitle(text("capture.cappicturestill.caption", lang));
    pnlClose->setCaption(text("capture.cappicturestill.close", lang));
    Label1->setText(text("capture.cappicturestill.source", lang));
    RzMenuButton1->setText(text("capture.cappicturestill.size", lang));
    m_modeItems[0]->setText(text("capture.cappicturestill.photograph", lang));
    m_modeItems[1]->setText(text("capture.cappicturestill.recording", lang));
}

void TfrmCapPictureStill::ListVideoInputDevices(QComboBox* items)
{
    m_filling = true;
    items->clear();
    // Entry i opens device i, so every device gets exactly one entry.
    for (const VideoDevice& d : SysDev)
        items->addItem(d.entryText());
    // No entry is selected, so nothing starts until the user picks a source.
    items->setCurrentIndex(-1);
    m_filling = false;
}

void TfrmCapPictureStill::EnableRecordControls(bool enabled)
{
    btnRecord->setEnabled(enabled);
    btnStop->setEnabled(enabled);
    MediaPlayer1->setEnabled(enabled);
}

// For example 3725 seconds gives "1:2:5". The fields are not zero-padded.
QString TfrmCapPictureStill::FormatRecordTime(int seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds % 3600 / 60)
        .arg(seconds % 60);
}

void TfrmCapPictureStill::cbInputDevChange()
{
    FilterGraph1->stop();
    const int index = cbInputDev->currentIndex();
    // An index outside the list only stops the video.
    if (index >= 0 && index < SysDev.size()) {
        if (recordModeIndex() == 0)
            SetCaptStillMode();
        else
            SetAviRecorderMode();
    }
    // Focus goes back to the close panel after each change.
    pnlClose->setFocus();
}

void TfrmCapPictureStill::SetCaptStillMode()
{
    FilterGraph1->stop();
    const int index = cbInputDev->currentIndex();
    if (index < 0 || index >= SysDev.size())
        return;
    m_playerShown = false;
    // A camera that cannot be started leaves the area black, as a failed graph does.
    FilterGraph1->startPhotograph(SysDev[index], VideoWindow1->size());
}

void TfrmCapPictureStill::SetAviRecorderMode()
{
    // The player may hold the old recording open; it lets go before the file is replaced.
    MediaPlayer1->Close();
    const QString file = recordingFile();
    // The old recording is removed before the index is checked, so it is gone even when no source
    // is selected.
    if (QFile::exists(file))
        QFile::remove(file);
    FilterGraph1->stop();
    const int index = cbInputDev->currentIndex();
    if (index < 0 || index >= SysDev.size())
        return;
    m_playerShown = false;
    // No folder, or a pipeline that cannot record to the file, shows the path. An empty
    // translation shows nothing.
    if (file.isEmpty() ||
        !FilterGraph1->startRecording(SysDev[index], VideoWindow1->size(), file)) {
        const QString message =
            text("capture.cappicturestill.recordingNotWritable", m_data.FLanguageIndex);
        if (!message.isEmpty())
            ShowMessage(message.arg(QDir::toNativeSeparators(file)));
    }
}

int TfrmCapPictureStill::LoadVideoSizeMode()
{
    QVariant v;
    try {
        // GetScular fetches the single stored value of the one settings row.
        v = m_data.GetScular(
            QStringLiteral("select FVIDEOSIZEMODE from T_ZOOMIMAGE where FInterID=1"));
    } catch (const DbError&) {
        // A database error falls back to tag 8, the 512 x 410 size.
        return 8;
    }
    bool ok = false;
    // A null, blank or non-numeric value leaves ok false, so it also gives 8.
    const int tag = v.isNull() ? 0 : v.toString().trimmed().toInt(&ok);
    return ok ? tag : 8;
}

void TfrmCapPictureStill::SaveVideoSizeMode(int tag)
{
    // Only the window's own column: the others belong to the archive and comparison windows.
    m_data.ExcSQL(QStringLiteral("update T_ZOOMIMAGE set FVIDEOSIZEMODE=? where FinterID=1"),
                  {tag});
}

void TfrmCapPictureStill::CheckVideoSizeItem(int tag)
{
    bool found = false;
    for (QAction* a : PopupMenu1->actions()) {
        // Only the first action with the tag is checked. A tag that no action carries leaves every
        // action unchecked.
        const bool match = !found && a->data().toInt() == tag;
        a->setChecked(match);
        found = found || match;
    }
}

void TfrmCapPictureStill::ApplyVideoSize(int tag)
{
    // Tag 8 gives 512 x 410. The clamp keeps a negative or huge stored tag within 0 to
    // kMaxVideoSide.
    const int w = std::clamp(roundEven(tag / 10.0 * 640), 0, kMaxVideoSide);
    const int h = std::clamp(roundEven(tag / 10.0 * 512), 0, kMaxVideoSide);
    VideoWindow1->resize(w, h);
    // The small sizes would cut the bars' controls off: the window never gets narrower than
    // they need, and the video stays centred in it.
    const int bars = std::max(Panel1->minimumSizeHint().width(), Panel3->minimumSizeHint().width());
    // For tag 8 the height is 410 + 35 + 41 + 12 = 498. The width is the larger of 524 and the
    // bars' minimum.
    setFixedSize(std::max(w + kBorder, bars), h + kTopBarHeight + kBottomBarHeight + kBorder);
    // Activated now so that Panel2 has its final size before the video is centred in it.
    layout()->activate();
    // The video is offset by half the spare space on each axis, for example (524 - 512) / 2 = 6.
    VideoWindow1->move(roundEven((Panel2->width() - w) / 2.0),
                       roundEven((Panel2->height() - h) / 2.0));
    MediaPlayer1->setDisplaySize(VideoWindow1->size());
    // Stopped and then restarted through cbInputDevChange, so the camera runs at the new size.
    FilterGraph1->stop();
    cbInputDevChange();
}

void TfrmCapPictureStill::FormShow()
{
    const int tag = LoadVideoSizeMode();
    CheckVideoSizeItem(tag);
    ApplyVideoSize(tag);
    // Only a window without a parent is centred on its screen.
    if (!parentWidget()) {
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
}

void TfrmCapPictureStill::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only shows made by code run FormShow. A show from the window system does not load the size
    // again.
    if (!e->spontaneous())
        guarded(lcCapture, [this] { FormShow(); });
}

void TfrmCapPictureStill::N512x4101Click(QAction* item)
{
    const int tag = item->data().toInt();
    ApplyVideoSize(tag);
    // The size is applied before it is saved, and the menu check follows both.
    SaveVideoSizeMode(tag);
    CheckVideoSizeItem(tag);
}

int TfrmCapPictureStill::recordModeIndex() const
{
    return m_modeIndex;
}

void TfrmCapPictureStill::setRecordModeIndex(int index)
{
    // Clicking the current mode only checks its button again.
    if (index == m_modeIndex) {
        m_modeItems[index]->setChecked(true);
        return;
    }
    bool allow = false;
    rgRecordModeChanging(index, allow);
    if (allow)
        m_modeIndex = index;
    // A refused change puts the check back on the current mode.
    m_modeItems[m_modeIndex]->setChecked(true);
}

void TfrmCapPictureStill::rgRecordModeChanging(int newIndex, bool& allowChange)
{
    // Any mode change stops the recording clock.
    Timer_CoutRecordTime->stop();
    if (newIndex == 0) {
        Timer1->start();
        RzMenuButton1->setEnabled(true);
        cbInputDev->setEnabled(true);
        MediaPlayer1->setEnabled(false);
    } else {
        // Recording mode stops shutter polling and locks the size and the source.
        Timer1->stop();
        RzMenuButton1->setEnabled(false);
        cbInputDev->setEnabled(false);
        openPlayerIfRecorded();
    }
    // The change is always allowed.
    allowChange = true;
    // With no source chosen, no video starts and the record controls stay as they were.
    if (cbInputDev->currentIndex() < 0)
        return;
    if (newIndex == 0) {
        SetCaptStillMode();
        EnableRecordControls(false);
    } else {
        EnableRecordControls(true);
        openPlayerIfRecorded();
    }
}

void TfrmCapPictureStill::openPlayerIfRecorded()
{
    if (!QFile::exists(recordingFile()))
        return;
    MediaPlayer1->setEnabled(true);
    MediaPlayer1->FileName = recordingFile();
    MediaPlayer1->Close();
    MediaPlayer1->Open();
}

void TfrmCapPictureStill::btnRecordClick()
{
    MediaPlayer1->setEnabled(false);
    SetAviRecorderMode();
    // The count restarts, and the clock runs only if the pipeline really entered recording.
    FTimeDistance_Recording = 0;
    if (FilterGraph1->mode() == VideoPipeline::Mode::Recording)
        Timer_CoutRecordTime->start();
}

void TfrmCapPictureStill::Timer_CoutRecordTimeTimer()
{
    ++FTimeDistance_Recording;
    lblCountTime->setText(FormatRecordTime(FTimeDistance_Recording));
}

void TfrmCapPictureStill::btnStopClick()
{
    FilterGraph1->stop();
    // The last frame is cleared, and the new recording is offered to the player if it exists.
    VideoWindow1->clear();
    Timer_CoutRecordTime->stop();
    if (QFile::exists(recordingFile())) {
        MediaPlayer1->setEnabled(true);
        MediaPlayer1->FileName = recordingFile();
        MediaPlayer1->Open();
    }
}

void TfrmCapPictureStill::MediaPlayer1Click(TMediaPlayer::Button button, bool& doDefault)
{
    // Play stops live video so that the player's frames are the ones shown.
    if (button == TMediaPlayer::btPlay)
        FilterGraph1->stop();
    // Whatever the player shows from now on goes to the video area, until live video returns.
    m_playerShown = true;
    doDefault = true;
}

void TfrmCapPictureStill::showPlayerFrame(const QImage& frame)
{
    // A player frame is shown only after a player button was used and while the pipeline is idle.
    if (m_playerShown && !FilterGraph1->isActive())
        VideoWindow1->setFrame(frame);
}

void TfrmCapPictureStill::pnlCloseClick()
{
    // close() ends in done(), where pictures not yet stored are dealt with.
    Timer1->stop();
    close();
}

void TfrmCapPictureStill::done(int result)
{
    // Pictures not stored yet get a last try; one that is being stored is waited for, a while.
    if (!m_unstored.isEmpty()) {
        if (!m_storeRunning)
            StorePendingPictures();
        // If the store is still busy after closeWaitMs, the window stays open and says so.
        if (!waitForStores(closeWaitMs)) {
            qCWarning(lcCapture) << m_unstored.size() << "pictures still being stored at close";
            ShowError(text("capture.cappicturestill.storeStillRunning", m_data.FLanguageIndex)
                          .arg(m_unstored.size()));
            return;
        }
    }
    // What could not be stored is given up only when the user says so.
    if (!m_unstored.isEmpty() &&
        !ConfirmWarning(text("capture.cappicturestill.closeUnstored", m_data.FLanguageIndex)
                            .arg(m_unstored.size())))
        return;
    // Reached only when the user agreed to give the pictures up, or when none were left.
    if (!m_unstored.isEmpty())
        qCWarning(lcCapture) << m_unstored.size() << "pictures given up unstored at close";
    m_unstored.clear();
    TimerStorePending->stop();
    // The window closes whatever letting go of the camera or the hand-piece says.
    guarded(lcCapture, [this] { FormCloseQuery(); });
    QDialog::done(result);
}

void TfrmCapPictureStill::FormCloseQuery()
{
    Timer1->stop();
    Timer_CoutRecordTime->stop();
    MediaPlayer1->Close();
    FilterGraph1->stop();
    if (m_equipment)
        m_equipment->CloseEquipment();
    // Tells the destructor that this has already run.
    m_closed = true;
}

// ---------------------------------------------------------------------------------------------
// The shutter button.

void TfrmCapPictureStill::InitEquipmentD()
{
    // A nonzero result means the equipment can be polled, so Timer1 runs.
    if (m_equipment && m_equipment->InitEquipment() != 0) {
        Timer1->start();
        return;
    }
    const int lang = m_data.FLanguageIndex;
    // The equipment's own reason, such as refused nodes, takes precedence over the generic text.
    QString message = m_equipment ? m_equipment->failureReason(lang) : QString();
    if (message.isEmpty())
        message = text("capture.cappicturestill.cameraNotFound", lang);
    // Nothing can be polled, so the timer stops.
    Timer1->stop();
    ShowMessage(message);
}

void TfrmCapPictureStill::Timer1Timer()
{
    // Stopped while handling, so a message box's event loop cannot run this again nested. It
    // restarts at the end.
    Timer1->stop();
    // Without a hand-piece nothing is ever pressed.
    const int reading = m_equipment ? m_equipment->ReadFromEquipment(kButtonAddress) : 0xFF;
    // A reading with bit 0x80 clear counts as a press.
    if ((reading & 0x80) == 0) {
        // Each press starts the count again, so the picture follows kDelayTicks ticks after the
        // last press.
        Timer2RunTimes = 0;
        // A running delay keeps its period; only the count starts again.
        if (!Timer2->isActive())
            Timer2->start();
        if (!Timer2->isActive())
            ShowMessage(QStringLiteral("拍照失败！底层原因:") +
                        QStringLiteral("the delay timer could not be started"));
    }
    Timer1->start();
}

void TfrmCapPictureStill::Timer2Timer()
{
    ++Timer2RunTimes;
    if (Timer2RunTimes < kDelayTicks)
        return;
    // Stopped before the capture: a failure box runs its own event loop, in which a delay
    // still running would capture again and stack another box on this one.
    Timer2RunTimes = 0;
    Timer2->stop();
    HarewareTakePicture();
}

bool TfrmCapPictureStill::HarewareTakePicture()
{
    // An empty function means the pipeline has no frame to give, and nothing is queued.
    std::function<QImage()> frame = FilterGraph1->stillFrame();
    if (!frame)
        return false;
    PictureStoreRequest picture;
    picture.patientId = FPatientID;
    picture.frame = std::move(frame);
    // Queued before storing starts, so pictures are stored in the order they were taken.
    m_unstored.append(std::move(picture));
    StorePendingPictures();
    return true;
}

int TfrmCapPictureStill::StorePendingPictures()
{
    // One at a time: a picture taken meanwhile waits behind the one being stored, and a kept one
    // is never overtaken.
    if (!m_storeRunning && !m_unstored.isEmpty()) {
        m_storeRunning = true;
        // The picture stays at the head of the queue while it is stored. storeFinished removes or
        // replaces it.
        m_store->store(m_unstored.first());
    }
    // The count includes the picture being stored.
    return int(m_unstored.size());
}

bool TfrmCapPictureStill::waitForStores(int ms)
{
    // One deadline covers every picture still queued, not each one.
    QDeadlineTimer deadline(ms);
    // Each result delivered hands the next picture to the store, unless it failed.
    while (m_storeRunning) {
        // Results delivered while waiting start the next store. A failed store leaves
        // m_storeRunning false and so ends the loop.
        if (!m_store->waitForAll(int(deadline.remainingTime())))
            return false;
    }
    return true;
}

void TfrmCapPictureStill::storeFinished(const PictureStoreResult& result)
{
    // Cleared first, so StorePendingPictures called from here can start the next picture.
    m_storeRunning = false;
    // A result arriving after done() cleared the queue has nothing left to update.
    if (m_unstored.isEmpty())
        return;
    if (result.notEncoded) {
        // A picture that cannot be encoded is dropped, not retried. The next store starts before
        // the message box opens.
        m_unstored.removeFirst();
        qCWarning(lcCapture) << "picture not encoded";
        StorePendingPictures();
        ShowMessage(text("capture.cappicturestill.cannotEncode", m_data.FLanguageIndex));
        return;
    }
    if (!result.ok()) {
        // Kept with its bytes, so that a later try does not make them again; a failed store
        // has committed nothing, so that try stores it once.
        m_unstored.first() = result.request;
        qCWarning(lcCapture).noquote()
            << "picture not stored," << m_unstored.size() << "kept:" << result.error;
        // Every kStorePendingMs the queue head is tried again.
        TimerStorePending->start();
        // Reported once per run of failures. The flag clears when the queue empties.
        if (!m_unstoredReported) {
            m_unstoredReported = true;
            // The engine's own text: a full disk, a conflict, a lost connection.
            const QString kept = text("capture.cappicturestill.pictureKept", m_data.FLanguageIndex);
            ShowMessage(kept.isEmpty() ? result.error
                                       : kept + QStringLiteral("\n\n") + result.error);
        }
        return;
    }
    m_unstored.removeFirst();
    // The stored picture's key tells the picture form which images changed.
    PostMessage(FShowPicFormHandle.data(), WM_IMAGES_CHANGED, result.key);
    if (m_unstored.isEmpty()) {
        if (m_unstoredReported)
            qCInfo(lcCapture) << "kept pictures stored";
        m_unstoredReported = false;
        // Nothing is left to retry.
        TimerStorePending->stop();
        return;
    }
    StorePendingPictures();
}
