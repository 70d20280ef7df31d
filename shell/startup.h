#pragma once

#include "programfolders.h"

#include <QString>
#include <functional>

class TfrmMain;
class TfrmSplash;
class TdmData;
struct BackupSettings;
struct MainWindowFactories;

struct StartupOptions
{
    // Empty: what the settings file names, else protocal.dll beside the executable.
    QString databasePath;
    // Where the program's own files are (a test's, to act as an installed program).
    ProgramFolders folders = ProgramFolders::current();
    // Empty: the program's own guard key.
    QString guardKey;
    // Called when the login window is shown, and when the main window is shown.
    std::function<void(TfrmSplash&)> loginShown;
    std::function<void(TfrmMain&)> mainShown;
    // Where backups go and when one is due at quit; empty: the user's settings.
    std::function<BackupSettings()> backupSettings;
};

// The program's own windows for the main window: the archive, the record, find, dictionary and
// user windows; the archive's capture and comparison requests open those windows.
// backupSettings: where the backup window looks (empty: the user's settings).
MainWindowFactories programWindows(TdmData& data,
                                   std::function<BackupSettings()> backupSettings = {});

// The program from the single-instance check to the end of the message loop; returns the
// process exit code. The application object must exist.
int runProgram(const StartupOptions& options = {});

// For checking an installed copy without a screen: makes the database at its first start as
// runProgram would, opens it and finds the administrator. Prints what it did; returns the exit
// code (0 when the database is usable).
int firstStartCheck(const StartupOptions& options = {});
