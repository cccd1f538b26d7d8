#pragma once

// Checks shared by the simulator's fuzz targets: what a compiled expression
// and a parsed statement must look like for the simulator to run them
// without reading past a stack, a variable file or an argument list.

#include "FuzzFail.h"

#include "sim/SimExpression.h"
#include "sim/SimStatement.h"

#include <cstddef>

// The ops are a well-formed postfix program: every operator finds its
// operands, exactly one value is left, the stack stays within its bound,
// every index names something the machine has, and VarsRead names exactly
// the variables read.
inline void CheckCompiledExpression(const TSimExpression& expression) {
    using TCode = TSimOp::TCode;
    std::size_t depth = 0;
    std::uint32_t varsRead = 0;
    for (const TSimOp& op : expression.Ops) {
        switch (op.Code) {
        case TCode::Const:
        case TCode::Mic:
        case TCode::BadSensor:
            ++depth;
            break;
        case TCode::Var:
            FuzzExpect(op.Index < SimVariableCount, "variable index out of range");
            varsRead |= 1u << op.Index;
            ++depth;
            break;
        case TCode::Pc:
            FuzzExpect(op.Index < SimPcCount, "digital input index out of range");
            ++depth;
            break;
        case TCode::Adc:
            FuzzExpect(op.Index < SimAdcCount, "analog input index out of range");
            ++depth;
            break;
        case TCode::Pin:
            FuzzExpect(op.Index < SimPortCount, "port input index out of range");
            ++depth;
            break;
        case TCode::Neg:
        case TCode::Not:
            FuzzExpect(depth >= 1, "unary operator without an operand");
            break;
        default:
            FuzzExpect(depth >= 2, "binary operator without two operands");
            --depth;
        }
        FuzzExpect(depth <= MaxExpressionStack, "expression deeper than the evaluation stack");
    }
    FuzzExpect(depth == 1, "expression does not leave exactly one value");
    FuzzExpect(varsRead == expression.VarsRead, "VarsRead differs from the variables read");
}

// A statement the simulator runs has the arguments its kind reads, each a
// well-formed expression; a fault has its code and nothing else does.
inline void CheckParsedStatement(const TSimStatement& s) {
    using TKind = TSimStatementKind;
    std::size_t args = 0;
    switch (s.Kind) {
    case TKind::Forward:
    case TKind::Back:
    case TKind::Left:
    case TKind::Right:
    case TKind::Wait:
    case TKind::Key:
    case TKind::Voice:
    case TKind::Led:
    case TKind::Ddr:
    case TKind::Port:
    case TKind::Assign:
    case TKind::If:
        args = 1;
        break;
    case TKind::Motor:
    case TKind::For:
        args = 2;
        break;
    case TKind::Servo:
        args = 6;
        break;
    default:
        break;
    }
    if (s.Kind == TKind::Fault) {
        FuzzExpect(s.Error != TSimErrorCode::None, "a fault without its code");
        return;
    }
    FuzzExpect(s.Error == TSimErrorCode::None, "a runnable statement carries an error");
    FuzzExpect(s.Args.size() == args, "argument count does not match the statement");
    for (const TSimExpression& arg : s.Args)
        CheckCompiledExpression(arg);
    FuzzExpect(s.Var < SimVariableCount, "statement variable out of range");
    FuzzExpect(s.PortIndex < SimPortCount, "statement port out of range");
    for (const TNoteCode& note : s.Melody)
        FuzzExpect(note.Pitch >= 0 && note.Pitch <= 15 && note.Length >= 1 && note.Length <= 8,
                   "melody note out of range");
}
