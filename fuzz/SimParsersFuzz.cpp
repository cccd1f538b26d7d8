// The simulator's parsers on arbitrary text: the input is read as an
// expression, as a statement and as a melody.
//
// Expression, when it compiles:
//   - the ops are a well-formed postfix program within the stack bound;
//   - printed back as fully parenthesised text it compiles to the same ops,
//     and so does the input in parentheses;
//   - evaluated, it gives what a tree walk of the same ops gives (value, or
//     the first runtime fault in the robot's order).
// Statement: the shape the simulator relies on (arguments per kind, indexes
// in range, fault codes only on faults).
// Melody: accepted exactly when the text is pairs of note codes, prints back
// to the same text, plays back to back, and sounds for its length.

#include "FuzzFail.h"
#include "SimCheck.h"

#include "sim/SimExpression.h"
#include "sim/SimMelody.h"
#include "sim/SimStatement.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Inputs over 4096 bytes are skipped. The same text goes through three parsers, which keeps each
// run short.
constexpr std::size_t MaxInput = 4096;

// The ops as a tree: node i's operands are nodes.
struct TNode {
    TSimOp Op;
    // Indices into the node vector, -1 when the operand is absent. Depth is 1 for a leaf and one
    // more than the deepest operand otherwise.
    int Left = -1;
    int Right = -1;
    int Depth = 1;
};

// Replays the postfix ops on a stack of node indices: a leaf pushes itself, a unary op pops one
// index and a binary op pops two. For example, ops A, 2, Add give node 0 (A), node 1 (2) and node
// 2 (Add, Left 0, Right 1, Depth 2), with root 2. The ops must be well formed, because back() is
// used without a check; FuzzExpression asserts this with CheckCompiledExpression before calling.
std::vector<TNode> TreeOf(const TSimExpression& expression, int& root) {
    std::vector<TNode> nodes;
    std::vector<int> stack;
    for (const TSimOp& op : expression.Ops) {
        TNode node{op};
        switch (op.Code) {
        case TSimOp::TCode::Neg:
        case TSimOp::TCode::Not:
            node.Left = stack.back();
            stack.pop_back();
            node.Depth = nodes[std::size_t(node.Left)].Depth + 1;
            break;
        case TSimOp::TCode::Const:
        case TSimOp::TCode::Var:
        case TSimOp::TCode::Pc:
        case TSimOp::TCode::Mic:
        case TSimOp::TCode::Adc:
        case TSimOp::TCode::Pin:
        case TSimOp::TCode::BadSensor:
            break;
        default:
            // Right is popped first because it was pushed last.
            node.Right = stack.back();
            stack.pop_back();
            node.Left = stack.back();
            stack.pop_back();
            node.Depth = std::max(nodes[std::size_t(node.Left)].Depth,
                                  nodes[std::size_t(node.Right)].Depth) +
                         1;
        }
        nodes.push_back(node);
        stack.push_back(int(nodes.size() - 1));
    }
    // A well-formed program leaves exactly one index here, the root.
    root = stack.back();
    return nodes;
}

// The operator text Print places between two parenthesised operands; the word operators carry
// surrounding spaces.
const char* BinaryText(TSimOp::TCode code) {
    using TCode = TSimOp::TCode;
    switch (code) {
    case TCode::Add:
        return "+";
    case TCode::Sub:
        return "-";
    case TCode::Mul:
        return "*";
    case TCode::Div:
        return "/";
    case TCode::Mod:
        return " MOD ";
    case TCode::Eq:
        return "=";
    case TCode::Ne:
        return "<>";
    case TCode::Lt:
        return "<";
    case TCode::Gt:
        return ">";
    case TCode::Le:
        return "<=";
    case TCode::Ge:
        return ">=";
    case TCode::And:
        return " AND ";
    case TCode::Or:
        return " OR ";
    default:
        FuzzFail("not a binary operator");
    }
}

// Every operand is put in parentheses, so the printed text does not depend on precedence or
// associativity. For example, Sub(Sub(A, B), C) prints as "((A)-(B))-(C)".
std::string Print(const std::vector<TNode>& nodes, int at) {
    using TCode = TSimOp::TCode;
    const TNode& node = nodes[std::size_t(at)];
    const TSimOp& op = node.Op;
    switch (op.Code) {
    case TCode::Const:
        // Constants are printed as unsigned 16-bit values, so -1 appears as 65535 and the text
        // holds no minus sign for a constant. The round trip expects this to compile back to the
        // same Value.
        return std::to_string(std::uint16_t(op.Value));
    case TCode::Var:
        // Variable index 0 prints as A and 1 as B; likewise Pin index 2 prints as "PINC".
        return std::string(1, char('A' + op.Index));
    case TCode::Pc:
        return "PC" + std::to_string(op.Index);
    case TCode::Mic:
        return "MIC";
    case TCode::Adc:
        return "ADC" + std::to_string(op.Index);
    case TCode::Pin:
        return std::string("PIN") + char('A' + op.Index);
    case TCode::BadSensor:
        // The round trip expects "PCX" to compile back to a BadSensor op.
        return "PCX";
    case TCode::Neg:
        return "-(" + Print(nodes, node.Left) + ")";
    case TCode::Not:
        return "NOT (" + Print(nodes, node.Left) + ")";
    default:
        return "(" + Print(nodes, node.Left) + ")" + BinaryText(op.Code) + "(" +
               Print(nodes, node.Right) + ")";
    }
}

// The variable file and inputs an expression reads. EvaluateExpression gets a view of them, and
// Walk reads them directly.
struct TMachine {
    std::array<std::int16_t, SimVariableCount> Vars{};
    TSimInputs Inputs;
};

// The value of node `at`, or the fault met first in postfix order.
std::optional<std::int16_t> Walk(const std::vector<TNode>& nodes, int at, const TMachine& m,
                                 TSimErrorCode& error) {
    using TCode = TSimOp::TCode;
    const TNode& node = nodes[std::size_t(at)];
    const TSimOp& op = node.Op;
    switch (op.Code) {
    case TCode::Const:
        return op.Value;
    case TCode::Var:
        return m.Vars[op.Index];
    case TCode::Pc:
        return m.Inputs.Pc[op.Index];
    case TCode::Mic:
        return m.Inputs.Mic;
    case TCode::Adc:
        return m.Inputs.Adc[op.Index];
    case TCode::Pin:
        return m.Inputs.Pin[op.Index];
    case TCode::BadSensor:
        error = TSimErrorCode::BadSensor;
        return std::nullopt;
    default:
        break;
    }
    // The left operand is evaluated fully before the right. A fault on the left is therefore the
    // one reported even when the right would fault too, and the evaluator must match this order.
    const auto left = Walk(nodes, node.Left, m, error);
    if (!left)
        return std::nullopt;
    // Operands are widened to 32 bits, and the cast back keeps the low 16 bits. For example 32767
    // + 1 gives -32768, and Neg of -32768 gives -32768 again.
    const std::int32_t a = *left;
    if (op.Code == TCode::Neg)
        return std::int16_t(-a);
    if (op.Code == TCode::Not)
        return std::int16_t(a == 0);
    const auto right = Walk(nodes, node.Right, m, error);
    if (!right)
        return std::nullopt;
    const std::int32_t b = *right;
    switch (op.Code) {
    case TCode::Add:
        return std::int16_t(a + b);
    case TCode::Sub:
        return std::int16_t(a - b);
    case TCode::Mul:
        return std::int16_t(a * b);
    case TCode::Div:
    case TCode::Mod:
        // Division and remainder by zero are the only arithmetic faults. -32768 / -1 is 32768 in
        // 32 bits, which casts back to -32768.
        if (b == 0) {
            error = TSimErrorCode::DivisionByZero;
            return std::nullopt;
        }
        // C++ division truncates toward zero: -7 / 2 is -3 and -7 % 2 is -1.
        return std::int16_t(op.Code == TCode::Div ? a / b : a % b);
    case TCode::Eq:
        return std::int16_t(a == b);
    case TCode::Ne:
        return std::int16_t(a != b);
    case TCode::Lt:
        return std::int16_t(a < b);
    case TCode::Gt:
        return std::int16_t(a > b);
    case TCode::Le:
        return std::int16_t(a <= b);
    case TCode::Ge:
        return std::int16_t(a >= b);
    case TCode::And:
        // Both sides have already been walked, so And and Or do not short-circuit: a fault on the
        // right is reported even when the left is 0.
        return std::int16_t(a != 0 && b != 0);
    case TCode::Or:
        return std::int16_t(a != 0 || b != 0);
    default:
        FuzzFail("unknown op");
    }
}

// Compares Code, Index and Value op by op, plus VarsRead, so that two compilations count as the
// same only when all of these agree.
bool SameOps(const TSimExpression& a, const TSimExpression& b) {
    if (a.Ops.size() != b.Ops.size() || a.VarsRead != b.VarsRead)
        return false;
    for (std::size_t i = 0; i < a.Ops.size(); ++i)
        if (a.Ops[i].Code != b.Ops[i].Code || a.Ops[i].Index != b.Ops[i].Index ||
            a.Ops[i].Value != b.Ops[i].Value)
            return false;
    return true;
}

// Values with the edges of 16 bits among them, different for every input.
TMachine MachineFor(std::string_view text) {
    // A deterministic machine for each text, so a failing input reproduces with the same values.
    static constexpr std::int16_t Edges[] = {0, 1, -1, 2, 32767, -32768, 7, -3};
    // A 32-bit FNV-1a hash of the text seeds the generator.
    std::uint32_t h = 2166136261u;
    for (const char c : text)
        h = (h ^ std::uint8_t(c)) * 16777619u;
    TMachine m;
    const auto next = [&h] {
        // A linear congruential step. Bit 16 chooses between an edge value picked by bits 17..19
        // and bits 13 and up cast to int16_t, so about half the values are edges.
        h = h * 1103515245u + 12345u;
        return (h >> 16) & 1 ? Edges[(h >> 17) & 7] : std::int16_t(h >> 13);
    };
    // Filling order is fixed: vars, then Pc, Mic, Adc and Pin. Reordering would give every input a
    // different machine.
    for (auto& v : m.Vars)
        v = next();
    for (auto& v : m.Inputs.Pc)
        v = next();
    m.Inputs.Mic = next();
    for (auto& v : m.Inputs.Adc)
        v = next();
    for (auto& v : m.Inputs.Pin)
        v = next();
    return m;
}

void FuzzExpression(std::string_view text) {
    TSimExpression expression;
    const bool parsed = ParseExpression(text, expression);
    // IsExpression must accept exactly the texts ParseExpression compiles.
    FuzzExpect(IsExpression(text) == parsed, "IsExpression disagrees with ParseExpression");

    if (!parsed)
        return;
    // Only the nesting limit may refuse it in parentheses.
    TSimExpression wrapped;
    if (ParseExpression("(" + std::string(text) + ")", wrapped))
        FuzzExpect(SameOps(expression, wrapped), "parentheses changed the compiled expression");
    // This must run before TreeOf, which pops its stack without checking.
    CheckCompiledExpression(expression);

    int root = -1;
    const std::vector<TNode> nodes = TreeOf(expression, root);
    // Every level of the print may nest twice (a sign and a parenthesis).
    if (nodes[std::size_t(root)].Depth <= 20) {
        const std::string printed = Print(nodes, root);
        TSimExpression again;
        FuzzExpect(ParseExpression(printed, again), "the printed expression does not compile");
        FuzzExpect(SameOps(expression, again), "the printed expression compiles differently");
    }

    // The same machine feeds both the evaluator and Walk. They must fault together, and if they
    // fault the codes must match.
    const TMachine m = MachineFor(text);
    std::int16_t value = 0;
    TSimErrorCode error = TSimErrorCode::None;
    const bool evaluated =
        EvaluateExpression(expression, TSimMachineView{&m.Vars, &m.Inputs}, value, error);
    TSimErrorCode expectedError = TSimErrorCode::None;
    const auto expected = Walk(nodes, root, m, expectedError);
    FuzzExpect(evaluated == expected.has_value(), "evaluation and tree walk disagree on a fault");
    if (evaluated)
        FuzzExpect(value == *expected, "evaluation and tree walk disagree on the value");
    else
        FuzzExpect(error == expectedError, "evaluation reports another fault");
}

// Two characters per note: the pitch as a hex digit and the length as a digit. For example, pitch
// 10 with length 4 prints as "A4". The pitch is assumed to be 0..15, the size of digits.
std::string MelodyText(const std::vector<TNoteCode>& notes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const TNoteCode& note : notes) {
        text.push_back(digits[note.Pitch]);
        text.push_back(char('0' + note.Length));
    }
    return text;
}

void FuzzMelody(std::string_view text) {
    std::vector<TNoteCode> notes;
    const bool parsed = ParseMelody(text, notes);
    // An odd length fails at once; otherwise every two-character slice must be a note code. Empty
    // text has no pairs, so a melody of zero notes must be accepted.
    bool allCodes = text.size() % 2 == 0;
    for (std::size_t i = 0; allCodes && i < text.size(); i += 2) {
        TNoteCode note;
        allCodes = ParseNoteCode(text.substr(i, 2), note);
    }
    FuzzExpect(parsed == allCodes, "a melody is accepted exactly when every pair is a note code");
    if (!parsed)
        return;
    FuzzExpect(MelodyText(notes) == text, "the melody does not print back to its text");

    // The first byte picks the range and the tempo. For example 'A' (65) gives tempo 1 + 455 %
    // 1000 = 456, and the range is 65 % MelodyRangeCount. Tempo always lies in 1..1000.
    const std::uint8_t seed = text.empty() ? 0 : std::uint8_t(text[0]);
    const int range = seed % MelodyRangeCount;
    const int tempo = 1 + (seed * 7) % 1000;
    std::vector<TPlayedNote> played;
    // Playing starts at 5 ms, which is why t starts at 5 below.
    const bool fits = PlayMelody(notes, range, tempo, 5, played);
    bool onKeyboard = true;
    for (const TNoteCode& note : notes)
        onKeyboard = onKeyboard && (note.Pitch == 0 || note.Pitch + range <= KeyboardKeyCount);
    FuzzExpect(fits == onKeyboard, "a melody plays exactly when its notes lie on the keyboard");
    if (!fits)
        return;
    FuzzExpect(played.size() == notes.size(), "a note was lost on the way to playing");
    std::int64_t t = 5;
    std::int64_t samples = 0;
    for (std::size_t i = 0; i < played.size(); ++i) {
        // Each note must start where the previous one ended, with the length NoteLengthMs gives
        // for its code and tempo.
        FuzzExpect(played[i].TimeMs == t, "notes do not follow each other back to back");
        FuzzExpect(played[i].LengthMs == NoteLengthMs(notes[i].Length, tempo), "note length");
        // Pitch 0 plays as Midi 0; any other pitch plays as a positive MIDI number.
        FuzzExpect(notes[i].Pitch == 0 ? played[i].Midi == 0 : played[i].Midi > 0, "note pitch");
        t += played[i].LengthMs;
        // At 8000 Hz a millisecond is 8 samples, so a 250 ms note needs 2000. The 64000 cap is 8
        // seconds of sound.
        samples += std::int64_t(played[i].LengthMs) * 8000 / 1000;
    }
    // Sounding it costs a sample per step; long melodies at slow tempos are
    // only counted.
    if (samples <= 64000)
        FuzzExpect(SynthesizeNotes(played, 8000).size() == std::size_t(samples),
                   "the samples do not last as long as the notes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > MaxInput)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Each parser sees the whole text; the statement check is CheckParsedStatement, shared with
    // the other simulator targets.
    FuzzExpression(text);
    CheckParsedStatement(ParseStatement(text));
    FuzzMelody(text);
    return 0;
}
