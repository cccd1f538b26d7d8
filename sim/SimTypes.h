#pragma once

// The small vocabulary shared by the simulator's parts: the error codes a run
// can stop with, and the size of the machine's variable file.

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::size_t SimVariableCount = 26; // A to Z

// Why a run stopped on a fault. The codes' texts (SimErrorCodeText) are what
// the command line and the window show; they are fixed.
enum class TSimErrorCode : std::uint8_t {
    None,
    Syntax,         // statement or expression not understood
    UndefinedLabel, // a "label: " or "sub: " reference left unresolved
    NoSuchLine,     // a jump or call to a line number the listing lacks
    ReturnWithoutGosub,
    NextWithoutFor,
    GosubTooDeep,   // more than SimGosubDepth calls open
    DivisionByZero, // / or MOD by 0
    BadMelody,      // a PLAY text that is no melody, or a note off the keyboard
    BadSensor,      // a read of an input the robot does not have ("PCX")
};

// "syntax", "undefined-label", ... ; "" for None.
std::string_view SimErrorCodeText(TSimErrorCode code);

inline constexpr std::size_t SimGosubDepth = 16;
