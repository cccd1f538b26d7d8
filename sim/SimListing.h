#pragma once

// The listing as the simulator takes it: the lines the download would send,
// in listing order, plus the comment lines (label and subroutine
// definitions, "REM ..." in the quotes), which the robot never gets but whose
// numbers the jumps and calls name. Lines the download drops for their shape
// are not part of the program at all.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct TSimLine {
    std::int32_t Number = 0; // the listing's line number
    std::size_t Row = 0;     // the line's place in the listing, from 0
    bool Runs = false;       // false: a comment line, only a place to jump to
    std::string Statement;   // unquoted, GBK bytes
};

// A listing file's lines, split at CR LF, a lone CR or a lone LF (GBK never
// uses those bytes inside a character); a UTF-8 byte order mark at the start
// is skipped and a final line end starts no line.
std::vector<std::string> SplitListingText(std::string_view text);

std::vector<TSimLine> ReadSimListing(std::span<const std::string> lines);
