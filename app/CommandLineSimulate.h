#pragma once

// The command line's simulate command: runs a listing file on the virtual
// robot without a window and prints, with --trace, one line per statement,
// then always one JSON object with the end state as the last line of stdout.
// Notices of statements the preview skips and the runtime error go to stderr.

#include "sim/SimInputs.h"
#include "sim/SimSettings.h"
#include "sim/SimTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>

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
};

// Applies one --set NAME=VALUE: an input (PC0..PC4, MIC, ADC0..ADC7,
// PINA..PIND, a 16-bit integer) or a setting (time_unit_ms, ...). Returns
// the reason when the text sets nothing, else an empty string.
QString ApplySimulateSet(const QString& assignment, TSimulateOptions& options);

// Runs the command; 0 when the program ran, 1 on a runtime error. Throws
// std::runtime_error when the listing cannot be read or holds no program
// line, or the scene cannot be used, and EUsageError (from CommandLine.h)
// when --set names an input the scene's sensors drive.
int RunSimulate(const TSimulateOptions& options);
