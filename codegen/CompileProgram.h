#pragma once

// The compile as the window, the command line and the picture export run it:
// the listing of a program, the block that made each of its lines, and what
// the check finds, from one reading of the model.

#include "codegen/ProgramCheck.h"
#include "program/Program.h"

#include <exception>
#include <string>
#include <vector>

class TSimpleXML;

struct TCompiled {
    // The listing lines (GBK, without line ends).
    std::vector<std::string> Lines;
    // RowBlocks[i] is the block that made Lines[i] (0 for the header).
    std::vector<TBlockId> RowBlocks;
    // What the check found in the whole program.
    std::vector<TProblem> Problems;
    // Set when a block's record did not read: Lines and RowBlocks then hold
    // what the compile made before that block (see BuildListing), and
    // Problems the check of every block that did read. A caller that shows
    // the listing shows those lines and then reports it.
    std::exception_ptr Failure;
};

// Records are read into scratch.
TCompiled CompileProgram(const TProgram& program, TSimpleXML& scratch);
