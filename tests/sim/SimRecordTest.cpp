#include "sim/SimRecord.h"

#include "sim/SimListing.h"
#include "sim/SimWorld.h"
#include "sim/Simulator.h"

#include "SimTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::string GoldenDir = std::string(DD_SOURCE_DIR) + "/tests/cli/data/simulate/";

// A simulator on a listing file with its record fed by the statement
// listener, as the command line and the window feed theirs.
struct TRecordedRun {
    TSimulator Sim;
    TSimRecord Record;

    explicit TRecordedRun(const std::string& listing, std::size_t maxSamples = TSimRecord::Unbounded)
        : Sim(ReadSimListing(SplitListingText(ReadText(GoldenDir + listing)))),
          Record(maxSamples) {
        Record.Start(Sim);
        Sim.SetStatementListener([this](std::size_t, std::int64_t) { Record.Add(Sim); });
    }
};

// The record of a run is the CSV that `simulate --record` wrote for the
// same listing, inputs and scene: the golden files of the command line.
struct TGoldenCase {
    const char* Listing;
    const char* Csv;
    const char* Scene; // or nullptr
    std::int64_t UntilMs;
    std::vector<std::pair<const char*, std::int16_t>> Inputs;
};

class SimRecordGolden : public ::testing::TestWithParam<TGoldenCase> {};

TEST_P(SimRecordGolden, RowsAreThoseOfTheCommandLine) {
    const TGoldenCase& c = GetParam();
    TRecordedRun run(c.Listing);
    for (const auto& [name, value] : c.Inputs)
        ASSERT_TRUE(SetSimInput(run.Sim.Inputs(), name, value));
    if (c.Scene) {
        std::string error;
        std::optional<TScene> scene =
            ReadScene(ReadText(GoldenDir + c.Scene), GoldenDir, {}, error);
        ASSERT_TRUE(scene) << error;
        run.Sim.SetWorld(std::make_shared<const TSimWorld>(std::move(*scene)));
    }
    run.Sim.RunUntil(c.UntilMs);
    EXPECT_EQ(run.Record.Csv(), ReadText(GoldenDir + c.Csv));
}

INSTANTIATE_TEST_SUITE_P(
    Listings, SimRecordGolden,
    ::testing::Values(
        TGoldenCase{"square_right_angles.txt", "record_square.csv", nullptr, 60'000, {}},
        TGoldenCase{"if_sensor.txt", "record_sensor.csv", nullptr, 60'000,
                    {{"PC0", 1}, {"ADC3", 120}, {"PINA", 3}}},
        TGoldenCase{"err_division_by_zero.txt", "record_error.csv", nullptr, 60'000, {}},
        TGoldenCase{"scene_box.txt", "record_scene.csv", "scene_box.json", 12'000, {}}));

TEST(SimRecord, ColumnsAreTheVariablesSetAndTheInputsRead) {
    // B is only read, so it has no column; the inputs follow in their order.
    TSimulator sim = SimTestSupport::Simulator({"C=B+ADC2", "A=PC4", "IF MIC=1 THEN 20", "D=PINB"});
    TSimRecord record;
    record.Start(sim);
    EXPECT_EQ(record.ValueNames(), (std::vector<std::string>{"A", "C", "D", "PC4", "MIC", "ADC2", "PINB"}));
    EXPECT_EQ(record.CsvHeader(), "time_ms,line,x_mm,y_mm,heading_deg,A,C,D,PC4,MIC,ADC2,PINB\n");
    EXPECT_FALSE(record.IsInputColumn(record.ValueColumn("D")));
    EXPECT_TRUE(record.IsInputColumn(record.ValueColumn("PC4")));
    EXPECT_EQ(record.ValueColumn("B"), record.ValueCount());
}

TEST(SimRecord, TruncateAfterDropsTheLaterStatementsAndTheRunGoesOnFromThere) {
    TRecordedRun run("square_right_angles.txt");
    run.Sim.RunUntil(60'000);
    const std::string whole = run.Record.Csv();
    ASSERT_GT(run.Record.Size(), 6u);
    const std::int64_t cut = run.Record.Sample(5).TimeMs;

    run.Record.TruncateAfter(cut);
    ASSERT_GT(run.Record.Size(), 0u);
    EXPECT_LE(run.Record.Sample(run.Record.Size() - 1).TimeMs, cut);
    EXPECT_EQ(run.Record.Size(), run.Record.SampleAt(cut) + 1);

    // A run replayed to the cut and continued adds the rows it had after
    // it: the record is whole again, row for row.
    TSimulator again(run.Sim.Lines());
    again.RunUntil(cut);
    again.SetStatementListener([&](std::size_t, std::int64_t) { run.Record.Add(again); });
    again.RunUntil(60'000);
    EXPECT_EQ(run.Record.Csv(), whole);

    // Back to the start without a word to the record: the first statement
    // started again replaces everything.
    run.Sim.Reset();
    run.Sim.RunUntil(3'000);
    EXPECT_LT(run.Record.Sample(run.Record.Size() - 1).TimeMs, 3'000);
    run.Sim.RunUntil(60'000);
    EXPECT_EQ(run.Record.Csv(), whole);

    run.Record.TruncateAfter(-1);
    EXPECT_TRUE(run.Record.Empty());
    EXPECT_EQ(run.Record.Csv(), run.Record.CsvHeader());
}

TEST(SimRecord, ThinningKeepsTheFirstAndNewestAndStaysBounded) {
    // A loop that counts for ever: one sample a statement, A rising.
    TSimulator sim = SimTestSupport::Simulator({"A=A+1", "GOTO 20"});
    constexpr std::size_t Max = 64;
    TSimRecord record(Max);
    record.Start(sim);
    sim.SetStatementListener([&](std::size_t, std::int64_t) { record.Add(sim); });
    const std::size_t a = record.ValueColumn("A");
    for (std::int64_t until : {50, 200, 1'000, 10'000}) {
        sim.RunUntil(until);
        ASSERT_LE(record.Size(), Max) << until;
        EXPECT_EQ(record.Sample(0).TimeMs, 0) << until;
        EXPECT_EQ(record.Sample(0).Step, 1u) << until;
        EXPECT_EQ(record.Sample(0).LineNumber, 10) << until;
        // The newest sample is the statement that started last.
        const TSimRecord::TSample& last = record.Sample(record.Size() - 1);
        EXPECT_EQ(last.LineNumber, sim.Lines()[sim.CurrentLine()].Number) << until;
        EXPECT_EQ(last.TimeMs, until - 1) << until;
        EXPECT_EQ(last.Step, sim.Steps()) << until;
        for (std::size_t i = 1; i < record.Size(); ++i) {
            ASSERT_LT(record.Sample(i - 1).Step, record.Sample(i).Step) << until << " " << i;
            ASSERT_LE(record.Sample(i - 1).TimeMs, record.Sample(i).TimeMs) << until << " " << i;
            ASSERT_LE(record.Value(i - 1, a), record.Value(i, a)) << until << " " << i;
        }
    }
    // Kept at an even grain: far fewer samples than statements, more than
    // half the room used.
    EXPECT_GT(record.Stride(), 64u);
    EXPECT_GT(record.Size(), Max / 2);

    record.Clear();
    EXPECT_TRUE(record.Empty());
    EXPECT_EQ(record.Stride(), 1u);
}

TEST(SimOneDecimal, RoundsWithoutNegativeZeroAndWrapsTheHeading) {
    struct TCase {
        double Value;
        bool Heading;
        const char* Text;
    };
    for (const TCase& c : {TCase{-0.04, false, "0.0"}, TCase{1.25, false, "1.3"},
                           TCase{-3.26, false, "-3.3"}, TCase{359.96, true, "0.0"},
                           TCase{359.96, false, "360.0"}, TCase{104.72, false, "104.7"}})
        EXPECT_EQ(SimOneDecimal(c.Value, c.Heading), c.Text) << c.Value;
}

} // namespace
