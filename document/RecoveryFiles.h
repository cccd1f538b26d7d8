#pragma once

// What the files of the recovery folder say, read without trusting them:
// anything may have been put in that folder, so every text read from it is
// bounded and checked before the window shows it or acts on it.
//
// A recovery is NAME.rer (the chart), NAME.info (the chart's own file name)
// and NAME.lock (the lock of the window that writes them), where NAME is
// "chart-" and a UUID in lower-case hexadecimal. A write cut short leaves
// ".NAME.rer.XXXXXX" or ".NAME.info.XXXXXX" beside them. The program reads,
// and removes, only files named so.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// NAME.info and NAME.lock are a few hundred bytes; nothing larger is read.
inline constexpr std::size_t MaxRecoveryNoteSize = 64 * 1024;

// The longest file name a NAME.info may hold: the longest path POSIX allows.
inline constexpr std::size_t MaxRecoveryOriginalName = 4096;

// The chart's own file name in the bytes of a NAME.info: UTF-8, empty for a
// chart never saved. nullopt for bytes that no window wrote: longer than
// MaxRecoveryOriginalName, not UTF-8, or holding a control character.
std::optional<std::string> ParseRecoveryOriginalName(std::string_view bytes);

// The owner a lock file names: the lines "pid", "application", "host" and,
// from newer writers, "machine id" and "boot id", each ended by a line break.
struct TRecoveryLockOwner {
    long long Pid = 0;
    std::string Application; // UTF-8
    std::string Host;        // UTF-8; empty when the writer did not know it
};

// nullopt for a lock without a whole owner: no positive decimal pid, fewer
// than three lines, a name that is not UTF-8, holds a control character or
// is longer than a host or program name can be (255 bytes).
std::optional<TRecoveryLockOwner> ParseRecoveryLockOwner(std::string_view bytes);

// The kinds of the recovery folder's own files.
enum class TRecoveryFileKind { None, Chart, OriginalName, Lock, Temporary };

// Which of the program's own files name is (a file name without folder),
// and its NAME; None (and no name) for any other name.
struct TRecoveryFileName {
    TRecoveryFileKind Kind = TRecoveryFileKind::None;
    std::string Base;
};
TRecoveryFileName ClassifyRecoveryFileName(std::string_view name);
