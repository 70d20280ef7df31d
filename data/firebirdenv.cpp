#include "firebirdenv.h"

#include "logging.h"
#include "runtimefolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Set only by a successful prepareEmbeddedFirebird. While it is empty, claimDatabaseFile accepts
// every file without making a claim.
QString lockFolder;

QString systemError()
{
    // Reads errno as it stands, so it must be called before anything else that may change errno;
    // claimDatabaseFile takes it before close.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Owned by us or by root, and writable by nobody else.
QString notOthersToWrite(const QString& path, const struct stat& st)
{
    // Root ownership is accepted. Any other uid is refused, even when the mode is tight.
    if (st.st_uid != ::getuid() && st.st_uid != 0)
        return QStringLiteral("%1 belongs to another user (%2)").arg(path).arg(st.st_uid);
    // Only the write bits for group and others matter: mode 0755 passes, while 0775 fails on
    // S_IWGRP.
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("others can write %1").arg(path);
    return {};
}

// Not a link: what it points at could be anybody's.
QString checkEntry(const QString& path, bool directory)
{
    struct stat st;
    // lstat rather than stat, so a symbolic link is seen as a link and fails the type test below
    // instead of being judged by its target.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("%1: %2").arg(path, systemError());
    // The type is tested first: a folder where a file is expected, or the reverse, is refused
    // before ownership is looked at.
    if (directory ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
        return QStringLiteral("%1 is not a %2")
            .arg(path, directory ? QStringLiteral("folder") : QStringLiteral("file"));
    return notOthersToWrite(path, st);
}

// Identifies a database file by device and inode, so two paths to the same file, such as hard
// links, share one claim.
struct FileId
{
    dev_t dev;
    ino_t ino;
    bool operator==(const FileId&) const = default;
};

// QHash finds this through argument-dependent lookup; both fields go into the hash.
size_t qHash(const FileId& id, size_t seed = 0)
{
    return qHashMulti(seed, quint64(id.dev), quint64(id.ino));
}

// Claims held by this process, one descriptor per database file, kept open until it ends.
QHash<FileId, int>& heldClaims()
{
    // A function-local static created on first use; only claimDatabaseFile touches it, and only
    // while holding its own mutex.
    static QHash<FileId, int> claims;
    return claims;
}

QString refusedClaim(const QString& path, const QString& why)
{
    // Both language halves carry the same reason, and path fills %1 in each.
    return QStringLiteral("数据库文件 %1 不能打开：%2\nThe database file %1 cannot be opened: %3")
        .arg(path, why, why);
}

} // namespace

QString firebirdConfigFolder()
{
    // A firebird entry beside the executable wins on existence alone; the ownership and mode
    // checks come later, in checkFirebirdConfigFolder.
    const QDir here(QCoreApplication::applicationDirPath());
    const QString built = here.filePath(QStringLiteral("firebird"));
    if (QFileInfo::exists(built))
        return built;
    // Otherwise the build-supplied QB_FIREBIRD_FROM_BIN is joined to the executable's folder and
    // cleaned, so any ".." parts collapse.
    return QDir::cleanPath(here.filePath(QStringLiteral(QB_FIREBIRD_FROM_BIN)));
}

QString checkFirebirdConfigFolder(const QString& folder)
{
    const QDir dir(folder);
    // The entries are checked in this order and the first failure is returned. "." is the folder
    // itself, so its own owner and mode are checked as well as those of the files inside.
    const struct
    {
        const char* name;
        bool directory;
    } entries[] = {
        {".", true},    {"firebird.conf", false},     {"plugins.conf", false},
        {"intl", true}, {"intl/libfbintl.so", false},
    };
    for (const auto& e : entries) {
        const QString why =
            checkEntry(QDir::cleanPath(dir.filePath(QString::fromLatin1(e.name))), e.directory);
        if (!why.isEmpty())
            return why;
    }
    return {};
}

QString prepareEmbeddedFirebird()
{
    // Worker threads open connections of their own.
    static QMutex mutex;
    const QMutexLocker guard(&mutex);
    // done is set before the checks run, so an error from the first call stays the answer for the
    // whole process; later calls return it without checking again.
    static bool done = false;
    static QString error;
    if (done)
        return error;
    done = true;

    const QString config = firebirdConfigFolder();
    // The configuration is checked first: if it fails, no runtime or lock folder is created.
    if (const QString why = checkFirebirdConfigFolder(config); !why.isEmpty()) {
        error = QStringLiteral("数据库引擎的配置不能使用：%1\n"
                               "The database engine's configuration cannot be used: %1")
                    .arg(why);
        return error;
    }
    const RuntimeFolder runtime = runtimeFolder();
    if (!runtime.error.isEmpty()) {
        error = runtime.error;
        return error;
    }
    // The lock folder is a fixed subfolder of the runtime folder, so processes given the same
    // runtime folder share it. makePrivateFolder's reason is passed on unchanged.
    const QString lock = runtime.path + QStringLiteral("/firebird-lock");
    if (const QString why = makePrivateFolder(lock); !why.isEmpty()) {
        error = why;
        return error;
    }
    // The environment is set only after every check has passed, so a failure leaves FIREBIRD and
    // FIREBIRD_LOCK as they were.
    qputenv("FIREBIRD", QFile::encodeName(config));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
    // Recorded last: claimDatabaseFile starts enforcing claims only from this point.
    lockFolder = lock;
    return error;
}

QString embeddedFirebirdLockFolder()
{
    return lockFolder;
}

QString claimDatabaseFile(const QString& path)
{
    static QMutex mutex;
    const QMutexLocker guard(&mutex);
    // canonicalFilePath is empty for a file that does not exist, so a missing database gets no
    // claim. Links are resolved, so the claim file sits beside the real file.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty() || lockFolder.isEmpty())
        return {};
    struct stat st;
    if (::stat(QFile::encodeName(canonical).constData(), &st) != 0)
        return {};
    const FileId id{st.st_dev, st.st_ino};
    // A file this process has already claimed passes at once, without the claim file being touched
    // again.
    if (heldClaims().contains(id))
        return {};

    const QString claimPath = canonical + QStringLiteral(".engine");
    // O_NOFOLLOW refuses a symbolic link at the claim path, which gives ELOOP below. Mode 0600
    // applies only when the file is created here.
    const int fd = ::open(QFile::encodeName(claimPath).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return refusedClaim(path, errno == ELOOP
                                      ? QStringLiteral("%1 is a link").arg(claimPath)
                                      : QStringLiteral("%1: %2").arg(claimPath, systemError()));
    struct stat claimStat;
    // The open descriptor is checked rather than the path, so the file tested is the one in hand.
    // A claim file owned by another user is refused even though it opened.
    if (::fstat(fd, &claimStat) != 0 || !S_ISREG(claimStat.st_mode) ||
        claimStat.st_uid != ::getuid()) {
        ::close(fd);
        return refusedClaim(path, QStringLiteral("%1 is not a file of this user").arg(claimPath));
    }

    // Nobody holds it: the folder recorded is ours from now on. The content only changes under
    // the exclusive lock, so a shared holder reads a stable one.
    const QByteArray ours = QFile::encodeName(lockFolder);
    // If this fails, another process holds a lock, and the folder that process wrote is left as it
    // is for the comparison below.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Truncating first means a shorter folder name leaves no tail of an older, longer one.
        if (::ftruncate(fd, 0) != 0 ||
            ::pwrite(fd, ours.constData(), ours.size(), 0) != ours.size()) {
            const QString why = systemError();
            ::close(fd);
            return refusedClaim(path, QStringLiteral("%1: %2").arg(claimPath, why));
        }
    }
    // Turning exclusive into shared may let another starter in between: whoever wrote last
    // wins, and the content read under the shared lock decides.
    bool shared = false;
    // flock converts the lock in place. While another starter holds it exclusively the shared
    // request fails, so it is retried up to 100 times, 20 ms apart: about two seconds in all.
    for (int attempt = 0; attempt < 100 && !shared; ++attempt) {
        shared = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
        if (!shared)
            QThread::msleep(20); // a starter is writing its folder
    }
    if (!shared) {
        ::close(fd);
        return refusedClaim(path, QStringLiteral("%1 stays locked").arg(claimPath));
    }
    // At most 4096 bytes are read. A failed or empty read gives an empty record, which never
    // equals our non-empty folder, so the claim is refused.
    char buffer[4096];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    const QByteArray recorded(buffer, n > 0 ? n : 0);
    // The encoded paths are compared byte for byte. On a mismatch, closing the descriptor gives up
    // the shared lock this call took.
    if (recorded != ours) {
        ::close(fd);
        const QString other = QFile::decodeName(recorded);
        return QStringLiteral("数据库文件 %1 已被另一个数据库引擎打开（其锁文件夹为 %2，本程序为 "
                              "%3）。两个引擎同时打开会损坏该文件，请先关闭另一个程序。\n"
                              "The database file %1 is open in another database engine (its lock "
                              "folder is %2, ours is %3). Two engines on one file damage it; "
                              "close the other program first.")
            .arg(path, other, lockFolder);
    }
    // The descriptor stays open on success: closing it would drop the shared lock and let an
    // engine with another folder take the file.
    heldClaims().insert(id, fd);
    return {};
}

void keepDatabaseFilePrivate(const QString& path)
{
    // A missing file, which has an empty canonical path, is left alone without a warning.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return;
    const int fd =
        ::open(QFile::encodeName(canonical).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    // Only a regular file of this user with some group or other bit set is changed. For example,
    // mode 0644 becomes 0600 and the warning shows 644.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & (S_IRWXG | S_IRWXO))) {
        if (::fchmod(fd, 0600) == 0)
            qCWarning(lcData).noquote()
                << QStringLiteral("database file %1 was open to others (mode %2); now readable by "
                                  "its owner only")
                       .arg(path, QString::number(st.st_mode & 07777, 8));
        else
            qCWarning(lcData).noquote()
                << "database file" << path << "is open to others and stays so:" << systemError();
    }
    ::close(fd);
}

QString engineStatusText(const ISC_STATUS* status)
{
    QStringList parts;
    char buffer[1024];
    const ISC_STATUS* p = status;
    // fb_interpret writes one message into buffer and advances p past it, and returns false after
    // the last message.
    while (fb_interpret(buffer, sizeof buffer, &p))
        parts << QString::fromUtf8(buffer);
    return parts.join(QLatin1Char('\n'));
}
