/*
 * Draws scenes and robots with QPainter through a mm-to-pixel transform, and converts colours and
 * floor pictures between the scene's types and Qt's. SceneToPixels builds the transform a
 * TScenePainter is constructed with. DrawFloor paints the floor colour and picture, converting it
 * through an optional TScenePictureCache. DrawItems then adds zones, tape lines, walls and lights
 * in that order. DrawRobot lays out the body, wheels, heading arrow and sensor marks in the
 * robot's frame, with labels stacked beside it, using the free helpers for sensor positions and
 * input values.
 */
#include "simwindow/ScenePainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

constexpr double DegToRad = std::numbers::pi / 180.0;

// A unit vector at `headingDeg` (counter-clockwise, 0 = +y).
QPointF Facing(double headingDeg) {
    // Heading 0 gives (0, 1) and 90 gives (−1, 0), so positive headings turn from +y towards −x.
    const double a = headingDeg * DegToRad;
    return {-std::sin(a), std::cos(a)};
}

// Every point is mapped, none thinned; an empty input gives an empty polygon.
QPolygonF Polyline(const std::vector<TScenePoint>& points, const QTransform& t) {
    QPolygonF line;
    line.reserve(qsizetype(points.size()));
    for (const TScenePoint& p : points)
        line.append(t.map(QPointF(p.X, p.Y)));
    return line;
}

// A band `widthPx` wide around a polyline, round at the ends and corners; a
// band thinner than a pixel is drawn a pixel wide, so that it is seen.
void DrawBand(QPainter& painter, const QPolygonF& line, double widthPx, const QColor& colour) {
    if (line.isEmpty())
        return;
    // The pen's width is the band: a round-capped, round-joined pen stroked along the line gives
    // round ends and corners.
    painter.setPen(QPen(colour, std::max(widthPx, 1.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // A one-point polyline would draw nothing; drawPoint with the round cap gives a dot as wide as
    // the band.
    if (line.size() == 1)
        painter.drawPoint(line.front());
    else
        painter.drawPolyline(line);
}

const QColor WallColour(0x6b, 0x4f, 0x3a);
const QColor WallEdge(0x3a, 0x2a, 0x1e);

} // namespace

QTransform SceneToPixels(const QRectF& viewMm, const QSizeF& pixels) {
    // The floor of 1e-6 keeps a zero-sized view from dividing by zero.
    const double w = std::max(viewMm.width(), 1e-6);
    const double h = std::max(viewMm.height(), 1e-6);
    // The smaller ratio so the whole view fits: a 1000 × 500 mm view in 800 × 800 pixels gives s =
    // 0.8, leaving room above and below.
    const double s = std::min(pixels.width() / w, pixels.height() / h);
    const QPointF c = viewMm.center();
    // x' = s (x - cx) + W/2, y' = -s (y - cy) + H/2.
    return QTransform(s, 0, 0, -s, pixels.width() / 2.0 - s * c.x(), pixels.height() / 2.0 + s * c.y());
}

QColor SceneQColor(const TSceneColour& colour) {
    return QColor(colour.R, colour.G, colour.B);
}

TSceneColour SceneColourOf(const QColor& colour) {
    // toRgb so a colour held in another spec, such as HSV, still yields RGB components.
    const QColor rgb = colour.toRgb();
    return {std::uint8_t(rgb.red()), std::uint8_t(rgb.green()), std::uint8_t(rgb.blue())};
}

QImage ScenePictureImage(const TSceneImage& picture) {
    // A picture with fewer pixels than its sides call for gives a null image, so rows are never
    // read beyond the vector's end.
    if (picture.Empty() ||
        picture.Pixels.size() < std::size_t(picture.Width) * std::size_t(picture.Height))
        return {};
    QImage image(picture.Width, picture.Height, QImage::Format_RGB32);
    for (int y = 0; y < picture.Height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::uint32_t* from = picture.Pixels.data() + std::size_t(y) * std::size_t(picture.Width);
        // Stored pixels are 0xRRGGBB; the alpha byte is set to fully opaque for RGB32.
        for (int x = 0; x < picture.Width; ++x)
            row[x] = 0xff000000u | (from[x] & 0xffffffu);
    }
    return image;
}

TSceneImage SceneImageOf(const QImage& image) {
    TSceneImage picture;
    // A null image gives a default-constructed picture.
    if (image.isNull())
        return picture;
    // Transparent parts show white, as they would printed on a mat.
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    {
        // Drawing onto the white fill composes the image's alpha over white; the painter is scoped
        // so it has ended before the pixels are read.
        QPainter p(&opaque);
        p.drawImage(0, 0, image);
    }
    picture.Width = opaque.width();
    picture.Height = opaque.height();
    picture.Pixels.resize(std::size_t(picture.Width) * std::size_t(picture.Height));
    for (int y = 0; y < picture.Height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(opaque.constScanLine(y));
        std::uint32_t* to = picture.Pixels.data() + std::size_t(y) * std::size_t(picture.Width);
        for (int x = 0; x < picture.Width; ++x)
            to[x] = row[x] & 0xffffffu;
    }
    return picture;
}

// Converts only when the shared picture differs from the last one converted. Source is weak, so
// the cache keeps no picture alive; an expired Source locks to null and forces a new conversion.
// The returned reference holds until the next call on this cache.
const QImage& TScenePictureCache::ImageOf(const std::shared_ptr<const TSceneImage>& picture) {
    // A static null image, so a reference can be returned for a null picture too.
    static const QImage none;
    if (!picture)
        return none;
    if (Source.lock() != picture) {
        Image = ScenePictureImage(*picture);
        Source = picture;
    }
    return Image;
}

TScenePoint SceneSensorPoint(const TSceneSensor& sensor, const TSimPose& pose) {
    const QPointF forward = Facing(pose.HeadingDeg);
    // Right is forward turned a quarter clockwise: at heading 0, forward (0, 1) gives right (1,
    // 0).
    const QPointF right(forward.y(), -forward.x());
    // AtMm is in the robot's frame, X to its right and Y forward: at heading 90 a sensor at (0,
    // 50) lies 50 mm towards −x of the pose.
    return {pose.XMm + sensor.AtMm.X * right.x() + sensor.AtMm.Y * forward.x(),
            pose.YMm + sensor.AtMm.X * right.y() + sensor.AtMm.Y * forward.y()};
}

double SceneSensorHeading(const TSceneSensor& sensor, const TSimPose& pose) {
    // The sum is not wrapped into 0–360.
    return pose.HeadingDeg + sensor.DirectionDeg;
}

int SceneInputValue(const TSimInputs& inputs, const std::string& input) {
    // Upper-cased first, so "pc0" and "PC0" name the same input.
    const QString name = QString::fromStdString(input).toUpper();
    if (name == u"MIC"_s)
        return inputs.Mic;
    bool ok = false;
    if (name.startsWith(u"PC"_s)) {
        // toInt fails on an empty or non-numeric rest, so "PC" alone or "PCX" gives 0, as does an
        // index outside the count.
        const int n = name.mid(2).toInt(&ok);
        if (ok && n >= 0 && n < SimPcCount)
            return inputs.Pc[std::size_t(n)];
    } else if (name.startsWith(u"ADC"_s)) {
        const int n = name.mid(3).toInt(&ok);
        if (ok && n >= 0 && n < SimAdcCount)
            return inputs.Adc[std::size_t(n)];
    }
    return 0;
}

TScenePainter::TScenePainter(QPainter& painter, const QTransform& mmToPixels,
                             TScenePictureCache* cache)
    : Painter(painter), Transform(mmToPixels), Cache(cache) {}

double TScenePainter::Scale() const {
    // The length of the first column, the x scale even under rotation; for a SceneToPixels
    // transform it is s.
    return std::hypot(Transform.m11(), Transform.m12());
}

void TScenePainter::DrawFloor(const TScene& scene) {
    Painter.save();
    // The rectangle's Left, Bottom is its smallest corner with y up; mapRect with the y-flip still
    // yields a proper screen rectangle.
    const TSceneRect& r = scene.Floor.RectMm;
    Painter.fillRect(Transform.mapRect(QRectF(r.Left, r.Bottom, r.Width, r.Height)),
                     SceneQColor(scene.Floor.Colour));
    if (scene.Floor.Picture && !scene.Floor.Picture->Empty()) {
        // Without a shared cache a local one converts the picture again on each call.
        TScenePictureCache local;
        const QImage& image = (Cache ? *Cache : local).ImageOf(scene.Floor.Picture);
        // A picture without its own rectangle is stretched over the floor's.
        const TSceneRect& at = scene.Floor.ImageRectMm.value_or(r);
        // Row 0 of the picture at the top: map the rectangle, not the image.
        const QRectF target = Transform.mapRect(QRectF(at.Left, at.Bottom, at.Width, at.Height));
        // The smoothing hint is limited to this method by the save and restore around it.
        Painter.setRenderHint(QPainter::SmoothPixmapTransform);
        Painter.drawImage(target, image);
    }
    Painter.restore();
}

void TScenePainter::DrawItems(const TScene& scene) {
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing);
    // Pixels per mm, turning widths in mm into pen widths.
    const double s = Scale();

    QFont small = Painter.font();
    // Zone names in a fixed 9-point font whatever the scale.
    small.setPointSizeF(9);
    Painter.setFont(small);
    for (const TSceneZone& zone : scene.Zones) {
        const TSceneRect& r = zone.RectMm;
        const QRectF box = Transform.mapRect(QRectF(r.Left, r.Bottom, r.Width, r.Height));
        // A coloured zone is only filled, with no outline.
        if (zone.Colour) {
            Painter.fillRect(box, SceneQColor(*zone.Colour));
        } else {
            Painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 1, Qt::DashLine));
            Painter.setBrush(Qt::NoBrush);
            Painter.drawRect(box);
        }
        if (!zone.Name.empty()) {
            Painter.setPen(QColor(0x30, 0x30, 0x30));
            // The name is inset a few pixels inside the zone's box and wrapped to its width.
            Painter.drawText(box.adjusted(3, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                             QString::fromStdString(zone.Name));
        }
    }

    for (const TSceneLine& line : scene.Lines)
        DrawBand(Painter, Polyline(line.PointsMm, Transform), line.WidthMm * s, SceneQColor(line.Colour));

    for (const TSceneWall& wall : scene.Walls) {
        const QPolygonF points = Polyline(wall.PointsMm, Transform);
        // A wall's thickness in pixels; DrawBand keeps at least a pixel.
        const double w = wall.ThicknessMm * s;
        // A darker rim a pixel outside the wall, so a wall reads as a wall on
        // a dark floor too.
        DrawBand(Painter, points, w + 2, WallEdge);
        DrawBand(Painter, points, w, WallColour);
    }

    for (const TSceneLight& light : scene.Lights) {
        const QPointF c = Px(light.AtMm);
        // Core radius and ray end are pixels, not mm, so a light looks the same at any zoom; eight
        // rays at 45° steps start two pixels outside the disc.
        constexpr double Core = 7, Ray = 13;
        Painter.setPen(QPen(QColor(0xd0, 0x90, 0x00), 1.5, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 8; ++i) {
            const double a = i * std::numbers::pi / 4;
            const QPointF d(std::cos(a), std::sin(a));
            Painter.drawLine(c + d * (Core + 2), c + d * Ray);
        }
        Painter.setBrush(QColor(0xff, 0xe0, 0x40));
        // The disc takes the rays' pen as its outline.
        Painter.drawEllipse(c, Core, Core);
    }
    Painter.restore();
}

void TScenePainter::DrawScene(const TScene& scene) {
    // Floor first, so the items are drawn over it.
    DrawFloor(scene);
    DrawItems(scene);
}

void TScenePainter::DrawRobot(const TSceneRobot& robot, const TSimPose& pose,
                              const TSimInputs* sensed, double magnify) {
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing);
    // magnify enlarges only the drawing; the pose is still placed at true scale.
    const double px = Scale() * magnify; // pixels per mm of the robot
    const QPointF centre = Px(pose.XMm, pose.YMm);
    // The robot's own frame on screen: forward and right, in pixels per mm.
    const QPointF forwardMm = Facing(pose.HeadingDeg);
    // The y component is negated because screen y runs down.
    const QPointF forward(forwardMm.x() * px, -forwardMm.y() * px);
    // Forward turned a quarter clockwise on screen: pointing up, (0, −1), gives right (1, 0).
    const QPointF right(-forward.y(), forward.x());
    // Robot-frame mm to screen pixels, scaled by the magnified px; at(0, r) is the nose.
    const auto at = [&](double rightMm, double forwardMm2) {
        return centre + right * rightMm + forward * forwardMm2;
    };
    const double r = robot.RadiusMm;

    // Body: see-through, so the floor under it shows.
    Painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5));
    Painter.setBrush(QColor(0xf0, 0xa0, 0x30, 0xb0));
    Painter.drawEllipse(centre, r * px, r * px);
    // Wheels, across the body near its rim.
    Painter.setBrush(QColor(0x30, 0x30, 0x30));
    for (const double side : {-1.0, 1.0}) {
        QPolygonF wheel;
        // Each wheel's centre line at 78% of the radius out, 20% of r wide and 80% long.
        const double x = side * r * 0.78, halfW = r * 0.1, halfL = r * 0.4;
        wheel << at(x - halfW, -halfL) << at(x + halfW, -halfL) << at(x + halfW, halfL)
              << at(x - halfW, halfL);
        Painter.drawPolygon(wheel);
    }
    QPolygonF arrow;
    // The arrow's tip 85% of the radius ahead, its base 20% ahead.
    arrow << at(0, r * 0.85) << at(-r * 0.35, r * 0.2) << at(r * 0.35, r * 0.2);
    Painter.setBrush(QColor(0xc0, 0x20, 0x20));
    Painter.drawPolygon(arrow);

    QFont small = Painter.font();
    small.setPointSizeF(8);
    Painter.setFont(small);
    const QFontMetricsF metrics(small);
    // The labels, each with the mark it belongs to.
    std::vector<std::pair<QString, QPointF>> labels;
    for (const TSceneSensor& sensor : robot.Sensors) {
        const QPointF p = at(sensor.AtMm.X, sensor.AtMm.Y);
        const double headingDeg = SceneSensorHeading(sensor, pose);
        const QPointF dirMm = Facing(headingDeg);
        const QPointF dir(dirMm.x(), -dirMm.y());
        // Bumper and obstacle sensors are treated as switches; floor and light sensors as analog
        // values.
        const bool isSwitch =
            sensor.Kind == TSceneSensorKind::Bumper || sensor.Kind == TSceneSensorKind::Obstacle;
        QString label = QString::fromStdString(sensor.Input);
        bool lit = false;
        if (sensed) {
            const int value = SceneInputValue(*sensed, sensor.Input);
            if (isSwitch)
                lit = value == sensor.On;
            // With readings a switch loses its label and shows only its mark, while an analog
            // sensor reads as its input, a space and its value; without readings each sensor keeps
            // its input name.
            label = isSwitch ? QString() : label + u' ' + QString::number(value);
        }
        const QColor litColour(0xff, 0x30, 0x20);
        switch (sensor.Kind) {
        case TSceneSensorKind::Obstacle:
            // Its beam, as far as it sees.
            Painter.setPen(QPen(lit ? litColour : QColor(0x40, 0x70, 0xc0, 0xa0), 1, Qt::DashLine));
            Painter.drawLine(p, p + dir * (sensor.RangeMm * px));
            // An obstacle sensor also gets the bumper's disc, drawn over the start of its beam.
            [[fallthrough]];
        case TSceneSensorKind::Bumper:
            Painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
            Painter.setBrush(lit ? litColour : QColor(0xf8, 0xf8, 0xf8));
            // A lit switch's disc grows from 4 to 5 pixels.
            Painter.drawEllipse(p, lit ? 5.0 : 4.0, lit ? 5.0 : 4.0);
            break;
        case TSceneSensorKind::Floor:
            Painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
            Painter.setBrush(QColor(0x40, 0xa0, 0x40));
            Painter.drawRect(QRectF(p - QPointF(3.5, 3.5), QSizeF(7, 7)));
            break;
        case TSceneSensorKind::Light: {
            // A triangle pointing along the sensor's direction: tip 6 px ahead, base 3 px behind
            // and 8 px wide.
            QPolygonF eye;
            const QPointF side(-dir.y(), dir.x());
            eye << p + dir * 6 << p - dir * 3 + side * 4 << p - dir * 3 - side * 4;
            Painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
            Painter.setBrush(QColor(0xff, 0xd0, 0x30));
            Painter.drawPolygon(eye);
            break;
        }
        }
        if (!label.isEmpty())
            labels.emplace_back(label, p);
    }

    // The labels in a column beside the body, each joined to its mark by a
    // thin line: marks a few pixels apart on a small robot keep their labels
    // apart. On a pale ground, so they read on any floor.
    const double lineHeight = metrics.height() + 1;
    // The column is centred on the body: three labels of 14 px each start 21 px above the centre.
    double y = centre.y() - lineHeight * double(labels.size()) / 2;
    // 10 px right of the magnified rim of the body.
    const double x = centre.x() + r * px + 10;
    for (const auto& [label, mark] : labels) {
        const QRectF box(x, y, metrics.horizontalAdvance(label) + 4, lineHeight - 1);
        Painter.setPen(QPen(QColor(0x40, 0x40, 0x40, 0xa0), 0.8));
        // The leader runs from the mark to the middle of the box's left edge.
        Painter.drawLine(mark, QPointF(box.left(), box.center().y()));
        Painter.setPen(Qt::NoPen);
        Painter.setBrush(QColor(0xff, 0xff, 0xff, 0xd0));
        Painter.drawRect(box);
        Painter.setPen(QColor(0x10, 0x10, 0x10));
        Painter.drawText(box, Qt::AlignCenter, label);
        y += lineHeight;
    }
    Painter.restore();
}
