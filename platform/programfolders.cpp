/*
 * Works out where the program keeps its files, creates the private cache folder and finds the
 * manual. forExecutableIn compares the executable's folder with the build's binary folder, both
 * resolved. A match keeps the data and the cache beside the program, and anything else uses the
 * user folders given. current() supplies Qt's standard locations, and passingFilesFolder creates
 * and checks the cache only for an installed program.
 */
#include "programfolders.h"

#include "logging.h"
#include "runtimefolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString canonical(const QString& folder)
{
    const QString c = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so the cleaned path stands in and
    // the comparison still works.
    return c.isEmpty() ? QDir::cleanPath(folder) : c;
}

} // namespace

ProgramFolders ProgramFolders::forExecutableIn(const QString& folder, const QString& userData,
                                               const QString& userCache)
{
    ProgramFolders f;
    f.program = QDir::cleanPath(folder);
    // QB_BUILD_BIN_DIR is fixed when the program is compiled; any folder that differs from it
    // counts as installed.
    f.installed = canonical(folder) != canonical(QStringLiteral(QB_BUILD_BIN_DIR));
    f.data = f.installed ? userData : f.program;
    f.cache = f.installed ? userCache : f.program;
    return f;
}

ProgramFolders ProgramFolders::current()
{
    return forExecutableIn(QCoreApplication::applicationDirPath(),
                           QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
                           QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

QString makeUserFolder(const QString& folder)
{
    // Only the parents are made here; the folder itself, and the text returned, come from
    // makePrivateFolder.
    QDir().mkpath(QFileInfo(QDir::cleanPath(folder)).path());
    return makePrivateFolder(folder);
}

QString passingFilesFolder(const ProgramFolders& folders)
{
    // A build uses its own folder unchecked.
    if (!folders.installed)
        return folders.program;
    // A photo of a patient is nobody else's business.
    if (const QString why = makeUserFolder(folders.cache); !why.isEmpty()) {
        qCWarning(lcPlatform).noquote() << "cache folder not used:" << why;
        // Empty tells the caller not to write passing files at all.
        return {};
    }
    return folders.cache;
}

QString manualPage(int languageIndex, const QString& programFolder)
{
    // Every index other than 2 gets the Chinese manual.
    const QString language = languageIndex == 2 ? QStringLiteral("en") : QStringLiteral("zh");
    const QDir here(programFolder);
    // The build layout is tried before the installed one, and the first page that exists wins.
    for (const QString& base : {here.filePath(QStringLiteral("manual")),
                                here.filePath(QStringLiteral("../share/quillbrook/manual"))}) {
        const QString page =
            QDir::cleanPath(base + QLatin1Char('/') + language + QStringLiteral("/index.html"));
        if (QFileInfo::exists(page))
            return page;
    }
    return {};
}
