// What the recovery folder's files say, read without trusting them: the
// chart's name, the lock's owner and which names are the program's own.

#include "document/RecoveryFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A name is taken only when its bytes are well-formed UTF-8 with no C0, DEL or C1 control, and it
// is at most MaxRecoveryOriginalName bytes long; one byte more is refused. The empty name of a
// never-saved chart is taken.
TEST(RecoveryFiles, TheChartsNameIsShowableUtf8OfBoundedLength) {
    const struct {
        std::string Bytes;
        bool Taken;
    } cases[] = {
        {"", true}, // never saved
        {"/home/pupil/课程/square.rer", true},
        {"C:\\Users\\pupil\\square.rer", true},
        {std::string(MaxRecoveryOriginalName, 'a'), true},
        {std::string(MaxRecoveryOriginalName + 1, 'a'), false},
        {"/home/pupil/a\nb.rer", false},
        {std::string("/a\0b", 4), false},
        {"/a\x1b]0;title\x07", false},
        {"/a\x7f", false},
        {"/a\xc2\x85", false},         // NEL, a C1 control
        {"/a\xc0\xaf", false},         // overlong "/"
        {"/a\xed\xa0\x80", false},     // a surrogate
        {"/a\xf4\x90\x80\x80", false}, // above U+10FFFF
        {"/a\xe8\xaf", false},         // cut short
        {"/a\xb6\xc8.rer", false},     // GBK, not UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bytes);
        const std::optional<std::string> name = ParseRecoveryOriginalName(c.Bytes);
        EXPECT_EQ(name.has_value(), c.Taken);
        // A taken name comes back byte for byte as read: nothing is trimmed or re-encoded.
        if (name) {
            EXPECT_EQ(*name, c.Bytes);
        }
    }
}

// The owner comes from newline-ended lines, LF or CRLF: a positive decimal pid of up to 18 digits,
// any second line, and the host on the third, with later lines ignored. A last line without its
// newline gives no owner, and so do a pid of 0, a sign, a letter or 19 digits, and a host with a
// control byte, invalid UTF-8 or 256 bytes. An empty host is kept.
TEST(RecoveryFiles, TheLockNamesItsOwnerOnlyWhenWhole) {
    const struct {
        std::string Bytes;
        long long Pid; // 0: no owner
        std::string Host;
    } cases[] = {
        {"4242\ndedevav-flow\npc-07\n0123abcd\nbeef\n", 4242, "pc-07"},
        {"4242\ndedevav-flow\npc-07\n", 4242, "pc-07"}, // older writers
        {"4242\r\ndedevav-flow\r\npc-07\r\n", 4242, "pc-07"},
        {"17\n\n\n", 17, ""},
        {"999999999999999999\na\nb\n", 999999999999999999LL, "b"},
        {"", 0, ""}, // its content never reached the disk
        {"4242\ndedevav-flow\npc-07", 0, ""},
        {"0\na\nb\n", 0, ""},
        {"-5\na\nb\n", 0, ""},
        {"12a\na\nb\n", 0, ""},
        {"1000000000000000000\na\nb\n", 0, ""},
        {"4242\na\npc\x1b[2J\n", 0, ""},
        {"4242\na\n" + std::string(256, 'h') + "\n", 0, ""},
        {"4242\na\npc-\xff\n", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bytes);
        const std::optional<TRecoveryLockOwner> owner = ParseRecoveryLockOwner(c.Bytes);
        // A refused lock is compared as pid 0, which the table uses to mean no owner.
        EXPECT_EQ(owner ? owner->Pid : 0, c.Pid);
        if (owner) {
            EXPECT_EQ(owner->Host, c.Host);
        }
    }
}

// A name is the program's only as chart- plus a lowercase UUID in 8-4-4-4-12 hex groups, then
// .rer, .info or .lock. A temporary is that base with a leading dot, .rer or .info, and a suffix
// like six letters and digits; a suffix of five characters or one with a slash is refused.
TEST(RecoveryFiles, OnlyTheProgramsOwnNamesAreItsFiles) {
    const std::string base = "chart-0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
    const struct {
        std::string Name;
        TRecoveryFileKind Kind;
    } cases[] = {
        {base + ".rer", TRecoveryFileKind::Chart},
        {base + ".info", TRecoveryFileKind::OriginalName},
        {base + ".lock", TRecoveryFileKind::Lock},
        {"." + base + ".rer.aZ09xy", TRecoveryFileKind::Temporary},
        {"." + base + ".info.Qwerty", TRecoveryFileKind::Temporary},
        {"lesson2.rer", TRecoveryFileKind::None},
        {"lesson2.info", TRecoveryFileKind::None},
        {base + ".lock.rmlock", TRecoveryFileKind::None},
        {base + ".txt", TRecoveryFileKind::None},
        {base, TRecoveryFileKind::None},
        {"chart-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.rer", TRecoveryFileKind::None},
        {"chart-0f1e2d3c04b5a-6978-8796-a5b4c3d2e1f0.rer", TRecoveryFileKind::None},
        {"chart-0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f.rer", TRecoveryFileKind::None},
        {"." + base + ".lock.aZ09xy", TRecoveryFileKind::None},
        {"." + base + ".rer.aZ09x", TRecoveryFileKind::None},
        {"." + base + ".rer.aZ/9xy", TRecoveryFileKind::None},
        {"x" + base + ".rer", TRecoveryFileKind::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRecoveryFileName name = ClassifyRecoveryFileName(c.Name);
        EXPECT_EQ(name.Kind, c.Kind);
        // Base is the chart- part without the dot or extensions, and it is empty for any name that
        // is not the program's.
        EXPECT_EQ(name.Base, c.Kind == TRecoveryFileKind::None ? "" : base);
    }
}

} // namespace
