/*
 * Shows one patient's pictures as a scrolling grid of thumbnails below a tooth chart, and runs the
 * import, export, delete, memo, assign and compare commands on them. A chart press or a command
 * queries rows into cdsImage through PictureRecords; LoadThumbnails turns the rows into slots, and
 * realizeVisibleThumbnails builds frames only for slots near the view, leaving out pictures that
 * cannot be shown. Change notices for the watched patient start a short timer that re-lists the
 * same view, put off while any command wrapped by asCommand is running. Selection lives in the
 * built frames and, for slots without a frame, in m_marksToKeep.
 */
#include "takepicture.h"

#include "appstate.h"
#include "archivesettings.h"
#include "clientdataset.h"
#include "dberror.h"
#include "dmdata.h"
#include "errorpath.h"
#include "exportcommands.h"
#include "frameimage.h"
#include "imagecodec.h"
#include "importbatch.h"
#include "importprogress.h"
#include "logging.h"
#include "messagebox.h"
#include "picturerecords.h"
#include "standardicons.h"
#include "texts.h"
#include "windowmessages.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Tooth panels are filled green, or blue for the current tooth; red captions mark teeth that have
// pictures; dark grey lies behind the thumbnails.
const QColor kToothGreen(0, 128, 64);
const QColor kToothBlue(0, 70, 200);
const QColor kMarkRed(220, 0, 0);
const QColor kThumbnailBackground(64, 64, 64);

} // namespace

// ---------------------------------------------------------------------------------------------

ChartPanel::ChartPanel(int code, const QString& caption, QWidget* parent)
    : CaptionPanel(parent), m_code(code)
{
    setCaption(caption);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setCursor(Qt::PointingHandCursor);
}

// Repaints only on a change, so showTeeth can set every panel on each call without repainting
// those that stay the same.
void ChartPanel::setMarked(bool marked)
{
    if (m_marked != marked) {
        m_marked = marked;
        update();
    }
}

void ChartPanel::setCurrent(bool current)
{
    if (m_current != current) {
        m_current = current;
        update();
    }
}

void ChartPanel::mousePressEvent(QMouseEvent* e)
{
    // The window tells the buttons apart: left lists the panel's pictures, right files the
    // selected pictures under a tooth. The press is accepted so it does not reach the chart
    // behind.
    emit pressed(this, e->button());
    e->accept();
}

void ChartPanel::paintEvent(QPaintEvent* e)
{
    // Side panels paint as plain captioned panels; only tooth panels get the rounded fill and the
    // badge.
    if (!isTooth()) {
        CaptionPanel::paintEvent(e);
        return;
    }
    QPainter p(this);
    // Inset by one pixel so the antialiased one-pixel border is not cut at the widget's edge.
    const QRect r = rect().adjusted(1, 1, -1, -1);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 60, 30), 1));
    p.setBrush(m_current ? kToothBlue : kToothGreen);
    p.drawRoundedRect(r, 4, 4);
    QFont f = font();
    f.setBold(true);
    // Tooth numbers are drawn bold and 15% larger than the widget's font.
    f.setPointSizeF(f.pointSizeF() * 1.15);
    p.setFont(f);
    if (m_marked) {
        // Red on a light badge reads at a glance from the chair.
        const QRect text = p.fontMetrics().boundingRect(r, Qt::AlignCenter, caption());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 245, 240));
        // The badge is the text's own bounds widened by 3 pixels on each side.
        p.drawRoundedRect(text.adjusted(-3, 0, 3, 0), 3, 3);
    }
    p.setPen(m_marked ? kMarkRed : Qt::white);
    p.drawText(r, Qt::AlignCenter, caption());
}

// ---------------------------------------------------------------------------------------------

TfrmTakePicture::TfrmTakePicture(TdmData& data, int patientId, QWidget* parent,
                                 PictureDialogs* dialogs, ExportDialogs* exportDialogs)
    : QWidget(parent), m_data(data)
{
    setObjectName(QStringLiteral("frmTakePicture"));
    setWindowTitle(QStringLiteral("影像档案"));

    // cdsImage holds the rows of the current listing; slots, frames and selected keys all refer to
    // its rows by index and by FInterID key.
    cdsImage =
        newDataSet(this, m_data, QStringLiteral("cdsImage"), dsImage, QStringLiteral("dsImage"));
    PictureRecords::configureProvider(*dsImage);

    // The settings provider is configured before ArchiveSettings wraps cdsZoomSetting; the
    // settings are opened further down, before the column combo reads them.
    cdsZoomSetting = newDataSet(this, m_data, QStringLiteral("cdsZoomSetting"), dspZoomSetting,
                                QStringLiteral("dspZoomSetting"));
    ArchiveSettings::configureProvider(*dspZoomSetting);
    m_settings = std::make_unique<ArchiveSettings>(m_data, *cdsZoomSetting);

    // cdsToothMark serves only to find the teeth with pictures when the listing does not hold all
    // of the patient's pictures.
    cdsToothMark = newDataSet(this, m_data, QStringLiteral("cdsToothMark"), dspToothMark,
                              QStringLiteral("dspToothMark"));

    // Without injected dialogs the window owns default ones; m_dialogs and m_records then refer
    // into m_ownDialogs.
    if (!dialogs) {
        m_ownDialogs = std::make_unique<DefaultPictureDialogs>(m_data);
        dialogs = m_ownDialogs.get();
    }
    m_dialogs = dialogs;
    m_records = std::make_unique<PictureRecords>(m_data, *cdsImage, *dialogs);

    // Single-shot at 100 ms: notices arriving close together restart the timer and lead to one
    // re-list.
    m_relistTimer = new QTimer(this);
    m_relistTimer->setSingleShot(true);
    m_relistTimer->setInterval(100);
    connect(m_relistTimer, &QTimer::timeout, this,
            guardedSlot(lcArchive, [this] { relistChangedPictures(); }));
    connect(&m_data.changeNotices(), &ChangeNotices::picturesChanged, this, [this](int patient) {
        // Only notices for the watched patient count; ShowThisPatientImages moves the watch to
        // each patient shown.
        if (patient == m_pictureWatch.patientId())
            m_relistTimer->start();
    });

    // Order matters: buildChart makes every widget the later steps use, the settings must be open
    // before the combo takes the column setting, and BuildToothPanelList must fill FRzPanelList
    // before ShowThisPatientImages marks teeth through showTeeth.
    buildChart();
    buildExportMenu(exportDialogs);
    ApplyLanguage();
    CurrentPatientID = patientId;
    // 0 is face to face, the radio checked in buildChart.
    FToothPanelPosIndex = 0;
    m_settings->open();
    RzDBComboBox1->setCurrentIndex(columnSetting());
    BuildToothPanelList();
    ShowThisPatientImages(patientId, 0);
}

TfrmTakePicture::~TfrmTakePicture() = default;

void TfrmTakePicture::buildChart()
{
    // The chart across the top.
    RzPanelController = new CaptionPanel(this);
    RzPanelController->setObjectName(QStringLiteral("RzPanelController"));
    RzPanelController->setFrameShape(QFrame::StyledPanel);
    auto* chart = new QGridLayout(RzPanelController);
    chart->setContentsMargins(6, 6, 6, 6);
    chart->setHorizontalSpacing(3);
    chart->setVerticalSpacing(3);

    // Every chart panel's press, through the error path.
    const auto pressed = guardedSlot(lcArchive, [this](ChartPanel* panel, Qt::MouseButton button) {
        // Wrapped once by guardedSlot and shared by every chart panel, side and tooth alike.
        chartPanelPressed(panel, button);
    });
    // Makes one named side panel and connects its press; pressed is captured by reference, which
    // holds because this lambda is called only inside buildChart.
    const auto side = [this, &pressed](ChartPanel*& panel, const char* name, int code,
                                       const char* text) {
        panel = new ChartPanel(code, QString::fromUtf8(text), RzPanelController);
        panel->setObjectName(QString::fromLatin1(name));
        panel->setMinimumSize(64, 38);
        connect(panel, &ChartPanel::pressed, this, pressed);
    };
    side(RzPanelAllImage, "RzPanelAllImage", ChartPanel::AllCode, "全部影像");
    side(pnlRight_U, "pnlRight_U", 1, "右上");
    side(pnlLeft_U, "pnlLeft_U", 2, "左上");
    side(pnlLeft_D, "pnlLeft_D", 3, "左下");
    side(pnlRight_D, "pnlRight_D", 4, "右下");
    side(RzPanelUnAssignImages, "RzPanelUnAssignImages", ChartPanel::UnassignedCode, "未定影像");
    // Wide enough for the longest quadrant caption in either language.
    const int quadrantWidth = fontMetrics().horizontalAdvance(QStringLiteral("Upper Right")) + 18;
    // The English caption sizes all four quadrants whatever language is shown.
    for (ChartPanel* q : {pnlRight_U, pnlLeft_U, pnlLeft_D, pnlRight_D})
        q->setMinimumWidth(quadrantWidth);
    RzPanelAllImage->setMinimumWidth(84);
    RzPanelUnAssignImages->setMinimumWidth(84);

    chart->addWidget(RzPanelAllImage, 0, 0, 2, 1);
    chart->addWidget(pnlRight_U, 0, 1);
    chart->addWidget(pnlRight_D, 1, 1);
    // Each column holds an upper and a lower tooth. The grid column is 2 + i, plus 1 from i = 8
    // on: i = 7 lands in column 9, i = 8 in column 11, leaving column 10 as the gap that gets its
    // minimum width below.
    for (int i = 0; i < ToothChart::kColumns; ++i) {
        for (int row = 0; row < 2; ++row) {
            // Panels are named by design tooth so BuildToothPanelList can find them; showTeeth
            // later captions each with the tooth shown there in the current orientation.
            const int tooth = ToothChart::designToothAt(row, i);
            auto* panel =
                new ChartPanel(ChartPanel::ToothCode, QString::number(tooth), RzPanelController);
            panel->setObjectName(QStringLiteral("RzPanelChangeColor%1").arg(tooth));
            panel->setMinimumSize(34, 38);
            connect(panel, &ChartPanel::pressed, this, pressed);
            // Files dropped on a tooth are filed under it.
            panel->setAcceptDrops(true);
            // eventFilter takes the drags and drops on tooth panels.
            panel->installEventFilter(this);
            // A small gap between the two halves of each jaw.
            chart->addWidget(panel, row, 2 + i + (i >= 8 ? 1 : 0));
        }
    }
    chart->setColumnMinimumWidth(10, 8);
    // The other two quadrant panels, the unassigned panel and the orientation radios follow in
    // columns 19, 20 and 21; column 22 stretches so the chart stays packed to the left.
    chart->addWidget(pnlLeft_U, 0, 19);
    chart->addWidget(pnlLeft_D, 1, 19);
    chart->addWidget(RzPanelUnAssignImages, 0, 20, 2, 1);

    RadioGroup1 = new QGroupBox(RzPanelController);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto* radios = new QVBoxLayout(RadioGroup1);
    radios->setContentsMargins(6, 2, 6, 2);
    rbFaceToFace = new QRadioButton(RadioGroup1);
    rbFaceToFace->setObjectName(QStringLiteral("rbFaceToFace"));
    rbSameDirection = new QRadioButton(RadioGroup1);
    rbSameDirection->setObjectName(QStringLiteral("rbSameDirection"));
    rbFaceToFace->setChecked(true);
    radios->addWidget(rbFaceToFace);
    radios->addWidget(rbSameDirection);
    chart->addWidget(RadioGroup1, 0, 21, 2, 1);
    chart->setColumnStretch(22, 1);
    // The radios pass their entry, 0 for face to face and 1 for same direction, read as
    // ToothChart::Orientation values.
    connect(rbFaceToFace, &QRadioButton::clicked, this,
            guardedSlot(lcArchive, [this] { orientationChosen(0); }));
    connect(rbSameDirection, &QRadioButton::clicked, this,
            guardedSlot(lcArchive, [this] { orientationChosen(1); }));

    // The tool bar.
    RzToolbar1 = new CaptionPanel(this);
    RzToolbar1->setObjectName(QStringLiteral("RzToolbar1"));
    RzToolbar1->setFrameShape(QFrame::StyledPanel);
    auto* tools = new QHBoxLayout(RzToolbar1);
    tools->setContentsMargins(8, 3, 8, 3);
    lblUserName = new QLabel(RzToolbar1);
    lblUserName->setObjectName(QStringLiteral("lblUserName"));
    lblName = new QLabel(RzToolbar1);
    lblName->setObjectName(QStringLiteral("lblName"));
    lblName->setMinimumWidth(160);
    QFont bold = lblName->font();
    bold.setBold(true);
    lblName->setFont(bold);
    lblIamgeArrange = new QLabel(QStringLiteral("影像布局："), RzToolbar1);
    lblIamgeArrange->setObjectName(QStringLiteral("lblIamgeArrange"));
    RzDBComboBox1 = new QComboBox(RzToolbar1);
    RzDBComboBox1->setObjectName(QStringLiteral("RzDBComboBox1"));
    RzDBComboBox1->setMinimumWidth(140);
    btnCompare = new QToolButton(RzToolbar1);
    btnCompare->setObjectName(QStringLiteral("btnCompare"));
    btnCompare->setText(QStringLiteral("影像对照"));
    btnUnSelectImages = new QToolButton(RzToolbar1);
    btnUnSelectImages->setObjectName(QStringLiteral("btnUnSelectImages"));
    btnUnSelectImages->setText(QStringLiteral("撤销选图"));
    for (QToolButton* b : {btnCompare, btnUnSelectImages}) {
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(false);
        b->setMinimumHeight(28);
    }
    btnCompare->setIcon(standardIcon(QStyle::SP_FileDialogListView));
    btnUnSelectImages->setIcon(standardIcon(QStyle::SP_DialogResetButton));
    tools->addWidget(lblUserName);
    tools->addWidget(lblName);
    tools->addSpacing(24);
    tools->addWidget(lblIamgeArrange);
    tools->addWidget(RzDBComboBox1);
    tools->addSpacing(24);
    tools->addWidget(btnCompare);
    tools->addWidget(btnUnSelectImages);
    tools->addStretch(1);
    // Takes the focus when the window opens, so that the column combo does not hold the keys.
    btnFocusSink = new QPushButton(RzToolbar1);
    btnFocusSink->setObjectName(QStringLiteral("btnFocusSink"));
    // Zero width keeps it out of sight while it can still take the focus.
    btnFocusSink->setFixedWidth(0);
    btnFocusSink->setFlat(true);
    tools->addWidget(btnFocusSink);

    // The command column.
    RzCommandPanel = new CaptionPanel(this);
    RzCommandPanel->setObjectName(QStringLiteral("RzCommandPanel"));
    RzCommandPanel->setFrameShape(QFrame::StyledPanel);
    auto* commands = new QVBoxLayout(RzCommandPanel);
    commands->setContentsMargins(6, 8, 6, 8);
    commands->setSpacing(8);
    const auto command = [this, commands](QPushButton*& b, const char* name, const char* text,
                                          QStyle::StandardPixmap icon) {
        b = new QPushButton(QString::fromUtf8(text), RzCommandPanel);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(standardIcon(icon));
        b->setMinimumSize(96, 40);
        commands->addWidget(b);
    };
    command(btnTakePicture, "btnTakePicture", "拍摄", QStyle::SP_MediaPlay);
    command(btnImport, "btnImport", "导入", QStyle::SP_DialogOpenButton);
    command(btnExportOne, "btnExportOne", "导出", QStyle::SP_DialogSaveButton);
    btnExportMore = new QToolButton(RzCommandPanel);
    btnExportMore->setObjectName(QStringLiteral("btnExportMore"));
    // Instant popup: a click opens the menu filled by buildExportMenu instead of running a
    // command.
    btnExportMore->setPopupMode(QToolButton::InstantPopup);
    // Shaped like the command buttons around it: full column width, same height.
    btnExportMore->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnExportMore->setIcon(standardIcon(QStyle::SP_FileDialogDetailedView));
    btnExportMore->setMinimumSize(96, 40);
    btnExportMore->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    commands->addWidget(btnExportMore);
    command(btnDeleteOne, "btnDeleteOne", "删除", QStyle::SP_TrashIcon);
    command(btnDeleteAll, "btnDeleteAll", "全删", QStyle::SP_DialogDiscardButton);
    command(btnDoMemo, "btnDoMemo", "备注", QStyle::SP_FileDialogContentsView);
    commands->addStretch(1);

    // The thumbnails.
    ScrollBoxImage = new QScrollArea(this);
    ScrollBoxImage->setObjectName(QStringLiteral("ScrollBoxImage"));
    // Not resizable: placeFrames sets the area's size from the grid, so it can grow taller than
    // the viewport and scroll.
    ScrollBoxImage->setWidgetResizable(false);
    m_thumbnailArea = new QWidget;
    m_thumbnailArea->setObjectName(QStringLiteral("thumbnailArea"));
    m_thumbnailArea->setAutoFillBackground(true);
    QPalette dark = m_thumbnailArea->palette();
    dark.setColor(QPalette::Window, kThumbnailBackground);
    m_thumbnailArea->setPalette(dark);
    ScrollBoxImage->setPalette(dark);
    ScrollBoxImage->setBackgroundRole(QPalette::Window);
    ScrollBoxImage->setWidget(m_thumbnailArea);
    // The filter sees viewport resizes, which build frames for newly visible rows, as well as file
    // drops.
    ScrollBoxImage->viewport()->installEventFilter(this);
    // Files dropped on the thumbnails are stored unassigned.
    ScrollBoxImage->viewport()->setAcceptDrops(true);
    // Scrolling builds the frames coming into view and deletes those far away.
    connect(ScrollBoxImage->verticalScrollBar(), &QScrollBar::valueChanged, this,
            guardedSlot(lcArchive, [this] { realizeVisibleThumbnails(); }));

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(RzCommandPanel);
    body->addWidget(ScrollBoxImage, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(RzPanelController);
    column->addWidget(RzToolbar1);
    column->addLayout(body, 1);

    // activated fires only on a user's choice, so setting the index in code stores no setting.
    connect(RzDBComboBox1, &QComboBox::activated, this,
            guardedSlot(lcArchive, [this](int index) { columnChosen(index); }));
    // CompareSelectedImages reads only FArrayInteger, so it is filled from the current selection
    // first.
    connect(btnCompare, &QToolButton::clicked, this, guardedSlot(lcArchive, [this] {
                CollectSelectedImageIDs();
                CompareSelectedImages();
            }));
    // Clears both the marks kept for slots without frames and those on the built frames.
    connect(btnUnSelectImages, &QToolButton::clicked, this, guardedSlot(lcArchive, [this] {
                m_marksToKeep.clear();
                for (TFrameImage* f : FObjectList)
                    f->ChangeBorder_SelectedMark(false);
            }));
    // A negative id means no patient record is chosen; the capture itself is left to whoever
    // receives captureRequested.
    connect(btnTakePicture, &QPushButton::clicked, this, guardedSlot(lcArchive, [this] {
                if (CurrentPatientID < 0) {
                    ShowInfo(text("archive.takepicture.selectRecordFirst", m_data.FLanguageIndex));
                    return;
                }
                emit captureRequested(CurrentPatientID);
            }));
    // The commands wait for nothing, but a re-list for another workstation waits for them.
    connect(btnImport, &QPushButton::clicked, this, guardedSlot(lcArchive, [this] {
                asCommand([this] {
                    const QStringList files = m_dialogs->openPictureFiles(
                        text("archive.picturerecords.importFilter", m_data.FLanguageIndex));
                    // Several files go through the batch import with progress; one file goes
                    // through importFile. After a single import the view moves to the unassigned
                    // pictures when the file was stored or its store failed; any other result
                    // leaves the view as it is.
                    if (files.size() > 1) {
                        importFiles(files, 0);
                        return;
                    }
                    if (files.isEmpty())
                        return;
                    const auto result = m_records->importFile(CurrentPatientID, files.first());
                    if (result == PictureRecords::ImportResult::Stored ||
                        result == PictureRecords::ImportResult::StoreFailed)
                        showImported(0);
                });
            }));
    connect(btnExportOne, &QPushButton::clicked, this, guardedSlot(lcArchive, [this] {
                asCommand([this] { m_records->ExportSelectedImage(selectedKeys()); });
            }));
    // The view is listed again only when DeleteSelectedImages returns true.
    connect(btnDeleteOne, &QPushButton::clicked, this, guardedSlot(lcArchive, [this] {
                asCommand([this] {
                    if (m_records->DeleteSelectedImages(selectedKeys()))
                        afterRecordsChanged();
                });
            }));
    // shownKeys judges every slot first, so pictures left out as unshowable are not in the keys
    // handed over.
    connect(btnDeleteAll, &QPushButton::clicked, this, guardedSlot(lcArchive, [this] {
                asCommand([this] {
                    if (m_records->DeleteAllShownImages(shownKeys()))
                        afterRecordsChanged();
                });
            }));
    connect(btnDoMemo, &QPushButton::clicked, this, guardedSlot(lcArchive, [this] {
                asCommand([this] {
                    const QList<int> selected = selectedKeys();
                    // The memo editor gets every selected key, but only the first selected
                    // picture's frame is re-captioned, after locate makes its row current in
                    // cdsImage.
                    if (m_records->EditSelectedImageMemo(selected)) {
                        // Re-caption the edited thumbnail from its row.
                        for (TFrameImage* f : FObjectList) {
                            if (f->FImageInterID == selected.first() &&
                                cdsImage->locate(QStringLiteral("FInterID"), selected.first()))
                                f->SetImageMemo(cdsImage);
                        }
                    }
                });
            }));
}

// A nonzero tooth becomes current and its pictures are listed with thumbnails and marks refreshed.
// Zero takes the unassigned panel as last clicked and lists position 5, as event() does for images
// changed elsewhere.
void TfrmTakePicture::showImported(int tooth)
{
    if (tooth != 0) {
        m_chart.setCurrentTooth(tooth);
        showTeeth();
        FrzPanel_LastClick = toothPanel(tooth);
        QueryImages(CurrentPatientID, 0, tooth);
        LoadThumbnails(columnSetting() + 1);
        MarkTeethWithImages(CurrentPatientID);
        return;
    }
    m_chart.setCurrentTooth(0);
    showTeeth();
    FrzPanel_LastClick = RzPanelUnAssignImages;
    ShowThisPatientImages(CurrentPatientID, 5);
}

void TfrmTakePicture::importFiles(const QStringList& paths, int tooth)
{
    if (CurrentPatientID < 0) {
        ShowInfo(text("archive.takepicture.selectRecordFirst", m_data.FLanguageIndex));
        return;
    }
    // collectFiles turns the dropped or chosen paths into the files to import; when it finds none
    // nothing happens.
    const QStringList files = ImportBatch::collectFiles(paths);
    if (files.isEmpty())
        return;
    // Filing under a tooth asks first, as filing marked pictures does.
    if (tooth != 0 &&
        !ConfirmQuestion(text("archive.picturerecords.confirmAssign", m_data.FLanguageIndex)
                             .arg(files.size())
                             .arg(tooth)))
        return;
    // The batch is bound to the patient and the tooth, 0 for unassigned.
    ImportBatch batch(m_data, CurrentPatientID, tooth);
    importWithProgress(batch, files, m_data.FLanguageIndex, this);
    // Refreshed when anything was stored or any outcome recorded; with nothing stored the
    // unassigned view is shown instead of the tooth. Three files dropped on a tooth that all fail
    // give outcomes but no stored picture, so showImported(0) runs.
    if (batch.storedCount() > 0 || !batch.outcomes().isEmpty())
        showImported(batch.storedCount() > 0 ? tooth : 0);
}

// Counts running commands so relistChangedPictures can wait for them; calls may nest, and only the
// outermost end can start a re-list that was put off.
template <class F> void TfrmTakePicture::asCommand(F&& command)
{
    struct Running
    {
        TfrmTakePicture& w;
        explicit Running(TfrmTakePicture& window) : w(window) { ++w.m_commandsRunning; }
        ~Running()
        {
            // The destructor runs even when the command throws, so the count stays balanced;
            // starting at 0 runs the put-off re-list once control is back in the event loop.
            if (--w.m_commandsRunning == 0 && w.m_relistPending)
                w.m_relistTimer->start(0);
        }
    } running(*this);
    std::forward<F>(command)();
}

// FRzPanelList holds the tooth panels in designTeeth() order, which showTeeth relies on to pair
// panel i with design[i]. Every named panel must already exist, so buildChart runs first.
void TfrmTakePicture::BuildToothPanelList()
{
    FRzPanelList.clear();
    for (int tooth : ToothChart::designTeeth()) {
        const QString name = QStringLiteral("RzPanelChangeColor%1").arg(tooth);
        auto* panel = RzPanelController->findChild<ChartPanel*>(name);
        panel->setCode(ChartPanel::ToothCode);
        FRzPanelList << panel;
    }
}

// The combo's index: 0 to 5 mean one to six columns and 6 the automatic layout, which callers pass
// on as 7 through their + 1.
int TfrmTakePicture::columnSetting() const
{
    return m_settings->columnSetting();
}

// The choice is stored at once, the grid laid out again, and the focus handed back to the sink so
// the combo does not keep the keys.
void TfrmTakePicture::columnChosen(int index)
{
    m_settings->setColumnSetting(index);
    LoadThumbnails(columnSetting() + 1);
    btnFocusSink->setFocus();
}

void TfrmTakePicture::buildExportMenu(ExportDialogs* dialogs)
{
    // As with the picture dialogs, the window owns default export dialogs when none are injected.
    if (!dialogs) {
        m_ownExportDialogs = std::make_unique<DefaultExportDialogs>();
        dialogs = m_ownExportDialogs.get();
    }
    m_exports = std::make_unique<ExportCommands>(m_data, *dialogs);
    auto* menu = new QMenu(btnExportMore);
    menu->setObjectName(QStringLiteral("pmExportMore"));
    const auto item = [menu](QAction*& a, const char* name) {
        a = menu->addAction(QString());
        a->setObjectName(QString::fromLatin1(name));
    };
    item(pmiExportDicom, "pmiExportDicom");
    item(pmiExportMany, "pmiExportMany");
    menu->addSeparator();
    item(pmiReportPdf, "pmiReportPdf");
    item(pmiReportPrint, "pmiReportPrint");
    item(pmiTwoPerPage, "pmiTwoPerPage");
    item(pmiFourPerPage, "pmiFourPerPage");
    // Two and four per page are exclusive checkable entries with four as the default; each report
    // reads the choice when triggered, 2 when two per page is checked, else 4.
    auto* layouts = new QActionGroup(menu);
    for (QAction* a : {pmiTwoPerPage, pmiFourPerPage}) {
        a->setCheckable(true);
        layouts->addAction(a);
    }
    pmiFourPerPage->setChecked(true);
    btnExportMore->setMenu(menu);
    applyExportCaptions();

    connect(pmiExportDicom, &QAction::triggered, this, guardedSlot(lcArchive, [this] {
                asCommand([this] { m_exports->exportDicom(CurrentPatientID, selectedKeys()); });
            }));
    connect(pmiExportMany, &QAction::triggered, this, guardedSlot(lcArchive, [this] {
                asCommand([this] { m_exports->exportMany(CurrentPatientID, selectedKeys()); });
            }));
    // Copied into both slots; the PDF entry passes false, the print entry true.
    const auto report = [this](bool toPrinter) {
        asCommand([this, toPrinter] {
            m_exports->report(CurrentPatientID, selectedKeys(), pmiTwoPerPage->isChecked() ? 2 : 4,
                              toPrinter);
        });
    };
    connect(pmiReportPdf, &QAction::triggered, this,
            guardedSlot(lcArchive, [report] { report(false); }));
    connect(pmiReportPrint, &QAction::triggered, this,
            guardedSlot(lcArchive, [report] { report(true); }));
}

// Called from buildExportMenu and again from ApplyLanguage, so the menu follows a change of
// language.
void TfrmTakePicture::applyExportCaptions()
{
    const int lang = m_data.FLanguageIndex;
    btnExportMore->setText(text("archive.export.menu", lang));
    pmiExportDicom->setText(text("archive.export.dicom", lang));
    pmiExportMany->setText(text("archive.export.many", lang));
    pmiReportPdf->setText(text("archive.export.reportPdf", lang));
    pmiReportPrint->setText(text("archive.export.reportPrint", lang));
    pmiTwoPerPage->setText(text("archive.export.twoPerPage", lang));
    pmiFourPerPage->setText(text("archive.export.fourPerPage", lang));
}

void TfrmTakePicture::ApplyLanguage()
{
    // Without a known language the caption rows fail: reported once, design captions kept.
    guarded(lcArchive, [this] {
        // Each panel takes its captions from its own section.
        m_data.ChangeLanguage(RzPanelController, QStringLiteral("ImageCapture"),
                              QStringLiteral("TopPanel"));
        m_data.ChangeLanguage(RzCommandPanel, QStringLiteral("ImageCapture"),
                              QStringLiteral("Commandbar"));
        m_data.ChangeLanguage(RzToolbar1, QStringLiteral("ImageCapture"),
                              QStringLiteral("Toolbar"));
        m_data.SetFormName(this, QStringLiteral("ImageCapture"));
    });
    // The caption rows name the quadrants face to face; keep them true to the chart shown.
    setQuadrantCaptions();
    applyExportCaptions();
    ShowPatientName();
    // clear() resets the current index, so the index shown before is saved and restored; the
    // blocker keeps the rebuild from emitting index signals.
    const int current = RzDBComboBox1->currentIndex();
    const QSignalBlocker quiet(RzDBComboBox1);
    const int lang = m_data.FLanguageIndex;
    // Another language keeps the entries it has; the first time they are the design's.
    if (lang == 1 || lang == 2 || RzDBComboBox1->count() == 0) {
        // Seven entries, matching the column setting's 0 to 6.
        static const char* const kColumnItems[] = {
            "archive.takepicture.columns1",       "archive.takepicture.columns2",
            "archive.takepicture.columns3",       "archive.takepicture.columns4",
            "archive.takepicture.columns5",       "archive.takepicture.columns6",
            "archive.takepicture.automaticLayout"};
        RzDBComboBox1->clear();
        for (const char* item : kColumnItems)
            RzDBComboBox1->addItem(text(item, lang));
    }
    // With no index yet, the stored setting is taken; the constructor sets it again once the
    // settings are open.
    RzDBComboBox1->setCurrentIndex(current >= 0 ? current : columnSetting());
    rbFaceToFace->setText(text("archive.takepicture.faceToFace", lang));
    rbSameDirection->setText(text("archive.takepicture.sameDirection", lang));
}

// The four side panels keep their places on screen; which quadrant each stands for, by code and
// caption, comes from m_chart for the current orientation. An empty caption keeps the one the
// panel already has.
void TfrmTakePicture::setQuadrantCaptions()
{
    const std::pair<ChartPanel*, ToothChart::QuadrantPlace> places[] = {
        {pnlRight_U, ToothChart::UpperScreenLeft},
        {pnlRight_D, ToothChart::LowerScreenLeft},
        {pnlLeft_U, ToothChart::UpperScreenRight},
        {pnlLeft_D, ToothChart::LowerScreenRight},
    };
    for (const auto& [panel, place] : places) {
        panel->setCode(m_chart.quadrantCode(place));
        const QString caption = m_chart.quadrantCaption(place, m_data.FLanguageIndex);
        if (!caption.isEmpty())
            panel->setCaption(caption);
    }
}

void TfrmTakePicture::showTeeth()
{
    const QList<int> design = ToothChart::designTeeth();
    for (int i = 0; i < FRzPanelList.size(); ++i) {
        ChartPanel* p = FRzPanelList[i];
        // toothShownAt gives the tooth shown at a design position; marks and the current tooth are
        // compared by number, so they move with their tooth when the chart is mirrored.
        const int tooth = m_chart.toothShownAt(design[i]);
        p->setCaption(QString::number(tooth));
        p->setMarked(m_chart.isMarked(tooth));
        p->setCurrent(tooth == m_chart.currentTooth());
    }
}

void TfrmTakePicture::ShowThisPatientImages(int patientId, int positionIndex)
{
    CurrentPatientID = patientId;
    // The watch moves to the patient before listing, so notices about this patient count from now
    // on.
    m_pictureWatch.retarget(m_data.changeNotices(), patientId);
    QueryImages(patientId, positionIndex, 0);
    LoadThumbnails(columnSetting() + 1);
    MarkTeethWithImages(patientId);
    ShowPatientName();
}

void TfrmTakePicture::QueryImages(int patientId, int position, int tooth)
{
    m_records->listPictures(patientId, position, tooth);
    // Remembers what was asked so a re-list for a change elsewhere asks the same again.
    m_listed = {position, tooth};
}

void TfrmTakePicture::ShowPanelImages(int patientId, ChartPanel* panel)
{
    // The all panel lists everything, codes 1 to 5 list that position, tooth panels list their
    // number(); any other code leaves the listing as it was. A side panel with code 3 calls
    // QueryImages(patient, 3, 0).
    const int code = panel->code();
    if (code == ChartPanel::AllCode)
        QueryImages(patientId, 0, 0);
    else if (code >= 1 && code <= 5)
        QueryImages(patientId, code, 0);
    else if (code == ChartPanel::ToothCode)
        QueryImages(patientId, 0, panel->number());
}

void TfrmTakePicture::LoadThumbnails(int columns)
{
    // Every frame is hidden and deleted, last first, before the slots are rebuilt from the new
    // rows.
    for (auto it = FObjectList.rbegin(); it != FObjectList.rend(); ++it) {
        (*it)->hide();
        delete *it;
    }
    FObjectList.clear();
    m_slots.clear();
    // Marks handed over by a re-list become the marks to keep and m_nextMarks is emptied, so any
    // other listing starts with nothing marked.
    m_marksToKeep = std::exchange(m_nextMarks, {});
    const int keyCol = cdsImage->fieldIndex(QStringLiteral("FInterID"));
    m_slots.reserve(size_t(cdsImage->recordCount()));
    // Whether a thumbnail can be shown is judged when its bytes are read, as it comes into
    // view, or for all at once when an operation takes every shown picture.
    for (int r = 0; r < cdsImage->recordCount(); ++r)
        m_slots.push_back({r, cdsImage->value(r, keyCol).toInt(), nullptr, false});
    // The grid learns the count before ArrangeThumbnails places frames and builds those in view.
    m_grid.setCount(int(m_slots.size()));
    ArrangeThumbnails(columns);
}

bool TfrmTakePicture::leaveOutUnshowable(const QSet<int>& keys)
{
    // A slot not judged yet has no frame.
    const auto gone = std::remove_if(m_slots.begin(), m_slots.end(), [&](const ThumbnailSlot& s) {
        // remove_if keeps the order of the slots that stay, so later pictures move up: keys 4, 7,
        // 9 with 7 unshowable leave 4, 9, and 9's frame moves to place 1. Judged slots are never
        // removed here.
        return !s.judged && keys.contains(s.key);
    });
    // Returns false, with nothing changed, when no slot matched.
    if (gone == m_slots.end())
        return false;
    m_slots.erase(gone, m_slots.end());
    m_grid.setCount(int(m_slots.size()));
    placeFrames();
    return true;
}

void TfrmTakePicture::placeFrames()
{
    // The area's size follows the grid; frames move to their slot's position by index, and slots
    // without frames are skipped.
    m_thumbnailArea->resize(m_grid.areaSize());
    for (int i = 0; i < int(m_slots.size()); ++i) {
        if (TFrameImage* f = m_slots[i].frame)
            f->move(m_grid.slotPosition(i));
    }
}

// Used before a command takes every shown picture: when any slot is still unjudged, one call asks
// which of the patient's pictures cannot be shown, the unjudged ones among them are left out, and
// all the rest count as judged.
void TfrmTakePicture::judgeAllThumbnails()
{
    if (std::all_of(m_slots.begin(), m_slots.end(),
                    [](const ThumbnailSlot& s) { return s.judged; }))
        return;
    const QList<int> unshowable = m_records->unshowableThumbnails(CurrentPatientID);
    leaveOutUnshowable(QSet<int>(unshowable.cbegin(), unshowable.cend()));
    for (ThumbnailSlot& slot : m_slots)
        slot.judged = true;
    realizeVisibleThumbnails();
}

void TfrmTakePicture::ArrangeThumbnails(int columns)
{
    // Nothing is moved or built when arrange returns false; the viewport width serves the
    // automatic layout.
    if (!m_grid.arrange(columns, ScrollBoxImage->viewport()->width()))
        return;
    placeFrames();
    realizeVisibleThumbnails();
}

void TfrmTakePicture::realizeVisibleThumbnails()
{
    // Resizing the area after a thumbnail is left out moves the scroll bar, which asks again.
    if (m_realizing) {
        // A nested call only asks for another pass; the outer call loops until a pass asks for
        // none.
        m_realizeAgain = true;
        return;
    }
    m_realizing = true;
    // The guard clears the flag even when a pass throws, so later calls are not shut out.
    const auto done = qScopeGuard([this] { m_realizing = false; });
    do {
        m_realizeAgain = false;
        realizeVisibleThumbnailsOnce();
    } while (m_realizeAgain);
}

void TfrmTakePicture::realizeVisibleThumbnailsOnce()
{
    // Frames are built for the rows in view and one more on each side; the rest wait until
    // they are scrolled to, so that a thousand pictures open as fast as a screenful. Frames
    // further than a few screens away are dropped again, so that memory does not grow with
    // the pictures scrolled past.
    const int viewHeight = ScrollBoxImage->viewport()->height();
    const int scroll = ScrollBoxImage->verticalScrollBar()->value();
    const ThumbnailGrid::Range range = m_grid.visibleRange(scroll, viewHeight);
    // The kept band starts kKeptScreens view heights above the top of the view and, being 2 *
    // kKeptScreens + 1 view heights long, ends kKeptScreens view heights below its bottom. Frames
    // outside it are deleted.
    const ThumbnailGrid::Range kept = m_grid.visibleRange(scroll - kKeptScreens * viewHeight,
                                                          (2 * kKeptScreens + 1) * viewHeight);
    bool changed = false;
    for (int i = 0; i < int(m_slots.size()); ++i) {
        ThumbnailSlot& slot = m_slots[i];
        if (!slot.frame || (i >= kept.first && i < kept.last))
            continue;
        // A deleted frame's mark is saved by key and given back when its frame is built again.
        if (slot.frame->FrameSelected())
            m_marksToKeep.insert(slot.key);
        delete slot.frame;
        slot.frame = nullptr;
        changed = true;
    }

    // The thumbnails still to show and their captions, read in one statement.
    QList<int> rows;
    // Only slots in view without a frame need their columns read; ranges include first and exclude
    // last.
    for (int i = range.first; i < range.last; ++i) {
        if (!m_slots[i].frame)
            rows << m_slots[i].row;
    }
    QList<int> shownCols;
    for (const char* name : {"FSmallImage", "FSmallFileExt", "FDate", "FMemo"})
        shownCols << cdsImage->fieldIndex(QLatin1String(name));
    cdsImage->loadOnDemand(shownCols, rows);

    // A thumbnail that cannot be shown is left out, judged by its first and last bytes; the
    // next ones move up into view.
    QSet<int> unshowable;
    for (int i = range.first; i < range.last; ++i) {
        ThumbnailSlot& slot = m_slots[i];
        if (slot.judged)
            continue;
        if (!PictureRecords::thumbnailShowable(
                cdsImage->value(slot.row, shownCols[0]).toByteArray(),
                cdsImage->value(slot.row, shownCols[1]).toString())) {
            unshowable.insert(slot.key);
            // A left-out picture's bytes are released at once, as no frame will hold them.
            cdsImage->releaseOnDemand(shownCols, slot.row);
        }
    }
    // Leaving pictures out moves later ones into the range, so this pass stops and the loop in
    // realizeVisibleThumbnails runs again with the new range before any frame is built.
    if (leaveOutUnshowable(unshowable)) {
        m_realizeAgain = true;
        return;
    }

    for (int i = range.first; i < range.last; ++i) {
        ThumbnailSlot& slot = m_slots[i];
        // Judged here too, so a slot in view is judged only once.
        slot.judged = true;
        if (slot.frame)
            continue;
        auto* frame = new TFrameImage(m_thumbnailArea);
        frame->SetPictureSizeMode(0);
        // ShowThisImage reads the current record, so the row is made current first.
        cdsImage->setRecNo(slot.row);
        try {
            frame->ShowThisImage(cdsImage);
        } catch (const std::exception&) {
            frame->SetImageMemo(cdsImage); // judged a picture by its bytes; keep the caption
            frame->FImageInterID = slot.key;
        }
        // The frame holds the decoded picture and its caption; the row need not keep them.
        cdsImage->releaseOnDemand(shownCols, slot.row);
        // Captured by value: the slot itself can move or go when m_slots changes.
        const int key = slot.key;
        // Double-clicking a thumbnail compares that picture alone.
        connect(frame, &TFrameImage::imageDoubleClicked, this, guardedSlot(lcArchive, [this, key] {
                    FArrayInteger = {key};
                    CompareSelectedImages();
                }));
        // remove is true only when the key was kept, so a kept mark is used once.
        if (m_marksToKeep.remove(key))
            frame->ChangeBorder_SelectedMark(true);
        frame->move(m_grid.slotPosition(i));
        frame->show();
        slot.frame = frame;
        changed = true;
    }
    // FObjectList is rebuilt in slot order only when frames were built or deleted; unselect and
    // the memo command go through it.
    if (changed) {
        FObjectList.clear();
        for (const ThumbnailSlot& slot : m_slots) {
            if (slot.frame)
                FObjectList.push_back(slot.frame);
        }
    }
}

void TfrmTakePicture::MarkTeethWithImages(int patientId)
{
    // A listing of all the patient's pictures tells the marks without a second statement.
    m_chart.setMarkedTeeth(m_records->listsAllOf(patientId)
                               ? m_records->listedTeeth(patientId)
                               : m_records->teethWithPictures(*cdsToothMark, patientId));
    showTeeth();
}

void TfrmTakePicture::ShowPatientName()
{
    const int lang = m_data.FLanguageIndex;
    // Only languages 1 and 2 set these labels; any other language keeps the texts they have.
    if (lang != 1 && lang != 2)
        return;
    lblUserName->setText(text("archive.takepicture.nameLabel", lang));
    if (CurrentPatientID >= 0) {
        lblName->setText(m_records->patientName(CurrentPatientID));
    }
    // Patient 0 is the observation room: the name set just above is replaced by the room text and
    // the label cleared. A negative id sets only the label text.
    if (CurrentPatientID == 0) {
        lblUserName->clear();
        lblName->setText(text("archive.takepicture.observationRoom", lang));
    }
}

void TfrmTakePicture::chartPanelPressed(ChartPanel* panel, Qt::MouseButton button)
{
    // Either button makes the panel the last clicked, which afterRecordsChanged lists again, and
    // sets the current tooth, 0 for a side panel.
    FrzPanel_LastClick = panel;
    m_chart.setCurrentTooth(panel->isTooth() ? panel->number() : 0);
    showTeeth();
    // Left lists the panel's pictures; right runs as a command that files the selected pictures
    // under a tooth panel's number, then lists the panel and refreshes the marks, filing nothing
    // for a side panel. selectedKeys is read before LoadThumbnails deletes the frames holding the
    // selection.
    if (button == Qt::LeftButton) {
        ShowPanelImages(CurrentPatientID, panel);
        LoadThumbnails(columnSetting() + 1);
    } else if (button == Qt::RightButton) {
        asCommand([this, panel] {
            if (panel->isTooth())
                m_records->AssignSelectedToTooth(selectedKeys(), panel->number());
            ShowPanelImages(CurrentPatientID, panel);
            LoadThumbnails(columnSetting() + 1);
            MarkTeethWithImages(CurrentPatientID);
        });
    }
}

void TfrmTakePicture::relistChangedPictures()
{
    // While a command runs the re-list is put off; asCommand starts it again when the last command
    // ends.
    if (m_commandsRunning > 0) {
        m_relistPending = true;
        return;
    }
    m_relistPending = false;
    const int patient = m_pictureWatch.patientId();
    // Selection, scroll position and the current row's key are saved before the rows and frames
    // are replaced.
    const QList<int> selected = selectedKeys();
    const QSet<int> marked(selected.cbegin(), selected.cend());
    const int scroll = ScrollBoxImage->verticalScrollBar()->value();
    const QVariant current =
        cdsImage->recordCount() > 0 ? cdsImage->value(QStringLiteral("FInterID")) : QVariant();

    // What is on screen, whichever way it was chosen.
    QueryImages(patient, m_listed.first, m_listed.second);
    // LoadThumbnails turns these into the marks to keep, so the same pictures stay marked as their
    // frames are built.
    m_nextMarks = marked;
    LoadThumbnails(columnSetting() + 1);
    // The scroll bar clamps the old value if the list got shorter; frames are then built for that
    // position.
    ScrollBoxImage->verticalScrollBar()->setValue(scroll);
    realizeVisibleThumbnails();
    // The row that was current becomes current again if it is still listed.
    if (current.isValid())
        cdsImage->locate(QStringLiteral("FInterID"), current);
    MarkTeethWithImages(patient);
    emit picturesRelisted();
}

void TfrmTakePicture::afterRecordsChanged()
{
    // The view last clicked is listed again, or all pictures when no panel has been clicked.
    if (FrzPanel_LastClick)
        ShowPanelImages(CurrentPatientID, FrzPanel_LastClick);
    else
        QueryImages(CurrentPatientID, 0, 0);
    LoadThumbnails(columnSetting() + 1);
    MarkTeethWithImages(CurrentPatientID);
}

void TfrmTakePicture::orientationChosen(int entry)
{
    // Mirrors only when the entry changes; captions are set again either way.
    if (entry != FToothPanelPosIndex)
        MirrorToothChart(ToothChart::modeText(ToothChart::Orientation(entry)));
    FToothPanelPosIndex = entry;
    setQuadrantCaptions();
}

void TfrmTakePicture::MirrorToothChart(const QString& mode)
{
    // Marks and the current tooth are kept by number, so they follow the tooth.
    m_chart.setOrientation(ToothChart::orientationOfMode(mode));
    // Taken back from the chart so the index matches what setOrientation made of the mode.
    FToothPanelPosIndex = m_chart.orientation();
    setQuadrantCaptions();
    showTeeth();
}

QList<int> TfrmTakePicture::selectedKeys() const
{
    // Marks kept through a re-list count before their frames are built again.
    QList<int> keys;
    // Keys come in slot order: a built frame counts by its own mark, a slot without one by a mark
    // kept for it.
    for (const ThumbnailSlot& slot : m_slots) {
        if (slot.frame ? slot.frame->FrameSelected() : m_marksToKeep.contains(slot.key))
            keys << slot.key;
    }
    return keys;
}

QList<int> TfrmTakePicture::shownKeys()
{
    // Judging may leave pictures out and change m_slots, which is why this is not const.
    judgeAllThumbnails();
    QList<int> keys;
    for (const ThumbnailSlot& slot : m_slots)
        keys << slot.key;
    return keys;
}

ChartPanel* TfrmTakePicture::toothPanel(int toothNumber) const
{
    // Returns the first panel whose number() matches, or nullptr when none does.
    for (ChartPanel* p : FRzPanelList) {
        if (p->number() == toothNumber)
            return p;
    }
    return nullptr;
}

void TfrmTakePicture::CollectSelectedImageIDs()
{
    // Compare and the observation room read FArrayInteger rather than the frames.
    FArrayInteger = selectedKeys();
}

void TfrmTakePicture::CompareSelectedImages()
{
    // One to six pictures can be compared; none or more than six gets a message instead of the
    // signal.
    if (FArrayInteger.isEmpty()) {
        ShowInfo(text("archive.takepicture.selectOneToCompare", m_data.FLanguageIndex));
    } else if (FArrayInteger.size() > 6) {
        ShowInfo(text("archive.takepicture.compareTooMany", m_data.FLanguageIndex));
    } else {
        emit compareRequested(FArrayInteger);
    }
}

void TfrmTakePicture::GetSelectedImages_ObservationRoom(bool& isObservationRoomMode,
                                                        QString& selectedImages)
{
    // Observation-room mode is patient 0; the selected keys come back joined by commas, as
    // "12,40,41", or empty when none is selected.
    isObservationRoomMode = CurrentPatientID == 0;
    CollectSelectedImageIDs();
    QStringList keys;
    for (int k : FArrayInteger)
        keys << QString::number(k);
    selectedImages = keys.join(QLatin1Char(','));
}

bool TfrmTakePicture::eventFilter(QObject* watched, QEvent* e)
{
    // Drops land on the thumbnail viewport, filing pictures unassigned, or on a tooth panel,
    // filing them under its number.
    const bool dropTarget =
        watched == ScrollBoxImage->viewport() ||
        (qobject_cast<ChartPanel*>(watched) && static_cast<ChartPanel*>(watched)->isTooth());
    if (dropTarget && (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove)) {
        auto* drag = static_cast<QDropEvent*>(e);
        // Drags are accepted only when they carry URLs, and the event is consumed so no other
        // handler sees it.
        if (drag->mimeData()->hasUrls()) {
            drag->acceptProposedAction();
            return true;
        }
    }
    if (dropTarget && e->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(e);
        QStringList paths;
        for (const QUrl& url : drop->mimeData()->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
        // With no local file among the URLs the drop is not taken and goes on to normal handling.
        if (paths.isEmpty())
            return false;
        drop->acceptProposedAction();
        const int tooth =
            watched == ScrollBoxImage->viewport() ? 0 : static_cast<ChartPanel*>(watched)->number();
        // After the drop returns: the file manager must not wait for the whole import.
        QTimer::singleShot(0, this, guardedSlot(lcArchive, [this, paths, tooth] {
                               // paths and tooth are copied into the deferred slot; the import
                               // runs as a command, so a re-list waits for it.
                               asCommand([&] { importFiles(paths, tooth); });
                           }));
        return true;
    }
    // A larger viewport may show more rows, so their frames are built.
    if (watched == ScrollBoxImage->viewport() && e->type() == QEvent::Resize)
        guarded(lcArchive, [this] { realizeVisibleThumbnails(); });
    return QWidget::eventFilter(watched, e);
}

bool TfrmTakePicture::event(QEvent* e)
{
    // An images-changed message shows the current patient's unassigned pictures at position 5; a
    // language message captions the window again. Both are handled and consumed here.
    if (int(e->type()) == WM_IMAGES_CHANGED) {
        guarded(lcArchive, [this] {
            FrzPanel_LastClick = RzPanelUnAssignImages;
            ShowThisPatientImages(CurrentPatientID, 5);
        });
        return true;
    }
    if (int(e->type()) == WM_LANGUAGE_CHANGED) {
        guarded(lcArchive, [this] { ApplyLanguage(); });
        return true;
    }
    return QWidget::event(e);
}

void TfrmTakePicture::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Only the first show does the rest.
    if (m_shown)
        return;
    m_shown = true;
    btnFocusSink->setFocus();
    // With the all panel as last clicked, a delete before any press lists every picture again.
    FrzPanel_LastClick = RzPanelAllImage;
    // The automatic layout depends on the area's width, known only now.
    if (columnSetting() == 6)
        guarded(lcArchive, [this] { ArrangeThumbnails(7); });
}

void TfrmTakePicture::closeEvent(QCloseEvent* e)
{
    // A failed store of the column setting is reported by the data module; the window closes
    // all the same.
    guarded(lcArchive, [this] {
        if (!m_settings->store())
            qCWarning(lcArchive) << "column setting not stored";
    });
    QWidget::closeEvent(e);
}
