#include "simwindow/SimFloor.h"

#include "simwindow/SimRun.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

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

QPen TrailPen() {
    // A one-pixel line: a wider one is stroked with a join at every corner,
    // which on a trail of many thousand points costs more than a frame has.
    return QPen(QColor(0x10, 0x40, 0xc0), 0);
}

} // namespace

TSimFloor::TSimFloor(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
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
    const std::vector<TTrailPoint>& trail = Run->Trail();
    // The trail may have been thinned since: then look at all of it again.
    if (TrailSeen > trail.size())
        TrailSeen = 0;
    for (std::size_t i = TrailSeen; i < trail.size(); ++i)
        Include(trail[i].XMm, trail[i].YMm);
    TrailSeen = trail.size();
    const TSimPose pose = Run->Sim().Pose();
    Include(pose.XMm, pose.YMm);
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

void TSimFloor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xfb, 0xf8, 0xf0));
    const double s = Scale();
    const QPointF centre = View.center();
    // What the widget shows, in mm.
    const double halfW = width() / 2.0 / s;
    const double halfH = height() / 2.0 / s;
    const double left = centre.x() - halfW, right = centre.x() + halfW;
    const double bottom = centre.y() - halfH, top = centre.y() + halfH;

    // The grid, labelled in cm along the bottom and the left.
    const int stepCm = GridStepCm();
    const double stepMm = stepCm * 10.0;
    const QPen minor(QColor(0xdd, 0xd8, 0xcc), 1);
    const QPen axis(QColor(0xa0, 0x98, 0x88), 1.5);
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
    painter.drawText(QRectF(0, 0, width() - 4, 16), Qt::AlignRight | Qt::AlignTop,
                     u"网格 %1 厘米"_s.arg(stepCm));

    if (!Run || !Run->Loaded())
        return;
    painter.setRenderHint(QPainter::Antialiasing);

    // The start.
    const QPointF start = ToScreen(0, 0);
    painter.setPen(QPen(QColor(0x40, 0x90, 0x40), 1.5));
    painter.drawEllipse(start, 4, 4);

    // The trail, from its layer, on to where the robot is now.
    DrawTrail();
    painter.drawImage(0, 0, TrailLayer);
    const TSimPose pose = Run->Sim().Pose();
    painter.setPen(TrailPen());
    painter.drawLine(LayerLast, ToScreen(pose.XMm, pose.YMm));

    // The robot: drawn in its own frame, nose along +y of the floor at
    // heading 0, turned counter-clockwise by the heading.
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
