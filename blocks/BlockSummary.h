#pragma once

// A block's main parameters in a few words, for the line the chart shows
// under its caption: "前进 100" for a go-straight block, "A × 5" for a loop
// head. Read from the record's values as the editor and the compile read
// them, and in the dialog's terms; a value a dialog could not have made is
// shown as "?" rather than guessed at.
//
// Kinds whose caption already carries their value (labels, jumps, the
// expression, subroutine starts and calls, speech) and kinds without
// parameters have no summary; the conditional jump shows its condition,
// which its caption leaves out.

#include "blocks/BlockCatalogue.h"

#include <string>
#include <vector>

// One piece of a summary: a display text of the program (UTF-8, like the
// catalogue's captions), or text the user typed into the record (GBK bytes,
// shown as they are).
struct TSummaryPart {
    std::string Text;
    bool Typed = false;
    friend bool operator==(const TSummaryPart&, const TSummaryPart&) = default;
};

// The pieces in reading order; empty when the block has nothing to add.
using TBlockSummary = std::vector<TSummaryPart>;

TBlockSummary BlockSummary(const TRecordValues& values);
