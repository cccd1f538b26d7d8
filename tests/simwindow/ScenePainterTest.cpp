#include "simwindow/ScenePainter.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// A floor of 200 x 200 mm drawn one pixel a mm: mm (x, y) is pixel
// (x + 100, 100 - y).
constexpr int Side = 200;

QImage Paint(const TScene& scene, const TSimPose* robotAt = nullptr, const TSimInputs* sensed = nullptr) {
    QImage image(Side, Side, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    TScenePainter scenePainter(painter, SceneToPixels(QRectF(-100, -100, Side, Side), QSizeF(Side, Side)));
    scenePainter.DrawScene(scene);
    if (robotAt)
        scenePainter.DrawRobot(scene.Robot, *robotAt, sensed);
    return image;
}

QRgb At(const QImage& image, double xMm, double yMm) {
    return image.pixel(int(std::floor(xMm + 100)), int(std::floor(100 - yMm)));
}

bool Near(QRgb a, QRgb b, int tolerance = 3) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

QString Hex(QRgb c) {
    return QColor(c).name();
}

const QRgb White = qRgb(255, 255, 255);
const QRgb Black = qRgb(0, 0, 0);
const QRgb Green = qRgb(0xC0, 0xFF, 0xC0);
const QRgb Wall = qRgb(0x6b, 0x4f, 0x3a);

TScene Fixture() {
    TScene scene;
    scene.Floor.RectMm = {-100, -100, 200, 200};
    scene.Zones.push_back({"终点", {-90, 20, 60, 70}, TSceneColour{0xC0, 0xFF, 0xC0}});
    scene.Zones.push_back({"看不见", {20, 20, 60, 60}, std::nullopt});
    // Across the zone: a line is over a zone.
    scene.Lines.push_back({{{-95, 30}, {-60, 30}, {-60, -50}, {80, -50}}, 20, {0, 0, 0}});
    // Across the line: a wall is over a line.
    scene.Walls.push_back({{{50, -80}, {50, 80}}, 10});
    return scene;
}

} // namespace

// What the floor shows where: the floor colour, zones with a colour, lines
// as a band of their width round the polyline, walls of their thickness,
// later kinds over earlier ones.
TEST(ScenePainter, DrawsEachItemWhereTheWorldHasIt) {
    const QImage image = Paint(Fixture());
    const struct {
        double X, Y;
        QRgb Expected;
        const char* What;
    } cases[] = {
        {0, 0, White, "bare floor"},
        {-40, 50, Green, "inside the coloured zone"},
        {-80, 30, Black, "the line over the zone"},
        {-60, 0, Black, "the line's second leg"},
        {0, -50 + 8, Black, "within half the line's width"},
        {0, -50 - 8, Black, "within half the line's width, below"},
        {0, -50 + 14, White, "beyond half the line's width"},
        {-60 - 14, -10, White, "beside the vertical leg"},
        {50, 0, Wall, "the wall's line"},
        {50 + 3, 60, Wall, "within half the wall's thickness"},
        {50, -50, Wall, "the wall over the line"},
        {50 + 9, 0, White, "beyond the wall and its rim"},
        {50, 80 + 9, White, "past the wall's rounded end"},
        {60, 40, White, "inside the zone without a colour"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(Near(At(image, c.X, c.Y), c.Expected))
            << c.What << " at (" << c.X << ", " << c.Y << "): " << Hex(At(image, c.X, c.Y)).toStdString();
    // The zone without a colour is outlined, dashed, on its edge.
    int outlined = 0;
    for (int x = 20; x <= 40; ++x)
        outlined += Near(At(image, x, 20), White, 40) ? 0 : 1;
    EXPECT_GT(outlined, 5);
}

// The picture fills its own rectangle with its top row at the top, over the
// floor colour and under the items.
TEST(ScenePainter, DrawsThePictureTheRightWayUpInItsRectangle) {
    TScene scene;
    scene.Floor.RectMm = {-100, -100, 200, 200};
    scene.Floor.Colour = {0x80, 0x80, 0x80};
    auto picture = std::make_shared<TSceneImage>();
    picture->Width = 2;
    picture->Height = 2;
    picture->Pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}; // top row red, green
    scene.Floor.Picture = picture;
    scene.Floor.ImageRectMm = TSceneRect{-100, -100, 80, 80};
    scene.Lines.push_back({{{-60, -100}, {-60, -20}}, 6, {0, 0, 0}});
    const QImage image = Paint(scene);
    const struct {
        double X, Y;
        QRgb Expected;
    } cases[] = {
        {-80, -40, qRgb(255, 0, 0)},   // top left
        {-40 + 1, -40, qRgb(0, 255, 0)}, // top right
        {-80, -80, qRgb(0, 0, 255)},   // bottom left
        {-60, -80, Black},             // the line over the picture
        {50, 50, qRgb(0x80, 0x80, 0x80)},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(Near(At(image, c.X, c.Y), c.Expected, 40))
            << "(" << c.X << ", " << c.Y << "): " << Hex(At(image, c.X, c.Y)).toStdString();
}

TEST(ScenePainter, PutsASensorAtItsPlaceOnTheTurnedRobot) {
    // [to the right, forward] of the pose point, turned with the heading.
    TSceneSensor sensor;
    sensor.AtMm = {10, 60};
    sensor.DirectionDeg = 30;
    const struct {
        double Heading;
        double X, Y;
    } cases[] = {{0, 10, 60}, {90, -60, 10}, {180, -10, -60}, {270, 60, -10}};
    for (const auto& c : cases) {
        const TScenePoint p = SceneSensorPoint(sensor, TSimPose{100, 200, c.Heading});
        EXPECT_NEAR(p.X, 100 + c.X, 1e-9) << c.Heading;
        EXPECT_NEAR(p.Y, 200 + c.Y, 1e-9) << c.Heading;
        EXPECT_DOUBLE_EQ(SceneSensorHeading(sensor, TSimPose{0, 0, c.Heading}), c.Heading + 30);
    }
}

// A switch's mark is lit while it reads its `on` value, whichever that is.
TEST(ScenePainter, LightsASwitchWhileItReadsOn) {
    TScene scene;
    scene.Floor.RectMm = {-100, -100, 200, 200};
    scene.Robot.RadiusMm = 40;
    TSceneSensor bumper;
    bumper.Input = "PC0";
    bumper.AtMm = {0, 70}; // outside the body, on the bare floor
    bumper.On = 1;
    TSceneSensor reversed = bumper;
    reversed.Input = "MIC";
    reversed.AtMm = {-60, 0};
    reversed.On = 0;
    scene.Robot.Sensors = {bumper, reversed};
    const TSimPose pose{0, 0, 0};
    const QRgb lit = qRgb(0xff, 0x30, 0x20);
    const struct {
        int Pc0, Mic;
        bool Pc0Lit, MicLit;
    } cases[] = {{1, 0, true, true}, {0, 1, false, false}, {1, 1, true, false}};
    for (const auto& c : cases) {
        TSimInputs inputs;
        inputs.Pc[0] = std::int16_t(c.Pc0);
        inputs.Mic = std::int16_t(c.Mic);
        const QImage image = Paint(scene, &pose, &inputs);
        EXPECT_EQ(Near(At(image, 0, 70), lit, 10), c.Pc0Lit)
            << "PC0=" << c.Pc0 << ": " << Hex(At(image, 0, 70)).toStdString();
        EXPECT_EQ(Near(At(image, -60, 0), lit, 10), c.MicLit)
            << "MIC=" << c.Mic << ": " << Hex(At(image, -60, 0)).toStdString();
    }
}

TEST(ScenePainter, PictureRoundTripsThroughAQImage) {
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::transparent); // shows white
    image.setPixel(0, 0, qRgb(0x12, 0x34, 0x56));
    image.setPixel(2, 1, qRgb(0, 0, 0));
    const TSceneImage picture = SceneImageOf(image);
    ASSERT_EQ(picture.Width, 3);
    ASSERT_EQ(picture.Height, 2);
    EXPECT_EQ(picture.Pixels, (std::vector<std::uint32_t>{0x123456, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                                          0xFFFFFF, 0x000000}));
    const QImage back = ScenePictureImage(picture);
    EXPECT_EQ(back.pixel(0, 0), qRgb(0x12, 0x34, 0x56));
    EXPECT_EQ(back.pixel(2, 1), qRgb(0, 0, 0));
    // A picture whose pixels fall short of its size is not drawn from.
    TSceneImage broken = picture;
    broken.Pixels.pop_back();
    EXPECT_TRUE(ScenePictureImage(broken).isNull());
}
