#pragma once

// A run that can go back in time. The timeline drives the live simulator
// and writes down everything that moves it on or changes it from outside:
// each RunUntil() and Step() with the number of statements it started, each
// change of the inputs and each variable set by hand, with the clock at that
// moment. Every so often (by the robot's time, by statements and by entries)
// it keeps a copy of the simulator, which shares the compiled program and
// so costs only the state of the run.
//
// The state at a time t is then found by copying the last snapshot before t
// and doing again what was written down after it, up to t. The simulator is
// deterministic, so at every moment where the run stopped (the end of a
// frame, a step, a breakpoint, an input changed) the state found is the one
// the run had, bit for bit; between two such moments it is the run stopped
// at t, whose pose may differ from a run that passed t without stopping in
// the last bits only. A statement that reads a sensor of the world reads it
// again at the same pose, so it reads the same.
//
// Breakpoints and the statement listener belong to the live run: replays
// neither stop nor report. The states the timeline gives back hold the
// events (notes, phrases, notices) since the snapshot they were found from.

#include "sim/SimInputs.h"
#include "sim/Simulator.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

class TSimTimeline {
public:
    // How often a snapshot is taken: after the entry that brings the run
    // this far past the last one in time, statements or entries. Beyond
    // MaxSnapshots every other one is dropped and the distances double, so
    // the memory stays bounded and a seek replays at most about twice them.
    // Beyond MaxEntries the older half of what was written down goes with
    // its snapshots: the timeline then starts at a later snapshot
    // (StartMs). A run at full speed writes down several hundred thousand
    // entries a second; at 20 ms of the robot's time an entry the default
    // keeps more than an hour of it.
    struct TLimits {
        std::int64_t EveryMs = 1'000;
        std::uint64_t EverySteps = 100'000;
        std::size_t EveryEntries = 512;
        std::size_t MaxSnapshots = 1'024;
        std::size_t MaxEntries = std::size_t(1) << 18;
    };

    explicit TSimTimeline(TSimulator start);
    TSimTimeline(TSimulator start, const TLimits& limits);

    // The live run. Breakpoints and the listener may be set on it directly;
    // running it, its inputs and its variables go through the timeline,
    // which writes them down. A reset, new settings or a new world start a
    // new timeline.
    TSimulator& Live() { return LiveSim; }
    const TSimulator& Live() const { return LiveSim; }

    TSimStop RunUntil(std::int64_t untilMs,
                      std::uint64_t maxSteps = std::numeric_limits<std::uint64_t>::max());
    TSimStop Step();
    // The pupil's switches and sliders; written down when they differ from
    // the live run's inputs.
    void SetInputs(const TSimInputs& inputs);
    // A variable given a value by hand (0 = A); false outside A to Z.
    bool SetVariable(int index, std::int16_t value);

    // The clock of the live run: the timeline covers StartMs() to EndMs().
    std::int64_t EndMs() const { return LiveSim.TimeMs(); }
    // The earliest moment still written down: the run's start until
    // MaxEntries were passed.
    std::int64_t StartMs() const { return Snapshots.front().Sim.TimeMs(); }

    // The run at time t (held to StartMs()..EndMs()), after everything that
    // happened at or before t: without breakpoints or listener.
    TSimulator StateAt(std::int64_t t) const;

    // Continue from here: the live run becomes the run at time t (its
    // breakpoints, line to run to and listener kept, the hit counts those
    // of that moment) and what came after t is dropped.
    void ContinueFrom(std::int64_t t);

    // The inputs changed by hand, with the clock when they were.
    std::vector<std::pair<std::int64_t, TSimInputs>> InputChanges() const;

    std::size_t SnapshotCount() const { return Snapshots.size(); }
    // The clock of each snapshot, in order (the first is the start).
    std::vector<std::int64_t> SnapshotTimesMs() const;
    std::size_t EntryCount() const { return Entries.size(); }

private:
    struct TEntry {
        enum class TKind : std::uint8_t { Run, Step, Inputs, Variable };
        TKind Kind = TKind::Run;
        std::int16_t Value = 0;  // Variable
        int Var = 0;             // Variable
        std::int64_t UntilMs = 0; // Run
        // Run: the statements it started, the budget that makes its replay
        // stop where it stopped (at a breakpoint too).
        std::uint64_t Started = 0;
        bool Broke = false;         // Run: it stopped at a breakpoint
        std::int64_t TimeAfter = 0; // the clock once it was done
        TSimInputs Inputs;          // Inputs
    };
    struct TSnapshot {
        std::size_t Entries = 0; // entries done before it
        TSimulator Sim;
    };

    // Writes the entry down and takes a snapshot when one is due.
    void Note(TEntry entry);
    static void Replay(TSimulator& sim, const TEntry& entry);
    // A copy of the run for keeping or handing out: no breakpoints, no
    // listener, no events.
    static TSimulator Quiet(const TSimulator& sim);
    // The number of entries done by time t: those whose TimeAfter <= t.
    std::size_t EntriesBy(std::int64_t t) const;
    // The run after `count` entries and then on to t within the next one.
    TSimulator Rebuild(std::size_t count, std::int64_t t, std::uint64_t& startedAfter) const;
    void Thin();
    // Drops the older half of the entries and the snapshots before them.
    void Forget();

    TSimulator LiveSim;
    TLimits Limits;
    std::vector<TEntry> Entries;
    std::vector<TSnapshot> Snapshots;
};
