// The Win32 calls behind the user's files on a real Windows file system (or
// Wine's): Chinese names, devices, pipes and folders, a file another program
// holds, a full drive.

#include "files/Win32File.h"

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Keeps ASCII characters and turns every other character into '?', which is enough to name a path
// in a failure message.
std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

// Lists a folder's entries without . and .., sorted so the tests can compare with a fixed vector
// whatever order the file system returns; a folder that cannot be searched gives an empty list.
std::vector<std::wstring> NamesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// Reads up to 1 MiB, and counts a failed read as a test failure.
std::string Content(const std::wstring& path) {
    std::string bytes;
    const TWin32FileResult read = Win32ReadRegularFile(path, 1 << 20, bytes);
    EXPECT_TRUE(read.Ok()) << Narrow(path) << ": " << read.Error;
    return bytes;
}

// A fresh folder under the system's temporary folder, removed with what is
// left in it.
class TFolder {
public:
    // GetTempPathW ends its path with a backslash, so the name is appended directly. The process
    // id, together with a counter that rises on every construction, keeps folders from parallel
    // runs and from one run apart.
    TFolder() {
        wchar_t temp[MAX_PATH + 1];
        ::GetTempPathW(MAX_PATH + 1, temp);
        static int count = 0;
        wchar_t name[64];
        ::wsprintfW(name, L"dd-win32-%lu-%d", ::GetCurrentProcessId(), ++count);
        Path = std::wstring(temp) + name;
        EXPECT_TRUE(::CreateDirectoryW(Path.c_str(), nullptr)) << ::GetLastError();
    }
    // Copying is deleted, so only one object ever removes a given folder.
    ~TFolder() { Remove(Path); }
    TFolder(const TFolder&) = delete;
    TFolder& operator=(const TFolder&) = delete;
    // Joins a name onto the folder: folder / L"a.rer" gives Path followed by \a.rer.
    std::wstring operator/(const std::wstring& name) const { return Path + L"\\" + name; }
    std::wstring Path;

private:
    // Empties sub-folders depth first, since RemoveDirectoryW removes only an empty folder.
    static void Remove(const std::wstring& folder) {
        for (const std::wstring& name : NamesIn(folder)) {
            const std::wstring path = folder + L"\\" + name;
            if (::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY)
                Remove(path);
            else
                ::DeleteFileW(path.c_str());
        }
        ::RemoveDirectoryW(folder.c_str());
    }
};

TEST(Win32File, AChineseNameIsCreatedReplacedAndReadBackByteForByte) {
    TFolder folder;
    const std::wstring name = L"\u6d41\u7a0b\u56fe \u4e00.rer"; // 流程图 一.rer
    const std::wstring path = folder / name;
    // Every byte value, CR and LF among them, goes through unchanged.
    std::string first;
    for (int i = 0; i < 256; ++i)
        first += char(i);
    // A CR LF followed by 70000 newlines, so the second write replaces a file of a different
    // length.
    const std::string second = "second\r\n"s + std::string(70000, '\n');
    for (const std::string& content : {first, second}) {
        const TWin32FileResult written = Win32ReplaceFile(path, content);
        ASSERT_TRUE(written.Ok()) << written.Error;
        EXPECT_EQ(Content(path), content);
        // The replace may leave nothing beside the file, neither a temporary file nor a saved
        // copy.
        EXPECT_EQ(NamesIn(folder.Path), std::vector<std::wstring>{name});
    }
    // A regular file gets a positive time; non-regular paths give -1, as the next test checks.
    EXPECT_GT(Win32RegularFileTime(path), 0);
}

TEST(Win32File, ReadsAreBoundedAndFindFilesOnly) {
    TFolder folder;
    ASSERT_TRUE(Win32ReplaceFile(folder / L"big.rer", std::string(5000, 'x')).Ok());
    ASSERT_TRUE(::CreateDirectoryW((folder / L"sub").c_str(), nullptr));
    struct {
        const char* Name;
        std::wstring Path;
        std::uint64_t Limit;
        TWin32FileFailure Failure;
    } const cases[] = {
        {"a file at the limit", folder / L"big.rer", 5000, TWin32FileFailure::None},
        {"a file over the limit", folder / L"big.rer", 4999, TWin32FileFailure::TooLarge},
        {"a folder", folder / L"sub", 1 << 20, TWin32FileFailure::Folder},
        {"a device", L"NUL", 1 << 20, TWin32FileFailure::NotRegular},
        {"a device by its full name", L"\\\\.\\NUL", 1 << 20, TWin32FileFailure::NotRegular},
        {"a missing file", folder / L"missing.rer", 1 << 20, TWin32FileFailure::CannotOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Filled beforehand, so a failed read must be seen to empty the buffer rather than leave
        // old bytes in it.
        std::string bytes = "left over";
        const TWin32FileResult read = Win32ReadRegularFile(c.Path, c.Limit, bytes);
        EXPECT_EQ(read.Failure, c.Failure) << read.Error;
        // The limit is inclusive: 5000 bytes pass a limit of 5000 and fail a limit of 4999.
        EXPECT_EQ(bytes.size(), c.Failure == TWin32FileFailure::None ? 5000u : 0u);
        if (c.Failure == TWin32FileFailure::TooLarge) {
            // A file that is too large still reports its real size.
            EXPECT_EQ(read.Size, 5000u);
        }
    }
    EXPECT_EQ(Win32RegularFileTime(folder / L"sub"), -1);
    EXPECT_EQ(Win32RegularFileTime(L"NUL"), -1);
}

TEST(Win32File, DevicesPipesAndFoldersAreNeverWritten) {
    TFolder folder;
    ASSERT_TRUE(::CreateDirectoryW((folder / L"sub").c_str(), nullptr));
    // A pipe that waits for a client, as a program serving one would.
    const std::wstring pipeName = L"\\\\.\\pipe\\dd-win32-" + std::to_wstring(::GetCurrentProcessId());
    // A single instance, left waiting with no client connected; a replace aimed at it by name must
    // see that it is not a regular file.
    const HANDLE pipe = ::CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
                                           1, 4096, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    struct {
        std::wstring Target;
        TWin32FileFailure Failure;
    } const cases[] = {
        {L"NUL", TWin32FileFailure::NotRegular},
        {L"\\\\.\\NUL", TWin32FileFailure::NotRegular},
        {pipeName, TWin32FileFailure::NotRegular},
        {folder / L"sub", TWin32FileFailure::Folder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.Target));
        // Each target must be refused with its own failure kind.
        EXPECT_EQ(Win32ReplaceFile(c.Target, "x").Failure, c.Failure);
    }
    ::CloseHandle(pipe);
    // Nothing was left beside the folder, and the folder is one still.
    EXPECT_EQ(NamesIn(folder.Path), std::vector<std::wstring>{L"sub"});
    // Confirms the folder was not replaced by a file of the same name.
    EXPECT_NE(::GetFileAttributesW((folder / L"sub").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST(Win32File, AFileAnotherProgramHoldsStaysAsItWas) {
    TFolder folder;
    const std::wstring path = folder / L"chart.rer";
    ASSERT_TRUE(Win32ReplaceFile(path, "old chart").Ok());
    // Held without sharing, as an editor that locks its file does.
    const HANDLE held = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const TWin32FileResult written = Win32ReplaceFile(path, "new chart");
    // A share mode of 0 lets no other handle open the file, so the replace must report InUse and
    // leave KeptAs empty.
    EXPECT_EQ(written.Failure, TWin32FileFailure::InUse) << written.Error;
    EXPECT_TRUE(written.KeptAs.empty());
    std::string bytes;
    // The same hold also stops reads, which show up as CannotOpen.
    EXPECT_EQ(Win32ReadRegularFile(path, 100, bytes).Failure, TWin32FileFailure::CannotOpen);
    ::CloseHandle(held);
    // Once the handle is closed, the old content is still there and no other file was left.
    EXPECT_EQ(Content(path), "old chart");
    EXPECT_EQ(NamesIn(folder.Path), std::vector<std::wstring>{L"chart.rer"});
}

// Drive Q: on a file system of 16 KB, made by small-drive.sh before the
// tests run (a tmpfs mounted by root and mapped in the WINEPREFIX); it
// leaves the marker file there.
constexpr const wchar_t* SmallDrive = L"Q:";
// The marker file sits at the root of the small drive; if it is absent, the drive is not set up.
constexpr const wchar_t* SmallDriveMarker = L".dd-small-drive";

TEST(Win32File, AFullDriveKeepsTheOldFileAndSaysSo) {
    const std::wstring drive = SmallDrive;
    // Skipped rather than failed when the marker cannot be found.
    if (::GetFileAttributesW((drive + L"\\" + SmallDriveMarker).c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no 16 KB drive Q: (tests/files/small-drive.sh maps one under Wine; "
                        "mounting its tmpfs needs root)";
    const std::wstring path = drive + L"\\chart.rer";
    // Far too large, and large enough to fail only on the last pages.
    for (const std::size_t size : {std::size_t(65536), std::size_t(13000)}) {
        SCOPED_TRACE(size);
        // Each round starts from a small file that fits, so the failing write has an old file to
        // keep.
        ASSERT_TRUE(Win32ReplaceFile(path, "old chart").Ok());
        const TWin32FileResult written = Win32ReplaceFile(path, std::string(size, 'N'));
        EXPECT_EQ(written.Failure, TWin32FileFailure::DiskFull) << written.Error;
        EXPECT_EQ(Content(path), "old chart");
        // As sorted by NamesIn, the marker, which starts with '.', comes before chart.rer, and
        // nothing else may remain.
        EXPECT_EQ(NamesIn(drive), (std::vector<std::wstring>{SmallDriveMarker, L"chart.rer"}));
    }
    ::DeleteFileW(path.c_str());
}

} // namespace
