// The Win32 side of the files: CreateFileW with share modes that let other
// programs read on, GetFileType before a byte is read or written, and the
// write-to-temporary, FlushFileBuffers, ReplaceFileW sequence with every step
// checked.

#include "files/Win32File.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>

namespace {

class THandle {
public:
    explicit THandle(HANDLE handle) : Handle(handle) {}
    ~THandle() {
        if (Valid())
            ::CloseHandle(Handle);
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    bool Valid() const { return Handle != INVALID_HANDLE_VALUE && Handle != nullptr; }
    HANDLE Get() const { return Handle; }
    // Closes now; answers the error of CloseHandle, or 0.
    DWORD Close() {
        if (!Valid())
            return 0;
        const HANDLE handle = Handle;
        Handle = INVALID_HANDLE_VALUE;
        return ::CloseHandle(handle) ? 0 : ::GetLastError();
    }

private:
    HANDLE Handle;
};

TWin32FileResult Failed(TWin32FileFailure failure, DWORD error) {
    TWin32FileResult result;
    result.Failure = failure;
    result.Error = error;
    return result;
}

bool IsDiskFull(DWORD error) {
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

bool IsInUse(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_USER_MAPPED_FILE;
}

TWin32FileResult WriteFailure(DWORD error) {
    if (IsDiskFull(error))
        return Failed(TWin32FileFailure::DiskFull, error);
    if (IsInUse(error))
        return Failed(TWin32FileFailure::InUse, error);
    return Failed(TWin32FileFailure::CannotWrite, error);
}

bool IsMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// What an open handle is: a regular file passes; a folder, a device, a pipe
// or (without followLinks) a reparse point does not.
TWin32FileResult KindOf(HANDLE handle, bool followLinks) {
    const DWORD type = ::GetFileType(handle);
    if (type != FILE_TYPE_DISK) {
        const DWORD error = ::GetLastError();
        if (type == FILE_TYPE_UNKNOWN && error != NO_ERROR)
            return Failed(TWin32FileFailure::CannotOpen, error);
        return Failed(TWin32FileFailure::NotRegular, ERROR_INVALID_FUNCTION);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info))
        return Failed(TWin32FileFailure::CannotOpen, ::GetLastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return Failed(TWin32FileFailure::Folder, ERROR_DIRECTORY);
    if (!followLinks && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return Failed(TWin32FileFailure::Link, ERROR_CANT_ACCESS_FILE);
    return {};
}

// The folder part of a path, with its separator, or empty for a bare name.
std::wstring FolderOf(const std::wstring& path) {
    const std::size_t cut = path.find_last_of(L"\\/:");
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

std::wstring NameOf(const std::wstring& path) {
    const std::size_t cut = path.find_last_of(L"\\/:");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// A name beside target that nobody else uses, "." NAME "." and six letters
// or digits as on POSIX systems (the recovery folder knows such names as a
// cut-short write's leftovers). Made with CREATE_NEW, so an existing file
// (another save's temporary file) is never opened.
HANDLE CreateTemporaryBeside(const std::wstring& target, std::wstring& name, DWORD& error) {
    static constexpr wchar_t Letters[] =
        L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t seed = (std::uint64_t(::GetCurrentProcessId()) << 32) ^ ::GetTickCount64();
    const std::wstring stem = FolderOf(target) + L"." + NameOf(target) + L".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull + counter.fetch_add(1);
        name = stem;
        std::uint64_t bits = seed >> 16;
        for (int i = 0; i < 6; ++i, bits /= 62)
            name += Letters[bits % 62];
        const HANDLE handle =
            ::CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            return handle;
        error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

DWORD WriteAll(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = DWORD(bytes.size() < (1u << 20) ? bytes.size() : (1u << 20));
        DWORD done = 0;
        if (!::WriteFile(handle, bytes.data(), chunk, &done, nullptr))
            return ::GetLastError();
        if (done == 0)
            return ERROR_WRITE_FAULT;
        bytes.remove_prefix(done);
    }
    return 0;
}

} // namespace

TWin32FileResult Win32ReadRegularFile(const std::wstring& path, std::uint64_t limit,
                                      std::string& bytes, bool followLinks) {
    bytes.clear();
    // FILE_FLAG_BACKUP_SEMANTICS opens a folder too, so that it is named as
    // one; the share modes let other programs go on using the file.
    const THandle file(::CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr));
    if (!file.Valid()) {
        const DWORD error = ::GetLastError();
        // A busy pipe cannot be opened; it is no file all the same.
        if (error == ERROR_PIPE_BUSY)
            return Failed(TWin32FileFailure::NotRegular, error);
        return Failed(TWin32FileFailure::CannotOpen, error);
    }
    if (TWin32FileResult kind = KindOf(file.Get(), followLinks); !kind.Ok())
        return kind;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size))
        return Failed(TWin32FileFailure::CannotOpen, ::GetLastError());
    const auto tooLarge = [](std::uint64_t found) {
        TWin32FileResult result = Failed(TWin32FileFailure::TooLarge, 0);
        result.Size = found;
        return result;
    };
    if (std::uint64_t(size.QuadPart) > limit)
        return tooLarge(std::uint64_t(size.QuadPart));
    bytes.reserve(std::size_t(size.QuadPart));
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) {
            const DWORD error = ::GetLastError();
            bytes.clear();
            return Failed(TWin32FileFailure::CannotOpen, error);
        }
        if (got == 0)
            return {};
        // A file that grows while it is read is bounded all the same.
        if (bytes.size() + got > limit) {
            const std::uint64_t found = bytes.size() + got;
            bytes.clear();
            return tooLarge(found);
        }
        bytes.append(buffer, got);
    }
}

TWin32FileResult Win32ReplaceFile(const std::wstring& target, std::string_view bytes) {
    // What is there now: access 0 asks for no rights and so opens a device
    // or a file that another program holds without reading it.
    bool exists = false;
    {
        const THandle existing(::CreateFileW(
            target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (existing.Valid()) {
            exists = true;
            if (TWin32FileResult kind = KindOf(existing.Get(), true); !kind.Ok())
                return kind.Failure == TWin32FileFailure::CannotOpen ? WriteFailure(kind.Error)
                                                                      : kind;
            // ReplaceFileW opens the old file for reading and deleting: a
            // program that holds it without sharing shows itself here, before
            // anything is written (a failed ReplaceFileW may leave a backup
            // file of its own behind, as Wine's does).
            const THandle replaced(::CreateFileW(
                target.c_str(), GENERIC_READ | DELETE,
                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!replaced.Valid())
                return WriteFailure(::GetLastError());
        } else {
            const DWORD error = ::GetLastError();
            if (error == ERROR_PIPE_BUSY)
                return Failed(TWin32FileFailure::NotRegular, error);
            if (!IsMissing(error))
                return WriteFailure(error);
        }
    }

    // Beside the target, so that the replacement stays on one volume.
    std::wstring tempName;
    DWORD error = 0;
    THandle temp(CreateTemporaryBeside(target, tempName, error));
    if (!temp.Valid())
        return WriteFailure(error);
    // The temporary file is opened without sharing: it can only be removed
    // once closed.
    struct TRemove {
        THandle& File;
        const std::wstring& Name;
        bool Keep = false;
        ~TRemove() {
            File.Close();
            if (!Keep)
                ::DeleteFileW(Name.c_str());
        }
    } removeTemp{temp, tempName};

    if ((error = WriteAll(temp.Get(), bytes)) != 0)
        return WriteFailure(error);
    // A full disk or a failing device may only show itself here.
    if (!::FlushFileBuffers(temp.Get()))
        return WriteFailure(::GetLastError());
    if ((error = temp.Close()) != 0)
        return WriteFailure(error);

    if (!exists) {
        if (!::MoveFileExW(tempName.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
            return WriteFailure(::GetLastError());
        removeTemp.Keep = true;
        return {};
    }
    if (::ReplaceFileW(target.c_str(), tempName.c_str(), nullptr,
                       REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        removeTemp.Keep = true;
        return {};
    }
    error = ::GetLastError();
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        // The old file has already left its name: the new content goes there
        // as a plain move, and if even that fails it is kept, not removed.
        if (::MoveFileExW(tempName.c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            removeTemp.Keep = true;
            return {};
        }
        TWin32FileResult result = WriteFailure(::GetLastError());
        removeTemp.Keep = true;
        result.KeptAs = tempName;
        return result;
    }
    return WriteFailure(error);
}

std::int64_t Win32RegularFileTime(const std::wstring& path) {
    const THandle file(::CreateFileW(path.c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                     nullptr));
    if (!file.Valid() || !KindOf(file.Get(), false).Ok())
        return -1;
    FILETIME written{};
    if (!::GetFileTime(file.Get(), nullptr, nullptr, &written))
        return -1;
    // 100 ns steps since 1601.
    const std::uint64_t ticks =
        (std::uint64_t(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    constexpr std::uint64_t From1601To1970 = 116444736000000000ull;
    if (ticks < From1601To1970)
        return -1;
    return std::int64_t((ticks - From1601To1970) / 10000);
}

std::wstring Win32ErrorText(unsigned long error) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring result;
    if (length > 0 && text)
        result.assign(text, length);
    if (text)
        ::LocalFree(text);
    while (!result.empty() &&
           (result.back() == L'\n' || result.back() == L'\r' || result.back() == L' ' ||
            result.back() == L'.'))
        result.pop_back();
    if (result.empty()) {
        wchar_t code[32];
        ::wsprintfW(code, L"Windows error %lu", error);
        result = code;
    }
    return result;
}
