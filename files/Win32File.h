#pragma once

// The Win32 calls behind the user's files and the program's own files on
// Windows, with wide paths throughout and no Qt, so that they are tested
// under Wine by the MinGW build of the core. UserFileWin.cpp and
// OwnFilesWin.cpp turn the outcomes into the program's messages.

#include <cstdint>
#include <string>
#include <string_view>

enum class TWin32FileFailure {
    None,
    CannotOpen,  // missing, no access, a bad name
    Folder,      // a folder where a file was expected
    NotRegular,  // a device (COM1, NUL, CON) or a pipe
    Link,        // a reparse point where links are refused
    TooLarge,    // over the caller's limit
    DiskFull,    // ERROR_DISK_FULL or ERROR_HANDLE_DISK_FULL
    InUse,       // another program holds the file (sharing or lock violation)
    CannotWrite, // any other failure of a write
};

struct TWin32FileResult {
    TWin32FileFailure Failure = TWin32FileFailure::None;
    unsigned long Error = 0;   // GetLastError() of the call that failed
    std::uint64_t Size = 0;    // TooLarge: the size found
    // A replacement whose last step failed after the old file had gone: the
    // new content is kept under this name instead of being removed.
    std::wstring KeptAs;
    bool Ok() const { return Failure == TWin32FileFailure::None; }
};

// Reads the whole of a regular file of at most limit bytes into bytes.
// Devices, pipes and folders are refused without reading (and without
// blocking); with followLinks false a symbolic link or junction is refused
// as well.
TWin32FileResult Win32ReadRegularFile(const std::wstring& path, std::uint64_t limit,
                                      std::string& bytes, bool followLinks = true);

// Replaces or creates target with bytes: a temporary file beside it made
// with CREATE_NEW, written, flushed with FlushFileBuffers, then put in place
// with ReplaceFileW (which keeps the old file's attributes and security) or,
// for a new name, MoveFileExW with MOVEFILE_WRITE_THROUGH. On any failure
// target stays as it was and the temporary file is removed. A target that
// is a folder, a device or a pipe is refused before anything is written.
TWin32FileResult Win32ReplaceFile(const std::wstring& target, std::string_view bytes);

// The time path was last written, in milliseconds since 1970 (UTC), when it
// is a regular file and no link; -1 otherwise.
std::int64_t Win32RegularFileTime(const std::wstring& path);

// The system's own words for a Win32 error code, without the line end.
std::wstring Win32ErrorText(unsigned long error);

