#include "simwindow/SimRun.h"

#include "SimTestListing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace simwindow_test;
using namespace Qt::StringLiterals;

namespace {

// MOTOR 100,200 drives an arc: v = 150/255 x 300 mm/s, omega = 100/255 x
// 300 / 120 rad/s (at FullSpeed300), radius v / omega = 180 mm, turning left
// about the point (-180, 0) from the start.
constexpr double ArcRadius = 180.0;

double DistanceFromArcCentre(const TTrailPoint& p) {
    return std::hypot(p.XMm + ArcRadius, p.YMm);
}

TEST(SimRun, TheTrailOfAnArcLiesOnItsCircleWhetherRunOrStepped) {
    for (const bool stepped : {false, true}) {
        SCOPED_TRACE(stepped ? "stepped" : "run");
        TSimRun run;
        run.Load(Lines({u"MOTOR 100,200"_s, u"WAIT 100"_s, u"STX"_s}), FullSpeed300());
        if (stepped) {
            while (!run.Sim().Finished())
                run.Step();
        } else {
            run.Advance(1'000'000, 1'000'000, {});
        }
        ASSERT_TRUE(run.Sim().Finished());
        // A second of arc, 177 mm of it: far more than its ends.
        const std::vector<TTrailPoint>& trail = run.Trail();
        ASSERT_GT(trail.size(), 40u);
        for (const TTrailPoint& p : trail)
            EXPECT_NEAR(DistanceFromArcCentre(p), ArcRadius, 0.01) << p.XMm << ", " << p.YMm;
        const TSimPose pose = run.Sim().Pose();
        // The floor draws on from the last point to the robot.
        EXPECT_LT(std::hypot(trail.back().XMm - pose.XMm, trail.back().YMm - pose.YMm),
                  TSimRun::TrailStepMm);
    }
}

TEST(SimRun, AStepEndsWithItsStatement) {
    TSimRun run;
    run.Load(Lines({u"FD 100"_s, u"LED 3"_s}), FullSpeed300());
    EXPECT_EQ(run.Step(), TSimStop::None); // the header, no time
    EXPECT_EQ(run.Sim().TimeMs(), 0);
    EXPECT_EQ(run.Step(), TSimStop::None);
    EXPECT_EQ(run.Sim().TimeMs(), 1001);
    EXPECT_NEAR(run.Sim().Pose().YMm, 235.294, 0.001);
    EXPECT_FALSE(run.Sim().LedValue());
    // Half way through a statement, Step finishes it and starts nothing.
    run.Reset(FullSpeed300());
    run.Advance(500, 1000, {});
    EXPECT_EQ(run.Sim().Steps(), 2u);
    run.Step();
    EXPECT_EQ(run.Sim().TimeMs(), 1001);
    EXPECT_EQ(run.Sim().Steps(), 2u);
}

TEST(SimRun, AFrameOfAForeverLoopEndsOnItsBudgetOrItsTime) {
    // Statements that take no time: the clock never moves on.
    TSimSettings settings;
    settings.StatementMs = 0;
    TSimRun run;
    run.Load(Lines({u"A=A+1"_s, u"GOTO 20"_s}), settings);
    EXPECT_EQ(run.Advance(10, 50'000, {}), TSimStop::Steps);
    EXPECT_EQ(run.Sim().Steps(), 50'000u);
    EXPECT_EQ(run.Sim().TimeMs(), 0);
    // Out of time at once: one chunk of statements, then the frame ends.
    int asked = 0;
    EXPECT_EQ(run.Advance(std::numeric_limits<std::int64_t>::max(),
                          std::numeric_limits<std::uint64_t>::max(),
                          [&asked] { return ++asked >= 1; }),
              TSimStop::Steps);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(run.Sim().Steps(), 50'000u + TSimRun::StatementChunk);
    EXPECT_FALSE(run.Sim().Finished());
}

TEST(SimRun, TheVariablesInUseAreThoseReadOrSet) {
    TSimRun run;
    run.Load(Lines({u"FOR I=1 TO 2"_s, u"B=C+PC0"_s, u"NEXT I"_s, u"IF Z>0 THEN 20"_s}), {});
    const auto bit = [](char v) { return 1u << (v - 'A'); };
    EXPECT_EQ(run.VariablesInUse(), bit('I') | bit('B') | bit('C') | bit('Z'));
}

TEST(SimRun, ALoadKeepsTheInputsAndAResetTheTrailsStart) {
    TSimRun run;
    run.Load(Lines({u"FD 10"_s}), {});
    run.Sim().Inputs().Adc[3] = 120;
    run.Advance(10'000, 1000, {});
    EXPECT_GT(run.Trail().size(), 1u);
    run.Reset({});
    ASSERT_EQ(run.Trail().size(), 1u);
    EXPECT_EQ(run.Trail()[0].YMm, 0.0);
    run.Load(Lines({u"A=ADC3"_s}), {});
    EXPECT_EQ(run.Sim().Inputs().Adc[3], 120);
}

// A world set before a program is loaded, or while one runs, is the world of
// every program loaded after: the robot starts at the scene's start (and the
// trail with it) and stops at its walls.
TEST(SimRun, TheWorldStaysForEveryProgramAndTheTrailStartsAtItsStart) {
    TScene scene;
    scene.Robot.AtMm = {100, -50};
    scene.Robot.HeadingDeg = 0;
    scene.Walls.push_back({{{0, 100}, {200, 100}}, 10}); // 150 mm ahead of the start
    const auto world = std::make_shared<const TSimWorld>(scene);
    for (const bool loadedFirst : {false, true}) {
        SCOPED_TRACE(loadedFirst ? "set on a loaded run" : "set before the load");
        TSimRun run;
        if (loadedFirst)
            run.Load(Lines({u"FD 10"_s}), {});
        run.SetWorld(world, {});
        if (!loadedFirst)
            run.Load(Lines({u"FD 10"_s}), {});
        ASSERT_EQ(run.Trail().size(), 1u);
        EXPECT_EQ(run.Trail()[0].XMm, 100.0);
        EXPECT_EQ(run.Trail()[0].YMm, -50.0);
        run.Load(Lines({u"FD 1000"_s}), {});
        EXPECT_EQ(run.World(), world);
        EXPECT_EQ(run.Trail()[0].YMm, -50.0);
        run.Advance(100'000, 1000, {});
        ASSERT_TRUE(run.Sim().Finished());
        // Stopped with its body (60 mm) against the wall's face at y = 95.
        EXPECT_NEAR(run.Sim().Pose().YMm, 35.0, 0.5);
        EXPECT_NEAR(run.Trail().back().YMm, 35.0, 0.5);
        EXPECT_EQ(run.Sim().Bumps(), 1u);
    }
}

} // namespace
