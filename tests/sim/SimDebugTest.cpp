// Looking inside a run: breakpoints with hit counts, run to here, the open
// loops and calls, what the last statement changed, variables set by hand,
// and the timeline that gives back the run at any moment and continues
// from there.

#include "SimTestSupport.h"

#include "sim/SimTimeline.h"
#include "sim/SimWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

using SimTestSupport::Listing;
using SimTestSupport::Simulator;

namespace {

// 10 header, 20 FOR, 30 B=B+A, 40 NEXT, 50 END: line indexes 0 to 4.
constexpr std::size_t ForLine = 1, BodyLine = 2, NextLine = 3, EndLine = 4;
TSimulator CountingLoop() {
    return Simulator({"FOR A=1 TO 5", "B=B+A", "NEXT A", "END"});
}

} // namespace

TEST(SimBreakpoint, StopsBeforeTheNthStartOfItsLineAndEveryLaterOne) {
    struct TCase {
        std::uint64_t HitCount;
        TSimStop Stop;
        std::int16_t A, B;  // at the stop: B=B+A not yet run this time
        std::int64_t Time;  // the N-th B=B+A starts at 2N - 1 ms
    };
    const TCase cases[] = {
        {0, TSimStop::Break, 1, 0, 1}, // a count of 0 is 1
        {1, TSimStop::Break, 1, 0, 1},
        {2, TSimStop::Break, 2, 1, 3},
        {5, TSimStop::Break, 5, 10, 9},
        {6, TSimStop::End, 6, 15, 12}, // the line starts five times only
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.HitCount);
        TSimulator sim = CountingLoop();
        ASSERT_TRUE(sim.SetBreakpoint(BodyLine, c.HitCount));
        EXPECT_EQ(sim.RunUntil(100000), c.Stop);
        EXPECT_EQ(sim.Variable(0), c.A);
        EXPECT_EQ(sim.Variable(1), c.B);
        EXPECT_EQ(sim.TimeMs(), c.Time);
        if (c.Stop != TSimStop::Break)
            continue;
        EXPECT_EQ(sim.Starts(BodyLine), std::max<std::uint64_t>(c.HitCount, 1) - 1);
        EXPECT_EQ(sim.NextLine(), BodyLine);
        EXPECT_EQ(sim.CurrentLine(), c.A == 1 ? ForLine : NextLine);
        EXPECT_FALSE(sim.Finished());
    }
}

TEST(SimBreakpoint, GoesOnPastTheStopAndStopsAgainTheNextTime) {
    TSimulator sim = CountingLoop();
    sim.SetBreakpoint(BodyLine, 4);
    sim.SetBreakpoint(EndLine);
    EXPECT_EQ(sim.RunUntil(100000), TSimStop::Break);
    EXPECT_EQ(sim.Variable(0), 4);
    // Going on starts the statement it stopped before.
    EXPECT_EQ(sim.RunUntil(100000), TSimStop::Break);
    EXPECT_EQ(sim.Variable(0), 5);
    EXPECT_EQ(sim.Starts(BodyLine), 4u);
    EXPECT_EQ(sim.RunUntil(100000), TSimStop::Break);
    EXPECT_EQ(sim.NextLine(), EndLine);
    EXPECT_EQ(sim.Variable(1), 15);
    EXPECT_EQ(sim.RunUntil(100000), TSimStop::End);

    // A step at a breakpoint runs its statement; a step never stops at one.
    sim.Reset();
    sim.SetBreakpoint(BodyLine, 1);
    EXPECT_EQ(sim.RunUntil(100000), TSimStop::Break);
    const std::uint64_t steps = sim.Steps();
    EXPECT_EQ(sim.Step(), TSimStop::None);
    EXPECT_EQ(sim.Steps(), steps + 1);
    EXPECT_EQ(sim.Variable(1), 1);
    EXPECT_EQ(sim.Step(), TSimStop::None); // NEXT
    EXPECT_EQ(sim.Step(), TSimStop::None); // B=B+A again, not stopped
    EXPECT_EQ(sim.Variable(1), 3);

    // Cleared, the run goes to its end; the limits still come first.
    sim.Reset();
    sim.ClearBreakpoint(BodyLine);
    EXPECT_TRUE(sim.Breakpoints() == (std::vector<std::pair<std::size_t, std::uint64_t>>{
                                         {EndLine, 1}}));
    sim.ClearBreakpoints();
    EXPECT_TRUE(sim.Breakpoints().empty());
    EXPECT_EQ(sim.RunUntil(100000), TSimStop::End);
    sim.Reset();
    sim.SetBreakpoint(BodyLine, 3);
    EXPECT_EQ(sim.RunUntil(5), TSimStop::Time); // the 3rd start is at 5 ms
    EXPECT_EQ(sim.RunUntil(100000, 0), TSimStop::Steps);
    EXPECT_EQ(sim.RunUntil(100000), TSimStop::Break);
    EXPECT_EQ(sim.TimeMs(), 5);
}

TEST(SimBreakpoint, RunToHereStopsOnceAtTheLineWhateverItsCount) {
    TSimulator sim = Simulator({"FOR A=1 TO 3", "REM L1", "B=B+A", "NEXT A", "END"});
    // Comment lines and lines past the end never start.
    EXPECT_FALSE(sim.RunToLine(2));
    EXPECT_FALSE(sim.SetBreakpoint(2));
    EXPECT_FALSE(sim.SetBreakpoint(99));
    EXPECT_EQ(sim.RunToTarget(), TSimulator::NoLine);
    EXPECT_TRUE(sim.Breakpoints().empty());

    ASSERT_TRUE(sim.RunToLine(4)); // NEXT A
    EXPECT_EQ(sim.RunUntil(100000), TSimStop::Break);
    EXPECT_EQ(sim.NextLine(), 4u);
    EXPECT_EQ(sim.Variable(1), 1);
    EXPECT_EQ(sim.RunToTarget(), TSimulator::NoLine);
    // Forgotten once reached. A hit count counts every start of the line,
    // those before the breakpoint was set too.
    sim.SetBreakpoint(4, 3);
    EXPECT_EQ(sim.RunUntil(100000), TSimStop::Break);
    EXPECT_EQ(sim.Variable(0), 3);
    EXPECT_EQ(sim.Starts(4), 2u);
    sim.ClearBreakpoints();
    // Run to a line the program never reaches again: it runs to its end.
    sim.RunToLine(1);
    EXPECT_EQ(sim.RunUntil(100000), TSimStop::End);
}

TEST(SimBreakpoint, KeptByResetAndCopiesWithTheCountsOfTheirRun) {
    TSimulator sim = CountingLoop();
    sim.SetBreakpoint(BodyLine, 2);
    EXPECT_EQ(sim.RunUntil(100000), TSimStop::Break);
    TSimulator copy = sim;
    EXPECT_EQ(copy.RunUntil(100000), TSimStop::Break); // the 3rd start
    EXPECT_EQ(copy.Variable(0), 3);
    EXPECT_EQ(sim.Variable(0), 2);
    sim.Reset();
    EXPECT_EQ(sim.Starts(BodyLine), 0u);
    EXPECT_EQ(sim.RunUntil(100000), TSimStop::Break);
    EXPECT_EQ(sim.Variable(0), 2);
}

TEST(SimDebug, OpenLoopsAndCallsReadAsAStack) {
    // 20 FOR I, 30 GOSUB 70, 40 NEXT I, 50 END, 60 REM S1, 70 FOR J,
    // 80 WAIT 1, 90 NEXT J, 100 RETURN.
    TSimulator sim = Simulator({"FOR I=1 TO 3", "GOSUB 70", "NEXT I", "END", "REM S1",
                                "FOR J=2 TO 4", "WAIT 1", "NEXT J", "RETURN"});
    EXPECT_TRUE(sim.OpenLoops().empty());
    EXPECT_TRUE(sim.OpenCalls().empty());
    sim.SetBreakpoint(7, 2); // WAIT 1, the second time
    ASSERT_EQ(sim.RunUntil(100000), TSimStop::Break);
    const std::vector<TSimulator::TOpenLoop> loops{{1, 'I' - 'A', 3}, {6, 'J' - 'A', 4}};
    EXPECT_EQ(sim.OpenLoops(), loops);
    const std::vector<TSimulator::TOpenCall> calls{{2, 3}};
    EXPECT_EQ(sim.OpenCalls(), calls);
    sim.ClearBreakpoints();
    sim.RunToLine(3); // back from the call
    ASSERT_EQ(sim.RunUntil(100000), TSimStop::Break);
    EXPECT_EQ(sim.OpenLoops(), (std::vector<TSimulator::TOpenLoop>{{1, 'I' - 'A', 3}}));
    EXPECT_TRUE(sim.OpenCalls().empty());

    // A GOSUB on the last line returns past the end.
    TSimulator last = Simulator({"GOTO 50", "B=1", "RETURN", "GOSUB 30"});
    last.SetBreakpoint(3);
    ASSERT_EQ(last.RunUntil(100000), TSimStop::Break);
    EXPECT_EQ(last.OpenCalls(),
              (std::vector<TSimulator::TOpenCall>{{4, TSimulator::NoLine}}));
}

TEST(SimDebug, TheLastStatementsChangesAndAVariableSetByHand) {
    TSimulator sim = Simulator({"A=5", "A=5", "B=A+1", "FOR C=0 TO 1", "NEXT C", "D=0"});
    EXPECT_EQ(sim.VariablesWritten(), 0b1111u);
    sim.Step(); // the header
    EXPECT_EQ(sim.VariablesChanged(), 0u);
    sim.Step();
    EXPECT_EQ(sim.VariablesChanged(), 1u << 0);
    sim.Step(); // A=5 again: no change
    EXPECT_EQ(sim.VariablesChanged(), 0u);
    ASSERT_TRUE(sim.SetVariable(0, 41));
    EXPECT_FALSE(sim.SetVariable(26, 1));
    EXPECT_FALSE(sim.SetVariable(-1, 1));
    sim.Step();
    EXPECT_EQ(sim.Variable(1), 42);
    EXPECT_EQ(sim.VariablesChanged(), 1u << 1);
    sim.Step(); // FOR C=0: its first value counts
    EXPECT_EQ(sim.VariablesChanged(), 1u << 2);
    sim.Step();
    EXPECT_EQ(sim.VariablesChanged(), 1u << 2);
    sim.Step(); // NEXT leaves the loop, C 2
    sim.Step(); // D=0, its first value
    EXPECT_EQ(sim.VariablesChanged(), 1u << 3);
    // A variable set by hand is one the run has set.
    TSimulator fresh = Simulator({"B=A"});
    fresh.SetVariable(25, -3);
    EXPECT_EQ(fresh.VariablesSet(), 1u << 25);
    fresh.RunUntil(100);
    EXPECT_EQ(fresh.Variable(25), -3);
}

namespace {

// A random program of `count` statements (20, 30, ...): motion, waits,
// arithmetic on variables and inputs, lamps, loops, calls and jumps that
// may go anywhere, so some runs end, some fail and most loop.
std::vector<std::string> RandomProgram(std::mt19937& random, int count) {
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    const auto line = [&] { return std::to_string(20 + 10 * pick(count)); };
    const auto var = [&] { return std::string(1, char('A' + pick(4))); };
    const auto input = [&] {
        const char* inputs[] = {"PC0", "PC1", "ADC0", "ADC1", "PINA"};
        return std::string(inputs[pick(5)]);
    };
    std::vector<std::string> lines{"10 REM \"DEDEVAV\""};
    for (int i = 0; i < count; ++i) {
        std::string s;
        switch (pick(14)) {
        case 0: s = "FD " + std::to_string(pick(60)); break;
        case 1: s = "LT " + std::to_string(pick(120)); break;
        case 2: s = "MOTOR " + std::to_string(pick(400) - 200) + "," + std::to_string(pick(400) - 200); break;
        case 3: s = "WAIT " + std::to_string(pick(20)); break;
        case 4: s = var() + "=" + var() + "+" + input(); break;
        case 5: s = var() + "=" + var() + "*3-" + std::to_string(pick(9)); break;
        case 6: s = "IF " + input() + ">0 THEN " + line(); break;
        case 7: s = "IF " + var() + "<" + std::to_string(pick(50)) + " THEN " + line(); break;
        case 8: s = "FOR " + var() + "=1 TO " + std::to_string(pick(4)); break;
        case 9: s = "NEXT"; break;
        case 10: s = "GOSUB " + line(); break;
        case 11: s = "RETURN"; break;
        case 12: s = "LED " + std::to_string(pick(8)); break;
        default: s = "GOTO " + line(); break;
        }
        lines.push_back(std::to_string(20 + 10 * i) + " REM \"" + s + "\"");
    }
    return lines;
}

// A walled box with a bumper on PC0 and a floor sensor on ADC0.
std::shared_ptr<const TSimWorld> WalledBox() {
    TScene scene;
    scene.Walls.push_back(TSceneWall{{{-300, -300}, {300, -300}, {300, 300}, {-300, 300}, {-300, -300}}, 10});
    scene.Lines.push_back(TSceneLine{{{-200, 0}, {200, 0}}, 40, TSceneColour{0, 0, 0}});
    TSceneSensor bumper;
    bumper.Input = "PC0";
    TSceneSensor floor;
    floor.Input = "ADC0";
    floor.Kind = TSceneSensorKind::Floor;
    floor.AtMm = {-12, 40};
    scene.Robot.Sensors = {bumper, floor};
    return std::make_shared<const TSimWorld>(scene);
}

// The same run, bit for bit, in what a pupil sees and what goes on next.
::testing::AssertionResult SameRun(const TSimulator& a, const TSimulator& b) {
    const TSimPose pa = a.Pose(), pb = b.Pose();
    std::string diff;
    const auto check = [&diff](bool same, const char* what) {
        if (!same)
            diff += std::string(" ") + what;
    };
    check(a.TimeMs() == b.TimeMs(), "time");
    check(a.Steps() == b.Steps(), "steps");
    check(a.CurrentLine() == b.CurrentLine(), "line");
    check(a.NextLine() == b.NextLine(), "next line");
    check(pa.XMm == pb.XMm && pa.YMm == pb.YMm && pa.HeadingDeg == pb.HeadingDeg, "pose");
    check(a.Wheels() == b.Wheels(), "wheels");
    check(a.VariablesSet() == b.VariablesSet(), "variables set");
    for (int v = 0; v < int(SimVariableCount); ++v)
        check(a.Variable(v) == b.Variable(v), "variable");
    check(a.LedValue() == b.LedValue(), "lamps");
    check(a.Inputs() == b.Inputs(), "inputs");
    check(a.FinishReason() == b.FinishReason(), "finish");
    check(a.Bumps() == b.Bumps(), "bumps");
    check(a.OpenLoops() == b.OpenLoops(), "loops");
    check(a.OpenCalls() == b.OpenCalls(), "calls");
    check(a.StoppedAtBreak() == b.StoppedAtBreak(), "paused at a breakpoint");
    for (std::size_t line = 0; line < a.Lines().size(); ++line)
        check(a.Starts(line) == b.Starts(line), "starts");
    if (diff.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "differ in" << diff << " at " << a.TimeMs() << " / "
                                         << b.TimeMs() << " ms";
}

// One thing the pupil or the window does to a run.
struct TAction {
    enum class TKind { Run, Step, Inputs, Variable, Breakpoint } Kind;
    std::int64_t ForMs = 0;
    std::uint64_t MaxSteps = 0;
    TSimInputs Inputs;
    int Index = 0;
    std::int16_t Value = 0;
};

std::vector<TAction> RandomActions(std::mt19937& random, std::size_t lines, int count) {
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    std::vector<TAction> actions;
    for (int i = 0; i < count; ++i) {
        TAction a{};
        const int kind = pick(20);
        if (kind < 12) {
            a.Kind = TAction::TKind::Run;
            a.ForMs = pick(4) == 0 ? 0 : pick(400);
            a.MaxSteps = pick(3) == 0 ? std::uint64_t(pick(30)) : 4096;
        } else if (kind < 15) {
            a.Kind = TAction::TKind::Step;
        } else if (kind < 18) {
            a.Kind = TAction::TKind::Inputs;
            a.Inputs.Pc[1] = std::int16_t(pick(2));
            a.Inputs.Adc[1] = std::int16_t(pick(1024));
            a.Inputs.Pin[0] = std::int16_t(pick(3));
        } else if (kind < 19) {
            a.Kind = TAction::TKind::Variable;
            a.Index = pick(4);
            a.Value = std::int16_t(pick(100) - 50);
        } else {
            a.Kind = TAction::TKind::Breakpoint;
            a.Index = pick(int(lines));
            a.MaxSteps = std::uint64_t(pick(4));
        }
        actions.push_back(a);
    }
    return actions;
}

// Does it to the timeline; what a run or step returned, None for the rest.
TSimStop Apply(TSimTimeline& timeline, const TAction& a) {
    switch (a.Kind) {
    case TAction::TKind::Run:
        return timeline.RunUntil(timeline.Live().TimeMs() + a.ForMs, a.MaxSteps);
    case TAction::TKind::Step:
        return timeline.Step();
    case TAction::TKind::Inputs:
        timeline.SetInputs(a.Inputs);
        break;
    case TAction::TKind::Variable:
        timeline.SetVariable(a.Index, a.Value);
        break;
    case TAction::TKind::Breakpoint:
        if (a.MaxSteps == 0)
            timeline.Live().ClearBreakpoint(std::size_t(a.Index));
        else
            timeline.Live().SetBreakpoint(std::size_t(a.Index), a.MaxSteps);
        break;
    }
    return TSimStop::None;
}

} // namespace

// The property the window's timeline rests on: over random programs, on the
// bare floor and in a walled box with sensors, driven in random slices and
// steps, with inputs and variables changed by hand and breakpoints that
// stop it, the state the timeline gives back for any moment where the run
// stopped is the run's own, bit for bit; at any moment between two stops it
// is on the way from one to the other; and continuing from a moment, then
// doing the same things again, gives the same run again.
TEST(SimTimeline, GivesBackTheRunAtAnyMomentAndContinuesFromThere) {
    std::mt19937 random(20261213);
    TSimTimeline::TLimits limits;
    limits.EveryMs = 300;
    limits.EverySteps = 40;
    limits.EveryEntries = 6;
    limits.MaxSnapshots = 8; // thinned many times over
    int stopsChecked = 0, breaks = 0;
    for (int program = 0; program < 200; ++program) {
        SCOPED_TRACE(program);
        const std::vector<std::string> lines = RandomProgram(random, 6 + int(random() % 20));
        TSimulator start(ReadSimListing(lines));
        if (program % 2 == 1)
            start.SetWorld(WalledBox());
        const std::vector<TAction> actions = RandomActions(random, lines.size(), 120);

        TSimTimeline timeline(start, limits);
        // The run after each action: a moment where it stopped.
        std::vector<TSimulator> stops{timeline.Live()};
        for (const TAction& a : actions) {
            if (Apply(timeline, a) == TSimStop::Break)
                ++breaks;
            stops.push_back(timeline.Live());
        }
        ASSERT_LE(timeline.SnapshotCount(), limits.MaxSnapshots);
        for (std::size_t i = 0; i < stops.size(); ++i) {
            // The last stop at its time is the state at that time.
            if (i + 1 < stops.size() && stops[i + 1].TimeMs() == stops[i].TimeMs())
                continue;
            ASSERT_TRUE(SameRun(timeline.StateAt(stops[i].TimeMs()), stops[i])) << "stop " << i;
            ++stopsChecked;
            // Between this stop and the next: the clock at the moment, the
            // statements between theirs.
            if (i + 1 < stops.size() && stops[i + 1].TimeMs() > stops[i].TimeMs() + 1) {
                const std::int64_t t = stops[i].TimeMs() + 1 +
                                       std::int64_t(random() % std::uint64_t(
                                           stops[i + 1].TimeMs() - stops[i].TimeMs() - 1));
                const TSimulator between = timeline.StateAt(t);
                EXPECT_EQ(between.TimeMs(), t);
                EXPECT_GE(between.Steps(), stops[i].Steps());
                EXPECT_LE(between.Steps(), stops[i + 1].Steps());
            }
        }

        // Continue from a moment where it stopped, and do what came after
        // it again: the same run.
        std::size_t from = random() % stops.size();
        while (from + 1 < stops.size() && stops[from + 1].TimeMs() == stops[from].TimeMs())
            ++from;
        timeline.Live().ClearBreakpoints();
        for (const auto& [line, hitCount] : stops[from].Breakpoints())
            timeline.Live().SetBreakpoint(line, hitCount);
        timeline.ContinueFrom(stops[from].TimeMs());
        ASSERT_TRUE(SameRun(timeline.Live(), stops[from]));
        for (std::size_t i = from; i < actions.size(); ++i) {
            Apply(timeline, actions[i]);
            ASSERT_TRUE(SameRun(timeline.Live(), stops[i + 1])) << "again, action " << i;
        }
    }
    EXPECT_GT(stopsChecked, 3000) << breaks;
    EXPECT_GT(breaks, 100);
}

TEST(SimTimeline, ContinuesWithTheHitCountsOfTheMomentAndTheInputsOfThen) {
    // 20 A=A+1, 30 B=PC1, 40 WAIT 1, 50 GOTO 20: a round of 14 ms, A=A+1
    // at 0, 14, 28, 42, 56 ms, B=PC1 1 ms later.
    TSimulator sim = Simulator({"A=A+1", "B=PC1", "WAIT 1", "GOTO 20"});
    TSimTimeline timeline(sim);
    timeline.RunUntil(50);
    TSimInputs inputs;
    inputs.Pc[1] = 1;
    timeline.SetInputs(inputs);
    timeline.RunUntil(100);
    EXPECT_EQ(timeline.Live().Variable(1), 1);
    ASSERT_EQ(timeline.InputChanges().size(), 1u);
    EXPECT_EQ(timeline.InputChanges()[0].first, 50);
    EXPECT_EQ(timeline.StateAt(49).Variable(1), 0);
    EXPECT_EQ(timeline.StateAt(60).Variable(1), 1);

    // Back to 30 ms, where line 20 had started three times: a breakpoint on
    // its 5th start stops the continued run at 56 ms. The change of PC1 at
    // 50 ms came after and is dropped.
    timeline.Live().SetBreakpoint(1, 5);
    timeline.ContinueFrom(30);
    EXPECT_EQ(timeline.EndMs(), 30);
    EXPECT_EQ(timeline.Live().Starts(1), 3u);
    EXPECT_TRUE(timeline.InputChanges().empty());
    EXPECT_EQ(timeline.RunUntil(1000), TSimStop::Break);
    EXPECT_EQ(timeline.Live().TimeMs(), 56);
    EXPECT_EQ(timeline.Live().Variable(0), 4);
    EXPECT_EQ(timeline.Live().Variable(1), 0);
    EXPECT_EQ(timeline.StateAt(1000).TimeMs(), 56);
    EXPECT_EQ(timeline.Live().Inputs().Pc[1], 0);
    // A state handed out neither stops nor keeps the live run's breakpoints.
    TSimulator handed = timeline.StateAt(20);
    EXPECT_TRUE(handed.Breakpoints().empty());
    EXPECT_EQ(handed.RunUntil(1000), TSimStop::Time);
}

// A run at full speed writes down entries without end: past MaxEntries the
// older half goes, and what is kept is given back bit for bit; a moment
// before the kept part gives its first state.
TEST(SimTimeline, ForgetsTheOldestPartPastItsEntriesAndKeepsTheRest) {
    TSimTimeline::TLimits limits;
    limits.EveryMs = 1'000'000;
    limits.EverySteps = 1'000'000;
    limits.EveryEntries = 7;
    limits.MaxEntries = 40;
    TSimTimeline timeline(Simulator({"A=A+1", "B=PC1", "MOTOR 100,200", "WAIT 1", "GOTO 20"}),
                          limits);
    std::vector<TSimulator> stops;
    for (int i = 0; i < 300; ++i) {
        timeline.RunUntil(timeline.EndMs() + 13);
        if (i % 25 == 0) {
            TSimInputs inputs = timeline.Live().Inputs();
            inputs.Pc[1] = std::int16_t(1 - inputs.Pc[1]);
            timeline.SetInputs(inputs);
        }
        stops.push_back(timeline.Live());
        ASSERT_LE(timeline.EntryCount(), limits.MaxEntries);
    }
    const std::int64_t start = timeline.StartMs();
    EXPECT_GT(start, stops[200].TimeMs());
    EXPECT_LT(start, stops.back().TimeMs());
    for (const TSimulator& stop : stops) {
        if (stop.TimeMs() >= start) {
            ASSERT_TRUE(SameRun(timeline.StateAt(stop.TimeMs()), stop)) << stop.TimeMs();
        }
    }
    EXPECT_EQ(timeline.StateAt(0).TimeMs(), start);
    timeline.ContinueFrom(0);
    EXPECT_EQ(timeline.EndMs(), start);
    EXPECT_EQ(timeline.EntryCount(), 0u);
}
