/*
 * Sets one hand-set input by compiling its name as an expression, so names and letter case are
 * read exactly as in a program. Only a lone Pc, Mic, Adc or Pin read is accepted; a variable, PCX
 * or PC0+1 returns false.
 */
#include "sim/SimInputs.h"

#include "sim/SimExpression.h"

bool SetSimInput(TSimInputs& inputs, std::string_view name, std::int16_t value) {
    TSimTokens tokens(name);
    TSimExpression read;
    if (!CompileExpression(tokens, read) || !tokens.AtEnd() || read.Ops.size() != 1)
        return false;
    const TSimOp& op = read.Ops[0];
    switch (op.Code) {
    case TSimOp::TCode::Pc:
        inputs.Pc[op.Index] = value;
        return true;
    case TSimOp::TCode::Mic:
        inputs.Mic = value;
        return true;
    case TSimOp::TCode::Adc:
        inputs.Adc[op.Index] = value;
        return true;
    case TSimOp::TCode::Pin:
        inputs.Pin[op.Index] = value;
        return true;
    default:
        return false;
    }
}
