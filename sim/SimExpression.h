#pragma once

// Expressions of the robot's BASIC as the preview understands them: decimal
// integers, the variables A to Z, the sensor and port reads (PC0..PC4, MIC,
// ADC0..ADC7, PINA..PIND), + - * / MOD, unary minus, parentheses, the
// comparisons = <> < > <= >= (1 or 0) and the logical AND, OR and NOT (1 or
// 0, any value other than 0 counting as true). Arithmetic is 16-bit signed
// with wrap-around after every operation; division and MOD truncate toward
// zero. Keywords and variable letters are read in either letter case.
//
// Precedence, loosest first: OR; AND; NOT; comparisons; + -; * / MOD; unary
// minus and plus. Operators of one level group to the left.
//
// An expression is compiled once into a short postfix program and evaluated
// against the machine's variables and inputs, so that a running program does
// no parsing.

#include "sim/SimInputs.h"
#include "sim/SimTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One instruction of a compiled expression.
struct TSimOp {
    enum class TCode : std::uint8_t {
        Const,     // push Value
        Var,       // push variable Index (0 = A)
        Pc,        // push digital input Index (0..4)
        Mic,       // push the microphone switch
        Adc,       // push analog input Index (0..7)
        Pin,       // push port input Index (0 = A)
        BadSensor, // a read of an input the robot does not have ("PCX")
        Neg,
        Not,
        Add,
        Sub,
        Mul,
        Div,
        Mod,
        Eq,
        Ne,
        Lt,
        Gt,
        Le,
        Ge,
        And,
        Or,
    };
    TCode Code;
    std::uint8_t Index = 0;
    std::int16_t Value = 0;
};

// The deepest a compiled expression may use the evaluation stack; a deeper
// one (hundreds of nested parentheses) is refused as not understood.
inline constexpr std::size_t MaxExpressionStack = 64;

struct TSimExpression {
    std::vector<TSimOp> Ops;
    // The names of the variables it reads, as a bit mask (bit 0 = A).
    std::uint32_t VarsRead = 0;
    bool Empty() const { return Ops.empty(); }
};

// The tokens of a statement or expression: numbers, names (letters then
// letters or digits), operators and the end. Blanks and tabs separate tokens.
struct TSimToken {
    enum class TKind : std::uint8_t { End, Number, Name, Operator, Bad };
    TKind Kind = TKind::End;
    std::string_view Text;    // as written
    std::uint32_t Number = 0; // a number's value modulo 65536
};

class TSimTokens {
public:
    explicit TSimTokens(std::string_view text);
    const TSimToken& Peek() const { return Current; }
    TSimToken Take();
    // The next token is the name `upper` (compared without letter case).
    bool IsName(std::string_view upper) const;
    bool IsOperator(std::string_view op) const;
    // Takes the next token when it is that name or operator.
    bool TakeName(std::string_view upper);
    bool TakeOperator(std::string_view op);
    bool AtEnd() const { return Current.Kind == TSimToken::TKind::End; }
    // The text not yet taken, the current token included.
    std::string_view Rest() const { return Text.substr(CurrentStart); }

private:
    void Advance();
    std::string_view Text;
    std::size_t Pos = 0;
    std::size_t CurrentStart = 0;
    TSimToken Current;
};

// Compiles one expression from the tokens, stopping before the first token
// that cannot continue it (a keyword such as THEN or TO, a comma, the end).
// False, with `tokens` at an unspecified place, when no expression starts
// there or it is malformed.
bool CompileExpression(TSimTokens& tokens, TSimExpression& out);

// The whole text is one expression. The checker asks this of conditions.
bool ParseExpression(std::string_view text, TSimExpression& out);
bool IsExpression(std::string_view text);

// What an expression reads besides variables.
struct TSimMachineView {
    const std::array<std::int16_t, SimVariableCount>* Vars;
    const TSimInputs* Inputs;
};

// Evaluates; on a runtime fault returns false and sets `error`
// (DivisionByZero or BadSensor).
bool EvaluateExpression(const TSimExpression& expression, const TSimMachineView& machine,
                        std::int16_t& value, TSimErrorCode& error);
