#include "simwindow/SimRun.h"

#include "sim/SimStatement.h"

#include <algorithm>
#include <cmath>
#include <limits>

TSimRun::TSimRun() = default;
TSimRun::~TSimRun() = default;

void TSimRun::Load(std::vector<TSimLine> lines, const TSimSettings& settings) {
    const TSimInputs inputs = Simulator ? Simulator->Inputs() : TSimInputs{};
    ProgramVariables = 0;
    for (const TSimLine& line : lines) {
        if (!line.Runs)
            continue;
        const TSimStatement statement = ParseStatement(line.Statement);
        for (const TSimExpression& arg : statement.Args)
            ProgramVariables |= arg.VarsRead;
        const bool setsVar = statement.Kind == TSimStatementKind::Assign ||
                             statement.Kind == TSimStatementKind::For ||
                             (statement.Kind == TSimStatementKind::Next && !statement.AnyLoop);
        if (setsVar)
            ProgramVariables |= 1u << statement.Var;
    }
    Simulator = std::make_unique<TSimulator>(std::move(lines), settings);
    Simulator->Inputs() = inputs;
    if (WorldValue)
        Simulator->SetWorld(WorldValue); // at the scene's start
    Listen();
    RestartTrail();
}

void TSimRun::Reset(const TSimSettings& settings) {
    if (!Simulator)
        return;
    Simulator->Reset(settings);
    RestartTrail();
}

void TSimRun::SetWorld(std::shared_ptr<const TSimWorld> world, const TSimSettings& settings) {
    WorldValue = std::move(world);
    if (!Simulator)
        return;
    Simulator->SetWorld(WorldValue);
    Reset(settings);
}

void TSimRun::RestartTrail() {
    const TSimPose start = Simulator->Pose();
    TrailPoints.assign(1, TTrailPoint{start.XMm, start.YMm});
    ++TrailVersionValue;
}

void TSimRun::Listen() {
    // A statement starts where the wheels may change: its point keeps the
    // trail's corners where they are.
    Simulator->SetStatementListener([this](std::size_t, std::int64_t) {
        AddTrailPoint();
        if (OnStatement)
            OnStatement(*Simulator);
    });
}

void TSimRun::AddTrailPoint() {
    const TSimPose pose = Simulator->Pose();
    const TTrailPoint& last = TrailPoints.back();
    if (std::hypot(pose.XMm - last.XMm, pose.YMm - last.YMm) < TrailStepMm)
        return;
    if (TrailPoints.size() >= MaxTrailPoints) {
        // Every other point, the first and the newest kept: the shape stays.
        std::size_t kept = 1;
        for (std::size_t i = 2; i < TrailPoints.size(); i += 2)
            TrailPoints[kept++] = TrailPoints[i];
        TrailPoints.resize(kept);
        ++TrailVersionValue;
    }
    TrailPoints.push_back(TTrailPoint{pose.XMm, pose.YMm});
}

TSimStop TSimRun::Advance(std::int64_t ms, std::uint64_t maxSteps, const TOutOfTime& outOfTime) {
    TSimulator& sim = *Simulator;
    if (sim.Finished())
        return sim.FinishReason();
    const std::int64_t now = sim.TimeMs();
    const std::int64_t target =
        ms >= std::numeric_limits<std::int64_t>::max() - now ? std::numeric_limits<std::int64_t>::max()
                                                           : now + std::max<std::int64_t>(ms, 0);
    std::uint64_t left = maxSteps;
    for (;;) {
        const std::int64_t sliceEnd = sim.TimeMs() >= target - SliceMs ? target : sim.TimeMs() + SliceMs;
        const std::uint64_t before = sim.Steps();
        const TSimStop stop = sim.RunUntil(sliceEnd, std::min(left, StatementChunk));
        left -= std::min(left, sim.Steps() - before);
        AddTrailPoint();
        if (stop != TSimStop::Time && stop != TSimStop::Steps)
            return stop;
        if (stop == TSimStop::Time && sim.TimeMs() >= target)
            return TSimStop::Time;
        if (left == 0 || (outOfTime && outOfTime()))
            return TSimStop::Steps;
    }
}

TSimStop TSimRun::Step() {
    TSimulator& sim = *Simulator;
    if (sim.Finished())
        return sim.FinishReason();
    // Where the statement ends, from a copy that runs it: the real run then
    // gets there in slices, so an arc leaves an arc on the floor.
    std::int64_t end = 0;
    {
        TSimulator probe = sim;
        probe.SetStatementListener({});
        probe.Step();
        end = probe.TimeMs();
    }
    while (!sim.Finished() && sim.TimeMs() + SliceMs < end) {
        sim.RunUntil(sim.TimeMs() + SliceMs);
        AddTrailPoint();
    }
    const TSimStop stop = sim.Step();
    AddTrailPoint();
    return stop;
}

std::uint32_t TSimRun::VariablesInUse() const {
    return ProgramVariables | (Simulator ? Simulator->VariablesSet() : 0);
}
