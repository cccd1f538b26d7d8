/*
 * Decides which listing lines are program lines and packs them into the byte image the robot
 * loads. CheckLine and SplitLine both run CheckTokens, which cuts a line with TokeniseLine and
 * tests its first three tokens with ParseInteger, StartsWithRem and IsProperlyQuoted.
 * BuildImageBytes turns each line CheckLine accepts into one record and ends with a three-byte end
 * mark. BuildImage then writes that buffer to a file.
 */
#include "download/ProgramImage.h"

#include <fstream>
#include <limits>

namespace {

// Only space and tab separate tokens; other control characters stay inside a token.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Returns -1 for a non-hex character, which ParseInteger treats as a failed parse.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// This is a case-sensitive prefix test, so REMARK passes too. A token shorter than three bytes
// simply fails.
bool StartsWithRem(std::string_view text) {
    return text.substr(0, 3) == "REM";
}

// Low byte first: 0x19C6 becomes C6 19.
void AppendLittleEndian16(std::vector<std::uint8_t>& buffer, std::uint16_t value) {
    buffer.push_back(std::uint8_t(value & 0xFF));
    buffer.push_back(std::uint8_t(value >> 8));
}

// A path in a message: UTF-8 (on POSIX systems, the name's own bytes).
std::string NameText(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

} // namespace

// The returned views point into line, which must outlive them. A quote opens a section only when
// none is open, so a ' inside "..." is plain text. For 10 REM "a b" the result is three tokens,
// and an unclosed section runs to the end of the line.
std::vector<std::string_view> TokeniseLine(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t start = std::string_view::npos;
    char openQuote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (openQuote == 0 && IsBlank(c)) {
            if (start != std::string_view::npos) {
                tokens.push_back(line.substr(start, i - start));
                start = std::string_view::npos;
            }
            continue;
        }
        if (start == std::string_view::npos)
            start = i;
        if (openQuote == 0 && (c == '"' || c == '\''))
            openQuote = c;
        else if (c == openQuote)
            openQuote = 0;
    }
    if (start != std::string_view::npos)
        tokens.push_back(line.substr(start));
    return tokens;
}

// The sign comes before the hex prefix, so -$1 gives -1. A bare sign or prefix fails. value may be
// null to test the token only.
bool ParseInteger(std::string_view token, std::int32_t* value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        ++i;
    }
    std::string_view digits = token.substr(i);
    bool hex = false;
    if (digits.substr(0, 1) == "$" || digits.substr(0, 1) == "x" || digits.substr(0, 1) == "X") {
        hex = true;
        digits.remove_prefix(1);
    } else if (digits.substr(0, 2) == "0x" || digits.substr(0, 2) == "0X") {
        hex = true;
        digits.remove_prefix(2);
    }
    if (digits.empty())
        return false;
    std::uint64_t magnitude = 0;
    for (const char c : digits) {
        const int d = hex ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (d < 0)
            return false;
        magnitude = magnitude * (hex ? 16 : 10) + std::uint64_t(d);
        // Checked after every digit, so the 64-bit accumulator cannot overflow however long the
        // token is.
        if (magnitude > 0xFFFFFFFFull)
            return false;
    }
    std::int64_t result;
    if (hex) {
        // Hex digits spell the 32-bit pattern, so $FFFFFFFF is -1.
        result = std::int32_t(std::uint32_t(magnitude));
    } else {
        result = std::int64_t(magnitude);
        // A negative decimal may reach 2147483648, so -2147483648 is accepted and 2147483648
        // refused.
        if (negative ? result > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1
                     : result > std::numeric_limits<std::int32_t>::max())
            return false;
    }
    // This applies to hex too: -$FFFFFFFF is -(-1), which is 1.
    if (negative)
        result = -result;
    if (value)
        *value = std::int32_t(std::uint32_t(std::uint64_t(result)));
    return true;
}

bool IsProperlyQuoted(std::string_view token) {
    // At least three bytes, so the empty quotation "" is refused.
    if (token.size() < 3 || token.front() != '"' || token.back() != '"')
        return false;
    const std::string_view inner = token.substr(1, token.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] != '"')
            continue;
        // A quote must be followed by its twin: "a""b" passes and "a"b" fails.
        if (i + 1 >= inner.size() || inner[i + 1] != '"')
            return false;
        ++i;
    }
    return true;
}

// Stops at the first undoubled quote and drops whatever follows it, so "a""b" gives a"b.
std::string Unquote(std::string_view token) {
    if (token.empty() || token.front() != '"')
        return std::string(token);
    std::string text;
    for (std::size_t i = 1; i < token.size(); ++i) {
        if (token[i] == '"') {
            if (i + 1 < token.size() && token[i + 1] == '"') {
                text.push_back('"');
                ++i;
                continue;
            }
            break;
        }
        text.push_back(token[i]);
    }
    return text;
}

std::string Quote(std::string_view text) {
    std::string token = "\"";
    for (const char c : text) {
        token.push_back(c);
        if (c == '"')
            token.push_back('"');
    }
    token.push_back('"');
    return token;
}

namespace {

// The shared part of CheckLine and SplitLine; withCommentTest adds test 6.
int CheckTokens(std::string_view line, bool withCommentTest, std::int32_t* lineNumber,
                std::string* quotedText) {
    // The length is tested before tokenising, so a line of eight bytes or fewer returns 1 even
    // when it is all spaces.
    if (line.size() <= 8)
        return 1;
    const auto tokens = TokeniseLine(line);
    if (tokens.size() < 3)
        return 2;
    // Each later failing test overwrites code, so a line with a bad number and no REM returns 4.
    // Tokens after the third are ignored.
    int code = 0;
    std::int32_t number = 0;
    if (!ParseInteger(tokens[0], &number))
        code = 3;
    if (!StartsWithRem(tokens[1]))
        code = 4;
    if (!IsProperlyQuoted(tokens[2]))
        code = 5;
    // Code 6 marks a third token that begins with "REM, whether or not it is properly quoted.
    if (withCommentTest && tokens[2].front() == '"' && StartsWithRem(tokens[2].substr(1)))
        code = 6;
    // Both outputs are filled whatever the code is; the number stays 0 when it did not parse.
    if (lineNumber)
        *lineNumber = number;
    // Re-quoting normalises the statement to the bytes the record stores.
    if (quotedText)
        *quotedText = Quote(Unquote(tokens[2]));
    return code;
}

} // namespace

int CheckLine(std::string_view line) {
    return CheckTokens(line, true, nullptr, nullptr);
}

int SplitLine(std::string_view line, std::int32_t* lineNumber, std::string* quotedText) {
    return CheckTokens(line, false, lineNumber, quotedText);
}

// This counts exactly the lines BuildImageBytes turns into records, since both require CheckLine
// to return 0.
std::size_t ProgramLineCount(const std::vector<std::string>& lines) {
    std::size_t count = 0;
    for (const std::string& line : lines)
        count += CheckLine(line) == 0 ? 1 : 0;
    return count;
}

std::vector<std::size_t> SkippedLineRows(const std::vector<std::string>& lines) {
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const std::string& line = lines[row];
        // Lines holding only spaces and tabs, empty ones included, are never reported.
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        const int code = CheckLine(line);
        // Code 6 lines are left out quietly; any other rejection is reported by its row, counted
        // from 1.
        if (code != 0 && code != 6)
            rows.push_back(row + 1);
    }
    return rows;
}

void BuildImageBytes(const std::vector<std::string>& lines, std::vector<std::uint8_t>& buffer) {
    buffer.clear();
    std::uint16_t address = ImageAddressStart;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const std::string& line = lines[row];
        if (CheckLine(line) != 0)
            continue;
        std::int32_t number = 0;
        std::string text;
        // The return code is not needed here: CheckLine already returned 0, and SplitLine runs the
        // same tests minus the comment test.
        SplitLine(line, &number, &text);
        if (number < 0 || number > MaxLineNumber) {
            buffer.clear();
            EImageError error(EImageError::TKind::LineNumberOutOfRange, number, 0,
                              "line number " + std::to_string(number) + " of line " +
                                  std::to_string(row + 1) + " does not fit in 16 bits");
            error.Row = row + 1;
            throw error;
        }
        // The limit counts the re-quoted text, enclosing quotes included.
        if (text.size() > MaxQuotedTextSize) {
            buffer.clear();
            EImageError error(EImageError::TKind::StatementTooLong, number, text.size(),
                              "statement of line " + std::to_string(number) + " is " +
                                  std::to_string(text.size()) + " bytes long");
            error.Row = row + 1;
            throw error;
        }
        // The address advances by the statement length plus 2, wrapping at 16 bits, and the new
        // value is stored. For "A" (3 bytes) starting from 0x19C1, the record holds 0x19C6.
        address = std::uint16_t(address + text.size() + 2);
        // Record layout: 00, the address, the line number, RemToken, then the quoted text.
        buffer.push_back(0x00);
        AppendLittleEndian16(buffer, address);
        AppendLittleEndian16(buffer, std::uint16_t(number));
        buffer.push_back(RemToken);
        buffer.insert(buffer.end(), text.begin(), text.end());
    }
    // An empty listing yields just this end mark.
    buffer.insert(buffer.end(), 3, 0x00);
    if (buffer.size() > MaxImageSize) {
        const std::size_t size = buffer.size();
        buffer.clear();
        throw EImageError(EImageError::TKind::ImageTooLong, 0, size,
                          "program image is " + std::to_string(size) + " bytes long");
    }
}

void BuildImage(const std::vector<std::string>& lines, const std::filesystem::path& fileName,
                std::vector<std::uint8_t>& buffer) {
    // The image is built before the file is opened, so a build error leaves the file untouched.
    BuildImageBytes(lines, buffer);
    std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
    if (file)
        file.write(reinterpret_cast<const char*>(buffer.data()), std::streamsize(buffer.size()));
    // Closing flushes the file, so a write failure that shows only then is still caught by the
    // next test.
    if (file)
        file.close();
    if (!file)
        throw EImageError(EImageError::TKind::WriteFailed, 0, buffer.size(),
                          "cannot write the program image to " + NameText(fileName));
}
