/*
 * Turns listing text into lines, and the lines into the simulator's program. SplitListingText cuts
 * the text; ReadSimListing keeps each line the line check passes or marks as a comment, with its
 * number, its row and its unquoted statement.
 */
#include "sim/SimListing.h"

#include "download/ProgramImage.h"

std::vector<std::string> SplitListingText(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        // The line end is not kept. Two ends in a row give an empty line, so rows keep counting
        // the file's lines.
        lines.emplace_back(text.substr(start, i - start));
        // CR LF is one end; without this skip the LF would start an extra empty line.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::vector<TSimLine> ReadSimListing(std::span<const std::string> lines) {
    // Code 6 of the line check is a comment line that is otherwise whole.
    constexpr int Accepted = 0;
    constexpr int Comment = 6;
    std::vector<TSimLine> program;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const int code = CheckLine(lines[row]);
        if (code != Accepted && code != Comment)
            continue;
        std::int32_t number = 0;
        std::string quoted;
        if (SplitLine(lines[row], &number, &quoted) != Accepted)
            continue;
        TSimLine& line = program.emplace_back();
        line.Number = number;
        // Row counts every listing line, including the ones dropped above.
        line.Row = row;
        line.Runs = code == Accepted;
        line.Statement = Unquote(quoted);
    }
    return program;
}
