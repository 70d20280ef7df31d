#pragma once

#include "captionpanel.h"
#include "changenotices.h"
#include "frameimage.h"
#include "imagearchivewindow.h"
#include "thumbnailgrid.h"
#include "toothchart.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

class ArchiveSettings;
class ClientDataSet;
class DataSetProvider;
class DefaultPictureDialogs;
class ExportCommands;
class ExportDialogs;
class PictureDialogs;
class PictureRecords;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTimer;
class QToolButton;
class TdmData;

// A panel of the dental chart: a tooth (code 100, its number as caption), a quadrant (1-4),
// all pictures (1234) or the unassigned ones (5).
class ChartPanel : public CaptionPanel
{
    Q_OBJECT
public:
    enum : int
    {
        AllCode = 1234,
        UnassignedCode = 5,
        ToothCode = 100
    };
    ChartPanel(int code, const QString& caption, QWidget* parent);
    int code() const { return m_code; }
    void setCode(int code) { m_code = code; }
    bool isTooth() const { return m_code == ToothCode; }
    // The tooth number the panel shows now.
    int number() const { return caption().trimmed().toInt(); }
    // Red caption: the patient has pictures filed under this tooth.
    bool marked() const { return m_marked; }
    void setMarked(bool marked);
    // Blue background: the tooth last clicked.
    bool isCurrent() const { return m_current; }
    void setCurrent(bool current);

Q_SIGNALS:
    void pressed(ChartPanel* panel, Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    int m_code;
    bool m_marked = false;
    bool m_current = false;
};

// The image archive: the dental chart, the thumbnails of the current patient's pictures and the
// commands on them.
class TfrmTakePicture : public QWidget, public ImageArchiveWindow
{
    Q_OBJECT
public:
    TfrmTakePicture(TdmData& data, int patientId, QWidget* parent = nullptr,
                    PictureDialogs* dialogs = nullptr, ExportDialogs* exportDialogs = nullptr);
    ~TfrmTakePicture() override;

    void ShowThisPatientImages(int patientId, int positionIndex) override;
    void GetSelectedImages_ObservationRoom(bool& isObservationRoomMode,
                                           QString& selectedImages) override;

    void ApplyLanguage();
    void QueryImages(int patientId, int position, int tooth);
    void ShowPanelImages(int patientId, ChartPanel* panel);
    void LoadThumbnails(int columns);
    void ArrangeThumbnails(int columns);
    void MarkTeethWithImages(int patientId);
    void ShowPatientName();
    void MirrorToothChart(const QString& mode);
    void CollectSelectedImageIDs();
    void CompareSelectedImages();

    // Imports files and folders (dropped or chosen) for the current patient with the progress
    // dialog and one summary; a tooth (not 0) files them under it after asking.
    void importFiles(const QStringList& paths, int tooth);

    // The chart's mouse handling: left lists, right files the selected pictures first.
    void chartPanelPressed(ChartPanel* panel, Qt::MouseButton button);

    // Thumbnail frames built so far, in display order: those in view and any scrolled past.
    const std::vector<TFrameImage*>& frames() const { return FObjectList; }
    QList<int> selectedKeys() const;
    // Every picture shown or to be shown when scrolled to; thumbnails not judged yet are
    // judged first.
    QList<int> shownKeys();
    ChartPanel* toothPanel(int toothNumber) const; // by the number it shows now
    int FToothPanelPosIndex = 0;
    QList<int> FArrayInteger;

Q_SIGNALS:
    // The capture window for the patient, modal; it reports new pictures to this window.
    void captureRequested(int patientId);
    // The comparison window for one to six picture keys, modal.
    void compareRequested(const QList<int>& keys);
    // The pictures were listed anew after another workstation (or this one) changed them.
    void picturesRelisted();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildChart();
    // The export control's menu: DICOM, export many, the picture report.
    void buildExportMenu(ExportDialogs* dialogs);
    void applyExportCaptions();
    void BuildToothPanelList();
    int columnSetting() const;
    void setQuadrantCaptions();
    // Captions, marks and the current tooth of the tooth panels, as the chart says.
    void showTeeth();
    void columnChosen(int index);
    void orientationChosen(int entry);
    void afterRecordsChanged();
    // Lists the pictures just imported: those of the tooth, or the unassigned ones.
    void showImported(int tooth);
    void realizeVisibleThumbnails();
    void realizeVisibleThumbnailsOnce();
    // Drops the slots of keys not judged yet and closes the gaps; true when any went.
    bool leaveOutUnshowable(const QSet<int>& keys);
    // Sizes the area to the grid and moves the built frames to their slots.
    void placeFrames();
    void judgeAllThumbnails();
    // Screens of thumbnails kept built above and below the view.
    static constexpr int kKeptScreens = 2;
    // Lists the shown patient's pictures again, keeping the panel, the marks, the current row
    // and the scroll position; waits while a command of this window is running.
    void relistChangedPictures();
    // Runs a command; a re-list due meanwhile follows when it ends.
    template <class F> void asCommand(F&& command);

    // Every listed picture, in display order; its frame is built when it comes into view.
    struct ThumbnailSlot
    {
        int row;
        int key;
        TFrameImage* frame;
        bool judged; // whether its thumbnail is known to show
    };
    TdmData& m_data;
    std::vector<ThumbnailSlot> m_slots;
    ThumbnailGrid m_grid{QSize(TFrameImage::kDesignWidth, TFrameImage::kDesignHeight)};
    ToothChart m_chart;

    CaptionPanel* RzPanelController = nullptr;
    CaptionPanel* RzToolbar1 = nullptr;
    CaptionPanel* RzCommandPanel = nullptr;
    ChartPanel* RzPanelAllImage = nullptr;
    ChartPanel* RzPanelUnAssignImages = nullptr;
    ChartPanel* pnlRight_U = nullptr;
    ChartPanel* pnlLeft_U = nullptr;
    ChartPanel* pnlLeft_D = nullptr;
    ChartPanel* pnlRight_D = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QRadioButton* rbFaceToFace = nullptr;
    QRadioButton* rbSameDirection = nullptr;
    QLabel* lblUserName = nullptr;
    QLabel* lblName = nullptr;
    QLabel* lblIamgeArrange = nullptr;
    QComboBox* RzDBComboBox1 = nullptr;
    QToolButton* btnCompare = nullptr;
    QToolButton* btnUnSelectImages = nullptr;
    QPushButton* btnTakePicture = nullptr;
    QPushButton* btnImport = nullptr;
    QPushButton* btnExportOne = nullptr;
    QToolButton* btnExportMore = nullptr;
    QAction* pmiExportDicom = nullptr;
    QAction* pmiExportMany = nullptr;
    QAction* pmiReportPdf = nullptr;
    QAction* pmiReportPrint = nullptr;
    QAction* pmiTwoPerPage = nullptr;
    QAction* pmiFourPerPage = nullptr;
    QPushButton* btnDeleteOne = nullptr;
    QPushButton* btnDeleteAll = nullptr;
    QPushButton* btnDoMemo = nullptr;
    QPushButton* btnFocusSink = nullptr;
    QScrollArea* ScrollBoxImage = nullptr;
    QWidget* m_thumbnailArea = nullptr;

    QList<ChartPanel*> FRzPanelList;
    std::vector<TFrameImage*> FObjectList;
    QPointer<ChartPanel> FrzPanel_LastClick;

    ClientDataSet* cdsImage = nullptr;
    DataSetProvider* dsImage = nullptr;
    ClientDataSet* cdsZoomSetting = nullptr;
    DataSetProvider* dspZoomSetting = nullptr;
    ClientDataSet* cdsToothMark = nullptr;
    DataSetProvider* dspToothMark = nullptr;
    std::unique_ptr<DefaultPictureDialogs> m_ownDialogs;
    PictureDialogs* m_dialogs = nullptr;
    std::unique_ptr<PictureRecords> m_records;
    std::unique_ptr<ExportDialogs> m_ownExportDialogs;
    std::unique_ptr<ExportCommands> m_exports;
    std::unique_ptr<ArchiveSettings> m_settings;
    bool m_shown = false;

    ChangeNotices::PictureWatch m_pictureWatch;
    QTimer* m_relistTimer = nullptr; // gathers a burst of notices into one re-list
    int m_commandsRunning = 0;
    bool m_realizing = false;
    bool m_realizeAgain = false;
    bool m_relistPending = false;
    QSet<int> m_marksToKeep;            // marked pictures whose frames are not built yet
    QSet<int> m_nextMarks;              // marks the next listing takes over
    std::pair<int, int> m_listed{0, 0}; // position and tooth of the listing on screen
};
