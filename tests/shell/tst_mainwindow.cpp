/*
 * Tests the frame window TfrmMain with document windows of this file that record what they are
 * asked. init() builds a fresh database and data module before each test and fills
 * MainWindowFactories with lambdas that create TfrmTakePicture and TfrmSeeOnePatient objects, keep
 * them in m_archives and m_records, and return m_findResult for the find dialog; cleanup()
 * destroys the module and the box recorder. Tests set the global CurrentPatientID, press buttons,
 * call click handlers or send window messages, then check the boxes, the windows made and the
 * calls they got. UrlCatcher catches file URLs, so help can be tested without any viewer starting.
 */
#include "appstate.h"
#include "dmdata.h"
#include "imagearchivewindow.h"
#include "mainwindow.h"
#include "patientrecordwindow.h"
#include "syssetting.h"
#include "testutils.h"
#include "windowmessages.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <memory>

// Catches what the program opens with QDesktopServices.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Registers this object as the handler for file URLs while it lives; QDesktopServices then
    // calls the slot open by name instead of starting a program, and the destructor removes the
    // handler.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// Stand-ins for the document windows that other parts of the program provide; they record
// what the main window asks of them.
class TfrmTakePicture : public QWidget, public ImageArchiveWindow
{
    Q_OBJECT
public:
    explicit TfrmTakePicture(int patient) : patient(patient) {}
    // Each call is kept as (patient, position), e.g. (42, 0) from the image button and (0, 5)
    // after the observation room.
    void ShowThisPatientImages(int patientId, int positionIndex) override
    {
        shown << QPair<int, int>(patientId, positionIndex);
    }
    void GetSelectedImages_ObservationRoom(bool& mode, QString& selected) override
    {
        // Reports observation-room mode while the global CurrentPatientID is 0 and returns
        // whatever the test put in marked as the selection.
        mode = CurrentPatientID == 0;
        selected = marked;
    }
    int patient;
    QString marked;
    QList<QPair<int, int>> shown;
};

class TfrmSeeOnePatient : public QWidget, public PatientRecordWindow
{
    Q_OBJECT
public:
    TfrmSeeOnePatient(int patient, QString selected)
        : patient(patient), selected(std::move(selected))
    {
    }
    // Only records the id, so tests can count how often a window was initialised.
    void InitPatientData(int patientId) override { inits << patientId; }
    int patient;
    QString selected;
    QList<int> inits;
    int closeChecks = 0;
    bool refuseClose = false;
    int dictionaryReloads = 0;
    int languageChanges = 0;

protected:
    // Counts each close request and refuses it while refuseClose is set, which
    // closingRunsDocumentChecks uses to keep the frame open.
    void closeEvent(QCloseEvent* e) override
    {
        ++closeChecks;
        if (refuseClose)
            e->ignore();
    }
    // Counts the two custom notices by event type, so a notice is counted only if it reaches
    // event() with that number.
    bool event(QEvent* e) override
    {
        if (int(e->type()) == WM_DICTIONARY_CHANGED)
            ++dictionaryReloads;
        if (int(e->type()) == WM_LANGUAGE_CHANGED)
            ++languageChanges;
        return QWidget::event(e);
    }
};

// Windows of the language list that count the notices they get.
class TfrmFindBook : public QWidget
{
    Q_OBJECT
public:
    int languageChanges = 0;

protected:
    bool event(QEvent* e) override
    {
        if (int(e->type()) == WM_LANGUAGE_CHANGED)
            ++languageChanges;
        return QWidget::event(e);
    }
};

class TestMainWindow : public QObject
{
    Q_OBJECT
private:
    // One temporary directory for the whole test object; init() makes a fresh database in it
    // before each test.
    QTemporaryDir m_dir;
    std::unique_ptr<AnsweringPresenter> m_boxes;
    std::unique_ptr<TdmData> m_dm;
    // Filled by init() and handed to TfrmMain at construction; tests that need another entry set
    // it before building the frame.
    MainWindowFactories m_windows;
    // QPointer, so a window that TfrmMain deletes reads as null; archive() and record() return the
    // latest one, which may therefore be null.
    QList<QPointer<TfrmTakePicture>> m_archives;
    QList<QPointer<TfrmSeeOnePatient>> m_records;
    // What runFindBook returns; findPatient shows that -1 leaves the patient unchanged.
    int m_findResult = -1;

    // A failed QVERIFY returns from this helper only, skipping GetLanguage; the caller's caption
    // checks then fail.
    void setLanguage(int index)
    {
        QVERIFY(m_dm->ExcSQL("update t_sys set FValue=? where FCatalog='common' and "
                             "FKey='language'",
                             {QString::number(index)}));
        m_dm->GetLanguage();
    }
    // Showing the frame creates the observation archive; tests that need no archive build TfrmMain
    // on the stack and never show it.
    std::unique_ptr<TfrmMain> shownMain()
    {
        auto w = std::make_unique<TfrmMain>(*m_dm, m_windows);
        w->show();
        return w;
    }
    TfrmTakePicture* archive() const { return m_archives.isEmpty() ? nullptr : m_archives.last(); }
    TfrmSeeOnePatient* record() const { return m_records.isEmpty() ? nullptr : m_records.last(); }
    template <class T> static T* child(QWidget* w, const char* name)
    {
        return w->findChild<T*>(QString::fromLatin1(name));
    }

private slots:
    void init()
    {
        m_boxes = std::make_unique<AnsweringPresenter>();
        m_dm = std::make_unique<TdmData>(freshDatabase(m_dir));
        m_dm->FUserName = QStringLiteral("张医生");
        m_archives.clear();
        m_records.clear();
        m_findResult = -1;
        // CurrentPatientID is global and survives a test, so it is reset to -1;
        // startsInObservationRoom checks that the frame's constructor turns it to 0.
        CurrentPatientID = -1;
        MainWindowFactories& r = m_windows;
        // Clears entries a previous test set, such as runBasicInfo or runUser, before the two
        // factories and the find result are set again.
        r = {};
        r.createTakePicture = [this](int id) {
            auto* w = new TfrmTakePicture(id);
            m_archives << w;
            return w;
        };
        r.createSeeOnePatient = [this](int id, const QString& selected) {
            auto* w = new TfrmSeeOnePatient(id, selected);
            m_records << w;
            return w;
        };
        r.runFindBook = [this] { return m_findResult; };
    }
    void cleanup()
    {
        m_dm.reset();
        m_boxes.reset();
    }

    void startsInObservationRoom()
    {
        QCOMPARE(CurrentPatientID, -1);
        TfrmMain w(*m_dm, m_windows);
        // The constructor switches to the observation room, but the archive is created only when
        // the frame is shown.
        QCOMPARE(CurrentPatientID, 0);
        QVERIFY(m_archives.isEmpty());
        w.show();
        QVERIFY(archive());
        QCOMPARE(archive()->patient, 0);
        QCOMPARE(child<QLabel>(&w, "RzStatusPane2")->text(), QStringLiteral("张医生"));
        // The archive is the only subwindow and opens maximised.
        QCOMPARE(w.mdiArea()->subWindowList().size(), 1);
        QVERIFY(w.mdiArea()->subWindowList().first()->isMaximized());
        QVERIFY(m_boxes->shown.isEmpty());
    }

    // The status bar says where the data lives, in the user's language.
    void statusShowsWhereTheDataLives_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("shown"); // %1: the server's name
        QTest::newRow("local, Chinese") << 1 << false << "本机数据库";
        QTest::newRow("local, English") << 2 << false << "Local database";
        QTest::newRow("server, Chinese") << 1 << true << "服务器 %1";
        QTest::newRow("server, English") << 2 << true << "Server %1";
    }
    void statusShowsWhereTheDataLives()
    {
        QFETCH(int, language);
        QFETCH(bool, server);
        QFETCH(QString, shown);
        // A PrivateServer provides a server location and m_dm is replaced by a module connected to
        // it; as a member, m_dm would outlive the local server, so it is reset at the end.
        std::unique_ptr<PrivateServer> practice;
        if (server) {
            practice = std::make_unique<PrivateServer>();
            m_dm = std::make_unique<TdmData>(practice->location());
            QVERIFY(m_dm->isConnected());
            // %1 becomes the server name of the location.
            shown = shown.arg(practice->location().serverName());
        }
        setLanguage(language);
        const auto w = shownMain();
        QCOMPARE(child<QLabel>(w.get(), "RzStatusPaneDatabase")->text(), shown);
        QVERIFY(m_boxes->shown.isEmpty());
        m_dm.reset(); // before its server goes
    }

    void captions_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("takePicture");
        QTest::addColumn<QString>("observation");
        QTest::addColumn<QString>("findItem");
        QTest::addColumn<QString>("statusCaption");
        QTest::newRow("Chinese") << 1 << "鹊岭"
                                 << "图像"
                                 << "病情观察室"
                                 << "查找病历"
                                 << "当前用户";
        QTest::newRow("English") << 2 << "Quillbrook"
                                 << "Images"
                                 << "Observation"
                                 << "Find  Patient record"
                                 << "Current user";
    }
    void captions()
    {
        QFETCH(int, language);
        setLanguage(language);
        TfrmMain w(*m_dm, m_windows);
        // QTEST takes the expected value from the column of that name in the current data row.
        QTEST(w.windowTitle(), "title");
        QTEST(child<QPushButton>(&w, "btnTakePic")->text(), "takePicture");
        QTEST(child<QPushButton>(&w, "btnObservationRoom")->text(), "observation");
        // The find item is the second action of PopupMenu1; the English text keeps its two blanks
        // and is compared exactly.
        QTEST(child<QMenu>(&w, "PopupMenu1")->actions().at(1)->text(), "findItem");
        QTEST(child<QLabel>(&w, "RzStatusPane1")->text(), "statusCaption");
    }

    // The image button by CurrentPatientID, with the archive closed.
    void imageButtonWithoutArchive_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("patient");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("opens");
        // -1 (nothing chosen) and -10 (a new record, as pmiAddPatientClick sets) both ask for a
        // record; 0, the observation room, does nothing without an archive; a patient id opens one
        // for that patient.
        QTest::newRow("none") << 1 << -1 << QStringList{"请选择一份病例"} << false;
        QTest::newRow("none, English")
            << 2 << -1 << QStringList{"Please select one medical records"} << false;
        QTest::newRow("new record") << 1 << -10 << QStringList{"请选择一份病例"} << false;
        QTest::newRow("observation room") << 1 << 0 << QStringList{} << false;
        QTest::newRow("patient") << 1 << 42 << QStringList{} << true;
    }
    void imageButtonWithoutArchive()
    {
        QFETCH(int, language);
        QFETCH(int, patient);
        QFETCH(QStringList, messages);
        QFETCH(bool, opens);
        setLanguage(language);
        TfrmMain w(*m_dm, m_windows); // not shown: no archive yet
        CurrentPatientID = patient;
        child<QPushButton>(&w, "btnTakePic")->click();
        QCOMPARE(m_boxes->texts(), messages);
        // Each box of the image button is Plain.
        for (const MessageRequest& r : m_boxes->shown)
            QCOMPARE(r.kind, MessageRequest::Plain);
        QCOMPARE(archive() != nullptr, opens);
        if (opens)
            QCOMPARE(archive()->patient, patient);
    }

    void imageButtonReusesArchive()
    {
        auto w = shownMain();
        CurrentPatientID = 42;
        // The archive made on show is reused: one factory call, and patient 42 is shown at
        // position 0; WM_SHOW_IMAGE_ARCHIVE adds a second show to the same window.
        child<QPushButton>(w.get(), "btnTakePic")->click();
        QCOMPARE(m_archives.size(), 1);
        QCOMPARE(archive()->shown.last(), (QPair<int, int>(42, 0)));
        SendMessage(w.get(), WM_SHOW_IMAGE_ARCHIVE);
        QCOMPARE(archive()->shown.size(), 2);
    }

    void recordButton_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("patient");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("kind");
        QTest::newRow("observation room")
            << 1 << 0 << "病情观察室模式无法打开病历档案！" << int(MessageRequest::Info);
        QTest::newRow("observation room, English")
            << 2 << 0 << "No medical record will show in Condition observation room mode  ！"
            << int(MessageRequest::Info);
        QTest::newRow("none") << 1 << -1 << "请选择一份病例" << int(MessageRequest::Plain);
        // -1 as kind marks the row with no box; the observation room gives Info and no patient
        // gives Plain.
        QTest::newRow("patient") << 1 << 7 << "" << -1;
    }
    void recordButton()
    {
        QFETCH(int, language);
        QFETCH(int, patient);
        QFETCH(QString, message);
        QFETCH(int, kind);
        setLanguage(language);
        TfrmMain w(*m_dm, m_windows);
        CurrentPatientID = patient;
        child<QPushButton>(&w, "btnFiles")->click();
        if (message.isEmpty()) {
            QVERIFY(m_boxes->shown.isEmpty());
            QVERIFY(record());
            QCOMPARE(record()->patient, patient);
            // A second press reuses the open record window.
            child<QPushButton>(&w, "btnFiles")->click();
            QCOMPARE(m_records.size(), 1);
            // After both presses inits holds the patient just once.
            QCOMPARE(record()->inits, QList<int>{patient});
        } else {
            QCOMPARE(m_boxes->texts(), QStringList{message});
            QCOMPARE(int(m_boxes->shown[0].kind), kind);
            QVERIFY(!record());
        }
    }

    // The observation room drops an open record at once, unsaved edits and all.
    void observationRoomDropsRecordWithoutAsking()
    {
        auto w = shownMain();
        CurrentPatientID = 7;
        child<QPushButton>(w.get(), "btnFiles")->click();
        QPointer<TfrmSeeOnePatient> rec = record();
        QVERIFY(rec);
        child<QPushButton>(w.get(), "btnObservationRoom")->click();
        // The record window is gone without any close check, so the QPointer reads null; patient 0
        // is then shown at position 5 in the one archive.
        QVERIFY(!rec);
        QCOMPARE(CurrentPatientID, 0);
        QCOMPARE(m_archives.size(), 1);
        QCOMPARE(archive()->shown.last(), (QPair<int, int>(0, 5)));
    }

    void newRecordWithoutArchive()
    {
        TfrmMain w(*m_dm, m_windows);
        w.pmiAddPatientClick();
        // -10 is the patient id of a new record.
        QCOMPARE(CurrentPatientID, -10);
        QVERIFY(record());
        QCOMPARE(record()->patient, -10);
        w.pmiAddPatientClick(); // the open record is reset, not doubled
        QCOMPARE(m_records.size(), 1);
        QCOMPARE(record()->inits, QList<int>{-10});
    }

    void newRecordWithMarkedObservationPictures_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void newRecordWithMarkedObservationPictures()
    {
        QFETCH(bool, answer);
        auto w = shownMain();
        archive()->marked = QStringLiteral("3,5");
        // A record window open before is dropped either way.
        CurrentPatientID = 9;
        w->btnFilesClick();
        QPointer<TfrmSeeOnePatient> before = record();
        QVERIFY(before);
        // Back in the observation room with pictures marked in the archive, adding a record first
        // asks whether to link them.
        CurrentPatientID = 0;
        // The presenter answers the confirm box with the queued answer.
        m_boxes->answers = {answer ? QMessageBox::Yes : QMessageBox::No};
        w->pmiAddPatientClick();
        QCOMPARE(m_boxes->texts(), QStringList{"是否将病情观察室中选定的影像与新增的病历关联？"});
        QCOMPARE(m_boxes->shown[0].kind, MessageRequest::ConfirmInfo);
        // Either way the frame keeps the archive's selection "3,5" and is in observation mode.
        QCOMPARE(w->FStrSelectedImage, QStringLiteral("3,5"));
        QVERIFY(w->FIsObservartionRoomMode);
        QVERIFY(!before);
        // Yes creates a second record window for -10 carrying "3,5"; No leaves the patient at 0
        // and creates none.
        if (answer) {
            QCOMPARE(CurrentPatientID, -10);
            QCOMPARE(m_records.size(), 2);
            QCOMPARE(record()->patient, -10);
            QCOMPARE(record()->selected, QStringLiteral("3,5"));
        } else {
            QCOMPARE(CurrentPatientID, 0);
            QCOMPARE(m_records.size(), 1);
        }
    }

    void findPatient()
    {
        auto w = shownMain();
        m_findResult = -1;
        // A find result of -1 leaves CurrentPatientID at 0 and shows nothing; 12 is then shown at
        // position 5 in the existing archive, with no new archive.
        SendMessage(w.get(), WM_FIND_PATIENT);
        QCOMPARE(CurrentPatientID, 0);
        QVERIFY(archive()->shown.isEmpty());
        m_findResult = 12;
        w->pmiFindPatientClick();
        QCOMPARE(CurrentPatientID, 12);
        QCOMPARE(archive()->shown.last(), (QPair<int, int>(12, 5)));
        QCOMPARE(m_archives.size(), 1);
    }

    void outsideMessages_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("message");
        QTest::addColumn<qlonglong>("wParam");
        QTest::addColumn<QStringList>("shown");
        // WM_DLL_TEXT shows its two text arguments joined by a colon, "模块:完成" from the strings
        // outsideMessages sends.
        QTest::newRow("text") << 1 << int(WM_DLL_TEXT) << 0ll << QStringList{"模块:完成"};
        // The USB notices stay in Chinese in the English rows; any other device change, wParam 7,
        // shows nothing.
        QTest::newRow("arrival") << 2 << int(WM_DEVICECHANGE) << DBT_DEVICEARRIVAL
                                 << QStringList{"插入USB 设备"};
        QTest::newRow("removal") << 2 << int(WM_DEVICECHANGE) << DBT_DEVICEREMOVECOMPLETE
                                 << QStringList{"拔出USB 设备"};
        QTest::newRow("other change") << 1 << int(WM_DEVICECHANGE) << 7ll << QStringList{};
    }
    void outsideMessages()
    {
        QFETCH(int, language);
        QFETCH(int, message);
        QFETCH(qlonglong, wParam);
        QFETCH(QStringList, shown);
        setLanguage(language);
        TfrmMain w(*m_dm, m_windows);
        SendMessage(&w, message, wParam, QStringLiteral("模块"), QStringLiteral("完成"));
        QCOMPARE(m_boxes->texts(), shown);
        for (const MessageRequest& r : m_boxes->shown)
            QCOMPARE(r.kind, MessageRequest::Plain);
    }

    void dictionariesTellTheRecordWindow()
    {
        int opened = 0;
        // The first press, with no record window open, only runs the dictionary window; after a
        // record window is opened, a press also sends it WM_DICTIONARY_CHANGED, counted once.
        m_windows.runBasicInfo = [&opened] { ++opened; };
        auto w = shownMain();
        w->btnBasicInfoClick();
        QCOMPARE(opened, 1);
        CurrentPatientID = 3;
        w->btnFilesClick();
        w->btnBasicInfoClick();
        QCOMPARE(record()->dictionaryReloads, 1);
    }

    // Switching to English re-captions each open listed window once, the main window included.
    void languageWindowNotifiesOpenWindows()
    {
        auto w = shownMain();
        CurrentPatientID = 3;
        w->btnFilesClick();
        TfrmFindBook first, second;
        first.show();
        second.show();
        // The settings dialog runs modally inside the btnParams click, so this zero timer acts on
        // it once the event loop runs: index 0 must be current, index 1 is chosen, and activated
        // is emitted because setCurrentIndex does not emit it.
        QTimer::singleShot(0, [] {
            auto* dlg = qobject_cast<TfrmSysSetting*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            auto* combo = dlg->findChild<QComboBox*>("RzDBComboBox1");
            QCOMPARE(combo->currentIndex(), 0);
            combo->setCurrentIndex(1);
            emit combo->activated(1);
            dlg->findChild<QPushButton*>("btnYes")->click();
        });
        child<QPushButton>(w.get(), "btnParams")->click();
        // The choice is in force and stored: index 1 in the dialog becomes language 2 in the
        // module and in t_sys.
        QCOMPARE(m_dm->FLanguageIndex, 2);
        QCOMPARE(m_dm->GetScular("select FValue from t_sys where FKey='language'").toString(),
                 QStringLiteral("2"));
        // Of the two open TfrmFindBook windows only first is counted; the record window gets one
        // notice.
        QCOMPARE(first.languageChanges, 1);
        QCOMPARE(second.languageChanges, 0);
        QCOMPARE(record()->languageChanges, 1);
        QCOMPARE(child<QPushButton>(w.get(), "btnTakePic")->text(), QStringLiteral("Images"));
        // The application title ends with a blank, and the display name falls back to the
        // application name.
        QCOMPARE(applicationTitle(), QStringLiteral("Quillbrook "));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());

        // The same choice again stores the row but tells nobody.
        QTimer::singleShot(0, [] {
            QApplication::activeModalWidget()->findChild<QPushButton*>("btnYes")->click();
        });
        w->btnParamsClick();
        QCOMPARE(first.languageChanges, 1);
        QCOMPARE(record()->languageChanges, 1);
    }

    void settingWindowCaptions()
    {
        setLanguage(2);
        TfrmSysSetting s(*m_dm);
        QCOMPARE(s.windowTitle(), QStringLiteral("Select Language"));
        QCOMPARE(s.findChild<QPushButton*>("btnYes")->text(), QStringLiteral("OK"));
        // Stored language 2 shows as combo index 1, and FOldLanguageIndex holds the stored value.
        QCOMPARE(s.findChild<QComboBox*>("RzDBComboBox1")->currentIndex(), 1);
        QCOMPARE(s.FOldLanguageIndex, 2);
    }

    // Closing the frame lets each document window check first; a refusal keeps it open.
    void closingRunsDocumentChecks()
    {
        auto w = shownMain();
        CurrentPatientID = 4;
        w->btnFilesClick();
        QPointer<TfrmSeeOnePatient> rec = record();
        rec->refuseClose = true;
        // close() returns false while the record refuses, and the frame stays visible; each
        // attempt asks the record once.
        QVERIFY(!w->close());
        QCOMPARE(rec->closeChecks, 1);
        QVERIFY(w->isVisible());
        rec->refuseClose = false;
        QVERIFY(w->close());
        QCOMPARE(rec->closeChecks, 2);
    }

    // Without a known language no caption can be read. Each window reports that once and keeps
    // its design captions; nothing escapes, and the language can still be chosen.
    void captionsWithoutALanguage_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("canChoose");
        QTest::newRow("row missing")
            << "delete from t_sys where FCatalog='common' and FKey='language'" << false;
        QTest::newRow("another value")
            << "update t_sys set FValue='3' where FCatalog='common' and FKey='language'" << true;
    }
    void captionsWithoutALanguage()
    {
        QFETCH(QString, change);
        QFETCH(bool, canChoose);
        QVERIFY(m_dm->ExcSQL(change));
        // As at a start: the data module reads the setting when it is made.
        const QString path = m_dm->databasePath();
        m_dm.reset();
        m_dm = std::make_unique<TdmData>(path);
        // The module has no language, yet no box has been shown: the failure only appears when a
        // window reads its captions.
        QCOMPARE(m_dm->FLanguage, QString());
        QVERIFY(m_boxes->shown.isEmpty());

        std::unique_ptr<TfrmMain> w;
        // Built in a try block, so an escaping exception fails the test instead of ending the run.
        try {
            w = shownMain();
        } catch (...) {
            QFAIL("the main window let its caption failure escape");
        }
        // Exactly one Exception box, the design captions kept, and the archive still made.
        QCOMPARE(m_boxes->shown.size(), 1);
        QCOMPARE(m_boxes->shown[0].kind, MessageRequest::Exception);
        QCOMPARE(w->windowTitle(), QStringLiteral("澄湾"));
        QCOMPARE(child<QPushButton>(w.get(), "btnTakePic")->text(), QStringLiteral("图像"));
        QCOMPARE(child<QPushButton>(w.get(), "bbHelp")->text(), QStringLiteral("帮助信息"));
        QCOMPARE(child<QLabel>(w.get(), "RzStatusPane1")->text(), QStringLiteral("当前用户"));
        QVERIFY(archive()); // the rest of the start went on

        // The language window opens (with its own single report and design captions).
        QString title;
        // The dialog has no current language, index -1; where the row holds 3 a choice can be
        // stored, where the row is missing only Close is pressed.
        QTimer::singleShot(0, [&title, canChoose] {
            auto* dlg = qobject_cast<TfrmSysSetting*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            title = dlg->windowTitle();
            auto* combo = dlg->findChild<QComboBox*>("RzDBComboBox1");
            QCOMPARE(combo->currentIndex(), -1);
            if (canChoose) {
                combo->setCurrentIndex(1);
                emit combo->activated(1);
                dlg->findChild<QPushButton*>("btnYes")->click();
            } else {
                dlg->findChild<QPushButton*>("btnClose")->click();
            }
        });
        child<QPushButton>(w.get(), "btnParams")->click();
        QCOMPARE(title, QStringLiteral("选择"));
        // The dialog reports its own caption failure once, making two boxes in all.
        QCOMPARE(m_boxes->shown.size(), 2);
        QCOMPARE(m_boxes->shown[1].kind, MessageRequest::Exception);
        // Where a language could be stored, it is in force at once.
        QCOMPARE(m_dm->FLanguageIndex, canChoose ? 2 : 0);
        QCOMPARE(child<QPushButton>(w.get(), "btnTakePic")->text(),
                 canChoose ? QStringLiteral("Images") : QStringLiteral("图像"));
        // Applying English after the choice shows no further box.
        QCOMPARE(m_boxes->shown.size(), 2);
    }

    // The user window can create accounts and set any password: the administrator's only.
    void userManagementOnlyForTheAdministrator_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("user");
        QTest::addColumn<QString>("message"); // empty: the window opens
        QTest::newRow("administrator") << 1 << 1 << "";
        QTest::newRow("administrator, English") << 2 << 1 << "";
        QTest::newRow("ordinary user") << 1 << 2 << "只有系统管理员才能管理用户！";
        QTest::newRow("ordinary user, English")
            << 2 << 2 << "Only the administrator can manage users.";
        QTest::newRow("nobody logged in") << 1 << 0 << "只有系统管理员才能管理用户！";
    }
    void userManagementOnlyForTheAdministrator()
    {
        QFETCH(int, language);
        QFETCH(int, user);
        QFETCH(QString, message);
        setLanguage(language);
        // Account 2 is an ordinary user (FIsAdmin 0); user 0 means nobody is logged in.
        QVERIFY(m_dm->ExcSQL(
            QStringLiteral("insert into t_user (FInterID, FAccount, FName, FPsw, FIsAdmin, FUse) "
                           "values (2, 'li', ?, 'pw', 0, 1)"),
            {QStringLiteral("李医生")}));
        m_dm->FUserInterID = user;
        int opened = 0;
        m_windows.runUser = [&opened] { ++opened; };
        TfrmMain w(*m_dm, m_windows);
        child<QPushButton>(&w, "btnUserMgr")->click();
        // The user window runs only for account 1; otherwise one Info box and no window.
        QCOMPARE(opened, message.isEmpty() ? 1 : 0);
        QCOMPARE(m_boxes->texts(), message.isEmpty() ? QStringList() : QStringList{message});
        for (const MessageRequest& r : m_boxes->shown)
            QCOMPARE(r.kind, MessageRequest::Info);
    }

    // Help opens the manual in the user's language; a help.chm beside the program still wins.
    // Opened files are caught by a handler of this test, so no viewer starts.
    void helpOpensTheManual_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("chm");
        QTest::addColumn<QString>("opened"); // relative to the program's folder
        QTest::newRow("Chinese") << 1 << false << "manual/zh/index.html";
        QTest::newRow("English") << 2 << false << "manual/en/index.html";
        QTest::newRow("help.chm, Chinese") << 1 << true << "help.chm";
        QTest::newRow("help.chm, English") << 2 << true << "help.chm";
    }
    void helpOpensTheManual()
    {
        QFETCH(int, language);
        QFETCH(bool, chm);
        QFETCH(QString, opened);
        setLanguage(language);
        const QDir program(QCoreApplication::applicationDirPath());
        const QString chmFile = program.filePath(QStringLiteral("help.chm"));
        // Fails if a help.chm is already beside the program, since the guard below removes that
        // file however the test ends.
        QVERIFY(!QFileInfo::exists(chmFile));
        const auto removeChm = qScopeGuard([&] { QFile::remove(chmFile); });
        if (chm) {
            // An empty file is enough; only its presence matters.
            QFile f(chmFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        UrlCatcher urls;
        TfrmMain w(*m_dm, m_windows);
        child<QPushButton>(&w, "bbHelp")->click();
        // Exactly one file URL is caught, the expected path in the program folder, and the next
        // check needs that file to exist.
        QCOMPARE(urls.opened, QList<QUrl>{QUrl::fromLocalFile(program.filePath(opened))});
        QVERIFY(QFileInfo::exists(urls.opened.first().toLocalFile()));
        QVERIFY(m_boxes->shown.isEmpty());
    }

    // The About box names the version, the database file and its folder, in either language.
    void aboutNamesVersionAndDatabase_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("words");
        QTest::newRow("Chinese") << 1 << "数据库";
        QTest::newRow("English") << 2 << "Database";
    }
    void aboutNamesVersionAndDatabase()
    {
        QFETCH(int, language);
        QFETCH(QString, words);
        setLanguage(language);
        TfrmMain w(*m_dm, m_windows);
        child<QPushButton>(&w, "bbAbout")->click();
        QCOMPARE(m_boxes->shown.size(), 1);
        const QString about = m_boxes->shown.first().text;
        const QFileInfo db(m_dm->databasePath());
        // QB_VERSION is a build macro made into a string; each part is looked for as a substring
        // of the one box's text.
        for (const QString& part :
             {QStringLiteral(QB_VERSION), words, db.fileName(), db.absolutePath()})
            QVERIFY2(about.contains(part), qPrintable(about));
    }
};

// QTEST_MAIN creates the QApplication and runs init() and cleanup() around each test slot.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
