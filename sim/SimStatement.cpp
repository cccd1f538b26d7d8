/*
 * Turns the text of one statement into a TSimStatement that the simulator runs. The first token
 * decides the route: a one-letter name is an assignment, any other name is a keyword handled by
 * Keyword, and anything else is a fault. Small helpers read the shapes that statements share: a
 * fixed number of comma-separated expressions, a variable letter, and a decimal line target. Each
 * shape must be followed by the end of the statement. When any step fails, the caller gets a fresh
 * fault statement instead of a half-filled one.
 */
#include "sim/SimStatement.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace {

using TKind = TSimStatementKind;

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

std::string UpperText(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), Upper);
    return upper;
}

// Builds a statement that fails with `code` when run; every other field keeps its default.
TSimStatement Fault(TSimErrorCode code) {
    TSimStatement statement;
    statement.Kind = TKind::Fault;
    statement.Error = code;
    return statement;
}

TSimStatement Syntax() {
    return Fault(TSimErrorCode::Syntax);
}

TSimStatement Of(TKind kind) {
    TSimStatement statement;
    statement.Kind = kind;
    return statement;
}

// `count` expressions separated by commas, then the end of the statement.
bool ReadArgs(TSimTokens& tokens, std::size_t count, TSimStatement& statement) {
    // Args grow as each expression is compiled, and on failure the caller throws the partial
    // statement away. For example, with count 2, "1,2" yields two Args, while "1,2,3" fails at the
    // final AtEnd check.
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0 && !tokens.TakeOperator(","))
            return false;
        TSimExpression& arg = statement.Args.emplace_back();
        if (!CompileExpression(tokens, arg))
            return false;
    }
    return tokens.AtEnd();
}

// Used for keywords whose whole operand list is `count` expressions, such as MOTOR (2) and SERVOE
// (6).
TSimStatement WithArgs(TKind kind, TSimTokens& tokens, std::size_t count) {
    TSimStatement statement = Of(kind);
    return ReadArgs(tokens, count, statement) ? statement : Syntax();
}

// A keyword with no operands: "STX" alone is Stop, but "STX 1" is a Syntax fault.
TSimStatement Bare(TKind kind, const TSimTokens& tokens) {
    return tokens.AtEnd() ? Of(kind) : Syntax();
}

// A variable letter as the next token.
bool ReadVar(TSimTokens& tokens, std::uint8_t& var) {
    // The token is only peeked until it proves to be a one-letter name, so nothing is consumed on
    // failure. Letters are upper-cased first, so "b" and "B" both give 1.
    const TSimToken& token = tokens.Peek();
    if (token.Kind != TSimToken::TKind::Name || token.Text.size() != 1)
        return false;
    var = std::uint8_t(Upper(token.Text[0]) - 'A');
    tokens.Take();
    return true;
}

// A line number written in decimal, then the end of the statement.
TSimStatement WithTarget(TSimStatement statement, TSimTokens& tokens) {
    // The target must be a single Number token. "GOTO 100" gives Target 100, while "GOTO 10 20"
    // and "GOTO X" are Syntax faults.
    const TSimToken token = tokens.Take();
    if (token.Kind != TSimToken::TKind::Number || !tokens.AtEnd())
        return Syntax();
    std::int64_t target = 0;
    // from_chars reports result_out_of_range when the digits overflow int64, and the statement
    // then gets Target -1.
    const auto [end, error] =
        std::from_chars(token.Text.data(), token.Text.data() + token.Text.size(), target);
    // A number too large for any line is simply a line the listing lacks.
    statement.Target = error == std::errc() ? target : -1;
    return statement;
}

// Shared by LET and by a statement that starts with a variable: it reads the letter, then "=",
// then exactly one expression, as in "A=B+1".
TSimStatement Assignment(TSimTokens& tokens) {
    TSimStatement statement = Of(TKind::Assign);
    if (!ReadVar(tokens, statement.Var) || !tokens.TakeOperator("="))
        return Syntax();
    return ReadArgs(tokens, 1, statement) ? statement : Syntax();
}

// The keyword's statement; `tokens` stands after the keyword.
TSimStatement Keyword(const std::string& word, TSimTokens& tokens) {
    // Keywords that take exactly one expression.
    static constexpr std::pair<std::string_view, TKind> Moves[] = {
        {"FD", TKind::Forward}, {"BK", TKind::Back}, {"LT", TKind::Left},      {"RT", TKind::Right},
        {"WAIT", TKind::Wait},  {"KEY", TKind::Key}, {"VOICEX", TKind::Voice}, {"LED", TKind::Led},
    };
    for (const auto& [name, kind] : Moves) {
        if (word == name)
            return WithArgs(kind, tokens, 1);
    }
    // Keywords that take no operands.
    static constexpr std::pair<std::string_view, TKind> Bares[] = {
        {"DEDEVAV", TKind::Header}, {"FDX", TKind::ForwardRun}, {"BKX", TKind::BackRun},
        {"LTX", TKind::LeftRun},    {"RTX", TKind::RightRun},   {"STX", TKind::Stop},
        {"RETURN", TKind::Return},  {"END", TKind::End},
    };
    for (const auto& [name, kind] : Bares) {
        if (word == name)
            return Bare(kind, tokens);
    }
    if (word == "MOTOR")
        return WithArgs(TKind::Motor, tokens, 2);
    if (word == "SERVOE")
        return WithArgs(TKind::Servo, tokens, 6);
    // PLAY reads the raw remaining text rather than tokens. Trailing spaces and tabs are trimmed
    // before the melody is parsed. A melody that does not parse becomes a BadMelody fault, not a
    // Syntax fault.
    if (word == "PLAY") {
        TSimStatement statement = Of(TKind::Play);
        std::string_view melody = tokens.Rest();
        while (!melody.empty() && (melody.back() == ' ' || melody.back() == '\t'))
            melody.remove_suffix(1);
        return ParseMelody(melody, statement.Melody) ? statement : Fault(TSimErrorCode::BadMelody);
    }
    for (const auto& [prefix, kind] : {std::pair{std::string_view("DDR"), TKind::Ddr},
                                       std::pair{std::string_view("PORT"), TKind::Port}}) {
        // Matches the prefix plus exactly one port letter within SimPortCount. For example,
        // "PORTB" gives Port with PortIndex 1 when SimPortCount exceeds 1, while "PORTAB" is not
        // matched here.
        if (word.size() == prefix.size() + 1 && word.starts_with(prefix) && word.back() >= 'A' &&
            word.back() < 'A' + SimPortCount) {
            TSimStatement statement = WithArgs(kind, tokens, 1);
            statement.PortIndex = std::uint8_t(word.back() - 'A');
            return statement;
        }
    }
    // "FOR I=1 TO 10" stores the start expression in Args[0] and the limit in Args[1]; Args is
    // sized first so each slot can be compiled in place.
    if (word == "FOR") {
        TSimStatement statement = Of(TKind::For);
        statement.Args.resize(2);
        if (!ReadVar(tokens, statement.Var) || !tokens.TakeOperator("=") ||
            !CompileExpression(tokens, statement.Args[0]) || !tokens.TakeName("TO") ||
            !CompileExpression(tokens, statement.Args[1]) || !tokens.AtEnd())
            return Syntax();
        return statement;
    }
    if (word == "NEXT") {
        TSimStatement statement = Of(TKind::Next);
        // A bare "NEXT" sets AnyLoop; otherwise exactly one variable letter must follow.
        statement.AnyLoop = tokens.AtEnd();
        if (!statement.AnyLoop && (!ReadVar(tokens, statement.Var) || !tokens.AtEnd()))
            return Syntax();
        return statement;
    }
    if (word == "GOTO" || word == "GOSUB")
        return WithTarget(Of(word == "GOTO" ? TKind::Goto : TKind::Gosub), tokens);
    if (word == "IF") {
        TSimStatement statement = Of(TKind::If);
        statement.Args.resize(1);
        if (!CompileExpression(tokens, statement.Args[0]) || !tokens.TakeName("THEN"))
            return Syntax();
        // GOTO after THEN is optional because the result of taking it is ignored, so "IF A>3 THEN
        // 200" and "IF A>3 THEN GOTO 200" parse alike.
        tokens.TakeName("GOTO");
        return WithTarget(std::move(statement), tokens);
    }
    if (word == "LET")
        return Assignment(tokens);
    // A word of letters only may be a statement of the robot's that the
    // preview does not model (PRINT, say); anything else is not a statement.
    if (std::all_of(word.begin(), word.end(), IsAsciiLetter))
        return Of(TKind::NotSimulated);
    return Syntax();
}

} // namespace

// The unresolved-reference markers are checked before tokenizing, so such text is reported as an
// undefined label even if it would not tokenize. Empty text yields NotSimulated.
TSimStatement ParseStatement(std::string_view text) {
    // The compile leaves a reference whose label or subroutine is not
    // defined exactly as it was written.
    if (text.find("label: ") != std::string_view::npos ||
        text.find("sub: ") != std::string_view::npos)
        return Fault(TSimErrorCode::UndefinedLabel);
    TSimTokens tokens(text);
    if (tokens.AtEnd())
        return Of(TKind::NotSimulated);
    const TSimToken first = tokens.Peek();
    if (first.Kind != TSimToken::TKind::Name)
        return Syntax();
    // The one-letter name is not taken here, because Assignment reads it again through ReadVar.
    if (first.Text.size() == 1)
        return Assignment(tokens);
    tokens.Take();
    // The keyword is upper-cased before the lookup, so "fd 10" is read the same as "FD 10".
    return Keyword(UpperText(first.Text), tokens);
}
