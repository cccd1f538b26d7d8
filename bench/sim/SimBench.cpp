// Statements a second of the simulator run headless, flat out: a tight
// counting loop, nested loops with a condition, and a loop that keeps the
// wheels turning so every statement moves the robot along an arc.

#include "sim/SimListing.h"
#include "sim/Simulator.h"

#include <benchmark/benchmark.h>

#include <limits>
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

} // namespace
