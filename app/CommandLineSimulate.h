#pragma once

// The command line's simulate command: runs a listing file on the virtual
// robot without a window and prints, with --trace, one line per statement,
// then always one JSON object with the end state as the last line of stdout.
// Notices of statements the preview skips and the runtime error go to stderr.
// --break stops the run before a line's statement starts for the N-th time;
// --record writes a CSV file with a row for each statement started.

#include "sim/SimInputs.h"
#include "sim/SimSettings.h"
#include "sim/SimTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

// A program that loops for ever still ends: by default after ten minutes of
// the robot's time or ten million statements, whichever comes first.
inline constexpr std::int64_t DefaultSimulateUntilMs = 600'000;
inline constexpr std::uint64_t DefaultSimulateMaxSteps = 10'000'000;

struct TSimulateOptions {
    QString ListingPath;
    std::int64_t UntilMs = DefaultSimulateUntilMs;
    std::uint64_t MaxSteps = DefaultSimulateMaxSteps;
    TSimSettings Settings;
    TSimInputs Inputs;
    // The inputs --set gave, by name as written, to refuse those a scene's
    // sensors drive.
    QStringList InputsSet;
    // A scene to run in (--scene); empty for the bare floor.
    QString ScenePath;
    bool Trace = false;
    // --break LINE[:N]: the listing's line number and the start to stop
    // before (1 the first), in the order given.
    std::vector<std::pair<std::int32_t, std::uint64_t>> Breaks;
    // --record: the CSV file to write; empty for none.
    QString RecordPath;
};

// Applies one --set NAME=VALUE: an input (PC0..PC4, MIC, ADC0..ADC7,
// PINA..PIND, a 16-bit integer) or a setting (time_unit_ms, ...). Returns
// the reason when the text sets nothing, else an empty string.
QString ApplySimulateSet(const QString& assignment, TSimulateOptions& options);

// Applies one --break LINE[:N]. Returns the reason when the text is no line
// number with an optional count from 1, else an empty string.
QString ApplySimulateBreak(const QString& text, TSimulateOptions& options);

// Runs the command; 0 when the program ran (a breakpoint reached
// included), 1 on a runtime error. Throws std::runtime_error when the
// listing cannot be read or holds no program line, the scene cannot be used
// or the record cannot be written, and EUsageError (from CommandLine.h) when
// --set names an input the scene's sensors drive, --break a line the listing
// lacks or one that does not run, or --record the listing or the scene.
int RunSimulate(const TSimulateOptions& options);
