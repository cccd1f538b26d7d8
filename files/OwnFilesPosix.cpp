// The POSIX side of the program's own files: lstat along the path, links
// refused, reads that neither follow a link nor block on a pipe.

#include "files/OwnFiles.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString SystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// How many leading components of the absolute, clean path are trusted: the
// home folder and what lies above it, which the system set up. Everything
// below it could have been put there by anything the user ran.
qsizetype TrustedComponents(const QString& path) {
    const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
    if (!QDir::isAbsolutePath(home) || home == u"/"_s || !path.startsWith(home + u'/'))
        return 0;
    return home.split(u'/', Qt::SkipEmptyParts).size();
}

} // namespace

QString OwnFolderProblem(const QString& folder, bool create) {
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return u"文件夹“%1”不是绝对路径"_s.arg(Shown(folder));
    const QString path = QDir::cleanPath(folder);
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    const qsizetype trusted = TrustedComponents(path);
    QString prefix;
    struct stat info {};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        prefix += u'/' + parts[i];
        const QByteArray native = QFile::encodeName(prefix);
        if (::lstat(native.constData(), &info) != 0) {
            if (errno != ENOENT)
                return u"无法使用文件夹“%1”：%2"_s.arg(Shown(prefix), SystemText(errno));
            if (!create)
                return QString(); // nothing there to read or remove
            if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
                return u"无法创建文件夹“%1”：%2"_s.arg(Shown(prefix), SystemText(errno));
            if (::lstat(native.constData(), &info) != 0)
                return u"无法使用文件夹“%1”：%2"_s.arg(Shown(prefix), SystemText(errno));
        }
        if (S_ISLNK(info.st_mode)) {
            if (i < trusted)
                continue;
            return prefix == path
                       ? u"文件夹“%1”是一个符号链接"_s.arg(Shown(path))
                       : u"文件夹“%1”的路径经过符号链接“%2”"_s.arg(Shown(path), Shown(prefix));
        }
        if (!S_ISDIR(info.st_mode))
            return u"“%1”不是文件夹"_s.arg(Shown(prefix));
    }
    if (parts.isEmpty() || info.st_uid != ::geteuid())
        return u"文件夹“%1”不属于当前用户"_s.arg(Shown(path));
    if (::access(QFile::encodeName(path).constData(), W_OK | X_OK) != 0) {
        const int error = errno;
        if (error == EROFS)
            return u"文件夹“%1”所在的磁盘是只读的"_s.arg(Shown(path));
        if (error == EACCES || error == EPERM)
            return u"没有写入文件夹“%1”的权限"_s.arg(Shown(path));
        return u"无法写入文件夹“%1”：%2"_s.arg(Shown(path), SystemText(error));
    }
    return QString();
}

std::optional<QByteArray> ReadOwnFile(const QString& path, qint64 limit) {
    // O_NOFOLLOW: the program never writes a link here. O_NONBLOCK: opening
    // a pipe that nobody writes would otherwise wait for ever.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct TClose {
        int Fd;
        ~TClose() { ::close(Fd); }
    } closeAtEnd{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || qint64(info.st_size) > limit)
        return std::nullopt;
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (got == 0)
            return bytes;
        // A file that grows while it is read is bounded all the same.
        if (bytes.size() + got > limit)
            return std::nullopt;
        bytes.append(buffer, got);
    }
}

std::optional<QDateTime> OwnFileTime(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 +
                                          info.st_mtim.tv_nsec / 1000000);
}
