#pragma once

#include <QString>

// Where the program keeps its files. A build keeps everything beside its executable, as
// scripts/run and the tests expect; an installed program keeps the database in the user's data
// folder and passing files (the recording, the patient photo) in the user's cache folder.
struct ProgramFolders
{
    // Not the executable the build made in its own tree.
    bool installed = false;
    // The executable's folder.
    QString program;
    // Where the embedded database lives by default.
    QString data;
    // Where the recording and the patient photo are written.
    QString cache;

    // The running program's folders. The build's own executable is recognised by the folder it
    // was built into: a copy anywhere else (a package under /usr, an unpacked package) counts as
    // installed.
    static ProgramFolders current();
    // The same rule for an executable in folder, with the user's data and cache folders given.
    static ProgramFolders forExecutableIn(const QString& folder, const QString& userData,
                                          const QString& userCache);
};

// Creates folder with mode 0700 (and its parents as needed) unless it is there, then checks it
// as makePrivateFolder does. Returns the reason it may not be used, empty when it may.
QString makeUserFolder(const QString& folder);

// The folder for passing files (folders.cache), created with mode 0700 when installed. Returns
// an empty string when it cannot be used (logged).
QString passingFilesFolder(const ProgramFolders& folders = ProgramFolders::current());

// The user manual's start page in the language (1 Chinese, 2 English, else Chinese): manual/
// beside the executable in a build, ../share/quillbrook/manual once installed. Empty when
// there is none.
QString manualPage(int languageIndex, const QString& programFolder);
