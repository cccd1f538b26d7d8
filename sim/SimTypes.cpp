/*
 * Maps each error code to the fixed text the command line and window show, with the empty string
 * for None.
 */
#include "sim/SimTypes.h"

std::string_view SimErrorCodeText(TSimErrorCode code) {
    switch (code) {
    case TSimErrorCode::None:
        return "";
    case TSimErrorCode::Syntax:
        return "syntax";
    case TSimErrorCode::UndefinedLabel:
        return "undefined-label";
    case TSimErrorCode::NoSuchLine:
        return "no-such-line";
    case TSimErrorCode::ReturnWithoutGosub:
        return "return-without-gosub";
    case TSimErrorCode::NextWithoutFor:
        return "next-without-for";
    case TSimErrorCode::GosubTooDeep:
        return "gosub-too-deep";
    case TSimErrorCode::DivisionByZero:
        return "division-by-zero";
    case TSimErrorCode::BadMelody:
        return "bad-melody";
    case TSimErrorCode::BadSensor:
        return "bad-sensor";
    }
    // A value outside the enumerators falls through the switch and also gets the empty string.
    return "";
}
