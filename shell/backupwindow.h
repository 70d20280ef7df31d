#pragma once

#include "backup.h"

#include <QDialog>

class TdmData;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

// The list of backups with their state, "back up now" with progress and cancel, the folder,
// and the restore of a verified backup: after a safety backup of the current database the
// chosen one is restored into a new file and validated; the caller then closes every window,
// puts it in place (swapInRestored) and starts again at the login.
class TfrmBackup : public QDialog
{
    Q_OBJECT
public:
    TfrmBackup(TdmData& data, BackupSettings settings, QWidget* parent = nullptr);

    // Shows the window modally; the restored database waiting to replace the current one, empty
    // when nothing was restored.
    static QString run(TdmData& data, const BackupSettings& settings);

    QString restoredFile() const { return m_restored; }
    const QList<BackupEntry>& backups() const { return m_backups; }

    void applyLanguage();
    void refreshList();
    void btnBackupNowClick();
    void btnRestoreClick();
    void btnChooseFolderClick();
    void edtFolderChanged();

private:
    BackupOutcome backUp(bool rotate);
    void setBusy(bool busy);
    QString t(const char* name) const;

    TdmData& m_data;
    BackupSettings m_settings;
    QList<BackupEntry> m_backups;
    QString m_restored;
    bool m_busy = false;
    bool m_cancelled = false;

    QTableWidget* lvBackups = nullptr;
    QPushButton* btnBackupNow = nullptr;
    QPushButton* btnCancelBackup = nullptr;
    QProgressBar* pbBackup = nullptr;
    QLabel* lblFolder = nullptr;
    QLabel* lblServerFolder = nullptr; // the rule for a server's folder; hidden for a file
    QLineEdit* edtFolder = nullptr;
    QPushButton* btnChooseFolder = nullptr;
    QPushButton* btnRestore = nullptr;
    QPushButton* btnClose = nullptr;
};

// At quit: a verified backup into the configured folder when the last one is older than the
// setting allows, with a progress window; a failure is reported. Returns what happened (Verified
// also when none was due).
BackupOutcome::Kind backupAtQuit(TdmData& data, const BackupSettings& settings,
                                 const QDateTime& now);
