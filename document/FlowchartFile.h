#pragma once

// The .rer flowchart file as a tree: building it from the blocks' record texts
// in chain order, and reading a parsed file back into the records to append.
// The chain itself is rebuilt by the desktop document code; everything here is
// bytes and works without a window, so the command line uses it too.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TSimpleXML;

inline constexpr const char* FlowchartRootName = "VAZIREZA";
inline constexpr const char* FlowchartRecordName = "record";

// One block read from a file, ready to be appended.
struct TLoadedBlock {
    int Kind = 0;           // 1 to 6 or 9 to 26
    std::string RecordText; // the record re-printed in the program's own form
    // What the block shows on the chart, as TBlockValues (blocks/) has it.
    std::string ChartValue;
    int32_t PhraseIndex = -1;
};

// Makes doc's root the file tree of the given record texts, in order: each is
// read into scratch and deep-copied into a record element of its own.
void BuildFileTree(TSimpleXML& doc, TSimpleXML& scratch, std::span<const std::string> recordTexts);

// The text of the file of the given record texts: the bytes BuildFileTree
// and then doc.WriteText() give (doc's prolog and root element as they are),
// printed record by record, so that the tree of the whole chart is never
// made. recordText(i) is record i of count. doc is left with its root
// element's records cleared.
std::string FileTextOf(TSimpleXML& doc, TSimpleXML& scratch, std::size_t count,
                       const std::function<const std::string&(std::size_t)>& recordText);

// Prints a file's records one at a time, as FileTextOf does: each record
// element is made in a small document of the file's indent and printed
// where the whole tree would print it. Made once, it serves every record.
class TRecordPrinter {
public:
    explicit TRecordPrinter(const TSimpleXML& fileDoc);
    ~TRecordPrinter();
    TRecordPrinter(const TRecordPrinter&) = delete;
    TRecordPrinter& operator=(const TRecordPrinter&) = delete;

    // Appends the record element of recordText (read into scratch).
    void Print(std::string& out, TSimpleXML& scratch, const std::string& recordText);
    // The bytes Print appends for it.
    std::size_t PrintedSize(TSimpleXML& scratch, const std::string& recordText);

private:
    std::unique_ptr<TSimpleXML> RecordDoc;
    std::string Indent;
    std::string Buffer;
};

// What a save writes, counted without writing it: a file of the records
// r1..rn (n >= 1) has FileFrameSize(doc) + PrintedSize(r1) + ... +
// PrintedSize(rn) bytes, doc being the file document with the prolog the
// save keeps; an empty chart has fewer than FileFrameSize(doc). The frame is
// printed as FileTextOf prints it, so the count is the save's to the byte.
// Like a save, it clears doc's root element.
std::size_t FileFrameSize(TSimpleXML& doc);

// Reads the blocks out of a parsed file document. Records are taken by
// position, not by name; records of kinds 7, 8, of unknown or missing types,
// record elements without children, and records whose printed text does not
// read back to the same values (no program writes those) are skipped, and
// counted in skippedRecords when it is given.
std::vector<TLoadedBlock> ReadFileTree(const TSimpleXML& fileDoc, TSimpleXML& scratch,
                                       int* skippedRecords = nullptr);

// Signs that a file opened as far as it could be read is not whole. The
// reader keeps loading such files as it always did (stored files may rely
// on it); the user is told.
struct TFileDamage {
    bool EndedInsideElement = false; // the input stopped inside an open element
    bool NoElement = false;          // no root element at all (an empty file)
    int SkippedRecords = 0;          // records that made no block
    bool Any() const { return EndedInsideElement || NoElement || SkippedRecords > 0; }
};
TFileDamage FileDamageOf(const TSimpleXML& fileDoc, int skippedRecords);

// A chart's text read into the program's blocks.
struct TLoadedChart {
    // The kinds and record texts, as a program model is reset with them.
    std::vector<std::pair<int, std::string>> Program;
    TFileDamage Damage;
};

// Reads text into fileDoc, by default with TSimpleXML::ReadText.
using TChartParser = std::function<void(TSimpleXML& fileDoc, std::string_view text)>;

// The one way a chart's text (its bytes, as stored) becomes blocks: Open,
// the command line and paste all read through it. The text is parsed into
// fileDoc by parse (the window and the command line pass one that names
// the file in a parse error) and its blocks are read out with scratch as
// ReadFileTree reads them; fileDoc holds the parsed file afterwards, whose
// prolog a later save keeps. Text that does not parse throws what parse
// throws (the parser's ESimpleXMLError by default) and leaves fileDoc as the
// parser left it; a text that parses is read as far as it goes, and what
// was not whole about it is in Damage.
TLoadedChart LoadChartText(std::string_view text, TSimpleXML& fileDoc, TSimpleXML& scratch,
                           const TChartParser& parse = {});
