#pragma once

#include <QString>

// The user's private folder for run-time files: the engine's lock folder, the single-instance
// lock file and socket. $XDG_RUNTIME_DIR/quillbrook, or without it $TMPDIR (or /tmp) /
// quillbrook-<uid>. scripts/lib/firebird-env.sh computes the same folder.
//
// A folder is created with mode 0700 and used only when it is a real directory (not a link)
// owned by the user with mode 0700: anyone else could otherwise have created it first and put
// files of theirs in it.
struct RuntimeFolder
{
    QString path;
    QString error; // empty when path is fit to use
};

// Creates the folder when it is missing and checks it. Each call looks again.
RuntimeFolder runtimeFolder();

// Creates path (mode 0700) unless something is there already, then checks it without following
// a link. Returns the reason it may not be used (both languages), empty when it may.
QString makePrivateFolder(const QString& path);
