/*
 * Every call that moves or changes the live run passes through Note, which appends an entry
 * stamped with the clock and takes a quiet snapshot once a distance from the last one is reached.
 * Thin halves the snapshots beyond MaxSnapshots, and Forget drops the older half of the entries
 * beyond MaxEntries. A seek uses EntriesBy to count the entries done by t. Rebuild then copies the
 * last snapshot at or before that count, replays the entries after it, and runs part way into the
 * next one. The first snapshot always stands at zero entries, and the snapshots' entry counts rise
 * along the vector.
 */
#include "sim/SimTimeline.h"

#include <algorithm>

TSimTimeline::TSimTimeline(TSimulator start) : TSimTimeline(std::move(start), TLimits{}) {}

TSimTimeline::TSimTimeline(TSimulator start, const TLimits& limits)
    : LiveSim(std::move(start)), Limits(limits) {
    // Floors of two: with MaxSnapshots at one, every new snapshot would be thinned away as soon as
    // it was taken.
    Limits.MaxSnapshots = std::max<std::size_t>(Limits.MaxSnapshots, 2);
    Limits.MaxEntries = std::max<std::size_t>(Limits.MaxEntries, 2);
    // This snapshot at zero entries lets the upper_bound searches in Rebuild and Forget always
    // land after some snapshot.
    Snapshots.push_back(TSnapshot{0, Quiet(LiveSim)});
}

TSimulator TSimTimeline::Quiet(const TSimulator& sim) {
    // The copy shares the compiled program. With no breakpoints, listener or run-to line, a replay
    // from it neither stops nor reports. With its events taken, a state built from it holds only
    // the events since it.
    TSimulator quiet = sim;
    quiet.SetStatementListener({});
    quiet.ClearBreakpoints();
    quiet.CancelRunToLine();
    quiet.TakeEvents();
    return quiet;
}

TSimStop TSimTimeline::RunUntil(std::int64_t untilMs, std::uint64_t maxSteps) {
    // The statements started become the replay budget, so a replay stops on the same statement,
    // breakpoint stops included.
    const std::uint64_t before = LiveSim.Steps();
    const TSimStop stop = LiveSim.RunUntil(untilMs, maxSteps);
    TEntry entry;
    entry.Kind = TEntry::TKind::Run;
    entry.UntilMs = untilMs;
    entry.Started = LiveSim.Steps() - before;
    // A replay runs on a quiet copy with no breakpoints, so Replay marks the break stop by hand.
    entry.Broke = stop == TSimStop::Break;
    Note(entry);
    return stop;
}

TSimStop TSimTimeline::Step() {
    const TSimStop stop = LiveSim.Step();
    TEntry entry;
    entry.Kind = TEntry::TKind::Step;
    Note(entry);
    return stop;
}

void TSimTimeline::SetInputs(const TSimInputs& inputs) {
    // Equal inputs are not written down, so frames that pass the same switches again add no
    // entries.
    if (inputs == LiveSim.Inputs())
        return;
    LiveSim.Inputs() = inputs;
    TEntry entry;
    entry.Kind = TEntry::TKind::Inputs;
    entry.Inputs = inputs;
    Note(entry);
}

bool TSimTimeline::SetVariable(int index, std::int16_t value) {
    // Outside A..Z nothing changes, and no entry is written.
    if (!LiveSim.SetVariable(index, value))
        return false;
    TEntry entry;
    entry.Kind = TEntry::TKind::Variable;
    entry.Var = index;
    entry.Value = value;
    Note(entry);
    return true;
}

void TSimTimeline::Note(TEntry entry) {
    // EntriesBy's binary search relies on TimeAfter never decreasing along Entries.
    entry.TimeAfter = LiveSim.TimeMs();
    Entries.push_back(entry);
    const TSnapshot& last = Snapshots.back();
    // Example with the defaults: the last snapshot at 2000 ms and an entry ending at 3000 ms give
    // a snapshot, even if few statements or entries passed.
    if (LiveSim.TimeMs() - last.Sim.TimeMs() >= Limits.EveryMs ||
        LiveSim.Steps() - last.Sim.Steps() >= Limits.EverySteps ||
        Entries.size() - last.Entries >= Limits.EveryEntries) {
        Snapshots.push_back(TSnapshot{Entries.size(), Quiet(LiveSim)});
        if (Snapshots.size() > Limits.MaxSnapshots)
            Thin();
    }
    if (Entries.size() > Limits.MaxEntries)
        Forget();
}

void TSimTimeline::Forget() {
    // The new start: the last snapshot at most half way through the
    // entries, a later one when that is the start, the live run when there
    // is none.
    const auto after = std::upper_bound(
        Snapshots.begin(), Snapshots.end(), Entries.size() / 2,
        [](std::size_t n, const TSnapshot& snapshot) { return n < snapshot.Entries; });
    auto start = after - 1;
    // With only the first snapshot below half way, the start moves to the next snapshot. With no
    // next one, a snapshot of the live run at the end is taken, and every entry is dropped.
    if (start == Snapshots.begin()) {
        if (Snapshots.size() == 1)
            Snapshots.push_back(TSnapshot{Entries.size(), Quiet(LiveSim)});
        start = Snapshots.begin() + 1;
    }
    // Entries before the new first snapshot go, and the counts shift so it stands at zero again.
    // Example: snapshots at 0, 4 and 8 of 10 entries start at 4, leaving 6 entries and snapshots
    // at 0 and 4.
    const std::size_t dropped = start->Entries;
    Snapshots.erase(Snapshots.begin(), start);
    Entries.erase(Entries.begin(), Entries.begin() + std::ptrdiff_t(dropped));
    for (TSnapshot& snapshot : Snapshots)
        snapshot.Entries -= dropped;
}

// Keeps the first snapshot and every other one after it; the next ones
// come half as often.
void TSimTimeline::Thin() {
    // Example: six snapshots 0..5 keep 0, 2 and 4. The doubling of the distances saturates at the
    // type's maximum.
    std::size_t kept = 1;
    for (std::size_t i = 2; i < Snapshots.size(); i += 2)
        Snapshots[kept++] = std::move(Snapshots[i]);
    Snapshots.erase(Snapshots.begin() + std::ptrdiff_t(kept), Snapshots.end());
    Limits.EveryMs = Limits.EveryMs > std::numeric_limits<std::int64_t>::max() / 2
                         ? std::numeric_limits<std::int64_t>::max()
                         : Limits.EveryMs * 2;
    Limits.EverySteps = Limits.EverySteps > std::numeric_limits<std::uint64_t>::max() / 2
                            ? std::numeric_limits<std::uint64_t>::max()
                            : Limits.EverySteps * 2;
    Limits.EveryEntries *= 2;
}

void TSimTimeline::Replay(TSimulator& sim, const TEntry& entry) {
    switch (entry.Kind) {
    case TEntry::TKind::Run:
        // The recorded statement count caps the replay, so it ends where the live run ended even
        // if untilMs lies further.
        sim.RunUntil(entry.UntilMs, entry.Started);
        if (entry.Broke)
            sim.SetStoppedAtBreak(true);
        break;
    case TEntry::TKind::Step:
        sim.Step();
        break;
    case TEntry::TKind::Inputs:
        // Set directly, not through SetInputs, since this is a copy and nothing is written down.
        sim.Inputs() = entry.Inputs;
        break;
    case TEntry::TKind::Variable:
        sim.SetVariable(entry.Var, entry.Value);
        break;
    }
}

std::size_t TSimTimeline::EntriesBy(std::int64_t t) const {
    // Example: TimeAfter values 20, 40, 40 and 60 with t = 40 give 3.
    const auto after = std::upper_bound(
        Entries.begin(), Entries.end(), t,
        [](std::int64_t time, const TEntry& entry) { return time < entry.TimeAfter; });
    return std::size_t(after - Entries.begin());
}

TSimulator TSimTimeline::Rebuild(std::size_t count, std::int64_t t,
                                 std::uint64_t& startedAfter) const {
    // The last snapshot taken after at most `count` entries.
    const auto next = std::upper_bound(
        Snapshots.begin(), Snapshots.end(), count,
        [](std::size_t n, const TSnapshot& snapshot) { return n < snapshot.Entries; });
    // Valid because the first snapshot has zero entries, which never exceeds count.
    const TSnapshot& from = *(next - 1);
    TSimulator sim = from.Sim;
    for (std::size_t i = from.Entries; i < count; ++i)
        Replay(sim, Entries[i]);
    // On to t within the entry that passed it: the statements that start
    // before t, and not more than that entry started.
    startedAfter = 0;
    // When the next entry passes t, this runs toward t with a budget of what that entry started
    // (one statement for a step), so the partial run never goes past what really happened.
    if (count < Entries.size() && sim.TimeMs() < t) {
        const TEntry& passing = Entries[count];
        const std::uint64_t before = sim.Steps();
        sim.RunUntil(t, passing.Kind == TEntry::TKind::Run ? passing.Started : 1);
        startedAfter = sim.Steps() - before;
    }
    return sim;
}

TSimulator TSimTimeline::StateAt(std::int64_t t) const {
    // At or past the end, the live run itself is given back as a quiet copy, and a negative t
    // counts as 0.
    if (t >= EndMs())
        return Quiet(LiveSim);
    t = std::max<std::int64_t>(t, 0);
    std::uint64_t started = 0;
    return Rebuild(EntriesBy(t), t, started);
}

void TSimTimeline::ContinueFrom(std::int64_t t) {
    if (t >= EndMs())
        return;
    t = std::max<std::int64_t>(t, 0);
    const std::size_t count = EntriesBy(t);
    std::uint64_t started = 0;
    TSimulator sim = Rebuild(count, t, started);
    // The clock after the last entry kept, or the first snapshot's clock when none is kept.
    const std::int64_t reached = count > 0 ? Entries[count - 1].TimeAfter
                                           : Snapshots.front().Sim.TimeMs();
    // The rebuilt run went part way into a dropped entry. A Run entry with the statements it
    // started makes later seeks rebuild the same state.
    const bool partial = count < Entries.size() && reached < t;
    Entries.resize(count);
    if (partial) {
        // What brought the run to t, so that a later seek does it again.
        TEntry entry;
        entry.Kind = TEntry::TKind::Run;
        entry.UntilMs = t;
        entry.Started = started;
        entry.TimeAfter = t;
        Entries.push_back(entry);
    }
    // Snapshots taken after the kept entries describe the future being dropped, but the first one
    // always stays.
    while (Snapshots.size() > 1 && Snapshots.back().Entries > Entries.size())
        Snapshots.pop_back();

    // These are read before LiveSim is replaced, because the rebuilt copy carries none of them.
    const auto breakpoints = LiveSim.Breakpoints();
    const std::size_t runTo = LiveSim.RunToTarget();
    TSimulator::TStatementListener listener = LiveSim.StatementListener();
    LiveSim = std::move(sim);
    for (const auto& [line, hitCount] : breakpoints)
        LiveSim.SetBreakpoint(line, hitCount);
    if (runTo != TSimulator::NoLine)
        LiveSim.RunToLine(runTo);
    LiveSim.SetStatementListener(std::move(listener));
}

std::vector<std::int64_t> TSimTimeline::SnapshotTimesMs() const {
    std::vector<std::int64_t> times;
    times.reserve(Snapshots.size());
    for (const TSnapshot& snapshot : Snapshots)
        times.push_back(snapshot.Sim.TimeMs());
    return times;
}

// Only the changes still written down, in order; after Forget, the older ones are gone.
std::vector<std::pair<std::int64_t, TSimInputs>> TSimTimeline::InputChanges() const {
    std::vector<std::pair<std::int64_t, TSimInputs>> changes;
    for (const TEntry& entry : Entries) {
        if (entry.Kind == TEntry::TKind::Inputs)
            changes.emplace_back(entry.TimeAfter, entry.Inputs);
    }
    return changes;
}
