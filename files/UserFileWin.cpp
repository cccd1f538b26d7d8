// The Windows side of the user's files: the Win32 calls of Win32File.cpp
// with wide paths, their outcomes in the program's words.

#include "files/UserFile.h"
#include "files/Win32File.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

void CheckWriteTarget(const QString& target, const QString& what);

namespace {

std::wstring Wide(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

QString SystemText(unsigned long error) {
    return QString::fromStdWString(Win32ErrorText(error));
}

QString InUseText(const QString& shown) {
    return u"另一个程序正在使用“%1”，请关闭那个程序后再试"_s.arg(shown);
}

} // namespace

// Calls Win32ReadRegularFile once and turns each kind of failure it reports into an
// EUserFileError, using the same Chinese sentences as the POSIX side where the cases match. A
// negative limit is passed on as 0, so only an empty file can be read.
QByteArray ReadUserFile(const QString& path, const QString& what, qint64 limit) {
    const QString shown = QDir::toNativeSeparators(path);
    std::string bytes;
    const TWin32FileResult read =
        Win32ReadRegularFile(Wide(path), std::uint64_t(limit < 0 ? 0 : limit), bytes);
    switch (read.Failure) {
    case TWin32FileFailure::None:
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    case TWin32FileFailure::Folder:
        throw EUserFileError(EUserFileError::TKind::NotRegular,
                             u"“%1”是一个文件夹，不是%2。"_s.arg(shown, what));
    // A reparse point refused by the reader gets the same "not a regular file" message as a device
    // or pipe.
    case TWin32FileFailure::NotRegular:
    case TWin32FileFailure::Link:
        throw EUserFileError(
            EUserFileError::TKind::NotRegular,
            u"“%1”不是普通文件（而是设备或管道），不能作为%2打开。"_s.arg(shown, what));
    // The size comes from the result: the file's size, or what had been read by the time the limit
    // was passed. With the default 64 MB limit, a file one byte over reads as 65 MB against a
    // limit of 64 MB.
    case TWin32FileFailure::TooLarge:
        throw EUserFileError(
            EUserFileError::TKind::TooLarge,
            u"“%1”有 %2 MB，超过了%3最多 %4 MB 的大小，它不是%3。"_s.arg(shown)
                .arg(WholeMegabytes(qint64(read.Size)))
                .arg(what)
                .arg(limit / (1024 * 1024)));
    case TWin32FileFailure::InUse:
        throw EUserFileError(EUserFileError::TKind::CannotOpen,
                             u"无法打开%1：%2。"_s.arg(what, InUseText(shown)));
    // Covers CannotOpen and every other failure, with the system's wording for the error code.
    default:
        throw EUserFileError(EUserFileError::TKind::CannotOpen,
                             u"无法打开%1“%2”：%3"_s.arg(what, shown, SystemText(read.Error)));
    }
}

// Links are followed and the target checked before anything is written; Win32ReplaceFile then does
// the whole temporary-file and replace sequence.
void WriteUserFile(const QString& path, QByteArrayView bytes, const QString& what) {
    const QString target = WriteTargetOf(path);
    CheckWriteTarget(target, what);
    const QString shown = QDir::toNativeSeparators(target);
    const TWin32FileResult written = Win32ReplaceFile(
        Wide(target), std::string_view(bytes.data(), std::size_t(bytes.size())));
    switch (written.Failure) {
    case TWin32FileFailure::None:
        return;
    case TWin32FileFailure::Folder:
    case TWin32FileFailure::NotRegular:
    case TWin32FileFailure::Link:
        throw EUserFileError(
            EUserFileError::TKind::NotRegular,
            u"“%1”不是普通文件（而是文件夹、设备或管道），%2不能保存在这里。请换一个文件名。"_s.arg(
                shown, what));
    case TWin32FileFailure::DiskFull:
        throw EUserFileError(
            EUserFileError::TKind::DiskFull,
            u"磁盘已满（%1），%2“%3”没有保存，原来的文件没有改变。请腾出磁盘空间或保存到别的位置。"_s
                .arg(SystemText(written.Error), what, shown));
    // The remaining failures are sorted by the checks below.
    default:
        break;
    }
    // Checked before InUse: a non-empty KeptAs means the old file had already left its name and
    // the new content survives under the temporary name. So the message names that file instead of
    // saying the old file was unchanged.
    if (!written.KeptAs.empty())
        throw EUserFileError(
            EUserFileError::TKind::CannotWrite,
            u"无法把%1保存为“%2”（%3），新的内容保存在“%4”中。"_s.arg(
                what, shown, SystemText(written.Error),
                QString::fromStdWString(written.KeptAs)));
    if (written.Failure == TWin32FileFailure::InUse)
        throw EUserFileError(EUserFileError::TKind::CannotWrite,
                             u"无法保存%1，原来的文件没有改变：%2。"_s.arg(what, InUseText(shown)));
    throw EUserFileError(EUserFileError::TKind::CannotWrite,
                         u"无法保存%1“%2”，原来的文件没有改变：%3"_s.arg(
                             what, shown, SystemText(written.Error)));
}
