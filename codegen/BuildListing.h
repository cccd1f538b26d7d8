#pragma once

// The compile: the statements of all blocks in chain order, numbered 10, 20,
// 30, with label and subroutine names replaced by the line numbers of their
// definitions, each wrapped as NUMBER REM "STATEMENT".

#include "program/Program.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TSimpleXML;

// What the compile needs of a block: its chart object's tag code and record
// text, in chain order. Start, end and spot elements are simply left out.
struct TListingBlock {
    int32_t TagCode;
    std::string DataText;
    // The block's id in its program, or 0 for blocks that come from no model.
    TBlockId Id = 0;
};

// The compile's input from a program model, in program order: what the
// window and the command line both compile.
std::vector<TListingBlock> ListingBlocksOf(const TProgram& program);

// Replaces the content of `lines` with the listing (lines without line ends).
//
// `lines` is filled as the compile goes, so that it always holds what the
// listing pane holds at that point: when a block's record does not parse, the
// ESimpleXMLError leaves it holding the quoted header and the quoted
// statements of the blocks before that one, unnumbered, and the caller shows
// those lines as they are. Records are read into `scratch`.
void BuildListing(std::span<const TListingBlock> blocks, TSimpleXML& scratch,
                  std::vector<std::string>& lines);
// The same, and lineBlocks[i] is the id of the block that made lines[i] (0
// for the header line). It is filled beside `lines`, so after a record that
// does not parse it maps the lines that were made before it.
void BuildListing(std::span<const TListingBlock> blocks, TSimpleXML& scratch,
                  std::vector<std::string>& lines, std::vector<TBlockId>& lineBlocks);

// The compile's second half, for a caller that has translated the blocks
// itself: `lines` holds the quoted header statement and then the quoted
// statements in chain order (TranslateBlock's lines); they become the
// numbered listing lines, names resolved, one for one.
void AssembleListing(std::vector<std::string>& lines);
