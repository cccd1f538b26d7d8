#pragma once

// One statement of a listing, read once into the form the simulator runs.
// Statements the preview knows (motion, sound, speech, lamps, ports, servos,
// flow, assignments) come out with their expressions compiled; a statement
// that begins with a keyword the preview does not know is kept to be skipped
// with a notice (the robot may know it); anything else is a fault that the
// run reports when it reaches the statement: a reference the compile left
// unresolved ("label: " or "sub: " in the text) is undefined-label, a melody
// that is no melody bad-melody, the rest syntax.

#include "sim/SimExpression.h"
#include "sim/SimMelody.h"
#include "sim/SimTypes.h"

#include <cstdint>
#include <string_view>
#include <vector>

enum class TSimStatementKind : std::uint8_t {
    Header,       // DEDEVAV: nothing, and no time
    Forward,      // FD t
    Back,         // BK t
    Left,         // LT t
    Right,        // RT t
    ForwardRun,   // FDX
    BackRun,      // BKX
    LeftRun,      // LTX
    RightRun,     // RTX
    Stop,         // STX
    Motor,        // MOTOR l,r
    Wait,         // WAIT t
    Key,          // KEY r
    Play,         // PLAY melody
    Voice,        // VOICEX n
    Led,          // LED n
    Ddr,          // DDRx n
    Port,         // PORTx n
    Servo,        // SERVOE a,b,c,d,e,speed
    For,          // FOR v=a TO b
    Next,         // NEXT v, or NEXT alone
    Goto,         // GOTO n
    If,           // IF c THEN n
    Gosub,        // GOSUB n
    Return,       // RETURN
    End,          // END
    Assign,       // v=expr (LET optional)
    NotSimulated, // a keyword the preview does not know
    Fault,        // fails with Error when run
};

struct TSimStatement {
    TSimStatementKind Kind = TSimStatementKind::Fault;
    TSimErrorCode Error = TSimErrorCode::None; // for Fault
    std::uint8_t Var = 0;                      // Assign, For, Next: 0 = A
    bool AnyLoop = false;                      // Next without a variable
    std::uint8_t PortIndex = 0;                // Ddr, Port: 0 = A
    std::int64_t Target = 0;                   // Goto, If, Gosub: the line number written
    std::vector<TSimExpression> Args;
    std::vector<TNoteCode> Melody; // Play
};

// Reads one statement (GBK bytes, as in the listing's quotes, unquoted).
TSimStatement ParseStatement(std::string_view statement);
