// A listing read back into blocks (DecompileListing): which kind and record
// each statement becomes, how jumps and calls find their labels and
// subroutines, that a compiled listing compiles again to the same bytes, and
// that a listing written by hand becomes a chart that runs the same.

#include "CodegenTestSupport.h"
#include "RandomCharts.h"
#include "codegen/Decompile.h"
#include "codegen/StatementQuoting.h"
#include "download/ProgramImage.h"
#include "sim/SimListing.h"
#include "sim/SimStatement.h"
#include "sim/Simulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace codegen_test;
using TLines = std::vector<std::string>;

TLines Compile(const std::vector<TListingBlock>& blocks) {
    TSimpleXML scratch;
    TLines lines;
    BuildListing(blocks, scratch, lines);
    return lines;
}

TDecompiled Decompile(const TLines& lines) {
    TSimpleXML scratch;
    return DecompileListing(lines, scratch);
}

std::vector<TListingBlock> BlocksOf(const TDecompiled& decompiled) {
    std::vector<TListingBlock> blocks;
    for (const auto& [kind, record] : decompiled.Blocks)
        blocks.push_back({Tag(kind), record});
    return blocks;
}

TLines RoundTrip(const TLines& lines) {
    return Compile(BlocksOf(Decompile(lines)));
}

// Statements laid out as the compile writes them.
TLines Numbered(const TLines& statements) {
    TLines lines{"10 REM \"DEDEVAV\""};
    for (const std::string& statement : statements)
        lines.push_back(std::to_string((lines.size() + 1) * 10) + " REM " +
                        QuoteStatement(statement));
    return lines;
}

// The fields of a record as "name=value" in stored order, each as the
// compile reads it (integers as numbers, booleans 1 or 0, texts decoded).
std::string FieldsOf(int kind, const std::string& record) {
    TSimpleXML scratch;
    const TRecordValues values = ReadRecord(scratch, record, kind);
    std::string out;
    for (std::size_t i = 0; i < values.KindInfo().Fields.size(); ++i) {
        const TRecordField& field = values.KindInfo().Fields[i];
        const TRecordValue& value = values.Values()[i];
        if (!out.empty())
            out += " ";
        out += std::string(field.Name) + "=";
        switch (field.Type) {
        case TFieldType::Integer:
            out += std::to_string(value.Int);
            break;
        case TFieldType::Boolean:
            out += value.Bool ? "1" : "0";
            break;
        default:
            out += value.Text;
        }
    }
    return out;
}

struct TStatementCase {
    bool Compiled;         // laid out as the compile writes it, or by hand
    std::string Statement; // the line's statement
    int Kind;
    std::string Fields;
};

// What one statement becomes. In a compiled listing only the kind whose
// translation gives the statement byte for byte; by hand, the kind that
// means the same.
TEST(Decompile, EachStatementBecomesItsKindWithItsRecord) {
    const TStatementCase cases[] = {
        {true, "FDX", 1, "mode=0 wait=0"},
        {true, "BKX", 1, "mode=1 wait=0"},
        {true, "FD 100", 1, "mode=2 wait=100"},
        {true, "BK 5", 1, "mode=3 wait=5"},
        {true, "LTX", 2, "mode=0 wait=0"},
        {true, "RT 90", 2, "mode=3 wait=90"},
        {true, "MOTOR 100,-100", 3, "motorL=100 motorR=-100"},
        {true, "STX", 4, "mode=0"},
        {true, "MOTOR 0,0", 4, "mode=1"},
        {true, "WAIT 1000", 5, "wait=1000"},
        {true, "PLAY C4E4", 6, "key=0 keycmd=0 content=C4E4"},
        {true, "FOR I=1 TO 3", 9, "times=3 var=8"},
        {true, "NEXT I", 10, "var=8"},
        {true, "END", 14, ""},
        {true, "LED 6", 15, "led=6"},
        {true, "DDRC 240", 16, "ddr=2 data=240"},
        {true, "A=PINC", 17, "var=0 port=2"},
        {true, "PORTD 85", 18, "port=3 data=85"},
        {true, "SERVOE 0,18,9,4,12,5", 19, "data1=0 data2=18 data3=9 data4=4 data5=12 speed=5"},
        {true, "B=PC2", 21, "var=1 index=2"},
        {true, "A=MIC", 21, "var=0 index=5"},
        {true, "C=PCX", 21, "var=2 index=6"},
        {true, "Z=ADC7", 22, "var=25 index=7"},
        {true, "RETURN", 24, ""},
        {true, "VOICEX 4", 26, "index=4"},
        // No kind gives these exactly: they stay as they stand.
        {true, "FD 0100", 20, "command=FD 0100"},
        {true, "fd 100", 20, "command=fd 100"},
        {true, "MOTOR 1, 2", 20, "command=MOTOR 1, 2"},
        {true, "FOR I=2 TO 3", 20, "command=FOR I=2 TO 3"},
        {true, "A=B+1", 20, "command=A=B+1"},
        {true, "PRINT \"X&Y<\"", 20, "command=PRINT \"X&Y<\""},
        {true, "KEY 2", 20, "command=KEY 2"},
        {true, "GOTO label: L9", 20, "command=GOTO label: L9"},
        {true, "GOTO 990", 20, "command=GOTO 990"},
        // Written by hand: read for what they mean.
        {false, "fd 100", 1, "mode=2 wait=100"},
        {false, "  rt\t45 ", 2, "mode=3 wait=45"},
        {false, "Motor 1, -2", 3, "motorL=1 motorR=-2"},
        {false, "motor 0 ,0", 4, "mode=1"},
        {false, "wait 0100", 5, "wait=100"},
        {false, "play c4e4", 6, "key=0 keycmd=0 content=c4e4"},
        {false, "for i = 1 to 3", 9, "times=3 var=8"},
        {false, "next i", 10, "var=8"},
        {false, "end", 14, ""},
        {false, "ddrb 7", 16, "ddr=1 data=7"},
        {false, "b = pinc", 17, "var=1 port=2"},
        {false, "a=pc4", 21, "var=0 index=4"},
        {false, "a=adc2", 22, "var=0 index=2"},
        {false, "servoe 1,2,3,4,5,6", 19, "data1=1 data2=2 data3=3 data4=4 data5=5 speed=6"},
        {false, "next", 20, "command=next"},
        {false, "a=adc 2", 20, "command=a=adc 2"},
        {false, "fd100", 20, "command=fd100"},
    };
    for (const TStatementCase& c : cases) {
        SCOPED_TRACE((c.Compiled ? "compiled: " : "by hand: ") + c.Statement);
        const TLines lines = c.Compiled ? Numbered({c.Statement})
                                        : TLines{"100 REM " + QuoteStatement(c.Statement)};
        const TDecompiled decompiled = Decompile(lines);
        EXPECT_EQ(decompiled.AsCompiled, c.Compiled);
        ASSERT_EQ(decompiled.Blocks.size(), 1u);
        EXPECT_EQ(decompiled.Blocks[0].first, c.Kind);
        EXPECT_EQ(FieldsOf(decompiled.Blocks[0].first, decompiled.Blocks[0].second), c.Fields);
        if (c.Compiled)
            EXPECT_EQ(RoundTrip(lines), lines);
    }
}

// A KEY line and the PLAY line after it are one sound block, unless a jump
// lands between them.
TEST(Decompile, AKeyLineAndItsMelodyAreOneSoundBlock) {
    const TDecompiled together = Decompile(Numbered({"KEY 2", "PLAY C4"}));
    ASSERT_EQ(together.Blocks.size(), 1u);
    EXPECT_EQ(together.Blocks[0].first, 6);
    EXPECT_EQ(FieldsOf(6, together.Blocks[0].second), "key=2 keycmd=1 content=C4");

    const TLines apart = Numbered({"KEY 2", "PLAY C4", "GOTO 30"});
    const TDecompiled split = Decompile(apart);
    ASSERT_EQ(split.Blocks.size(), 4u);
    EXPECT_EQ(split.Blocks[0].first, 20); // KEY 2
    EXPECT_EQ(split.Blocks[1].first, 11); // the label the jump needs
    EXPECT_EQ(split.Blocks[2].first, 6);
    EXPECT_EQ(split.Blocks[3].first, 12);
}

struct TFlowCase {
    const char* Name;
    TLines Listing;
    TLines Compiled; // the decompiled chart's compile
};

// Jumps and calls: definition lines that are reached become labels and
// subroutine starts, plain lines that are reached get a definition of their
// own, remarks nothing reaches stay remarks, and a jump to a line that is
// not there stays as it stands.
TEST(Decompile, JumpsAndCallsFindTheirDefinitions) {
    const TFlowCase cases[] = {
        {"a reached definition keeps its name",
         Numbered({"REM top", "FD 10", "GOTO 20", "IF A>1 THEN 20", "GOSUB 80", "END", "REM S1",
                   "RETURN"}),
         Numbered({"REM top", "FD 10", "GOTO 20", "IF A>1 THEN 20", "GOSUB 80", "END", "REM S1",
                   "RETURN"})},
        {"written by hand",
         {"100 REM \"a=0\"", "110 REM \"a=a+1\"", "120 REM \"if a<3 then goto 110\"",
          "130 REM \"gosub 200\"", "140 REM \"end\"", "200 REM \"fd 10\"", "210 REM \"return\""},
         Numbered({"a=0", "REM L110", "a=a+1", "IF a<3 THEN 30", "GOSUB 80", "END", "REM S200",
                   "FD 10", "RETURN"})},
        {"a jump and a call to the same plain line",
         {"1 REM \"LED 1\"", "2 REM \"GOTO 1\"", "3 REM \"GOSUB 1\""},
         Numbered({"REM L1", "REM S1", "LED 1", "GOTO 20", "GOSUB 30"})},
        {"a fresh name avoids the names in use",
         {"5 REM \"REM L7\"", "7 REM \"LED 1\"", "8 REM \"GOTO 7\"", "9 REM \"A=label: L7_2\""},
         Numbered({"REM L7", "REM L7_3", "LED 1", "GOTO 30", "A=label: L7_2"})},
        {"a jump to the second of two equal names gets its own label",
         Numbered({"REM X", "LED 1", "REM x", "LED 2", "GOTO 40", "GOTO 20"}),
         Numbered({"REM X", "LED 1", "REM L40", "REM x", "LED 2", "GOTO 40", "GOTO 20"})},
        {"a definition line whose name is still written elsewhere gets a label of its own",
         Numbered({"REM L1", "PLAY X label: L1", "GOTO 20"}),
         Numbered({"REM L20", "REM L1", "PLAY X label: L1", "GOTO 20"})},
        {"a jump to a line that is not there stays as written",
         {"10 REM \"GOTO 990\"", "20 REM \"gosub 5\""},
         Numbered({"GOTO 990", "gosub 5"})},
        {"an expression's jump follows its line",
         Numbered({"GOTO 40", "IF B=0 THEN GOTO 50", "FDX", "REM L"}),
         Numbered({"GOTO 40", "IF B=0 THEN GOTO 60", "REM L40", "FDX", "REM L"})},
        {"a jump to the header lands after it",
         {"1 REM \"DEDEVAV\"", "2 REM \"LED 1\"", "3 REM \"GOTO 1\""},
         Numbered({"REM L1", "LED 1", "GOTO 20"})},
    };
    for (const TFlowCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(RoundTrip(c.Listing), c.Compiled);
    }
}

// Lines that are no program lines are named by row, as the download names
// them, and make no block; the compile's empty statement, which the download
// skips too, comes back as its block and is not named.
TEST(Decompile, LinesThatAreNoProgramLinesAreReportedByRow) {
    const TLines lines{"10 REM \"DEDEVAV\"", "hello", "", "20 rem \"FD 10\"", "30 REM \"\"",
                       "40 REM \"LED 1\"", "  "};
    const TDecompiled decompiled = Decompile(lines);
    EXPECT_EQ(decompiled.SkippedRows, (std::vector<std::size_t>{2, 4}));
    EXPECT_FALSE(decompiled.AsCompiled);
    EXPECT_EQ(Compile(BlocksOf(decompiled)), (TLines{"10 REM \"DEDEVAV\"", "20 REM \"\"",
                                                     "30 REM \"LED 1\""}));
    EXPECT_TRUE(Decompile({}).Blocks.empty());
}

// ---------------------------------------------------------------------------
// Running the same

// What a run did: each statement started (its kind and time, the header,
// which takes no time, left out), how it ended and the robot's state then.
std::string RunOf(const TLines& lines, const TSimInputs* inputs = nullptr) {
    TSimulator sim(ReadSimListing(lines));
    if (inputs)
        sim.Inputs() = *inputs;
    std::ostringstream out;
    sim.SetStatementListener([&](std::size_t line, std::int64_t timeMs) {
        const TSimStatementKind kind = ParseStatement(sim.Lines()[line].Statement).Kind;
        if (kind != TSimStatementKind::Header)
            out << timeMs << ':' << int(kind) << ' ';
    });
    sim.RunUntil(60'000, 20'000);
    out << "| " << SimStopText(sim.FinishReason()) << ' ' << int(sim.Fault().Code) << " at "
        << sim.TimeMs() << " pose " << sim.Pose().XMm << ',' << sim.Pose().YMm << ','
        << sim.Pose().HeadingDeg << " vars";
    for (int v = 0; v < 26; ++v)
        out << ' ' << sim.Variable(v);
    out << " led " << sim.LedValue().value_or(-1) << " range " << sim.Range() << " events";
    for (const TSimEvent& event : sim.Events())
        out << ' ' << int(event.Kind) << '@' << event.TimeMs << '=' << event.Value;
    return out.str();
}

// Listings as a teacher types them: other numbers, lower case, IF … THEN
// GOTO, jumps to plain lines, calls, loops, a melody with its key.
const TLines HandWritten[] = {
    {"5 REM \"a=0\"", "7 REM \"a=a+1\"", "9 REM \"fd 10\"", "11 REM \"if a<3 then goto 7\"",
     "13 REM \"rt 90\""},
    {"100 REM \"gosub 500\"", "110 REM \"gosub 500\"", "120 REM \"end\"", "500 REM \"b=b+2\"",
     "510 REM \"led b\"", "520 REM \"return\""},
    {"1 REM \"for i=1 to 3\"", "2 REM \"  FD   20 \"", "3 REM \"key 2\"", "4 REM \"play c4e4\"",
     "5 REM \"next i\"", "6 REM \"IF I > 2 THEN 9\"", "7 REM \"voicex 3\"", "9 REM \"motor 100,-100\"",
     "10 REM \"wait 5\"", "11 REM \"stx\""},
    {"1 REM \"dedevav\"", "2 REM \"a=pc0\"", "3 REM \"if a=1 then goto 6\"", "4 REM \"bk 5\"",
     "5 REM \"goto 2\"", "6 REM \"portb 3\"", "7 REM \"c=adc3\"", "8 REM \"servoe 1,2,3,4,5,6\""},
    {"30 REM \"goto 10\"", "10 REM \"lt 30\"", "20 REM \"goto 990\""},
};

TEST(Decompile, AHandWrittenListingRunsTheSame) {
    TSimInputs pressed;
    pressed.Pc[0] = 1;
    pressed.Adc[3] = 200;
    for (const TLines& listing : HandWritten) {
        const TLines compiled = RoundTrip(listing);
        SCOPED_TRACE(testing::PrintToString(listing) + "\nbecame\n" + testing::PrintToString(compiled));
        EXPECT_FALSE(Decompile(listing).AsCompiled);
        EXPECT_EQ(RunOf(compiled), RunOf(listing));
        EXPECT_EQ(RunOf(compiled, &pressed), RunOf(listing, &pressed));
        // The chart, compiled, reads back as itself.
        EXPECT_EQ(RoundTrip(compiled), compiled);
    }
}

// Every listing the tests keep, compiled or typed: it comes back byte for
// byte unless a jump had to gain a label, and it runs the same either way.
TEST(Decompile, EveryGoldenListingComesBack) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(DD_SOURCE_DIR) / "tests")) {
        const std::filesystem::path& path = entry.path();
        if (path.parent_path().parent_path().filename() != "data" &&
            path.parent_path().filename() != "data" && path.parent_path().filename() != "simulate")
            continue;
        if (path.extension() == ".listing" ||
            (path.extension() == ".txt" && path.parent_path().filename() == "simulate"))
            files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 10u);
    int exact = 0;
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        const TLines listing = SplitListingText(text);
        const TDecompiled decompiled = Decompile(listing);
        const TLines compiled = Compile(BlocksOf(decompiled));
        if (decompiled.AddedDefinitions == 0 && decompiled.AsCompiled) {
            EXPECT_EQ(compiled, listing);
            ++exact;
        }
        EXPECT_EQ(RunOf(compiled), RunOf(listing));
        EXPECT_EQ(RoundTrip(compiled), compiled);
    }
    EXPECT_GE(exact, 10);
}

// For random charts of every kind with hostile texts: compile, read back,
// compile gives the same bytes; where an expression's numeric jump to a
// plain line gained a label, the listing is longer by exactly those lines
// and comes back as itself from then on. Statements with a line break are
// left out: the file splits them, and the check reports them as errors.
TEST(Decompile, EveryChartComesBackByteForByte) {
    std::mt19937 random(20261215);
    constexpr int Charts = 5000;
    int compared = 0, gained = 0, failed = 0;
    for (int chart = 0; chart < Charts; ++chart) {
        std::vector<TListingBlock> blocks;
        const int count = std::uniform_int_distribution<int>(1, 12)(random);
        for (int i = 0; i < count; ++i)
            blocks.push_back(RandomBlock(random));
        TLines lines;
        try {
            lines = Compile(blocks);
        } catch (const ESimpleXMLError&) {
            continue; // a record that does not read compiles to nothing
        }
        if (std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
                return line.find_first_of("\r\n") != std::string::npos;
            }))
            continue;
        const TDecompiled decompiled = Decompile(lines);
        const TLines again = Compile(BlocksOf(decompiled));
        ++compared;
        bool ok = decompiled.AsCompiled && decompiled.SkippedRows.empty();
        if (decompiled.AddedDefinitions == 0) {
            ok = ok && again == lines;
        } else {
            ++gained;
            const bool holdsExpression = std::any_of(
                blocks.begin(), blocks.end(), [](const TListingBlock& b) { return b.TagCode == Tag(20); });
            ok = ok && holdsExpression && again.size() == lines.size() + decompiled.AddedDefinitions &&
                 RoundTrip(again) == again;
        }
        if (!ok && ++failed <= 3) {
            std::string shown;
            for (std::size_t i = 0; i < std::max(lines.size(), again.size()); ++i)
                shown += (i < lines.size() ? lines[i] : "") + "   |   " +
                         (i < again.size() ? again[i] : "") + "\n";
            ADD_FAILURE() << "chart " << chart << " came back otherwise:\n" << shown;
        }
    }
    EXPECT_EQ(failed, 0);
    EXPECT_GT(compared, Charts / 2) << compared;
    EXPECT_LT(gained, compared / 5) << gained;
}

} // namespace
