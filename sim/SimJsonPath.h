#pragma once

// The small texts the scene and task readers build their messages from: an
// item's path in the file ("robot.sensors[1].input"), a value cut short for
// a message, an input's name in upper case.

#include <cstddef>
#include <string>
#include <string_view>

inline std::string JsonItemIndexed(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

inline std::string JsonItemMember(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// The start of a text for a message: at most `bytes` bytes, not cutting a
// UTF-8 character, with "…" when cut.
inline std::string ClippedForMessage(const std::string& text, std::size_t bytes = 40) {
    if (text.size() <= bytes)
        return text;
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
        --bytes;
    return text.substr(0, bytes) + "…";
}

inline std::string AsciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return out;
}
