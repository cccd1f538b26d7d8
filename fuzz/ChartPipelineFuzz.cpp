// A chart file's bytes through everything the command line's compile, check
// and simulate do, from the core functions they call: the text read into
// blocks by LoadChartText, as Open reads it, the program model, the block
// summaries of the explained look, the compile, the check, and a run of the
// listing with a statement budget.
//
// Properties:
//   - bytes that do not parse are refused with the parser's error, and
//     nothing else throws: every loaded block compiles;
//   - the listing's lines are numbered 10, 20, 30 ... with the header first,
//     each mapped to the block that made it; a line that holds a line break
//     is one the check reports;
//   - the check's problems name blocks that exist, by index and id, in
//     order, and its error count is theirs;
//   - the run stays within its budget and ends or goes on in a sound state.

#include "FuzzFail.h"

#include "blocks/BlockCatalogue.h"
#include "blocks/BlockSummary.h"
#include "codegen/BuildListing.h"
#include "codegen/CompileProgram.h"
#include "document/FlowchartFile.h"
#include "program/Program.h"
#include "sim/SimListing.h"
#include "sim/Simulator.h"
#include "xml/SimpleXML.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t MaxInput = 16384;
constexpr std::uint64_t MaxStatements = 3000;

void CheckListing(const std::vector<TListingBlock>& blocks, const std::vector<std::string>& lines,
                  const std::vector<TBlockId>& lineBlocks, const std::vector<TProblem>& problems) {
    FuzzExpect(!lines.empty() && lineBlocks.size() == lines.size(), "listing and its block map");
    FuzzExpect(lines[0] == "10 REM \"DEDEVAV\"" && lineBlocks[0] == 0, "the header line");
    std::size_t block = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        FuzzExpect(lines[i].starts_with(std::to_string((i + 1) * 10) + " REM \""),
                   "a listing line is not numbered in order");
        if (i == 0)
            continue;
        // Lines come from the blocks in order.
        while (block < blocks.size() && blocks[block].Id != lineBlocks[i])
            ++block;
        FuzzExpect(block < blocks.size(), "a listing line maps to no block, or out of order");
        if (lines[i].find_first_of("\r\n") != std::string::npos) {
            bool reported = false;
            for (const TProblem& p : problems)
                reported = reported || (p.Code == TProblemCode::LineBreak && p.Block == block);
            FuzzExpect(reported, "a line break in the listing that the check does not report");
        }
    }
}

void CheckProblems(const std::vector<TListingBlock>& blocks,
                   const std::vector<TProblem>& problems) {
    std::size_t errors = 0;
    for (std::size_t i = 0; i < problems.size(); ++i) {
        const TProblem& p = problems[i];
        FuzzExpect(p.Block < blocks.size() && blocks[p.Block].Id == p.Id,
                   "a problem names a block that does not exist");
        FuzzExpect(p.Other < blocks.size() || p.Other == 0, "a problem refers to no block");
        FuzzExpect(!ProblemCodeName(p.Code).empty(), "a problem code without a name");
        if (i > 0)
            FuzzExpect(problems[i - 1].Block < p.Block ||
                           (problems[i - 1].Block == p.Block && problems[i - 1].Code <= p.Code),
                       "problems out of order");
        errors += ProblemLevel(p.Code) == TProblemLevel::Error ? 1 : 0;
    }
    FuzzExpect(ErrorCount(problems) == errors, "the error count");
}

// checked: the check found no error in the chart, so the run must never
// meet a statement it cannot read.
void Simulate(const std::vector<std::string>& lines, bool checked) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    TSimulator sim(ReadSimListing(SplitListingText(text)));
    sim.RunUntil(std::numeric_limits<std::int64_t>::max() / 4, MaxStatements);
    FuzzExpect(sim.Steps() <= MaxStatements, "the run went past its budget");
    const TSimPose pose = sim.Pose();
    FuzzExpect(std::isfinite(pose.XMm) && std::isfinite(pose.YMm) && pose.HeadingDeg >= 0 &&
                   pose.HeadingDeg < 360,
               "the pose");
    if (sim.FinishReason() == TSimStop::Error) {
        FuzzExpect(sim.Fault().Line < sim.Lines().size() && sim.Fault().Code != TSimErrorCode::None,
                   "a fault without its line or code");
        FuzzExpect(!checked || sim.Fault().Code != TSimErrorCode::Syntax,
                   "the check passed a statement the run cannot read");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > MaxInput)
        return 0;
    TSimpleXML fileDoc;
    TSimpleXML scratch;
    TLoadedChart chart;
    try {
        chart = LoadChartText(std::string_view(reinterpret_cast<const char*>(data), size), fileDoc,
                              scratch);
    } catch (const ESimpleXMLError&) {
        return 0;
    }
    const TFileDamage& damage = chart.Damage;
    FuzzExpect(damage.SkippedRecords >= 0, "skipped records not counted");
    FuzzExpect(damage.Any() ==
                   (damage.SkippedRecords > 0 || damage.EndedInsideElement || damage.NoElement),
               "the damage report");
    FuzzExpect(damage.EndedInsideElement == fileDoc.InputEndedInside() &&
                   damage.NoElement == !fileDoc.HadRootElement(),
               "the damage report is not the parser's");
    TProgram program;
    program.Reset(chart.Program);

    std::vector<TListingBlock> blocks = ListingBlocksOf(program);
    FuzzExpect(blocks.size() == program.Count(), "a block left out of the compile");
    for (const TProgramBlock& block : program.AllBlocks()) {
        const TRecordValues values = ReadRecord(scratch, block.Record, block.Kind);
        (void)BlockSummary(values);
    }

    // The compile the window and the command line share.
    const TCompiled compiled = CompileProgram(program, scratch);
    if (compiled.Failure) {
        try {
            std::rethrow_exception(compiled.Failure);
        } catch (const ESimpleXMLError&) {
            FuzzFail("a loaded block does not compile");
        }
    }
    CheckProblems(blocks, compiled.Problems);
    CheckListing(blocks, compiled.Lines, compiled.RowBlocks, compiled.Problems);
    Simulate(compiled.Lines, ErrorCount(compiled.Problems) == 0);
    return 0;
}
