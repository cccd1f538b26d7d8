#include "simwindow/SimFloor.h"

#include "SimTestListing.h"
#include "sim/SimWorld.h"
#include "simwindow/SimRun.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace simwindow_test;
using namespace Qt::StringLiterals;

namespace {

// A box of two metres: a wall across in front of the robot, a bumper on its
// nose (PC0) that touches the wall 62 mm ahead at the start without the body
// overlapping it.
TScene Box() {
    TScene scene;
    scene.Walls.push_back({{{-800, 67}, {800, 67}}, 10});
    TSceneSensor bumper;
    bumper.Input = "PC0";
    bumper.AtMm = {0, 60};
    scene.Robot.Sensors.push_back(bumper);
    return scene;
}

struct TFloorOnRun {
    TSimRun Run;
    TSimFloor Floor;
    TFloorOnRun(const QStringList& statements, const TScene& scene) {
        Run.Load(Lines(statements), FullSpeed300());
        Run.Sim().SetWorld(std::make_shared<const TSimWorld>(scene));
        Floor.resize(400, 400);
        Floor.SetRun(&Run);
        Floor.show();
    }
    QPoint Px(double xMm, double yMm) const { return Floor.ToScreen(xMm, yMm).toPoint(); }
};

bool Near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

// The floor shows the run's scene, its view taking in the scene's floor, and
// the robot's switch lit while its sensor reads on at the start.
TEST(SceneFloor, ShowsTheRunsSceneAndWhatItsSensorsRead) {
    TFloorOnRun f({u"FD 10"_s}, Box());
    ASSERT_NE(f.Floor.Scene(), nullptr);
    EXPECT_EQ(*f.Floor.Scene(), f.Run.Sim().World()->Scene());
    EXPECT_TRUE(f.Floor.ViewMm().contains(QRectF(-1000, -1000, 2000, 2000)));
    const QImage image = f.Floor.grab().toImage();
    EXPECT_TRUE(Near(image.pixel(f.Px(-600, 67)), qRgb(0x6b, 0x4f, 0x3a), 30)) << "the wall";
    EXPECT_TRUE(Near(image.pixel(f.Px(-600, -500)), qRgb(0xff, 0xff, 0xff), 3)) << "the white floor";
    ASSERT_EQ(f.Run.Sim().SensedInputs().Pc[0], 1);
    EXPECT_TRUE(Near(image.pixel(f.Px(0, 60)), qRgb(0xff, 0x30, 0x20), 20)) << "the bumper lit";

    // Another world with a larger floor comes into view.
    TScene larger = Box();
    larger.Floor.RectMm = {-3000, -1000, 6000, 2000};
    f.Run.Sim().SetWorld(std::make_shared<const TSimWorld>(larger));
    f.Floor.FollowRun();
    EXPECT_TRUE(f.Floor.ViewMm().contains(QRectF(-3000, -1000, 6000, 2000)));
}

// A bump flashes once for each motion a wall stopped; pushing on adds none.
TEST(SceneFloor, FlashesOnceForEachBump) {
    TFloorOnRun f({u"FD 10"_s, u"BK 20"_s, u"FDX"_s, u"WAIT 100"_s, u"WAIT 100"_s}, Box());
    EXPECT_EQ(f.Floor.Flashes(), 0u);
    // The header first, then each statement.
    const std::uint32_t expected[] = {0, 1, 1, 1, 2, 2};
    for (const std::uint32_t flashes : expected) {
        f.Run.Step();
        f.Floor.FollowRun();
        EXPECT_EQ(f.Run.Sim().Bumps(), flashes);
        EXPECT_EQ(f.Floor.Flashes(), flashes);
    }
}

// At the start the robot is dragged to a new one (never into a wall) and
// turned with the wheel; once the program has begun it stays where the run
// put it.
TEST(SceneFloor, MovesTheStartOnlyBeforeTheRunBegins) {
    TFloorOnRun f({u"WAIT 1"_s, u"WAIT 1"_s}, Box());
    QSignalSpy moved(&f.Floor, &TSimFloor::StartMoved);
    ASSERT_TRUE(f.Floor.CanMoveStart());
    QTest::mousePress(&f.Floor, Qt::LeftButton, {}, f.Px(0, 0));
    QTest::mouseMove(&f.Floor, f.Px(-300, -300));
    const QPointF good = f.Floor.ToMm(f.Px(-300, -300)) - f.Floor.ToMm(f.Px(0, 0));
    QTest::mouseMove(&f.Floor, f.Px(-300, 30)); // the body over the wall
    QTest::mouseRelease(&f.Floor, Qt::LeftButton, {}, f.Px(-300, 30));
    ASSERT_EQ(moved.size(), 1);
    const auto at = moved.last().at(0).value<TScenePoint>();
    EXPECT_NEAR(at.X, good.x(), 1e-9);
    EXPECT_NEAR(at.Y, good.y(), 1e-9);
    EXPECT_EQ(moved.last().at(1).toDouble(), 0);

    QWheelEvent wheel(QPointF(f.Px(0, 0)), f.Floor.mapToGlobal(QPointF(f.Px(0, 0))), {}, QPoint(0, -120),
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f.Floor, &wheel);
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved.last().at(1).toDouble(), 345);

    f.Run.Step();
    EXPECT_FALSE(f.Floor.CanMoveStart());
    QTest::mousePress(&f.Floor, Qt::LeftButton, {}, f.Px(0, 0));
    QTest::mouseMove(&f.Floor, f.Px(-300, -300));
    QTest::mouseRelease(&f.Floor, Qt::LeftButton, {}, f.Px(-300, -300));
    QApplication::sendEvent(&f.Floor, &wheel);
    EXPECT_EQ(moved.size(), 2);
}
