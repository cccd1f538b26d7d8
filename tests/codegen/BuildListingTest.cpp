#include "codegen/BuildListing.h"
#include "codegen/CompileProgram.h"
#include "codegen/TranslateBlock.h"

#include "CodegenTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace codegen_test;
using TLines = std::vector<std::string>;

// Seeds the output with a stale line, so a result equal to the expectation shows that BuildListing
// replaces the lines instead of appending to them.
TLines Compile(const std::vector<TListingBlock>& blocks) {
    TSimpleXML scratch;
    TLines lines{"old pane line"};
    BuildListing(blocks, scratch, lines);
    return lines;
}

// Numbering by tens puts the label's REM line at 30, so the jump back to L1 is written as GOTO 30.
TEST(BuildListing, WorkedExampleWithLabel) {
    const std::vector<TListingBlock> chain = {
        Block(1, {{"mode", "0"}, {"wait", "0"}}),
        Label("L1"),
        Block(5, {{"wait", "100"}}),
        Goto("L1"),
    };
    EXPECT_EQ(Compile(chain), (TLines{
                                  "10 REM \"DEDEVAV\"",
                                  "20 REM \"FDX\"",
                                  "30 REM \"REM L1\"",
                                  "40 REM \"WAIT 100\"",
                                  "50 REM \"GOTO 30\"",
                              }));
}

// The call is resolved to 40, where the subroutine's REM line lands. That is after END from kind
// 14 and before the two lines KEY 2 and PLAY C4 from the sound block.
TEST(BuildListing, WorkedExampleWithSubroutine) {
    const std::vector<TListingBlock> chain = {
        SubCall("S1"),  Block(14),
        SubStart("S1"), Block(6, {{"key", "2"}, {"keycmd", "-1"}, {"content", "C4"}}),
        Block(24),
    };
    EXPECT_EQ(Compile(chain), (TLines{
                                  "10 REM \"DEDEVAV\"",
                                  "20 REM \"GOSUB 40\"",
                                  "30 REM \"END\"",
                                  "40 REM \"REM S1\"",
                                  "50 REM \"KEY 2\"",
                                  "60 REM \"PLAY C4\"",
                                  "70 REM \"RETURN\"",
                              }));
}

// Even with no blocks, the stale seed line is dropped and the header is still written.
TEST(BuildListing, EmptyChainGivesTheHeaderOnly) {
    EXPECT_EQ(Compile({}), TLines{"10 REM \"DEDEVAV\""});
}

struct TResolutionCase {
    const char* What;
    std::vector<TListingBlock> Chain;
    TLines Statements; // the quoted part of lines 20, 30, ...
};

// Every listing line of these charts is checked; the header is left out of
// the expectations.
TEST(BuildListing, ResolutionOfLabelsAndSubroutines) {
    // Each case states its rule in What. Unresolved references keep their "label: " or "sub: "
    // form, so only a defined name turns into a number.
    const std::vector<TResolutionCase> cases = {
        {"a jump before and after its label",
         {Goto("L1"), Label("L1"), GotoIf("A>3", "L1")},
         {"GOTO 30", "REM L1", "IF A>3 THEN 30"}},
        {"an undefined label stays as it is",
         {Label("L1"), Goto("L9")},
         {"REM L1", "GOTO label: L9"}},
        {"an expression line takes part like any block",
         {Label("L1"), Expression("ON A GOTO label: L1,label: L2"), Label("L2")},
         {"REM L1", "ON A GOTO 20,40", "REM L2"}},
        {"an expression that begins with the prefix defines a label",
         {Expression("label: X"), Goto("X")},
         {"REM X", "GOTO 20"}},
        {"only the first reference in a line is replaced",
         {Label("L1"), Expression("IF label: L1 THEN label: L1")},
         {"REM L1", "IF 20 THEN label: L1"}},
        // Mended: a shorter name matched inside an undefined longer one.
        {"a defined L1 leaves an undefined L10 alone",
         {Label("L1"), Goto("L10"), Goto("L1"), Goto("L1_"), Goto("L1\xBF\xAA" /* 开 */)},
         {"REM L1", "GOTO label: L10", "GOTO 20", "GOTO label: L1_", "GOTO label: L1\xBF\xAA"}},
        {"defined L1 and L10 each resolve to their own line",
         {Label("L10"), Label("L1"), Goto("L1"), Goto("L10")},
         {"REM L10", "REM L1", "GOTO 30", "GOTO 20"}},
        // Mended: the empty label matched the start of every other name.
        {"the empty label resolves only a jump to it",
         {Label(""), Goto("X"), Goto(""), GotoIf("A", "")},
         {"REM ", "GOTO label: X", "GOTO 20", "IF A THEN 20"}},
        // Mended: the "=" in a name stopped the compile.
        {"a label with equals signs",
         {Goto("A=B"), Label("A=B"), Label("=5"), Goto("=5")},
         {"GOTO 30", "REM A=B", "REM =5", "GOTO 40"}},
        {"names that differ in case share the first one's number",
         {Label("abc"), Label("ABC"), Goto("ABC"), Goto("abc")},
         {"REM abc", "REM ABC", "GOTO 20", "GOTO 20"}},
        {"the second byte of a double-byte character is not a letter",
         {Label("\x81\x41"), Label("\x81\x61"), Goto("\x81\x61"), Goto("\x81\x41")},
         {"REM \x81\x41", "REM \x81\x61", "GOTO 30", "GOTO 20"}},
        {"equal names share the first definition's number",
         {Goto("L"), Label("L"), Label("L")},
         {"GOTO 30", "REM L", "REM L"}},
        {"Chinese label names",
         {Goto("\xBF\xAA\xCA\xBC" /* 开始 */), Label("\xBF\xAA\xCA\xBC")},
         {"GOTO 30", "REM \xBF\xAA\xCA\xBC"}},
        // References match letter case exactly; only the numbers of names
        // that differ in case are shared.
        {"subroutines follow the same rule",
         {SubCall("S1"), SubCall("S10"), SubCall("s1"), Block(14), SubStart("S1"), Block(24),
          SubStart("\xD7\xD3" /* 子 */), Block(24), SubCall("\xD7\xD3")},
         {"GOSUB 60", "GOSUB sub: S10", "GOSUB sub: s1", "END", "REM S1", "RETURN", "REM \xD7\xD3",
          "RETURN", "GOSUB 80"}},
        {"quotes inside statements stay doubled, the empty statement is two quotes",
         {Expression("PRINT \"HI\""), Expression(""), Label("\"q\""), Goto("\"q\"")},
         {"PRINT \"\"HI\"\"", "", "REM \"\"q\"\"", "GOTO 40"}},
        {"kinds 7 and 8 take no line number, a sound block with KEY takes two",
         {Block(7), Block(6, {{"key", "1"}, {"keycmd", "1"}, {"content", "C4"}}), Block(8),
          Label("L"), Goto("L")},
         {"KEY 1", "PLAY C4", "REM L", "GOTO 40"}},
    };
    // Builds the full expectation from the statements: entry i gets number (i+2)*10 (i=0 gives 20,
    // i=2 gives 40) after the fixed header at 10.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TLines expected{"10 REM \"DEDEVAV\""};
        for (size_t i = 0; i < c.Statements.size(); ++i)
            expected.push_back(std::to_string((i + 2) * 10) + " REM \"" + c.Statements[i] + "\"");
        EXPECT_EQ(Compile(c.Chain), expected);
    }
}

// The kind-25 record holds malformed XML ("a<b"), so translating that block throws.
TEST(BuildListing, ParseErrorLeavesTheLinesProducedSoFar) {
    const std::vector<TListingBlock> chain = {
        Block(1, {{"mode", "0"}}),
        Block(6, {{"key", "0"}, {"keycmd", "-1"}, {"content", "C4"}}),
        Label("L1"),
        TListingBlock{Tag(25), "<CtrlNode type=\"25\"><sub>a<b</sub></CtrlNode>"},
        Goto("L1"),
    };
    TSimpleXML scratch;
    TLines lines{"old pane line"};
    EXPECT_THROW(BuildListing(chain, scratch, lines), ESimpleXMLError);
    // What survives is the raw quoted statements made before the bad block. They have no numbers
    // and no REM, the label is still in its "label: L1" form, and the Goto after the bad block is
    // never reached.
    EXPECT_EQ(lines,
              (TLines{"\"DEDEVAV\"", "\"FDX\"", "\"KEY 0\"", "\"PLAY C4\"", "\"label: L1\""}));

    // The map keeps up with the lines.
    std::vector<TListingBlock> withIds = chain;
    for (size_t i = 0; i < withIds.size(); ++i)
        withIds[i].Id = 100 + i;
    // Seeded with 7 to show that the map is replaced too. It ends as 0 for the header, 100 for the
    // first block, 101 twice for the sound block's KEY and PLAY lines, and 102 for the label.
    std::vector<TBlockId> map{7};
    EXPECT_THROW(BuildListing(withIds, scratch, lines, map), ESimpleXMLError);
    EXPECT_EQ(map, (std::vector<TBlockId>{0, 100, 101, 101, 102}));
}

// The compile that the window and the command line share: a record that
// does not read leaves the lines and the map made before it, and the check
// still covers the blocks after it.
TEST(CompileProgram, ARecordThatDoesNotReadKeepsTheLinesBeforeItAndTheCheckOfTheRest) {
    // Reset takes (kind, record text) pairs. The middle record fails to parse, and the third jumps
    // to a label that no block defines.
    TSimpleXML scratch;
    TProgram program;
    program.Reset({{1, RecordText(1, {{"mode", "0"}})},
                   {25, "<CtrlNode type=\"25\"><sub>a<b</sub></CtrlNode>"},
                   {12, Goto("Nowhere").DataText}});
    const TCompiled compiled = CompileProgram(program, scratch);
    // The exception is kept in Failure instead of escaping, and rethrowing it gives back the parse
    // error.
    ASSERT_TRUE(compiled.Failure);
    EXPECT_THROW(std::rethrow_exception(compiled.Failure), ESimpleXMLError);
    EXPECT_EQ(compiled.Lines, (TLines{"\"DEDEVAV\"", "\"FDX\""}));
    // RowBlocks stops where the lines stop: the header entry 0, then the first block's id once for
    // its one line.
    EXPECT_EQ(compiled.RowBlocks, (std::vector<TBlockId>{0, program.At(0).Id}));
    // The check still reaches the third block, past the failed one, and reports its undefined
    // label against that block's id.
    ASSERT_EQ(compiled.Problems.size(), 1u);
    EXPECT_EQ(compiled.Problems[0].Code, TProblemCode::UndefinedLabel);
    EXPECT_EQ(compiled.Problems[0].Id, program.At(2).Id);
}

// Golden charts: NAME.chart holds one block per line, its tag code, a blank
// and its record text; NAME.listing the expected listing.
std::vector<std::string> GoldenCases() {
    // directory_iterator gives no set order, so the case names are sorted to keep test
    // instantiation stable. A file's stem becomes the case name.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(DD_TEST_DATA_DIR))
        if (entry.path().extension() == ".chart")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Binary mode plus dropping one trailing CR per line makes CRLF and LF fixtures compare the same.
// A last line without a newline is still read.
TLines ReadLines(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    TLines lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Skips blank lines and lines starting with '#'. stoi reads the tag code before the first space
// and throws if that text is not numeric. A line with no space gives an empty record text.
std::vector<TListingBlock> ReadChart(const std::filesystem::path& path) {
    std::vector<TListingBlock> blocks;
    for (const auto& line : ReadLines(path)) {
        if (line.empty() || line.front() == '#')
            continue;
        const auto blank = line.find(' ');
        blocks.push_back(TListingBlock{std::stoi(line.substr(0, blank)),
                                       blank == std::string::npos ? "" : line.substr(blank + 1)});
    }
    return blocks;
}

class GoldenListing : public testing::TestWithParam<std::string> {};

// Compiling twice into the same lines and scratch must give the same listing both times, so no
// state from the first run may leak into the second.
TEST_P(GoldenListing, MatchesAndIsTheSameWhenCompiledAgain) {
    const std::filesystem::path dir = DD_TEST_DATA_DIR;
    const auto chain = ReadChart(dir / (GetParam() + ".chart"));
    const auto expected = ReadLines(dir / (GetParam() + ".listing"));
    TSimpleXML scratch;
    TLines lines;
    BuildListing(chain, scratch, lines);
    EXPECT_EQ(lines, expected);
    BuildListing(chain, scratch, lines);
    EXPECT_EQ(lines, expected);
}

// Each line names the block that made it, in chain order: none for the
// header, two lines for a sound block that sets its key, none for kinds that
// make no line; and the lines are those of the compile without a map.
TEST_P(GoldenListing, MapsEveryLineToItsBlock) {
    const std::filesystem::path dir = DD_TEST_DATA_DIR;
    auto chain = ReadChart(dir / (GetParam() + ".chart"));
    std::vector<TBlockId> expectedMap{0};
    TSimpleXML scratch;
    TLines blockLines;
    // Ids 1000+i tell blocks apart. Each block adds one map entry per line its translation
    // produced, so a sound block with KEY adds two entries and a kind that makes no line adds
    // none.
    for (size_t i = 0; i < chain.size(); ++i) {
        chain[i].Id = 1000 + i;
        TranslateBlock(chain[i].TagCode, chain[i].DataText, scratch, blockLines);
        expectedMap.insert(expectedMap.end(), blockLines.size(), chain[i].Id);
    }
    TLines lines;
    std::vector<TBlockId> map;
    // The map overload must produce the same lines as the golden listing, as well as the map built
    // above.
    BuildListing(chain, scratch, lines, map);
    EXPECT_EQ(lines, ReadLines(dir / (GetParam() + ".listing")));
    EXPECT_EQ(map, expectedMap);
    // The fixture holds what the map must show.
    if (GetParam() == "every_kind") {
        const auto hidden = std::find_if(chain.begin(), chain.end(),
                                         [](const TListingBlock& b) { return b.TagCode == Tag(8); });
        ASSERT_NE(hidden, chain.end());
        EXPECT_EQ(std::count(map.begin(), map.end(), hidden->Id), 0) << "a kind that makes no line";
        const auto sound = std::find_if(chain.begin(), chain.end(),
                                        [](const TListingBlock& b) { return b.TagCode == Tag(6); });
        ASSERT_NE(sound, chain.end());
        EXPECT_EQ(std::count(map.begin(), map.end(), sound->Id), 2);
    }
}

// CompileProgram on a model gives the golden listing, the map of the
// compile with a map and the problems the check finds on its own.
TEST_P(GoldenListing, CompileProgramGivesTheListingItsMapAndTheCheck) {
    // TagCode minus TagBlockBase gives back the kind number that Reset expects. This rebuilds the
    // same model that the chart describes.
    const std::filesystem::path dir = DD_TEST_DATA_DIR;
    std::vector<std::pair<int, std::string>> records;
    for (const TListingBlock& block : ReadChart(dir / (GetParam() + ".chart")))
        records.emplace_back(block.TagCode - TagBlockBase, block.DataText);
    TProgram program;
    program.Reset(records);
    TSimpleXML scratch;
    const TCompiled compiled = CompileProgram(program, scratch);
    EXPECT_FALSE(compiled.Failure);
    EXPECT_EQ(compiled.Lines, ReadLines(dir / (GetParam() + ".listing")));
    const std::vector<TListingBlock> blocks = ListingBlocksOf(program);
    TLines lines;
    std::vector<TBlockId> map;
    // The reference map comes from BuildListing over ListingBlocksOf(program), so it uses the ids
    // that the model assigned.
    BuildListing(blocks, scratch, lines, map);
    EXPECT_EQ(compiled.RowBlocks, map);
    const std::vector<TProblem> problems = CheckProgram(blocks, scratch);
    // The problems are compared field by field, in order, with what CheckProgram finds on the same
    // blocks and scratch.
    ASSERT_EQ(compiled.Problems.size(), problems.size());
    for (std::size_t i = 0; i < problems.size(); ++i) {
        EXPECT_EQ(compiled.Problems[i].Code, problems[i].Code);
        EXPECT_EQ(compiled.Problems[i].Id, problems[i].Id);
        EXPECT_EQ(compiled.Problems[i].Name, problems[i].Name);
        EXPECT_EQ(compiled.Problems[i].Text, problems[i].Text);
    }
}

// One instance per .chart file. An empty data folder gives no instances at all instead of a
// failing test.
INSTANTIATE_TEST_SUITE_P(Charts, GoldenListing, testing::ValuesIn(GoldenCases()));

} // namespace
