// The preview's default units and their calibration: the square example
// draws a square at the defaults, and the units calibrated to what a robot
// did for FD 100 and LT 90 make the simulator do the same.

#include "SimTestSupport.h"
#include "codegen/CompileProgram.h"
#include "document/FlowchartFile.h"
#include "program/Program.h"
#include "sim/SimCalibration.h"
#include "xml/SimpleXML.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

using SimTestSupport::Simulator;

namespace {

// The difference of two headings in degrees, in -180..180.
double HeadingDiff(double a, double b) {
    return std::fmod(a - b + 540.0, 360.0) - 180.0;
}

std::vector<std::string> CompiledExample(const char* name) {
    std::ifstream file(std::string(DD_SOURCE_DIR "/docs/examples/") + name, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    TSimpleXML fileDoc, scratch;
    TProgram program;
    program.Reset(LoadChartText(text, fileDoc, scratch).Program);
    TCompiled compiled = CompileProgram(program, scratch);
    EXPECT_FALSE(compiled.Failure);
    return compiled.Lines;
}

TEST(SimDefaults, LeftNinetyIsARightAngleAndForwardAHandsBreadthOfTenCentimetres) {
    const TSimSettings defaults;
    EXPECT_EQ(defaults.TimeUnitMs, 10);
    EXPECT_EQ(defaults.WheelBaseMm, 120);
    EXPECT_NEAR(TurnDegOf(defaults, 90), 90.0, 0.01);
    EXPECT_NEAR(ForwardMmOf(defaults, 100), 104.72, 0.01);
    // The simulator turns as computed.
    TSimulator left = Simulator({"LT 90"});
    left.RunUntil(100000);
    EXPECT_NEAR(HeadingDiff(left.Pose().HeadingDeg, 90), 0.0, 0.01);
    EXPECT_NEAR(std::hypot(left.Pose().XMm, left.Pose().YMm), 0.0, 1e-9);
}

// The square example (LED, FOR 4 x {FD 100, LT 90}, NEXT, PLAY) compiled as
// the window compiles it and run at the default units: each NEXT starts at a
// corner of a square of 104.72 mm, and the robot ends where it started.
TEST(SimDefaults, TheSquareExampleDrawsASquareAndComesBackToItsStart) {
    const std::vector<std::string> listing = CompiledExample("square.rer");
    TSimulator sim(ReadSimListing(listing));
    std::vector<TSimPose> atNext;
    sim.SetStatementListener([&](std::size_t line, std::int64_t) {
        if (sim.Lines()[line].Statement.starts_with("NEXT"))
            atNext.push_back(sim.Pose());
    });
    ASSERT_EQ(sim.RunUntil(100000), TSimStop::LastLine);
    EXPECT_EQ(sim.Fault().Code, TSimErrorCode::None);
    const double side = 104.72;
    const double corners[4][3] = {{0, side, 90}, {-side, side, 180}, {-side, 0, 270}, {0, 0, 0}};
    ASSERT_EQ(atNext.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(atNext[size_t(i)].XMm, corners[i][0], 0.1);
        EXPECT_NEAR(atNext[size_t(i)].YMm, corners[i][1], 0.1);
        EXPECT_NEAR(HeadingDiff(atNext[size_t(i)].HeadingDeg, corners[i][2]), 0.0, 0.01);
    }
    const TSimPose end = sim.Pose();
    EXPECT_LT(std::hypot(end.XMm, end.YMm), 0.1) << end.XMm << ", " << end.YMm;
    EXPECT_NEAR(HeadingDiff(end.HeadingDeg, 0), 0.0, 0.01);
}

// Runs FD 100 and LT 90 apart at the settings: the distance and the turn.
std::pair<double, double> RunCalibrationStatements(const TSimSettings& settings) {
    TSimulator forward = Simulator({"FD 100"}, settings);
    forward.RunUntil(10'000'000);
    TSimulator left = Simulator({"LT 90"}, settings);
    left.RunUntil(10'000'000);
    EXPECT_NEAR(std::hypot(left.Pose().XMm, left.Pose().YMm), 0.0, 1e-6);
    // The heading is kept in 0..360: the whole turns a turn of more than
    // one round made come from the wheels' own figure.
    const double heading = left.Pose().HeadingDeg;
    const double turn = heading + 360.0 * std::round((TurnDegOf(settings, 90) - heading) / 360.0);
    return {std::hypot(forward.Pose().XMm, forward.Pose().YMm), turn};
}

TEST(SimCalibration, TheSettingsItGivesDoWhatTheRobotDid) {
    TSimSettings slowClock;
    slowClock.TimeUnitMs = 20;
    slowClock.DriveSpeed = 120;
    const struct {
        TSimSettings Start;
        double ForwardMm;
        double TurnDeg;
    } cases[] = {
        {{}, 104.72, 90},     // the defaults' own figures
        {{}, 235.3, 202.2},   // the units before the defaults turned LT 90 right
        {{}, 98, 84.5},       // a robot a little slower and turning less
        {{}, 150, 450},       // more than once round
        {{}, 0.5, 0.25},      // hardly moving
        {slowClock, 61, 93},  // another time unit and drive speed, kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ForwardMm) + " mm, " + std::to_string(c.TurnDeg) + " deg");
        const TCalibration calibration = CalibrateSimSettings(c.Start, c.ForwardMm, c.TurnDeg);
        ASSERT_EQ(calibration.Fault, TCalibrationFault::None);
        const TSimSettings& s = calibration.Settings;
        EXPECT_EQ(s.TimeUnitMs, c.Start.TimeUnitMs);
        EXPECT_EQ(s.DriveSpeed, c.Start.DriveSpeed);
        EXPECT_EQ(s.StatementMs, c.Start.StatementMs);
        // Each is a value the settings take.
        for (const char* name : {"full_speed_mm_s", "wheel_base_mm"}) {
            TSimSettings check;
            EXPECT_TRUE(SetSimSetting(check, name, SimSettingText(s, name))) << name;
        }
        const auto [forward, turn] = RunCalibrationStatements(s);
        EXPECT_NEAR(forward, c.ForwardMm, 1e-6);
        EXPECT_NEAR(turn, c.TurnDeg, 1e-6);
    }
    // The defaults calibrated to their own figures are the defaults.
    const TSimSettings defaults;
    const TCalibration same = CalibrateSimSettings(defaults, ForwardMmOf(defaults, 100),
                                                   TurnDegOf(defaults, 90));
    EXPECT_NEAR(same.Settings.FullSpeedMmS, defaults.FullSpeedMmS, 1e-9);
    EXPECT_NEAR(same.Settings.WheelBaseMm, defaults.WheelBaseMm, 1e-9);
}

TEST(SimCalibration, RefusesWhatNoRobotDidAndChangesNothing) {
    TSimSettings stopped;
    stopped.DriveSpeed = 0;
    TSimSettings frozen;
    frozen.TimeUnitMs = 0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        TSimSettings Start;
        double ForwardMm;
        double TurnDeg;
        TCalibrationFault Fault;
    } cases[] = {
        {{}, 0, 90, TCalibrationFault::BadForward},
        {{}, -100, 90, TCalibrationFault::BadForward},
        {{}, nan, 90, TCalibrationFault::BadForward},
        {{}, inf, 90, TCalibrationFault::BadForward},
        {{}, 10000.5, 90, TCalibrationFault::BadForward},
        {{}, 100, 0, TCalibrationFault::BadTurn},
        {{}, 100, -90, TCalibrationFault::BadTurn},
        {{}, 100, nan, TCalibrationFault::BadTurn},
        {{}, 100, 3601, TCalibrationFault::BadTurn},
        {stopped, 100, 90, TCalibrationFault::NoMotion},
        {frozen, 100, 90, TCalibrationFault::NoMotion},
        // 10 m in a second at drive 1 needs a full speed of 2.5 km/s.
        {[] { TSimSettings s; s.DriveSpeed = 1; return s; }(), 10000, 90,
         TCalibrationFault::OutOfRange},
        // A hundredth of a millimetre forward and three turns: a wheel base
        // of a thousandth of a millimetre.
        {{}, 0.01, 1080, TCalibrationFault::OutOfRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ForwardMm) + " mm, " + std::to_string(c.TurnDeg) + " deg");
        const TCalibration calibration = CalibrateSimSettings(c.Start, c.ForwardMm, c.TurnDeg);
        EXPECT_EQ(calibration.Fault, c.Fault);
        EXPECT_EQ(calibration.Settings, c.Start);
    }
}

} // namespace
