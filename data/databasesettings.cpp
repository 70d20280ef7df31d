/*
 * Reads the [database] group of every settings file found in the generic configuration folders,
 * takes each key from the first file that sets it, and turns the merged keys into a
 * DatabaseLocation or a refusal. An unreadable or malformed file, or one that holds a password
 * while others can read it, stops reading with a bilingual refusal naming that file.
 * chooseDatabase puts a test's override first, then these settings, then the program's own file,
 * and decides whether that own file may be created. serverFromSettingsLines parses plain key=value
 * lines without any of these checks.
 */
#include "databasesettings.h"

#include "dmdata.h"
#include "logging.h"
#include "texts.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kFile = QStringLiteral("quillbrook/quillbrook.conf");
const QStringList kKeys = {QStringLiteral("host"),     QStringLiteral("port"),
                           QStringLiteral("database"), QStringLiteral("user"),
                           QStringLiteral("password"), QStringLiteral("path")};

// Read before any language is known: both wordings.
QString bilingual(const char* name, const QString& file, const QString& detail = {})
{
    // The text's first placeholder takes the file and a second one takes the detail, such as the
    // offending path or port value.
    const QString both = textInBoth(name).arg(file);
    return detail.isEmpty() ? both : both.arg(detail);
}

// A password may only stand in a file that its reader owns and nobody else can read.
bool privateToUser(const QString& file)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return false;
    // 077 masks the group and other permission bits, so mode 0600 passes and 0640 fails; a file
    // owned by another user fails too, as does one that stat cannot read.
    return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

} // namespace

DatabaseSettings readDatabaseSettings(const QString& defaultPath)
{
    DatabaseSettings result;
    result.location = DatabaseLocation::embedded(defaultPath);

    // The user's folder first, then the system-wide ones in their order.
    QStringList files;
    // standardLocations lists the user's folder before the system ones; a file already listed is
    // skipped, so a folder named twice is read once.
    for (const QString& dir :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        const QString file = QDir(dir).filePath(kFile);
        if (QFileInfo::exists(file) && !files.contains(file))
            files << file;
    }

    QHash<QString, QString> value;  // key -> its value from the first file that sets it
    QHash<QString, QString> source; // key -> that file
    for (const QString& file : files) {
        // A listed file that cannot be read refuses the whole settings instead of being skipped,
        // so a later file never takes over in its place.
        if (const QFileInfo info(file); !info.isFile() || !info.isReadable()) {
            result.refusal = bilingual("data.settings.unreadable", file);
            return result;
        }
        QSettings ini(file, QSettings::IniFormat);
        if (ini.status() != QSettings::NoError) {
            result.refusal = bilingual("data.settings.malformed", file);
            return result;
        }
        ini.beginGroup(QStringLiteral("database"));
        // The check applies to every file with a password key, even when an earlier file already
        // set the password.
        if (ini.contains(QStringLiteral("password")) && !privateToUser(file)) {
            result.refusal = bilingual("data.settings.passwordTooOpen", file);
            return result;
        }
        for (const QString& key : kKeys) {
            // Earlier files win: a key the user's file sets is never replaced by a system-wide
            // value; values are stored trimmed.
            if (!value.contains(key) && ini.contains(key)) {
                value.insert(key, ini.value(key).toString().trimmed());
                source.insert(key, file);
            }
        }
    }
    // No keys at all leave the default embedded file.
    if (value.isEmpty())
        return result;

    const QString host = value.value(QStringLiteral("host"));
    // Without a host the settings describe an embedded file; path is ignored whenever host is set,
    // and an empty path keeps the default.
    if (host.isEmpty()) {
        const QString path = value.value(QStringLiteral("path"));
        if (path.isEmpty())
            return result;
        // A relative path is refused, naming the file that set it, because its meaning would
        // depend on the working directory.
        if (!QDir::isAbsolutePath(path)) {
            result.refusal =
                bilingual("data.settings.relativePath", source.value(QStringLiteral("path")), path);
            return result;
        }
        result.location = DatabaseLocation::embedded(path);
        return result;
    }

    DatabaseLocation server;
    server.host = host;
    if (const QString port = value.value(QStringLiteral("port")); !port.isEmpty()) {
        bool ok = false;
        server.port = port.toInt(&ok);
        // A non-numeric value or one outside 1..65535 is refused, so port=0 and port=70000 both
        // fail, while an absent port leaves 0, the server's standard port.
        if (!ok || server.port < 1 || server.port > 65535) {
            result.refusal =
                bilingual("data.settings.badPort", source.value(QStringLiteral("port")), port);
            return result;
        }
    }
    server.database = value.value(QStringLiteral("database"));
    server.user = value.value(QStringLiteral("user"));
    server.password = value.value(QStringLiteral("password"));
    // A server needs both a database and a user; the password may be empty.
    if (server.database.isEmpty() || server.user.isEmpty()) {
        result.refusal =
            bilingual("data.settings.serverIncomplete", source.value(QStringLiteral("host")));
        return result;
    }
    result.location = server;
    return result;
}

QString ownDatabasePath(const ProgramFolders& folders)
{
    return QDir(folders.data).filePath(QStringLiteral("protocal.dll"));
}

DatabaseSettings chooseDatabase(const QString& overridePath, const ProgramFolders& folders)
{
    // An override skips the settings files entirely and keeps createWhenMissing false.
    if (!overridePath.isEmpty())
        return {DatabaseLocation::embedded(overridePath), {}};
    const QString own = ownDatabasePath(folders);
    DatabaseSettings chosen = readDatabaseSettings(own);
    // A build's file is made by scripts/create-database; a file the settings name is the
    // practice's and never made afresh behind its back.
    chosen.createWhenMissing = folders.installed && !chosen.refused() &&
                               !chosen.location.isServer() && chosen.location.database == own;
    if (chosen.refused())
        qCWarning(lcData).noquote() << "database settings refused:" << chosen.refusal;
    else
        qCInfo(lcData).noquote() << "database:" << chosen.location.describe();
    return chosen;
}

DatabaseLocation serverFromSettingsLines(const QString& text)
{
    DatabaseLocation l;
    // A line without '=' yields the whole line as key and an empty value; unknown keys are ignored
    // and a non-numeric port becomes 0 without any refusal.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
        const QString value = line.section(QLatin1Char('='), 1).trimmed();
        if (key == QLatin1String("host"))
            l.host = value;
        else if (key == QLatin1String("port"))
            l.port = value.toInt();
        else if (key == QLatin1String("database"))
            l.database = value;
        else if (key == QLatin1String("user"))
            l.user = value;
        else if (key == QLatin1String("password"))
            l.password = value;
    }
    return l;
}
