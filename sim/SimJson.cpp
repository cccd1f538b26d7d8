/*
 * Reads and writes JSON. TJsonParser walks the text once with a single position, descending
 * through values, objects and arrays. On the first fault it stores a message prefixed with the
 * line and column and stops. Each parsed value also records where it starts. Line and column are
 * counted onward from the last position asked for, which keeps the counting linear. The free
 * functions check and convert parsed numbers, find object members, and write strings and numbers
 * as JSON text.
 */
#include "sim/SimJson.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <unordered_set>

namespace {

class TJsonParser {
public:
    explicit TJsonParser(std::string_view text) : Text(text) {}

    bool Parse(TJsonValue& value, std::string& error) {
        // A leading UTF-8 byte-order mark is skipped. CountedPos moves past it too, so the mark
        // does not count as a column.
        if (Text.starts_with("\xEF\xBB\xBF")) {
            Pos = 3;
            CountedPos = 3;
        }
        SkipSpace();
        if (!ParseValue(value, 0)) {
            error = Error;
            return false;
        }
        SkipSpace();
        // Only whitespace may follow the top-level value, so "1 2" or "{} x" fails.
        if (Pos != Text.size()) {
            Fail("值之后还有多余的内容");
            error = Error;
            return false;
        }
        return true;
    }

private:
    std::string_view Text;
    std::size_t Pos = 0;
    std::string Error;
    // Line and column of CountedPos; positions are only ever asked for in
    // increasing order, so counting from the last one keeps this linear.
    std::size_t CountedPos = 0;
    int CountedLine = 1;
    int CountedColumn = 1;

    // Columns count characters, not bytes. A UTF-8 continuation byte (10xxxxxx) does not advance
    // the column, so a two-byte letter adds one. A tab or carriage return counts as one column
    // like any other character.
    void Locate(std::size_t pos, int& line, int& column) {
        if (pos > Text.size())
            pos = Text.size();
        for (; CountedPos < pos; ++CountedPos) {
            const unsigned char c = static_cast<unsigned char>(Text[CountedPos]);
            if (c == '\n') {
                ++CountedLine;
                CountedColumn = 1;
            } else if ((c & 0xC0) != 0x80) {
                ++CountedColumn;
            }
        }
        line = CountedLine;
        column = CountedColumn;
    }

    bool Fail(const std::string& reason) { return FailAt(Pos, reason); }

    bool FailAt(std::size_t pos, const std::string& reason) {
        int line = 1, column = 1;
        // An error may lie before the furthest position counted (a string's
        // start); count again from the beginning then.
        if (pos < CountedPos) {
            CountedPos = 0;
            CountedLine = 1;
            CountedColumn = 1;
        }
        Locate(pos, line, column);
        Error = "第 " + std::to_string(line) + " 行第 " + std::to_string(column) + " 列：" + reason;
        return false;
    }

    void SkipSpace() {
        while (Pos < Text.size() && (Text[Pos] == ' ' || Text[Pos] == '\t' || Text[Pos] == '\n' ||
                                     Text[Pos] == '\r'))
            ++Pos;
    }

    // Compares the whole word at Pos, so "tru" at the end of the text fails. "trueX" matches and
    // leaves X for the caller to reject.
    bool Literal(std::string_view word) {
        if (Text.substr(Pos, word.size()) != word)
            return Fail("不认识的内容");
        Pos += word.size();
        return true;
    }

    bool ParseValue(TJsonValue& value, int depth) {
        // The position is recorded before the first character is read. depth is the number of
        // containers around this value, and an object or array adds one. So a top-level object is
        // at depth 1, and JsonMaxDepth is the deepest nesting allowed.
        Locate(Pos, value.Line, value.Column);
        if (Pos >= Text.size())
            return Fail("文本意外结束");
        switch (Text[Pos]) {
        case '{':
            return ParseObject(value, depth + 1);
        case '[':
            return ParseArray(value, depth + 1);
        case '"':
            value.Kind = TJsonValue::TKind::String;
            return ParseString(value.String);
        case 't':
            value.Kind = TJsonValue::TKind::Bool;
            value.Bool = true;
            return Literal("true");
        case 'f':
            value.Kind = TJsonValue::TKind::Bool;
            value.Bool = false;
            return Literal("false");
        case 'n':
            value.Kind = TJsonValue::TKind::Null;
            return Literal("null");
        default:
            // Only a minus sign may come before the digits; a leading + or a bare . lands on the
            // failure below.
            if (Text[Pos] == '-' || (Text[Pos] >= '0' && Text[Pos] <= '9')) {
                value.Kind = TJsonValue::TKind::Number;
                return ParseNumber(value.Number);
            }
            return Fail("不认识的内容");
        }
    }

    bool ParseObject(TJsonValue& value, int depth) {
        if (depth > JsonMaxDepth)
            return Fail("嵌套超过 " + std::to_string(JsonMaxDepth) + " 层");
        value.Kind = TJsonValue::TKind::Object;
        ++Pos; // {
        SkipSpace();
        if (Pos < Text.size() && Text[Pos] == '}') {
            ++Pos;
            return true;
        }
        // The keys seen, so that an object of many keys is not searched
        // through for each.
        std::unordered_set<std::string> keys;
        for (;;) {
            SkipSpace();
            if (Pos >= Text.size() || Text[Pos] != '"')
                return Fail(Pos >= Text.size() ? "文本意外结束" : "这里应是带引号的键");
            const std::size_t keyPos = Pos;
            std::string key;
            if (!ParseString(key))
                return false;
            // A repeated key is reported at the opening quote of its second occurrence. The parser
            // is already past that point, so FailAt counts lines again from the start.
            if (!keys.insert(key).second)
                return FailAt(keyPos, "键“" + key + "”出现了两次");
            SkipSpace();
            if (Pos >= Text.size() || Text[Pos] != ':')
                return Fail(Pos >= Text.size() ? "文本意外结束" : "键之后应是“:”");
            ++Pos;
            SkipSpace();
            // The member is appended before its value is parsed, so the value is built in place
            // inside Members.
            value.Members.push_back(TJsonMember{std::move(key), TJsonValue{}});
            if (!ParseValue(value.Members.back().Value, depth))
                return false;
            SkipSpace();
            if (Pos >= Text.size())
                return Fail("文本意外结束");
            if (Text[Pos] == '}') {
                ++Pos;
                return true;
            }
            // After a comma the loop demands another quoted key, so a trailing comma as in
            // {"a":1,} fails.
            if (Text[Pos] != ',')
                return Fail("这里应是“,”或“}”");
            ++Pos;
        }
    }

    bool ParseArray(TJsonValue& value, int depth) {
        if (depth > JsonMaxDepth)
            return Fail("嵌套超过 " + std::to_string(JsonMaxDepth) + " 层");
        value.Kind = TJsonValue::TKind::Array;
        ++Pos; // [
        SkipSpace();
        if (Pos < Text.size() && Text[Pos] == ']') {
            ++Pos;
            return true;
        }
        for (;;) {
            SkipSpace();
            // An item is added before parsing. So in [1,] ParseValue meets ] and fails there.
            value.Items.emplace_back();
            if (!ParseValue(value.Items.back(), depth))
                return false;
            SkipSpace();
            if (Pos >= Text.size())
                return Fail("文本意外结束");
            if (Text[Pos] == ']') {
                ++Pos;
                return true;
            }
            if (Text[Pos] != ',')
                return Fail("这里应是“,”或“]”");
            ++Pos;
        }
    }

    // Checks the JSON number grammar before calling from_chars, which would also accept forms JSON
    // forbids, such as leading zeros, inf or nan. -0 and 0.5 pass. 012 fails at the 0, "1." fails
    // for the missing fraction digits, and 1e fails for the missing exponent digits.
    bool ParseNumber(double& number) {
        const std::size_t start = Pos;
        const auto digits = [this] {
            const std::size_t from = Pos;
            while (Pos < Text.size() && Text[Pos] >= '0' && Text[Pos] <= '9')
                ++Pos;
            return Pos - from;
        };
        if (Text[Pos] == '-')
            ++Pos;
        const std::size_t intStart = Pos;
        const std::size_t intDigits = digits();
        if (intDigits == 0)
            return Fail("数字不完整");
        if (intDigits > 1 && Text[intStart] == '0')
            return FailAt(intStart, "数字不能以 0 开头");
        if (Pos < Text.size() && Text[Pos] == '.') {
            ++Pos;
            if (digits() == 0)
                return Fail("小数点后应有数字");
        }
        if (Pos < Text.size() && (Text[Pos] == 'e' || Text[Pos] == 'E')) {
            ++Pos;
            if (Pos < Text.size() && (Text[Pos] == '+' || Text[Pos] == '-'))
                ++Pos;
            if (digits() == 0)
                return Fail("指数应有数字");
        }
        const char* first = Text.data() + start;
        const char* last = Text.data() + Pos;
        const auto [end, ec] = std::from_chars(first, last, number);
        // A numeral whose value does not fit a finite double, such as 1e400, is reported at its
        // first character.
        if (ec == std::errc::result_out_of_range || (ec == std::errc() && !std::isfinite(number)))
            return FailAt(start, "数字超出范围");
        if (ec != std::errc() || end != last)
            return FailAt(start, "数字无法读取");
        return true;
    }

    // Writes one code point as 1 to 4 UTF-8 bytes. ParseString passes only values up to U+10FFFF
    // that are not lone surrogates. U+00E9 becomes C3 A9.
    static void AppendUtf8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }

    // Reads exactly four hex digits of either case and leaves Pos after them; "00e9" gives 0xE9. A
    // bad digit is reported at its own position.
    bool Hex4(std::uint32_t& code) {
        code = 0;
        for (int i = 0; i < 4; ++i, ++Pos) {
            if (Pos >= Text.size())
                return Fail("文本意外结束");
            const char c = Text[Pos];
            code <<= 4;
            if (c >= '0' && c <= '9')
                code |= std::uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                code |= std::uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                code |= std::uint32_t(c - 'A' + 10);
            else
                return Fail("\\u 之后应是四位十六进制数");
        }
        return true;
    }

    // One UTF-8 character as it stands in the text; its length, or 0 when
    // the bytes are no valid UTF-8 (overlong, a surrogate, past U+10FFFF,
    // cut short).
    std::size_t Utf8Length() const {
        // byte() yields 0 past the end, and 0 is no continuation byte, so a character cut off by
        // the end of the text gets length 0.
        const auto byte = [this](std::size_t at) {
            return at < Text.size() ? static_cast<unsigned char>(Text[at]) : 0u;
        };
        const unsigned c = byte(Pos);
        const auto cont = [&](std::size_t at) { return (byte(at) & 0xC0) == 0x80; };
        if (c >= 0xC2 && c <= 0xDF)
            return cont(Pos + 1) ? 2 : 0;
        if (c >= 0xE0 && c <= 0xEF) {
            const unsigned c1 = byte(Pos + 1);
            if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F))
                return 0;
            return cont(Pos + 1) && cont(Pos + 2) ? 3 : 0;
        }
        if (c >= 0xF0 && c <= 0xF4) {
            const unsigned c1 = byte(Pos + 1);
            if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F))
                return 0;
            return cont(Pos + 1) && cont(Pos + 2) && cont(Pos + 3) ? 4 : 0;
        }
        return 0;
    }

    // Appends the decoded string to out and never clears it. Raw characters below 0x20 are
    // refused. Bytes from 0x80 must form whole UTF-8 characters and are copied unchanged. DEL
    // passes as is.
    bool ParseString(std::string& out) {
        ++Pos; // "
        for (;;) {
            if (Pos >= Text.size())
                return Fail("字符串没有结束的引号");
            const unsigned char c = static_cast<unsigned char>(Text[Pos]);
            if (c == '"') {
                ++Pos;
                return true;
            }
            if (c < 0x20)
                return Fail("字符串中有控制字符（应写作转义）");
            if (c >= 0x80) {
                const std::size_t length = Utf8Length();
                if (length == 0)
                    return Fail("不是有效的 UTF-8");
                out.append(Text.substr(Pos, length));
                Pos += length;
                continue;
            }
            if (c != '\\') {
                out += char(c);
                ++Pos;
                continue;
            }
            ++Pos;
            if (Pos >= Text.size())
                return Fail("字符串没有结束的引号");
            const char escape = Text[Pos];
            switch (escape) {
            case '"':
            case '\\':
            case '/':
                out += escape;
                ++Pos;
                break;
            case 'b':
                out += '\b';
                ++Pos;
                break;
            case 'f':
                out += '\f';
                ++Pos;
                break;
            case 'n':
                out += '\n';
                ++Pos;
                break;
            case 'r':
                out += '\r';
                ++Pos;
                break;
            case 't':
                out += '\t';
                ++Pos;
                break;
            case 'u': {
                const std::size_t escapePos = Pos - 1;
                ++Pos;
                std::uint32_t code = 0;
                if (!Hex4(code))
                    return false;
                if (code >= 0xDC00 && code <= 0xDFFF)
                    return FailAt(escapePos, "单独的低位代理 \\u 转义");
                if (code >= 0xD800 && code <= 0xDBFF) {
                    std::uint32_t low = 0;
                    if (Text.substr(Pos, 2) != "\\u")
                        return FailAt(escapePos, "高位代理之后缺少低位代理");
                    Pos += 2;
                    if (!Hex4(low))
                        return false;
                    if (low < 0xDC00 || low > 0xDFFF)
                        return FailAt(escapePos, "高位代理之后缺少低位代理");
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                AppendUtf8(out, code);
                break;
            }
            default:
                return Fail("不认识的转义");
            }
        }
    }
};

} // namespace

// Whole-valued numbers count as integers however they are written, so 3.0, 1e2 and -0 all do.
bool TJsonValue::IsInteger() const {
    return Kind == TKind::Number && std::floor(Number) == Number;
}

bool TJsonValue::AsInt(int& value) const {
    // The range is checked before the cast, so the cast only sees values an int can hold; 1e20 is
    // an integer here but returns false.
    if (!IsInteger() || Number < double(INT_MIN) || Number > double(INT_MAX))
        return false;
    value = static_cast<int>(Number);
    return true;
}

// Linear search over the members in document order. ParseJson refuses duplicate keys, so in parsed
// objects the first match is the only one. Any value that is not an object gives null.
const TJsonValue* TJsonValue::Find(std::string_view key) const {
    if (Kind != TKind::Object)
        return nullptr;
    for (const auto& [name, member] : Members) {
        if (name == key)
            return &member;
    }
    return nullptr;
}

bool ParseJson(std::string_view text, TJsonValue& value, std::string& error) {
    // value is reset first so nothing from an earlier parse remains. On failure it keeps whatever
    // was built before the fault.
    value = TJsonValue{};
    TJsonParser parser(text);
    return parser.Parse(value, error);
}

std::string JsonQuote(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

std::string JsonNumber(double value) {
    // JSON has no infinity or NaN, so these are written as null.
    if (!std::isfinite(value))
        return "null";
    // Zero is handled first, which also writes -0 as plain 0.
    if (value == 0)
        return "0";
    // Plain digits where a person would write them (1000000, not 1e+06);
    // an exponent only for the very large and the very small. Either way
    // the fewest digits that read back exactly.
    char text[400];
    const double magnitude = std::fabs(value);
    // From 1e-6 up to 1e15, fixed format without a precision gives plain shortest digits, so 0.1
    // is 0.1. Outside that range the general form uses an exponent where it is shorter, so 1e20
    // becomes 1e+20.
    const auto [end, ec] =
        magnitude >= 1e-6 && magnitude < 1e15
            ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed)
            : std::to_chars(text, text + sizeof text, value);
    if (ec != std::errc())
        return "null";
    return std::string(text, end);
}
