/*
 * Turns the text of one BASIC expression into a postfix program and runs that program. TSimTokens
 * reads tokens on demand and holds only the current one. TCompiler has one method per precedence
 * level; each calls the next tighter level and emits its operator after both operands, so "A+B*2"
 * becomes Var A, Var B, Const 2, Mul, Add. Run then checks the stack height the program needs,
 * which lets EvaluateExpression use a fixed array. Evaluation pushes leaves and pops two values
 * for each binary operator, wrapping every result to 16 bits.
 */
#include "sim/SimExpression.h"

#include <algorithm>
#include <string>
#include <tuple>

namespace {

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool EqualsUpper(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (Upper(text[i]) != upper[i])
            return false;
    }
    return true;
}

// Parentheses and unary operators nest the parser; past this depth the text
// is refused before the recursion could exhaust the thread's stack.
constexpr int MaxNesting = 48;

// Recursive-descent compiler over a token stream. Every method returns false as soon as the text
// cannot continue, and the whole compile fails with it. Depth counts the parentheses, NOTs and
// unary signs open at that moment.
class TCompiler {
public:
    TCompiler(TSimTokens& tokens, TSimExpression& out) : Tokens(tokens), Out(out) {}

    // Out is cleared first so a reused TSimExpression keeps nothing of an earlier program. The
    // stack check runs only once the program is fully compiled.
    bool Run() {
        Out.Ops.clear();
        Out.VarsRead = 0;
        return Or() && StackDepthFits();
    }

private:
    using TCode = TSimOp::TCode;

    void Emit(TCode code, std::uint8_t index = 0, std::int16_t value = 0) {
        Out.Ops.push_back(TSimOp{code, index, value});
    }

    bool Or() {
        if (!And())
            return false;
        while (Tokens.TakeName("OR")) {
            if (!And())
                return false;
            Emit(TCode::Or);
        }
        return true;
    }

    bool And() {
        if (!Not())
            return false;
        while (Tokens.TakeName("AND")) {
            if (!Not())
                return false;
            Emit(TCode::And);
        }
        return true;
    }

    // NOT sits above the comparisons, so NOT A = 1 compiles as NOT (A = 1). NOT NOT X recurses
    // once per NOT, and each counts against MaxNesting.
    bool Not() {
        if (Tokens.TakeName("NOT")) {
            if (++Depth > MaxNesting || !Not())
                return false;
            --Depth;
            Emit(TCode::Not);
            return true;
        }
        return Comparison();
    }

    bool Comparison() {
        if (!Sum())
            return false;
        // Comparisons group to the left like the other levels: 1 < 2 < 3 is (1 < 2) < 3, that is 1
        // < 3, which gives 1.
        for (;;) {
            TCode code;
            // The order of these tests does not matter. The tokenizer returns <=, >= and <> as
            // whole tokens, and TakeOperator compares the whole token text, so "<" never matches
            // part of "<=".
            if (Tokens.TakeOperator("="))
                code = TCode::Eq;
            else if (Tokens.TakeOperator("<>"))
                code = TCode::Ne;
            else if (Tokens.TakeOperator("<="))
                code = TCode::Le;
            else if (Tokens.TakeOperator(">="))
                code = TCode::Ge;
            else if (Tokens.TakeOperator("<"))
                code = TCode::Lt;
            else if (Tokens.TakeOperator(">"))
                code = TCode::Gt;
            else
                return true;
            if (!Sum())
                return false;
            Emit(code);
        }
    }

    bool Sum() {
        if (!Product())
            return false;
        for (;;) {
            TCode code;
            if (Tokens.TakeOperator("+"))
                code = TCode::Add;
            else if (Tokens.TakeOperator("-"))
                code = TCode::Sub;
            else
                return true;
            if (!Product())
                return false;
            Emit(code);
        }
    }

    bool Product() {
        if (!Unary())
            return false;
        for (;;) {
            TCode code;
            if (Tokens.TakeOperator("*"))
                code = TCode::Mul;
            else if (Tokens.TakeOperator("/"))
                code = TCode::Div;
            else if (Tokens.TakeName("MOD"))
                code = TCode::Mod;
            else
                return true;
            if (!Unary())
                return false;
            Emit(code);
        }
    }

    // Unary plus is consumed and emits nothing; unary minus emits Neg after its operand. Because
    // Unary calls itself, - - 3 is 3, and in -2*3 the 2 is negated before the multiplication.
    bool Unary() {
        const bool minus = Tokens.IsOperator("-");
        if (minus || Tokens.IsOperator("+")) {
            Tokens.Take();
            if (++Depth > MaxNesting || !Unary())
                return false;
            --Depth;
            if (minus)
                Emit(TCode::Neg);
            return true;
        }
        return Primary();
    }

    bool Primary() {
        const TSimToken token = Tokens.Take();
        switch (token.Kind) {
        case TSimToken::TKind::Number:
            // The token's value is already reduced modulo 65536. Reading it back as signed turns
            // 40000 into the constant -25536 and 65535 into -1.
            Emit(TCode::Const, 0, std::int16_t(std::uint16_t(token.Number)));
            return true;
        case TSimToken::TKind::Name:
            return Name(token.Text);
        case TSimToken::TKind::Operator:
            // Only an opening parenthesis may start a primary; any other operator fails. A full Or
            // must follow it, then the closing parenthesis.
            if (token.Text != "(" || ++Depth > MaxNesting || !Or() || !Tokens.TakeOperator(")"))
                return false;
            --Depth;
            return true;
        default:
            return false;
        }
    }

    bool Name(std::string_view name) {
        // A one-letter name is a variable. A name token always starts with a letter, so var runs
        // from 0 for A to 25 for Z and fits the 32-bit VarsRead mask.
        if (name.size() == 1) {
            const int var = Upper(name[0]) - 'A';
            Emit(TCode::Var, std::uint8_t(var));
            Out.VarsRead |= 1u << var;
            return true;
        }
        if (EqualsUpper(name, "MIC")) {
            Emit(TCode::Mic);
            return true;
        }
        // PIN plus one letter: PINA..PIND give ports 0..3. Any other fifth letter, such as PINE,
        // makes the name unknown, and the compile fails.
        if (name.size() == 4 && EqualsUpper(name.substr(0, 3), "PIN")) {
            const char port = Upper(name[3]);
            if (port < 'A' || port >= 'A' + SimPortCount)
                return false;
            Emit(TCode::Pin, std::uint8_t(port - 'A'));
            return true;
        }
        // PC0..PC4; "PCX" (the digital-sensor block's "no input") and any
        // other PC number read an input the robot lacks. The same for ADC.
        for (const auto& [prefix, count, code] :
             {std::tuple{std::string_view("PC"), SimPcCount, TCode::Pc},
              std::tuple{std::string_view("ADC"), SimAdcCount, TCode::Adc}}) {
            // The name must be longer than the prefix, so a bare PC or ADC is skipped here and
            // falls through to the final false.
            if (name.size() <= prefix.size() || !EqualsUpper(name.substr(0, prefix.size()), prefix))
                continue;
            const std::string_view suffix = name.substr(prefix.size());
            if (EqualsUpper(suffix, "X")) {
                Emit(TCode::BadSensor);
                return true;
            }
            // Anything after the prefix other than digits or a lone X makes the name unknown; PC0A
            // fails, for example.
            if (!std::all_of(suffix.begin(), suffix.end(), IsDigit))
                return false;
            // Three or more digits become 99, so stoi only ever parses one or two digits. 99 is at
            // or above both counts, so PC123 reads as BadSensor just as PC7 does, while PC03 is
            // PC3.
            const int n = suffix.size() > 2 ? 99 : std::stoi(std::string(suffix));
            if (n < count)
                Emit(code, std::uint8_t(n));
            else
                Emit(TCode::BadSensor);
            return true;
        }
        return false;
    }

    // Replays the stack height the program reaches. Leaves push one, Neg and Not replace the top,
    // and each binary operator pops two and pushes one. The grammar gives every operator its
    // operands, so the height never drops below zero.
    bool StackDepthFits() const {
        std::size_t depth = 0;
        for (const TSimOp& op : Out.Ops) {
            switch (op.Code) {
            case TCode::Neg:
            case TCode::Not:
                break;
            case TCode::Const:
            case TCode::Var:
            case TCode::Pc:
            case TCode::Mic:
            case TCode::Adc:
            case TCode::Pin:
            case TCode::BadSensor:
                if (++depth > MaxExpressionStack)
                    return false;
                break;
            default:
                --depth;
            }
        }
        return true;
    }

    TSimTokens& Tokens;
    TSimExpression& Out;
    int Depth = 0;
};

} // namespace

// The first token is read at once, so Peek and the Is/Take calls always have a current token.
TSimTokens::TSimTokens(std::string_view text) : Text(text) {
    Advance();
}

// At the end of the text, Advance sets End again, so repeated Takes keep returning End tokens.
TSimToken TSimTokens::Take() {
    TSimToken token = Current;
    Advance();
    return token;
}

bool TSimTokens::IsName(std::string_view upper) const {
    return Current.Kind == TSimToken::TKind::Name && EqualsUpper(Current.Text, upper);
}

bool TSimTokens::IsOperator(std::string_view op) const {
    return Current.Kind == TSimToken::TKind::Operator && Current.Text == op;
}

bool TSimTokens::TakeName(std::string_view upper) {
    if (!IsName(upper))
        return false;
    Advance();
    return true;
}

bool TSimTokens::TakeOperator(std::string_view op) {
    if (!IsOperator(op))
        return false;
    Advance();
    return true;
}

void TSimTokens::Advance() {
    while (Pos < Text.size() && (Text[Pos] == ' ' || Text[Pos] == '\t'))
        ++Pos;
    // CurrentStart is set after the blanks are skipped, so Rest() begins exactly at the current
    // token.
    CurrentStart = Pos;
    Current = TSimToken{};
    if (Pos >= Text.size()) {
        Current.Kind = TSimToken::TKind::End;
        return;
    }
    const std::size_t start = Pos;
    const char c = Text[Pos];
    if (IsDigit(c)) {
        std::uint32_t value = 0;
        while (Pos < Text.size() && IsDigit(Text[Pos]))
            value = (value * 10 + std::uint32_t(Text[Pos++] - '0')) & 0xFFFF;
        Current.Kind = TSimToken::TKind::Number;
        Current.Number = value;
    } else if (IsLetter(c)) {
        while (Pos < Text.size() && (IsLetter(Text[Pos]) || IsDigit(Text[Pos])))
            ++Pos;
        Current.Kind = TSimToken::TKind::Name;
    } else if ((c == '<' || c == '>') && Pos + 1 < Text.size() &&
               (Text[Pos + 1] == '=' || (c == '<' && Text[Pos + 1] == '>'))) {
        // <=, >= and <> are taken as one token. => and >< are not; they split into two
        // single-character tokens.
        Pos += 2;
        Current.Kind = TSimToken::TKind::Operator;
    } else if (std::string_view("+-*/()=<>,").find(c) != std::string_view::npos) {
        ++Pos;
        Current.Kind = TSimToken::TKind::Operator;
    } else {
        ++Pos;
        // Any other character becomes a one-character Bad token, which Primary refuses and which
        // stops AtEnd from holding.
        Current.Kind = TSimToken::TKind::Bad;
    }
    // Text is a view of the constructor's input, so every token's Text stays valid only while that
    // input lives.
    Current.Text = Text.substr(start, Pos - start);
}

bool CompileExpression(TSimTokens& tokens, TSimExpression& out) {
    return TCompiler(tokens, out).Run();
}

bool ParseExpression(std::string_view text, TSimExpression& out) {
    TSimTokens tokens(text);
    // Compiling stops at the first token that cannot continue the expression. Requiring End after
    // it rejects trailing text such as "A B" or "1)".
    return CompileExpression(tokens, out) && tokens.AtEnd();
}

bool IsExpression(std::string_view text) {
    TSimExpression expression;
    return ParseExpression(text, expression);
}

bool EvaluateExpression(const TSimExpression& expression, const TSimMachineView& machine,
                        std::int16_t& value, TSimErrorCode& error) {
    using TCode = TSimOp::TCode;
    std::int16_t stack[MaxExpressionStack];
    std::size_t top = 0; // number of values on the stack
    for (const TSimOp& op : expression.Ops) {
        switch (op.Code) {
        case TCode::Const:
            stack[top++] = op.Value;
            continue;
        case TCode::Var:
            // Vars and Inputs are dereferenced directly, so the view must point at live arrays for
            // the whole call.
            stack[top++] = (*machine.Vars)[op.Index];
            continue;
        case TCode::Pc:
            stack[top++] = machine.Inputs->Pc[op.Index];
            continue;
        case TCode::Mic:
            stack[top++] = machine.Inputs->Mic;
            continue;
        case TCode::Adc:
            stack[top++] = machine.Inputs->Adc[op.Index];
            continue;
        case TCode::Pin:
            stack[top++] = machine.Inputs->Pin[op.Index];
            continue;
        // BadSensor faults only when reached: a program that mentions PCX compiles, and the fault
        // comes when that operation runs.
        case TCode::BadSensor:
            error = TSimErrorCode::BadSensor;
            return false;
        case TCode::Neg:
            // Negation goes through 32 bits: -(-32768) is 32768, which wraps back to -32768.
            stack[top - 1] = std::int16_t(-std::int32_t(stack[top - 1]));
            continue;
        case TCode::Not:
            stack[top - 1] = stack[top - 1] == 0 ? 1 : 0;
            continue;
        default:
            break;
        }
        // A binary operator: its operands are the two top values. The
        // conversion back to 16 bits wraps (modular since C++20).
        const std::int32_t b = stack[--top];
        const std::int32_t a = stack[top - 1];
        std::int32_t r = 0;
        switch (op.Code) {
        case TCode::Add:
            r = a + b;
            break;
        case TCode::Sub:
            r = a - b;
            break;
        case TCode::Mul:
            r = a * b;
            break;
        case TCode::Div:
        case TCode::Mod:
            if (b == 0) {
                error = TSimErrorCode::DivisionByZero;
                return false;
            }
            // C++ division truncates toward zero, so -7 / 2 is -3 and -7 MOD 2 is -1. -32768 / -1
            // gives 32768 in 32 bits, which wraps to -32768.
            r = op.Code == TCode::Div ? a / b : a % b;
            break;
        case TCode::Eq:
            r = a == b;
            break;
        case TCode::Ne:
            r = a != b;
            break;
        case TCode::Lt:
            r = a < b;
            break;
        case TCode::Gt:
            r = a > b;
            break;
        case TCode::Le:
            r = a <= b;
            break;
        case TCode::Ge:
            r = a >= b;
            break;
        // Both operands of AND and OR are computed before this point. A division by zero on either
        // side faults even when the other side already decides the result.
        case TCode::And:
            r = a != 0 && b != 0;
            break;
        case TCode::Or:
            r = a != 0 || b != 0;
            break;
        default:
            break;
        }
        stack[top - 1] = std::int16_t(r);
    }
    // The result is the one value left on the stack. An empty program, which a successful compile
    // never produces, yields 0.
    value = top ? stack[top - 1] : 0;
    return true;
}
