#pragma once

// The preview of a listing on a virtual robot: an interpreter for the
// statements the blocks make and a model of the robot they drive, on a
// virtual clock in milliseconds. Nothing here reads a wall clock, so a run
// is the same every time and as fast as the host allows; the window paces
// it, the command line runs it flat out.
//
// Time. The header statement DEDEVAV takes no time. Every other statement
// takes the statement time (TSimSettings::StatementMs), during which wheels
// that run keep running, and then its own duration: FD, BK, LT, RT and WAIT
// their count of time units, PLAY its melody. The next statement starts when
// the previous one has ended.
//
// The floor. x to the right and y up, in mm; the robot starts at (0, 0)
// facing +y with heading 0; the heading counts degrees counter-clockwise (a
// left turn raises it), kept in [0, 360). A wheel speed s (-255..255) moves
// its wheel at s/255 x FullSpeedMmS; the pose is integrated exactly over each
// stretch of constant wheel speeds (a straight line or a circular arc), so
// where the clock stops makes no difference to where the robot is.
//
// The world. Without one the floor is bare: the robot drives through
// everything and the inputs are what the pupil sets. With a scene
// (SetWorld) the robot starts at the scene's start pose, a wall stops a
// motion where the robot's body would meet it (the robot then stays there,
// its wheels pushing and the time passing, until the wheel speeds change;
// turning on the spot and moving away are never stopped), the inputs that
// have a sensor read it as each statement that reads them starts, and the
// zones note when the robot's pose point first enters them. A motion no
// wall stops moves exactly as on the bare floor.
//
// Running. Step() runs one statement to its end; RunUntil() runs statements
// until a time, a number of statements, a breakpoint or the program's end,
// and may stop in the middle of a statement (the pose is then that of the
// moment). Errors stop the run; the fault names the code and the line.
//
// Debugging. A breakpoint on a line that runs stops RunUntil() just before
// the line's statement starts (the clock at its start, nothing of it done)
// for the N-th time and every time after; RunToLine() is a breakpoint for
// the next start of a line only. Step() never stops at one: it runs the
// statement the run stopped before. A copy of the simulator is a complete
// run of its own that shares the compiled program with the original, so
// keeping copies as snapshots costs the state of the run, not the program
// (see SimTimeline.h).

#include "sim/SimInputs.h"
#include "sim/SimListing.h"
#include "sim/SimMelody.h"
#include "sim/SimSettings.h"
#include "sim/SimStatement.h"
#include "sim/SimTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class TSimWorld;

struct TSimPose {
    double XMm = 0;
    double YMm = 0;
    double HeadingDeg = 0; // [0, 360)
};

// Wheel speeds in the statements' units, -255..255.
struct TSimWheels {
    int Left = 0;
    int Right = 0;
    bool operator==(const TSimWheels&) const = default;
};

// Why a run or step returned.
enum class TSimStop : std::uint8_t {
    None,     // Step(): the statement ended and the program goes on
    Time,     // RunUntil(): the time was reached; the program goes on
    Steps,    // RunUntil(): the number of statements was reached; it goes on
    End,      // END was run
    LastLine, // the program ran past its last line
    Error,    // a fault stopped it (Fault())
    Break,    // RunUntil(): a breakpoint or the line to run to; its statement is next
};

// "end", "last-line", "time", "steps", "error", "break"; "" for None.
std::string_view SimStopText(TSimStop stop);

struct TSimFault {
    TSimErrorCode Code = TSimErrorCode::None;
    std::size_t Line = 0; // index into Lines()
};

// A zone of the world: when the pose point was first inside it (ms; edges
// included; found from the path, not only where statements start), and
// whether it is inside now.
struct TSimZoneState {
    std::optional<std::int64_t> FirstMs;
    bool Inside = false;
    bool operator==(const TSimZoneState&) const = default;
};

// Something to show or hear, in the order it happened.
struct TSimEvent {
    enum class TKind : std::uint8_t {
        Note,         // Value: MIDI number, 0 for a rest; LengthMs
        Said,         // Value: the phrase number of VOICEX
        NotSimulated, // the line's statement was skipped (once per line and run)
    };
    TKind Kind;
    std::int64_t TimeMs = 0; // when it starts
    std::size_t Line = 0;    // index into Lines() of the statement
    int Value = 0;
    int LengthMs = 0;
};

class TSimulator {
public:
    static constexpr std::size_t NoLine = std::numeric_limits<std::size_t>::max();
    static constexpr int ServoCount = 5;

    explicit TSimulator(std::vector<TSimLine> lines, const TSimSettings& settings = {});

    const std::vector<TSimLine>& Lines() const { return Program->Lines; }
    const TSimSettings& Settings() const { return Config; }

    // Back to the start: clock, pose, wheels, variables, registers, stacks,
    // events and notices. The inputs stay as the pupil set them.
    void Reset();
    void Reset(const TSimSettings& settings);

    // The switches and sliders; may be changed at any time between calls.
    // An input with a sensor of the world is set from it as each statement
    // that reads it starts, whatever was set here.
    TSimInputs& Inputs() { return InputValues; }
    const TSimInputs& Inputs() const { return InputValues; }

    // The world of the run (shared with the simulator's copies); null for
    // the bare floor. Setting it resets the run.
    void SetWorld(std::shared_ptr<const TSimWorld> world);
    const std::shared_ptr<const TSimWorld>& World() const { return WorldData; }
    // The inputs as the robot senses them now: the mounted ones read at the
    // current pose, the others as set.
    TSimInputs SensedInputs() const;
    // Motions a wall stopped since the reset; pushing on against the same
    // wall adds none.
    std::uint32_t Bumps() const { return BumpCount; }
    // The robot's body touches a wall now.
    bool InContact() const;
    // One per zone of the world's scene, in its order.
    const std::vector<TSimZoneState>& ZoneStates() const { return ZoneList; }

    // Stopped in the middle of a statement: runs to its end. Otherwise runs
    // the next statement to its end. Returns None while the program goes on.
    TSimStop Step();
    // Runs the statements that start before `untilMs`, at most `maxSteps` of
    // them in this call, and moves the clock on to `untilMs` (or to the end).
    TSimStop RunUntil(std::int64_t untilMs,
                      std::uint64_t maxSteps = std::numeric_limits<std::uint64_t>::max());
    // Ended by END, past the last line or by a fault: nothing more runs.
    bool Finished() const { return Finish != TSimStop::None; }
    // End, LastLine or Error once finished, else None.
    TSimStop FinishReason() const { return Finish; }
    const TSimFault& Fault() const { return FaultInfo; }

    std::int64_t TimeMs() const { return Now; }
    // Statements started since the reset.
    std::uint64_t Steps() const { return StepCount; }
    // The line of the statement last started (index into Lines()), or NoLine
    // before the first.
    std::size_t CurrentLine() const { return Current; }

    TSimPose Pose() const;
    TSimWheels Wheels() const { return WheelSpeeds; }

    std::int16_t Variable(int index) const { return Vars[std::size_t(index)]; }
    // Bit i set once variable i (0 = A) has been given a value.
    std::uint32_t VariablesSet() const { return VarsSet; }
    // Bit i set when the statement last started gave variable i a value it
    // did not hold before (its first value counts, even 0).
    std::uint32_t VariablesChanged() const { return VarsChanged; }
    // Gives a variable a value by hand, as a pupil does while the run is
    // paused; the statements that follow read it. False for an index
    // outside A to Z.
    bool SetVariable(int index, std::int16_t value);
    // Bit i set when some statement of the program sets variable i (an
    // assignment, FOR or NEXT), whether or not it has run.
    std::uint32_t VariablesWritten() const { return Program->VarsWritten; }
    // The inputs some statement of the program reads, as SimInputBit's bits.
    std::uint32_t InputsReadByProgram() const { return Program->InputsRead; }

    // The value of the last LED statement (the lamps are active-low: a
    // clear bit lights its lamp); nothing before the first.
    std::optional<std::int16_t> LedValue() const { return Leds; }
    // Lamp `bit` (0 PB0, 1 PB1, 2 PB2) is lit.
    bool LampLit(int bit) const { return Leds && ((*Leds >> bit) & 1) == 0; }

    // Registers of port 0 = A .. 3 = D, as last set (0 at the start), and
    // the port inputs the pupil set.
    std::int16_t Ddr(int port) const { return DdrValues[std::size_t(port)]; }
    std::int16_t PortOut(int port) const { return PortValues[std::size_t(port)]; }

    // The servo targets and speed of the last SERVOE; nothing before it.
    struct TServos {
        std::array<std::int16_t, ServoCount> Targets{};
        std::int16_t Speed = 0;
    };
    const std::optional<TServos>& Servos() const { return ServoValues; }

    // The range of KEY (0 at the start).
    std::int16_t Range() const { return KeyRange; }
    // The note of the last melody sounding now (rests included), if any.
    std::optional<TPlayedNote> SoundingNote() const;
    // The phrase in the speech bubble now, if any.
    std::optional<int> ShownPhrase() const;

    // Notes, phrases and notices since the reset or the last TakeEvents(),
    // in order.
    const std::vector<TSimEvent>& Events() const { return EventList; }
    std::vector<TSimEvent> TakeEvents();

    // The loops open now, outermost first: the FOR's line, its variable and
    // its limit.
    struct TOpenLoop {
        std::size_t ForLine = 0; // index into Lines()
        int Var = 0;             // 0 = A
        std::int16_t Limit = 0;
        bool operator==(const TOpenLoop&) const = default;
    };
    std::vector<TOpenLoop> OpenLoops() const;
    // The calls open now, outermost first: the GOSUB's line and the line its
    // RETURN goes on with (NoLine when the GOSUB was the last line).
    struct TOpenCall {
        std::size_t GosubLine = 0;
        std::size_t ReturnLine = NoLine;
        bool operator==(const TOpenCall&) const = default;
    };
    std::vector<TOpenCall> OpenCalls() const;

    // The line of the statement that starts next (index into Lines()), or
    // NoLine once the program has run past its last line.
    std::size_t NextLine() const;
    // How many times the statement of a line has started since the reset
    // (0 for a line that does not run).
    std::uint64_t Starts(std::size_t line) const;

    // Breakpoints, by index into Lines(); kept by Reset() and copies. A
    // breakpoint stops RunUntil() before the `hitCount`-th start of the
    // line's statement and every later one (a count of 0 is taken as 1).
    // False, and nothing set, for a line that does not run (a comment line)
    // or is out of range.
    bool SetBreakpoint(std::size_t line, std::uint64_t hitCount = 1);
    void ClearBreakpoint(std::size_t line);
    void ClearBreakpoints();
    // Lines with a breakpoint and their hit counts, in line order.
    std::vector<std::pair<std::size_t, std::uint64_t>> Breakpoints() const;
    // Run to here: RunUntil() stops before the next start of the line's
    // statement, whatever its count, and then forgets the line. Replaces an
    // earlier one; false, and nothing set, for a line that does not run.
    bool RunToLine(std::size_t line);
    void CancelRunToLine();
    // The line RunToLine() waits for, or NoLine.
    std::size_t RunToTarget() const { return RunTo; }
    // RunUntil() stopped before the statement at NextLine() for a
    // breakpoint: the next RunUntil() starts it without stopping there
    // again. Set by hand, a run replayed to that moment is paused as the
    // original was.
    bool StoppedAtBreak() const { return AtStop; }
    void SetStoppedAtBreak(bool stopped) { AtStop = stopped; }

    // Called as each statement starts, with its line and time; for traces.
    using TStatementListener = std::function<void(std::size_t line, std::int64_t timeMs)>;
    void SetStatementListener(TStatementListener listener) { Listener = std::move(listener); }
    const TStatementListener& StatementListener() const { return Listener; }

private:
    struct TRunLine {
        TSimStatement Statement;
        std::size_t Line = 0;      // index into Lines
        std::size_t Jump = NoLine; // Goto, If, Gosub: index into Code, or NoLine
        // The inputs its expressions read, as SimInputBit's bits.
        std::uint32_t InputsRead = 0;
    };
    // The program as loaded, never changed afterwards: shared by copies.
    struct TProgram {
        std::vector<TSimLine> Lines;
        std::vector<TRunLine> Code;
        // Index into Code of each line's statement, NoLine for lines that
        // do not run.
        std::vector<std::size_t> CodeOfLine;
        std::uint32_t VarsWritten = 0;
        std::uint32_t InputsRead = 0;
    };
    // What the run does at a statement before it starts (bits of StopAt).
    static constexpr std::uint8_t StopBreak = 1;
    static constexpr std::uint8_t StopRunTo = 2;
    struct TBreakpoint {
        std::size_t Code = 0; // index into Code
        std::uint64_t HitCount = 1;
    };
    struct TLoop {
        std::uint8_t Var;
        std::int16_t Limit;
        std::size_t Body; // index into Code of the statement after FOR
    };
    struct TWheelChange {
        std::int64_t At;
        TSimWheels Wheels;
    };

    void Compile(std::vector<TSimLine> lines);
    // The program's statements, kept at hand: the run reads them at every
    // statement.
    std::span<const TRunLine> Code() const { return CodeView; }
    void Begin();
    // The statement at Pc is one to stop before (StopAt says it may be); a
    // line to run to is forgotten once reached.
    bool StopsBefore();
    void MarkStops();
    void Assign(std::size_t var, std::int16_t value) {
        const std::uint32_t bit = 1u << var;
        if (Vars[var] != value || (VarsSet & bit) == 0)
            VarsChanged |= bit;
        Vars[var] = value;
        VarsSet |= bit;
    }
    void Fail(TSimErrorCode code);
    bool Evaluate(const TSimExpression& expression, std::int16_t& value);
    void AdvanceTo(std::int64_t t);
    void Integrate(std::int64_t ms);
    // The world: reads the mounted inputs among `bits`; whether a motion of
    // this length certainly meets no wall.
    void ReadMounted(std::uint32_t bits);
    bool ClearFor(double lengthMm);
    void FindClearance();
    // Moves the pose along the wheels' line or arc for `seconds`.
    void MoveBy(double v, double w, double seconds);
    void ScheduleWheels(std::int64_t at, TSimWheels wheels);
    // Motion for `units` time units at these speeds from `at`, then a stop.
    std::int64_t MoveFor(std::int64_t at, std::int16_t units, TSimWheels wheels);

    std::shared_ptr<const TProgram> Program;
    std::span<const TRunLine> CodeView; // Program->Code
    TSimSettings Config;
    TSimInputs InputValues;
    TStatementListener Listener;

    // The run.
    std::int64_t Now = 0;
    std::int64_t NextStart = 0; // when the next statement starts
    std::size_t Pc = 0;         // index into Code of the next statement
    std::uint64_t StepCount = 0;
    std::size_t Current = NoLine;
    TSimStop Pending = TSimStop::None; // End or LastLine, reached at NextStart
    TSimStop Finish = TSimStop::None;
    TSimFault FaultInfo;
    std::vector<TLoop> Loops;
    std::vector<std::size_t> Returns;
    // Starts of each statement (index into Code) since the reset.
    std::vector<std::uint64_t> StartCounts;
    // NotSimulated statements whose notice was given (index into Code);
    // empty until the first.
    std::vector<bool> Noticed;

    // Breakpoints: StopAt has a byte per statement once any is set (empty
    // otherwise, so a run without them looks at nothing).
    std::vector<TBreakpoint> BreakList;
    std::vector<std::uint8_t> StopAt;
    std::size_t RunTo = NoLine; // a line
    // Stopped before the statement at Pc: RunUntil() starts it without
    // stopping there again.
    bool AtStop = false;

    // The robot.
    double X = 0, Y = 0, Heading = 0; // heading in radians, [0, 2 pi)
    TSimWheels WheelSpeeds;
    std::array<TWheelChange, 2> Changes{};
    std::size_t ChangeCount = 0;
    std::array<std::int16_t, SimVariableCount> Vars{};
    std::uint32_t VarsSet = 0;
    std::uint32_t VarsChanged = 0;
    std::optional<std::int16_t> Leds;
    std::array<std::int16_t, SimPortCount> DdrValues{};
    std::array<std::int16_t, SimPortCount> PortValues{};
    std::optional<TServos> ServoValues;
    std::int16_t KeyRange = 0;
    std::vector<TPlayedNote> Melody; // the last PLAY's notes
    std::optional<TSimEvent> LastSaid;
    std::vector<TSimEvent> EventList;

    // The world and what the run did in it.
    std::shared_ptr<const TSimWorld> WorldData;
    std::uint32_t BumpCount = 0;
    bool Blocked = false; // a wall stopped the wheels' motion; until they change
    std::vector<TSimZoneState> ZoneList;
    // A point and how far the robot may go from it without meeting a wall
    // (TSimWorld::Clearance), so that most motions and bumper reads ask the
    // world nothing.
    bool ClearKnown = false;
    double ClearX = 0, ClearY = 0, Clear = 0;
};
