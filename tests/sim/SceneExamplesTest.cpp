// The example charts made for the example scenes, compiled as the window
// compiles them and run in their scenes for a fixed time at the default
// units: each does what it was written to do there. The pose is looked at
// as every statement starts and at least every 20 ms of the robot's clock.
// The example tasks are run against every example chart.

#include "codegen/CompileProgram.h"
#include "document/FlowchartFile.h"
#include "program/Program.h"
#include "sim/SimScene.h"
#include "sim/SimTask.h"
#include "sim/SimWorld.h"
#include "sim/Simulator.h"
#include "xml/SimpleXML.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>

namespace {

std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> CompiledExample(const std::string& name) {
    const std::string text = FileText(DD_SOURCE_DIR "/docs/examples/" + name);
    TSimpleXML fileDoc, scratch;
    TProgram program;
    program.Reset(LoadChartText(text, fileDoc, scratch).Program);
    TCompiled compiled = CompileProgram(program, scratch);
    EXPECT_FALSE(compiled.Failure);
    EXPECT_TRUE(compiled.Problems.empty()) << name;
    return compiled.Lines;
}

TScene ExampleScene(const std::string& name) {
    std::string error;
    const std::optional<TScene> scene =
        ReadScene(FileText(DD_SOURCE_DIR "/docs/examples/scenes/" + name),
                  DD_SOURCE_DIR "/docs/examples/scenes", {}, error);
    EXPECT_TRUE(scene) << name << ": " << error;
    return scene.value_or(TScene{});
}

// A run of a chart in a scene: the poses seen on the way.
struct TSceneRun {
    std::unique_ptr<TSimulator> Sim;
    std::vector<TSimPose> Poses;
};

TSceneRun RunInScene(const std::string& chart, const TScene& scene, std::int64_t ms) {
    TSceneRun run;
    run.Sim = std::make_unique<TSimulator>(ReadSimListing(CompiledExample(chart)));
    run.Sim->SetWorld(std::make_shared<const TSimWorld>(scene));
    run.Sim->Reset();
    TSimulator& sim = *run.Sim;
    sim.SetStatementListener([&](std::size_t, std::int64_t) { run.Poses.push_back(sim.Pose()); });
    while (!sim.Finished() && sim.TimeMs() < ms) {
        sim.RunUntil(std::min(ms, sim.TimeMs() + 20));
        run.Poses.push_back(sim.Pose());
    }
    EXPECT_NE(sim.FinishReason(), TSimStop::Error) << chart;
    return run;
}

// Each example scene's file is the text a save writes for it, so saving an
// example unchanged gives the same bytes.
TEST(SceneExamples, EachSceneFileIsWhatASaveWrites) {
    for (const char* name :
         {"line_track.json", "walled_box.json", "maze.json", "sumo_ring.json", "light_find.json"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(WriteScene(ExampleScene(name)),
                  FileText(DD_SOURCE_DIR "/docs/examples/scenes/" + std::string(name)));
    }
}

// The distance from a point to a polyline.
double DistanceToPolyline(const std::vector<TScenePoint>& points, double x, double y) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const TScenePoint a = points[i], b = points[i + 1];
        const double dx = b.X - a.X, dy = b.Y - a.Y;
        const double length2 = dx * dx + dy * dy;
        const double t =
            length2 > 0 ? std::clamp(((x - a.X) * dx + (y - a.Y) * dy) / length2, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(x - (a.X + t * dx), y - (a.Y + t * dy)));
    }
    return best;
}

// Two floor sensors astride the tape: the pose point stays within the
// tape's width of it for two minutes, and the robot goes round the whole
// track (it reaches both far ends).
TEST(SceneExamples, TheLineFollowerStaysOnItsTrackAllTheWayRound) {
    const TScene scene = ExampleScene("line_track.json");
    ASSERT_EQ(scene.Lines.size(), 1u);
    const TSceneLine& tape = scene.Lines[0];
    const TSceneRun run = RunInScene("line_track.rer", scene, 120'000);
    EXPECT_FALSE(run.Sim->Finished());
    double worst = 0, top = -1e9, bottom = 1e9, right = -1e9;
    for (const TSimPose& pose : run.Poses) {
        worst = std::max(worst, DistanceToPolyline(tape.PointsMm, pose.XMm, pose.YMm));
        top = std::max(top, pose.YMm);
        bottom = std::min(bottom, pose.YMm);
        right = std::max(right, pose.XMm);
    }
    EXPECT_LE(worst, tape.WidthMm);
    EXPECT_GT(top, 550);
    EXPECT_LT(bottom, -550);
    EXPECT_GT(right, 550);
}

// A bumper on PC0: drive, back off and turn on a bump. The robot stays in
// its box and comes back to a wall again and again, to all four of them:
// the bumper turns it round every time.
TEST(SceneExamples, TheBumperProgramBouncesRoundItsBoxAndNeverLeavesIt) {
    const TScene scene = ExampleScene("walled_box.json");
    const TSceneRun run = RunInScene("walled_box.rer", scene, 60'000);
    const double inside = 500 - 5 - scene.Robot.RadiusMm; // the wall's inner face, less the body
    std::array<bool, 4> reached{}; // right, top, left, bottom
    int arrivals = 0;
    bool atWall = false;
    for (const TSimPose& pose : run.Poses) {
        ASSERT_LE(std::abs(pose.XMm), inside + 0.01) << pose.XMm << ", " << pose.YMm;
        ASSERT_LE(std::abs(pose.YMm), inside + 0.01) << pose.XMm << ", " << pose.YMm;
        const double near = inside - 5;
        reached[0] = reached[0] || pose.XMm > near;
        reached[1] = reached[1] || pose.YMm > near;
        reached[2] = reached[2] || pose.XMm < -near;
        reached[3] = reached[3] || pose.YMm < -near;
        const bool now = std::max(std::abs(pose.XMm), std::abs(pose.YMm)) > near;
        arrivals += now && !atWall;
        atWall = now;
    }
    EXPECT_EQ(reached, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_GE(arrivals, 6);
}

// A right-hand wall follower, cell by cell, with an obstacle sensor ahead
// and one to the right: it finds the green goal and ends there.
TEST(SceneExamples, TheMazeWalkerFindsTheGoal) {
    const TScene scene = ExampleScene("maze.json");
    ASSERT_EQ(scene.Zones.size(), 1u);
    const TSceneRun run = RunInScene("maze.rer", scene, 120'000);
    EXPECT_EQ(run.Sim->FinishReason(), TSimStop::End);
    const TSimPose end = run.Sim->Pose();
    EXPECT_TRUE(scene.Zones[0].RectMm.Contains(end.XMm, end.YMm)) << end.XMm << ", " << end.YMm;
    EXPECT_EQ(run.Sim->Bumps(), 0u) << "it walks the corridors without touching a wall";
}

// A floor sensor in front sees the ring's black edge: the robot turns back
// every time, and its pose point never reaches the edge in two minutes.
TEST(SceneExamples, TheSumoRobotNeverCrossesTheEdge) {
    const TScene scene = ExampleScene("sumo_ring.json");
    ASSERT_EQ(scene.Lines.size(), 1u);
    const double edge = 700 - scene.Lines[0].WidthMm / 2;
    const TSceneRun run = RunInScene("sumo.rer", scene, 120'000);
    int nearEdge = 0;
    bool wasNear = false;
    for (const TSimPose& pose : run.Poses) {
        const double r = std::hypot(pose.XMm, pose.YMm);
        ASSERT_LT(r, edge) << pose.XMm << ", " << pose.YMm;
        const bool near = r > edge - 150;
        nearEdge += near && !wasNear;
        wasNear = near;
    }
    EXPECT_GE(nearEdge, 5) << "it goes to the edge again and again";
}

// Two light sensors looking left and right of ahead: the robot turns
// toward the brighter side, drives to the light and stops near it.
TEST(SceneExamples, TheLightFinderEndsNearTheLight) {
    const TScene scene = ExampleScene("light_find.json");
    ASSERT_EQ(scene.Lights.size(), 1u);
    const TSceneRun run = RunInScene("light_find.rer", scene, 60'000);
    EXPECT_EQ(run.Sim->FinishReason(), TSimStop::End);
    const TSimPose end = run.Sim->Pose();
    const TScenePoint light = scene.Lights[0].AtMm;
    EXPECT_LT(std::hypot(end.XMm - light.X, end.YMm - light.Y), 300) << end.XMm << ", " << end.YMm;
    ASSERT_EQ(run.Sim->ZoneStates().size(), 1u);
    EXPECT_TRUE(run.Sim->ZoneStates()[0].Inside) << "it stops in the zone round the light";
}

// The same with the light somewhere else, behind the robot: it turns on
// the spot until it sees it, then goes there.
TEST(SceneExamples, TheLightFinderFindsALightBehindIt) {
    TScene scene = ExampleScene("light_find.json");
    scene.Lights[0].AtMm = {-250, -350};
    const TSceneRun run = RunInScene("light_find.rer", scene, 60'000);
    EXPECT_EQ(run.Sim->FinishReason(), TSimStop::End);
    const TSimPose end = run.Sim->Pose();
    EXPECT_LT(std::hypot(end.XMm + 250, end.YMm + 350), 300) << end.XMm << ", " << end.YMm;
}

} // namespace

namespace {

TTask ExampleTask(const std::string& name) {
    std::string error;
    const std::optional<TTask> task =
        ReadTask(FileText(DD_SOURCE_DIR "/docs/examples/tasks/" + name),
                 DD_SOURCE_DIR "/docs/examples/tasks", {}, error);
    EXPECT_TRUE(task) << name << ": " << error;
    return task.value_or(TTask{});
}

// Each example task beside the example scenes is solved by the example chart
// made for its scene, and by none of the other example charts but the one
// that follows a line too: the goals ask for what those charts do there,
// not for what any program does.
TEST(TaskExamples, EachIsSolvedByItsChartAndByNoOtherExample) {
    const std::pair<const char*, std::vector<std::string>> tasks[] = {
        {"walled_box.json", {"walled_box.rer"}},
        // The single sensor's edge follower goes round the track too.
        {"line_track.json", {"line_track.rer", "line_follower.rer"}},
        {"maze.json", {"maze.rer"}},
        {"sumo_ring.json", {"sumo.rer"}},
    };
    const char* charts[] = {"square.rer",     "bumper.rer",     "line_follower.rer", "melody.rer",
                            "subroutine.rer", "line_track.rer", "walled_box.rer",    "maze.rer",
                            "sumo.rer",       "light_find.rer"};
    for (const auto& [file, solvers] : tasks) {
        const TTask task = ExampleTask(file);
        ASSERT_FALSE(task.Goals.empty()) << file;
        const auto world = std::make_shared<const TSimWorld>(task.Scene);
        for (const char* chart : charts) {
            SCOPED_TRACE(std::string(file) + " with " + chart);
            const TTaskResult result = RunTask(task, ReadSimListing(CompiledExample(chart)), world);
            const bool solver = std::find(solvers.begin(), solvers.end(), chart) != solvers.end();
            EXPECT_EQ(result.Passed, solver) << result.Reason;
            EXPECT_FALSE(result.Fault) << "no example stops on an error";
        }
    }
}

} // namespace
