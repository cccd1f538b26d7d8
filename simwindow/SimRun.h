#pragma once

// One run of the preview as the simulation window drives it: the simulator,
// the trail the robot leaves on the floor, and the pacing that keeps every
// frame short whatever the program does. A frame runs the robot's clock on
// in slices, each a call of RunUntil with what is left of the frame's
// statement budget, and looks at the wall clock between slices; a program
// that loops for ever, even one whose statements take no time, ends the
// frame when its budget or its time is spent. No Qt here, so a frame's cost
// is measured and tested without a window.
//
// The run goes through a timeline (sim/SimTimeline.h): every slice, step,
// input changed and variable set by hand is written down, so any moment of
// the run so far can be shown again (SeekTo) and the run continued from
// there (ContinueFrom). While a past moment is shown nothing runs.

#include "sim/SimTimeline.h"
#include "sim/SimWorld.h"
#include "sim/Simulator.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct TTrailPoint {
    double XMm = 0;
    double YMm = 0;
    std::int64_t TimeMs = 0; // the robot's clock when it was there
};

class TSimRun {
public:
    // The longest stretch of the robot's clock one RunUntil covers: the trail
    // follows an arc at least this closely.
    static constexpr std::int64_t SliceMs = 20;
    // Statements a RunUntil may start before the wall clock is looked at.
    static constexpr std::uint64_t StatementChunk = 4096;
    // A point joins the trail once the robot is this far from the last one.
    static constexpr double TrailStepMm = 1.0;
    // Beyond this the trail keeps every other point.
    static constexpr std::size_t MaxTrailPoints = 50'000;

    TSimRun();
    ~TSimRun();
    TSimRun(const TSimRun&) = delete;
    TSimRun& operator=(const TSimRun&) = delete;

    // A new program; the inputs the pupil set stay.
    void Load(std::vector<TSimLine> lines, const TSimSettings& settings);
    bool Loaded() const { return Timeline != nullptr; }
    // The live run, only when Loaded(). Breakpoints and the listener may be
    // set on it; inputs and variables go through SetInputs and SetVariable
    // so that the timeline writes them down (inputs changed on Sim()
    // directly are written down before the run goes on).
    TSimulator& Sim() { return Timeline->Live(); }
    const TSimulator& Sim() const { return Timeline->Live(); }

    // The pupil's switches and sliders from now on (the live run's).
    void SetInputs(const TSimInputs& inputs);
    // A variable given a value by hand (0 = A); false outside A to Z or
    // while a past moment is shown.
    bool SetVariable(int index, std::int16_t value);

    // The timeline: the run so far covers StartMs() (0 unless a very long
    // run made it forget its beginning) to EndMs() of the robot's clock.
    std::int64_t StartMs() const { return Loaded() ? Timeline->StartMs() : 0; }
    std::int64_t EndMs() const { return Loaded() ? Sim().TimeMs() : 0; }
    // Shows the run as it was at `ms` (held to StartMs()..EndMs()); at EndMs() or
    // later the live run is shown again. Nothing runs while a past moment
    // is shown: Advance and Step do nothing.
    void SeekTo(std::int64_t ms);
    bool Seeking() const { return ShownState.has_value(); }
    // The moment shown: SeekTo's, or the live run's clock.
    std::int64_t ShownMs() const { return Seeking() ? ShownAtMs : EndMs(); }
    // The run shown: the live one, or its state at the moment sought.
    const TSimulator& Shown() const { return ShownState ? *ShownState : Sim(); }
    // The live run becomes the run at `ms` and what came after is dropped,
    // the trail's later part too. False when nothing was dropped (`ms` at
    // or past the end).
    bool ContinueFrom(std::int64_t ms);
    // The timeline itself, for looking at what it wrote down.
    const TSimTimeline& History() const { return *Timeline; }

    // Back to the start with these settings; the inputs stay.
    void Reset(const TSimSettings& settings);

    // The world the robot runs in: the floor its sensors read, the walls
    // that stop it, its start. None: the bare floor, the start at (0, 0).
    // Kept for every program loaded after; the run goes back to the start
    // in it.
    void SetWorld(std::shared_ptr<const TSimWorld> world, const TSimSettings& settings);
    const std::shared_ptr<const TSimWorld>& World() const { return WorldValue; }

    // True when the caller's frame time is spent.
    using TOutOfTime = std::function<bool()>;

    // Runs the robot's clock on by `ms`, starting at most `maxSteps`
    // statements, and stops early when `outOfTime` says so. Returns Time when
    // the clock got there, Steps when the budget or the time ran out first,
    // or why the program finished.
    TSimStop Advance(std::int64_t ms, std::uint64_t maxSteps, const TOutOfTime& outOfTime);
    // The statement under way to its end, or the next one, with its trail.
    TSimStop Step();

    const std::vector<TTrailPoint>& Trail() const { return TrailPoints; }
    // The points of the trail drawn at the moment shown: those the robot
    // passed by then (all of them while the live run is shown).
    std::size_t ShownTrailPoints() const;
    // The time of the trail's point nearest (xMm, yMm) within `radiusMm`,
    // the earliest of equally near ones; none when no point is that near.
    std::optional<std::int64_t> TrailTimeNear(double xMm, double yMm, double radiusMm) const;
    // Changes whenever points leave the trail (a load, a reset, a thinning):
    // until then the trail only grows at its end.
    std::uint64_t TrailVersion() const { return TrailVersionValue; }
    // Variables the program reads or sets anywhere, and those set so far, as
    // a bit mask (bit 0 = A).
    std::uint32_t VariablesInUse() const;

    // Called as each statement starts, the simulator's clock at its start
    // (for the plot's record).
    std::function<void(const TSimulator&)> OnStatement;

private:
    // A new timeline from this start (a load, a reset, a new world).
    void Begin(TSimulator start);
    void Listen();
    void AddTrailPoint();
    // The trail back to its first point, where the robot is now.
    void RestartTrail();
    // Inputs set on Sim() directly since the last call go into the timeline.
    void TakeInputs();
    // The first point of the trail the robot passed after `ms`.
    std::size_t FirstTrailPointAfter(std::int64_t ms) const;

    std::unique_ptr<TSimTimeline> Timeline;
    // The live run's inputs as the timeline last wrote them down.
    TSimInputs RecordedInputs;
    std::optional<TSimulator> ShownState;
    std::int64_t ShownAtMs = 0;
    std::size_t ShownPoints = 0;
    std::shared_ptr<const TSimWorld> WorldValue;
    std::vector<TTrailPoint> TrailPoints;
    std::uint64_t TrailVersionValue = 0;
    std::uint32_t ProgramVariables = 0;
};
