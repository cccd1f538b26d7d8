// A bounded run of any listing: the input's front is the listing's text, its
// end chooses the settings (through the settings reader, as --set gives
// them), the pupil's inputs, a statement budget and how the run is cut up
// (one RunUntil, slices of RunUntil, or Step after Step).
//
// Properties:
//   - the run ends within its statement budget;
//   - the clock never goes back, a RunUntil that returns "time" stands at
//     the time asked for, and one that returns "steps" ran all it was given;
//   - once finished, nothing changes any more;
//   - the pose is finite with its heading in [0, 360), the wheels within
//     -255..255, and every line named (current, fault, events) exists;
//   - after Reset the same calls give the same end, bit for bit.

#include "FuzzFail.h"

#include "sim/SimListing.h"
#include "sim/Simulator.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr std::size_t MaxInput = 8192;
constexpr std::uint64_t MaxStatements = 4000;

enum class TCutting : std::uint8_t { Whole, Slices, Steps };

struct TPlan {
    TCutting Cutting = TCutting::Whole;
    std::uint64_t Budget = 1;
    std::int64_t SliceMs = 1;
};

struct TEnd {
    TSimStop Stop;
    std::uint64_t Steps;
    std::int64_t TimeMs;
    std::size_t Line;
    TSimFault Fault;
    double X, Y, Heading;
    std::vector<std::int16_t> Vars;
    std::size_t Events;
};

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void CheckState(const TSimulator& sim) {
    const std::size_t lines = sim.Lines().size();
    const TSimPose pose = sim.Pose();
    FuzzExpect(std::isfinite(pose.XMm) && std::isfinite(pose.YMm), "position is not finite");
    FuzzExpect(pose.HeadingDeg >= 0 && pose.HeadingDeg < 360, "heading outside [0, 360)");
    const TSimWheels wheels = sim.Wheels();
    FuzzExpect(std::abs(wheels.Left) <= 255 && std::abs(wheels.Right) <= 255,
               "wheel speed outside -255..255");
    FuzzExpect(sim.CurrentLine() == TSimulator::NoLine || sim.CurrentLine() < lines,
               "current line outside the listing");
    if (sim.FinishReason() == TSimStop::Error) {
        FuzzExpect(sim.Fault().Code != TSimErrorCode::None, "an error stop without a fault code");
        FuzzExpect(sim.Fault().Line < lines, "fault line outside the listing");
    }
}

// Takes the events since the last call, so that a long run does not look at
// its early ones again.
std::size_t CheckEvents(TSimulator& sim) {
    const std::vector<TSimEvent> events = sim.TakeEvents();
    for (const TSimEvent& e : events) {
        FuzzExpect(e.Line < sim.Lines().size(), "event line outside the listing");
        FuzzExpect(e.TimeMs >= 0, "event before the start");
    }
    return events.size();
}

TEnd Run(TSimulator& sim, const TPlan& plan) {
    std::uint64_t lastSteps = 0;
    std::int64_t lastTime = 0;
    std::int64_t until = 0;
    TSimStop stop = TSimStop::None;
    std::size_t events = 0;
    // A slice may end inside a long statement without running one, so the
    // calls are bounded as well as the statements.
    for (std::uint64_t call = 0; call <= plan.Budget + 2; ++call) {
        const bool wasFinished = sim.Finished();
        const std::uint64_t left = plan.Budget - sim.Steps();
        switch (plan.Cutting) {
        case TCutting::Whole:
            until = std::numeric_limits<std::int64_t>::max() / 4;
            stop = sim.RunUntil(until, left);
            break;
        case TCutting::Slices:
            until = std::max(until, sim.TimeMs()) + plan.SliceMs;
            stop = sim.RunUntil(until, std::min<std::uint64_t>(left, 7));
            break;
        case TCutting::Steps:
            stop = sim.Step();
            break;
        }
        FuzzExpect(sim.Steps() >= lastSteps, "the statement count went back");
        FuzzExpect(sim.TimeMs() >= lastTime, "the clock went back");
        FuzzExpect(sim.Steps() <= plan.Budget, "the run went past its statement budget");
        if (wasFinished)
            FuzzExpect(sim.Steps() == lastSteps && sim.TimeMs() == lastTime,
                       "a finished run went on");
        if (plan.Cutting == TCutting::Steps)
            FuzzExpect(sim.Steps() <= lastSteps + 1, "Step ran more than one statement");
        if (plan.Cutting != TCutting::Steps && stop == TSimStop::Time)
            FuzzExpect(sim.TimeMs() == until, "a run stopped for time is not at that time");
        if (plan.Cutting == TCutting::Slices && stop == TSimStop::Steps)
            FuzzExpect(sim.Steps() - lastSteps == std::min<std::uint64_t>(left, 7),
                       "a run stopped for its statements did not run them all");
        if (plan.Cutting != TCutting::Steps && !sim.Finished())
            FuzzExpect(sim.TimeMs() <= until, "the clock ran past the time asked for");
        FuzzExpect(sim.Finished() == (stop == TSimStop::End || stop == TSimStop::LastLine ||
                                      stop == TSimStop::Error),
                   "the stop reason does not match Finished()");
        CheckState(sim);
        events += CheckEvents(sim);
        lastSteps = sim.Steps();
        lastTime = sim.TimeMs();
        if (sim.Finished() || sim.Steps() >= plan.Budget)
            break;
    }
    FuzzExpect(sim.Finished() || sim.Steps() >= plan.Budget || plan.Cutting == TCutting::Slices ||
                   plan.Cutting == TCutting::Steps,
               "the run stopped early without a reason");
    const TSimPose pose = sim.Pose();
    TEnd end{sim.FinishReason(),
             sim.Steps(),
             sim.TimeMs(),
             sim.CurrentLine(),
             sim.Fault(),
             pose.XMm,
             pose.YMm,
             pose.HeadingDeg,
             {},
             events};
    for (int i = 0; i < int(SimVariableCount); ++i)
        end.Vars.push_back(sim.Variable(i));
    return end;
}

// A setting as the user would type it: an integer, or a decimal with up to
// three places for the others.
void ChooseSetting(FuzzedDataProvider& provider, TSimSettings& settings, std::string_view name) {
    TSimSettingBounds bounds;
    SimSettingBoundsOf(name, bounds);
    std::string text;
    if (bounds.Integer) {
        text =
            std::to_string(provider.ConsumeIntegralInRange<int>(int(bounds.Min), int(bounds.Max)));
    } else {
        const auto thousandths = provider.ConsumeIntegralInRange<std::int64_t>(
            std::int64_t(bounds.Min * 1000), std::int64_t(bounds.Max * 1000));
        text = std::to_string(thousandths / 1000) + "." +
               std::to_string(1000 + thousandths % 1000).substr(1);
    }
    // Out of its range (a wheel base of 0) it keeps its default.
    SetSimSetting(settings, name, text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > MaxInput)
        return 0;
    FuzzedDataProvider provider(data, size);
    TSimSettings settings;
    for (std::string_view name : SimSettingNames())
        ChooseSetting(provider, settings, name);
    TSimInputs inputs;
    for (auto& v : inputs.Pc)
        v = provider.ConsumeIntegral<std::int16_t>();
    inputs.Mic = provider.ConsumeIntegral<std::int16_t>();
    for (auto& v : inputs.Adc)
        v = provider.ConsumeIntegral<std::int16_t>();
    for (auto& v : inputs.Pin)
        v = provider.ConsumeIntegral<std::int16_t>();
    TPlan plan;
    plan.Cutting = TCutting(provider.ConsumeIntegralInRange<int>(0, 2));
    plan.Budget = provider.ConsumeIntegralInRange<std::uint64_t>(1, MaxStatements);
    plan.SliceMs = provider.ConsumeIntegralInRange<std::int64_t>(1, 100000);
    const std::string listing = provider.ConsumeRemainingBytesAsString();

    TSimulator sim(ReadSimListing(SplitListingText(listing)), settings);
    sim.Inputs() = inputs;
    const TEnd first = Run(sim, plan);
    sim.Reset();
    const TEnd second = Run(sim, plan);
    FuzzExpect(first.Stop == second.Stop && first.Steps == second.Steps &&
                   first.TimeMs == second.TimeMs && first.Line == second.Line &&
                   first.Fault.Code == second.Fault.Code && first.Fault.Line == second.Fault.Line &&
                   first.Vars == second.Vars && first.Events == second.Events,
               "the same run after Reset ended elsewhere");
    FuzzExpect(SameBits(first.X, second.X) && SameBits(first.Y, second.Y) &&
                   SameBits(first.Heading, second.Heading),
               "the same run after Reset ended at another pose");
    return 0;
}
