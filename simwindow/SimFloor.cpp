#include "simwindow/SimFloor.h"

#include "sim/SimWorld.h"
#include "simwindow/SceneEditor.h"
#include "simwindow/SimRun.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

// The view around the start before the robot has gone anywhere: a metre
// square.
constexpr double StartHalfMm = 500;
// Room left around what the view takes in.
constexpr double MarginMm = 150;
// The robot's body, drawn to scale but never smaller than this on screen.
constexpr double BodyLengthMm = 160;
constexpr double MinBodyPx = 22;
// A scene's robot is drawn at least this many pixels across its radius.
constexpr double MinRadiusPx = 9;
// A press this near the robot's body grips it, in pixels.
constexpr double GripPx = 4;
// How near an item a click must be to hit it in the editor, in pixels.
constexpr double HitPx = 6;
// One notch of the wheel turns the robot this far.
constexpr double WheelTurnDeg = 15;

QPen TrailPen() {
    // A one-pixel line: a wider one is stroked with a join at every corner,
    // which on a trail of many thousand points costs more than a frame has.
    return QPen(QColor(0x10, 0x40, 0xc0), 0);
}

} // namespace

TSimFloor::TSimFloor(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    ResetView();
}

const TScene* TSimFloor::Scene() const {
    if (EditorValue)
        return &EditorValue->Scene();
    if (Run && Run->Loaded() && Run->Sim().World())
        return &Run->Sim().World()->Scene();
    return nullptr;
}

void TSimFloor::SetEditor(TSceneEditor* editor) {
    if (editor == EditorValue)
        return;
    if (EditorValue)
        disconnect(EditorValue, nullptr, this, nullptr);
    EditorValue = editor;
    Dragging.reset();
    if (EditorValue) {
        connect(EditorValue, &TSceneEditor::Changed, this, qOverload<>(&QWidget::update));
        // A floor made larger (a picture of the mat) comes into view.
        connect(EditorValue, &TSceneEditor::SceneEdited, this, [this](const TScene& scene) {
            const TSceneRect& r = scene.Floor.RectMm;
            View = View.united(QRectF(r.Left, r.Bottom, r.Width, r.Height));
            update();
        });
        connect(EditorValue, &QObject::destroyed, this, [this] {
            EditorValue = nullptr;
            update();
        });
        setFocus(Qt::OtherFocusReason);
    }
    ResetView();
}

void TSimFloor::SetRun(const TSimRun* run) {
    Run = run;
    ResetView();
}

void TSimFloor::SetSpeech(const std::optional<QString>& text) {
    if (text == Speech)
        return;
    Speech = text;
    update();
}

void TSimFloor::ResetView() {
    View = QRectF(-StartHalfMm, -StartHalfMm, 2 * StartHalfMm, 2 * StartHalfMm);
    if (const TScene* scene = Scene()) {
        const TSceneRect& r = scene->Floor.RectMm;
        View = QRectF(r.Left, r.Bottom, r.Width, r.Height);
        const TScenePoint& start = scene->Robot.AtMm;
        View = View.united(QRectF(start.X - StartHalfMm, start.Y - StartHalfMm, 2 * StartHalfMm,
                                  2 * StartHalfMm));
        // A little room round the floor's edge.
        const double room = std::max(View.width(), View.height()) * 0.03;
        View.adjust(-room, -room, room, room);
    }
    TrailSeen = 0;
    FollowRun();
    update();
}

void TSimFloor::Include(double xMm, double yMm) {
    const QRectF need(xMm - MarginMm, yMm - MarginMm, 2 * MarginMm, 2 * MarginMm);
    if (View.contains(need))
        return;
    View = View.united(need);
}

void TSimFloor::FollowRun() {
    if (!Run || !Run->Loaded())
        return;
    // Another world (a scene opened or edited): the view starts again round
    // its floor.
    if (Run->Sim().World() != ViewWorld) {
        ViewWorld = Run->Sim().World();
        ResetView();
        return;
    }
    const std::vector<TTrailPoint>& trail = Run->Trail();
    // The trail may have been thinned since: then look at all of it again.
    if (TrailSeen > trail.size())
        TrailSeen = 0;
    for (std::size_t i = TrailSeen; i < trail.size(); ++i)
        Include(trail[i].XMm, trail[i].YMm);
    TrailSeen = trail.size();
    const TSimPose pose = Run->Shown().Pose();
    Include(pose.XMm, pose.YMm);

    // A bump: the count rising. It falls back when the run starts again.
    const std::uint32_t bumps = Run->Sim().Bumps();
    if (bumps > BumpsSeen) {
        ++FlashCount;
        FlashClock.start();
        // The ring goes when the flash is over, whether the run goes on or not.
        QTimer::singleShot(FlashMs + 20, this, qOverload<>(&QWidget::update));
    }
    BumpsSeen = bumps;
}

bool TSimFloor::Flashing() const {
    return FlashClock.isValid() && FlashClock.elapsed() < FlashMs;
}

double TSimFloor::Scale() const {
    const double sx = width() / std::max(View.width(), 1.0);
    const double sy = height() / std::max(View.height(), 1.0);
    return std::min(sx, sy);
}

QPointF TSimFloor::ToScreen(double xMm, double yMm) const {
    // The view's centre in the widget's centre; y up.
    const double s = Scale();
    const QPointF centre = View.center();
    return QPointF(width() / 2.0 + (xMm - centre.x()) * s, height() / 2.0 - (yMm - centre.y()) * s);
}

QTransform TSimFloor::MmToPixels() const {
    const double s = Scale();
    const QPointF c = View.center();
    return QTransform(s, 0, 0, -s, width() / 2.0 - s * c.x(), height() / 2.0 + s * c.y());
}

QPointF TSimFloor::ToMm(const QPointF& pixel) const {
    const double s = Scale();
    const QPointF c = View.center();
    return QPointF(c.x() + (pixel.x() - width() / 2.0) / s, c.y() - (pixel.y() - height() / 2.0) / s);
}

double TSimFloor::RobotMagnify(const TScene& scene) const {
    return std::max(1.0, MinRadiusPx / std::max(scene.Robot.RadiusMm * Scale(), 1e-9));
}

TSimPose TSimFloor::RobotPose(const TScene& scene) const {
    if (Dragging)
        return *Dragging;
    if (!EditorValue && Run && Run->Loaded())
        return Run->Shown().Pose();
    return TSimPose{scene.Robot.AtMm.X, scene.Robot.AtMm.Y, scene.Robot.HeadingDeg};
}

bool TSimFloor::OnRobot(const QPointF& pixel) const {
    const TScene* scene = Scene();
    if (!scene)
        return false;
    const TSimPose pose = RobotPose(*scene);
    const QPointF centre = ToScreen(pose.XMm, pose.YMm);
    const double radius = scene->Robot.RadiusMm * Scale() * RobotMagnify(*scene);
    return std::hypot(pixel.x() - centre.x(), pixel.y() - centre.y()) <= radius + GripPx;
}

bool TSimFloor::CanMoveStart() const {
    if (!Scene())
        return false;
    if (EditorValue || !Run || !Run->Loaded())
        return true;
    return Run->Sim().Steps() == 0;
}

bool TSimFloor::TryStart(TScenePoint atMm, double headingDeg) {
    const TScene* scene = Scene();
    if (!scene)
        return false;
    TScene moved = *scene;
    moved.Robot.AtMm = atMm;
    moved.Robot.HeadingDeg = headingDeg;
    if (RobotStartOverlapsWall(moved))
        return false;
    Dragging = TSimPose{atMm.X, atMm.Y, headingDeg};
    return true;
}

void TSimFloor::mousePressEvent(QMouseEvent* event) {
    const QPointF pixel = event->position();
    const bool onRobot = OnRobot(pixel);
    if (EditorValue &&
        EditorValue->Press(ToMm(pixel), event->button(), HitPx / Scale(), onRobot && CanMoveStart())) {
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && !EditorValue && !(onRobot && CanMoveStart()) && Run &&
        Run->Loaded()) {
        // A click on the trail: when the robot was there.
        const QPointF at = ToMm(pixel);
        if (const auto ms = Run->TrailTimeNear(at.x(), at.y(), HitPx / Scale())) {
            emit TrailClicked(*ms);
            event->accept();
            return;
        }
    }
    if (event->button() == Qt::LeftButton && onRobot && CanMoveStart()) {
        const TSimPose pose = RobotPose(*Scene());
        Dragging = pose;
        DragGrip = ToMm(pixel) - QPointF(pose.XMm, pose.YMm);
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        update();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TSimFloor::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pixel = event->position();
    if (Dragging) {
        // Where the body would overlap a wall the robot stays at the last
        // good place.
        const QPointF at = ToMm(pixel) - DragGrip;
        TryStart({at.x(), at.y()}, Dragging->HeadingDeg);
        update();
        return;
    }
    if (EditorValue)
        EditorValue->Move(ToMm(pixel));
    if (CanMoveStart() && OnRobot(pixel) &&
        (!EditorValue || EditorValue->Tool() == TSceneEditor::TTool::Select))
        setCursor(Qt::OpenHandCursor);
    else
        unsetCursor();
}

void TSimFloor::mouseReleaseEvent(QMouseEvent* event) {
    if (Dragging) {
        const TSimPose pose = *Dragging;
        const TScenePoint at{pose.XMm, pose.YMm};
        const TScene* scene = Scene();
        if (scene && (at != scene->Robot.AtMm || pose.HeadingDeg != scene->Robot.HeadingDeg)) {
            if (EditorValue)
                EditorValue->MoveRobot(at, pose.HeadingDeg);
            else
                emit StartMoved(at, pose.HeadingDeg);
        }
        Dragging.reset();
        unsetCursor();
        update();
        return;
    }
    if (EditorValue)
        EditorValue->Release(ToMm(event->position()));
}

void TSimFloor::mouseDoubleClickEvent(QMouseEvent* event) {
    if (EditorValue && !Dragging) {
        EditorValue->DoubleClick(ToMm(event->position()), HitPx / Scale());
        return;
    }
    mousePressEvent(event);
}

void TSimFloor::wheelEvent(QWheelEvent* event) {
    const int notches = event->angleDelta().y() / 120;
    if (Dragging || notches == 0 || !CanMoveStart() || !OnRobot(event->position())) {
        QWidget::wheelEvent(event);
        return;
    }
    const TScene& scene = *Scene();
    // Turning on the spot: the body is a disc, so it never meets a wall.
    const double heading = std::fmod(std::fmod(scene.Robot.HeadingDeg + notches * WheelTurnDeg, 360.0) + 360.0, 360.0);
    if (EditorValue)
        EditorValue->MoveRobot(scene.Robot.AtMm, heading);
    else
        emit StartMoved(scene.Robot.AtMm, heading);
    event->accept();
    update();
}

void TSimFloor::keyPressEvent(QKeyEvent* event) {
    if (EditorValue && EditorValue->Key(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

int TSimFloor::GridStepCm() const {
    // 10, 20, 50, 100, 200, 500 cm and so on: lines at least 24 pixels apart,
    // however far the robot has gone.
    const double s = Scale();
    for (long long decade = 10;; decade *= 10) {
        for (const int factor : {1, 2, 5}) {
            const long long step = decade * factor;
            if (step * 10 * s >= 24 || step >= 1'000'000'000)
                return int(std::min<long long>(step, 1'000'000'000));
        }
    }
}

void TSimFloor::DrawGrid(QPainter& painter, bool overScene) {
    const double s = Scale();
    const QPointF centre = View.center();
    // What the widget shows, in mm.
    const double halfW = width() / 2.0 / s;
    const double halfH = height() / 2.0 / s;
    const double left = centre.x() - halfW, right = centre.x() + halfW;
    const double bottom = centre.y() - halfH, top = centre.y() + halfH;

    // The grid, labelled in cm along the bottom and the left; over a scene
    // faint, so the floor shows through.
    const int stepCm = GridStepCm();
    const double stepMm = stepCm * 10.0;
    const QPen minor(overScene ? QColor(0x80, 0x78, 0x68, 0x40) : QColor(0xdd, 0xd8, 0xcc), 1);
    const QPen axis(overScene ? QColor(0x80, 0x78, 0x68, 0x90) : QColor(0xa0, 0x98, 0x88), 1.5);
    painter.setFont(QFont(font().family(), 8));
    const QColor label(0x80, 0x78, 0x68);
    for (double x = std::ceil(left / stepMm) * stepMm; x <= right; x += stepMm) {
        const double sx = ToScreen(x, 0).x();
        painter.setPen(std::abs(x) < 0.5 ? axis : minor);
        painter.drawLine(QPointF(sx, 0), QPointF(sx, height()));
        painter.setPen(label);
        painter.drawText(QPointF(sx + 2, height() - 3), QString::number(std::lround(x / 10)));
    }
    for (double y = std::ceil(bottom / stepMm) * stepMm; y <= top; y += stepMm) {
        const double sy = ToScreen(0, y).y();
        painter.setPen(std::abs(y) < 0.5 ? axis : minor);
        painter.drawLine(QPointF(0, sy), QPointF(width(), sy));
        painter.setPen(label);
        painter.drawText(QPointF(2, sy - 2), QString::number(std::lround(y / 10)));
    }
}

void TSimFloor::DrawSceneLayer(const TScene& scene) {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    const std::uint64_t version = EditorValue ? EditorValue->Version() : 0;
    const std::shared_ptr<const TSimWorld> world =
        !EditorValue && Run && Run->Loaded() ? Run->Sim().World() : nullptr;
    if (SceneLayer.size() == pixels && LayerScene == &scene && LayerSceneVersion == version &&
        LayerWorld == world && LayerSceneView == View)
        return;
    LayerWorld = world;
    SceneLayer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    SceneLayer.setDevicePixelRatio(ratio);
    SceneLayer.fill(QColor(0xfb, 0xf8, 0xf0));
    LayerScene = &scene;
    LayerSceneVersion = version;
    LayerSceneView = View;
    QPainter painter(&SceneLayer);
    TScenePainter scenePainter(painter, MmToPixels(), &Pictures);
    scenePainter.DrawFloor(scene);
    DrawGrid(painter, true);
    scenePainter.DrawItems(scene);
}

void TSimFloor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const TScene* scene = Scene();
    if (scene) {
        DrawSceneLayer(*scene);
        painter.drawImage(0, 0, SceneLayer);
    } else {
        painter.fillRect(rect(), QColor(0xfb, 0xf8, 0xf0));
        DrawGrid(painter, false);
    }
    painter.setFont(QFont(font().family(), 8));
    painter.setPen(QColor(0x80, 0x78, 0x68));
    painter.drawText(QRectF(0, 0, width() - 4, 16), Qt::AlignRight | Qt::AlignTop,
                     u"网格 %1 厘米"_s.arg(GridStepCm()));

    // While a scene is edited the robot stands at its start, without a trail.
    const bool runShown = Run && Run->Loaded() && !EditorValue;
    if (!scene && !runShown)
        return;
    painter.setRenderHint(QPainter::Antialiasing);

    // The start.
    const QPointF start = scene ? ToScreen(scene->Robot.AtMm.X, scene->Robot.AtMm.Y) : ToScreen(0, 0);
    painter.setPen(QPen(QColor(0x40, 0x90, 0x40), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(start, 4, 4);

    // The trail, from its layer, on to where the robot is now. At a past
    // moment the whole trail is faint and the part up to then drawn over it.
    if (runShown) {
        DrawTrail();
        const TSimPose pose = Run->Shown().Pose();
        if (Run->Seeking()) {
            painter.setOpacity(0.25);
            painter.drawImage(0, 0, TrailLayer);
            painter.setOpacity(1.0);
            const std::vector<TTrailPoint>& trail = Run->Trail();
            QPolygonF line;
            for (std::size_t i = 0, n = Run->ShownTrailPoints(); i < n; ++i) {
                const QPointF q = ToScreen(trail[i].XMm, trail[i].YMm);
                if (!line.isEmpty() && std::abs(q.x() - line.back().x()) < 1 &&
                    std::abs(q.y() - line.back().y()) < 1)
                    continue;
                line.append(q);
            }
            line.append(ToScreen(pose.XMm, pose.YMm));
            painter.setPen(TrailPen());
            painter.drawPolyline(line);
        } else {
            painter.drawImage(0, 0, TrailLayer);
            painter.setPen(TrailPen());
            painter.drawLine(LayerLast, ToScreen(pose.XMm, pose.YMm));
        }
    }

    const TSimPose pose = scene ? RobotPose(*scene) : Run->Shown().Pose();
    if (scene) {
        const double magnify = RobotMagnify(*scene);
        // What the sensors read where the robot is; while it is dragged
        // only their names.
        std::optional<TSimInputs> sensed;
        if (runShown && !Dragging)
            sensed = Run->Shown().SensedInputs();
        TScenePainter(painter, MmToPixels())
            .DrawRobot(scene->Robot, pose, sensed ? &*sensed : nullptr, magnify);
        if (Flashing()) {
            // A bump: a red ring round the body.
            const double r = scene->Robot.RadiusMm * Scale() * magnify + 5;
            painter.setPen(QPen(QColor(0xff, 0x20, 0x10, 0xd0), 4));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(ToScreen(pose.XMm, pose.YMm), r, r);
        }
    } else {
        DrawPlainRobot(painter, pose);
    }
    if (EditorValue)
        EditorValue->Paint(painter, MmToPixels());
    if (!runShown)
        return;

    // The speech bubble, above and right of the robot, kept inside.
    if (Speech) {
        const QPointF robot = ToScreen(pose.XMm, pose.YMm);
        QFont bubbleFont = font();
        bubbleFont.setPointSize(11);
        painter.setFont(bubbleFont);
        const QFontMetrics metrics(bubbleFont);
        const QRectF textRect = metrics.boundingRect(QRect(0, 0, 220, 200), Qt::TextWordWrap, *Speech);
        QRectF box(robot.x() + 20, robot.y() - 40 - textRect.height(), textRect.width() + 16,
                   textRect.height() + 10);
        box.moveLeft(std::clamp(box.left(), 2.0, std::max(2.0, width() - box.width() - 2)));
        box.moveTop(std::clamp(box.top(), 2.0, std::max(2.0, height() - box.height() - 2)));
        QPainterPath bubble;
        bubble.addRoundedRect(box, 8, 8);
        QPainterPath tail;
        tail.moveTo(box.left() + 12, box.bottom() - 1);
        tail.lineTo(robot);
        tail.lineTo(box.left() + 28, box.bottom() - 1);
        bubble = bubble.united(tail);
        painter.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.2));
        painter.setBrush(Qt::white);
        painter.drawPath(bubble);
        painter.setPen(Qt::black);
        painter.drawText(box.adjusted(8, 5, -8, -5), Qt::TextWordWrap, *Speech);
    }
}

void TSimFloor::DrawPlainRobot(QPainter& painter, const TSimPose& pose) {
    // Drawn in its own frame, nose along +y of the floor at heading 0,
    // turned counter-clockwise by the heading.
    const double s = Scale();
    const double bodyScale = std::max(1.0, MinBodyPx / (BodyLengthMm * s));
    const double base = Run->Sim().Settings().WheelBaseMm;
    const double px = s * bodyScale; // pixels per mm of the robot's drawing
    const double halfWidth = std::clamp(base / 2 + 10, 40.0, 300.0);
    const double length = std::max(BodyLengthMm, 1.6 * halfWidth);
    painter.save();
    painter.translate(ToScreen(pose.XMm, pose.YMm));
    painter.rotate(-pose.HeadingDeg);
    painter.scale(px, px);
    // Screen y runs down, so the nose is at negative y here.
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5 / px));
    // See-through, so the trail under the robot shows.
    painter.setBrush(QColor(0xf0, 0xa0, 0x30, 0xb0));
    painter.drawRoundedRect(QRectF(-halfWidth, -length / 2, 2 * halfWidth, length), 20, 20);
    painter.setBrush(QColor(0x30, 0x30, 0x30));
    for (const double side : {-1.0, 1.0}) {
        const double wx = side * base / 2;
        painter.drawRect(QRectF(wx - 8, -28, 16, 56));
    }
    QPainterPath arrow;
    arrow.moveTo(0, -length / 2 - 4);
    arrow.lineTo(-28, -length / 2 + 40);
    arrow.lineTo(28, -length / 2 + 40);
    arrow.closeSubpath();
    painter.setBrush(QColor(0xc0, 0x20, 0x20));
    painter.drawPath(arrow);
    painter.restore();

}

void TSimFloor::DrawTrail() {
    const std::vector<TTrailPoint>& trail = Run->Trail();
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (TrailLayer.size() != pixels || LayerView != View || LayerVersion != Run->TrailVersion() ||
        LayerPoints > trail.size()) {
        TrailLayer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        TrailLayer.setDevicePixelRatio(ratio);
        TrailLayer.fill(Qt::transparent);
        LayerView = View;
        LayerVersion = Run->TrailVersion();
        LayerPoints = 0;
    }
    if (LayerPoints == trail.size())
        return;
    // Points closer than a pixel to the last one drawn are passed over.
    QPolygonF line;
    std::size_t i = LayerPoints;
    if (i == 0)
        LayerLast = ToScreen(trail[0].XMm, trail[0].YMm);
    line.append(LayerLast);
    for (; i < trail.size(); ++i) {
        const QPointF q = ToScreen(trail[i].XMm, trail[i].YMm);
        if (std::abs(q.x() - line.back().x()) < 1 && std::abs(q.y() - line.back().y()) < 1)
            continue;
        line.append(q);
    }
    LayerPoints = trail.size();
    if (line.size() < 2)
        return;
    QPainter painter(&TrailLayer);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(TrailPen());
    painter.drawPolyline(line);
    LayerLast = line.back();
}
