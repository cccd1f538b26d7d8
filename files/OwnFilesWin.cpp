// The Windows side of the program's own files: the folder is walked from its
// drive, a junction or symbolic link (a reparse point) below the user's
// profile folder refuses it, and files are read without following one.

#include "files/OwnFiles.h"
#include "files/Win32File.h"

#include <QDir>
#include <QStringList>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

using namespace Qt::StringLiterals;

namespace {

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString SystemText(DWORD error) {
    return QString::fromStdWString(Win32ErrorText(error));
}

std::wstring Wide(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

// How many leading components of the clean path are trusted: the user's
// profile folder and what lies above it, which the system set up.
qsizetype TrustedComponents(const QString& path) {
    const QString home = QDir::cleanPath(QDir::fromNativeSeparators(qEnvironmentVariable("USERPROFILE")));
    if (!QDir::isAbsolutePath(home) || !path.startsWith(home + u'/', Qt::CaseInsensitive))
        return 0;
    return home.split(u'/', Qt::SkipEmptyParts).size();
}

} // namespace

QString OwnFolderProblem(const QString& folder, bool create) {
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return u"文件夹“%1”不是绝对路径"_s.arg(Shown(folder));
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    const qsizetype trusted = TrustedComponents(path);
    const bool unc = path.startsWith(u"//"_s);
    QString prefix = unc ? u"/"_s : QString();
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        prefix += (i == 0 && !path.startsWith(u'/')) ? parts[i] : u'/' + parts[i];
        // The drive ("C:") or the server and share of a UNC path is no
        // folder of its own to look at.
        if ((unc && i < 2) || (i == 0 && prefix.endsWith(u':')))
            continue;
        attributes = ::GetFileAttributesW(Wide(prefix).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
                return u"无法使用文件夹“%1”：%2"_s.arg(Shown(prefix), SystemText(error));
            if (!create)
                return QString(); // nothing there to read or remove
            if (!::CreateDirectoryW(Wide(prefix).c_str(), nullptr) &&
                ::GetLastError() != ERROR_ALREADY_EXISTS)
                return u"无法创建文件夹“%1”：%2"_s.arg(Shown(prefix), SystemText(::GetLastError()));
            attributes = ::GetFileAttributesW(Wide(prefix).c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES)
                return u"无法使用文件夹“%1”：%2"_s.arg(Shown(prefix), SystemText(::GetLastError()));
        }
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            if (i < trusted)
                continue;
            return prefix == path
                       ? u"文件夹“%1”是一个符号链接"_s.arg(Shown(path))
                       : u"文件夹“%1”的路径经过符号链接“%2”"_s.arg(Shown(path), Shown(prefix));
        }
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return u"“%1”不是文件夹"_s.arg(Shown(prefix));
    }
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return u"文件夹“%1”不能使用"_s.arg(Shown(path));
    // Whose the folder is, Windows settles with the profile's access rights;
    // whether it can be written, a file made and removed there tells.
    const std::wstring probe = Wide(path + u"/~dedevav-probe.tmp"_s);
    const HANDLE handle = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                        nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_WRITE_PROTECT)
            return u"文件夹“%1”所在的磁盘是只读的"_s.arg(Shown(path));
        if (error == ERROR_ACCESS_DENIED)
            return u"没有写入文件夹“%1”的权限"_s.arg(Shown(path));
        return u"无法写入文件夹“%1”：%2"_s.arg(Shown(path), SystemText(error));
    }
    ::CloseHandle(handle);
    return QString();
}

std::optional<QByteArray> ReadOwnFile(const QString& path, qint64 limit) {
    std::string bytes;
    if (!Win32ReadRegularFile(Wide(path), std::uint64_t(limit < 0 ? 0 : limit), bytes, false).Ok())
        return std::nullopt;
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

std::optional<QDateTime> OwnFileTime(const QString& path) {
    const std::int64_t msecs = Win32RegularFileTime(Wide(path));
    if (msecs < 0)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(msecs);
}
