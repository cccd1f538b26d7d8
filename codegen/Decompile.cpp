#include "codegen/Decompile.h"

#include "blocks/BlockCatalogue.h"
#include "codegen/NameResolution.h"
#include "codegen/StatementQuoting.h"
#include "codegen/TranslateBlock.h"
#include "download/ProgramImage.h"
#include "xml/SimpleXML.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

using enum TKindId;

// ---------------------------------------------------------------------------
// Reading the lines

enum class TLineKind {
    Statement, // a program line: the download sends it
    Comment,   // REM "REM …": a label or subroutine definition, or a remark
    Empty,     // N REM "": the compile's empty statement, never sent
};

struct TEntry {
    std::int32_t Number = 0;
    std::size_t Row = 0; // from 0
    TLineKind Kind = TLineKind::Statement;
    std::string Statement; // unquoted, GBK bytes
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char UpperChar(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = UpperChar(c);
    return out;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The compile's line for an empty statement: a number, REM and the two
// quotes alone, which the line check refuses as not properly quoted.
bool IsEmptyStatementLine(std::string_view line, std::int32_t& number) {
    const std::vector<std::string_view> tokens = TokeniseLine(line);
    return tokens.size() >= 3 && ParseInteger(tokens[0], &number) &&
           tokens[1].starts_with("REM") && tokens[2] == "\"\"";
}

std::vector<TEntry> ReadEntries(std::span<const std::string> lines) {
    constexpr int Accepted = 0;
    constexpr int CommentCode = 6;
    std::vector<TEntry> entries;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const std::string& line = lines[row];
        const int code = CheckLine(line);
        std::int32_t number = 0;
        if (code == Accepted || code == CommentCode) {
            // As the simulator takes them: a comment line must be whole too.
            std::string quoted;
            if (SplitLine(line, &number, &quoted) != Accepted)
                continue;
            entries.push_back({number, row,
                               code == Accepted ? TLineKind::Statement : TLineKind::Comment,
                               Unquote(quoted)});
        } else if (IsEmptyStatementLine(line, number)) {
            entries.push_back({number, row, TLineKind::Empty, {}});
        }
    }
    return entries;
}

// The listing is exactly what the compile writes: header first, numbered
// 10, 20, 30 …, every line `N REM "…"` with one blank on each side of REM.
// Empty rows at the end (a final line end in the pane) are allowed.
bool LaidOutAsCompiled(std::span<const std::string> lines, const std::vector<TEntry>& entries) {
    std::size_t rows = lines.size();
    while (rows > 0 && lines[rows - 1].empty())
        --rows;
    if (rows == 0 || entries.size() != rows)
        return false;
    for (std::size_t i = 0; i < rows; ++i) {
        const TEntry& entry = entries[i];
        if (entry.Row != i ||
            lines[i] != std::to_string((i + 1) * 10) + " REM " + QuoteStatement(entry.Statement))
            return false;
    }
    return entries[0].Kind == TLineKind::Statement && entries[0].Statement == "DEDEVAV";
}

// ---------------------------------------------------------------------------
// Statements

// Decimal digits with an optional minus, within 32 bits.
std::optional<std::int32_t> ReadInt(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The statement cut into names (a letter, then letters and digits),
// numbers (digits), and single other characters; blanks only separate.
struct TToken {
    enum class TKind { Name, Number, Other } Kind;
    std::string Text; // names in upper case
};

std::vector<TToken> Tokens(std::string_view text) {
    std::vector<TToken> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (IsBlank(c)) {
            ++i;
        } else if (IsLetter(c)) {
            std::size_t j = i;
            while (j < text.size() && (IsLetter(text[j]) || IsDigit(text[j])))
                ++j;
            tokens.push_back({TToken::TKind::Name, UpperAscii(text.substr(i, j - i))});
            i = j;
        } else if (IsDigit(c)) {
            std::size_t j = i;
            while (j < text.size() && IsDigit(text[j]))
                ++j;
            tokens.push_back({TToken::TKind::Number, std::string(text.substr(i, j - i))});
            i = j;
        } else {
            tokens.push_back({TToken::TKind::Other, std::string(1, c)});
            ++i;
        }
    }
    return tokens;
}

// A cursor over the tokens for the statement shapes below.
class TTokenReader {
public:
    explicit TTokenReader(std::vector<TToken> tokens) : Items(std::move(tokens)) {}

    bool AtEnd() const { return Pos == Items.size(); }
    bool Name(std::string_view name) { return Take(TToken::TKind::Name, name); }
    bool Other(char c) { return Take(TToken::TKind::Other, std::string_view(&c, 1)); }
    // A name token, whatever it says.
    std::optional<std::string> AnyName() {
        if (AtEnd() || Items[Pos].Kind != TToken::TKind::Name)
            return std::nullopt;
        return Items[Pos++].Text;
    }
    // The digits of a number token as written.
    std::optional<std::string> Digits() {
        if (AtEnd() || Items[Pos].Kind != TToken::TKind::Number)
            return std::nullopt;
        return Items[Pos++].Text;
    }
    // An integer, with an optional minus.
    std::optional<std::int32_t> Int() {
        const std::size_t start = Pos;
        const bool negative = Other('-');
        const std::optional<std::string> digits = Digits();
        if (!digits) {
            Pos = start;
            return std::nullopt;
        }
        return ReadInt((negative ? "-" : "") + *digits);
    }
    // A variable or port letter: 0 for A.
    std::optional<std::int32_t> Letter() {
        if (AtEnd() || Items[Pos].Kind != TToken::TKind::Name || Items[Pos].Text.size() != 1)
            return std::nullopt;
        return Items[Pos++].Text[0] - 'A';
    }

private:
    bool Take(TToken::TKind kind, std::string_view text) {
        if (AtEnd() || Items[Pos].Kind != kind || Items[Pos].Text != text)
            return false;
        ++Pos;
        return true;
    }
    std::vector<TToken> Items;
    std::size_t Pos = 0;
};

struct TCandidate {
    TKindId Kind;
    TRecordValues Values;
};

TCandidate Candidate(TKindId kind) {
    return {kind, TRecordValues(kind)};
}

// A name token that is a prefix and one letter (DDRB, PORTD, PINC): the letter.
std::optional<std::int32_t> SuffixLetter(const std::string& name, std::string_view prefix) {
    if (name.size() != prefix.size() + 1 || !name.starts_with(prefix) || !IsLetter(name.back()))
        return std::nullopt;
    return name.back() - 'A';
}

// The block of a statement that is no jump, read for its meaning (any letter
// case, blanks anywhere between tokens); nullopt when no kind has it. The
// sound block's KEY line is read by the caller.
std::optional<TCandidate> ReadSimpleStatement(std::string_view statement) {
    const std::string_view trimmed = Trim(statement);
    // The melody is the rest of the statement as written.
    if (trimmed.size() >= 4 && UpperAscii(trimmed.substr(0, 4)) == "PLAY" &&
        (trimmed.size() == 4 || IsBlank(trimmed[4]))) {
        TCandidate c = Candidate(FaYin);
        c.Values.SetBool("keycmd", false);
        c.Values.SetText("content", std::string(Trim(trimmed.substr(4))));
        return c;
    }
    TTokenReader r(Tokens(statement));
    const std::optional<std::string> first = r.AnyName();
    if (!first)
        return std::nullopt;
    const std::string& word = *first;
    // Statements of one word.
    static constexpr std::pair<std::string_view, std::pair<TKindId, int>> Bare[] = {
        {"FDX", {ZhiXing, 0}},   {"BKX", {ZhiXing, 1}},   {"LTX", {ZhuanXiang, 0}},
        {"RTX", {ZhuanXiang, 1}}, {"STX", {TingZhiDJ, 0}},
    };
    for (const auto& [name, kindMode] : Bare) {
        if (word == name && r.AtEnd()) {
            TCandidate c = Candidate(kindMode.first);
            c.Values.SetInt("mode", kindMode.second);
            return c;
        }
    }
    if (word == "END" && r.AtEnd())
        return Candidate(JieShu);
    if (word == "RETURN" && r.AtEnd())
        return Candidate(SubEnd);
    // Motion for a time.
    static constexpr std::pair<std::string_view, std::pair<TKindId, int>> Timed[] = {
        {"FD", {ZhiXing, 2}}, {"BK", {ZhiXing, 3}}, {"LT", {ZhuanXiang, 2}}, {"RT", {ZhuanXiang, 3}},
    };
    for (const auto& [name, kindMode] : Timed) {
        if (word != name)
            continue;
        const std::optional<std::string> digits = r.Digits();
        const std::optional<std::int32_t> time = digits ? ReadInt(*digits) : std::nullopt;
        if (!time || !r.AtEnd())
            return std::nullopt;
        TCandidate c = Candidate(kindMode.first);
        c.Values.SetInt("mode", kindMode.second);
        c.Values.SetInt("wait", *time);
        return c;
    }
    // One number.
    static constexpr std::pair<std::string_view, std::pair<TKindId, std::string_view>> OneNumber[] = {
        {"WAIT", {YanShi, "wait"}}, {"LED", {LED, "led"}}, {"VOICEX", {VOICEX, "index"}},
    };
    for (const auto& [name, kindField] : OneNumber) {
        if (word != name)
            continue;
        const std::optional<std::int32_t> value = r.Int();
        if (!value || !r.AtEnd())
            return std::nullopt;
        TCandidate c = Candidate(kindField.first);
        c.Values.SetInt(kindField.second, *value);
        return c;
    }
    if (word == "MOTOR") {
        const std::optional<std::int32_t> left = r.Int();
        const bool comma = left && r.Other(',');
        const std::optional<std::int32_t> right = comma ? r.Int() : std::nullopt;
        if (!right || !r.AtEnd())
            return std::nullopt;
        if (*left == 0 && *right == 0) { // the stop block's second mode
            TCandidate c = Candidate(TingZhiDJ);
            c.Values.SetInt("mode", 1);
            return c;
        }
        TCandidate c = Candidate(QiDongDJ);
        c.Values.SetInt("motorL", *left);
        c.Values.SetInt("motorR", *right);
        return c;
    }
    if (word == "SERVOE") {
        static constexpr std::string_view Fields[] = {"data1", "data2", "data3",
                                                      "data4", "data5", "speed"};
        TCandidate c = Candidate(Servo);
        for (std::size_t i = 0; i < std::size(Fields); ++i) {
            if (i > 0 && !r.Other(','))
                return std::nullopt;
            const std::optional<std::int32_t> value = r.Int();
            if (!value)
                return std::nullopt;
            c.Values.SetInt(Fields[i], *value);
        }
        if (!r.AtEnd())
            return std::nullopt;
        return c;
    }
    if (word == "FOR") {
        const std::optional<std::int32_t> var = r.Letter();
        const bool fromOne = var && r.Other('=') && r.Digits() == std::optional<std::string>("1") &&
                             r.Name("TO");
        const std::optional<std::int32_t> times = fromOne ? r.Int() : std::nullopt;
        if (!times || !r.AtEnd())
            return std::nullopt;
        TCandidate c = Candidate(FORBegin);
        c.Values.SetInt("var", *var);
        c.Values.SetInt("times", *times);
        return c;
    }
    if (word == "NEXT") {
        const std::optional<std::int32_t> var = r.Letter();
        if (!var || !r.AtEnd())
            return std::nullopt;
        TCandidate c = Candidate(FOREnd);
        c.Values.SetInt("var", *var);
        return c;
    }
    if (const auto ddr = SuffixLetter(word, "DDR")) {
        const std::optional<std::int32_t> data = r.Int();
        if (!data || !r.AtEnd())
            return std::nullopt;
        TCandidate c = Candidate(PORTDDR);
        c.Values.SetInt("ddr", *ddr);
        c.Values.SetInt("data", *data);
        return c;
    }
    if (const auto port = SuffixLetter(word, "PORT")) {
        const std::optional<std::int32_t> data = r.Int();
        if (!data || !r.AtEnd())
            return std::nullopt;
        TCandidate c = Candidate(PORTOUT);
        c.Values.SetInt("port", *port);
        c.Values.SetInt("data", *data);
        return c;
    }
    // Inputs: V=PINx, V=PCn, V=MIC, V=PCX, V=ADCn.
    if (word.size() == 1 && r.Other('=')) {
        const std::int32_t var = word[0] - 'A';
        const std::optional<std::string> input = r.AnyName();
        if (!input || !r.AtEnd())
            return std::nullopt;
        if (const auto port = SuffixLetter(*input, "PIN")) {
            TCandidate c = Candidate(PORTIN);
            c.Values.SetInt("var", var);
            c.Values.SetInt("port", *port);
            return c;
        }
        std::optional<std::int32_t> digital;
        if (*input == "MIC")
            digital = 5;
        else if (*input == "PCX")
            digital = 6;
        else if (input->size() == 3 && input->starts_with("PC") && (*input)[2] >= '0' &&
                 (*input)[2] <= '4')
            digital = (*input)[2] - '0';
        if (digital) {
            TCandidate c = Candidate(DIN);
            c.Values.SetInt("var", var);
            c.Values.SetInt("index", *digital);
            return c;
        }
        if (input->starts_with("ADC")) {
            const std::string_view digits = std::string_view(*input).substr(3);
            const std::optional<std::int32_t> index =
                !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos
                    ? ReadInt(digits)
                    : std::nullopt;
            if (!index)
                return std::nullopt;
            TCandidate c = Candidate(AIN);
            c.Values.SetInt("var", var);
            c.Values.SetInt("index", *index);
            return c;
        }
    }
    return std::nullopt;
}

// "KEY n", read for its meaning.
std::optional<std::int32_t> ReadKey(std::string_view statement) {
    TTokenReader r(Tokens(statement));
    if (!r.Name("KEY"))
        return std::nullopt;
    const std::optional<std::int32_t> key = r.Int();
    if (!key || !r.AtEnd())
        return std::nullopt;
    return key;
}

// A jump, conditional jump or call to a line by its number, the number last.
struct TJump {
    enum class TKind { Goto, If, Gosub } Kind;
    std::int32_t Target = 0;
    std::string Before;    // the statement before the number, as written
    std::string After;     // the blanks after it
    std::string Condition; // If: as written, without the blanks around it
    bool Exact = false;    // the compile's own shape: "GOTO n", "IF c THEN n", "GOSUB n"
};

bool HoldsReference(std::string_view text) {
    return text.find(LabelPrefix) != std::string_view::npos ||
           text.find(SubPrefix) != std::string_view::npos;
}

std::optional<TJump> ReadJump(std::string_view statement) {
    std::string_view text = statement;
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    std::size_t start = text.size();
    while (start > 0 && IsDigit(text[start - 1]))
        --start;
    if (start == text.size() || start == 0 || !IsBlank(text[start - 1]))
        return std::nullopt;
    const std::optional<std::int32_t> target = ReadInt(text.substr(start));
    if (!target)
        return std::nullopt;
    TJump jump;
    jump.Target = *target;
    jump.Before = std::string(statement.substr(0, start));
    jump.After = std::string(statement.substr(text.size()));
    // A name already in the text would be resolved before ours.
    if (HoldsReference(jump.Before))
        return std::nullopt;
    const bool canonical =
        std::to_string(*target) == text.substr(start) && text.size() == statement.size();
    const std::string_view before = jump.Before;
    if (before == "GOTO " || before == "GOSUB ") {
        jump.Kind = before == "GOTO " ? TJump::TKind::Goto : TJump::TKind::Gosub;
        jump.Exact = canonical;
        return jump;
    }
    if (before.starts_with("IF ") && before.ends_with(" THEN ") && before.size() > 9) {
        jump.Kind = TJump::TKind::If;
        jump.Condition = std::string(before.substr(3, before.size() - 9));
        jump.Exact = canonical;
        return jump;
    }
    // Read for its meaning: GOTO n, GOSUB n, IF c THEN n, IF c THEN GOTO n.
    const std::string upper = UpperAscii(before);
    const std::vector<TToken> tokens = Tokens(before);
    if (tokens.size() == 1 && tokens[0].Kind == TToken::TKind::Name &&
        (tokens[0].Text == "GOTO" || tokens[0].Text == "GOSUB")) {
        jump.Kind = tokens[0].Text == "GOTO" ? TJump::TKind::Goto : TJump::TKind::Gosub;
        return jump;
    }
    const std::string_view trimmed = Trim(upper);
    if (trimmed.size() < 2 || trimmed.substr(0, 2) != "IF" ||
        (trimmed.size() > 2 && !IsBlank(trimmed[2]) && trimmed[2] != '('))
        return std::nullopt;
    std::string_view rest = Trim(trimmed.substr(2));
    if (rest.ends_with("GOTO") && rest.size() > 4 && IsBlank(rest[rest.size() - 5]))
        rest = Trim(rest.substr(0, rest.size() - 4));
    if (!rest.ends_with("THEN") || rest.size() <= 4 || !IsBlank(rest[rest.size() - 5]))
        return std::nullopt;
    // The condition's place in the text as written.
    const std::size_t conditionStart = std::size_t(rest.data() - upper.data());
    const std::string_view condition = Trim(rest.substr(0, rest.size() - 4));
    if (condition.empty())
        return std::nullopt;
    jump.Kind = TJump::TKind::If;
    jump.Condition = std::string(
        before.substr(conditionStart + std::size_t(condition.data() - rest.data()), condition.size()));
    return jump;
}

// ---------------------------------------------------------------------------
// Building blocks

class TBlockMaker {
public:
    explicit TBlockMaker(TSimpleXML& scratch) : Scratch(scratch) {}

    std::string Record(const TCandidate& c) { return BuildRecord(Scratch, c.Kind, c.Values); }

    // The quoted statements the block compiles to, before names are
    // resolved; nullopt when its record would not read back.
    std::optional<std::vector<std::string>> Translation(const TCandidate& c) {
        const std::string record = Record(c);
        std::vector<std::string> lines;
        try {
            TranslateBlock(TagCodeOf(c.Kind), record, Scratch, lines);
        } catch (const std::exception&) {
            return std::nullopt;
        }
        return lines;
    }

    bool Gives(const TCandidate& c, const std::vector<std::string_view>& statements) {
        const auto lines = Translation(c);
        if (!lines || lines->size() != statements.size())
            return false;
        for (std::size_t i = 0; i < statements.size(); ++i) {
            if ((*lines)[i] != QuoteStatement(statements[i]))
                return false;
        }
        return true;
    }

private:
    TSimpleXML& Scratch;
};

TCandidate Expression(std::string_view command) {
    TCandidate c = Candidate(BiaoDaShi);
    c.Values.SetText("command", std::string(command));
    return c;
}

TCandidate LabelBlock(const std::string& name) {
    TCandidate c = Candidate(GOTOBegin);
    c.Values.SetText("label", name);
    return c;
}

TCandidate SubBlock(const std::string& name) {
    TCandidate c = Candidate(SubBegin);
    c.Values.SetText("sub", name);
    return c;
}

// What one line needs at its place: the definitions that jumps and calls to
// it name.
struct TTarget {
    bool LabelWanted = false;
    bool SubWanted = false;
    std::optional<std::string> Label; // the label defined here
    std::optional<std::string> Sub;   // the subroutine defined here
    bool CommentIsLabel = false;      // the line itself is the definition
    bool CommentIsSub = false;
    std::int32_t NamedNumber = 0; // the number the first jump here names
};

class TDecompiler {
public:
    TDecompiler(std::span<const std::string> lines, TSimpleXML& scratch)
        : Lines(lines), Maker(scratch) {}

    TDecompiled Run() {
        TDecompiled out;
        Entries = ReadEntries(Lines);
        // The rows the download skips, less the empty statements, which
        // come back as blocks.
        std::unordered_set<std::size_t> emptyRows;
        for (const TEntry& entry : Entries) {
            if (entry.Kind == TLineKind::Empty)
                emptyRows.insert(entry.Row + 1);
        }
        for (const std::size_t row : SkippedLineRows(std::vector<std::string>(Lines.begin(), Lines.end()))) {
            if (!emptyRows.contains(row))
                out.SkippedRows.push_back(row);
        }
        out.AsCompiled = Literal = LaidOutAsCompiled(Lines, Entries);
        std::size_t first = 0;
        if (!Entries.empty() && Entries[0].Kind == TLineKind::Statement &&
            (Literal ? Entries[0].Statement == "DEDEVAV"
                     : UpperAscii(Trim(Entries[0].Statement)) == "DEDEVAV"))
            first = 1; // the compile writes the header itself
        FindTargets(first);
        for (std::size_t i = first; i < Entries.size(); ++i)
            Emit(i, out);
        out.AddedDefinitions = Added;
        return out;
    }

private:
    void FindTargets(std::size_t first) {
        // Jumps land on the first line of their number, as the robot finds it.
        for (std::size_t i = 0; i < Entries.size(); ++i) {
            if (Entries[i].Kind != TLineKind::Empty)
                FirstOfNumber.try_emplace(Entries[i].Number, i);
        }
        for (const TEntry& entry : Entries) {
            if (entry.Kind == TLineKind::Comment && entry.Statement.starts_with("REM "))
                TakenNames.insert(FoldNameCase(entry.Statement.substr(4)));
        }
        Jumps.resize(Entries.size());
        for (std::size_t i = first; i < Entries.size(); ++i) {
            if (Entries[i].Kind != TLineKind::Statement)
                continue;
            std::optional<TJump> jump = ReadJump(Entries[i].Statement);
            if (!jump)
                continue;
            const auto found = FirstOfNumber.find(jump->Target);
            if (found == FirstOfNumber.end())
                continue; // no such line: the statement stays as it stands
            // The header does nothing: a jump to it lands on the line after.
            std::size_t at = found->second;
            if (at < first) {
                if (first == Entries.size())
                    continue;
                at = first;
                FirstOfNumber[jump->Target] = first;
            }
            const bool known = Targets.contains(at);
            TTarget& target = Targets[at];
            if (!known)
                target.NamedNumber = jump->Target;
            (jump->Kind == TJump::TKind::Gosub ? target.SubWanted : target.LabelWanted) = true;
            Jumps[i] = std::move(jump);
        }
        // A definition line serves as the definition when it is the first of
        // its name (a later one of the same name is never jumped to).
        std::unordered_set<std::string> labelNames, subNames;
        for (std::size_t i = first; i < Entries.size(); ++i) {
            const TEntry& entry = Entries[i];
            const auto found = Targets.find(i);
            if (found == Targets.end() || entry.Kind != TLineKind::Comment ||
                !entry.Statement.starts_with("REM "))
                continue;
            TTarget& target = found->second;
            const std::string name = entry.Statement.substr(4);
            const std::string folded = FoldNameCase(name);
            if (target.LabelWanted && !labelNames.contains(folded) &&
                !Resolvable(std::string(LabelPrefix) + name) &&
                Maker.Gives(LabelBlock(name), {"label: " + name})) {
                labelNames.insert(folded);
                target.Label = name;
                target.CommentIsLabel = true;
            } else if (target.SubWanted && !subNames.contains(folded) &&
                       !Resolvable(std::string(SubPrefix) + name) &&
                       Maker.Gives(SubBlock(name), {"sub: " + name})) {
                subNames.insert(folded);
                target.Sub = name;
                target.CommentIsSub = true;
            }
        }
        // The rest get a definition of their own before the line.
        for (auto& [index, target] : Targets) {
            const std::string number = std::to_string(target.NamedNumber);
            if (target.LabelWanted && !target.Label)
                target.Label = FreshName("L" + number);
            if (target.SubWanted && !target.Sub)
                target.Sub = FreshName("S" + number);
        }
    }

    // Whether a definition of this reference would turn text of the listing
    // into a line number: the text stands somewhere, not followed by a byte
    // that continues a name. The listing's own definition lines were no
    // definition of it then, or that text would be a number already.
    bool Resolvable(const std::string& reference) const {
        for (const TEntry& entry : Entries) {
            const std::string& text = entry.Statement;
            for (std::size_t at = text.find(reference); at != std::string::npos;
                 at = text.find(reference, at + 1)) {
                const std::size_t end = at + reference.size();
                if (end == text.size() || !ContinuesName(static_cast<unsigned char>(text[end])))
                    return true;
            }
        }
        return false;
    }

    // A name no definition and no text of the listing uses, in either case.
    std::string FreshName(const std::string& base) {
        for (int n = 1;; ++n) {
            const std::string name = n == 1 ? base : base + "_" + std::to_string(n);
            const std::string folded = FoldNameCase(name);
            if (TakenNames.contains(folded) || Mentioned(name))
                continue;
            TakenNames.insert(folded);
            return name;
        }
    }

    bool Mentioned(const std::string& name) {
        if (UpperStatements.empty()) {
            for (const TEntry& entry : Entries) {
                std::string upper = UpperAscii(entry.Statement);
                if (upper.find("LABEL: ") != std::string::npos ||
                    upper.find("SUB: ") != std::string::npos)
                    UpperStatements.push_back(std::move(upper));
            }
            UpperStatements.emplace_back(); // looked once
        }
        const std::string label = UpperAscii(std::string(LabelPrefix) + name);
        const std::string sub = UpperAscii(std::string(SubPrefix) + name);
        for (const std::string& text : UpperStatements) {
            if (text.find(label) != std::string::npos || text.find(sub) != std::string::npos)
                return true;
        }
        return false;
    }

    void Push(TDecompiled& out, const TCandidate& c) {
        out.Blocks.emplace_back(KindNumber(c.Kind), Maker.Record(c));
    }

    // A block that gives this statement exactly, or an expression holding it.
    void PushStatement(TDecompiled& out, std::string_view statement) {
        if (std::optional<TCandidate> c = ReadSimpleStatement(statement);
            c && (!Literal || Maker.Gives(*c, {statement}))) {
            Push(out, *c);
            return;
        }
        Push(out, Expression(statement));
    }

    void Emit(std::size_t i, TDecompiled& out) {
        const TEntry& entry = Entries[i];
        if (const auto found = Targets.find(i); found != Targets.end()) {
            const TTarget& target = found->second;
            if (target.Label && !target.CommentIsLabel) {
                Push(out, LabelBlock(*target.Label));
                ++Added;
            }
            if (target.Sub && !target.CommentIsSub) {
                Push(out, SubBlock(*target.Sub));
                ++Added;
            }
            if (target.CommentIsLabel) {
                Push(out, LabelBlock(*target.Label));
                return;
            }
            if (target.CommentIsSub) {
                Push(out, SubBlock(*target.Sub));
                return;
            }
        }
        if (entry.Kind != TLineKind::Statement) {
            // A remark nothing reaches stays a remark: an expression holding
            // it compiles to the same line and defines no name.
            Push(out, Expression(entry.Statement));
            return;
        }
        if (Jumps[i]) {
            EmitJump(*Jumps[i], out);
            return;
        }
        // A KEY line and the PLAY line right after it are one sound block,
        // unless something jumps to the PLAY line.
        if (Merged.contains(i))
            return;
        if (const std::optional<std::int32_t> key = ReadKey(entry.Statement);
            key && i + 1 < Entries.size() && Entries[i + 1].Kind == TLineKind::Statement &&
            !Targets.contains(i + 1)) {
            std::optional<TCandidate> sound = ReadSimpleStatement(Entries[i + 1].Statement);
            if (sound && sound->Kind == FaYin) {
                sound->Values.SetBool("keycmd", true);
                sound->Values.SetInt("key", *key);
                if (!Literal || Maker.Gives(*sound, {entry.Statement, Entries[i + 1].Statement})) {
                    Push(out, *sound);
                    Merged.insert(i + 1);
                    return;
                }
            }
        }
        PushStatement(out, entry.Statement);
    }

    void EmitJump(const TJump& jump, TDecompiled& out) {
        const TTarget& target = Targets.at(FirstOfNumber.at(jump.Target));
        const bool call = jump.Kind == TJump::TKind::Gosub;
        const std::string& name = call ? *target.Sub : *target.Label;
        if (Literal && !jump.Exact) {
            // Kept as written, the number named so that it follows its line.
            Push(out, Expression(jump.Before + std::string(call ? SubPrefix : LabelPrefix) + name +
                                 jump.After));
            return;
        }
        TCandidate c = Candidate(call ? GOSUB : jump.Kind == TJump::TKind::If ? GOTOIF : GOTOEnd);
        if (call) {
            c.Values.SetText("sub", name);
            // A name the record cannot hold as typed stays in an expression.
            if (!Maker.Gives(c, {"GOSUB sub: " + name})) {
                Push(out, Expression("GOSUB sub: " + name));
                return;
            }
        } else {
            c.Values.SetText("label", name);
            if (jump.Kind == TJump::TKind::If)
                c.Values.SetText("condition", jump.Condition);
        }
        Push(out, c);
    }

    std::span<const std::string> Lines;
    TBlockMaker Maker;
    std::vector<TEntry> Entries;
    bool Literal = false;
    std::unordered_map<std::int32_t, std::size_t> FirstOfNumber;
    std::vector<std::optional<TJump>> Jumps;
    std::map<std::size_t, TTarget> Targets; // in listing order, so names come out the same
    std::unordered_set<std::string> TakenNames;
    std::unordered_set<std::size_t> Merged;
    std::size_t Added = 0;
    // The statements that mention a name at all, in upper case.
    std::vector<std::string> UpperStatements;
};

} // namespace

TDecompiled DecompileListing(std::span<const std::string> lines, TSimpleXML& scratch) {
    return TDecompiler(lines, scratch).Run();
}
