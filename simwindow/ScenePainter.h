#pragma once

// Draws a scene into any QPainter: the floor (its colour and picture), the
// zones with their names, the tape lines, the walls and the lights, and the
// robot with its sensors. No widget: the floor of the simulation window, the
// scene editor and the robot dialog all draw with it.
//
// The painter's own transform is left as it was; the scene is placed by a
// transform from mm (x right, y up) to the painter's pixels, made by
// SceneToPixels. Walls and tape lines are drawn as the world reads them: a
// band of their thickness or width around the polyline, round at the ends
// and the corners. Marks that are not to scale (lights, sensors, names) keep
// their size in pixels whatever the scale.

#include "sim/SimInputs.h"
#include "sim/SimScene.h"
#include "sim/Simulator.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QTransform>

#include <memory>

class QPainter;

// mm to pixels: the part of the floor `viewMm` (x, y the smallest, y up)
// centred in a target of `pixels`, as large as fits, y turned to run down.
QTransform SceneToPixels(const QRectF& viewMm, const QSizeF& pixels);

QColor SceneQColor(const TSceneColour& colour);
TSceneColour SceneColourOf(const QColor& colour);

// A scene's picture as a QImage (opaque, 32 bits), and a QImage as a
// scene's picture (alpha over white).
QImage ScenePictureImage(const TSceneImage& picture);
TSceneImage SceneImageOf(const QImage& image);

// The last picture made into a QImage, kept for as long as the scene shares
// it, so that a frame does not convert a picture of millions of pixels.
class TScenePictureCache {
public:
    const QImage& ImageOf(const std::shared_ptr<const TSceneImage>& picture);

private:
    std::weak_ptr<const TSceneImage> Source;
    QImage Image;
};

// Where a sensor is on the floor with the robot at `pose`, and the
// direction it faces (degrees counter-clockwise, 0 = +y).
TScenePoint SceneSensorPoint(const TSceneSensor& sensor, const TSimPose& pose);
double SceneSensorHeading(const TSceneSensor& sensor, const TSimPose& pose);

// The value of an input by its name ("PC0", "MIC", "ADC3"); 0 for a name
// that is not an input.
int SceneInputValue(const TSimInputs& inputs, const std::string& input);

class TScenePainter {
public:
    // `mmToPixels` as SceneToPixels makes it; `cache` may be null (the
    // picture is then converted for every call).
    TScenePainter(QPainter& painter, const QTransform& mmToPixels,
                  TScenePictureCache* cache = nullptr);

    // The floor colour over the floor's rectangle, and the picture over its
    // own rectangle.
    void DrawFloor(const TScene& scene);
    // Zones (a zone without a colour as a dashed outline), their names,
    // lines, walls, lights: later items over earlier ones.
    void DrawItems(const TScene& scene);
    // DrawFloor, then DrawItems.
    void DrawScene(const TScene& scene);

    // The robot's body (a disc of its radius) at `pose` with its wheels, an
    // arrow for its heading and its sensors. With `sensed` a switch's mark is
    // lit while it reads its `on` value and an analog sensor's input and
    // value are shown beside the body, joined to its mark; without, every
    // sensor is labelled so with its input. The
    // robot is drawn `magnify` times its size (the floor enlarges a robot
    // too small to see).
    void DrawRobot(const TSceneRobot& robot, const TSimPose& pose, const TSimInputs* sensed,
                   double magnify = 1.0);

    // Pixels per mm of the transform.
    double Scale() const;

private:
    QPointF Px(double xMm, double yMm) const { return Transform.map(QPointF(xMm, yMm)); }
    QPointF Px(const TScenePoint& p) const { return Px(p.X, p.Y); }

    QPainter& Painter;
    QTransform Transform;
    TScenePictureCache* Cache;
};
