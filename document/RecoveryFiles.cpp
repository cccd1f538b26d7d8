/*
 * Checks the recovery folder's file names and contents before the window uses them. IsShowableUtf8
 * decodes UTF-8 by hand and rejects control characters. The two parsers bound the length of the
 * info file's name and of the lock's lines, then apply that check to them.
 * ClassifyRecoveryFileName matches a name against the fixed base with a known suffix, or against
 * the dot-led temporary form. The functions share no state.
 */
#include "document/RecoveryFiles.h"

#include <array>

namespace {

// True when bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF) without a control character, C0, DEL or C1.
bool IsShowableUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7f)
                return false;
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t code = 0;
        char32_t least = 0;
        // The lead byte sets the sequence length, its payload bits, and the smallest code point
        // that length may encode; C0 80 decodes to 0, below 0x80, so overlong forms fail.
        if ((c & 0xe0) == 0xc0) {
            length = 2;
            code = c & 0x1f;
            least = 0x80;
        } else if ((c & 0xf0) == 0xe0) {
            length = 3;
            code = c & 0x0f;
            least = 0x800;
        } else if ((c & 0xf8) == 0xf0) {
            length = 4;
            code = c & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        // The rest of the input must hold the whole sequence, so a multi-byte character cut off at
        // the end fails.
        if (bytes.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3f);
        }
        // C1 controls only arrive as two-byte forms: C2 85 decodes to 0x85 and is rejected here.
        if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) ||
            (code >= 0x80 && code <= 0x9f))
            return false;
        i += length;
    }
    return true;
}

bool IsLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// "chart-" and a UUID as the program writes it: 8-4-4-4-12 lower-case
// hexadecimal digits.
bool IsRecoveryBase(std::string_view name) {
    constexpr std::string_view prefix = "chart-";
    if (name.substr(0, prefix.size()) != prefix)
        return false;
    const std::string_view uuid = name.substr(prefix.size());
    if (uuid.size() != 36)
        return false;
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? uuid[i] != '-' : !IsLowerHex(uuid[i]))
            return false;
    }
    return true;
}

bool IsAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

std::optional<std::string> ParseRecoveryOriginalName(std::string_view bytes) {
    if (bytes.size() > MaxRecoveryOriginalName || !IsShowableUtf8(bytes))
        return std::nullopt;
    return std::string(bytes);
}

std::optional<TRecoveryLockOwner> ParseRecoveryLockOwner(std::string_view bytes) {
    constexpr std::size_t MaxName = 255;
    // Only the first three lines are read, and anything after the third line break is ignored;
    // each line needs its own break, so "12\napp\nhost" without a final one gives nullopt.
    std::array<std::string_view, 3> lines;
    std::size_t at = 0;
    for (std::string_view& line : lines) {
        const std::size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos)
            return std::nullopt;
        line = bytes.substr(at, end - at);
        // Written on Windows or read there in text mode.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        at = end + 1;
    }
    const std::string_view pid = lines[0];
    // Up to 18 digits cannot overflow a long long.
    if (pid.empty() || pid.size() > 18)
        return std::nullopt;
    TRecoveryLockOwner owner;
    for (char c : pid) {
        if (c < '0' || c > '9')
            return std::nullopt;
        owner.Pid = owner.Pid * 10 + (c - '0');
    }
    if (owner.Pid <= 0)
        return std::nullopt;
    // Only the application and host lines are checked here; the pid line holds digits only.
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (lines[i].size() > MaxName || !IsShowableUtf8(lines[i]))
            return std::nullopt;
    owner.Application = std::string(lines[1]);
    owner.Host = std::string(lines[2]);
    return owner;
}

TRecoveryFileName ClassifyRecoveryFileName(std::string_view name) {
    // 6 + 36 = 42 bytes, the length that IsRecoveryBase accepts.
    constexpr std::size_t BaseSize = 6 + 36; // "chart-" and the UUID
    struct TSuffix {
        std::string_view Text;
        TRecoveryFileKind Kind;
    };
    constexpr std::array<TSuffix, 3> suffixes = {{
        {".rer", TRecoveryFileKind::Chart},
        {".info", TRecoveryFileKind::OriginalName},
        {".lock", TRecoveryFileKind::Lock},
    }};
    // The name must be longer than the base, so a bare NAME is None. Suffixes compare exactly and
    // case-sensitively, so ".RER" is not a chart.
    if (name.size() > BaseSize && IsRecoveryBase(name.substr(0, BaseSize)))
        for (const TSuffix& suffix : suffixes)
            if (name.substr(BaseSize) == suffix.Text)
                return {suffix.Kind, std::string(name.substr(0, BaseSize))};
    // "." NAME ".rer." or ".info." and the six characters mkstemp chose.
    if (name.size() > 1 + BaseSize && name[0] == '.' && IsRecoveryBase(name.substr(1, BaseSize))) {
        const std::string_view rest = name.substr(1 + BaseSize);
        for (std::string_view kind : {std::string_view(".rer."), std::string_view(".info.")}) {
            if (rest.size() != kind.size() + 6 || rest.substr(0, kind.size()) != kind)
                continue;
            bool random = true;
            for (char c : rest.substr(kind.size()))
                random = random && IsAlphanumeric(c);
            if (random)
                return {TRecoveryFileKind::Temporary, std::string(name.substr(1, BaseSize))};
        }
    }
    // Any other name gives None with an empty Base.
    return {};
}
