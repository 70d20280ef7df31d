/*
 * Runs the backup window: a table of the backups found in the configured folder, a progress row
 * for backing up now with a cancel button, a folder chooser, and the restore of a verified entry
 * into a new file whose path the caller gets back through run. backUp and btnRestoreClick pass the
 * engine a progress callback that pumps events, so a click on cancel can set m_cancelled; the
 * callback returns its negation to ask the engine to stop. setBusy brackets each run so that no
 * other action can start during it. refreshList reloads m_backups after every backup and folder
 * change, and restore indexes that list by the table's current row, so the two must stay in step.
 * backupAtQuit makes a due backup outside the window, behind a progress dialog.
 */
#include "backupwindow.h"

#include "dmdata.h"
#include "errorpath.h"
#include "logging.h"
#include "messagebox.h"
#include "namedwidgets.h"
#include "texts.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTableWidget>

namespace {

// Below 1 MiB the size is rounded up to whole kilobytes: 1 byte and 1024 bytes both give "1 KB",
// 1025 gives "2 KB", 0 gives "0 KB". From 1048576 bytes on it shows MiB with one decimal, so
// 1572864 gives "1.5 MB".
QString megabytes(qint64 bytes)
{
    // A small practice's backup is well under a megabyte: "0.0 MB" would read as empty.
    if (bytes < (1 << 20))
        return QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
    return QStringLiteral("%1 MB").arg(double(bytes) / (1 << 20), 0, 'f', 1);
}

// Converted to local time to minute precision; the same text fills the date column and the restore
// confirmation.
QString dateText(const QDateTime& taken)
{
    return taken.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The outcome in words, empty for a verified backup.
QString outcomeMessage(const BackupOutcome& r, int language)
{
    // Verified gives an empty string. Error, and any kind not named here, falls through to the
    // generic error text filled with the engine's message.
    switch (r.kind) {
    case BackupOutcome::Verified:
        return {};
    case BackupOutcome::Failed:
        return text("shell.backup.failed", language).arg(r.message);
    case BackupOutcome::DiskFull:
        return text("shell.backup.diskFull", language).arg(r.message);
    case BackupOutcome::Cancelled:
        return text("shell.backup.cancelled", language);
    case BackupOutcome::Error:
        break;
    }
    return text("shell.backup.error", language).arg(r.message);
}

// The database the program is connected to and its size now.
DatabaseAddress programDatabase(const TdmData& data, qint64* size)
{
    // An embedded database's size is read from its file. A server's size is asked of the host, and
    // if that fails it stays 0, so the backup still goes ahead.
    const DatabaseAddress address = DatabaseAddress::of(data.location());
    *size = address.host.isEmpty() ? QFileInfo(address.database).size() : 0;
    if (!address.host.isEmpty()) {
        try {
            *size = databaseSize(address);
        } catch (const BackupError& e) {
            // The backup itself names a lost server; only the recorded size is missing.
            qCWarning(lcShell).noquote() << "database size unknown:" << e.message();
        }
    }
    return address;
}

} // namespace

// Builds the widgets and the layout and wires the buttons. It then starts idle (only cancel
// disabled), sets the captions and loads the list. Each Chinese caption stays wherever no
// translated text exists.
TfrmBackup::TfrmBackup(TdmData& data, BackupSettings settings, QWidget* parent)
    : QDialog(parent), m_data(data), m_settings(std::move(settings))
{
    setObjectName(QStringLiteral("frmBackup"));
    setMinimumSize(640, 420);

    lvBackups = makeNamed<QTableWidget>(this, "lvBackups");
    // The four columns are date, backup size, database size at backup time and state, in the order
    // that refreshList fills and applyLanguage labels.
    lvBackups->setColumnCount(4);
    lvBackups->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvBackups->setSelectionMode(QAbstractItemView::SingleSelection);
    lvBackups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvBackups->verticalHeader()->hide();
    lvBackups->horizontalHeader()->setStretchLastSection(true);
    // Headers stay readable while the list is empty or short.
    lvBackups->horizontalHeader()->setMinimumSectionSize(110);
    btnBackupNow = makeButton(this, "btnBackupNow", QStringLiteral("立即备份"));
    btnCancelBackup = makeButton(this, "btnCancelBackup", QStringLiteral("取消"));
    pbBackup = makeNamed<QProgressBar>(this, "pbBackup");
    pbBackup->setRange(0, 100);
    pbBackup->setValue(0);
    lblFolder = makeNamed<QLabel>(this, "lblFolder");
    edtFolder = makeNamed<QLineEdit>(this, "edtFolder");
    edtFolder->setText(m_settings.folder);
    btnChooseFolder = makeButton(this, "btnChooseFolder", QStringLiteral("选择..."));
    lblServerFolder = makeNamed<QLabel>(this, "lblServerFolder");
    lblServerFolder->setWordWrap(true);
    // The note on the server's folder is shown only when connected to a server.
    lblServerFolder->setVisible(m_data.location().isServer());
    btnRestore = makeButton(this, "btnRestore", QStringLiteral("恢复"));
    btnClose = makeButton(this, "btnClose", QStringLiteral("关闭"));

    auto* grid = new QGridLayout(this);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(lblFolder);
    folderRow->addWidget(edtFolder, 1);
    folderRow->addWidget(btnChooseFolder);
    grid->addLayout(folderRow, 0, 0);
    grid->addWidget(lblServerFolder, 1, 0);
    grid->addWidget(lvBackups, 2, 0);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(btnBackupNow);
    progressRow->addWidget(pbBackup, 1);
    progressRow->addWidget(btnCancelBackup);
    grid->addLayout(progressRow, 3, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnRestore);
    buttons->addWidget(btnClose);
    grid->addLayout(buttons, 4, 0);

    connect(btnBackupNow, &QPushButton::clicked, this,
            guardedSlot(lcShell, this, &TfrmBackup::btnBackupNowClick));
    // Cancel only sets the flag. The running progress callback reads it at its next report, and
    // the processEvents call in that callback is what lets this click be delivered during the
    // work.
    connect(btnCancelBackup, &QPushButton::clicked, this, [this] { m_cancelled = true; });
    connect(btnRestore, &QPushButton::clicked, this,
            guardedSlot(lcShell, this, &TfrmBackup::btnRestoreClick));
    connect(btnChooseFolder, &QPushButton::clicked, this,
            guardedSlot(lcShell, this, &TfrmBackup::btnChooseFolderClick));
    connect(edtFolder, &QLineEdit::editingFinished, this,
            guardedSlot(lcShell, this, &TfrmBackup::edtFolderChanged));
    // Closing rejects, so restoredFile stays empty unless a restore accepted the dialog.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    setBusy(false);
    applyLanguage();
    refreshList();
}

// The dialog lives on the stack, so restoredFile is read after exec returns and before the dialog
// is destroyed.
QString TfrmBackup::run(TdmData& data, const BackupSettings& settings)
{
    TfrmBackup window(data, settings, QApplication::activeWindow());
    window.exec();
    return window.restoredFile();
}

QString TfrmBackup::t(const char* name) const
{
    return text(name, m_data.FLanguageIndex);
}

// A lookup that returns an empty text leaves the existing caption untouched. The column headers,
// however, are set even when their texts are empty.
void TfrmBackup::applyLanguage()
{
    const auto set = [this](auto* w, const char* name) {
        if (const QString s = t(name); !s.isEmpty())
            w->setText(s);
    };
    if (const QString s = t("shell.backup.title"); !s.isEmpty())
        setWindowTitle(s);
    set(btnBackupNow, "shell.backup.backupNow");
    set(btnCancelBackup, "shell.backup.cancel");
    set(lblFolder, "shell.backup.folder");
    if (const QString s = t("shell.backup.serverFolder"); !s.isEmpty())
        lblServerFolder->setText(s.arg(m_data.location().serverName()));
    set(btnChooseFolder, "shell.backup.chooseFolder");
    set(btnRestore, "shell.backup.restore");
    set(btnClose, "shell.backup.close");
    lvBackups->setHorizontalHeaderLabels(
        {t("shell.backup.columnDate"), t("shell.backup.columnSize"),
         t("shell.backup.columnDatabaseSize"), t("shell.backup.columnState")});
}

void TfrmBackup::refreshList()
{
    // Rebuilds the whole table each time. Row n shows m_backups[n], which btnRestoreClick depends
    // on when it reads the current row.
    m_backups = listBackups(m_settings.folder);
    lvBackups->setRowCount(int(m_backups.size()));
    for (int row = 0; row < m_backups.size(); ++row) {
        const BackupEntry& e = m_backups[row];
        const bool verified = e.state == BackupState::Verified;
        // A recorded database size of 0 leaves that cell blank. An unverified entry shows its
        // reason as the tooltip of all four cells.
        const QStringList cells{dateText(e.taken), megabytes(e.size),
                                e.databaseSize ? megabytes(e.databaseSize) : QString(),
                                verified ? t("shell.backup.verified")
                                         : t("shell.backup.stateFailed")};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (!verified)
                item->setToolTip(e.reason);
            lvBackups->setItem(row, c, item);
        }
    }
    lvBackups->resizeColumnsToContents();
}

// While busy only cancel is enabled; Close is disabled too, so the button cannot end the dialog in
// the middle of a run.
void TfrmBackup::setBusy(bool busy)
{
    m_busy = busy;
    btnBackupNow->setEnabled(!busy);
    btnRestore->setEnabled(!busy);
    btnClose->setEnabled(!busy);
    edtFolder->setEnabled(!busy);
    btnChooseFolder->setEnabled(!busy);
    btnCancelBackup->setEnabled(busy);
}

// rotate is passed straight to makeBackup: true from "back up now", false for the safety backup
// taken before a restore. The bar ends at 100 only for a verified result and is reset to 0
// otherwise.
BackupOutcome TfrmBackup::backUp(bool rotate)
{
    m_cancelled = false;
    setBusy(true);
    pbBackup->setValue(0);
    // The window stays answerable (cancel) while the engine works.
    qint64 size = 0;
    const DatabaseAddress address = programDatabase(m_data, &size);
    const BackupOutcome r = makeBackup(
        address, m_settings.folder, QDateTime::currentDateTime(), size,
        [this](int percent, const QString&) {
            pbBackup->setValue(percent);
            QCoreApplication::processEvents();
            return !m_cancelled;
        },
        rotate);
    setBusy(false);
    pbBackup->setValue(r.kind == BackupOutcome::Verified ? 100 : 0);
    refreshList();
    return r;
}

void TfrmBackup::btnBackupNowClick()
{
    // A cancelled backup is reported as information; every other failure is reported as an error.
    const BackupOutcome r = backUp(true);
    if (r.kind == BackupOutcome::Verified)
        ShowInfo(t("shell.backup.verifiedMessage").arg(QFileInfo(r.entry.file).fileName()));
    else if (r.kind == BackupOutcome::Cancelled)
        ShowInfo(outcomeMessage(r, m_data.FLanguageIndex));
    else
        ShowError(outcomeMessage(r, m_data.FLanguageIndex));
}

void TfrmBackup::btnRestoreClick()
{
    const int row = lvBackups->currentRow();
    // Guards against no selection, a row that is no longer in m_backups, and an entry that is not
    // verified.
    if (row < 0 || row >= m_backups.size() || m_backups[row].state != BackupState::Verified) {
        ShowInfo(t("shell.backup.selectVerified"));
        return;
    }
    // Other workstations may be working in a server's database: it is restored there.
    if (m_data.location().isServer()) {
        ShowError(t("shell.backup.serverRestore").arg(m_data.location().serverName()));
        return;
    }
    // A copy, not a reference, because the safety backup below calls refreshList, which replaces
    // m_backups.
    const BackupEntry chosen = m_backups[row];
    if (!ConfirmWarning(t("shell.backup.confirmRestore").arg(dateText(chosen.taken))))
        return;
    // The database as it is now stays recoverable whatever the restore brings.
    if (const BackupOutcome safety = backUp(false); safety.kind != BackupOutcome::Verified) {
        ShowError(t("shell.backup.safetyFailed").arg(safety.message));
        return;
    }
    const QString database = m_data.databasePath();
    // The target is the database path followed by ".restored-" and the time to the second, 14
    // digits, so each restore gets a new file next to the live one.
    const QString target =
        QStringLiteral("%1.restored-%2")
            .arg(database, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")));
    m_cancelled = false;
    setBusy(true);
    // restoreBackup reports failure with BackupError and a cancel with BackupCancelled; each path
    // re-enables the controls before its message.
    try {
        restoreBackup(chosen.file, DatabaseAddress::embedded(target),
                      [this](int percent, const QString&) {
                          pbBackup->setValue(percent);
                          QCoreApplication::processEvents();
                          return !m_cancelled;
                      });
    } catch (const BackupError& e) {
        setBusy(false);
        qCWarning(lcShell).noquote() << "restore of" << chosen.file << "failed:" << e.message();
        ShowError(t("shell.backup.restoreFailed").arg(e.message()));
        return;
    } catch (const BackupCancelled&) {
        setBusy(false);
        ShowInfo(t("shell.backup.cancelled"));
        return;
    }
    setBusy(false);
    // The target is kept and the dialog accepted, so run hands the path to the caller, which swaps
    // it in.
    m_restored = target;
    accept();
}

void TfrmBackup::btnChooseFolderClick()
{
    const QString folder =
        QFileDialog::getExistingDirectory(this, lblFolder->text(), edtFolder->text());
    // An empty result means the folder dialog was cancelled.
    if (folder.isEmpty())
        return;
    edtFolder->setText(folder);
    edtFolderChanged();
}

void TfrmBackup::edtFolderChanged()
{
    const QString folder = edtFolder->text().trimmed();
    // Called both on editingFinished and after choosing a folder; an empty or unchanged text does
    // nothing, so the list is not reloaded twice.
    if (folder.isEmpty() || folder == m_settings.folder)
        return;
    // A relative path is resolved against the process's current directory before it is saved.
    m_settings.folder = QFileInfo(folder).absoluteFilePath();
    m_settings.save();
    refreshList();
}

BackupOutcome::Kind backupAtQuit(TdmData& data, const BackupSettings& settings,
                                 const QDateTime& now)
{
    // Returns Verified both when no connection exists and when no backup is due, so the caller
    // cannot tell "none made" from "made".
    if (!data.isConnected() || !backupDue(listBackups(settings.folder), now, settings.maxAgeHours))
        return BackupOutcome::Verified;
    const int language = data.FLanguageIndex;
    QProgressDialog progress(text("shell.backup.atQuit", language),
                             text("shell.backup.cancel", language), 0, 100);
    progress.setObjectName(QStringLiteral("frmBackupAtQuit"));
    // Minimum duration 0 shows the dialog at once, and it blocks the whole application while the
    // backup runs.
    progress.setMinimumDuration(0);
    progress.setWindowModality(Qt::ApplicationModal);
    qint64 size = 0;
    const DatabaseAddress address = programDatabase(data, &size);
    const BackupOutcome r =
        makeBackup(address, settings.folder, now, size, [&progress](int percent, const QString&) {
            progress.setValue(percent);
            QCoreApplication::processEvents();
            // The dialog's own cancel button sets wasCanceled, which stops the engine the same way
            // m_cancelled does in the window.
            return !progress.wasCanceled();
        });
    progress.close();
    // A cancelled backup at quit is not reported; only real failures are.
    if (r.kind != BackupOutcome::Verified && r.kind != BackupOutcome::Cancelled)
        ShowError(outcomeMessage(r, language));
    return r.kind;
}
