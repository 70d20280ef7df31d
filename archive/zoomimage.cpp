/*
 * A dialog that loads the given picture keys from t_tooth into up to six frames. The frames are
 * placed by a tree of five percent splitters, and a single t_zoomImage row keeps the layout,
 * stretch mode, zoom slider, magnifier and sync settings. The constructor builds the controls,
 * reads and binds the settings row, opens the pictures, arranges the splitters before the first
 * decode and then shows the pictures. User actions go through the Change handlers, which write the
 * row with storeSetting and apply the change to the frames. With sync on, SyncFrames and
 * followMagnifier make the other frames follow the current one. The edited row is posted once, in
 * done.
 */
#include "zoomimage.h"

#include "bindings.h"
#include "clientdataset.h"
#include "dmdata.h"
#include "errorpath.h"
#include "frameimage.h"
#include "logging.h"
#include "picturerecords.h"
#include "texts.h"
#include "windowmessages.h"
#include "zoomsync.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Orientation and first-pane percent of the five splitters for one layout.
struct SplitterSetting
{
    Qt::Orientation orientation;
    // Share of the first pane in 0..100. PercentSplitter::arrange clamps it, and 0 or 100
    // collapses one pane.
    int percent;
};
struct LayoutRow
{
    // h splits the two columns; vl and vr split the top frame from the inner splitters vl1 and
    // vr1, which hold the lower two frames of each column.
    SplitterSetting h, vl, vr, vl1, vr1;
};

constexpr Qt::Orientation kSide = Qt::Horizontal;
constexpr Qt::Orientation kStack = Qt::Vertical;

// One row per layout index 0..4. Row 1, for example: h is 50 side by side, while vl and vr are
// 100, which collapses vl1 and vr1, so only frames 1 and 2 show. Row 3 gives 33 to each top frame
// and 50 inside vl1 and vr1, giving three rows of two. Row 4 turns every orientation round, giving
// two rows of three.
const LayoutRow kLayouts[] = {
    {{kSide, 100}, {kStack, 100}, {kStack, 0}, {kStack, 100}, {kStack, 100}},
    {{kSide, 50}, {kStack, 100}, {kStack, 100}, {kStack, 100}, {kStack, 100}},
    {{kSide, 50}, {kStack, 50}, {kStack, 50}, {kStack, 100}, {kStack, 100}},
    {{kSide, 50}, {kStack, 33}, {kStack, 33}, {kStack, 50}, {kStack, 50}},
    {{kStack, 50}, {kSide, 33}, {kSide, 33}, {kSide, 50}, {kSide, 50}},
};

// The colours of the colour list (TColor values), as the usual colour picker offers them.
const int kColours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00,
                        0xFFFFFF, 0x000000, 0x808080, 0xC0C0C0, 0x000080, 0x008000,
                        0x800000, 0x008080, 0x800080, 0x808000};

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

// ---------------------------------------------------------------------------------------------

PercentSplitter::PercentSplitter(QWidget* parent) : QSplitter(parent)
{
    // Collapsing must be allowed; otherwise a 0 or 100 share would leave a minimum-size sliver
    // instead of hiding the pane, and framesInView relies on hidden panes having zero size.
    setChildrenCollapsible(true);
    setHandleWidth(4);
}

void PercentSplitter::arrange(Qt::Orientation orientation, int firstPercent)
{
    // Out-of-range shares are clamped: 120 becomes 100 and -5 becomes 0.
    m_percent = std::clamp(firstPercent, 0, 100);
    setOrientation(orientation);
    applyPercent();
}

void PercentSplitter::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    // QSplitter keeps its own proportions on resize, so the share is applied again after the base
    // handling to hold the layout at every window size.
    applyPercent();
}

void PercentSplitter::applyPercent()
{
    // Until buildControls has added both panes, the call is a no-op. Example with a share of 33:
    // the sizes are 3300 and 6700, which QSplitter scales to its real extent.
    if (count() != 2)
        return;
    // Relative weights: QSplitter spreads its whole extent by them, a 0 collapses the pane.
    setSizes({m_percent * 100, (100 - m_percent) * 100});
}

// ---------------------------------------------------------------------------------------------

TfrmZoomImage::TfrmZoomImage(TdmData& data, const QList<int>& keys, QWidget* parent)
    : QDialog(parent), m_data(data)
{
    setObjectName(QStringLiteral("frmZoomImage"));
    setWindowTitle(QStringLiteral("影像对照"));
    resize(1024, 720);

    // The picture dataset is opened later, and only when keys were given. Without keys,
    // ShowPicture finds it inactive and leaves every frame empty.
    FcdsImage =
        newDataSet(this, m_data, QStringLiteral("FcdsImage"), dspImage, QStringLiteral("dspImage"));
    PictureRecords::configureProvider(*dspImage);

    cdsZoomSetting = newDataSet(this, m_data, QStringLiteral("cdsZoomSetting"), dspZoomSetting,
                                QStringLiteral("dspZoomSetting"));
    buildControls();
    ApplyLanguage();

    m_data.OpenClientDataset(*cdsZoomSetting, QStringLiteral("select * from t_zoomImage"));
    // Marking FINTERID as required only where the column exists avoids failing on a table that
    // lacks it.
    if (cdsZoomSetting->fieldIndex(QStringLiteral("FINTERID")) >= 0)
        cdsZoomSetting->setFieldRequired(QStringLiteral("FINTERID"), true);
    // Only the columns this window owns: the archive's column setting and the capture
    // window's video size may change while it is open. The sync column only where the
    // database could be given it.
    const bool hasSync = cdsZoomSetting->fieldIndex(QStringLiteral("FSYNCZOOM")) >= 0;
    // The sync column is appended only when present. For instance, with FSYNCZOOM missing the
    // statement ends at FUseFrame=:FUseFrame before the where clause.
    dspZoomSetting->setUpdateStatements(
        QStringLiteral("update t_zoomImage set FViewMode=:FViewMode,FStretch=:FStretch,"
                       "FZoom=:FZoom,FArea=:FArea,FSliderPos=:FSliderPos,FColor=:FColor,"
                       "FUseFrame=:FUseFrame%1 where FInterID=:FInterID")
            .arg(hasSync ? QStringLiteral(",FSyncZoom=:FSyncZoom") : QString()),
        QString(), QString());
    // The window works on the first row only; every read and write below refers to the current
    // row.
    cdsZoomSetting->first();
    bindSpinBox(RzDBSpinEdit1, cdsZoomSetting, QStringLiteral("FZOOM"));
    bindSpinBox(RzDBSpinEdit2, cdsZoomSetting, QStringLiteral("FAREA"));
    bindCheckBox(RzDBCheckFrame, cdsZoomSetting, QStringLiteral("FUSEFRAME"), 1, 0);
    // Without the column, the checkbox stays unchecked and disabled, so syncing() is always false.
    if (hasSync)
        bindCheckBox(chkSyncZoom, cdsZoomSetting, QStringLiteral("FSYNCZOOM"), 1, 0);
    else
        chkSyncZoom->setEnabled(false);
    // Must come after first(), since setting() reads the current row.
    showSettingsRow();

    FArraySelected = keys;
    // Example with the keys 7 and 9: the statement becomes "in  (?,?)" and the two keys are bound
    // in that order. The rows come back newest FInterID first, while frames are filled in the
    // order of keys.
    if (!keys.isEmpty()) {
        // One placeholder a key: the keys are bound, not written into the statement.
        QStringList marks;
        QVariantList params;
        for (int key : keys) {
            marks << QStringLiteral("?");
            params << key;
        }
        m_data.OpenClientDataset(*FcdsImage,
                                 QStringLiteral("select * from t_tooth where FInterID in ") +
                                     QStringLiteral(" (") + marks.join(QLatin1Char(',')) +
                                     QStringLiteral(")") +
                                     QStringLiteral(" order by FInterID desc"),
                                 params);
    }

    // Every frame starts at fit width. ApplyStretchMode below then replaces this with the stored
    // mode, when there is one.
    for (TFrameImage* frame : FArrayFrameImage) {
        frame->PrepairCtrl();
        frame->SetZoomMode(zmFitWidth);
        frame->SetManifierZoom(RzDBSpinEdit1->value());
        frame->SetManifierWidth(RzDBSpinEdit2->value());
        frame->SetPictureSizeMode(1);
    }

    // The initial layout depends on the picture count, not on the stored FVIEWMODE. For example, 5
    // keys give index 4, "2 x 3".
    RzDBComboBox1->setCurrentIndex(DefaultLayout(int(FArraySelected.size())));
    // Laid out at the window's size before the pictures come, so that each frame's first
    // decode is sized to the frame.
    layout()->activate();
    // ShowAll arranges again at the end. This earlier call gives the frames their sizes before any
    // picture is decoded.
    ArrangeFrames(RzDBComboBox1->currentIndex());
    for (TFrameImage* frame : FArrayFrameImage)
        frame->layOutHidden();
    ShowAll();
    for (TFrameImage* frame : FArrayFrameImage)
        ApplyStretchMode(frame);
    // FArrayFrameImage always holds six frames after buildControls, so first() is never called on
    // an empty list.
    FCurrentFrameImage = FArrayFrameImage.first();
    FCurrentFrameImage->SetFrameSelected(true);

    // Connected only now: the magnifier's border and colour wait for the user's first change.
    const auto magnifierChanged = guardedSlot(lcArchive, [this] { MagnifierSettingChange(); });
    connect(RzDBSpinEdit1, &QSpinBox::valueChanged, this, magnifierChanged);
    connect(RzDBSpinEdit2, &QSpinBox::valueChanged, this, magnifierChanged);
    connect(RzDBCheckFrame, &QCheckBox::toggled, this, magnifierChanged);

    // Only the current frame's view changes start a sync. Changes in the followers come back
    // through the same signal and are ignored here and by the m_syncingFrames guard.
    for (TFrameImage* frame : FArrayFrameImage) {
        connect(frame->source(), &PictureView::viewChanged, this,
                guardedSlot(lcArchive, [this, frame] {
                    if (frame == FCurrentFrameImage)
                        SyncFrames();
                }));
        connect(frame, &TFrameImage::magnifierMoved, this,
                guardedSlot(lcArchive, [this, frame](QPoint picturePoint) {
                    followMagnifier(frame, picturePoint);
                }));
        connect(frame, &TFrameImage::magnifierReleased, this,
                guardedSlot(lcArchive, [this, frame] { releaseFollowers(frame); }));
    }
    // Turning sync on aligns the others to the current frame at once; turning it off leaves every
    // frame where it is.
    connect(chkSyncZoom, &QCheckBox::toggled, this, guardedSlot(lcArchive, [this](bool on) {
                if (on)
                    SyncFrames();
            }));
}

TfrmZoomImage::~TfrmZoomImage()
{
    // The settings dataset dies before the controls and clears them on its way out.
    RzDBSpinEdit1->disconnect(this);
    RzDBSpinEdit2->disconnect(this);
    RzDBCheckFrame->disconnect(this);
    chkSyncZoom->disconnect(this);
    // Frames go after the window's own parts; none may drive the others on its way out.
    for (TFrameImage* frame : FArrayFrameImage) {
        // Both the frame's own signals and its view's signals are cut, since each is connected to
        // a slot of this window.
        frame->disconnect(this);
        frame->source()->disconnect(this);
    }
}

void TfrmZoomImage::buildControls()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    TopPanel = new QFrame(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setFrameShape(QFrame::StyledPanel);
    auto* top = new QHBoxLayout(TopPanel);
    top->setContentsMargins(6, 4, 6, 4);
    root->addWidget(TopPanel);

    lblLayout = label(TopPanel, "lblLayout", QStringLiteral("影像布局"));
    RzDBComboBox1 = new QComboBox(TopPanel);
    RzDBComboBox1->setObjectName(QStringLiteral("RzDBComboBox1"));
    RzDBComboBox1->addItems({QStringLiteral("1 x 1"), QStringLiteral("1 x 2"),
                             QStringLiteral("2 x 2"), QStringLiteral("3 x 2"),
                             QStringLiteral("2 x 3"), QStringLiteral("全部显示")});
    connect(RzDBComboBox1, &QComboBox::activated, this,
            guardedSlot(lcArchive, [this](int index) { RzDBComboBox1Change(index); }));
    top->addWidget(lblLayout);
    top->addWidget(RzDBComboBox1);

    Group1 = new QFrame(TopPanel);
    Group1->setObjectName(QStringLiteral("Group1"));
    Group1->setFrameShape(QFrame::StyledPanel);
    auto* g1 = new QHBoxLayout(Group1);
    g1->setContentsMargins(6, 2, 6, 2);
    lblStretchMode = label(Group1, "lblStretchMode", QStringLiteral("缩放模式"));
    RzDBCBStrechMode = new QComboBox(Group1);
    RzDBCBStrechMode->setObjectName(QStringLiteral("RzDBCBStrechMode"));
    RzDBCBStrechMode->addItems({QStringLiteral("缩放模式"), QStringLiteral("匹配框架"),
                                QStringLiteral("匹配高度"), QStringLiteral("匹配宽度"),
                                QStringLiteral("原始尺寸")});
    connect(RzDBCBStrechMode, &QComboBox::activated, this,
            guardedSlot(lcArchive, [this](int index) { RzDBCBStrechModeChange(index); }));
    lblZoom = label(Group1, "lblZoom", QStringLiteral("全局缩放"));
    lblZoomMin = label(Group1, "lblZoomMin", QStringLiteral("0"));
    RzDBTrackBar1 = new QSlider(Qt::Horizontal, Group1);
    RzDBTrackBar1->setObjectName(QStringLiteral("RzDBTrackBar1"));
    // The slider's 1..60 steps are tenths of the zoom percent (10%..600%), which matches the range
    // labels.
    RzDBTrackBar1->setRange(1, 60);
    RzDBTrackBar1->setMinimumWidth(160);
    connect(RzDBTrackBar1, &QSlider::valueChanged, this,
            guardedSlot(lcArchive, [this](int position) {
                // placeSlider sets m_placingSlider, so moves made by the window itself do not
                // store FSLIDERPOS or rezoom frames.
                if (!m_placingSlider)
                    RzDBTrackBar1Change(position);
            }));
    lblZoomMax = label(Group1, "lblZoomMax", QStringLiteral("600%"));
    chkSyncZoom = new QCheckBox(QStringLiteral("同步缩放"), Group1);
    chkSyncZoom->setObjectName(QStringLiteral("chkSyncZoom"));
    for (QWidget* w : {static_cast<QWidget*>(lblStretchMode),
                       static_cast<QWidget*>(RzDBCBStrechMode), static_cast<QWidget*>(lblZoom),
                       static_cast<QWidget*>(lblZoomMin), static_cast<QWidget*>(RzDBTrackBar1),
                       static_cast<QWidget*>(lblZoomMax), static_cast<QWidget*>(chkSyncZoom)})
        g1->addWidget(w);
    top->addWidget(Group1);

    Group2 = new QFrame(TopPanel);
    Group2->setObjectName(QStringLiteral("Group2"));
    Group2->setFrameShape(QFrame::StyledPanel);
    auto* g2 = new QHBoxLayout(Group2);
    g2->setContentsMargins(6, 2, 6, 2);
    lblMagnify = label(Group2, "lblMagnify", QStringLiteral("放大倍数"));
    RzDBSpinEdit1 = new QSpinBox(Group2);
    RzDBSpinEdit1->setObjectName(QStringLiteral("RzDBSpinEdit1"));
    // The magnifier's zoom is 1..100; the area steps by 10 between 100 and 600.
    RzDBSpinEdit1->setRange(1, 100);
    lblArea = label(Group2, "lblArea", QStringLiteral("面积"));
    RzDBSpinEdit2 = new QSpinBox(Group2);
    RzDBSpinEdit2->setObjectName(QStringLiteral("RzDBSpinEdit2"));
    RzDBSpinEdit2->setRange(100, 600);
    RzDBSpinEdit2->setSingleStep(10);
    RzDBCheckFrame = new QCheckBox(QStringLiteral("边框"), Group2);
    RzDBCheckFrame->setObjectName(QStringLiteral("RzDBCheckFrame"));
    lblColor = label(Group2, "lblColor", QStringLiteral("颜色"));
    cxDBColorComboBox1 = new QComboBox(Group2);
    cxDBColorComboBox1->setObjectName(QStringLiteral("cxDBColorComboBox1"));
    for (int c : kColours) {
        QPixmap swatch(16, 12);
        swatch.fill(colorFromTColor(c));
        // Each item carries its TColor value as data, so findData in selectColour and the store in
        // FCOLOR use the same integer.
        cxDBColorComboBox1->addItem(QIcon(swatch), colorFromTColor(c).name(), c);
    }
    connect(cxDBColorComboBox1, &QComboBox::activated, this,
            guardedSlot(lcArchive, [this](int index) {
                // The stored value is the item's TColor data, not the QColor name shown as text.
                storeSetting(QStringLiteral("FCOLOR"), cxDBColorComboBox1->itemData(index));
                MagnifierSettingChange();
            }));
    for (QWidget* w : {static_cast<QWidget*>(lblMagnify), static_cast<QWidget*>(RzDBSpinEdit1),
                       static_cast<QWidget*>(lblArea), static_cast<QWidget*>(RzDBSpinEdit2),
                       static_cast<QWidget*>(RzDBCheckFrame), static_cast<QWidget*>(lblColor),
                       static_cast<QWidget*>(cxDBColorComboBox1)})
        g2->addWidget(w);
    top->addWidget(Group2);
    top->addStretch(1);

    btnClose = new QPushButton(QStringLiteral("关闭"), TopPanel);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    top->addWidget(btnClose);

    // The splitter tree: left column 1 / 3 / 5, right column 2 / 4 / 6.
    RzSplitter_H = new PercentSplitter(this);
    RzSplitter_H->setObjectName(QStringLiteral("RzSplitter_H"));
    RzSplitter_VL = new PercentSplitter(RzSplitter_H);
    RzSplitter_VL->setObjectName(QStringLiteral("RzSplitter_VL"));
    RzSplitter_VR = new PercentSplitter(RzSplitter_H);
    RzSplitter_VR->setObjectName(QStringLiteral("RzSplitter_VR"));
    RzSplitter_H->addWidget(RzSplitter_VL);
    RzSplitter_H->addWidget(RzSplitter_VR);
    // Frames are numbered 1..6, while their indices 0..5 follow the tree: even indices fill the
    // left column top to bottom and odd indices the right.
    for (int i = 0; i < 6; ++i) {
        auto* frame = new TFrameImage;
        frame->setObjectName(QStringLiteral("FrameImage%1").arg(i + 1));
        frame->setMinimumSize(0, 0);
        connect(frame, &TFrameImage::imageClicked, this,
                guardedSlot(lcArchive, [this, frame] { FrameImageClick(frame); }));
        FArrayFrameImage << frame;
    }
    RzSplitter_VL->addWidget(FArrayFrameImage[0]);
    RzSplitter_VL1 = new PercentSplitter(RzSplitter_VL);
    RzSplitter_VL1->setObjectName(QStringLiteral("RzSplitter_VL1"));
    RzSplitter_VL->addWidget(RzSplitter_VL1);
    RzSplitter_VL1->addWidget(FArrayFrameImage[2]);
    RzSplitter_VL1->addWidget(FArrayFrameImage[4]);
    RzSplitter_VR->addWidget(FArrayFrameImage[1]);
    RzSplitter_VR1 = new PercentSplitter(RzSplitter_VR);
    RzSplitter_VR1->setObjectName(QStringLiteral("RzSplitter_VR1"));
    RzSplitter_VR->addWidget(RzSplitter_VR1);
    RzSplitter_VR1->addWidget(FArrayFrameImage[3]);
    RzSplitter_VR1->addWidget(FArrayFrameImage[5]);
    root->addWidget(RzSplitter_H, 1);
}

// The window's own controls that are not bound through FieldBinding follow the row here: the
// lists and the slider are also set by the window, and a binding would reset them on every
// change of the row.
void TfrmZoomImage::showSettingsRow()
{
    const QVariant stretch = setting(QStringLiteral("FSTRETCH"));
    // A null value maps to -1, as does any value outside 0..4, which leaves no mode selected and
    // the slider disabled.
    const int item = stretch.isNull() ? -1 : stretch.toInt();
    RzDBCBStrechMode->setCurrentIndex(item >= 0 && item <= 4 ? item : -1);
    // A missing or null position reads as 0 and is clamped to 1, that is 10%.
    placeSlider(std::clamp(setting(QStringLiteral("FSLIDERPOS")).toInt(), 1, 60));
    RzDBTrackBar1->setEnabled(RzDBCBStrechMode->currentIndex() == 0);
    selectColour(setting(QStringLiteral("FCOLOR")).toInt());
}

QVariant TfrmZoomImage::setting(const QString& field) const
{
    // Returns a null QVariant when the dataset is closed or empty or the column is missing.
    // Callers then turn that into a default.
    if (!cdsZoomSetting->isActive() || cdsZoomSetting->isEmpty() ||
        cdsZoomSetting->fieldIndex(field) < 0)
        return {};
    return cdsZoomSetting->value(field);
}

void TfrmZoomImage::storeSetting(const QString& field, const QVariant& value)
{
    if (!cdsZoomSetting->isActive() || cdsZoomSetting->isEmpty() ||
        cdsZoomSetting->fieldIndex(field) < 0)
        return;
    // The row enters edit mode on the first change only. done() later posts it through
    // checkBrowseMode.
    if (cdsZoomSetting->state() == ClientDataSet::State::Browse)
        cdsZoomSetting->edit();
    cdsZoomSetting->setValue(field, value);
}

void TfrmZoomImage::placeSlider(int position)
{
    m_placingSlider = true;
    RzDBTrackBar1->setValue(position);
    m_placingSlider = false;
}

void TfrmZoomImage::selectColour(int tcolor)
{
    int index = cxDBColorComboBox1->findData(tcolor);
    // A stored colour that is not in the list is appended as an extra item, so the row's value can
    // always be shown and kept.
    if (index < 0) {
        QPixmap swatch(16, 12);
        swatch.fill(colorFromTColor(tcolor));
        cxDBColorComboBox1->addItem(QIcon(swatch), colorFromTColor(tcolor).name(), tcolor);
        index = cxDBColorComboBox1->count() - 1;
    }
    cxDBColorComboBox1->setCurrentIndex(index);
}

QColor TfrmZoomImage::colorFromTColor(int value)
{
    // A TColor keeps red in the low byte. Example: 0x123456 gives red 0x56, green 0x34, blue 0x12.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int TfrmZoomImage::tcolorFromColor(const QColor& colour)
{
    // The inverse of colorFromTColor: red(0x56), green(0x34) and blue(0x12) pack back to 0x123456.
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

int TfrmZoomImage::DefaultLayout(int count)
{
    // Zero pictures also give layout 0.
    if (count <= 1)
        return 0;
    if (count == 2)
        return 1;
    if (count <= 4)
        return 2;
    return 4;
}

void TfrmZoomImage::ArrangeFrames(int layout)
{
    // An index outside 0..5, such as -1 from an empty combo, changes nothing and leaves m_arranged
    // as it was.
    if (layout < 0 || layout > 5)
        return;
    const LayoutRow& row = kLayouts[layout == 5 ? 3 : layout];
    RzSplitter_H->arrange(row.h.orientation, row.h.percent);
    RzSplitter_VL->arrange(row.vl.orientation, row.vl.percent);
    RzSplitter_VR->arrange(row.vr.orientation, row.vr.percent);
    RzSplitter_VL1->arrange(row.vl1.orientation, row.vl1.percent);
    RzSplitter_VR1->arrange(row.vr1.orientation, row.vr1.percent);
    // The requested index is recorded, so after layout 5 this is 5 even though row 3 was applied.
    m_arranged = layout;
}

QList<int> TfrmZoomImage::framesInView() const
{
    QList<int> result;
    for (int i = 0; i < FArrayFrameImage.size(); ++i) {
        const TFrameImage* f = FArrayFrameImage[i];
        // A pane collapsed by a 0 or 100 share has zero width or height and is left out.
        if (f->isVisibleTo(this) && f->width() > 0 && f->height() > 0)
            result << i + 1;
    }
    return result;
}

void TfrmZoomImage::ShowAll()
{
    // Keys beyond the sixth are not shown. Frames beyond the key count keep whatever they showed.
    const int n = std::min<int>(int(FArraySelected.size()), int(FArrayFrameImage.size()));
    for (int i = 0; i < n; ++i)
        ShowPicture(FArrayFrameImage[i], FArraySelected[i]);
    ArrangeFrames(RzDBComboBox1->currentIndex());
}

void TfrmZoomImage::ShowPicture(TFrameImage* frame, int key)
{
    if (!FcdsImage->isActive())
        return;
    // The filter narrows the set to the key. A picture is shown only for exactly one match, and
    // the filter is cleared so the next call starts from all rows.
    FcdsImage->setFilter(QStringLiteral("FInterID"), key);
    if (FcdsImage->recordCount() == 1) {
        FcdsImage->first();
        frame->ShowThisImage(FcdsImage);
    }
    FcdsImage->clearFilter();
}

void TfrmZoomImage::ApplyStretchMode(TFrameImage* frame)
{
    const int item = RzDBCBStrechMode->currentIndex();
    RzDBTrackBar1->setEnabled(item == 0);
    switch (item) {
    case 0:
        frame->SetZoomMode(zmPercent);
        // Example: slider position 15 sets 150%.
        frame->SetZoomPercent(RzDBTrackBar1->value() * 10);
        break;
    case 1:
        frame->SetZoomMode(zmFullPage);
        break;
    case 2:
        frame->SetZoomMode(zmFitHeight);
        break;
    case 3:
        frame->SetZoomMode(zmFitWidth);
        break;
    case 4:
        frame->SetZoomMode(zmOriginalSize);
        break;
    default:
        break;
    }
}

void TfrmZoomImage::MakeCurrent(TFrameImage* frame)
{
    FCurrentFrameImage = frame;
    // Example: a frame at 245% gives 24.5, which rounds to 25; a frame below 5% still places the
    // slider at 1.
    placeSlider(std::clamp(int(std::lround(frame->ZoomPercent() / 10.0)), 1, 60));
    int item = -1;
    switch (frame->ZoomMode()) {
    case zmPercent:
        item = 0;
        break;
    case zmFullPage:
        item = 1;
        break;
    case zmFitHeight:
        item = 2;
        break;
    case zmFitWidth:
        item = 3;
        break;
    case zmOriginalSize:
        item = 4;
        break;
    default:
        break;
    }
    // An unknown zoom mode leaves the combo on its previous item, and ApplyStretchMode then
    // applies that item to the frame.
    if (item >= 0)
        RzDBCBStrechMode->setCurrentIndex(item);
    RzDBTrackBar1->setEnabled(RzDBCBStrechMode->currentIndex() == 0);
    ApplyStretchMode(frame);
}

void TfrmZoomImage::FrameImageClick(TFrameImage* frame)
{
    // The frame has toggled its mark already.
    MakeCurrent(frame);
}

void TfrmZoomImage::RzDBComboBox1Change(int item)
{
    storeSetting(QStringLiteral("FVIEWMODE"), item);
    // "Show all" shows the keys in order and uses the default layout for their count, while the
    // combo stays on item 5.
    if (item == 5) {
        ShowAll();
        ArrangeFrames(DefaultLayout(int(FArraySelected.size())));
        return;
    }
    // The keys of the marked frames are taken in frame order. Example: marks on frames 2 and 5
    // move their pictures into frames 1 and 2.
    QList<int> marked;
    for (TFrameImage* frame : FArrayFrameImage) {
        if (frame->FrameSelected())
            marked << frame->FImageInterID;
    }
    // Sized for the new layout first, so that each picture is decoded for its frame.
    ArrangeFrames(item);
    for (int k = 0; k < marked.size(); ++k)
        ShowPicture(FArrayFrameImage[k], marked[k]);
    // Every mark is cleared once the marked pictures have moved.
    for (TFrameImage* frame : FArrayFrameImage)
        frame->ChangeBorder_SelectedMark(false);
    ArrangeFrames(item);
}

void TfrmZoomImage::RzDBCBStrechModeChange(int item)
{
    storeSetting(QStringLiteral("FSTRETCH"), item);
    if (FCurrentFrameImage)
        ApplyStretchMode(FCurrentFrameImage);
}

void TfrmZoomImage::RzDBTrackBar1Change(int position)
{
    storeSetting(QStringLiteral("FSLIDERPOS"), position);
    for (TFrameImage* frame : FArrayFrameImage) {
        // Only frames that hold a picture and are marked follow the slider; the current frame is
        // rezoomed only if it is marked.
        if (frame->FImageInterID > 0 && frame->FrameSelected())
            frame->SetZoomPercent(position * 10);
    }
}

bool TfrmZoomImage::syncing() const
{
    return chkSyncZoom->isChecked();
}

void TfrmZoomImage::SyncFrames()
{
    // Also returns at once while a sync is in progress, which keeps follower echoes from starting
    // another pass.
    if (!syncing() || m_syncingFrames || !FCurrentFrameImage ||
        !FCurrentFrameImage->source()->hasPicture())
        return;
    // The followers' own changes come back as view changes; only the current frame leads.
    m_syncingFrames = true;
    // The guard clears the flag on every exit from the function, including an exception thrown by
    // a follower.
    const auto done = qScopeGuard([this] { m_syncingFrames = false; });
    const ZoomSyncState state = syncStateOf(FCurrentFrameImage->source()->model());
    for (TFrameImage* frame : FArrayFrameImage) {
        PictureView* view = frame->source();
        if (frame == FCurrentFrameImage || frame->FImageInterID <= 0 || !view->hasPicture())
            continue;
        // Each follower starts from its own model, so only the fields that applySyncState sets are
        // taken from the leader.
        Viewport target = view->model();
        applySyncState(state, target);
        frame->FollowZoom(target.percent(), target.scrollPosition());
    }
}

void TfrmZoomImage::followMagnifier(TFrameImage* leader, QPoint picturePoint)
{
    if (!syncing())
        return;
    // The point is in the leader's picture pixels, and syncedPixel maps it into each follower's
    // picture size.
    const QSize from = leader->source()->model().pictureSize();
    for (TFrameImage* frame : FArrayFrameImage) {
        if (frame == leader || frame->FImageInterID <= 0 || !frame->source()->hasPicture() ||
            !frame->isVisible())
            continue;
        // The magnifier is hidden first, then shown at the new point.
        frame->HideMagnifier();
        frame->ShowMagnifierAt(
            syncedPixel(picturePoint, from, frame->source()->model().pictureSize()));
    }
}

void TfrmZoomImage::releaseFollowers(TFrameImage* leader)
{
    // Runs whether or not sync is on, so no follower is left showing a magnifier after a release.
    for (TFrameImage* frame : FArrayFrameImage) {
        if (frame != leader)
            frame->HideMagnifier();
    }
}

void TfrmZoomImage::MagnifierSettingChange()
{
    // The colour comes from the item's data. The border flag, zoom and area are applied to all six
    // frames, including empty ones.
    const QColor colour = colorFromTColor(cxDBColorComboBox1->currentData().toInt());
    for (TFrameImage* frame : FArrayFrameImage) {
        frame->SetManifierZoom(RzDBSpinEdit1->value());
        frame->SetManifierWidth(RzDBSpinEdit2->value());
        frame->SetManifierFrameColor(RzDBCheckFrame->isChecked(), colour);
    }
}

void TfrmZoomImage::ApplyLanguage()
{
    // Without a known language the caption rows fail: reported once, design captions kept.
    guarded(lcArchive, [this] {
        m_data.SetFormName(this, QStringLiteral("ZoomImage"));
        m_data.ChangeLanguage(TopPanel, QStringLiteral("ZoomImage"), QStringLiteral("TopPanel"));
        m_data.ChangeLanguage(Group1, QStringLiteral("ZoomImage"), QStringLiteral("Group1"));
        m_data.ChangeLanguage(Group2, QStringLiteral("ZoomImage"), QStringLiteral("Group2"));
    });
    // Another language keeps the entries as they are.
    const int lang = m_data.FLanguageIndex;
    const QString all = text("archive.zoomimage.showAll", lang);
    // An empty text (no entry for the language) keeps the current caption.
    if (!all.isEmpty())
        RzDBComboBox1->setItemText(5, all);
    static const char* const kModes[] = {
        "archive.zoomimage.zoomPercent", "archive.zoomimage.fullPage",
        "archive.zoomimage.fitHeight", "archive.zoomimage.fitWidth",
        "archive.zoomimage.originalSize"};
    for (int i = 0; i < int(std::size(kModes)); ++i) {
        const QString mode = text(kModes[i], lang);
        if (!mode.isEmpty())
            RzDBCBStrechMode->setItemText(i, mode);
    }
    if (const QString sync = text("archive.zoomimage.syncZoom", lang); !sync.isEmpty())
        chkSyncZoom->setText(sync);
}

bool TfrmZoomImage::event(QEvent* e)
{
    // This custom message type is consumed here and never passed to QDialog.
    if (int(e->type()) == WM_LANGUAGE_CHANGED) {
        guarded(lcArchive, [this] { ApplyLanguage(); });
        return true;
    }
    return QDialog::event(e);
}

// Every way of closing (button, title bar, Escape) ends here.
void TfrmZoomImage::done(int result)
{
    // m_saved makes sure the row is stored at most once, even if done is reached again.
    if (!m_saved) {
        m_saved = true;
        // A failed store is reported by the data module; the window closes all the same.
        guarded(lcArchive, [this] {
            // checkBrowseMode posts a pending edit into the change log first; otherwise
            // changeCount would miss the last edit.
            cdsZoomSetting->checkBrowseMode();
            if (cdsZoomSetting->changeCount() > 0 && !m_data.ApplyUpdateCDSToDB({cdsZoomSetting}))
                qCWarning(lcArchive) << "comparison settings not stored";
        });
    }
    QDialog::done(result);
}
