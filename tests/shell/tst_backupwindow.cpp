/*
 * Tests the backup window TfrmBackup and the backup helpers around it. Each test uses a fresh
 * database under one temporary directory, which also holds the settings homes and every backup
 * folder of the run. Patient 7 with a 300000-byte picture is written, backed up and deleted, so a
 * restore is judged by whether that patient and every picture byte come back. AnsweringPresenter
 * records each message box and hands out queued answers, such as Yes for a restore confirmation.
 * The last test runs the whole program, login and main window included, through callbacks in
 * StartupOptions.
 */
#include "backupwindow.h"
#include "dmdata.h"
#include "mainwindow.h"
#include "splash.h"
#include "startup.h"
#include "testutils.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

const QByteArray kPicture = [] {
    // Each byte is computed from its index, so the content is the same on every run, and a blob
    // that came back truncated or altered will not compare equal.
    QByteArray b(300000, Qt::Uninitialized);
    for (int i = 0; i < b.size(); ++i)
        b[i] = char((i * 131) ^ (i >> 7));
    return b;
}();

// Patient 7 with a picture, written through the data module.
void addPatient(TdmData& data)
{
    // QVERIFY in a void helper returns from the helper on failure. The failure is recorded and the
    // calling test goes on.
    QVERIFY(data.ExcSQL(QStringLiteral("insert into t_patient (FInterID, FName) values (7, ?)"),
                        {QStringLiteral("Wen Li")}));
    QVERIFY(data.ExcSQL(QStringLiteral("insert into t_tooth (FInterID, FPatientID, FBigImage) "
                                       "values (70, 7, ?)"),
                        {kPicture}));
}

void deletePatient(TdmData& data)
{
    QVERIFY(data.ExcSQL(QStringLiteral("delete from t_tooth where FPatientID = 7")));
    QVERIFY(data.ExcSQL(QStringLiteral("delete from t_patient where FInterID = 7")));
}

// Whether patient 7 and every byte of the picture are there.
bool patientIsBack(TdmData& data)
{
    // The whole blob is compared, so a restore that loses or alters any picture byte counts as not
    // back.
    return data.GetScular(QStringLiteral("select FName from t_patient where FInterID = 7"))
                   .toString() == QLatin1String("Wen Li") &&
           data.GetScular(QStringLiteral("select FBigImage from t_tooth where FInterID = 70"))
                   .toByteArray() == kPicture;
}

void flipMiddle(const QString& file)
{
    // Inverts 64 bytes at the middle of the file while keeping its name and size, so only a check
    // of the content can notice the damage.
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    f.seek(f.size() / 2);
    QByteArray bytes = f.read(64);
    for (char& c : bytes)
        c = char(~c);
    // Seeks again because the read moved the position 64 bytes forward.
    f.seek(f.size() / 2);
    f.write(bytes);
}

template <typename W> W* child(QWidget& w, const char* name)
{
    // A missing widget ends the whole run with qFatal instead of returning null to be
    // dereferenced.
    auto* c = w.findChild<W*>(QString::fromLatin1(name));
    if (!c)
        qFatal("no widget %s", name);
    return c;
}

} // namespace

class TestBackupWindow : public QObject
{
    Q_OBJECT
private:
    // Holds every database, backup folder and XDG home of the run; all are removed with it.
    QTemporaryDir m_dir;

    BackupSettings settingsIn(const QString& name)
    {
        // Only the folder is set, so the other fields keep their BackupSettings defaults. Distinct
        // names keep one test from listing another's backups.
        BackupSettings s;
        s.folder = m_dir.filePath(name);
        return s;
    }

private slots:
    // Settings and default folder in this run's own home.
    void initTestCase()
    {
        // Points the settings and data homes into m_dir, so BackupSettings::load and defaultFolder
        // in this run touch no settings outside it.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
    }

    void backUpNowListsAVerifiedBackup_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("state");
        // The button text and the state column both follow the language index: 1 Chinese, 2
        // English.
        QTest::newRow("Chinese") << 1 << "立即备份"
                                 << "已验证";
        QTest::newRow("English") << 2 << "Back up now"
                                 << "verified";
    }
    void backUpNowListsAVerifiedBackup()
    {
        QFETCH(int, language);
        QFETCH(QString, button);
        QFETCH(QString, state);
        AnsweringPresenter boxes;
        TdmData data(freshDatabase(m_dir));
        data.FLanguageIndex = language;
        TfrmBackup window(data, settingsIn(QStringLiteral("now-%1").arg(language)));
        QCOMPARE(child<QPushButton>(window, "btnBackupNow")->text(), button);
        QCOMPARE(child<QTableWidget>(window, "lvBackups")->rowCount(), 0);
        child<QPushButton>(window, "btnBackupNow")->click();
        // Expects one information box, one listed row showing the state in its fourth column, the
        // progress bar at 100, and the buttons back to idle.
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].kind, MessageRequest::Info);
        auto* list = child<QTableWidget>(window, "lvBackups");
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(list->item(0, 3)->text(), state);
        QCOMPARE(child<QProgressBar>(window, "pbBackup")->value(), 100);
        QVERIFY(child<QPushButton>(window, "btnBackupNow")->isEnabled());
        QVERIFY(!child<QPushButton>(window, "btnCancelBackup")->isEnabled());
    }

    void folderSettingIsKept()
    {
        AnsweringPresenter boxes;
        TdmData data(freshDatabase(m_dir));
        const QString folder = m_dir.filePath(QStringLiteral("chosen"));
        {
            // The inner scope destroys the window before settings are loaded again. The check then
            // reads what was saved, not what the open window holds.
            TfrmBackup window(data, BackupSettings::load());
            QCOMPARE(child<QLineEdit>(window, "edtFolder")->text(),
                     BackupSettings::defaultFolder());
            child<QLineEdit>(window, "edtFolder")->setText(folder);
            // Called directly after setText, so the new folder is saved before the window goes out
            // of scope.
            window.edtFolderChanged();
        }
        QCOMPARE(BackupSettings::load().folder, folder);
        TfrmBackup again(data, BackupSettings::load());
        QCOMPARE(child<QLineEdit>(again, "edtFolder")->text(), folder);
    }

    // The window restores into a new file only; the current database is untouched until the
    // program swaps it in with every window closed.
    void restoreBringsBackADeletedPatient()
    {
        AnsweringPresenter boxes;
        const QString path = freshDatabase(m_dir, QStringLiteral("restore.fdb"));
        QString restored;
        {
            TdmData data(path);
            addPatient(data);
            TfrmBackup window(data, settingsIn(QStringLiteral("restore")));
            // The backup is taken while patient 7 exists and the deletion comes after, so only a
            // restore can bring the patient back.
            child<QPushButton>(window, "btnBackupNow")->click();
            deletePatient(data);
            child<QTableWidget>(window, "lvBackups")->selectRow(0);
            boxes.answers = {QMessageBox::Yes};
            child<QPushButton>(window, "btnRestore")->click();
            QVERIFY2(boxes.texts().size() >= 2, qPrintable(boxes.texts().join('|')));
            // The first box comes from Back up now. The second, shown during the restore, must
            // name a listed backup's time to the minute.
            QVERIFY(boxes.shown[1].text.contains(
                window.backups().last().taken.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
            restored = window.restoredFile();
            QVERIFY2(QFileInfo::exists(restored), qPrintable(boxes.texts().join('|')));
            QCOMPARE(window.result(), int(QDialog::Accepted));
            // Accepted marks a restored file as waiting, while the open database still lacks the
            // patient.
            QVERIFY(!patientIsBack(data));
            // The safety backup of the database as it was.
            QCOMPARE(listBackups(settingsIn(QStringLiteral("restore")).folder).size(), 2);
        }
        // Runs only after the scope has destroyed the window and data module; an empty string is
        // the expected result.
        QCOMPARE(swapInRestored(restored, path), QString());
        TdmData again(path);
        QVERIFY(patientIsBack(again));
    }

    void restoreRefusals_data()
    {
        QTest::addColumn<bool>("damage");
        QTest::newRow("failed backup chosen") << false;
        QTest::newRow("damaged backup") << true;
    }
    void restoreRefusals()
    {
        QFETCH(bool, damage);
        AnsweringPresenter boxes;
        const QString path = freshDatabase(m_dir, QStringLiteral("refuse.fdb"));
        const BackupSettings settings = settingsIn(damage ? "damaged" : "failedChosen");
        TdmData data(path);
        addPatient(data);
        // A backup dated a day back is made outside the window and then spoiled in one of two
        // ways.
        const BackupOutcome made = makeBackup(DatabaseAddress::embedded(path), settings.folder,
                                              QDateTime::currentDateTime().addDays(-1), 0);
        QCOMPARE(made.kind, BackupOutcome::Verified);
        if (damage) {
            flipMiddle(made.entry.file);
        } else {
            // The good file is renamed aside and a copy reappears under a .failed name, so the
            // only listed backup is one marked as failed.
            QVERIFY(QFile::rename(made.entry.file, made.entry.file + QStringLiteral(".x")));
            QVERIFY(QFile::copy(made.entry.file + QStringLiteral(".x"),
                                QString(made.entry.file).replace(".fbk", ".failed.fbk")));
        }
        deletePatient(data);
        TfrmBackup window(data, settings);
        child<QTableWidget>(window, "lvBackups")->selectRow(0);
        boxes.answers = {QMessageBox::Yes};
        child<QPushButton>(window, "btnRestore")->click();
        QVERIFY(window.restoredFile().isEmpty());
        // Neither case yields a restored file. A damaged file ends in an error box, while a failed
        // backup ends only in information.
        QVERIFY(boxes.shown.last().kind == (damage ? MessageRequest::Error : MessageRequest::Info));
        // No restored file is left beside the database either.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("refuse.fdb.restored*")}),
                 QStringList());
        QVERIFY(!patientIsBack(data));
    }

    // Other workstations may be working in a server's database: the window backs it up but
    // sends a restore to the server machine, and says how.
    void serverIsBackedUpButRestoredOnTheServer()
    {
        PrivateServer server;
        // PrivateServer's log is printed if its address did not come up as a server.
        QVERIFY2(server.location().isServer(), qPrintable(server.log()));
        AnsweringPresenter boxes;
        TdmData data(server.location());
        QVERIFY(data.isConnected());
        data.FLanguageIndex = 2;
        TfrmBackup window(data, settingsIn(QStringLiteral("server")));
        // When the database is on a server, the server-folder label is shown and mentions the
        // server.
        QVERIFY(!child<QLabel>(window, "lblServerFolder")->isHidden());
        QVERIFY(child<QLabel>(window, "lblServerFolder")->text().contains(QLatin1String("server")));
        child<QPushButton>(window, "btnBackupNow")->click();
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY2(boxes.shown[0].kind == MessageRequest::Info, qPrintable(boxes.texts().join('|')));
        QCOMPARE(window.backups().size(), 1);
        QCOMPARE(window.backups()[0].state, BackupState::Verified);
        QVERIFY(window.backups()[0].databaseSize > 0);

        child<QTableWidget>(window, "lvBackups")->selectRow(0);
        boxes.answers = {QMessageBox::Yes};
        child<QPushButton>(window, "btnRestore")->click();
        // The confirmation, then an error pointing to scripts/restore, with no restored file.
        QCOMPARE(boxes.shown.size(), 2);
        QCOMPARE(boxes.shown[1].kind, MessageRequest::Error);
        QVERIFY2(boxes.shown[1].text.contains(QLatin1String("scripts/restore")),
                 qPrintable(boxes.shown[1].text));
        QVERIFY(window.restoredFile().isEmpty());
        QCOMPARE(window.backups().size(), 1); // no safety backup was made
    }

    void backupAtQuitWhenDue()
    {
        AnsweringPresenter boxes;
        TdmData data(freshDatabase(m_dir, QStringLiteral("quit.fdb")));
        BackupSettings settings = settingsIn(QStringLiteral("quit"));
        const QDateTime now = QDateTime::currentDateTime();
        // With no backup present, the first call makes one.
        QCOMPARE(backupAtQuit(data, settings, now), BackupOutcome::Verified);
        QCOMPARE(listBackups(settings.folder).size(), 1);
        // Not due again within the day, due after it, and sooner when configured so.
        QCOMPARE(backupAtQuit(data, settings, now.addSecs(3600)), BackupOutcome::Verified);
        QCOMPARE(listBackups(settings.folder).size(), 1);
        // With maxAgeHours at 1, the backup from two hours before is stale, so a new one is taken.
        settings.maxAgeHours = 1;
        QCOMPARE(backupAtQuit(data, settings, now.addSecs(7200)), BackupOutcome::Verified);
        // Rotation keeps the newest of the day.
        QCOMPARE(listBackups(settings.folder).value(0).taken.toSecsSinceEpoch(),
                 now.addSecs(7200).toSecsSinceEpoch());
        // No message box appears from backups taken at quit.
        QVERIFY(boxes.shown.isEmpty());
    }

    // The real program: log in, restore a backup from the backup window, the program starts
    // again at the login and the deleted patient is back.
    void programRestoresAndStartsAgainAtLogin()
    {
        AnsweringPresenter boxes;
        const QString path = freshDatabase(m_dir, QStringLiteral("program.fdb"));
        const BackupSettings settings = settingsIn(QStringLiteral("program"));
        {
            TdmData data(path);
            addPatient(data);
            // Made a minute back, inside the data module's scope, so that module is closed before
            // the program opens the file.
            QCOMPARE(makeBackup(DatabaseAddress::embedded(path), settings.folder,
                                QDateTime::currentDateTime().addSecs(-60), 0)
                         .kind,
                     BackupOutcome::Verified);
            deletePatient(data);
        }
        StartupOptions o;
        o.databasePath = path;
        // The process id gives each run its own guard key.
        o.guardKey = QStringLiteral("qb-backup-test-%1").arg(QCoreApplication::applicationPid());
        o.backupSettings = [settings] { return settings; };
        int logins = 0;
        QList<bool> patientSeen;
        int listed = -1;
        // Each login picks the first account and types the password, so the count shows whether
        // the program started a second time.
        o.loginShown = [&logins](TfrmSplash& s) {
            ++logins;
            s.findChild<QComboBox*>("RzCbAccountList")->setCurrentIndex(0);
            s.findChild<QLineEdit*>("RzEditPassword")->setText(QStringLiteral("admin"));
            s.findChild<QPushButton*>("btnLogin")->click();
        };
        o.mainShown = [&](TfrmMain& main) {
            patientSeen << patientIsBack(*dmData);
            // The second main window is the one after the restart: record the patient and quit.
            if (patientSeen.size() > 1) {
                main.findChild<QPushButton*>("btnQuitSystem")->click();
                return;
            }
            boxes.answers = {QMessageBox::Yes};
            // The backup window is modal: drive it from inside its loop.
            QTimer::singleShot(0, [&listed] {
                auto* window = qobject_cast<TfrmBackup*>(QApplication::activeModalWidget());
                // If no modal backup window is active, nothing is driven and listed stays -1.
                if (!window)
                    return;
                auto* list = window->findChild<QTableWidget*>("lvBackups");
                listed = list->rowCount();
                list->selectRow(0);
                window->findChild<QPushButton*>("btnRestore")->click();
                // Rejecting only when the window is still open lets its loop end either way.
                if (window->isVisible())
                    window->reject();
            });
            main.findChild<QPushButton*>("btnBackup")->click();
            // No restart came of it: end the program.
            if (main.isVisible())
                main.close();
        };
        QCOMPARE(runProgram(o), 0);
        // Expects one listed backup, two logins, the patient absent before the restart and present
        // after it, and no restored file left over.
        QCOMPARE(listed, 1);
        QCOMPARE(logins, 2);
        QCOMPARE(patientSeen, (QList<bool>{false, true}));
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("program.fdb.restored*")}),
                 QStringList());
    }
};

QTEST_MAIN(TestBackupWindow)
#include "tst_backupwindow.moc"
