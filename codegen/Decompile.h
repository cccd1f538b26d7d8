#pragma once

// The compile run backwards: a listing's lines become the blocks that compile
// to them. Each statement becomes the kind whose translation gives it, with
// that kind's record; label and subroutine definition lines that a jump or
// call reaches become label and subroutine-start blocks, and numeric jumps and
// calls become jumps to labels and calls of subroutines, so the chart keeps
// its flow when the compile numbers its lines afresh.
//
// Two ways of reading:
// - A listing laid out exactly as the compile writes it (the header line
//   first, lines numbered 10, 20, 30 … without a gap, every line
//   `N REM "…"`) is read literally: a statement becomes a kind only where
//   that kind's translation gives it byte for byte, so the chart compiles to
//   the same bytes again. The one exception: an expression that holds a
//   numeric jump or call to a line that is no definition gains a label (or
//   subroutine start) before that line, which moves the lines below it.
// - Any other listing was written by hand, and its statements are read for
//   what they mean: keywords in either case, blanks where the robot allows
//   them, `IF … THEN GOTO n`, jumps and calls to plain lines. The chart then
//   runs the same statements in the same order.
//
// Nothing is dropped: a statement no kind gives, and a jump to a line that
// is not there, become expression blocks holding the statement as it stands.
// Lines that are no program lines (the download skips them) are reported by
// row and left out.

#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

class TSimpleXML;

struct TDecompiled {
    // Kind numbers and record texts, in chart order, as TProgram::Reset
    // takes them.
    std::vector<std::pair<int, std::string>> Blocks;
    // The rows (from 1) of the lines that are no program lines and make no
    // block: those the download skips (SkippedLineRows) except an empty
    // statement (`N REM ""`), which the compile writes for an empty
    // expression and which comes back as one.
    std::vector<std::size_t> SkippedRows;
    // Whether the listing was laid out as the compile writes it and so read
    // literally.
    bool AsCompiled = false;
    // How many label and subroutine-start blocks were added before lines
    // that a jump or call reached without a definition there.
    std::size_t AddedDefinitions = 0;
};

// Records are built in scratch. Lines are GBK bytes without line ends.
TDecompiled DecompileListing(std::span<const std::string> lines, TSimpleXML& scratch);
