// The listing reader and the program image builder on any bytes: the text is
// split into lines, checked, and built into an image, which is then read back
// by a decoder of the robot's format written here.
//
// Properties:
//   - splitting is stable: the lines joined with CR LF split into the same
//     lines, and no line holds CR or LF;
//   - CheckLine and SplitLine agree except on the comment test, and the line
//     count and skipped rows follow CheckLine's codes;
//   - an image that builds is exactly the accepted lines, in order: each
//     record's address chain, line number and statement read back, the
//     statement being the line's quoted text; it ends with its end mark and
//     fits the header's 16 bits;
//   - an image that does not build names the first line that cannot go in
//     (or the whole size) and leaves the buffer empty;
//   - the preview runs exactly the lines the image holds.
// The last input byte may repeat the listing, so that images beyond the
// robot's 64 KB occur.

#include "FuzzFail.h"

#include "download/ProgramImage.h"
#include "sim/SimListing.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t MaxInput = 16384;

struct TRecord {
    std::int32_t Number;
    std::string Quoted;
};

// The records of an image, or nullopt when it is not one.
std::optional<std::vector<TRecord>> DecodeImage(const std::vector<std::uint8_t>& image) {
    std::vector<TRecord> records;
    std::uint16_t address = ImageAddressStart;
    std::size_t at = 0;
    for (;;) {
        if (image.size() - at == 3)
            return image[at] == 0 && image[at + 1] == 0 && image[at + 2] == 0
                       ? std::optional(records)
                       : std::nullopt;
        if (image.size() - at < 7 || image[at] != 0 || image[at + 5] != RemToken)
            return std::nullopt;
        const std::uint16_t next = std::uint16_t(image[at + 1] | image[at + 2] << 8);
        const std::size_t length = std::uint16_t(next - address - 2);
        if (image.size() - at - 6 < length + 3)
            return std::nullopt;
        records.push_back({std::int32_t(image[at + 3] | image[at + 4] << 8),
                           std::string(image.begin() + std::ptrdiff_t(at + 6),
                                       image.begin() + std::ptrdiff_t(at + 6 + length))});
        address = next;
        at += 6 + length;
    }
}

void CheckLines(const std::vector<std::string>& lines) {
    std::size_t accepted = 0;
    std::vector<std::size_t> skipped;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const std::string& line = lines[row];
        FuzzExpect(line.find_first_of("\r\n") == std::string::npos, "a line holds a line end");
        const int code = CheckLine(line);
        FuzzExpect(code >= 0 && code <= 6, "line check code out of range");
        std::int32_t number = 0;
        std::string quoted;
        const int split = SplitLine(line, &number, &quoted);
        if (code != 6)
            FuzzExpect(split == code, "SplitLine and CheckLine disagree");
        if (code == 0) {
            ++accepted;
            FuzzExpect(IsProperlyQuoted(quoted), "an accepted line's text is not quoted");
            std::int32_t again = 0;
            FuzzExpect(ParseInteger(std::to_string(number), &again) && again == number,
                       "the line number does not read back");
        }
        if (line.find_first_not_of(" \t") != std::string::npos && code != 0 && code != 6)
            skipped.push_back(row + 1);
    }
    FuzzExpect(ProgramLineCount(lines) == accepted, "ProgramLineCount differs from the check");
    FuzzExpect(SkippedLineRows(lines) == skipped, "SkippedLineRows differs from the check");
}

void CheckImage(const std::vector<std::string>& lines) {
    // What the image must hold, and the first line that cannot go in.
    std::vector<TRecord> expected;
    std::optional<std::pair<EImageError::TKind, std::size_t>> firstBad;
    std::size_t size = 3;
    for (std::size_t row = 0; row < lines.size() && !firstBad; ++row) {
        if (CheckLine(lines[row]) != 0)
            continue;
        TRecord record{};
        SplitLine(lines[row], &record.Number, &record.Quoted);
        if (record.Number < 0 || record.Number > MaxLineNumber)
            firstBad = {EImageError::TKind::LineNumberOutOfRange, row + 1};
        else if (record.Quoted.size() > MaxQuotedTextSize)
            firstBad = {EImageError::TKind::StatementTooLong, row + 1};
        size += 6 + record.Quoted.size();
        expected.push_back(std::move(record));
    }
    if (!firstBad && size > MaxImageSize)
        firstBad = {EImageError::TKind::ImageTooLong, 0};

    std::vector<std::uint8_t> image = {1, 2, 3};
    try {
        BuildImageBytes(lines, image);
    } catch (const EImageError& error) {
        FuzzExpect(image.empty(), "a refused image left bytes in the buffer");
        FuzzExpect(firstBad && error.Kind == firstBad->first && error.Row == firstBad->second,
                   "the image was refused for another line or reason");
        return;
    }
    FuzzExpect(!firstBad, "an image was built although a line cannot go in");
    FuzzExpect(image.size() == size && image.size() <= MaxImageSize, "image size");
    const auto records = DecodeImage(image);
    FuzzExpect(records.has_value(), "the image does not read back");
    FuzzExpect(records->size() == expected.size(), "the image holds another number of lines");
    for (std::size_t i = 0; i < expected.size(); ++i)
        FuzzExpect((*records)[i].Number == expected[i].Number &&
                       (*records)[i].Quoted == expected[i].Quoted,
                   "a line reads back from the image changed");

    // The preview's lines that run are the image's lines.
    std::size_t next = 0;
    for (const TSimLine& line : ReadSimListing(lines)) {
        if (!line.Runs)
            continue;
        FuzzExpect(next < records->size(), "the preview runs a line the image lacks");
        const TRecord& record = (*records)[next++];
        FuzzExpect(line.Number == record.Number && Quote(line.Statement) == record.Quoted,
                   "the preview runs another line than the image holds");
    }
    FuzzExpect(next == records->size(), "the image holds a line the preview does not run");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > MaxInput)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines = SplitListingText(text);

    std::string joined;
    for (const std::string& line : lines)
        joined += line + "\r\n";
    // (A byte order mark is taken off the text once, so a second one stays.)
    if (lines.empty() || !lines[0].starts_with("\xEF\xBB\xBF"))
        FuzzExpect(SplitListingText(joined) == lines, "the lines joined again split differently");

    const std::uint8_t last = data[size - 1];
    if (last >= 0xF8) {
        const std::size_t times = 16 * std::size_t(last - 0xF7);
        const std::vector<std::string> once = lines;
        for (std::size_t i = 1; i < times; ++i)
            lines.insert(lines.end(), once.begin(), once.end());
    }
    CheckLines(lines);
    CheckImage(lines);
    return 0;
}
