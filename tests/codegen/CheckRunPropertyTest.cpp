// What the check passes, the simulator reads: for random charts of random
// blocks whose parameters are random texts, hostile ones included, a chart in
// which the check finds no error compiles to a listing that never stops the
// run with `syntax`. The charts come from a seeded generator, so a failure
// names a chart that can be made again.

#include "CodegenTestSupport.h"
#include "RandomCharts.h"
#include "codegen/ProgramCheck.h"
#include "sim/SimListing.h"
#include "sim/Simulator.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace codegen_test;

TEST(CheckAndRun, AChartTheCheckPassesNeverStopsTheRunWithSyntax) {
    std::mt19937 random(20261213);
    constexpr int Charts = 10000;
    int passed = 0;
    int ran = 0;
    int failed = 0; // the first few are shown
    for (int chart = 0; chart < Charts; ++chart) {
        std::vector<TListingBlock> blocks;
        const int count = std::uniform_int_distribution<int>(1, 8)(random);
        for (int i = 0; i < count; ++i)
            blocks.push_back(RandomBlock(random));
        TSimpleXML scratch;
        if (ErrorCount(CheckProgram(blocks, scratch)) > 0)
            continue;
        ++passed;
        std::vector<std::string> lines;
        BuildListing(blocks, scratch, lines);
        // As the listing file holds it and the simulate command reads it.
        std::string file;
        for (const std::string& line : lines)
            file += line + "\r\n";
        std::vector<TSimLine> program = ReadSimListing(SplitListingText(file));
        if (program.empty())
            continue;
        TSimulator sim(std::move(program));
        sim.RunUntil(100'000, 10'000);
        ++ran;
        if (sim.FinishReason() == TSimStop::Error && sim.Fault().Code == TSimErrorCode::Syntax &&
            ++failed <= 3) {
            std::string shown;
            for (const std::string& line : lines)
                shown += line + "\n";
            ADD_FAILURE() << "chart " << chart << " passed the check, yet line "
                          << sim.Lines()[sim.Fault().Line].Number << " stops with syntax:\n"
                          << shown;
        }
    }
    EXPECT_EQ(failed, 0);
    // The generator must leave enough charts that pass to say something.
    EXPECT_GT(passed, Charts / 10) << passed;
    EXPECT_EQ(ran, passed);
}

} // namespace
