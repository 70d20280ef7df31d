/*
 * Builds the main window: a button bar above an MDI area, and a status bar naming the user and
 * where the database lives. The image archive and patient record windows are looked up by class
 * name, and an existing one is reused instead of creating another. CurrentPatientID carries the
 * selection between them: 0 for the observation room, -10 for a new record, a positive value for a
 * chosen patient. Other windows come from the MainWindowFactories callbacks; when one is absent,
 * its action does nothing. Posted messages, including USB notices turned into WM_DEVICECHANGE, are
 * handled in event, and a backup restore closes this window and asks for a restart.
 */
#include "mainwindow.h"

#include "appstate.h"
#include "captionpanel.h"
#include "dmdata.h"
#include "errorpath.h"
#include "formlookup.h"
#include "imagearchivewindow.h"
#include "logging.h"
#include "messagebox.h"
#include "patientrecordwindow.h"
#include "programfolders.h"
#include "standardicons.h"
#include "syssetting.h"
#include "texts.h"
#include "udevmonitor.h"
#include "windowmessages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QUrl>

namespace {

// The class names that FindFormByClassName is asked for when reusing an open archive or record
// window.
const char* kArchiveClass = "TfrmTakePicture";
const char* kRecordClass = "TfrmSeeOnePatient";

} // namespace

// Builds the bar, the popup menu, the MDI area and the status bar, then wires the handlers. The
// language is read under guarded, so a failure there still leaves the Chinese captions and lets
// applyLanguage run. It starts in observation-room state.
TfrmMain::TfrmMain(TdmData& data, MainWindowFactories windows, QWidget* parent)
    : QMainWindow(parent), m_data(data), m_windows(std::move(windows))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("澄湾"));
    setMinimumSize(962, 700);

    RzPanel1 = new CaptionPanel(this);
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    RzPanel1->setFrameShape(QFrame::StyledPanel);
    auto* bar = new QHBoxLayout(RzPanel1);
    bar->setContentsMargins(6, 4, 6, 4);
    // Each bar button takes focus only by Tab, so a mouse click leaves focus in the active
    // document window.
    const auto button = [this, bar](QPushButton*& b, const char* name, const QString& caption,
                                    QStyle::StandardPixmap icon) {
        b = new QPushButton(caption, RzPanel1);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(standardIcon(icon));
        b->setMinimumHeight(34);
        b->setFocusPolicy(Qt::TabFocus);
        bar->addWidget(b);
    };
    button(btnObservationRoom, "btnObservationRoom", QStringLiteral("病情观察室"),
           QStyle::SP_DesktopIcon);
    button(btnSeePatient, "btnSeePatient", QStringLiteral("就诊"), QStyle::SP_FileDialogNewFolder);
    button(btnTakePic, "btnTakePic", QStringLiteral("图像"), QStyle::SP_DirIcon);
    button(btnFiles, "btnFiles", QStringLiteral("病历"), QStyle::SP_FileIcon);
    button(btnParams, "btnParams", QStringLiteral("系统参数"), QStyle::SP_FileDialogDetailedView);
    button(btnUserMgr, "btnUserMgr", QStringLiteral("用户管理"), QStyle::SP_DirHomeIcon);
    button(btnBasicInfo, "btnBasicInfo", QStringLiteral("基础资料"),
           QStyle::SP_FileDialogContentsView);
    button(btnBackup, "btnBackup", QStringLiteral("数据备份"), QStyle::SP_DriveHDIcon);
    button(btnQuitSystem, "btnQuitSystem", QStringLiteral("退出系统"),
           QStyle::SP_DialogCloseButton);
    bar->addStretch(1);

    RzPanel2 = new CaptionPanel(RzPanel1);
    RzPanel2->setObjectName(QStringLiteral("RzPanel2"));
    auto* helpLayout = new QHBoxLayout(RzPanel2);
    helpLayout->setContentsMargins(0, 0, 0, 0);
    bbHelp = new QPushButton(QStringLiteral("帮助信息"), RzPanel2);
    bbHelp->setObjectName(QStringLiteral("bbHelp"));
    bbHelp->setIcon(standardIcon(QStyle::SP_DialogHelpButton));
    bbHelp->setMinimumHeight(34);
    helpLayout->addWidget(bbHelp);
    bbAbout = new QPushButton(QStringLiteral("关于"), RzPanel2);
    bbAbout->setObjectName(QStringLiteral("bbAbout"));
    bbAbout->setIcon(standardIcon(QStyle::SP_MessageBoxInformation));
    bbAbout->setMinimumHeight(34);
    helpLayout->addWidget(bbAbout);
    bar->addWidget(RzPanel2);

    // btnSeePatient has no clicked handler of its own; pressing it opens this menu of add and
    // find.
    PopupMenu1 = new QMenu(btnSeePatient);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    pmiAddPatient = PopupMenu1->addAction(QStringLiteral("新增病历"));
    pmiAddPatient->setObjectName(QStringLiteral("pmiAddPatient"));
    pmiFindPatient = PopupMenu1->addAction(QStringLiteral("查找病历"));
    pmiFindPatient->setObjectName(QStringLiteral("pmiFindPatient"));
    btnSeePatient->setMenu(PopupMenu1);

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    m_mdi->setBackground(palette().brush(QPalette::Dark));

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(RzPanel1);
    column->addWidget(m_mdi, 1);
    setCentralWidget(central);

    RzStatusBar1 = new QStatusBar(this);
    RzStatusBar1->setObjectName(QStringLiteral("RzStatusBar1"));
    RzStatusPane1 = new QLabel(QStringLiteral("当前用户"), RzStatusBar1);
    RzStatusPane1->setObjectName(QStringLiteral("RzStatusPane1"));
    RzStatusPane2 = new QLabel(RzStatusBar1);
    RzStatusPane2->setObjectName(QStringLiteral("RzStatusPane2"));
    RzStatusPane2->setMinimumWidth(160);
    // Where the data lives: this machine's file or the practice server.
    RzStatusPaneDatabase = new QLabel(RzStatusBar1);
    RzStatusPaneDatabase->setObjectName(QStringLiteral("RzStatusPaneDatabase"));
    RzStatusBar1->addWidget(RzStatusPane1);
    RzStatusBar1->addWidget(RzStatusPane2);
    RzStatusBar1->addPermanentWidget(RzStatusPaneDatabase);
    setStatusBar(RzStatusBar1);

    // Each handler goes through guardedSlot with the lcShell category; the bool from clicked or
    // triggered is dropped.
    const auto slot = [this](void (TfrmMain::*action)()) {
        return guardedSlot(lcShell, [this, action](bool) { (this->*action)(); });
    };
    connect(btnObservationRoom, &QPushButton::clicked, this,
            slot(&TfrmMain::btnObservationRoomClick));
    connect(pmiAddPatient, &QAction::triggered, this, slot(&TfrmMain::pmiAddPatientClick));
    connect(pmiFindPatient, &QAction::triggered, this, slot(&TfrmMain::pmiFindPatientClick));
    connect(btnTakePic, &QPushButton::clicked, this, slot(&TfrmMain::btnTakePicClick));
    connect(btnFiles, &QPushButton::clicked, this, slot(&TfrmMain::btnFilesClick));
    connect(btnParams, &QPushButton::clicked, this, slot(&TfrmMain::btnParamsClick));
    connect(btnUserMgr, &QPushButton::clicked, this, slot(&TfrmMain::btnUserMgrClick));
    connect(btnBasicInfo, &QPushButton::clicked, this, slot(&TfrmMain::btnBasicInfoClick));
    connect(btnBackup, &QPushButton::clicked, this, slot(&TfrmMain::btnBackupClick));
    // Quitting goes through close, so closeEvent's check of the document windows applies to it.
    connect(btnQuitSystem, &QPushButton::clicked, this, &QWidget::close);
    connect(bbHelp, &QPushButton::clicked, this, slot(&TfrmMain::bbHelpClick));
    connect(bbAbout, &QPushButton::clicked, this, slot(&TfrmMain::bbAboutClick));

    // Device notices arrive as the same message the system would send.
    m_usb = new UsbDeviceMonitor(this);
    // Posted rather than handled here, so the notice reaches event later through the queue, like
    // any other window message.
    connect(m_usb, &UsbDeviceMonitor::deviceArrived, this,
            [this] { PostMessage(this, WM_DEVICECHANGE, DBT_DEVICEARRIVAL); });
    connect(m_usb, &UsbDeviceMonitor::deviceRemoved, this,
            [this] { PostMessage(this, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE); });

    guarded(lcShell, [this] { m_data.GetLanguage(); });
    applyLanguage();
    CurrentPatientID = 0;
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::applyLanguage()
{
    // A caption that cannot be read (no language known, say) is reported once; the window keeps
    // the captions it has and stays usable.
    guarded(lcShell, [this] { applyCaptions(); });
    const DatabaseLocation& where = m_data.location();
    RzStatusPaneDatabase->setText(
        where.isServer()
            ? text("shell.main.serverDatabase", m_data.FLanguageIndex).arg(where.serverName())
            : text("shell.main.localDatabase", m_data.FLanguageIndex));
    RzStatusPaneDatabase->setToolTip(where.describe());
}

// The panels and the status bar get their captions from ChangeLanguage by section name. Each keyed
// text then overrides a caption only when it is not empty.
void TfrmMain::applyCaptions()
{
    m_data.ChangeLanguage(RzPanel1, QStringLiteral("Main"), QStringLiteral("Panel"));
    m_data.ChangeLanguage(RzPanel2, QStringLiteral("Main"), QStringLiteral("Panel1"));
    m_data.ChangeLanguage(RzStatusBar1, QStringLiteral("Main"), QStringLiteral("Status"));
    m_data.SetFormName(this, QStringLiteral("Main"));
    // In a language other than Chinese and English the captions stay as they are.
    const int lang = m_data.FLanguageIndex;
    if (const QString title = text("shell.main.title", lang); !title.isEmpty())
        setWindowTitle(title);
    const auto caption = [lang](auto* widget, const char* name) {
        if (const QString t = text(name, lang); !t.isEmpty())
            widget->setText(t);
    };
    caption(pmiAddPatient, "shell.main.addPatient");
    caption(pmiFindPatient, "shell.main.findPatient");
    caption(btnQuitSystem, "shell.main.quit");
    caption(btnObservationRoom, "shell.main.observationRoom");
    caption(bbHelp, "shell.main.help");
    caption(bbAbout, "shell.main.about");
    caption(btnBackup, "shell.main.backup");
}

void TfrmMain::showDocument(QWidget* window)
{
    // A window already added to the MDI area has a QMdiSubWindow parent; any other window is
    // wrapped here.
    auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    if (!sub) {
        sub = m_mdi->addSubWindow(window);
        // Both the sub window and the document are set to delete on close, so closing one frees it
        // instead of hiding it.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    sub->showMaximized();
    m_mdi->setActiveSubWindow(sub);
}

void TfrmMain::destroyDocument(QWidget* window)
{
    // At once and without the window's close check: unsaved edits are dropped.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        delete sub;
    else
        delete window;
}

void TfrmMain::plainSelectRecordMessage()
{
    if (const QString message = text("shell.main.selectRecord", m_data.FLanguageIndex);
        !message.isEmpty())
        ShowMessage(message);
}

void TfrmMain::btnObservationRoomClick()
{
    // Entering the observation room drops any open record, then shows the archive for patient 0,
    // reusing it or creating one.
    if (QWidget* record = FindFormByClassName(QLatin1String(kRecordClass)))
        destroyDocument(record);
    CurrentPatientID = 0;
    if (QWidget* archive = FindFormByClassName(QLatin1String(kArchiveClass))) {
        if (auto* a = dynamic_cast<ImageArchiveWindow*>(archive))
            a->ShowThisPatientImages(0, 5);
        showDocument(archive);
    } else if (m_windows.createTakePicture) {
        if (QWidget* w = m_windows.createTakePicture(0))
            showDocument(w);
    }
}

// Without an archive open, a new record is started: the open record is re-initialised with -10, or
// a new one is opened with no images. With an archive open, the record is dropped and a new one is
// started; in observation-room mode with images selected, the images are attached to it only after
// confirmation. If that confirmation is declined, nothing opens and CurrentPatientID is left as it
// was.
void TfrmMain::pmiAddPatientClick()
{
    QWidget* archive = FindFormByClassName(QLatin1String(kArchiveClass));
    QWidget* record = FindFormByClassName(QLatin1String(kRecordClass));
    const auto openNew = [this](const QString& selected) {
        CurrentPatientID = -10;
        if (m_windows.createSeeOnePatient) {
            if (QWidget* w = m_windows.createSeeOnePatient(-10, selected))
                showDocument(w);
        }
    };
    if (!archive) {
        CurrentPatientID = -10;
        if (record) {
            if (auto* r = dynamic_cast<PatientRecordWindow*>(record))
                r->InitPatientData(-10);
            showDocument(record);
        } else {
            openNew(QString());
        }
        return;
    }
    if (record)
        destroyDocument(record);
    FStrSelectedImage.clear();
    // The archive fills the mode flag and the selection; both are read only after this call.
    if (auto* a = dynamic_cast<ImageArchiveWindow*>(archive))
        a->GetSelectedImages_ObservationRoom(FIsObservartionRoomMode, FStrSelectedImage);
    if (FIsObservartionRoomMode && !FStrSelectedImage.isEmpty()) {
        if (ConfirmInfo(text("shell.main.associateImages", m_data.FLanguageIndex)))
            openNew(FStrSelectedImage);
        return;
    }
    openNew(QString());
}

void TfrmMain::pmiFindPatientClick()
{
    if (!m_windows.runFindBook)
        return;
    // -1 means the search ended without a choice; anything else becomes the current patient.
    const int found = m_windows.runFindBook();
    if (found == -1)
        return;
    CurrentPatientID = found;
    if (QWidget* archive = FindFormByClassName(QLatin1String(kArchiveClass))) {
        if (auto* a = dynamic_cast<ImageArchiveWindow*>(archive))
            a->ShowThisPatientImages(CurrentPatientID, 5);
        showDocument(archive);
    } else if (m_windows.createTakePicture) {
        if (QWidget* w = m_windows.createTakePicture(CurrentPatientID))
            showDocument(w);
    }
}

void TfrmMain::btnTakePicClick()
{
    // An open archive is shown for the current patient, whatever its ID. With no archive, a
    // positive ID opens one, a negative ID asks for a record to be selected, and 0 does nothing.
    if (QWidget* archive = FindFormByClassName(QLatin1String(kArchiveClass))) {
        if (auto* a = dynamic_cast<ImageArchiveWindow*>(archive))
            a->ShowThisPatientImages(CurrentPatientID, 0);
        showDocument(archive);
    } else if (CurrentPatientID > 0) {
        if (m_windows.createTakePicture) {
            if (QWidget* w = m_windows.createTakePicture(CurrentPatientID))
                showDocument(w);
        }
    } else if (CurrentPatientID < 0) {
        plainSelectRecordMessage();
    }
}

void TfrmMain::btnFilesClick()
{
    // An open record window is re-initialised with the current ID even when that ID is 0 or
    // negative. With none open, a positive ID opens one, 0 explains that the observation room has
    // no record, and a negative ID asks for a selection.
    if (QWidget* record = FindFormByClassName(QLatin1String(kRecordClass))) {
        if (auto* r = dynamic_cast<PatientRecordWindow*>(record))
            r->InitPatientData(CurrentPatientID);
        showDocument(record);
    } else if (CurrentPatientID > 0) {
        if (m_windows.createSeeOnePatient) {
            if (QWidget* w = m_windows.createSeeOnePatient(CurrentPatientID, QString()))
                showDocument(w);
        }
    } else if (CurrentPatientID == 0) {
        ShowInfo(text("shell.main.noRecordInObservationRoom", m_data.FLanguageIndex));
    } else {
        plainSelectRecordMessage();
    }
}

void TfrmMain::btnBasicInfoClick()
{
    if (m_windows.runBasicInfo)
        m_windows.runBasicInfo();
    // After the dictionary window returns, any open record is sent WM_DICTIONARY_CHANGED
    // synchronously.
    if (QWidget* record = FindFormByClassName(QLatin1String(kRecordClass)))
        SendMessage(record, WM_DICTIONARY_CHANGED);
}

void TfrmMain::btnBackupClick()
{
    if (!m_windows.runBackup)
        return;
    // A non-empty result is the restored database file that is waiting to replace the current one.
    const QString restored = m_windows.runBackup();
    if (restored.isEmpty())
        return;
    // A window that refuses to close (unsaved changes kept) keeps the current database.
    if (!close()) {
        // The restored file is deleted so it cannot be swapped in later by mistake.
        QFile::remove(restored);
        ShowInfo(text("shell.backup.notClosed", m_data.FLanguageIndex));
        return;
    }
    // Emitted only after this window has closed successfully.
    emit restartRequested(restored);
}

bool TfrmMain::currentUserIsAdmin() const
{
    // Read now, not remembered from the login: the flag is the database's word.
    const QVariant flag =
        m_data.GetScular(QStringLiteral("select FIsAdmin from t_user where FInterID=? and FUse=1"),
                         {m_data.FUserInterID});
    // No in-use row for the user gives NULL, which counts as not an administrator.
    return !flag.isNull() && flag.toInt() == 1;
}

void TfrmMain::btnUserMgrClick()
{
    // The user window creates accounts and sets any account's password.
    if (!currentUserIsAdmin()) {
        ShowInfo(text("shell.main.adminOnly", m_data.FLanguageIndex));
        return;
    }
    if (m_windows.runUser)
        m_windows.runUser();
}

void TfrmMain::btnParamsClick()
{
    {
        TfrmSysSetting setting(m_data);
        setting.exec();
    }
    setApplicationTitleAfterSetting(m_data.FLanguageIndex);
}

void TfrmMain::setApplicationTitleAfterSetting(int languageIndex)
{
    if (const QString title = text("shell.main.titleAfterSetting", languageIndex); !title.isEmpty())
        setApplicationTitle(title);
}

void TfrmMain::bbHelpClick()
{
    const QString program = QCoreApplication::applicationDirPath();
    // A help file put beside the program still wins over the manual that comes with it.
    const QString chm = QDir(program).filePath(QStringLiteral("help.chm"));
    // manualPage may return an empty path, and then nothing is opened.
    const QString page = QFileInfo::exists(chm) ? chm : manualPage(m_data.FLanguageIndex, program);
    if (!page.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(page));
}

// Fills the about text with the version, the database's description and its folder (for a file) or
// server name.
QString TfrmMain::aboutText() const
{
    const int lang = m_data.FLanguageIndex;
    const DatabaseLocation& where = m_data.location();
    const QString database =
        where.isServer()
            ? text("shell.about.server", lang).arg(where.serverName(), where.database)
            : text("shell.about.embedded", lang).arg(QFileInfo(where.database).fileName());
    const QString place =
        where.isServer() ? where.serverName() : QFileInfo(where.database).absolutePath();
    return text("shell.about.text", lang)
        .arg(QStringLiteral(QB_VERSION), database, QDir::toNativeSeparators(place));
}

void TfrmMain::bbAboutClick()
{
    ShowInfo(aboutText());
}

// Program-defined message numbers are compared with the event type. Each is run under guarded and
// reported as handled even if its action threw. WM_LANGUAGE_CHANGED calls applyLanguage directly,
// since that method guards its own caption step.
bool TfrmMain::event(QEvent* e)
{
    const auto handled = [](auto&& action) {
        guarded(lcShell, action);
        return true;
    };
    switch (int(e->type())) {
    case WM_LANGUAGE_CHANGED:
        applyLanguage();
        return true;
    case WM_SHOW_IMAGE_ARCHIVE:
        return handled([this] { btnTakePicClick(); });
    case WM_FIND_PATIENT:
        return handled([this] { pmiFindPatientClick(); });
    case WM_DLL_TEXT: {
        const auto* m = static_cast<MessageEvent*>(e);
        return handled([m] { ShowMessage(m->text1 + QLatin1Char(':') + m->text2); });
    }
    case WM_DEVICECHANGE: {
        // Chinese in either language.
        const auto* m = static_cast<MessageEvent*>(e);
        return handled([m] {
            if (m->wParam == DBT_DEVICEREMOVECOMPLETE)
                ShowMessage(QStringLiteral("拔出USB 设备"));
            else if (m->wParam == DBT_DEVICEARRIVAL)
                ShowMessage(QStringLiteral("插入USB 设备"));
        });
    }
    default:
        return QMainWindow::event(e);
    }
}

void TfrmMain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // The status name and the observation room are set up only on the first show, not when the
    // window is shown again after being minimised.
    if (m_shown)
        return;
    m_shown = true;
    RzStatusPane2->setText(m_data.FUserName);
    guarded(lcShell, [this] { btnObservationRoomClick(); });
}

void TfrmMain::closeEvent(QCloseEvent* e)
{
    // Each document window runs its own close check first; one that refuses keeps us open, and
    // so does a check that failed.
    if (!guarded(lcShell, [this] { m_mdi->closeAllSubWindows(); }) ||
        !m_mdi->subWindowList().isEmpty()) {
        // Ignoring the event keeps the main window open with its remaining documents.
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
}
