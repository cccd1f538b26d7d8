// Statements a second of the simulator run headless, flat out: a tight
// counting loop, nested loops with a condition, and a loop that keeps the
// wheels turning so every statement moves the robot along an arc. Then a
// long program that jumps a lot, read and run from its listing lines: its
// cost must grow with the program, not with its square. Last a bumper
// program in a maze of 5,041 walls against the same scene without them.
// Then the debugger: a run with breakpoints against the same run without,
// and the worst seek of the timeline over a 10-minute run of 10,000 blocks.

#include "sim/SimListing.h"
#include "sim/SimTimeline.h"
#include "sim/SimWorld.h"
#include "sim/Simulator.h"

#include <benchmark/benchmark.h>

#include <array>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

TSimulator Make(const std::vector<std::string>& statements) {
    std::vector<std::string> lines{"10 REM \"DEDEVAV\""};
    int number = 20;
    for (const std::string& statement : statements) {
        lines.push_back(std::to_string(number) + " REM \"" + statement + "\"");
        number += 10;
    }
    return TSimulator(ReadSimListing(lines));
}

void RunSteps(benchmark::State& state, TSimulator sim) {
    constexpr std::uint64_t Batch = 1'000'000;
    std::uint64_t steps = 0;
    for (auto _ : state) {
        if (sim.Finished())
            sim.Reset();
        const std::uint64_t before = sim.Steps();
        sim.RunUntil(std::numeric_limits<std::int64_t>::max(), Batch);
        steps += sim.Steps() - before;
    }
    state.SetItemsProcessed(std::int64_t(steps));
    state.counters["statements_per_s"] =
        benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
}

// 20 A=A+1, 30 GOTO 20.
void BM_TightLoop(benchmark::State& state) {
    RunSteps(state, Make({"A=A+1", "GOTO 20"}));
}
BENCHMARK(BM_TightLoop)->Unit(benchmark::kMillisecond);

// Two nested FOR loops around an IF and arithmetic, run again and again.
void BM_NestedLoops(benchmark::State& state) {
    RunSteps(state, Make({"FOR I=1 TO 100", "FOR J=1 TO 100", "K=(I*J) MOD 7", "IF K=3 THEN 70",
                          "C=C+1", "NEXT J", "NEXT I", "GOTO 20"}));
}
BENCHMARK(BM_NestedLoops)->Unit(benchmark::kMillisecond);

// The wheels run on an arc while the loop counts: every statement's time
// moves the robot.
void BM_LoopWhileDriving(benchmark::State& state) {
    RunSteps(state, Make({"MOTOR 200,120", "A=A+1", "GOTO 30"}));
}
BENCHMARK(BM_LoopWhileDriving)->Unit(benchmark::kMillisecond);

// A chain of labels and jumps over `blocks` blocks, as the compile lists
// it: each label's comment line, then a jump to the label of the block that
// runs next. The run visits them from both ends towards the middle (1, n, 2,
// n - 1, ...), so every jump crosses much of the program, and then ends.
std::vector<std::string> JumpChain(std::int64_t blocks) {
    const std::int64_t labels = blocks / 2;
    // The k-th label run: from the front for even k, from the back for odd.
    const auto labelOfTurn = [labels](std::int64_t k) {
        return k % 2 == 0 ? k / 2 : labels - 1 - k / 2;
    };
    std::vector<std::int64_t> turnOfLabel(std::size_t(labels), 0);
    for (std::int64_t k = 0; k < labels; ++k)
        turnOfLabel[std::size_t(labelOfTurn(k))] = k;
    // Line numbers: the header 10, label j at 20 + 20 j, its jump 10 after.
    const auto labelLine = [](std::int64_t j) { return 20 + 20 * j; };
    std::vector<std::string> lines{"10 REM \"DEDEVAV\""};
    for (std::int64_t j = 0; j < labels; ++j) {
        lines.push_back(std::to_string(labelLine(j)) + " REM \"REM L" + std::to_string(j) + "\"");
        const std::int64_t next = turnOfLabel[std::size_t(j)] + 1;
        const std::string jump =
            next < labels ? "GOTO " + std::to_string(labelLine(labelOfTurn(next))) : "END";
        lines.push_back(std::to_string(labelLine(j) + 10) + " REM \"" + jump + "\"");
    }
    return lines;
}

// Reading the lines, the simulator's load and the run of every jump to the
// END: what `simulate` does with the listing.
void BM_JumpChain(benchmark::State& state) {
    const std::vector<std::string> lines = JumpChain(state.range(0));
    for (auto _ : state) {
        TSimulator sim(ReadSimListing(lines));
        const TSimStop stop = sim.RunUntil(std::numeric_limits<std::int64_t>::max());
        if (stop != TSimStop::End)
            state.SkipWithError("the chain did not reach its END");
        benchmark::DoNotOptimize(sim.Steps());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_JumpChain)->Arg(10'000)->Arg(20'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

// The load and a reset alone (F6 and 复位 in the window) of 100,000 blocks.
void BM_LoadAndReset(benchmark::State& state) {
    const std::vector<std::string> lines = JumpChain(state.range(0));
    for (auto _ : state) {
        TSimulator sim(ReadSimListing(lines));
        sim.Reset();
        benchmark::DoNotOptimize(sim.Lines().size());
    }
}
BENCHMARK(BM_LoadAndReset)->Arg(100'000)->Unit(benchmark::kMillisecond);

// A maze of 70 x 70 cells of 300 mm, carved from a full grid by a
// depth-first walk with fixed random choices: 5,041 wall pieces. The robot
// (a bumper ahead) starts in the middle cell.
TScene MazeScene(bool walls) {
    constexpr int N = 70;
    constexpr double Side = 300;
    // open[0] the wall below cell (x, y) is gone, open[1] the wall to its left.
    std::vector<std::array<bool, 2>> open(std::size_t((N + 1) * (N + 1)), {false, false});
    std::vector<bool> seen(std::size_t(N * N), false);
    std::uint64_t state = 27;
    const auto random = [&](int n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return int((state >> 33) % std::uint64_t(n));
    };
    std::vector<std::pair<int, int>> stack{{0, 0}};
    seen[0] = true;
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        std::pair<int, int> next[4];
        int count = 0;
        const std::pair<int, int> steps[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& [dx, dy] : steps) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < N && ny < N && !seen[std::size_t(ny * N + nx)])
                next[count++] = {nx, ny};
        }
        if (count == 0) {
            stack.pop_back();
            continue;
        }
        const auto [nx, ny] = next[random(count)];
        if (nx != x)
            open[std::size_t(std::max(x, nx) + (N + 1) * y)][1] = true;
        else
            open[std::size_t(x + (N + 1) * std::max(y, ny))][0] = true;
        seen[std::size_t(ny * N + nx)] = true;
        stack.emplace_back(nx, ny);
    }
    TScene scene;
    scene.Floor.RectMm = TSceneRect{0, 0, N * Side, N * Side};
    if (walls) {
        for (int y = 0; y <= N; ++y) {
            for (int x = 0; x <= N; ++x) {
                const auto& o = open[std::size_t(x + (N + 1) * y)];
                if (x < N && !o[0])
                    scene.Walls.push_back(
                        TSceneWall{{{x * Side, y * Side}, {(x + 1) * Side, y * Side}}, 10});
                if (y < N && !o[1])
                    scene.Walls.push_back(
                        TSceneWall{{{x * Side, y * Side}, {x * Side, (y + 1) * Side}}, 10});
            }
        }
    }
    scene.Robot.AtMm = {N / 2 * Side + Side / 2, N / 2 * Side + Side / 2};
    scene.Robot.HeadingDeg = 17;
    TSceneSensor bumper;
    bumper.Input = "PC0";
    bumper.Kind = TSceneSensorKind::Bumper;
    bumper.AtMm = {0, 60};
    scene.Robot.Sensors = {bumper};
    return scene;
}

// Forward until the bumper reads or a while has passed, back a little and
// turn, for 10 simulated minutes: range 1 the maze, range 0 the same scene
// without its walls, range -1 the bare floor (no world, the bumper unread).
void BM_BumperInMaze(benchmark::State& state) {
    const TScene scene = MazeScene(state.range(0) == 1);
    if (state.range(0) == 1 && scene.Walls.size() < 5000)
        state.SkipWithError("the maze has too few walls");
    TSimulator sim = Make({"MOTOR 200,200", "IF PC0=1 THEN 60", "A=A+1", "IF A<300 THEN 30",
                           "BK 10", "RT 37", "A=0", "GOTO 20"});
    if (state.range(0) >= 0)
        sim.SetWorld(std::make_shared<const TSimWorld>(scene));
    std::uint64_t steps = 0;
    for (auto _ : state) {
        sim.Reset();
        sim.RunUntil(600'000);
        steps += sim.Steps();
    }
    state.counters["bumps"] = double(sim.Bumps());
    state.counters["statements_per_s"] =
        benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BumperInMaze)->Arg(-1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The nested loops of BM_NestedLoops with breakpoints that never stop the
// run: range 0 none; 1 one on a line that never runs (the jump over it
// skips it) and one on END; 2 those and breakpoints on the three lines of
// the inner loop with a count the run never reaches, so the busiest
// statements each ask whether this is their start to stop at.
void BM_Breakpoints(benchmark::State& state) {
    TSimulator sim = Make({"FOR I=1 TO 100", "FOR J=1 TO 100", "K=(I*J) MOD 7", "IF K=3 THEN 70",
                           "C=C+1", "NEXT J", "NEXT I", "GOTO 20", "END"});
    constexpr std::uint64_t Never = std::numeric_limits<std::uint64_t>::max();
    if (state.range(0) >= 1) {
        sim.SetBreakpoint(9); // END, after the GOTO that loops for ever
    }
    if (state.range(0) >= 2) {
        sim.SetBreakpoint(3, Never);
        sim.SetBreakpoint(4, Never);
        sim.SetBreakpoint(6, Never);
    }
    RunSteps(state, sim);
}
BENCHMARK(BM_Breakpoints)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// 10,000 blocks as the window runs them: a forever loop round groups of a
// counting loop that drives, turns, lights a lamp, adds and tests. With the
// statement time 0 (range 0) only the motions move the clock, so ten
// minutes hold many more statements than at 1 ms (range 1).
std::vector<std::string> LongProgram() {
    std::vector<std::string> statements;
    while (statements.size() + 10 <= 10'000) {
        const std::string next = std::to_string(20 + 10 * (statements.size() + 9));
        statements.insert(statements.end(),
                          {"FOR I=1 TO 20", "A=A+I*3", "IF A MOD 5=0 THEN " + next, "B=B+1",
                           "C=(A+B) MOD 7", "LED C", "NEXT I", "FD 2", "LT 1", "D=D+1"});
    }
    statements.push_back("GOTO 20");
    return statements;
}

// A 10-minute run recorded as the window records it (frames of 20 ms of
// the robot's time and at most 4,096 statements, a switch changed every
// second), then a seek to the moment just before the snapshot that is
// furthest in statements from the one before it: the longest replay.
void BM_TimelineWorstSeek(benchmark::State& state) {
    TSimSettings settings;
    settings.StatementMs = int(state.range(0));
    std::vector<std::string> lines{"10 REM \"DEDEVAV\""};
    int number = 20;
    for (const std::string& statement : LongProgram()) {
        lines.push_back(std::to_string(number) + " REM \"" + statement + "\"");
        number += 10;
    }
    TSimTimeline timeline(TSimulator(ReadSimListing(lines), settings));
    std::int64_t nextSwitch = 1000;
    while (timeline.EndMs() < 600'000 && !timeline.Live().Finished()) {
        timeline.RunUntil(timeline.EndMs() + 20, 4096);
        if (timeline.EndMs() >= nextSwitch) {
            TSimInputs inputs = timeline.Live().Inputs();
            inputs.Pc[0] = std::int16_t(1 - inputs.Pc[0]);
            timeline.SetInputs(inputs);
            nextSwitch += 1000;
        }
    }
    // The furthest replay: by statements between neighbouring snapshots.
    const std::vector<std::int64_t> times = timeline.SnapshotTimesMs();
    std::int64_t worst = 0;
    std::uint64_t worstSteps = 0;
    for (std::size_t i = 1; i < times.size(); ++i) {
        if (times[i] - 1 <= times[i - 1])
            continue;
        const std::uint64_t steps =
            timeline.StateAt(times[i] - 1).Steps() - timeline.StateAt(times[i - 1]).Steps();
        if (steps > worstSteps) {
            worstSteps = steps;
            worst = times[i] - 1;
        }
    }
    for (auto _ : state) {
        const TSimulator at = timeline.StateAt(worst);
        benchmark::DoNotOptimize(at.Steps());
    }
    state.counters["run_steps"] = double(timeline.Live().Steps());
    state.counters["snapshots"] = double(timeline.SnapshotCount());
    state.counters["replayed_steps"] = double(worstSteps);
}
BENCHMARK(BM_TimelineWorstSeek)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
