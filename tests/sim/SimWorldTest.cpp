// The simulated world: what each kind of sensor reads, where walls stop the
// robot's body (straight, on arcs, at a grazing angle, over several turns),
// the zones' times, the mounted inputs, a big maze, and random scenes in
// which no motion may end or pass with the body in a wall.

#include "SimTestSupport.h"

#include "sim/SimWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

using SimTestSupport::FullSpeed300;
using SimTestSupport::Simulator;

namespace {

constexpr double Pi = std::numbers::pi;
// The default drive speed 200 of 255 at the 300 mm/s of FullSpeed300().
constexpr double DriveMmS = 200.0 / 255.0 * 300.0;

TSceneWall Wall(std::initializer_list<TScenePoint> points, double thickness = 10) {
    TSceneWall wall;
    wall.PointsMm = points;
    wall.ThicknessMm = thickness;
    return wall;
}

TScene Scene(std::vector<TSceneWall> walls, TScenePoint at = {}, double headingDeg = 0) {
    TScene scene;
    scene.Walls = std::move(walls);
    scene.Robot.AtMm = at;
    scene.Robot.HeadingDeg = headingDeg;
    return scene;
}

std::shared_ptr<const TSimWorld> World(TScene scene) {
    return std::make_shared<const TSimWorld>(std::move(scene));
}

TSimulator WorldSim(std::initializer_list<std::string_view> statements, TScene scene) {
    TSimulator sim = Simulator(statements, FullSpeed300());
    sim.SetWorld(World(std::move(scene)));
    return sim;
}

TSceneSensor Sensor(const char* input, TSceneSensorKind kind, TScenePoint at = {0, 0},
                    double directionDeg = 0, int on = 1) {
    TSceneSensor sensor;
    sensor.Input = input;
    sensor.Kind = kind;
    sensor.AtMm = at;
    sensor.DirectionDeg = directionDeg;
    sensor.On = on;
    return sensor;
}

// The space between the body at (x, y) and the nearest wall's surface,
// worked out here from the scene alone; negative when they overlap.
double Gap(const TScene& scene, double x, double y) {
    double gap = 1e300;
    for (const TSceneWall& wall : scene.Walls) {
        for (std::size_t i = 1; i < wall.PointsMm.size(); ++i) {
            const TScenePoint a = wall.PointsMm[i - 1], b = wall.PointsMm[i];
            const double dx = b.X - a.X, dy = b.Y - a.Y;
            const double length2 = dx * dx + dy * dy;
            double u = length2 > 0 ? ((x - a.X) * dx + (y - a.Y) * dy) / length2 : 0;
            u = std::clamp(u, 0.0, 1.0);
            const double distance = std::hypot(x - a.X - u * dx, y - a.Y - u * dy);
            gap = std::min(gap, distance - wall.ThicknessMm / 2 - scene.Robot.RadiusMm);
        }
    }
    return gap;
}

double Gap(const TSimulator& sim) {
    return Gap(sim.World()->Scene(), sim.Pose().XMm, sim.Pose().YMm);
}

// Deterministic numbers for the random scenes, the same on every platform.
class TRandom {
public:
    explicit TRandom(std::uint64_t seed) : State(seed) {}
    double Uniform(double low, double high) {
        State = State * 6364136223846793005ull + 1442695040888963407ull;
        return low + (high - low) * double(State >> 11) / 9007199254740992.0;
    }

private:
    std::uint64_t State;
};

} // namespace

TEST(SimWorld, SensorsSitWhereTheRobotCarriesThem) {
    // [to the right, forward] of a robot at (10, 20), turned four ways.
    const struct {
        double Heading;
        TScenePoint Expected;
    } cases[] = {{0, {15, 27}}, {90, {3, 25}}, {180, {5, 13}}, {270, {17, 15}}};
    const TSimWorld world(TScene{});
    const TSceneSensor sensor = Sensor("ADC0", TSceneSensorKind::Floor, {5, 7});
    for (const auto& c : cases) {
        const TScenePoint at = world.SensorPoint(sensor, TSimPose{10, 20, c.Heading});
        EXPECT_NEAR(at.X, c.Expected.X, 1e-9) << c.Heading;
        EXPECT_NEAR(at.Y, c.Expected.Y, 1e-9) << c.Heading;
    }
}

TEST(SimWorld, FloorSensorReadsTheBrightnessOfWhatLiesOnTop) {
    TScene scene;
    // A picture of 2 x 2 pixels on [0, 200] x [0, 200], row 0 at the top:
    // black, grey / red, white.
    auto picture = std::make_shared<TSceneImage>();
    picture->Width = 2;
    picture->Height = 2;
    picture->Pixels = {0x000000, 0x808080, 0xFF0000, 0xFFFFFF};
    scene.Floor.Picture = picture;
    scene.Floor.ImageRectMm = TSceneRect{0, 0, 200, 200};
    scene.Zones = {TSceneZone{"grey", {-300, 0, 100, 100}, TSceneColour{128, 128, 128}},
                   TSceneZone{"unseen", {-300, 200, 100, 100}, std::nullopt},
                   TSceneZone{"over the picture", {150, 150, 100, 100}, TSceneColour{0, 0, 0}}};
    // A black line along y = -500, and a grey one across it laid later.
    scene.Lines = {TSceneLine{{{-1000, -500}, {1000, -500}}, 20, {0, 0, 0}},
                   TSceneLine{{{-500, -1000}, {-500, 1000}}, 20, {128, 128, 128}}};
    const TSimWorld world(scene);
    const TSceneSensor floor = Sensor("ADC0", TSceneSensorKind::Floor);
    const struct {
        double X, Y;
        int Expected;
        const char* What;
    } cases[] = {
        {1000, 1000, 1023, "the white floor"},
        {50, 150, 0, "the picture's top left pixel"},
        {150, 120, 514, "its top right pixel, grey"},
        {50, 50, 306, "its bottom left pixel, red"},
        {150, 50, 1023, "its bottom right pixel, white"},
        {0, 200, 0, "the picture's top left corner"},
        {200, 0, 1023, "its bottom right corner"},
        {160, 160, 0, "a zone over the picture"},
        {-250, 50, 514, "a grey zone"},
        {-300, 100, 514, "the grey zone's corner"},
        {-250, 250, 1023, "a zone without a colour"},
        {0, -490, 0, "the edge of a line"},
        {0, -489.9, 1023, "just off the line"},
        {-500, -500, 514, "the later line over the earlier"},
        {-500, 50, 514, "a line over a zone"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(world.SensorValue(floor, TSimPose{c.X, c.Y, 0}), c.Expected) << c.What;
}

TEST(SimWorld, ManyTapeLinesShowTheLatestUnderEachPoint) {
    // 40 random polylines of up to 60 points, each its own colour; what the
    // floor shows is checked against every piece of every line.
    TRandom random(11);
    TScene scene;
    for (int l = 0; l < 40; ++l) {
        TSceneLine line;
        line.WidthMm = random.Uniform(5, 60);
        line.Colour = TSceneColour{std::uint8_t(l), std::uint8_t(100 + l), 7};
        const int points = 1 + int(random.Uniform(0, 60));
        for (int p = 0; p < points; ++p)
            line.PointsMm.push_back({random.Uniform(-1000, 1000), random.Uniform(-1000, 1000)});
        scene.Lines.push_back(line);
    }
    const TSimWorld world(scene);
    const auto underneath = [&](double x, double y) {
        for (auto line = scene.Lines.rbegin(); line != scene.Lines.rend(); ++line) {
            const auto& points = line->PointsMm;
            for (std::size_t i = 0; i < points.size(); ++i) {
                const TScenePoint a = points[i > 0 ? i - 1 : 0], b = points[i];
                const double dx = b.X - a.X, dy = b.Y - a.Y, length2 = dx * dx + dy * dy;
                const double u =
                    length2 > 0 ? std::clamp(((x - a.X) * dx + (y - a.Y) * dy) / length2, 0.0, 1.0)
                                : 0.0;
                if (std::hypot(x - a.X - u * dx, y - a.Y - u * dy) <= line->WidthMm / 2)
                    return line->Colour;
            }
        }
        return scene.Floor.Colour;
    };
    int onLines = 0;
    for (int i = 0; i < 3000; ++i) {
        const double x = random.Uniform(-1100, 1100), y = random.Uniform(-1100, 1100);
        const TSceneColour expected = underneath(x, y);
        EXPECT_EQ(world.FloorColourAt(x, y), expected) << x << ", " << y;
        onLines += expected != scene.Floor.Colour;
    }
    EXPECT_GT(onLines, 300);
}

TEST(SimWorld, LightSensorAddsTheLightsItFaces) {
    const struct {
        std::vector<TScenePoint> Lights; // each of intensity 1000
        double Heading, Direction;
        int Expected;
        const char* What;
    } cases[] = {
        {{{0, 0}}, 0, 0, 1000, "a light on the sensor"},
        {{{0, 100}}, 0, 0, 500, "100 mm ahead"},
        {{{0, -100}}, 0, 0, 0, "behind"},
        {{{100, 0}}, 0, 0, 0, "square to the side"},
        {{{100 * std::sin(Pi / 3), 100 * std::cos(Pi / 3)}}, 0, 0, 250, "60 degrees off"},
        {{{0, 0}, {0, 0}}, 0, 0, 1023, "more than the sensor takes"},
        {{{0, -100}}, 90, 90, 500, "looking back, turned by heading and direction"},
        {{{-100, 0}}, 0, 90, 500, "looking left"},
    };
    for (const auto& c : cases) {
        TScene scene;
        for (const TScenePoint& at : c.Lights)
            scene.Lights.push_back(TSceneLight{at, 1000});
        const TSimWorld world(scene);
        const TSceneSensor light = Sensor("ADC3", TSceneSensorKind::Light, {0, 0}, c.Direction);
        EXPECT_EQ(world.SensorValue(light, TSimPose{0, 0, c.Heading}), c.Expected) << c.What;
    }
}

TEST(SimWorld, BumperAndObstacleSeeTheWallsSurface) {
    // A wall along y = 100 from x = -500 to 500, 10 thick: its surface
    // facing the robot is y = 95.
    const TSimWorld world(Scene({Wall({{-500, 100}, {500, 100}})}));
    using K = TSceneSensorKind;
    const struct {
        K Kind;
        double X, Y, Heading, Direction;
        int On;
        int Expected;
        const char* What;
    } cases[] = {
        {K::Bumper, 0, 92, 0, 0, 1, 1, "3 mm from the surface"},
        {K::Bumper, 0, 91.99, 0, 0, 1, 0, "just over 3 mm"},
        {K::Bumper, 0, 100, 0, 0, 1, 1, "inside the wall"},
        {K::Bumper, 0, 0, 0, 0, 1, 0, "far off"},
        {K::Bumper, 508, 100, 0, 0, 1, 1, "3 mm from the wall's end"},
        {K::Bumper, 508.01, 100, 0, 0, 1, 0, "beyond the end"},
        {K::Bumper, 0, 92, 0, 0, 0, 0, "touching, on = 0"},
        {K::Bumper, 0, 0, 0, 0, 0, 1, "free, on = 0"},
        {K::Obstacle, 0, -105, 0, 0, 1, 1, "the surface at its range"},
        {K::Obstacle, 0, -105.01, 0, 0, 1, 0, "just beyond its range"},
        {K::Obstacle, 0, 100, 0, 0, 1, 1, "inside the wall"},
        {K::Obstacle, 0, 0, 0, 90, 1, 0, "looking away to the left"},
        {K::Obstacle, 0, 0, 180, 180, 1, 1, "turned back by heading and direction"},
        {K::Obstacle, 504, 0, 0, 0, 1, 1, "past the end, within its rounded end"},
        {K::Obstacle, 506, 0, 0, 0, 1, 0, "past the rounded end"},
        {K::Obstacle, 0, 0, 0, 0, 0, 0, "a wall ahead, on = 0"},
    };
    for (const auto& c : cases) {
        const TSceneSensor sensor =
            Sensor(c.Kind == K::Bumper ? "PC0" : "PC1", c.Kind, {0, 0}, c.Direction, c.On);
        EXPECT_EQ(world.SensorValue(sensor, TSimPose{c.X, c.Y, c.Heading}), c.Expected) << c.What;
    }
}

TEST(SimWorld, AWallStopsTheRobotOnceAndItStaysUntilItsWheelsChange) {
    // The wall's surface at y = 295; the body (radius 60) meets it when the
    // robot is at y = 235, after 1 s at 235.3 mm/s.
    TSimulator sim =
        WorldSim({"FDX", "WAIT 200", "MOTOR 200,200", "WAIT 100", "LT 20", "BK 20", "FD 100"},
                 Scene({Wall({{-500, 300}, {500, 300}})}));
    sim.Step();
    sim.Step();
    sim.Step(); // the WAIT: 2 s of pushing
    EXPECT_GE(Gap(sim), 0.0);
    EXPECT_LE(Gap(sim), 1.0);
    EXPECT_NEAR(sim.Pose().YMm, 235 - TSimWorld::ContactGapMm, 1e-6);
    EXPECT_EQ(sim.Pose().XMm, 0.0);
    EXPECT_EQ(sim.Bumps(), 1u);
    EXPECT_TRUE(sim.InContact());
    const TSimPose stopped = sim.Pose();

    sim.Step();
    sim.Step(); // the same speeds again: it pushes on, no new bump
    EXPECT_EQ(sim.Pose().YMm, stopped.YMm);
    EXPECT_EQ(sim.Bumps(), 1u);
    EXPECT_EQ(sim.TimeMs(), 2002 + 1 + 1001);

    sim.Step(); // turning on the spot is free
    EXPECT_NEAR(sim.Pose().HeadingDeg, 2 * 22.47, 0.01);
    EXPECT_EQ(sim.Pose().YMm, stopped.YMm);
    sim.Step(); // and so is backing away
    EXPECT_GT(Gap(sim), 30.0);
    EXPECT_EQ(sim.Bumps(), 1u);
    sim.Step(); // forward again, at an angle: a second bump
    EXPECT_EQ(sim.Bumps(), 2u);
    EXPECT_GE(Gap(sim), 0.0);
    EXPECT_LE(Gap(sim), 1.0);
    // Back and forward again along one line: where it stopped before.
    EXPECT_NEAR(sim.Pose().XMm, stopped.XMm, 1e-6);
    EXPECT_NEAR(sim.Pose().YMm, stopped.YMm, 1e-6);
}

TEST(SimWorld, AnArcStopsWhereTheBodyMeetsTheWall) {
    // MOTOR 100,200 at 300 mm/s: 176.5 mm/s about a centre 180 mm to the
    // left, so the pose point would reach y = 180. The wall's surface at
    // y = 145 stops it at y = 85 less the gap it keeps: 28.16 degrees round.
    TSimulator sim = WorldSim({"MOTOR 100,200", "WAIT 300", "RTX", "WAIT 10", "BKX", "WAIT 10"},
                              Scene({Wall({{-400, 150}, {0, 150}})}));
    sim.Step();
    sim.Step();
    sim.Step();
    EXPECT_EQ(sim.Bumps(), 1u);
    EXPECT_GE(Gap(sim), 0.0);
    EXPECT_LE(Gap(sim), 1.0);
    EXPECT_NEAR(sim.Pose().HeadingDeg, std::asin((85 - TSimWorld::ContactGapMm) / 180) * 180 / Pi,
                1e-6);
    const TSimPose stopped = sim.Pose();
    sim.Step();
    sim.Step();
    EXPECT_NE(sim.Pose().HeadingDeg, stopped.HeadingDeg);
    sim.Step();
    sim.Step();
    EXPECT_NE(sim.Pose().YMm, stopped.YMm);
    EXPECT_GE(Gap(sim), 0.0);
    EXPECT_EQ(sim.Bumps(), 1u);
}

TEST(SimWorld, AGrazingApproachStopsAtContactAndASlideAlongTheWallIsFree) {
    // The wall's surface at x = 95, from y = -1000 to y = 100.
    const TScene scene = Scene({Wall({{100, -1000}, {100, 100}})});
    // Half a degree towards the wall from 1 mm off: contact after
    // 0.95 / sin(0.5 degrees) = 108.86 mm.
    TScene grazing = scene;
    grazing.Robot.AtMm = {34, -500};
    grazing.Robot.HeadingDeg = 359.5;
    TSimulator sim = WorldSim({"FDX", "WAIT 100"}, grazing);
    sim.RunUntil(100000);
    EXPECT_EQ(sim.Bumps(), 1u);
    EXPECT_GE(Gap(sim), 0.0);
    EXPECT_LE(Gap(sim), 1.0);
    const double travelled = 0.95 / std::sin(0.5 * Pi / 180);
    EXPECT_NEAR(sim.Pose().YMm, -500 + travelled * std::cos(0.5 * Pi / 180), 0.01);

    // Alongside the wall at the stopping gap, and touching it: the robot
    // slides past its end as on the bare floor.
    for (const double x : {35 - TSimWorld::ContactGapMm, 35.0}) {
        TScene along = scene;
        along.Robot.AtMm = {x, -100};
        TSimulator slide = WorldSim({"FDX", "WAIT 100"}, along);
        slide.RunUntil(100000);
        EXPECT_EQ(slide.Bumps(), 0u) << x;
        EXPECT_EQ(slide.Pose().XMm, x);
        EXPECT_NEAR(slide.Pose().YMm, -100 + 1.001 * DriveMmS, 1e-9) << x;
    }
}

TEST(SimWorld, AnArcOfSeveralTurnsStopsInTheFirst) {
    // A circle of radius 200 about (-200, 0), five turns of it; a post (a
    // wall of one point, 2 thick) on the circle at 300 degrees. The body
    // (60) meets it 2 asin(61.05 / 400) before, going either way round.
    const double post = 300 * Pi / 180;
    TScene scene = Scene({Wall({{-200 + 200 * std::cos(post), 200 * std::sin(post)},
                                {-200 + 200 * std::cos(post), 200 * std::sin(post)}},
                               2)});
    const TSimWorld world(scene);
    const double early = 2 * std::asin((60 + 1 + TSimWorld::ContactGapMm) / 400);
    const double turns = 5 * 2 * Pi;
    EXPECT_NEAR(world.FreeShare(TSimPose{0, 0, 0}, 200, 1, turns) * turns, post - early, 1e-9);
    // Clockwise from heading 180 the robot goes round the same circle the
    // other way and meets the post after 60 degrees.
    EXPECT_NEAR(world.FreeShare(TSimPose{0, 0, 180}, 200, -1, turns) * turns, 2 * Pi - post - early,
                1e-9);
    // A circle that misses it goes all five turns.
    EXPECT_EQ(world.FreeShare(TSimPose{0, 0, 0}, 100, 1, turns), 1.0);
}

TEST(SimWorld, ZonesNoteWhenThePosePointFirstEntersThem) {
    // Straight up from (0, 0) at 235.3 mm/s from 1 ms to 2002 ms.
    TScene scene;
    scene.Zones = {
        TSceneZone{"start", {-10, -10, 20, 20}, std::nullopt},
        TSceneZone{"crossed", {-50, DriveMmS * 0.5, 100, 10}, std::nullopt},
        TSceneZone{"at the end", {-50, 400, 100, 200}, std::nullopt},
        TSceneZone{"by its edge", {0, 300, 50, 50}, std::nullopt},
        TSceneZone{"never", {500, 500, 10, 10}, std::nullopt},
    };
    TSimulator sim = WorldSim({"FDX", "WAIT 200"}, scene);
    sim.RunUntil(100000);
    const std::vector<TSimZoneState> expected{
        {0, false}, {501, false}, {1701, true}, {1276, false}, {std::nullopt, false}};
    EXPECT_EQ(sim.ZoneStates(), expected);

    // On an arc (centre 180 mm to the left, 0.98 rad/s): y = 90 is reached
    // 30 degrees round.
    scene.Zones = {TSceneZone{"band", {-500, 90, 1000, 10}, std::nullopt}};
    TSimulator arc = WorldSim({"MOTOR 100,200", "WAIT 100"}, scene);
    arc.RunUntil(100000);
    const double omega = 100 * 300.0 / 255 / 120;
    ASSERT_EQ(arc.ZoneStates().size(), 1u);
    EXPECT_EQ(arc.ZoneStates()[0].FirstMs, 1 + std::int64_t(std::ceil(Pi / 6 / omega * 1000)));
    EXPECT_FALSE(arc.ZoneStates()[0].Inside);
}

TEST(SimWorld, MountedInputsFollowTheSceneWhenAStatementReadsThem) {
    // A bumper 3 mm from the wall, a floor sensor on a black zone; PC1 has
    // no sensor.
    TScene scene = Scene({Wall({{-500, 100}, {500, 100}})}, {0, 32});
    scene.Robot.Sensors = {Sensor("PC0", TSceneSensorKind::Bumper, {0, 60}),
                           Sensor("ADC0", TSceneSensorKind::Floor, {0, 0})};
    scene.Zones = {TSceneZone{"black", {-50, 0, 100, 100}, TSceneColour{0, 0, 0}}};
    TSimulator sim = WorldSim({"A=PC0", "B=PC1", "C=ADC0+1"}, scene);
    sim.Inputs().Pc = {5, 7, 0, 0, 0};
    sim.Inputs().Adc[0] = 9;
    sim.RunUntil(100000);
    EXPECT_EQ(sim.Variable(0), 1);
    EXPECT_EQ(sim.Variable(1), 7);
    EXPECT_EQ(sim.Variable(2), 1);
    EXPECT_EQ(sim.Inputs().Pc[0], 1);

    // A program that reads no input leaves them as set; the panel still
    // shows what the sensors sense.
    TSimulator quiet = WorldSim({"D=1"}, scene);
    quiet.Inputs().Pc[0] = 5;
    quiet.RunUntil(100000);
    EXPECT_EQ(quiet.Inputs().Pc[0], 5);
    EXPECT_EQ(quiet.SensedInputs().Pc[0], 1);
    EXPECT_EQ(quiet.SensedInputs().Adc[0], 0);
    EXPECT_TRUE(quiet.World()->Mounted("adc0"));
    EXPECT_FALSE(quiet.World()->Mounted("PC1"));
}

TEST(SimWorld, WithoutAWallInTheWayThePoseIsTheBareFloorsBitForBit) {
    const auto run = [](std::shared_ptr<const TSimWorld> world) {
        TSimulator sim = Simulator({"MOTOR 200,-90", "WAIT 37", "MOTOR -30,120", "FD 20", "RTX",
                                    "WAIT 13", "MOTOR 255,250", "WAIT 500", "STX"});
        if (world)
            sim.SetWorld(world);
        sim.RunUntil(100000);
        return sim.Pose();
    };
    const TSimPose bare = run(nullptr);
    for (const auto& world : {World(TScene{}), World(Scene({Wall({{5000, 0}, {5000, 100}})}))}) {
        const TSimPose pose = run(world);
        EXPECT_EQ(pose.XMm, bare.XMm);
        EXPECT_EQ(pose.YMm, bare.YMm);
        EXPECT_EQ(pose.HeadingDeg, bare.HeadingDeg);
    }
}

TEST(SimWorld, ACopyOfARunGoesOnAsTheRunDoes) {
    TScene scene = Scene({Wall({{-500, 300}, {500, 300}})});
    scene.Zones = {TSceneZone{"z", {-50, 100, 100, 50}, std::nullopt}};
    TSimulator sim = WorldSim({"FDX", "WAIT 150", "LT 30", "BK 50", "FD 200"}, scene);
    sim.RunUntil(900);
    TSimulator copy = sim;
    sim.RunUntil(100000);
    copy.RunUntil(100000);
    EXPECT_EQ(copy.Pose().XMm, sim.Pose().XMm);
    EXPECT_EQ(copy.Pose().YMm, sim.Pose().YMm);
    EXPECT_EQ(copy.Bumps(), sim.Bumps());
    EXPECT_EQ(copy.ZoneStates(), sim.ZoneStates());
    EXPECT_EQ(sim.Bumps(), 2u);
}

TEST(SimWorld, WhereTheClockStopsDoesNotChangeWhereTheWallsStopTheRobot) {
    TScene scene = Scene({Wall({{-400, -400}, {400, -400}, {400, 400}, {-400, 400}, {-400, -400}}),
                          Wall({{-100, 150}, {200, 120}}, 20)});
    scene.Zones = {TSceneZone{"corner", {200, 200, 200, 200}, std::nullopt}};
    const auto run = [&](std::int64_t slice) {
        TSimulator sim = WorldSim({"MOTOR 200,150", "WAIT 300", "BK 20", "LT 40", "FDX", "WAIT 200",
                                   "MOTOR -100,200", "WAIT 100", "RTX", "WAIT 30", "FD 200"},
                                  scene);
        for (std::int64_t t = slice; sim.RunUntil(t) == TSimStop::Time; t += slice) {
        }
        return sim;
    };
    const TSimulator whole = run(1000000);
    EXPECT_GE(whole.Bumps(), 2u);
    for (std::int64_t slice : {1, 7, 100}) {
        const TSimulator sliced = run(slice);
        EXPECT_NEAR(sliced.Pose().XMm, whole.Pose().XMm, 1e-6) << slice;
        EXPECT_NEAR(sliced.Pose().YMm, whole.Pose().YMm, 1e-6) << slice;
        EXPECT_NEAR(sliced.Pose().HeadingDeg, whole.Pose().HeadingDeg, 1e-6) << slice;
        EXPECT_EQ(sliced.Bumps(), whole.Bumps()) << slice;
        EXPECT_EQ(sliced.ZoneStates(), whole.ZoneStates()) << slice;
    }
}

TEST(SimWorld, ABumperProgramNeverLeavesItsBoxInAMazeOf5100Walls) {
    // 50 x 50 boxes of 300 mm, every side a wall of its own.
    constexpr int Boxes = 50;
    constexpr double Side = 300;
    TScene scene;
    for (int i = 0; i < Boxes; ++i) {
        for (int j = 0; j <= Boxes; ++j) {
            scene.Walls.push_back(Wall({{i * Side, j * Side}, {(i + 1) * Side, j * Side}}));
            scene.Walls.push_back(Wall({{j * Side, i * Side}, {j * Side, (i + 1) * Side}}));
        }
    }
    ASSERT_EQ(scene.Walls.size(), 5100u);
    // In box (20, 30), a bumper ahead: forward until it bumps or a while
    // has passed, then back a little and turn.
    const double left = 20 * Side, bottom = 30 * Side;
    scene.Robot.AtMm = {left + 150, bottom + 150};
    scene.Robot.HeadingDeg = 17;
    scene.Robot.Sensors = {Sensor("PC0", TSceneSensorKind::Bumper, {0, 60})};
    TSimulator sim = Simulator({"MOTOR 200,200", "IF PC0=1 THEN 60", "A=A+1", "IF A<300 THEN 30",
                                "BK 10", "RT 37", "A=0", "GOTO 20"});
    sim.SetWorld(World(scene));
    double worst = 1e300;
    std::uint64_t outside = 0;
    sim.SetStatementListener([&](std::size_t, std::int64_t) {
        const TSimPose pose = sim.Pose();
        const double room = std::min(
            {pose.XMm - left, left + Side - pose.XMm, pose.YMm - bottom, bottom + Side - pose.YMm});
        worst = std::min(worst, room);
        if (room < 65 - 1e-6)
            ++outside;
    });
    EXPECT_EQ(sim.RunUntil(120000), TSimStop::Time);
    EXPECT_EQ(outside, 0u) << worst;
    EXPECT_GE(sim.Bumps(), 10u);
}

TEST(SimWorld, RandomMotionsAmongRandomWallsNeverPassIntoOne) {
    TRandom random(27);
    int stopped = 0, motions = 0;
    for (int s = 0; s < 40; ++s) {
        // Random walls inside a closed box, so the robot stays among them.
        TScene scene = Scene(
            {Wall({{-1000, -1000}, {1000, -1000}, {1000, 1000}, {-1000, 1000}, {-1000, -1000}})});
        scene.Robot.RadiusMm = random.Uniform(20, 80);
        for (int w = 0; w < 12; ++w) {
            TSceneWall wall;
            wall.ThicknessMm = random.Uniform(1, 30);
            const int points = 2 + int(random.Uniform(0, 3));
            for (int p = 0; p < points; ++p)
                wall.PointsMm.push_back({random.Uniform(-800, 800), random.Uniform(-800, 800)});
            scene.Walls.push_back(wall);
        }
        const TSimWorld world(scene);
        TSimPose pose;
        do {
            pose = TSimPose{random.Uniform(-900, 900), random.Uniform(-900, 900),
                            random.Uniform(0, 360)};
        } while (Gap(scene, pose.XMm, pose.YMm) < 1);
        for (int m = 0; m < 60; ++m, ++motions) {
            const double v = random.Uniform(-400, 400);
            const double pick = random.Uniform(0, 1);
            // Straight, on arcs of kilometres, or turning fast.
            const double omega = pick < 0.3   ? 0.0
                                 : pick < 0.5 ? random.Uniform(-1e-3, 1e-3)
                                              : random.Uniform(-6, 6);
            const double seconds = random.Uniform(0.01, 4);
            const double share = world.FreeShare(pose, v, omega, seconds);
            ASSERT_GE(share, 0.0);
            ASSERT_LE(share, 1.0);
            // Along the way and at its end, as the simulator moves it.
            const double h = pose.HeadingDeg * Pi / 180;
            TSimPose at = pose;
            for (int k = 1; k <= 400; ++k) {
                const double t = seconds * share * k / 400;
                if (omega == 0) {
                    at.XMm = pose.XMm - v * t * std::sin(h);
                    at.YMm = pose.YMm + v * t * std::cos(h);
                } else {
                    const double r = v / omega;
                    at.XMm = pose.XMm + r * (std::cos(h + omega * t) - std::cos(h));
                    at.YMm = pose.YMm + r * (std::sin(h + omega * t) - std::sin(h));
                }
                at.HeadingDeg = std::fmod((h + omega * t) * 180 / Pi + 3600, 360.0);
                ASSERT_GE(Gap(scene, at.XMm, at.YMm), -1e-6)
                    << "scene " << s << " motion " << m << " at " << k;
            }
            if (share < 1) {
                ++stopped;
                EXPECT_LE(Gap(scene, at.XMm, at.YMm), 1.0) << "scene " << s << " motion " << m;
            }
            pose = at;
        }
    }
    // The scenes are crowded enough for walls to stop many of the motions.
    EXPECT_GT(stopped, motions / 4);
}

TEST(SimWorld, WallsBeyondWhatAFileHoldsAreLeftOutOrKeptSafely) {
    // A scene made in code: a wall of infinite coordinates, one of NaN
    // thickness, and two walls so far apart that the space between them
    // is more than a double holds. The ordinary wall still stops the robot.
    const double huge = 1.5e308, inf = std::numeric_limits<double>::infinity();
    TScene scene = Scene({Wall({{-inf, 0}, {0, inf}}), Wall({{0, 500}, {10, 500}}, std::nan("")),
                          Wall({{-huge, -huge}, {-huge, -huge + 1}}),
                          Wall({{huge, huge}, {huge, huge - 1}}), Wall({{-500, 300}, {500, 300}})});
    TSimulator sim = WorldSim({"FDX", "WAIT 200"}, scene);
    sim.RunUntil(100000);
    EXPECT_EQ(sim.Bumps(), 1u);
    EXPECT_NEAR(sim.Pose().YMm, 235 - TSimWorld::ContactGapMm, 1e-6);

    // An obstacle sensor of an endless range sees the wall 295 mm off; one
    // of no number for a range sees nothing.
    TSceneSensor obstacle = Sensor("PC1", TSceneSensorKind::Obstacle);
    for (const auto& [range, expected] : {std::pair{inf, 1}, std::pair{std::nan(""), 0}}) {
        obstacle.RangeMm = range;
        EXPECT_EQ(sim.World()->SensorValue(obstacle, TSimPose{}), expected) << range;
    }
}
