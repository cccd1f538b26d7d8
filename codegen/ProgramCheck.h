#pragma once

// Mistakes in a program that the compile lets through and the robot would
// meet: jumps and calls to names no block defines, loops that do not close,
// subroutines without a return, and the like. The check reads the blocks as
// the compile reads them and never changes the listing.

#include "codegen/BuildListing.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TSimpleXML;

// In the order problems of one block are listed.
enum class TProblemCode {
    UndefinedLabel,
    DuplicateLabel,
    UndefinedSub,
    DuplicateSub,
    EmptyName,
    EmptyCondition,
    LoopHeadUnclosed,
    LoopTailUnopened,
    LoopVariableMismatch,
    SubWithoutReturn,
    ReturnOutsideSub,
    LineBreak,
    FallsIntoSub,
    BadExpression,
    BadVariable,      // a loop or input variable that is none of A to Z
    BadPort,          // a port that is none of A to D
    BadParameter,     // another block's statement that the robot cannot read
    NumberOutOfRange, // a number beyond the robot's 16 bits
};

enum class TProblemLevel { Error, Warning };

struct TProblem {
    TProblemCode Code;
    // The block the problem is reported on, as its index in the blocks
    // checked, and its id.
    std::size_t Block = 0;
    TBlockId Id = 0;
    // The label or subroutine name concerned (GBK bytes, as the compile
    // resolves it), if any.
    std::string Name;
    // The block the problem refers to: the earlier definition of a
    // duplicate, the loop head a tail does not match.
    std::size_t Other = 0;
    // The loop variables of a mismatch: the tail's and the head's.
    char Variable = 0;
    char OtherVariable = 0;
    // The expression block's statement or the condition that does not read,
    // the statement of a block whose parameters do not make one that reads,
    // or the number out of range (GBK bytes, as written).
    std::string Text;
    // The stored number of a variable or port that names none.
    int64_t Value = 0;
};

// The stable name of a code, as the command line prints it ("undefined-label").
std::string_view ProblemCodeName(TProblemCode code);
TProblemLevel ProblemLevel(TProblemCode code);

// The problems of blocks in chain order, sorted by block, then by code.
// Records are read into scratch; a record that does not read is passed over
// (the compile reports it).
std::vector<TProblem> CheckProgram(std::span<const TListingBlock> blocks, TSimpleXML& scratch);

// How many of problems are errors.
std::size_t ErrorCount(const std::vector<TProblem>& problems);
