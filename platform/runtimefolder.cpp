/*
 * Finds the user's folder for run-time files and decides whether it may be used. runtimeFolder()
 * builds the path under XDG_RUNTIME_DIR when that is set, and otherwise in the temp folder with
 * the user id in its name. It then hands the path to makePrivateFolder(), which creates the folder
 * and checks what is really there. refusal() builds every rejection as a Chinese line followed by
 * an English line.
 */
#include "runtimefolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString refusal(const QString& path, const QString& zhWhy, const QString& enWhy)
{
    return QStringLiteral("不能使用运行文件夹 %1：%2。\n"
                          "The folder %1 for the program's run-time files cannot be used: %3.")
        .arg(path, zhWhy, enWhy);
}

} // namespace

QString makePrivateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // An existing entry is not an error here: whatever is there, even a link or another user's
    // folder, is judged by the lstat checks below.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        return refusal(path, why, why);
    }
    struct stat st;
    if (::lstat(native.constData(), &st) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        return refusal(path, why, why);
    }
    if (S_ISLNK(st.st_mode))
        return refusal(path, QStringLiteral("它是一个链接"), QStringLiteral("it is a link"));
    if (!S_ISDIR(st.st_mode))
        return refusal(path, QStringLiteral("它不是文件夹"), QStringLiteral("it is not a folder"));
    if (st.st_uid != ::getuid())
        return refusal(path, QStringLiteral("它属于另一个用户（%1）").arg(st.st_uid),
                       QStringLiteral("it belongs to another user (%1)").arg(st.st_uid));
    // The setuid, setgid and sticky bits count as well, so 01700 is refused too. The message shows
    // four octal digits, so a folder with mode 755 reads 0755.
    if ((st.st_mode & 07777) != 0700) {
        const QString mode = QString::number(st.st_mode & 07777, 8).rightJustified(4, u'0');
        return refusal(path, QStringLiteral("它的权限是 %1，应为 0700").arg(mode),
                       QStringLiteral("its mode is %1, not 0700").arg(mode));
    }
    return {};
}

RuntimeFolder runtimeFolder()
{
    RuntimeFolder folder;
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty())
        folder.path = QDir::cleanPath(QDir(xdg).absoluteFilePath(QStringLiteral("quillbrook")));
    else
        folder.path =
            QDir::cleanPath(QDir(QDir::tempPath())
                                .absoluteFilePath(QStringLiteral("quillbrook-%1").arg(::getuid())));
    folder.error = makePrivateFolder(folder.path);
    return folder;
}
