/*
 * Drives a simulator through a timeline, so that every slice, step and hand-set input is written
 * down, and builds the robot's trail alongside it. Load, Reset and SetWorld all end in Begin,
 * which makes a fresh timeline, drops any past moment shown, hooks the statement listener again
 * and restarts the trail at the robot's pose. Advance, Step, SeekTo, ContinueFrom and SetVariable
 * call TakeInputs first, so inputs changed directly on Sim() reach the timeline before anything
 * else happens. The trail grows from the statement listener and after each slice, and its version
 * rises whenever points leave it.
 */
#include "simwindow/SimRun.h"

#include "sim/SimStatement.h"

#include <algorithm>
#include <cmath>
#include <limits>

TSimRun::TSimRun() = default;
TSimRun::~TSimRun() = default;

void TSimRun::Load(std::vector<TSimLine> lines, const TSimSettings& settings) {
    // The inputs are read before the old timeline is replaced, so the pupil's switches survive a
    // new program; on the first load they start empty.
    const TSimInputs inputs = Timeline ? Sim().Inputs() : TSimInputs{};
    ProgramVariables = 0;
    for (const TSimLine& line : lines) {
        if (!line.Runs)
            continue;
        const TSimStatement statement = ParseStatement(line.Statement);
        for (const TSimExpression& arg : statement.Args)
            ProgramVariables |= arg.VarsRead;
        // A Next counts as setting its variable only when it is not AnyLoop; for example, Var 2
        // (C) sets bit 0b100 of the mask.
        const bool setsVar = statement.Kind == TSimStatementKind::Assign ||
                             statement.Kind == TSimStatementKind::For ||
                             (statement.Kind == TSimStatementKind::Next && !statement.AnyLoop);
        if (setsVar)
            ProgramVariables |= 1u << statement.Var;
    }
    TSimulator sim(std::move(lines), settings);
    sim.Inputs() = inputs;
    if (WorldValue)
        sim.SetWorld(WorldValue); // at the scene's start
    Begin(std::move(sim));
}

void TSimRun::Reset(const TSimSettings& settings) {
    if (!Timeline)
        return;
    // The breakpoints and the listener go with the run into the new timeline.
    TSimulator sim = std::move(Timeline->Live());
    sim.Reset(settings);
    Begin(std::move(sim));
}

void TSimRun::SetWorld(std::shared_ptr<const TSimWorld> world, const TSimSettings& settings) {
    WorldValue = std::move(world);
    if (!Timeline)
        return;
    // The live simulator takes the world first, then Reset builds a new timeline from it, so the
    // robot goes back to its start in that world.
    Sim().SetWorld(WorldValue);
    Reset(settings);
}

void TSimRun::Begin(TSimulator start) {
    // A past state shown belongs to the old timeline, so it is dropped before the timeline is
    // replaced.
    ShownState.reset();
    Timeline = std::make_unique<TSimTimeline>(std::move(start));
    // The recorded inputs start equal to the live ones, so TakeInputs sees no change until
    // something is set.
    RecordedInputs = Sim().Inputs();
    Listen();
    RestartTrail();
}

void TSimRun::RestartTrail() {
    const TSimPose start = Sim().Pose();
    TrailPoints.assign(1, TTrailPoint{start.XMm, start.YMm, Sim().TimeMs()});
    ++TrailVersionValue;
}

void TSimRun::Listen() {
    // A statement starts where the wheels may change: its point keeps the
    // trail's corners where they are.
    Sim().SetStatementListener([this](std::size_t, std::int64_t) {
        AddTrailPoint();
        if (OnStatement)
            OnStatement(Sim());
    });
}

void TSimRun::TakeInputs() {
    // The run itself writes the inputs a sensor reads, so only what changed
    // since the last call of the run counts as set by hand.
    TSimulator& live = Sim();
    if (live.Inputs() == RecordedInputs)
        return;
    const TSimInputs now = live.Inputs();
    // The live run is put back to the recorded inputs, so the change reaches it only through the
    // timeline, which writes it down.
    live.Inputs() = RecordedInputs;
    Timeline->SetInputs(now);
    RecordedInputs = now;
}

void TSimRun::SetInputs(const TSimInputs& inputs) {
    if (!Timeline)
        return;
    // Earlier direct changes are written down first, so they are not lost under the new inputs.
    TakeInputs();
    Timeline->SetInputs(inputs);
    RecordedInputs = Sim().Inputs();
}

bool TSimRun::SetVariable(int index, std::int16_t value) {
    if (!Timeline || Seeking())
        return false;
    TakeInputs();
    return Timeline->SetVariable(index, value);
}

void TSimRun::SeekTo(std::int64_t ms) {
    if (!Timeline)
        return;
    // For example, with EndMs 5000, SeekTo(7000) shows the live run again.
    if (ms >= EndMs()) {
        ShownState.reset();
        return;
    }
    ms = std::max(ms, StartMs());
    // Seeking the same moment twice asks the timeline only once.
    if (ShownState && ShownAtMs == ms)
        return;
    TakeInputs();
    ShownState = Timeline->StateAt(ms);
    ShownAtMs = ms;
    ShownPoints = FirstTrailPointAfter(ms);
}

bool TSimRun::ContinueFrom(std::int64_t ms) {
    if (!Timeline)
        return false;
    ShownState.reset();
    // Even when nothing is dropped, the live run is shown again.
    if (ms >= EndMs())
        return false;
    ms = std::max(ms, StartMs());
    TakeInputs();
    Timeline->ContinueFrom(ms);
    // Its notes, phrases and notices were heard and shown when they came.
    Sim().TakeEvents();
    RecordedInputs = Sim().Inputs();
    // For example, with points at 0, 100 and 250 and ms 120, two points stay; the first point is
    // always kept.
    TrailPoints.resize(std::max<std::size_t>(FirstTrailPointAfter(ms), 1));
    ++TrailVersionValue;
    return true;
}

std::size_t TSimRun::FirstTrailPointAfter(std::int64_t ms) const {
    // This relies on the trail being in time order, which holds because points are appended as the
    // clock runs on.
    const auto after = std::upper_bound(
        TrailPoints.begin(), TrailPoints.end(), ms,
        [](std::int64_t time, const TTrailPoint& point) { return time < point.TimeMs; });
    return std::size_t(after - TrailPoints.begin());
}

std::size_t TSimRun::ShownTrailPoints() const {
    return Seeking() ? std::min(ShownPoints, TrailPoints.size()) : TrailPoints.size();
}

std::optional<std::int64_t> TSimRun::TrailTimeNear(double xMm, double yMm, double radiusMm) const {
    std::optional<std::int64_t> found;
    double best = radiusMm;
    for (const TTrailPoint& point : TrailPoints) {
        const double d = std::hypot(point.XMm - xMm, point.YMm - yMm);
        // Strict < keeps the earliest of equally near points; a point exactly at the radius counts
        // only while none has been found.
        if (d < best || (d == best && !found)) {
            best = d;
            found = point.TimeMs;
        }
    }
    return found;
}

void TSimRun::AddTrailPoint() {
    const TSimPose pose = Sim().Pose();
    const TTrailPoint& last = TrailPoints.back();
    // back() always exists, because RestartTrail and ContinueFrom each leave at least one point; a
    // robot standing still adds none.
    if (std::hypot(pose.XMm - last.XMm, pose.YMm - last.YMm) < TrailStepMm)
        return;
    // For example, 50000 points keep indices 0, 2, …, 49998, which is 25000 points, before the new
    // one is added.
    if (TrailPoints.size() >= MaxTrailPoints) {
        // Every other point, the first and the newest kept: the shape stays.
        std::size_t kept = 1;
        for (std::size_t i = 2; i < TrailPoints.size(); i += 2)
            TrailPoints[kept++] = TrailPoints[i];
        TrailPoints.resize(kept);
        ++TrailVersionValue;
    }
    TrailPoints.push_back(TTrailPoint{pose.XMm, pose.YMm, Sim().TimeMs()});
}

TSimStop TSimRun::Advance(std::int64_t ms, std::uint64_t maxSteps, const TOutOfTime& outOfTime) {
    TSimulator& sim = Sim();
    if (sim.Finished())
        return sim.FinishReason();
    if (Seeking())
        return TSimStop::Steps;
    TakeInputs();
    const std::int64_t now = sim.TimeMs();
    // The target saturates at the int64 maximum instead of overflowing, and a negative ms counts
    // as 0.
    const std::int64_t target =
        ms >= std::numeric_limits<std::int64_t>::max() - now ? std::numeric_limits<std::int64_t>::max()
                                                           : now + std::max<std::int64_t>(ms, 0);
    std::uint64_t left = maxSteps;
    for (;;) {
        // For example, from 0 with a target of 50, the slices end at 20, 40 and 50.
        const std::int64_t sliceEnd = sim.TimeMs() >= target - SliceMs ? target : sim.TimeMs() + SliceMs;
        const std::uint64_t before = sim.Steps();
        const TSimStop stop = Timeline->RunUntil(sliceEnd, std::min(left, StatementChunk));
        RecordedInputs = sim.Inputs();
        left -= std::min(left, sim.Steps() - before);
        AddTrailPoint();
        // A Time stop short of the target loops on to the next slice; any other stop is returned
        // at once.
        if (stop != TSimStop::Time && stop != TSimStop::Steps)
            return stop;
        if (stop == TSimStop::Time && sim.TimeMs() >= target)
            return TSimStop::Time;
        if (left == 0 || (outOfTime && outOfTime()))
            return TSimStop::Steps;
    }
}

TSimStop TSimRun::Step() {
    TSimulator& sim = Sim();
    if (sim.Finished())
        return sim.FinishReason();
    if (Seeking())
        return TSimStop::None;
    TakeInputs();
    // Where the statement ends, from a copy that runs it: the real run then
    // gets there in slices, so an arc leaves an arc on the floor.
    std::int64_t end = 0;
    {
        // The listener is cleared on the copy so its step neither adds trail points nor calls
        // OnStatement.
        TSimulator probe = sim;
        probe.SetStatementListener({});
        probe.Step();
        end = probe.TimeMs();
    }
    // For example, for a statement ending at 70 from 0, the slices stop at 20, 40 and 60, and Step
    // runs the rest.
    while (!sim.Finished() && sim.TimeMs() + SliceMs < end) {
        Timeline->RunUntil(sim.TimeMs() + SliceMs);
        AddTrailPoint();
    }
    const TSimStop stop = Timeline->Step();
    RecordedInputs = sim.Inputs();
    AddTrailPoint();
    return stop;
}

std::uint32_t TSimRun::VariablesInUse() const {
    // Adds the variables set while running, such as those given a value by hand.
    return ProgramVariables | (Timeline ? Sim().VariablesSet() : 0);
}
