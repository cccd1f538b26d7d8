/*
 * Paints a servo's target as a needle on a half-circle dial with ticks, with the caption and the
 * value written below it. SetValue stores the target and repaints only on a change; paintEvent
 * derives all geometry from the widget's current size.
 */
#include "simwindow/ServoDial.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

TServoDial::TServoDial(const QString& caption, QWidget* parent)
    : QWidget(parent), Caption(caption) {
    setMinimumSize(44, 46);
}

void TServoDial::SetValue(std::optional<int> value) {
    // An unchanged value, no value to no value included, skips the repaint.
    if (value == Target)
        return;
    Target = value;
    update();
}

void TServoDial::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The radius is limited by half the width and by the height less 20 px kept for the caption.
    const double radius = std::min(width() / 2.0 - 3, height() - 20.0);
    const QPointF centre(width() / 2.0, radius + 3);
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(palette().color(QPalette::Base));
    // Angles in sixteenths of a degree: 0 to 180 × 16 is the upper half.
    painter.drawPie(circle, 0, 180 * 16);
    // Ticks every 30 degrees.
    for (int step = 0; step <= MaxTarget; step += 3) {
        const double a = std::numbers::pi * step / MaxTarget;
        // Negated cosine puts 0 on the left; negated sine puts the arc above the centre, since
        // screen y runs down.
        const QPointF dir(-std::cos(a), -std::sin(a));
        painter.drawLine(centre + dir * radius * 0.8, centre + dir * radius);
    }
    if (Target) {
        // 0 points left, 18 right, as the dialog's scale runs.
        const int shown = std::clamp(*Target, 0, MaxTarget);
        const double a = std::numbers::pi * shown / MaxTarget;
        painter.setPen(QPen(QColor(0xc0, 0x20, 0x20), 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(centre, centre + QPointF(-std::cos(a), -std::sin(a)) * radius * 0.9);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    // Without a value the caption ends in a dash.
    painter.drawText(QRectF(0, centre.y() + 1, width(), height() - centre.y() - 1),
                     Qt::AlignHCenter | Qt::AlignTop,
                     Caption + u'：' + (Target ? QString::number(*Target) : u"—"_s));
}
