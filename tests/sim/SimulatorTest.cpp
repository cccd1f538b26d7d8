// The simulator: time, motion against hand-computed poses, flow, the robot's
// registers, sound and speech, every runtime error code, and running to a
// time or a number of statements.

#include "SimTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

using SimTestSupport::FullSpeed300;
using SimTestSupport::LineNumber;
using SimTestSupport::Listing;
using SimTestSupport::Simulator;

namespace {

// Pi is used below to convert radians to degrees and to size the square's wheel base.
constexpr double Pi = std::numbers::pi;
// The default drive speed 200 of 255 at the 300 mm/s of FullSpeed300().
constexpr double DriveMmS = 200.0 / 255.0 * 300.0;

// Full speed, and a wheel base that makes LT 10 (100 ms) a quarter turn:
// the wheels at 300 mm/s turn the robot at 600 / b rad/s.
TSimSettings SquareSettings() {
    // FullSpeed300 makes drive speed 255 run at 300 mm/s, and raising DriveSpeed from the default
    // 200 to 255 makes FD and LT use that full speed.
    TSimSettings settings = FullSpeed300();
    settings.DriveSpeed = 255;
    // b = 120/π ≈ 38.2 mm, so 600/b = 5π rad/s and LT 10's 100 ms turns π/2, a quarter turn; FD
    // 100's 1000 ms at 300 mm/s makes a 300 mm side.
    settings.WheelBaseMm = 120.0 / Pi;
    return settings;
}

// Positions must match to within 1e-6 mm; headings are compared after their difference is folded
// into the range -180 to 180.
void ExpectPose(const TSimulator& sim, double x, double y, double heading) {
    const TSimPose pose = sim.Pose();
    EXPECT_NEAR(pose.XMm, x, 1e-6);
    EXPECT_NEAR(pose.YMm, y, 1e-6);
    // 359.9999999 and 0 are the same heading.
    const double diff = std::fmod(pose.HeadingDeg - heading + 540.0, 360.0) - 180.0;
    // For 359.9999999 against 0: (359.9999999 + 540) mod 360 is 179.9999999, and minus 180 that is
    // -1e-7, well within 1e-6.
    EXPECT_NEAR(diff, 0.0, 1e-6) << pose.HeadingDeg;
}

} // namespace

TEST(Simulator, HeaderTakesNoTimeAndEveryOtherStatementItsTimeThenItsDuration) {
    TSimulator sim = Simulator({"A=1", "WAIT 5", "B=2"});
    std::vector<std::pair<std::int32_t, std::int64_t>> started;
    sim.SetStatementListener(
        [&](std::size_t line, std::int64_t t) { started.emplace_back(LineNumber(sim, line), t); });
    EXPECT_EQ(sim.RunUntil(100000), TSimStop::LastLine);
    // The header starts at 0 and takes no time. A=1 starts at 0 and takes 1 ms. WAIT 5 starts at 1
    // and takes 1 ms plus 5 × 10 ms, so B=2 starts at 52 and ends at 53.
    const std::vector<std::pair<std::int32_t, std::int64_t>> expected{
        {10, 0}, {20, 0}, {30, 1}, {40, 52}};
    EXPECT_EQ(started, expected);
    EXPECT_EQ(sim.TimeMs(), 53);
    // Steps counts the header as well as the three statements.
    EXPECT_EQ(sim.Steps(), 4u);
}

TEST(Simulator, ForwardAndTurnMoveAsComputedByHand) {
    TSimulator forward = Simulator({"FD 100"}, FullSpeed300());
    EXPECT_EQ(forward.RunUntil(100000), TSimStop::LastLine);
    // FD 100 takes 1 ms of statement time, then drives 100 × 10 ms at the default drive speed 200,
    // about 235.294 mm/s.
    EXPECT_EQ(forward.TimeMs(), 1001);
    ExpectPose(forward, 0, 1000 * DriveMmS / 1000, 0); // 235.294 mm straight up
    // FD stops the wheels when its time is over, unlike MOTOR in the next test.
    EXPECT_EQ(forward.Wheels(), TSimWheels{});

    TSimulator back = Simulator({"BK 50"}, FullSpeed300());
    back.RunUntil(100000);
    // BK 50 drives backwards for 500 ms, ending near y = -117.65 mm.
    ExpectPose(back, 0, -0.5 * DriveMmS, 0);

    // A spin on the spot: each wheel at 235.29 mm/s on a 120 mm base turns
    // the robot at 2 x 235.29 / 120 = 3.9216 rad/s; 100 ms is 22.47 degrees.
    TSimulator left = Simulator({"LT 10"}, FullSpeed300());
    left.RunUntil(100000);
    ExpectPose(left, 0, 0, 0.1 * 2 * DriveMmS / 120 * 180 / Pi);
    TSimulator right = Simulator({"RT 10"}, FullSpeed300());
    right.RunUntil(100000);
    ExpectPose(right, 0, 0, 360 - 0.1 * 2 * DriveMmS / 120 * 180 / Pi);
    // Headings stay within 0 to 360, so a clockwise spin of 22.47 degrees reads as 337.53.
    EXPECT_NEAR(right.Pose().HeadingDeg, 337.53, 0.01);
}

TEST(Simulator, OneWheelDrivesAnArcAroundTheOther) {
    // Left wheel at full speed, right still: the robot pivots clockwise
    // about its right wheel at (60, 0), at -300/120 = -2.5 rad/s, from the
    // MOTOR's end at 1 ms to the WAIT's end at 502 ms.
    TSimulator sim = Simulator({"MOTOR 255,0", "WAIT 50"}, FullSpeed300());
    EXPECT_EQ(sim.RunUntil(100000), TSimStop::LastLine);
    // MOTOR takes 1 ms and WAIT 50 takes 1 + 500 ms, so the run ends at 502 ms.
    EXPECT_EQ(sim.TimeMs(), 502);
    const double turned = 2.5 * 0.501; // rad, clockwise
    // The robot starts at the origin facing +y with the pivot 60 mm to its right. Turning 1.2525
    // rad clockwise puts it at 60 - 60 cos and 60 sin, with heading 360 - 71.76 degrees.
    ExpectPose(sim, 60 - 60 * std::cos(turned), 60 * std::sin(turned), 360 - turned * 180 / Pi);
    EXPECT_NEAR(sim.Pose().XMm, 41.22, 0.01);
    EXPECT_NEAR(sim.Pose().YMm, 56.99, 0.01);
    EXPECT_NEAR(sim.Pose().HeadingDeg, 288.24, 0.01);
    // The wheels were left running.
    EXPECT_EQ(sim.Wheels(), (TSimWheels{255, 0}));
}

TEST(Simulator, TheSquareClosesStatementByStatementAndAsALoop) {
    TSimulator sim =
        Simulator({"FD 100", "LT 10", "FD 100", "LT 10", "FD 100", "LT 10", "FD 100", "LT 10"},
                  SquareSettings());
    // One Step runs one statement; the header takes no time and moves nothing.
    sim.Step(); // the header
    // Each entry is x, y and heading after one statement: FD 100 goes 300 mm along the heading,
    // and LT 10 adds 90 degrees.
    const double corners[][3] = {{0, 300, 0},    {0, 300, 90},   {-300, 300, 90}, {-300, 300, 180},
                                 {-300, 0, 180}, {-300, 0, 270}, {0, 0, 270},     {0, 0, 0}};
    for (const auto& corner : corners) {
        EXPECT_EQ(sim.Step(), TSimStop::None);
        ExpectPose(sim, corner[0], corner[1], corner[2]);
    }
    // Each side is FD 100's 1001 ms plus LT 10's 101 ms.
    EXPECT_EQ(sim.TimeMs(), 4 * (1001 + 101));
    // Nothing is left after the eighth statement, so the next Step reports the last line.
    EXPECT_EQ(sim.Step(), TSimStop::LastLine);

    TSimulator loop = Simulator({"FOR A=1 TO 4", "FD 100", "LT 10", "NEXT A"}, SquareSettings());
    EXPECT_EQ(loop.RunUntil(100000), TSimStop::LastLine);
    ExpectPose(loop, 0, 0, 0);
    // FOR takes 1 ms once, then each pass runs FD, LT and NEXT: 1 + 4 × 1103 = 4413 ms.
    EXPECT_EQ(loop.TimeMs(), 1 + 4 * (1001 + 101 + 1));
    // NEXT raises A to 5 before the loop ends, one past its limit of 4.
    EXPECT_EQ(loop.Variable(0), 5);
}

TEST(Simulator, WhereTheClockStopsDoesNotChangeWhereTheRobotIs) {
    // Runs the program in windows of slice milliseconds until it stops for a reason other than the
    // time limit, then returns the final pose.
    const auto run = [](std::int64_t slice) {
        TSimulator sim = Simulator(
            {"MOTOR 200,-90", "WAIT 37", "MOTOR -30,120", "FD 20", "RTX", "WAIT 13", "STX"});
        // The loop body is empty on purpose. Each RunUntil may stop in the middle of a statement's
        // motion, and the next call goes on from there.
        for (std::int64_t t = slice; sim.RunUntil(t) == TSimStop::Time; t += slice) {
        }
        return sim.Pose();
    };
    const TSimPose whole = run(1000000);
    // Slices of 1, 7 and 100 ms cut the motion at different moments, yet the pose must match the
    // uninterrupted run to 1e-9.
    for (std::int64_t slice : {1, 7, 100}) {
        const TSimPose sliced = run(slice);
        EXPECT_NEAR(sliced.XMm, whole.XMm, 1e-9) << slice;
        EXPECT_NEAR(sliced.YMm, whole.YMm, 1e-9) << slice;
        EXPECT_NEAR(sliced.HeadingDeg, whole.HeadingDeg, 1e-9) << slice;
    }
}

TEST(Simulator, WheelsKeepRunningThroughTheStatementTimeOfWhatFollows) {
    // FDX runs the wheels from 1 ms on; LED and the header of the next
    // statement take 1 ms each before STX stops them at 3 ms.
    TSimulator sim = Simulator({"FDX", "LED 0", "STX"}, FullSpeed300());
    sim.RunUntil(100000);
    EXPECT_EQ(sim.TimeMs(), 3);
    // Two milliseconds at about 235.29 mm/s is about 0.47 mm.
    ExpectPose(sim, 0, 0.002 * DriveMmS, 0);
}

TEST(Simulator, RunUntilStopsInsideAStatementAndGoesOnFromThere) {
    TSimulator sim = Simulator({"FD 100", "A=1"}, FullSpeed300());
    // FD 100 runs from 0 to 1001 ms. At 501 ms it has driven 500 ms, half its distance, with the
    // wheels still at 200.
    EXPECT_EQ(sim.RunUntil(501), TSimStop::Time);
    EXPECT_EQ(sim.TimeMs(), 501);
    ExpectPose(sim, 0, 0.5 * DriveMmS, 0);
    EXPECT_EQ(sim.Wheels(), (TSimWheels{200, 200}));
    EXPECT_EQ(LineNumber(sim, sim.CurrentLine()), 20);
    // Step finishes the statement under way, then runs the next one.
    EXPECT_EQ(sim.Step(), TSimStop::None);
    EXPECT_EQ(sim.TimeMs(), 1001);
    EXPECT_EQ(sim.Wheels(), TSimWheels{});
    EXPECT_EQ(sim.Step(), TSimStop::None);
    EXPECT_EQ(sim.TimeMs(), 1002);
    EXPECT_EQ(sim.Step(), TSimStop::LastLine);
    EXPECT_TRUE(sim.Finished());
    // Once the run has finished, RunUntil reports the same stop and the clock stays where it was.
    EXPECT_EQ(sim.RunUntil(5000), TSimStop::LastLine);
    EXPECT_EQ(sim.TimeMs(), 1002);
}

TEST(Simulator, StatementsStartingAtTheTimeLimitDoNotRun) {
    TSimulator sim = Simulator({"WAIT 1", "A=1"});
    // WAIT 1 ends at 1 + 10 = 11 ms. A statement that would start exactly at the limit waits for a
    // later call.
    EXPECT_EQ(sim.RunUntil(11), TSimStop::Time); // A=1 would start at 11
    EXPECT_EQ(sim.VariablesSet(), 0u);
    // With the limit at 12, A=1 starts at 11 and runs to 12.
    EXPECT_EQ(sim.RunUntil(12), TSimStop::LastLine);
    EXPECT_EQ(sim.TimeMs(), 12);

    // An END still under way at the limit has not ended the program yet.
    TSimSettings slow;
    slow.StatementMs = 10;
    TSimulator end = Simulator({"END"}, slow);
    EXPECT_EQ(end.RunUntil(5), TSimStop::Time);
    EXPECT_FALSE(end.Finished());
    // A statement that ends exactly at the limit completes, so END ends the program here.
    EXPECT_EQ(end.RunUntil(10), TSimStop::End);
}

TEST(Simulator, AStepBudgetStopsALoopForEver) {
    TSimulator sim = Simulator({"A=A+1", "GOTO 20"});
    // The 1001 steps are the header plus 500 passes of A=A+1 and GOTO 20 at 1 ms each, so A is 500
    // at 1000 ms.
    EXPECT_EQ(sim.RunUntil(1000000, 1001), TSimStop::Steps);
    EXPECT_EQ(sim.Steps(), 1001u);
    EXPECT_EQ(sim.Variable(0), 500);
    EXPECT_EQ(sim.TimeMs(), 1000);
    // The budget counts steps within one call, so ten more make 1011 in all.
    EXPECT_EQ(sim.RunUntil(1000000, 10), TSimStop::Steps);
    EXPECT_EQ(sim.Steps(), 1011u);
    // Zero statement time: time cannot end the loop, the budget does.
    TSimSettings instant;
    instant.StatementMs = 0;
    TSimulator fast = Simulator({"GOTO 20"}, instant);
    // With StatementMs 0 the clock stays at 0, below the 1 ms limit. Only the 100000-step budget
    // stops GOTO 20 jumping to itself.
    EXPECT_EQ(fast.RunUntil(1, 100000), TSimStop::Steps);
    EXPECT_EQ(fast.TimeMs(), 0);
}

TEST(Simulator, NestedLoopsRunTheirBodiesAtLeastOnce) {
    TSimulator sim = Simulator({"FOR A=1 TO 3", "FOR B=1 TO 2", "C=C+1", "NEXT B", "NEXT A",
                                "FOR D=1 TO 0", "E=E+1", "NEXT D"});
    EXPECT_EQ(sim.RunUntil(1000000), TSimStop::LastLine);
    // The inner body runs 3 × 2 = 6 times. Each loop variable ends one past its limit: A at 4 and
    // B at 3.
    EXPECT_EQ(sim.Variable(2), 6);
    EXPECT_EQ(sim.Variable(0), 4);
    EXPECT_EQ(sim.Variable(1), 3);
    // FOR D=1 TO 0 still runs its body once, leaving E at 1 and D at 2.
    EXPECT_EQ(sim.Variable(4), 1);
    EXPECT_EQ(sim.Variable(3), 2);
    // One set bit for each of the five variables assigned.
    EXPECT_EQ(sim.VariablesSet(), 0b11111u);

    // Leaving a loop by GOTO and opening it again does not pile up loops;
    // NEXT alone closes the innermost one.
    TSimulator again = Simulator({"FOR A=1 TO 2", "B=B+1", "IF B<50 THEN 20", "NEXT"});
    EXPECT_EQ(again.RunUntil(1000000), TSimStop::LastLine);
    // IF jumps back to the FOR 49 times, while B is 1 to 49. At B=50 NEXT moves A to 2, the body
    // runs once more to make B 51, and the second NEXT ends the loop without an error.
    EXPECT_EQ(again.Variable(1), 51);
}

TEST(Simulator, GosubReturnsToTheStatementAfterTheCall) {
    // 20 GOSUB 60, 30 GOSUB 60, 40 A=A*10, 50 END, 60 REM S1 (a definition,
    // not run), 70 A=A+1, 80 RETURN
    TSimulator sim =
        Simulator({"GOSUB 60", "GOSUB 60", "A=A*10", "END", "REM S1", "A=A+1", "RETURN"});
    EXPECT_EQ(sim.RunUntil(1000000), TSimStop::End);
    EXPECT_EQ(sim.Variable(0), 20);
    // The nine steps are: the header, two rounds of GOSUB, A=A+1 and RETURN, then A=A*10 and END.
    // REM S1 is passed over without counting as a step. A goes 1, 2, 20.
    EXPECT_EQ(sim.Steps(), 1u + 2 * 3 + 2);
}

TEST(Simulator, AJumpToACommentLineGoesOnWithTheNextLineThatRuns) {
    // As compiled: 30 REM "REM L1" is the label's line; GOTO 30 lands there.
    TSimulator sim = Simulator({"A=A+1", "REM L1", "B=B+1", "IF B<3 THEN 30", "GOTO 70", "REM L2"});
    EXPECT_EQ(sim.RunUntil(1000000), TSimStop::LastLine);
    // GOTO 30 lands on the REM line and carries on at B=B+1, so A=A+1 runs only once while B
    // climbs to 3. GOTO 70 lands on the last line, which is a comment, so the run ends there.
    EXPECT_EQ(sim.Variable(0), 1);
    EXPECT_EQ(sim.Variable(1), 3);
}

TEST(Simulator, IfReadsTheSensorsThePupilSets) {
    // Runs the program with PC0 and ADC3 preset and returns the LED value, or -1 if no LED
    // statement ran.
    const auto run = [](std::int16_t pc0, std::int16_t adc3) {
        TSimulator sim =
            Simulator({"A=PC0", "B=ADC3", "IF A=1 AND B>100 THEN 70", "LED 7", "END", "LED 6"});
        sim.Inputs().Pc[0] = pc0;
        sim.Inputs().Adc[3] = adc3;
        sim.RunUntil(100000);
        return sim.LedValue().value_or(-1);
    };
    EXPECT_EQ(run(1, 120), 6);
    EXPECT_EQ(run(0, 120), 7);
    EXPECT_EQ(run(1, 100), 7);
}

TEST(Simulator, LampsPortsAndServosHoldWhatWasSet) {
    TSimulator sim = Simulator({"LED 6", "DDRB 255", "PORTD 15", "A=PINC", "SERVOE 0,18,9,3,4,5"});
    // LED and servo state stay unset until their statements run.
    EXPECT_FALSE(sim.LedValue());
    EXPECT_FALSE(sim.Servos());
    sim.Inputs().Pin[2] = 0x81;
    sim.RunUntil(100000);
    EXPECT_EQ(sim.LedValue(), 6);
    // Active-low: bit 0 clear lights PB0, PB1 and PB2 stay dark.
    EXPECT_TRUE(sim.LampLit(0));
    EXPECT_FALSE(sim.LampLit(1));
    EXPECT_FALSE(sim.LampLit(2));
    // Ports are indexed 1 for B and 3 for D, as DDRB and PORTD show. PORTB was never written, so
    // it reads 0 although DDRB was set.
    EXPECT_EQ(sim.Ddr(1), 255);
    EXPECT_EQ(sim.PortOut(3), 15);
    EXPECT_EQ(sim.PortOut(1), 0);
    EXPECT_EQ(sim.Variable(0), 0x81);
    ASSERT_TRUE(sim.Servos());
    // SERVOE's first five numbers are the targets and the sixth is the speed.
    EXPECT_EQ(sim.Servos()->Targets, (std::array<std::int16_t, 5>{0, 18, 9, 3, 4}));
    EXPECT_EQ(sim.Servos()->Speed, 5);
}

TEST(Simulator, PlayLastsItsMelodyInTheRangeOfKey) {
    // 84: pitch 8 of range 0 is middle C (60) for one beat, 500 ms at 120
    // beats a minute; 08 a rest of two beats. KEY 2 moves pitch 1 to key 3,
    // E3 (52); F1 in range 7 is the top key, C6 (84), a quarter beat.
    TSimulator sim = Simulator({"PLAY 8408", "KEY 2", "PLAY 12", "KEY 7", "PLAY F1"});
    // At 700 ms the rest, which runs from 501 to 1501 ms, is sounding and is reported as note 0.
    EXPECT_EQ(sim.RunUntil(700), TSimStop::Time);
    ASSERT_TRUE(sim.SoundingNote());
    EXPECT_EQ(sim.SoundingNote()->Midi, 0); // the rest, from 501 ms
    sim.RunUntil(100000);
    std::vector<TPlayedNote> notes;
    for (const TSimEvent& e : sim.Events()) {
        ASSERT_EQ(e.Kind, TSimEvent::TKind::Note);
        notes.push_back(TPlayedNote{e.TimeMs, e.Value, e.LengthMs});
    }
    // Each note starts 1 ms after its PLAY, and each KEY takes 1 ms: the rest ends at 1501, KEY 2
    // runs to 1502, and E3 starts at 1503. The length digit n lasts n quarter beats of 125 ms.
    const std::vector<TPlayedNote> expected{
        {1, 60, 500}, {501, 0, 1000}, {1503, 52, 250}, {1755, 84, 125}};
    EXPECT_EQ(notes, expected);
    // The last note ends at 1755 + 125 = 1880 ms.
    EXPECT_EQ(sim.TimeMs(), 1880);
    EXPECT_EQ(sim.Range(), 7);
    EXPECT_FALSE(sim.SoundingNote());
    // TakeEvents hands over the events and leaves the list empty.
    EXPECT_EQ(sim.TakeEvents().size(), 4u);
    EXPECT_TRUE(sim.Events().empty());
}

TEST(Simulator, VoiceShowsItsPhraseForTheSpeechTime) {
    TSimulator sim = Simulator({"VOICEX 23", "WAIT 200"});
    // At 500 ms the phrase said at 1 ms is still shown. By 1001 ms it is gone, while WAIT 200,
    // which runs to 2002 ms, is still under way.
    sim.RunUntil(500);
    EXPECT_EQ(sim.ShownPhrase(), 23);
    ASSERT_EQ(sim.Events().size(), 1u);
    EXPECT_EQ(sim.Events()[0].Kind, TSimEvent::TKind::Said);
    EXPECT_EQ(sim.Events()[0].TimeMs, 1);
    EXPECT_EQ(sim.Events()[0].Value, 23);
    sim.RunUntil(1001);
    EXPECT_FALSE(sim.ShownPhrase());
}

TEST(Simulator, AStatementThePreviewDoesNotKnowIsSkippedWithOneNoticePerLine) {
    TSimulator sim = Simulator({"FOR A=1 TO 3", "PRINT A", "CLS", "NEXT A"});
    EXPECT_EQ(sim.RunUntil(100000), TSimStop::LastLine);
    std::vector<std::int32_t> noticed;
    for (const TSimEvent& e : sim.Events()) {
        EXPECT_EQ(e.Kind, TSimEvent::TKind::NotSimulated);
        noticed.push_back(LineNumber(sim, e.Line));
    }
    EXPECT_EQ(noticed, (std::vector<std::int32_t>{30, 40}));
    // FOR takes 1 ms, then there are three passes of PRINT, CLS and NEXT at 1 ms each.
    EXPECT_EQ(sim.TimeMs(), 1 + 3 * 3); // they still take the statement time
    sim.Reset();
    sim.RunUntil(100000);
    // After Reset the notices start over: two again, not four.
    EXPECT_EQ(sim.Events().size(), 2u); // once per line and run
}

// One error case: the statements after the header, the code expected, the line it is reported on,
// and the clock at that moment.
struct TErrorCase {
    std::vector<std::string> Statements;
    TSimErrorCode Code;
    std::int32_t Line;
    std::int64_t TimeMs;
};

class SimulatorError : public ::testing::TestWithParam<TErrorCase> {};

TEST_P(SimulatorError, StopsTheRunOnItsLine) {
    const TErrorCase& c = GetParam();
    std::vector<std::string> lines{"10 REM \"DEDEVAV\""};
    for (std::size_t i = 0; i < c.Statements.size(); ++i)
        lines.push_back(std::to_string(20 + 10 * i) + " REM \"" + c.Statements[i] + "\"");
    TSimulator sim(ReadSimListing(lines));
    EXPECT_EQ(sim.RunUntil(1000000), TSimStop::Error);
    EXPECT_EQ(sim.Fault().Code, c.Code) << SimErrorCodeText(sim.Fault().Code);
    EXPECT_EQ(LineNumber(sim, sim.Fault().Line), c.Line);
    EXPECT_EQ(sim.TimeMs(), c.TimeMs);
    EXPECT_TRUE(sim.Finished());
    // A stopped run stays stopped, and further steps report the same error.
    EXPECT_EQ(sim.Step(), TSimStop::Error);
}

INSTANTIATE_TEST_SUITE_P(
    EveryCode, SimulatorError,
    ::testing::Values(TErrorCase{{"A=1", "FD"}, TSimErrorCode::Syntax, 30, 1},
                      TErrorCase{{"A=(1+2"}, TSimErrorCode::Syntax, 20, 0},
                      TErrorCase{{"FOR A=1 TO 2 STEP 1"}, TSimErrorCode::Syntax, 20, 0},
                      TErrorCase{{"GOTO label: L9"}, TSimErrorCode::UndefinedLabel, 20, 0},
                      TErrorCase{{"GOSUB sub: S2"}, TSimErrorCode::UndefinedLabel, 20, 0},
                      TErrorCase{{"IF 1 THEN label: "}, TSimErrorCode::UndefinedLabel, 20, 0},
                      TErrorCase{{"GOTO 99"}, TSimErrorCode::NoSuchLine, 20, 0},
                      TErrorCase{{"IF 0 THEN 99", "GOSUB 15"}, TSimErrorCode::NoSuchLine, 30, 1},
                      TErrorCase{{"RETURN"}, TSimErrorCode::ReturnWithoutGosub, 20, 0},
                      TErrorCase{{"FOR A=1 TO 2", "NEXT B"}, TSimErrorCode::NextWithoutFor, 30, 1},
                      TErrorCase{{"NEXT"}, TSimErrorCode::NextWithoutFor, 20, 0},
                      // Sixteen calls open are allowed; the seventeenth is refused.
                      TErrorCase{{"GOSUB 20"}, TSimErrorCode::GosubTooDeep, 20, 16},
                      TErrorCase{{"A=0", "B=5/A"}, TSimErrorCode::DivisionByZero, 30, 1},
                      TErrorCase{{"WAIT 3 MOD 0"}, TSimErrorCode::DivisionByZero, 20, 0},
                      TErrorCase{{"PLAY 849"}, TSimErrorCode::BadMelody, 20, 0},
                      TErrorCase{{"PLAY 89"}, TSimErrorCode::BadMelody, 20, 0},
                      TErrorCase{{"PLAY G4"}, TSimErrorCode::BadMelody, 20, 0},
                      TErrorCase{{"KEY 8", "PLAY F1"}, TSimErrorCode::BadMelody, 30, 1},
                      TErrorCase{{"KEY -1", "PLAY 11"}, TSimErrorCode::BadMelody, 30, 1},
                      TErrorCase{{"A=PCX"}, TSimErrorCode::BadSensor, 20, 0},
                      TErrorCase{{"IF ADC9>1 THEN 20"}, TSimErrorCode::BadSensor, 20, 0}));

TEST(Simulator, StatementsAreReadAsTheRobotWritesThem) {
    using TKind = TSimStatementKind;
    // Keywords in any case, leading zeros and spaces around commas are accepted. A keyword run
    // into its number, a missing or extra argument, or an assignment to an input or to a number is
    // a fault. Blank text and unknown commands such as PRINT or DDRE are passed over as not
    // simulated.
    const std::pair<const char*, TKind> cases[] = {
        {"DEDEVAV", TKind::Header},
        {"FD 0100", TKind::Forward},
        {"fd 10", TKind::Forward},
        {"BK A*2", TKind::Back},
        {"LTX", TKind::LeftRun},
        {"STX", TKind::Stop},
        {"MOTOR 100,-100", TKind::Motor},
        {"MOTOR 1 , 2", TKind::Motor},
        {"WAIT 1000", TKind::Wait},
        {"KEY 2", TKind::Key},
        {"PLAY C4E4", TKind::Play},
        {"PLAY ", TKind::Play},
        {"VOICEX 4", TKind::Voice},
        {"LED 7", TKind::Led},
        {"DDRB 255", TKind::Ddr},
        {"PORTA 15", TKind::Port},
        {"SERVOE 9,9,9,9,9,1", TKind::Servo},
        {"FOR A=1 TO 5", TKind::For},
        {"FOR I = 1 TO N+1", TKind::For},
        {"NEXT A", TKind::Next},
        {"GOTO 30", TKind::Goto},
        {"IF A>3 THEN 50", TKind::If},
        {"IF A THEN GOTO 50", TKind::If},
        {"GOSUB 40", TKind::Gosub},
        {"RETURN", TKind::Return},
        {"END", TKind::End},
        {"C=PIND", TKind::Assign},
        {"A=MIC", TKind::Assign},
        {"LET B=ADC3", TKind::Assign},
        {"PRINT \"X\"", TKind::NotSimulated},
        {"DDRE 1", TKind::NotSimulated},
        {"  ", TKind::NotSimulated},
        {"FDX 5", TKind::Fault},
        {"FD 10,20", TKind::Fault},
        {"MOTOR 1", TKind::Fault},
        {"SERVOE 1,2,3,4,5", TKind::Fault},
        {"GOTO A", TKind::Fault},
        {"IF A>3 50", TKind::Fault},
        {"A==1", TKind::Fault},
        {"PC0=1", TKind::Fault},
        {"1=A", TKind::Fault},
        {"FD100", TKind::Fault},
        {"\xC7\xB0\xBD\xF8", TKind::Fault},
        {"END 1", TKind::Fault},
    };
    for (const auto& [text, kind] : cases)
        EXPECT_EQ(ParseStatement(text).Kind, kind) << text;
}

TEST(Simulator, ResetStartsAgainWithTheInputsKept) {
    TSimulator sim = Simulator({"A=PC1", "FD 10", "LED 3", "GOTO 20"});
    sim.Inputs().Pc[1] = 9;
    sim.RunUntil(5000);
    sim.Reset();
    EXPECT_EQ(sim.TimeMs(), 0);
    EXPECT_EQ(sim.Steps(), 0u);
    EXPECT_EQ(sim.CurrentLine(), TSimulator::NoLine);
    EXPECT_EQ(sim.VariablesSet(), 0u);
    EXPECT_FALSE(sim.LedValue());
    ExpectPose(sim, 0, 0, 0);
    EXPECT_EQ(sim.Inputs().Pc[1], 9);
    TSimSettings quick;
    quick.TimeUnitMs = 1;
    sim.Reset(quick);
    sim.RunUntil(13);
    EXPECT_EQ(sim.Variable(0), 9);
    EXPECT_EQ(sim.LedValue(), 3);
}

TEST(SimListing, TakesTheLinesTheDownloadSendsAndTheCommentLinesAsTargets) {
    // The text starts with a UTF-8 byte-order mark and mixes CRLF, LF and a lone CR as line ends.
    const std::string text = "\xEF\xBB\xBF"
                             "10 REM \"DEDEVAV\"\r\n"
                             "20 REM \"REM L1\"\r\n"
                             "30 REM \"\"\r\n" // empty statement: not sent
                             "garbage\n"
                             "40 REM \"PRINT \"\"A\"\"\"\r" // doubled quotes
                             "50 rem \"FD 1\"\r\n"
                             "60 REM \"\xC7\xB0 1\"";
    const std::vector<std::string> lines = SplitListingText(text);
    // The split keeps the garbage line and the empty-statement line; only ReadSimListing filters
    // them out, and the mark is gone from the first line.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "10 REM \"DEDEVAV\"");
    const std::vector<TSimLine> program = ReadSimListing(lines);
    // The kept lines are 10; 20 as a jump target that does not run; 40 with its doubled quotes
    // undone; and 60. The empty statement, the garbage and the lowercase rem line are dropped.
    ASSERT_EQ(program.size(), 4u);
    EXPECT_EQ(program[0].Number, 10);
    EXPECT_TRUE(program[0].Runs);
    EXPECT_EQ(program[1].Number, 20);
    EXPECT_FALSE(program[1].Runs);
    EXPECT_EQ(program[1].Statement, "REM L1");
    EXPECT_EQ(program[2].Number, 40);
    EXPECT_EQ(program[2].Row, 4u);
    EXPECT_EQ(program[2].Statement, "PRINT \"A\"");
    EXPECT_EQ(program[3].Number, 60);
    EXPECT_EQ(program[3].Statement, "\xC7\xB0 1");
    EXPECT_TRUE(SplitListingText("").empty());
    // A trailing line end adds no empty line, but a blank line inside the text counts.
    EXPECT_EQ(SplitListingText("a\n\nb\r\n").size(), 3u);
}

TEST(SimListing, AnEmptyOrHeaderOnlyListingEndsAtOnce) {
    // With no lines at all nothing runs, not even a header.
    TSimulator empty(ReadSimListing({}));
    EXPECT_EQ(empty.RunUntil(1000), TSimStop::LastLine);
    EXPECT_EQ(empty.Steps(), 0u);
    TSimulator header = Simulator({});
    // Simulator({}) still supplies a header, which runs as one step taking no time.
    EXPECT_EQ(header.Step(), TSimStop::None);
    EXPECT_EQ(header.Step(), TSimStop::LastLine);
    EXPECT_EQ(header.TimeMs(), 0);
    EXPECT_EQ(header.Steps(), 1u);
}

TEST(SimSettings, EachSettingReadsItsNumberWithinItsRange) {
    TSimSettings settings;
    const std::pair<const char*, const char*> good[] = {
        {"time_unit_ms", "20"},    {"drive_speed", "255"},     {"statement_ms", "0"},
        {"wheel_base_mm", "95.5"}, {"full_speed_mm_s", "250"}, {"tempo_bpm", "90"},
        {"speech_ms", "1500"}};
    for (const auto& [name, value] : good) {
        // Each accepted value reads back as exactly the text that set it.
        EXPECT_TRUE(SetSimSetting(settings, name, value)) << name;
        EXPECT_EQ(SimSettingText(settings, name), value) << name;
    }
    EXPECT_EQ(settings.TimeUnitMs, 20);
    EXPECT_EQ(settings.WheelBaseMm, 95.5);
    const TSimSettings before = settings;
    // Rejected: a value below or above its range, a fraction for a whole number, a zero or tiny
    // wheel base, zero tempo, empty text, a unit suffix, an unknown name, and non-finite or
    // overflowing numbers.
    const std::pair<const char*, const char*> bad[] = {
        {"time_unit_ms", "-1"}, {"time_unit_ms", "1.5"}, {"drive_speed", "256"},
        {"wheel_base_mm", "0"}, {"tempo_bpm", "0"},      {"statement_ms", ""},
        {"speech_ms", "1s"},    {"time_unit", "10"},     {"full_speed_mm_s", "nan"},
        {"wheel_base_mm", "1e-320"}, {"wheel_base_mm", "0.09"}, {"wheel_base_mm", "inf"},
        {"wheel_base_mm", "-inf"},   {"full_speed_mm_s", "1e309"}, {"wheel_base_mm", "10000.1"}};
    for (const auto& [name, value] : bad)
        EXPECT_FALSE(SetSimSetting(settings, name, value)) << name << '=' << value;
    // A refused value leaves every setting as it was.
    EXPECT_EQ(settings, before);
    EXPECT_EQ(SimSettingNames().size(), 7u);
}

// Every setting at each end of its range, the others at their defaults:
// motion of every kind for the longest a statement can take keeps the pose
// a number, never NaN or infinity.
TEST(SimSettings, ThePoseStaysFiniteAtEveryEndOfEveryRange) {
    for (const std::string_view name : SimSettingNames()) {
        TSimSettingBounds bounds;
        ASSERT_TRUE(SimSettingBoundsOf(name, bounds));
        // No range excludes its minimum, so both ends can be set exactly as given.
        EXPECT_FALSE(bounds.MinExcluded) << name;
        for (const double end : {bounds.Min, bounds.Max}) {
            TSimSettings settings;
            char text[64];
            // %.17g prints enough digits for the double to read back unchanged, so the exact end
            // of the range is what gets set.
            std::snprintf(text, sizeof text, "%.17g", end);
            ASSERT_TRUE(SetSimSetting(settings, name, text)) << name << '=' << text;
            // Spins in place, arcs with wheel speeds one apart, and the longest WAIT, LT and FD
            // push the pose arithmetic to its limits.
            TSimulator sim = Simulator({"MOTOR 255,-255", "WAIT 32767", "MOTOR 255,254",
                                        "WAIT 32767", "LT 32767", "FD 32767", "MOTOR -255,3",
                                        "WAIT 32767"},
                                       settings);
            // Nine steps cover the header and all eight statements.
            for (int step = 0; step < 9; ++step) {
                sim.Step();
                const TSimPose pose = sim.Pose();
                ASSERT_TRUE(std::isfinite(pose.XMm) && std::isfinite(pose.YMm) &&
                            std::isfinite(pose.HeadingDeg))
                    << name << '=' << text << " after statement " << step;
            }
        }
    }
}

// A jump goes to the first line with its number, found in the index of the
// lines by number; a number no line has, however large, is no-such-line.
TEST(Simulator, JumpsFindTheFirstLineOfTheirNumber) {
    // Two lines numbered 30: the first is the target.
    std::vector<std::string> lines = {"10 REM \"DEDEVAV\"", "20 REM \"GOTO 30\"",
                                      "30 REM \"A=1\"",     "30 REM \"A=2\"",
                                      "40 REM \"END\""};
    TSimulator twice(ReadSimListing(lines));
    EXPECT_EQ(twice.RunUntil(1000000), TSimStop::End);
    // GOTO 30 lands on A=1, the first line numbered 30, then falls through A=2 to END: five steps
    // counting the header.
    EXPECT_EQ(twice.Variable(0), 2);
    EXPECT_EQ(twice.Steps(), 5u);

    // 2^32 + 30 is not 30.
    for (const char* far : {"GOTO 4294967326", "GOSUB 4294967326", "IF 1 THEN 4294967326",
                            "GOTO 99999999999999999999"}) {
        TSimulator sim = Simulator({far, "A=1"});
        EXPECT_EQ(sim.RunUntil(1000000), TSimStop::Error) << far;
        EXPECT_EQ(sim.Fault().Code, TSimErrorCode::NoSuchLine) << far;
    }
}
