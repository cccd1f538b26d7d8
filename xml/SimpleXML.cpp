/*
 * Builds, reads and writes a small XML document tree, along with the integer, boolean and entity
 * routines its values use. TSimpleXML holds a prolog list and a root element. Child and attribute
 * lists own their nodes through unique_ptr, and each node kind (element, text, comment, CDATA,
 * header, doctype, stylesheet) reads itself from a TSimpleXMLReader and writes itself into a
 * string, with indentation and CRLF line ends. ReadText picks each prolog item by its opening
 * characters until the root element. The root then reads its subtree recursively through
 * ReadElementContent. ReadFile and WriteFile move the whole text at once and throw EFileError with
 * the path and the system's reason.
 */
#include "xml/SimpleXML.h"

#include "xml/SimpleXMLReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Every written line ends in CRLF, whatever the platform.
constexpr const char* LineEnd = "\r\n";

// Only the space counts as a blank, so a value starting with a tab is refused.
bool IsBlank(char c) {
    return c == ' ';
}

// Returns -1 for any other character, which makes SimpleXMLParseInt reject the text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Letter case is folded for ASCII letters only, so bytes from 0x80 up must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && SimpleXMLUpperName(a) == SimpleXMLUpperName(b);
}

// A null list means the node never had attributes created, and nothing is written. Values go out
// as stored, with no entity encoding here.
void AppendAttributes(std::string& out, const TSimpleXMLProps* props) {
    if (!props)
        return;
    for (int i = 0; i < props->Count(); ++i) {
        const TSimpleXMLProp* prop = props->At(i);
        out += ' ';
        out += prop->FullName();
        out += "=\"";
        out += prop->Value;
        out += '"';
    }
}

// Uses the reader's whitespace test, so it strips the same characters the parser skips.
std::string Trimmed(std::string_view text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && TSimpleXMLReader::IsWhitespace(text[first]))
        ++first;
    while (last > first && TSimpleXMLReader::IsWhitespace(text[last - 1]))
        --last;
    return std::string(text.substr(first, last - first));
}

// The platform's reason for the last failed file call, as the file error
// messages carry it.
std::string LastErrorText() {
    // Only meaningful while errno still holds the failed call's value; the file routines restore
    // it before calling here.
    return std::strerror(errno);
}

// A file name as the program keeps it (UTF-8 on Windows, the system's bytes
// elsewhere) as the system's path. On Windows the narrow calls would read it
// in the ANSI code page, which cannot spell every name.
std::filesystem::path NativePath(const std::string& path) {
#ifdef _WIN32
    try {
        return std::filesystem::path(std::u8string(path.begin(), path.end()));
    } catch (const std::exception&) {
        return std::filesystem::path(); // not UTF-8: no file has that name
    }
#else
    return std::filesystem::path(path);
#endif
}

// An empty converted path sets ENOENT, so the message reads as a missing file. Binary modes keep
// CRLF and every other byte untouched.
std::FILE* OpenFile(const std::string& path, bool write) {
    const std::filesystem::path name = NativePath(path);
    if (name.empty()) {
        errno = ENOENT;
        return nullptr;
    }
#ifdef _WIN32
    return ::_wfopen(name.c_str(), write ? L"wb" : L"rb");
#else
    return std::fopen(name.c_str(), write ? "wb" : "rb");
#endif
}

// What the file error says of a folder named as a file, in words of its own:
// the C library's words for it differ between systems (Windows has none and
// says "Permission denied").
constexpr const char* FolderText = "Is a directory";

// The error_code form never throws, so a path that cannot be examined counts as not a folder.
bool IsFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(NativePath(path), error);
}

// Like IsFolder, an error while checking counts as "does not exist".
bool Exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(NativePath(path), error);
}

} // namespace

// ---------------------------------------------------------------------------
// Value readers and entity routines

std::optional<int64_t> SimpleXMLParseInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    // "$", "x" and "X" start hex directly. "0x" needs a second character, so a lone "0" stays
    // decimal. "0x" alone becomes hex with no digits and fails just below.
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Text with no digits after the blanks, sign or prefix fails, as with "", "-", "$" and "0x".
    if (i == text.size())
        return std::nullopt;
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit =
            hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            return std::nullopt;
        const uint64_t base = hex ? 16 : 10;
        // This is magnitude * base + digit <= UINT64_MAX rearranged so that it cannot overflow.
        // With "$10000000000000000", the seventeenth digit trips it.
        if (magnitude > (UINT64_MAX - uint64_t(digit)) / base)
            return std::nullopt;
        magnitude = magnitude * base + uint64_t(digit);
    }
    // Hexadecimal text is a 64-bit pattern ("$FFFFFFFFFFFFFFFF" is -1); decimal
    // text must fit the signed range.
    if (!hex) {
        // The negative limit is 2^63, so "-9223372036854775808" still parses to INT64_MIN.
        const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
        if (magnitude > limit)
            return std::nullopt;
    }
    // Negation is done in unsigned two's complement to avoid signed overflow. For "-$10", ~16 + 1
    // is 2^64 - 16, which casts to -16.
    const uint64_t bits = negative ? ~magnitude + 1 : magnitude;
    return static_cast<int64_t>(bits);
}

// Text that is a whole number is true only when its mantissa has a nonzero digit, so "0.0" and
// "0e5" are false. Any other text is true only when it spells TRUE in any letter case.
bool SimpleXMLParseBool(std::string_view text) {
    // A floating-point number: blanks around it, optional sign, digits with an
    // optional fraction (at least one digit), optional exponent.
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    bool anyDigit = false;
    bool nonZero = false;
    auto digits = [&] {
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            anyDigit = true;
            nonZero = nonZero || text[i] != '0';
            ++i;
        }
    };
    digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        digits();
    }
    bool isNumber = anyDigit;
    // An 'e' with no exponent digits after it, as in "1e", makes the text not a number.
    if (isNumber && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        const size_t exponentStart = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        isNumber = i > exponentStart;
    }
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    // Trailing blanks are allowed after a number, as leading ones are.
    if (isNumber && i == text.size())
        return nonZero;
    // The whole text is compared, blanks included, so " TRUE" is false.
    return EqualsNoCase(text, "TRUE");
}

// Only a to z are changed; every other byte, including bytes from 0x80 up, stays as it is.
std::string SimpleXMLUpperName(std::string_view name) {
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return upper;
}

// The five markup characters become named references. Bytes from 0x80 up become &#x plus two
// uppercase hex digits, so 0xBF gives "&#xBF;". All other bytes, controls and NUL among them, are
// copied.
std::string EncodeEntities(std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            // The cast to unsigned char is needed here because a plain char from 0x80 up may be
            // negative.
            if (byte >= 0x80) {
                out += "&#x";
                out += Hex[byte >> 4];
                out += Hex[byte & 0xF];
                out += ';';
            } else {
                out += c;
            }
        }
    }
    return out;
}

// A failed reference copies only its '&'; the rest is scanned again as ordinary text, so a
// reference that follows is still decoded.
std::string DecodeEntities(std::string_view text) {
    struct TNamed {
        std::string_view Reference;
        char Byte;
    };
    static constexpr TNamed Named[] = {
        {"&AMP;", '&'}, {"&LT;", '<'}, {"&GT;", '>'}, {"&APOS;", '\''}, {"&QUOT;", '"'}};

    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '#') {
            size_t digitsStart = i + 2;
            const bool hex =
                digitsStart < text.size() && (text[digitsStart] == 'x' || text[digitsStart] == 'X');
            if (hex)
                ++digitsStart;
            // The semicolon may lie anywhere further on. Without one, as in "&#65", the reference
            // is left as written.
            const size_t semicolon = text.find(';', digitsStart);
            if (semicolon != std::string_view::npos) {
                const std::string_view digitText =
                    text.substr(digitsStart, semicolon - digitsStart);
                const std::optional<int64_t> value =
                    SimpleXMLParseInt(hex ? "$" + std::string(digitText) : std::string(digitText));
                // Zero, negative values and unparsable digits, as in "&#0;", "&#-5;" and "&#x;",
                // are refused.
                if (value && *value > 0) {
                    // Only the low byte is kept, so 321 (0x141) gives 0x41.
                    out += static_cast<char>(*value & 0xFF);
                    i = semicolon + 1;
                    continue;
                }
            }
            out += text[i++];
            continue;
        }
        bool matched = false;
        for (const TNamed& named : Named) {
            // substr stops at the end of the text, so a reference cut short by the end is shorter
            // than the name and fails the size check.
            const std::string_view candidate = text.substr(i, named.Reference.size());
            if (EqualsNoCase(candidate, named.Reference)) {
                out += named.Byte;
                i += named.Reference.size();
                matched = true;
                break;
            }
        }
        if (!matched)
            out += text[i++];
    }
    return out;
}

// ---------------------------------------------------------------------------
// Attribute list

TSimpleXMLProp& TSimpleXMLProps::Append(std::unique_ptr<TSimpleXMLProp> prop) {
    // The vector holds pointers, so the returned reference stays valid as more items are appended.
    Items.push_back(std::move(prop));
    return *Items.back();
}

TSimpleXMLProp& TSimpleXMLProps::AddText(const std::string& name, const std::string& value) {
    auto prop = std::make_unique<TSimpleXMLProp>();
    prop->Name = name;
    prop->Value = value;
    return Append(std::move(prop));
}

TSimpleXMLProp& TSimpleXMLProps::AddInt(const std::string& name, int64_t value) {
    return AddText(name, std::to_string(value));
}

TSimpleXMLProp* TSimpleXMLProps::At(int i) const {
    // An index out of range gives nullptr instead of throwing.
    return i >= 0 && i < Count() ? Items[size_t(i)].get() : nullptr;
}

// The search runs from the end, so of two attributes whose names differ only in case, the later
// one is found.
TSimpleXMLProp* TSimpleXMLProps::FindNamed(std::string_view name) const {
    const std::string key = SimpleXMLUpperName(name);
    for (auto it = Items.rbegin(); it != Items.rend(); ++it)
        if (SimpleXMLUpperName((*it)->Name) == key)
            return it->get();
    return nullptr;
}

std::string TSimpleXMLProps::TextOf(std::string_view name, const std::string& defaultValue) const {
    const TSimpleXMLProp* prop = FindNamed(name);
    return prop ? prop->Value : defaultValue;
}

int64_t TSimpleXMLProps::IntOf(std::string_view name, int64_t defaultValue) const {
    const TSimpleXMLProp* prop = FindNamed(name);
    if (!prop)
        return defaultValue;
    // An attribute that is present but not an integer gives -1, not defaultValue.
    return SimpleXMLParseInt(prop->Value).value_or(-1);
}

void TSimpleXMLProps::Clear() {
    Items.clear();
}

// ---------------------------------------------------------------------------
// Child list

TSimpleXMLElems::~TSimpleXMLElems() = default;

TSimpleXMLElem& TSimpleXMLElems::Append(std::unique_ptr<TSimpleXMLElem> node) {
    // The node's parent is set to this list's owner whatever it was built with. The name index is
    // marked stale so FindNamed rebuilds it.
    node->Parent = Parent;
    Items.push_back(std::move(node));
    IndexValid = false;
    return *Items.back();
}

TSimpleXMLElemClassic& TSimpleXMLElems::AddNamed(const std::string& name) {
    auto elem = std::make_unique<TSimpleXMLElemClassic>(Parent);
    elem->Name = name;
    return static_cast<TSimpleXMLElemClassic&>(Append(std::move(elem)));
}

TSimpleXMLElemClassic& TSimpleXMLElems::AddText(const std::string& name, const std::string& text) {
    TSimpleXMLElemClassic& elem = AddNamed(name);
    elem.Content = text;
    return elem;
}

TSimpleXMLElemClassic& TSimpleXMLElems::AddInt(const std::string& name, int64_t value) {
    return AddText(name, std::to_string(value));
}

TSimpleXMLElemClassic& TSimpleXMLElems::AddBool(const std::string& name, bool value) {
    // True is stored as "-1", which SimpleXMLParseBool reads as true.
    return AddText(name, value ? "-1" : "0");
}

TSimpleXMLElem* TSimpleXMLElems::At(int i) const {
    return i >= 0 && i < Count() ? Items[size_t(i)].get() : nullptr;
}

// Only classic elements are indexed, so text, comment and CDATA children are never found by name.
// A later name overwrites an earlier one, so the last duplicate wins, as with attributes.
void TSimpleXMLElems::RebuildIndex() const {
    Index.clear();
    for (const auto& item : Items)
        if (auto* elem = dynamic_cast<TSimpleXMLElemClassic*>(item.get()))
            Index[SimpleXMLUpperName(elem->Name)] = elem; // later equals overwrite earlier ones
    IndexValid = true;
}

// The index is rebuilt lazily. Any change to a child's name must go through Rename, or the index
// keeps the old key.
TSimpleXMLElemClassic* TSimpleXMLElems::FindNamed(std::string_view name) const {
    if (!IndexValid)
        RebuildIndex();
    const auto it = Index.find(SimpleXMLUpperName(name));
    return it == Index.end() ? nullptr : it->second;
}

std::string TSimpleXMLElems::TextOf(std::string_view name, const std::string& defaultValue) const {
    const TSimpleXMLElemClassic* elem = FindNamed(name);
    return elem ? elem->Content : defaultValue;
}

int64_t TSimpleXMLElems::IntOf(std::string_view name, int64_t defaultValue) const {
    const TSimpleXMLElemClassic* elem = FindNamed(name);
    if (!elem)
        return defaultValue;
    // Unparsable content gives -1, as in the attribute list.
    return SimpleXMLParseInt(elem->Content).value_or(-1);
}

bool TSimpleXMLElems::BoolOf(std::string_view name, bool defaultValue) const {
    const TSimpleXMLElemClassic* elem = FindNamed(name);
    // Empty content gives defaultValue here, whereas IntOf would give -1 for it.
    if (!elem || elem->Content.empty())
        return defaultValue;
    return SimpleXMLParseBool(elem->Content);
}

void TSimpleXMLElems::Clear() {
    Items.clear();
    IndexValid = false;
}

// An index out of range is ignored.
void TSimpleXMLElems::Delete(int i) {
    if (i < 0 || i >= Count())
        return;
    Items.erase(Items.begin() + i);
    IndexValid = false;
}

// ---------------------------------------------------------------------------
// Node base

TSimpleXMLElem::TSimpleXMLElem(TSimpleXMLElem* parent) : Parent(parent) {}

TSimpleXMLElem::~TSimpleXMLElem() = default;

std::string TSimpleXMLElem::FullName() const {
    // The prefix is joined with ':', as it was split when reading.
    return TagPrefix.empty() ? Name : TagPrefix + ":" + Name;
}

TSimpleXMLElems& TSimpleXMLElem::Children() {
    // The list is created on first use, with this node as the parent given to its children.
    if (!ChildList)
        ChildList = std::make_unique<TSimpleXMLElems>(this);
    return *ChildList;
}

TSimpleXMLProps& TSimpleXMLElem::Attributes() {
    if (!PropList)
        PropList = std::make_unique<TSimpleXMLProps>();
    return *PropList;
}

// Only the top node's Document is read, so any node below the root or a prolog item reaches the
// document through its ancestors.
TSimpleXML* TSimpleXMLElem::OwnerDoc() const {
    const TSimpleXMLElem* top = this;
    while (top->Parent)
        top = top->Parent;
    return top->Document;
}

void TSimpleXMLElem::Rename(const std::string& name) {
    // An empty name leaves the old one in place. Only a real change marks the parent's index
    // stale.
    if (name.empty() || name == Name)
        return;
    Name = name;
    if (Parent && Parent->ChildList)
        Parent->ChildList->IndexValid = false;
}

// Children and attributes are removed; Name and Content are kept.
void TSimpleXMLElem::ClearContent() {
    if (ChildList)
        ChildList->Clear();
    if (PropList)
        PropList->Clear();
}

void TSimpleXMLElem::CopyFrom(const TSimpleXMLElem* source) {
    // Copying from this node or from a node inside its own subtree would
    // destroy the source while it is being read: take a detached copy first.
    for (const TSimpleXMLElem* up = source; up; up = up->Parent) {
        // The loop climbs from source, so this matches when this node is the source or one of its
        // ancestors. ClearContent would then free the source.
        if (up == this) {
            const std::unique_ptr<TSimpleXMLElem> detached = source->CreateSameKind(nullptr);
            detached->CopyFrom(source);
            CopyFrom(detached.get());
            return;
        }
    }
    // With a null source, only Name and Content are left as they were.
    ClearContent();
    if (!source)
        return;
    Rename(source->Name);
    Content = source->Content;
    if (source->PropList)
        for (int i = 0; i < source->PropList->Count(); ++i) {
            const TSimpleXMLProp* prop = source->PropList->At(i);
            Attributes().AddText(prop->Name, prop->Value);
        }
    if (source->ChildList)
        for (int i = 0; i < source->ChildList->Count(); ++i) {
            const TSimpleXMLElem* child = source->ChildList->At(i);
            // CreateSameKind keeps each child's kind. Its own CopyFrom also copies the extra
            // fields of kinds that have them, such as the header.
            std::unique_ptr<TSimpleXMLElem> copy = child->CreateSameKind(this);
            copy->CopyFrom(child);
            Children().Append(std::move(copy));
        }
}

// ---------------------------------------------------------------------------
// Element

namespace {

// Reads the children of an element up to and including its end tag. Answers
// false when the input ends first; otherwise endName holds the end tag's full
// name.
bool ReadElementContent(TSimpleXMLElemClassic& elem, TSimpleXMLReader& reader,
                        std::string& endName) {
    // childStart marks where the current child's text began, including whitespace skipped since
    // the last child.
    bool whitespaceNoted = false;
    size_t childStart = reader.Position();
    while (!reader.AtEnd()) {
        const char c = reader.Peek();
        if (TSimpleXMLReader::IsWhitespace(c)) {
            whitespaceNoted = true;
            reader.Skip();
            continue;
        }
        std::unique_ptr<TSimpleXMLElem> node;
        if (c == '<') {
            const size_t tagStart = reader.Position();
            reader.Skip();
            if (reader.AtEnd())
                return false;
            if (reader.Peek() == '/') {
                reader.Skip();
                std::string prefix, name;
                for (;;) {
                    if (reader.AtEnd())
                        return false;
                    const char n = reader.Next();
                    if (n == '>')
                        break;
                    // Each ':' moves the name so far into the prefix, so "a:b:c" ends with prefix
                    // "b" and name "c".
                    if (n == ':') {
                        prefix = name;
                        name.clear();
                    } else {
                        name += n;
                    }
                }
                // Content made only of whitespace is the element's value.
                if (whitespaceNoted && elem.ChildCount() == 0) {
                    auto text = std::make_unique<TSimpleXMLElemText>(&elem);
                    text->Content = std::string(reader.Slice(childStart, tagStart));
                    elem.Children().Append(std::move(text));
                }
                endName = prefix.empty() ? name : prefix + ":" + name;
                return true;
            }
            // Characters of the tag are gathered until its kind is known. Whitespace, ':', '>' or
            // '/' ends an element name, while "<![CDATA[" and "<!--" are matched exactly.
            std::string collected = "<";
            for (;;) {
                if (reader.AtEnd())
                    return false;
                const char n = reader.Next();
                if (collected == "<![CDATA" && TSimpleXMLReader::IsWhitespace(n))
                    continue;
                if (TSimpleXMLReader::IsWhitespace(n) || n == ':' || n == '>' || n == '/') {
                    node = std::make_unique<TSimpleXMLElemClassic>(&elem);
                    break;
                }
                collected += n;
                if (collected == "<![CDATA[") {
                    node = std::make_unique<TSimpleXMLElemCData>(&elem);
                    break;
                }
                if (collected == "<!--") {
                    node = std::make_unique<TSimpleXMLElemComment>(&elem);
                    break;
                }
            }
            // Rewinds to the '<' so that the child reads its own opening.
            reader.Seek(tagStart);
        } else {
            // A text node takes the whitespace before it as well.
            reader.Seek(childStart);
            node = std::make_unique<TSimpleXMLElemText>(&elem);
        }
        // Appended before it is read, so that a parse error leaves what was
        // read so far in the tree.
        TSimpleXMLElem& child = elem.Children().Append(std::move(node));
        child.ReadFrom(reader);
        whitespaceNoted = false;
        childStart = reader.Position();
    }
    // Reached when the input ends before the end tag.
    return false;
}

} // namespace

std::unique_ptr<TSimpleXMLElem>
TSimpleXMLElemClassic::CreateSameKind(TSimpleXMLElem* parent) const {
    return std::make_unique<TSimpleXMLElemClassic>(parent);
}

void TSimpleXMLElemClassic::ReadFrom(TSimpleXMLReader& reader) {
    reader.EnterElement();
    // The guard calls LeaveElement when leaving this scope, whether by return or by an exception
    // from Fail, so EnterElement and LeaveElement stay paired.
    struct TLeave {
        TSimpleXMLReader& Reader;
        ~TLeave() { Reader.LeaveElement(); }
    } leave{reader};

    // Empty input is noted as an unclosed element rather than thrown.
    if (reader.AtEnd()) {
        reader.NoteUnclosedElement();
        return;
    }
    const char first = reader.Next();
    if (first != '<')
        TSimpleXMLReader::Fail(
            std::string("Invalid XML Element: Expected beginning of tag but \"") + first +
            "\" found");

    std::string name, prefix;
    std::string content;
    bool closed = false;
    while (!reader.AtEnd()) {
        const char c = reader.Next();
        if (TSimpleXMLReader::IsWhitespace(c)) {
            // Whitespace before any name, as in "< a>", is an error. After the name, the reader
            // takes over to read the attributes.
            if (name.empty())
                TSimpleXMLReader::Fail("Invalid XML Element: malformed tag found (no valid name)");
            reader.ReadProperties(Attributes());
            continue;
        }
        if (c == ':') {
            prefix = name;
            name.clear();
            continue;
        }
        if (c == '/') {
            // A '/' at the very end of the input leaves closed false, so the element is noted as
            // unclosed.
            if (!reader.AtEnd()) {
                const char end = reader.Next();
                if (end != '>')
                    TSimpleXMLReader::Fail(
                        std::string("Invalid XML Element: Expected end of tag but \"") + end +
                        "\" found");
                closed = true;
            }
            break;
        }
        if (c == '>') {
            std::string endName;
            closed = ReadElementContent(*this, reader, endName);
            if (closed) {
                const std::string fullName = prefix.empty() ? name : prefix + ":" + name;
                // Hand-written files mix letter case in end tags; accept them.
                if (SimpleXMLUpperName(endName) != SimpleXMLUpperName(fullName))
                    TSimpleXMLReader::Fail(
                        "Invalid XML Element: Erroneous end of tag, expecting </" + name +
                        "> but </" + endName + "> found");
            }
            // A lone text child becomes the element's Content: "<a>hi</a>" ends with Content "hi"
            // and no children. This also happens when the input ended before the end tag.
            if (ChildCount() == 1 && dynamic_cast<TSimpleXMLElemText*>(Children().At(0))) {
                content = Children().At(0)->Content;
                Children().Delete(0);
            }
            break;
        }
        name += c;
    }
    // A missing end tag is noted on the reader, not thrown; TSimpleXML::ReadText reads it back
    // afterwards.
    if (!closed)
        reader.NoteUnclosedElement();
    // Going through Rename marks the parent's name index stale.
    Rename(name);
    Content = content;
    TagPrefix = prefix;
}

void TSimpleXMLElemClassic::WriteTo(std::string& out, const std::string& indent) const {
    const std::string fullName = FullName();
    // An element with no name writes no tags of its own, only its children, one indent level
    // deeper.
    if (!Name.empty()) {
        out += indent;
        out += '<';
        out += fullName;
        AppendAttributes(out, AttributesIfAny());
    }
    if (ChildCount() == 0) {
        if (Name.empty())
            return;
        // A leaf with no content closes itself; otherwise the content goes on the same line,
        // written raw.
        if (Content.empty()) {
            out += "/>";
        } else {
            out += '>';
            out += Content;
            out += "</";
            out += fullName;
            out += '>';
        }
        out += LineEnd;
        return;
    }
    if (!Name.empty()) {
        out += '>';
        out += LineEnd;
    }
    const TSimpleXML* doc = OwnerDoc();
    // The indent step comes from the owning document, or two spaces when the element belongs to
    // none.
    const std::string childIndent = indent + (doc ? doc->IndentString() : std::string("  "));
    for (int i = 0; i < ChildList->Count(); ++i)
        ChildList->At(i)->WriteTo(out, childIndent);
    WriteEndTag(out, indent);
}

// Writes the same opening line WriteTo writes for an element with children. WriteEndTag is its
// counterpart.
void TSimpleXMLElemClassic::WriteStartTag(std::string& out, const std::string& indent) const {
    if (Name.empty())
        return;
    out += indent;
    out += '<';
    out += FullName();
    AppendAttributes(out, AttributesIfAny());
    out += '>';
    out += LineEnd;
}

void TSimpleXMLElemClassic::WriteEndTag(std::string& out, const std::string& indent) const {
    if (Name.empty())
        return;
    out += indent;
    out += "</";
    out += FullName();
    out += '>';
    out += LineEnd;
}

// ---------------------------------------------------------------------------
// Text, comment, CDATA

std::unique_ptr<TSimpleXMLElem> TSimpleXMLElemText::CreateSameKind(TSimpleXMLElem* parent) const {
    return std::make_unique<TSimpleXMLElemText>(parent);
}

void TSimpleXMLElemText::ReadFrom(TSimpleXMLReader& reader) {
    // Text runs up to the next '<' or the end of input and is kept raw, with no entity decoding.
    const size_t start = reader.Position();
    while (!reader.AtEnd() && reader.Peek() != '<')
        reader.Skip();
    Content = std::string(reader.Slice(start, reader.Position()));
}

void TSimpleXMLElemText::WriteTo(std::string& out, const std::string& indent) const {
    // Empty text writes nothing, not even a line end.
    if (Content.empty())
        return;
    out += indent;
    out += Content;
    out += LineEnd;
}

std::unique_ptr<TSimpleXMLElem>
TSimpleXMLElemComment::CreateSameKind(TSimpleXMLElem* parent) const {
    return std::make_unique<TSimpleXMLElemComment>(parent);
}

void TSimpleXMLElemComment::ReadFrom(TSimpleXMLReader& reader) {
    static constexpr const char* EndOfData = "Invalid Comment: Unexpected end of data";
    reader.Expect("<!--", "Invalid Comment: ", EndOfData);
    std::string text;
    for (;;) {
        if (reader.AtEnd())
            TSimpleXMLReader::Fail(EndOfData);
        const char c = reader.Next();
        // A single '-' is plain text. Only "--" goes on to the checks below.
        if (c != '-' || reader.AtEnd() || reader.Peek() != '-') {
            text += c;
            continue;
        }
        reader.Skip();
        if (reader.AtEnd())
            TSimpleXMLReader::Fail(EndOfData);
        const char after = reader.Next();
        if (after == '>')
            break;
        // "--x>" is let through as text; any other "--" is refused.
        if (reader.AtEnd() || reader.Peek() != '>')
            TSimpleXMLReader::Fail("Invalid Comment: \"--\" not allowed inside comments");
        // The '>' after "--x" is not consumed here and joins the text on the next pass, so
        // "<!--a--x>b-->" gives "a--x>b".
        text += "--";
        text += after;
    }
    Content = std::move(text);
}

void TSimpleXMLElemComment::WriteTo(std::string& out, const std::string& indent) const {
    out += indent;
    out += "<!--";
    out += Content;
    out += "-->";
    out += LineEnd;
}

std::unique_ptr<TSimpleXMLElem> TSimpleXMLElemCData::CreateSameKind(TSimpleXMLElem* parent) const {
    return std::make_unique<TSimpleXMLElemCData>(parent);
}

void TSimpleXMLElemCData::ReadFrom(TSimpleXMLReader& reader) {
    static constexpr const char* EndOfData = "Invalid CDATA: Unexpected end of data";
    reader.Expect("<![CDATA[", "Invalid CDATA: ", EndOfData);
    const size_t start = reader.Position();
    for (;;) {
        if (reader.AtEnd())
            TSimpleXMLReader::Fail(EndOfData);
        // After each ']', the next two characters are checked for "]>".
        if (reader.Next() == ']') {
            const size_t pos = reader.Position();
            if (reader.Slice(pos, pos + 2) == "]>") {
                // pos is just past the first ']', so pos - 1 is where the content ends.
                Content = std::string(reader.Slice(start, pos - 1));
                reader.Seek(pos + 2);
                return;
            }
        }
    }
}

void TSimpleXMLElemCData::WriteTo(std::string& out, const std::string& indent) const {
    out += indent;
    out += "<![CDATA[";
    out += Content;
    out += "]]>";
    out += LineEnd;
}

// ---------------------------------------------------------------------------
// Prolog nodes

TSimpleXMLElemHeader::TSimpleXMLElemHeader(TSimpleXMLElem* parent) : TSimpleXMLElem(parent) {
    // The header's name is set here; every header writes as "<?xml".
    Name = "xml";
}

std::unique_ptr<TSimpleXMLElem> TSimpleXMLElemHeader::CreateSameKind(TSimpleXMLElem* parent) const {
    return std::make_unique<TSimpleXMLElemHeader>(parent);
}

// The base copy handles names and lists; the header fields are added only when the source is a
// header.
void TSimpleXMLElemHeader::CopyFrom(const TSimpleXMLElem* source) {
    TSimpleXMLElem::CopyFrom(source);
    if (const auto* header = dynamic_cast<const TSimpleXMLElemHeader*>(source)) {
        Version = header->Version;
        Encoding = header->Encoding;
        StandAlone = header->StandAlone;
    }
}

void TSimpleXMLElemHeader::ReadFrom(TSimpleXMLReader& reader) {
    static constexpr const char* EndOfData = "Invalid Comment: Unexpected end of data";
    static constexpr const char* Mismatch = "Invalid Header: ";
    reader.Expect("<?xml", Mismatch, EndOfData);
    // Attributes go into a local list, so only version, encoding and standalone survive; any other
    // header attribute is dropped.
    TSimpleXMLProps props;
    reader.ReadProperties(props);
    reader.Expect("?>", Mismatch, EndOfData);
    // The header prints again what it was read with: a file without an
    // encoding label keeps having none.
    Version = props.TextOf("version", "1.0");
    Encoding = props.TextOf("encoding", "");
    // Only the exact text "yes" counts as standalone.
    StandAlone = props.TextOf("standalone", "") == "yes";
}

void TSimpleXMLElemHeader::WriteTo(std::string& out, const std::string& indent) const {
    out += indent;
    out += "<?xml version=\"";
    out += Version;
    out += '"';
    // Version is always written; encoding is written only when non-empty.
    if (!Encoding.empty()) {
        out += " encoding=\"";
        out += Encoding;
        out += '"';
    }
    if (StandAlone)
        out += " standalone=\"yes\"";
    out += "?>";
    out += LineEnd;
}

std::unique_ptr<TSimpleXMLElem>
TSimpleXMLElemDocType::CreateSameKind(TSimpleXMLElem* parent) const {
    return std::make_unique<TSimpleXMLElemDocType>(parent);
}

void TSimpleXMLElemDocType::ReadFrom(TSimpleXMLReader& reader) {
    static constexpr const char* EndOfData = "Invalid Comment: Unexpected end of data";
    reader.Expect("<!DOCTYPE", "Invalid Header: ", EndOfData);
    const size_t start = reader.Position();
    // A '>' inside brackets does not end the declaration. Brackets do not nest: the first ']'
    // closes them.
    bool inBrackets = false;
    for (;;) {
        if (reader.AtEnd())
            TSimpleXMLReader::Fail(EndOfData);
        const char c = reader.Next();
        if (inBrackets) {
            inBrackets = c != ']';
        } else if (c == '[') {
            inBrackets = true;
        } else if (c == '>') {
            Content = Trimmed(reader.Slice(start, reader.Position() - 1));
            return;
        }
    }
}

// The indent is ignored and one space always follows DOCTYPE, which fits the trimmed Content.
void TSimpleXMLElemDocType::WriteTo(std::string& out, const std::string&) const {
    out += "<!DOCTYPE ";
    out += Content;
    out += '>';
    out += LineEnd;
}

std::unique_ptr<TSimpleXMLElem> TSimpleXMLElemSheet::CreateSameKind(TSimpleXMLElem* parent) const {
    return std::make_unique<TSimpleXMLElemSheet>(parent);
}

void TSimpleXMLElemSheet::ReadFrom(TSimpleXMLReader& reader) {
    static constexpr const char* EndOfData = "Invalid Stylesheet: Unexpected end of data";
    static constexpr const char* Mismatch = "Invalid Stylesheet: ";
    reader.Expect("<?xml-stylesheet", Mismatch, EndOfData);
    // The stylesheet keeps all its attributes in its own list and writes them back in order.
    reader.ReadProperties(Attributes());
    reader.Expect("?>", Mismatch, EndOfData);
}

void TSimpleXMLElemSheet::WriteTo(std::string& out, const std::string& indent) const {
    out += indent;
    out += "<?xml-stylesheet";
    AppendAttributes(out, AttributesIfAny());
    out += "?>";
    out += LineEnd;
}

// ---------------------------------------------------------------------------
// Prolog list

TSimpleXMLElem* TSimpleXMLElemsProlog::At(int i) const {
    return i >= 0 && i < Count() ? Items[size_t(i)].get() : nullptr;
}

TSimpleXMLElem& TSimpleXMLElemsProlog::Append(std::unique_ptr<TSimpleXMLElem> node) {
    // Prolog items have no parent and get the document directly, so OwnerDoc works for them.
    node->Parent = nullptr;
    node->Document = Owner;
    Items.push_back(std::move(node));
    return *Items.back();
}

// Returns the first header in the prolog, or nullptr when there is none.
TSimpleXMLElemHeader* TSimpleXMLElemsProlog::Header() const {
    for (const auto& item : Items)
        if (auto* header = dynamic_cast<TSimpleXMLElemHeader*>(item.get()))
            return header;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Document

TSimpleXML::TSimpleXML() : Root(std::make_unique<TSimpleXMLElemClassic>()) {
    // The root has no parent, so OwnerDoc from any element below it ends here.
    Root->Document = this;
    Prolog.Owner = this;
}

TSimpleXML::~TSimpleXML() = default;

void TSimpleXML::SetIndentString(const std::string& indent) {
    // Only strings made of spaces and tabs, or empty ones, are accepted. Anything else is ignored
    // without an error.
    if (indent.find_first_not_of(" \t") == std::string::npos)
        Indent = indent;
}

void TSimpleXML::ReadText(std::string_view text) {
    // The root's Name is kept until its ReadFrom renames it; children, attributes, content and the
    // prolog are all reset.
    Root->ClearContent();
    Root->Content.clear();
    Prolog.Clear();
    InputEndedInsideElement = false;
    RootElementRead = false;

    TSimpleXMLReader reader(text);
    for (;;) {
        while (!reader.AtEnd()) {
            const auto byte = static_cast<unsigned char>(reader.Peek());
            // Byte order marks of any flavour pass as whitespace here.
            if (byte == 0 || byte == 9 || byte == 10 || byte == 13 || byte == 32 || byte == 0xBB ||
                byte == 0xBF || byte == 0xEF || byte == 0xFE || byte == 0xFF)
                reader.Skip();
            else
                break;
        }
        if (reader.AtEnd())
            return;
        if (reader.Peek() != '<')
            TSimpleXMLReader::Fail("Invalid Document: Unexpected text in file prolog");

        const size_t tagStart = reader.Position();
        std::string collected;
        std::unique_ptr<TSimpleXMLElem> item;
        bool rootFollows = false;
        // "<?xml " needs its trailing space so that it cannot match the start of
        // "<?xml-stylesheet". The root follows when the second character is neither '!' nor '?',
        // or when a CDATA section opens.
        while (!reader.AtEnd() && !item && !rootFollows) {
            collected += reader.Next();
            if (collected == "<?xml ")
                item = std::make_unique<TSimpleXMLElemHeader>();
            else if (collected == "<!--")
                item = std::make_unique<TSimpleXMLElemComment>();
            else if (collected == "<?xml-stylesheet")
                item = std::make_unique<TSimpleXMLElemSheet>();
            else if (collected == "<!DOCTYPE")
                item = std::make_unique<TSimpleXMLElemDocType>();
            else if (collected == "<![CDATA[" ||
                     (collected.size() >= 2 && collected[1] != '!' && collected[1] != '?'))
                rootFollows = true;
        }
        // Other prolog markup is not supported: it swallows the rest of the
        // input and the document is left without a root element.
        if (!item && !rootFollows)
            return;
        // Rewinds so that the item reads its own opening.
        reader.Seek(tagStart);
        if (rootFollows) {
            RootElementRead = true;
            Root->ReadFrom(reader);
            // Anything after the root element is not read.
            InputEndedInsideElement = reader.SawUnclosedElement();
            return;
        }
        // Appended before it is read, so an item that fails halfway stays in the prolog.
        Prolog.Append(std::move(item)).ReadFrom(reader);
    }
}

void TSimpleXML::ReadFile(const std::string& path) {
    // A folder is caught first and given the same wording on every system.
    if (IsFolder(path))
        throw EFileError("Cannot open file \"" + path + "\". " + FolderText);
    std::FILE* file = OpenFile(path, false);
    if (!file)
        throw EFileError("Cannot open file \"" + path + "\". " + LastErrorText());
    std::string data;
    char buffer[65536];
    size_t got;
    // Reads in 64 KiB chunks until fread returns nothing, at end of file or on an error.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        data.append(buffer, got);
    // A directory opens but cannot be read; that is a file error, not an
    // empty document.
    const bool failed = std::ferror(file) != 0;
    // Saved because fclose may change errno before the message is built.
    const int readErrno = errno;
    std::fclose(file);
    if (failed) {
        errno = readErrno;
        throw EFileError("Cannot open file \"" + path + "\". " + LastErrorText());
    }
    // Parse errors reach the caller as the parser throws them.
    ReadText(data);
}

// Not const: WriteProlog may add a header to the prolog.
std::string TSimpleXML::WriteText() {
    std::string out;
    WriteProlog(out);
    Root->WriteTo(out, "");
    return out;
}

void TSimpleXML::WriteProlog(std::string& out) {
    // A document without a header gets one added to its prolog, which it keeps after writing.
    if (!Prolog.Header())
        Prolog.Append(std::make_unique<TSimpleXMLElemHeader>());
    for (int i = 0; i < Prolog.Count(); ++i)
        Prolog.At(i)->WriteTo(out, "");
}

void TSimpleXML::WriteFile(const std::string& path) {
    // The text is built before the file is opened, and opening with "wb" truncates it.
    const std::string text = WriteText();
    if (IsFolder(path))
        throw EFileError("Cannot open file \"" + path + "\". " + FolderText);
    // Checked before opening, since "wb" creates the file; this picks between "open" and "create"
    // in the message.
    const bool exists = Exists(path);
    std::FILE* file = OpenFile(path, true);
    if (!file)
        throw EFileError((exists ? "Cannot open file \"" : "Cannot create file \"") + path +
                         "\". " + LastErrorText());
    // A short write (a full disk) must not pass as a saved file.
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Saved because fclose may change errno.
    const int writeErrno = errno;
    // fclose flushes the buffered text, so a full disk can show up only here.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        // When only the close failed, the errno fclose left is the one reported.
        if (!written)
            errno = writeErrno;
        throw EFileError("Cannot write file \"" + path + "\". " + LastErrorText());
    }
}
