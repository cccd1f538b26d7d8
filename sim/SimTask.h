#pragma once

// A task: a scene and goals about what the robot does in it. The teacher
// writes it as a small JSON file (UTF-8, "task": 1); the window ticks the
// goals while the robot runs and the command line's grade runs a class's
// programs against it. See docs/simulation.md for the file.
//
// TTaskCheck follows one run of a TSimulator: after every step or frame it
// says for each goal whether it is met, failed or still open, and at the end
// whether the task passed or which goal was not met, in words.

#include "sim/SimScene.h"
#include "sim/SimSettings.h"
#include "sim/Simulator.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TSimWorld;

inline constexpr std::int64_t TaskDefaultUntilMs = 60'000;
// The longest run a task may ask for: an hour of the robot's time.
inline constexpr std::int64_t TaskMaxUntilMs = 3'600'000;
// However a program loops, a task's run starts at most this many statements
// (a loop whose statements take no time never reaches until_ms).
inline constexpr std::uint64_t TaskMaxSteps = 10'000'000;

struct TTaskGoal {
    enum class TKind : std::uint8_t {
        Reach,    // the pose point enters the zone (by ByMs, when given)
        Stay,     // inside the zone when the run ends
        Avoid,    // never inside the zone
        MaxBumps, // a wall stops the robot at most Number times
        Ended,    // no runtime error, and the program ended as Ending before until_ms
        Leds,     // the last LED statement's value at the end is Number
        Var,      // variable Variable ('A'..'Z') is Number at the end
        Said,     // phrase Number was said
        Played,   // a melody sounded (a note that is no rest)
    };
    TKind Kind = TKind::Reach;
    std::string Zone;               // Reach, Stay, Avoid: the zone's name (UTF-8)
    std::optional<std::int64_t> ByMs; // Reach
    std::int64_t Number = 0;        // MaxBumps, Leds, Var, Said
    char Variable = 'A';            // Var
    TSimStop Ending = TSimStop::End; // Ended: End or LastLine
    bool operator==(const TTaskGoal&) const = default;
};

// The goal's key in the file: "reach", "stay", ...
std::string_view TaskGoalKindText(TTaskGoal::TKind kind);

struct TTask {
    std::string Name; // UTF-8
    std::string Text; // what the pupil is asked to do
    // The scene file's path as the task file gives it (relative to the task
    // file's folder, UTF-8), or empty for a scene written inside the task.
    std::string ScenePath;
    TScene Scene;
    TSimSettings Settings;
    // Fixed values of inputs no sensor of the scene drives, upper case
    // ("PC3", "ADC1", "PINB"), in the file's order.
    std::vector<std::pair<std::string, std::int16_t>> Inputs;
    std::int64_t UntilMs = TaskDefaultUntilMs;
    std::vector<TTaskGoal> Goals; // at least one
    bool operator==(const TTask&) const = default;

    // The inputs as a run starts with them.
    TSimInputs InputValues() const;
};

// Limit of a task file's text.
inline constexpr std::size_t TaskFileMaxBytes = SceneFileMaxBytes;

// Reads a task's text. `folder` is the task file's folder (UTF-8; "" for
// the working folder), against which a scene's path is resolved; the scene
// file is read from disk (a regular file, at most SceneFileMaxBytes) and its
// picture through `readPicture`, relative to the scene file's own folder.
// On a refusal returns nothing and sets `error` to a message in Chinese that
// begins with the item ("goals[1]：场景中没有区域“终点”"): no JSON, a "task"
// other than 1, a field of the wrong type, a scene that cannot be read or is
// refused (its own item after "scene"), an unknown setting or a value out of
// its range, an input the robot lacks or one a sensor of the scene drives,
// an until_ms outside 1..TaskMaxUntilMs, no goals, an unknown goal, a zone
// the scene lacks, a number out of its goal's range.
std::optional<TTask> ReadTask(std::string_view text, const std::string& folder,
                              const TScenePictureReader& readPicture, std::string& error);

// The task as a file's text (UTF-8 JSON, "task": 1 first, two-space
// indentation, one goal to a line, the settings that differ from their
// defaults, a newline at the end). ReadTask of it gives the same task (a
// scene named by its path read again from that file).
std::string WriteTask(const TTask& task);

enum class TTaskGoalState : std::uint8_t { Pending, Met, Failed };

// Follows one run against a task's goals. Call Observe after every step or
// frame (before the simulator's events are taken: call EventsTaken right
// after TakeEvents) and Finish once the run is over; Observe finishes by
// itself when the program has finished or the clock has reached the task's
// until_ms. A goal that can only be judged at the end (stay, leds, var)
// stays pending until then; the others are met or failed as soon as the run
// shows it.
class TTaskCheck {
public:
    explicit TTaskCheck(const TTask& task);

    // Back to a run not yet started.
    void Reset();
    void Observe(const TSimulator& sim);
    void EventsTaken() { EventsSeen = 0; }
    // Settles every goal still pending from the run as it stands now.
    void Finish(const TSimulator& sim);

    const std::vector<TTaskGoalState>& States() const { return GoalStates; }
    bool Finished() const { return Over; }
    std::size_t GoalsMet() const;
    // Once finished: every goal met, and no runtime error stopped the run.
    bool Passed() const;
    // The first goal not met (failed, or pending before the end), if any.
    std::optional<std::size_t> FirstUnmet() const;
    // The first goal not met, in words ("没有到达“终点”"); with every goal
    // met, "程序运行出错" when a runtime error stopped the run; else empty.
    std::string Reason() const;
    // Goal `index` not met, in words, from what the run showed.
    std::string FailureText(std::size_t index) const;

private:
    struct TSeenEvent {
        std::int64_t TimeMs;
        TSimEvent::TKind Kind;
        int Value;
    };
    void Judge(const TSimulator& sim, bool atEnd);

    std::vector<TTaskGoal> Goals;
    std::vector<std::vector<std::size_t>> GoalZones; // zone indices per goal
    std::int64_t UntilMs;
    std::vector<TTaskGoalState> GoalStates;
    bool Over = false;
    std::size_t EventsSeen = 0;
    std::vector<TSeenEvent> Pending; // said and note events not yet reached
    // What the failure texts tell.
    std::uint32_t BumpCount = 0;
    std::optional<std::int16_t> LedsAtEnd;
    std::int16_t VarsAtEnd[SimVariableCount]{};
    std::uint32_t VarsSetAtEnd = 0;
    TSimStop EndedAs = TSimStop::None;
};

// What one program did against a task.
struct TTaskResult {
    bool Passed = false;
    std::size_t GoalsMet = 0;
    std::size_t Goals = 0;
    std::int64_t TimeMs = 0;
    std::uint32_t Bumps = 0;
    TSimStop Stop = TSimStop::None; // how the run stopped
    // The first goal not met, in words; empty when passed or on an error.
    std::string Reason;
    // A runtime error stopped the program: the fault, the listing's line
    // number and the statement (GBK) it stopped on.
    std::optional<TSimFault> Fault;
    std::int32_t FaultLineNumber = 0;
    std::string FaultStatement;
};

// Runs a listing's lines against the task to its end: until the program
// finishes, the clock reaches until_ms or TaskMaxSteps statements have
// started. `world` is the task's scene made ready (shared between the runs
// of a class); null builds it from the task.
TTaskResult RunTask(const TTask& task, std::vector<TSimLine> lines,
                    std::shared_ptr<const TSimWorld> world = nullptr);
