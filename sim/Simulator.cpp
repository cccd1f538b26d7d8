/*
 * Runs a compiled listing as a timed simulation of the robot. Compile turns the listing into
 * running statements with their jumps already resolved, and Step or RunUntil start them one at a
 * time through Begin. Begin applies a statement's effects at once, schedules its wheel changes and
 * sets when the next statement may start. AdvanceTo moves the clock, applying wheel changes in
 * time order; Integrate and MoveBy move the pose between them, asking the shared world how far a
 * motion may go and noting bumps and zone entries. Breakpoints and a run-to line are folded into
 * StopAt, which RunUntil checks before each start.
 */
#include "sim/Simulator.h"

#include "sim/SimWorld.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;

// Reduces an angle to [0, 2 pi): for example -pi/2 gives 3 pi/2 and 5 pi gives pi.
double Normalised(double radians) {
    double r = std::fmod(radians, TwoPi);
    if (r < 0)
        r += TwoPi;
    // fmod of a value just below 0 can come back as exactly 2 pi.
    return r >= TwoPi ? 0.0 : r;
}

// Motor arguments are limited to the wheel range: 300 gives 255, and -1000 gives -255.
int ClampedSpeed(std::int16_t speed) {
    return std::clamp<int>(speed, -255, 255);
}

// The inputs an expression reads, as SimInputBit's bits.
std::uint32_t InputsRead(const TSimExpression& expression) {
    // Pc ops use their index as the bit and Adc ops are offset from SimInputBitAdc0, so ADC3 sets
    // bit 9; Pin ops start at SimInputBitPin0, so index 1 sets bit 15.
    std::uint32_t bits = 0;
    for (const TSimOp& op : expression.Ops) {
        if (op.Code == TSimOp::TCode::Pc)
            bits |= 1u << op.Index;
        else if (op.Code == TSimOp::TCode::Mic)
            bits |= 1u << SimInputBitMic;
        else if (op.Code == TSimOp::TCode::Adc)
            bits |= 1u << (SimInputBitAdc0 + op.Index);
        else if (op.Code == TSimOp::TCode::Pin)
            bits |= 1u << (SimInputBitPin0 + op.Index);
    }
    return bits;
}

// How far around the robot the clearance looks: far enough that a run
// along a corridor asks again only every few centimetres.
constexpr double ClearanceReachMm = 100;

} // namespace

// None and any value outside the switch give the empty string.
std::string_view SimStopText(TSimStop stop) {
    switch (stop) {
    case TSimStop::None:
        return "";
    case TSimStop::Time:
        return "time";
    case TSimStop::Steps:
        return "steps";
    case TSimStop::End:
        return "end";
    case TSimStop::LastLine:
        return "last-line";
    case TSimStop::Error:
        return "error";
    case TSimStop::Break:
        return "break";
    }
    return "";
}

TSimulator::TSimulator(std::vector<TSimLine> lines, const TSimSettings& settings)
    : Config(settings) {
    // Compile must come first, because Reset sizes StartCounts from the compiled code.
    Compile(std::move(lines));
    Reset();
}

// Builds a whole new program object and installs it only at the end, so Program and CodeView
// always describe the same code.
void TSimulator::Compile(std::vector<TSimLine> lines) {
    auto program = std::make_shared<TProgram>();
    program->Lines = std::move(lines);
    const std::vector<TSimLine>& ProgramLines = program->Lines;
    std::vector<TRunLine>& Code = program->Code;
    // Where each listing line leads: the first line that runs at or after it.
    std::vector<std::size_t> codeFrom(ProgramLines.size() + 1, 0);
    // For example, lines that run, don't run and run give counts [2, 1, 1, 0]. With running = 2,
    // the indices become [0, 1, 1, 2], so the middle line leads to code index 1.
    for (std::size_t i = ProgramLines.size(); i-- > 0;) {
        codeFrom[i] = codeFrom[i + 1];
        if (ProgramLines[i].Runs)
            ++codeFrom[i];
    }
    // codeFrom[i] counted the running lines from i on; turn it into an index.
    const std::size_t running = codeFrom[0];
    for (std::size_t& from : codeFrom)
        from = running - from;

    // Each running line becomes one TRunLine, in listing order, remembering its listing index.
    for (std::size_t i = 0; i < ProgramLines.size(); ++i) {
        if (!ProgramLines[i].Runs)
            continue;
        TRunLine& run = Code.emplace_back();
        run.Statement = ParseStatement(ProgramLines[i].Statement);
        run.Line = i;
        for (const TSimExpression& argument : run.Statement.Args)
            run.InputsRead |= InputsRead(argument);
        program->InputsRead |= run.InputsRead;
        // A NEXT with AnyLoop set names no variable of its own, so only a NEXT that names one
        // counts as a write.
        const TSimStatementKind kind = run.Statement.Kind;
        if (kind == TSimStatementKind::Assign || kind == TSimStatementKind::For ||
            (kind == TSimStatementKind::Next && !run.Statement.AnyLoop))
            program->VarsWritten |= 1u << run.Statement.Var;
    }
    // Lines that don't run map to NoLine, which Starts, SetBreakpoint and RunToLine use to reject
    // them.
    program->CodeOfLine.assign(ProgramLines.size(), NoLine);
    for (std::size_t c = 0; c < Code.size(); ++c)
        program->CodeOfLine[Code[c].Line] = c;
    // The first line with each number, as the robot searches its lines,
    // found once for all jumps: a scan per jump would make a long program
    // that jumps a lot cost the square of its length to load.
    std::unordered_map<std::int32_t, std::size_t> firstOfNumber;
    firstOfNumber.reserve(ProgramLines.size());
    // try_emplace keeps the first line with each number; later duplicates never become targets.
    for (std::size_t i = 0; i < ProgramLines.size(); ++i)
        firstOfNumber.try_emplace(ProgramLines[i].Number, i);
    for (TRunLine& run : Code) {
        const TSimStatementKind kind = run.Statement.Kind;
        if (kind != TSimStatementKind::Goto && kind != TSimStatementKind::If &&
            kind != TSimStatementKind::Gosub)
            continue;
        const std::int64_t target = run.Statement.Target;
        // A target outside the int32 range, or a number no line has, leaves Jump at its default.
        if (target < std::numeric_limits<std::int32_t>::min() ||
            target > std::numeric_limits<std::int32_t>::max())
            continue;
        if (const auto found = firstOfNumber.find(std::int32_t(target));
            found != firstOfNumber.end())
            run.Jump = codeFrom[found->second];
    }
    Program = std::move(program);
    // Set after Program is installed, so the view refers to the code the new program owns.
    CodeView = Program->Code;
}

void TSimulator::Reset(const TSimSettings& settings) {
    Config = settings;
    Reset();
}

// Returns the run to its start. The program, the breakpoints, the run-to line, InputValues and the
// listener are kept.
void TSimulator::Reset() {
    Now = 0;
    NextStart = 0;
    Pc = 0;
    StepCount = 0;
    Current = NoLine;
    Pending = TSimStop::None;
    Finish = TSimStop::None;
    FaultInfo = TSimFault{};
    Loops.clear();
    Returns.clear();
    StartCounts.assign(Code().size(), 0);
    Noticed.clear();
    AtStop = false;
    X = Y = Heading = 0;
    BumpCount = 0;
    Blocked = false;
    ClearKnown = false;
    ZoneList.clear();
    // With a world, the robot starts at the scene's pose, its heading turned from degrees into
    // normalised radians. Zones that already hold the start point are recorded as entered at time
    // 0.
    if (WorldData) {
        const TSceneRobot& robot = WorldData->Scene().Robot;
        X = robot.AtMm.X;
        Y = robot.AtMm.Y;
        Heading = Normalised(robot.HeadingDeg * std::numbers::pi / 180.0);
        ZoneList.resize(WorldData->Scene().Zones.size());
        for (std::size_t i = 0; i < ZoneList.size(); ++i) {
            ZoneList[i].Inside = WorldData->InsideZone(i, X, Y);
            if (ZoneList[i].Inside)
                ZoneList[i].FirstMs = 0;
        }
    }
    WheelSpeeds = TSimWheels{};
    ChangeCount = 0;
    Vars.fill(0);
    VarsSet = 0;
    VarsChanged = 0;
    Leds.reset();
    DdrValues.fill(0);
    PortValues.fill(0);
    ServoValues.reset();
    KeyRange = 0;
    Melody.clear();
    LastSaid.reset();
    EventList.clear();
}

void TSimulator::SetWorld(std::shared_ptr<const TSimWorld> world) {
    WorldData = std::move(world);
    Reset();
}

// Works on a copy: InputValues itself only changes in ReadMounted.
TSimInputs TSimulator::SensedInputs() const {
    TSimInputs inputs = InputValues;
    if (WorldData)
        WorldData->ReadSensors(Pose(), inputs);
    return inputs;
}

bool TSimulator::InContact() const {
    // Twice the gap, so a body that a wall stopped ContactGapMm short still counts as touching.
    return WorldData && WorldData->Touching(X, Y, 2 * TSimWorld::ContactGapMm);
}

TSimPose TSimulator::Pose() const {
    double degrees = Heading * 180.0 / std::numbers::pi;
    // Rounding can turn a heading just below 2 pi into exactly 360 degrees; it is reported as 0.
    if (degrees >= 360.0)
        degrees = 0.0;
    return TSimPose{X, Y, degrees};
}

std::optional<TPlayedNote> TSimulator::SoundingNote() const {
    // A note sounds over the half-open span [TimeMs, TimeMs + LengthMs); the first matching note
    // is returned.
    for (const TPlayedNote& note : Melody) {
        if (Now >= note.TimeMs && Now < note.TimeMs + note.LengthMs)
            return note;
    }
    return std::nullopt;
}

std::optional<int> TSimulator::ShownPhrase() const {
    // The last phrase stays shown for SpeechMs after its time.
    if (LastSaid && Now >= LastSaid->TimeMs && Now < LastSaid->TimeMs + Config.SpeechMs)
        return LastSaid->Value;
    return std::nullopt;
}

std::vector<TSimEvent> TSimulator::TakeEvents() {
    std::vector<TSimEvent> events;
    // Swapping hands over the events and leaves the list empty for the next batch.
    events.swap(EventList);
    return events;
}

TSimStop TSimulator::Step() {
    if (Finished())
        return Finish;
    // While the last statement is still running, or an END or last-line stop is pending, this call
    // only advances time to that statement's end and starts nothing new.
    if (Now < NextStart || Pending != TSimStop::None) {
        AdvanceTo(NextStart);
        if (Pending != TSimStop::None)
            Finish = Pending;
        return Finish;
    }
    if (Pc >= Code().size()) {
        Finish = TSimStop::LastLine;
        return Finish;
    }
    // Begin may fail before scheduling anything; then time is not advanced.
    Begin();
    if (Finished())
        return Finish;
    AdvanceTo(NextStart);
    if (Pending != TSimStop::None)
        Finish = Pending;
    return Finish;
}

// Starts each statement whose start time is before untilMs, at most maxSteps of them. It then
// advances the clock to untilMs or to the next start, whichever comes first, and returns Time,
// Steps, Break or the finish.
TSimStop TSimulator::RunUntil(std::int64_t untilMs, std::uint64_t maxSteps) {
    if (Finished())
        return Finish;
    TSimStop stop = TSimStop::Time;
    std::uint64_t steps = 0;
    while (Pending == TSimStop::None) {
        if (Pc >= Code().size()) {
            Pending = TSimStop::LastLine;
            break;
        }
        // A statement that starts exactly at untilMs is left for the next call.
        if (NextStart >= untilMs)
            break;
        if (steps >= maxSteps) {
            stop = TSimStop::Steps;
            break;
        }
        AdvanceTo(NextStart);
        // A marked line stops the run before it starts. AtStop, which Begin clears, lets the next
        // call start that line instead of stopping on it again.
        if (!StopAt.empty() && StopAt[Pc] != 0 && !AtStop && StopsBefore()) {
            AtStop = true;
            return TSimStop::Break;
        }
        Begin();
        ++steps;
        if (Finished())
            return Finish;
    }
    // For example, with Now at 500, NextStart at 800 and untilMs at 600, the clock moves to 600;
    // max keeps it from ever moving back.
    AdvanceTo(std::max(Now, std::min(untilMs, NextStart)));
    // A pending stop becomes the finish only once its statement's time has fully passed.
    if (Pending != TSimStop::None && Now >= NextStart) {
        Finish = Pending;
        return Finish;
    }
    return stop;
}

bool TSimulator::SetVariable(int index, std::int16_t value) {
    // Indices outside the variables give false. VarsSet records which variables were set by hand.
    if (index < 0 || index >= int(SimVariableCount))
        return false;
    Vars[std::size_t(index)] = value;
    VarsSet |= 1u << index;
    return true;
}

std::vector<TSimulator::TOpenLoop> TSimulator::OpenLoops() const {
    std::vector<TOpenLoop> loops;
    loops.reserve(Loops.size());
    for (const TLoop& loop : Loops)
        loops.push_back(TOpenLoop{Code()[loop.Body - 1].Line, loop.Var, loop.Limit});
    return loops;
}

std::vector<TSimulator::TOpenCall> TSimulator::OpenCalls() const {
    std::vector<TOpenCall> calls;
    calls.reserve(Returns.size());
    for (const std::size_t back : Returns) {
        // back is the index after the GOSUB; the return line is NoLine when the GOSUB was the last
        // running line.
        calls.push_back(TOpenCall{Code()[back - 1].Line,
                                  back < Code().size() ? Code()[back].Line : NoLine});
    }
    return calls;
}

std::size_t TSimulator::NextLine() const {
    return Pc < Code().size() ? Code()[Pc].Line : NoLine;
}

std::uint64_t TSimulator::Starts(std::size_t line) const {
    // Lines that don't run, and indices past the listing, have no starts.
    if (line >= Program->CodeOfLine.size() || Program->CodeOfLine[line] == NoLine)
        return 0;
    return StartCounts[Program->CodeOfLine[line]];
}

bool TSimulator::SetBreakpoint(std::size_t line, std::uint64_t hitCount) {
    if (line >= Program->CodeOfLine.size() || Program->CodeOfLine[line] == NoLine)
        return false;
    const std::size_t code = Program->CodeOfLine[line];
    // A hit count of 0 is treated as 1. Setting a breakpoint on a line that has one replaces its
    // count.
    hitCount = std::max<std::uint64_t>(hitCount, 1);
    const auto found = std::find_if(BreakList.begin(), BreakList.end(),
                                    [code](const TBreakpoint& b) { return b.Code == code; });
    if (found != BreakList.end())
        found->HitCount = hitCount;
    else
        BreakList.push_back(TBreakpoint{code, hitCount});
    MarkStops();
    return true;
}

void TSimulator::ClearBreakpoint(std::size_t line) {
    if (line >= Program->CodeOfLine.size())
        return;
    // For a line that doesn't run this is NoLine, which matches no breakpoint, so nothing is
    // erased.
    const std::size_t code = Program->CodeOfLine[line];
    std::erase_if(BreakList, [code](const TBreakpoint& b) { return b.Code == code; });
    MarkStops();
}

void TSimulator::ClearBreakpoints() {
    BreakList.clear();
    MarkStops();
}

std::vector<std::pair<std::size_t, std::uint64_t>> TSimulator::Breakpoints() const {
    // Reported by listing line and sorted, whatever order the breakpoints were set in.
    std::vector<std::pair<std::size_t, std::uint64_t>> list;
    for (const TBreakpoint& b : BreakList)
        list.emplace_back(Code()[b.Code].Line, b.HitCount);
    std::sort(list.begin(), list.end());
    return list;
}

bool TSimulator::RunToLine(std::size_t line) {
    if (line >= Program->CodeOfLine.size() || Program->CodeOfLine[line] == NoLine)
        return false;
    // There is only one run-to line; a new one replaces the previous one.
    RunTo = line;
    MarkStops();
    return true;
}

void TSimulator::CancelRunToLine() {
    RunTo = NoLine;
    MarkStops();
}

// StopAt anew from the breakpoints and the line to run to; empty, its
// memory given back (snapshots keep none), when there is nothing to stop at.
void TSimulator::MarkStops() {
    if (BreakList.empty() && RunTo == NoLine) {
        StopAt = std::vector<std::uint8_t>();
        return;
    }
    StopAt.assign(Code().size(), 0);
    for (const TBreakpoint& b : BreakList)
        StopAt[b.Code] |= StopBreak;
    if (RunTo != NoLine)
        StopAt[Program->CodeOfLine[RunTo]] |= StopRunTo;
}

// A run-to mark stops once and is then cancelled. A breakpoint stops when the start about to
// happen is its hit count or later: with HitCount 3 and two starts so far, 2 + 1 >= 3 stops.
bool TSimulator::StopsBefore() {
    const std::uint8_t stops = StopAt[Pc];
    if (stops & StopRunTo) {
        CancelRunToLine();
        return true;
    }
    for (const TBreakpoint& b : BreakList) {
        // This start is the count's or a later one.
        if (b.Code == Pc)
            return StartCounts[Pc] + 1 >= b.HitCount;
    }
    return false;
}

void TSimulator::Fail(TSimErrorCode code) {
    // Pc is left on the failing statement, so the fault reports its line.
    FaultInfo = TSimFault{code, Code()[Pc].Line};
    Finish = TSimStop::Error;
}

bool TSimulator::Evaluate(const TSimExpression& expression, std::int16_t& value) {
    TSimErrorCode error = TSimErrorCode::None;
    // Expressions read Vars and InputValues directly; Begin has already refreshed any mounted
    // inputs the statement reads.
    if (EvaluateExpression(expression, TSimMachineView{&Vars, &InputValues}, value, error))
        return true;
    Fail(error);
    return false;
}

void TSimulator::ScheduleWheels(std::int64_t at, TSimWheels wheels) {
    // Changes are appended in the order they are scheduled, and AdvanceTo applies them from the
    // front.
    Changes[ChangeCount++] = TWheelChange{at, wheels};
}

std::int64_t TSimulator::MoveFor(std::int64_t at, std::int16_t units, TSimWheels wheels) {
    // Units 5 with TimeUnitMs 100 from 1010 turn the wheels on at 1010 and off at 1510. Negative
    // units give a zero-length move.
    const std::int64_t end =
        at + std::int64_t(std::max<std::int16_t>(units, 0)) * Config.TimeUnitMs;
    ScheduleWheels(at, wheels);
    ScheduleWheels(end, TSimWheels{});
    return end;
}

// Runs the statement at Pc, which starts now (Now == NextStart, no wheel
// change pending): its effects happen at once, its wheel changes are
// scheduled, and NextStart moves to its end.
void TSimulator::Begin() {
    using TKind = TSimStatementKind;
    const TRunLine& run = Code()[Pc];
    const TSimStatement& s = run.Statement;
    Current = run.Line;
    ++StepCount;
    ++StartCounts[Pc];
    AtStop = false;
    VarsChanged = 0;
    // The listener hears each start before its effects, with the start's line and time.
    if (Listener)
        Listener(run.Line, Now);
    // Sensors are read only when this statement uses an input that has a sensor.
    if (WorldData && (run.InputsRead & WorldData->MountedBits()) != 0)
        ReadMounted(run.InputsRead);
    // A header takes no time: NextStart stays at Now, so the next statement starts at once.
    if (s.Kind == TKind::Header) {
        ++Pc;
        return;
    }
    if (s.Kind == TKind::Fault) {
        Fail(s.Error);
        return;
    }
    // Every other statement's effects begin StatementMs after its start; by default it also ends
    // there.
    const std::int64_t start = Now + Config.StatementMs;
    std::int64_t end = start;
    std::size_t next = Pc + 1;
    std::int16_t a = 0, b = 0;
    const int drive = Config.DriveSpeed;
    switch (s.Kind) {
    case TKind::Forward:
    case TKind::Back:
    case TKind::Left:
    case TKind::Right: {
        if (!Evaluate(s.Args[0], a))
            return;
        // Forward drives both wheels ahead and Back both in reverse. Left reverses the left wheel
        // and Right reverses the right one, so each turns on the spot.
        const int left = s.Kind == TKind::Forward || s.Kind == TKind::Right ? drive : -drive;
        const int right = s.Kind == TKind::Forward || s.Kind == TKind::Left ? drive : -drive;
        end = MoveFor(start, a, TSimWheels{left, right});
        break;
    }
    // The run forms leave the wheels on, and their statement ends at start.
    case TKind::ForwardRun:
        ScheduleWheels(start, TSimWheels{drive, drive});
        break;
    case TKind::BackRun:
        ScheduleWheels(start, TSimWheels{-drive, -drive});
        break;
    case TKind::LeftRun:
        ScheduleWheels(start, TSimWheels{-drive, drive});
        break;
    case TKind::RightRun:
        ScheduleWheels(start, TSimWheels{drive, -drive});
        break;
    case TKind::Stop:
        ScheduleWheels(start, TSimWheels{});
        break;
    case TKind::Motor:
        if (!Evaluate(s.Args[0], a) || !Evaluate(s.Args[1], b))
            return;
        ScheduleWheels(start, TSimWheels{ClampedSpeed(a), ClampedSpeed(b)});
        break;
    case TKind::Wait:
        if (!Evaluate(s.Args[0], a))
            return;
        end = start + std::int64_t(std::max<std::int16_t>(a, 0)) * Config.TimeUnitMs;
        break;
    case TKind::Key:
        if (!Evaluate(s.Args[0], a))
            return;
        KeyRange = a;
        break;
    case TKind::Play:
        // On failure the melody is cleared so nothing sounds. Otherwise the statement ends when
        // its last note ends.
        if (!PlayMelody(s.Melody, KeyRange, Config.TempoBpm, start, Melody)) {
            Melody.clear();
            Fail(TSimErrorCode::BadMelody);
            return;
        }
        for (const TPlayedNote& note : Melody) {
            EventList.push_back(
                TSimEvent{TSimEvent::TKind::Note, note.TimeMs, run.Line, note.Midi, note.LengthMs});
            end = note.TimeMs + note.LengthMs;
        }
        break;
    case TKind::Voice:
        if (!Evaluate(s.Args[0], a))
            return;
        // Kept so ShownPhrase can show it for SpeechMs.
        LastSaid = TSimEvent{TSimEvent::TKind::Said, start, run.Line, a, 0};
        EventList.push_back(*LastSaid);
        break;
    case TKind::Led:
        if (!Evaluate(s.Args[0], a))
            return;
        Leds = a;
        break;
    case TKind::Ddr:
    case TKind::Port:
        if (!Evaluate(s.Args[0], a))
            return;
        (s.Kind == TKind::Ddr ? DdrValues : PortValues)[s.PortIndex] = a;
        break;
    case TKind::Servo: {
        TServos servos;
        for (std::size_t i = 0; i < ServoCount; ++i) {
            if (!Evaluate(s.Args[i], servos.Targets[i]))
                return;
        }
        if (!Evaluate(s.Args[ServoCount], servos.Speed))
            return;
        ServoValues = servos;
        break;
    }
    case TKind::Assign:
        if (!Evaluate(s.Args[0], a))
            return;
        Assign(s.Var, a);
        break;
    case TKind::For: {
        if (!Evaluate(s.Args[0], a) || !Evaluate(s.Args[1], b))
            return;
        // A loop of the same variable that is still open is left for good,
        // with every loop opened inside it.
        for (std::size_t i = 0; i < Loops.size(); ++i) {
            if (Loops[i].Var == s.Var) {
                Loops.resize(i);
                break;
            }
        }
        // The loop remembers its limit and its body start, the line after the FOR; the variable
        // then gets its start value.
        Loops.push_back(TLoop{s.Var, b, Pc + 1});
        Assign(s.Var, a);
        break;
    }
    case TKind::Next: {
        // A NEXT that names no variable closes the innermost loop. One that does searches outward
        // for that variable's loop.
        std::size_t i = Loops.size();
        if (!s.AnyLoop) {
            while (i > 0 && Loops[i - 1].Var != s.Var)
                --i;
        }
        if (i == 0) {
            Fail(TSimErrorCode::NextWithoutFor);
            return;
        }
        Loops.resize(i); // loops opened inside this one are left
        TLoop& loop = Loops.back();
        // For example, with the variable at 3 and a limit of 5, the value 4 jumps back to Body; at
        // 5 the value 6 closes the loop.
        const std::int16_t value = std::int16_t(Vars[loop.Var] + 1);
        Assign(loop.Var, value);
        if (value <= loop.Limit)
            next = loop.Body;
        else
            Loops.pop_back();
        break;
    }
    case TKind::If:
        if (!Evaluate(s.Args[0], a))
            return;
        // A zero condition goes on to the next line; any other value jumps like GOTO.
        if (a == 0)
            break;
        [[fallthrough]];
    case TKind::Goto:
        if (run.Jump == NoLine) {
            Fail(TSimErrorCode::NoSuchLine);
            return;
        }
        next = run.Jump;
        break;
    case TKind::Gosub:
        if (run.Jump == NoLine) {
            Fail(TSimErrorCode::NoSuchLine);
            return;
        }
        // Nested calls are limited to SimGosubDepth open returns.
        if (Returns.size() >= SimGosubDepth) {
            Fail(TSimErrorCode::GosubTooDeep);
            return;
        }
        Returns.push_back(Pc + 1);
        next = run.Jump;
        break;
    case TKind::Return:
        if (Returns.empty()) {
            Fail(TSimErrorCode::ReturnWithoutGosub);
            return;
        }
        next = Returns.back();
        Returns.pop_back();
        break;
    case TKind::End:
        // END takes effect once StatementMs has passed, through Pending in Step or RunUntil.
        Pending = TSimStop::End;
        break;
    case TKind::NotSimulated:
        // Each line that can't be simulated is reported once per run. Noticed is allocated only
        // when first needed.
        if (Noticed.empty())
            Noticed.assign(Code().size(), false);
        if (!Noticed[Pc]) {
            Noticed[Pc] = true;
            EventList.push_back(TSimEvent{TSimEvent::TKind::NotSimulated, Now, run.Line, 0, 0});
        }
        break;
    case TKind::Header:
    case TKind::Fault:
        break;
    }
    // Reached only when the statement succeeded; each failure returns early and leaves Pc and
    // NextStart as they were.
    Pc = next;
    NextStart = end;
}

// Applies every scheduled change at or before t in order, moving the robot up to each one. Blocked
// is cleared only when the speeds really change, so a wall stop lasts until a different wheel
// command. The changes not yet due are shifted to the front.
void TSimulator::AdvanceTo(std::int64_t t) {
    std::size_t applied = 0;
    while (applied < ChangeCount && Changes[applied].At <= t) {
        Integrate(Changes[applied].At - Now);
        Now = Changes[applied].At;
        if (Changes[applied].Wheels != WheelSpeeds)
            Blocked = false;
        WheelSpeeds = Changes[applied].Wheels;
        ++applied;
    }
    if (applied > 0) {
        std::copy(Changes.begin() + std::ptrdiff_t(applied),
                  Changes.begin() + std::ptrdiff_t(ChangeCount), Changes.begin());
        ChangeCount -= applied;
    }
    Integrate(t - Now);
    Now = t;
}

void TSimulator::Integrate(std::int64_t ms) {
    if (ms <= 0 || (WheelSpeeds.Left == 0 && WheelSpeeds.Right == 0))
        return;
    // Differential drive: v is the mean wheel speed, and w is the speed difference over the wheel
    // base. With FullSpeedMmS 300, wheels 255 and 0 and a base of 100, v is 150 mm/s and w is -3
    // rad/s, a clockwise turn.
    const double perUnit = Config.FullSpeedMmS / 255.0;
    const double left = WheelSpeeds.Left * perUnit;
    const double right = WheelSpeeds.Right * perUnit;
    double seconds = double(ms) / 1000.0;
    const double v = (left + right) / 2.0;
    const double w = (right - left) / Config.WheelBaseMm;
    if (WorldData) {
        // A blocked robot neither moves nor turns until its wheels change.
        if (Blocked)
            return;
        TSimPose from;
        // The world is asked only when the straight distance can't be shown to stay inside the
        // cached clearance. A turn on the spot (v 0) never asks.
        if (v != 0.0 && !ClearFor(std::abs(v) * seconds)) {
            from = Pose();
            const double share = WorldData->FreeShare(from, v, w, seconds);
            if (share < 1.0) {
                // Stopped by a wall: a bump when it got anywhere first.
                Blocked = true;
                // A share of 0 means the body was already against the wall: blocked, but not
                // counted as a bump.
                if (share > 0.0)
                    ++BumpCount;
                seconds *= share;
            }
        }
        if (!ZoneList.empty() && seconds > 0) {
            from = Pose();
            for (std::size_t i = 0; i < ZoneList.size(); ++i) {
                if (ZoneList[i].FirstMs)
                    continue;
                if (const auto entry = WorldData->ZoneEntryShare(i, from, v, w, seconds)) {
                    // Entry is rounded up to a whole millisecond; the small epsilon stops an exact
                    // value such as 100 ms from becoming 101.
                    const double ms = std::ceil(*entry * seconds * 1000.0 - 1e-6);
                    ZoneList[i].FirstMs = Now + std::max<std::int64_t>(std::int64_t(ms), 0);
                }
            }
        }
        MoveBy(v, w, seconds);
        // Zone membership is updated after the move, whether it was full or cut short.
        for (std::size_t i = 0; i < ZoneList.size(); ++i)
            ZoneList[i].Inside = WorldData->InsideZone(i, X, Y);
        return;
    }
    MoveBy(v, w, seconds);
}

// A straight line along the heading, or an arc of radius v / w whose direction turns with the
// heading. The arc form's derivative gives the same direction as the straight case.
void TSimulator::MoveBy(double v, double w, double seconds) {
    if (seconds <= 0)
        return;
    // Facing heading h the robot looks along (-sin h, cos h).
    if (w == 0.0) {
        X -= v * seconds * std::sin(Heading);
        Y += v * seconds * std::cos(Heading);
        return;
    }
    const double h1 = Heading + w * seconds;
    const double radius = v / w;
    X += radius * (std::cos(h1) - std::cos(Heading));
    Y += radius * (std::sin(h1) - std::sin(Heading));
    Heading = Normalised(h1);
}

// Caches the clearance around the current point, which ClearFor and the bumper check measure drift
// from.
void TSimulator::FindClearance() {
    ClearKnown = true;
    ClearX = X;
    ClearY = Y;
    Clear = WorldData->Clearance(X, Y, ClearanceReachMm);
}

bool TSimulator::ClearFor(double lengthMm) {
    // Inside when the drift since the cached point plus the move is below the clearance: Clear 60,
    // drift 20 and length 30 give 50 < 60.
    if (ClearKnown && std::hypot(X - ClearX, Y - ClearY) + lengthMm < Clear)
        return true;
    // Moves of half the reach or more go straight to FreeShare rather than refreshing the cache.
    if (lengthMm >= ClearanceReachMm / 2)
        return false;
    FindClearance();
    return lengthMm < Clear;
}

// Only sensors whose bit is in `bits` are read; a bumper can be settled from the cached clearance
// without asking the world.
void TSimulator::ReadMounted(std::uint32_t bits) {
    const std::vector<TSceneSensor>& sensors = WorldData->Scene().Robot.Sensors;
    const TSimPose pose = Pose();
    const double body = WorldData->Scene().Robot.RadiusMm + TSimWorld::ContactGapMm;
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        const int bit = WorldData->SensorBit(i);
        if (bit < 0 || (bits >> bit & 1u) == 0)
            continue;
        const TSceneSensor& sensor = sensors[i];
        std::int16_t value = 0;
        // A bumper far from every wall reads off without asking the world:
        // its point is at least this far from any wall's surface.
        const auto bumperClear = [&] {
            // Clearance plus the body radius, minus the drift and the sensor's offset from the
            // centre, bounds how far the bumper point is from any wall.
            return ClearKnown && Clear + body - std::hypot(X - ClearX, Y - ClearY) -
                                         std::hypot(sensor.AtMm.X, sensor.AtMm.Y) >
                                     3.0 + 1e-6;
        };
        bool bumperOff = false;
        if (sensor.Kind == TSceneSensorKind::Bumper) {
            bumperOff = bumperClear();
            // The clearance is recomputed only if the cache isn't already for the current point.
            if (!bumperOff && !(ClearKnown && ClearX == X && ClearY == Y)) {
                FindClearance();
                bumperOff = bumperClear();
            }
        }
        if (bumperOff)
            value = std::int16_t(sensor.On != 0 ? 0 : 1);
        else
            value = WorldData->SensorValue(sensor, pose);
        // Writes the value back using SimInputBit's layout: Pc bits first, then MIC, then the ADC
        // block.
        if (bit < SimInputBitMic)
            InputValues.Pc[std::size_t(bit)] = value;
        else if (bit == SimInputBitMic)
            InputValues.Mic = value;
        else
            InputValues.Adc[std::size_t(bit - SimInputBitAdc0)] = value;
    }
}
