#pragma once

// One run of the preview as the simulation window drives it: the simulator,
// the trail the robot leaves on the floor, and the pacing that keeps every
// frame short whatever the program does. A frame runs the robot's clock on
// in slices, each a call of RunUntil with what is left of the frame's
// statement budget, and looks at the wall clock between slices; a program
// that loops for ever, even one whose statements take no time, ends the
// frame when its budget or its time is spent. No Qt here, so a frame's cost
// is measured and tested without a window.

#include "sim/SimWorld.h"
#include "sim/Simulator.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct TTrailPoint {
    double XMm = 0;
    double YMm = 0;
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
    bool Loaded() const { return Simulator != nullptr; }
    // Only when Loaded().
    TSimulator& Sim() { return *Simulator; }
    const TSimulator& Sim() const { return *Simulator; }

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
    void Listen();
    void AddTrailPoint();
    // The trail back to its first point, where the robot is now.
    void RestartTrail();

    std::unique_ptr<TSimulator> Simulator;
    std::shared_ptr<const TSimWorld> WorldValue;
    std::vector<TTrailPoint> TrailPoints;
    std::uint64_t TrailVersionValue = 0;
    std::uint32_t ProgramVariables = 0;
};
