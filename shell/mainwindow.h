#pragma once

#include <QMainWindow>
#include <QString>
#include <functional>

class CaptionPanel;
class TdmData;
class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QPushButton;
class QStatusBar;
class UsbDeviceMonitor;

// How the main window opens the windows of the other subsystems; shell/startup gives the real
// ones, tests their own. An empty entry: the action does nothing.
struct MainWindowFactories
{
    // The image archive (an ImageArchiveWindow) for a patient.
    std::function<QWidget*(int patientId)> createTakePicture;
    // The patient record (a PatientRecordWindow); selectedImages is the comma list of
    // observation-room pictures to give to a new record, empty otherwise.
    std::function<QWidget*(int patientId, const QString& selectedImages)> createSeeOnePatient;
    // Modal find window: the chosen patient's key, -1 when nothing was chosen.
    std::function<int()> runFindBook;
    // Modal dictionary and user windows.
    std::function<void()> runBasicInfo;
    std::function<void()> runUser;
    // Modal backup window: the restored database file to put in place of the current one,
    // empty when nothing was restored.
    std::function<QString()> runBackup;
};

// The frame window: button bar, MDI area for the patient record and the image archive, status
// bar with the user's name. It decides which patient the document windows show.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    TfrmMain(TdmData& data, MainWindowFactories windows, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Filled by the archive when a new record is requested.
    bool FIsObservartionRoomMode = false;
    QString FStrSelectedImage;

    void applyLanguage();

    // The actions of the buttons and menu.
    void btnObservationRoomClick();
    void pmiAddPatientClick();
    void pmiFindPatientClick();
    void btnTakePicClick();
    void btnFilesClick();
    void btnBasicInfoClick();
    void btnBackupClick();
    void btnUserMgrClick();
    void btnParamsClick();
    void bbHelpClick();
    void bbAboutClick();
    // What the About box says: the version, the database in use and where it is.
    QString aboutText() const;

    QMdiArea* mdiArea() const { return m_mdi; }
    // The application title for a language index, as set after the language window closes.
    static void setApplicationTitleAfterSetting(int languageIndex);

signals:
    // Every window has closed after a restore: restored is to replace the database, and the
    // program starts again at the login.
    void restartRequested(const QString& restored);

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void applyCaptions();
    bool currentUserIsAdmin() const;
    void showDocument(QWidget* window);
    void destroyDocument(QWidget* window);
    void plainSelectRecordMessage();

    TdmData& m_data;

    CaptionPanel* RzPanel1 = nullptr;
    CaptionPanel* RzPanel2 = nullptr;
    QPushButton* btnObservationRoom = nullptr;
    QPushButton* btnSeePatient = nullptr;
    QPushButton* btnTakePic = nullptr;
    QPushButton* btnFiles = nullptr;
    QPushButton* btnParams = nullptr;
    QPushButton* btnUserMgr = nullptr;
    QPushButton* btnBasicInfo = nullptr;
    QPushButton* btnBackup = nullptr;
    QPushButton* btnQuitSystem = nullptr;
    QPushButton* bbHelp = nullptr;
    QPushButton* bbAbout = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* pmiAddPatient = nullptr;
    QAction* pmiFindPatient = nullptr;
    QStatusBar* RzStatusBar1 = nullptr;
    QLabel* RzStatusPane1 = nullptr;
    QLabel* RzStatusPane2 = nullptr;
    QLabel* RzStatusPaneDatabase = nullptr;
    QMdiArea* m_mdi = nullptr;
    UsbDeviceMonitor* m_usb = nullptr;
    MainWindowFactories m_windows;
    bool m_shown = false;
};
