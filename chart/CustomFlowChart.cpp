/*
 * A scrolling view of a flow chart canvas shown at a zoom percentage. Viewport pixels become chart
 * units by adding the scroll bars' values and dividing by Scale(), and chart units become pixels
 * the other way round. The scroll ranges follow the canvas extent at the current zoom and are set
 * again on resize, on zoom change and when the extent changes. Mouse, wheel, drag and context-menu
 * events are turned into chart points and handed to the On… callbacks when they are set.
 * PressedObject holds a press until it is released, starts a drag or its object is removed.
 */
#include "chart/CustomFlowChart.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>

// The viewport is not cleared before a paint (opaque paint event, no auto-fill), so PaintContent
// must cover every damaged pixel. The last call gives the scroll bars their first ranges from the
// extent.
TCustomFlowChart::TCustomFlowChart(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(8);
    verticalScrollBar()->setSingleStep(8);
    ApplyScrollRanges();
}

// The canvas part, destroyed next, clears its items without calling the
// view's hooks.
TCustomFlowChart::~TCustomFlowChart() = default;

// Left and top are floored through ToChart, while right and bottom are rounded up so a partly
// visible unit counts as visible. For example, at scale 1.5 with a scroll of 30 and a width of
// 100, the units run from 20 to ceil(86.67) = 87.
TFcRect TCustomFlowChart::FcRectOfViewport() const {
    const TFcPoint topLeft = ToChart({0, 0});
    const double s = Scale();
    return {topLeft.X, topLeft.Y,
            int32_t(std::ceil((horizontalScrollBar()->value() + viewport()->width()) / s)),
            int32_t(std::ceil((verticalScrollBar()->value() + viewport()->height()) / s))};
}

// Flooring rather than truncating keeps negative positions in the unit that holds them. At scale 2
// with no scroll, pixel -1 gives floor(-0.5) = -1, not 0.
TFcPoint TCustomFlowChart::ToChart(QPoint pos) const {
    const double s = Scale();
    return {int32_t(std::floor((pos.x() + horizontalScrollBar()->value()) / s)),
            int32_t(std::floor((pos.y() + verticalScrollBar()->value()) / s))};
}

// The inverse of ToChart, rounded to the nearest pixel.
QPoint TCustomFlowChart::ToViewport(TFcPoint p) const {
    const double s = Scale();
    return {int(std::lround(p.X * s)) - horizontalScrollBar()->value(),
            int(std::lround(p.Y * s)) - verticalScrollBar()->value()};
}

// Off-table values move to the nearest table step in the given direction. For example, from 105
// the step up is 110 and the step down is 100. Beyond 400 the step up gives MaxZoom, and below 50
// the step down gives MinZoom; SetZoom then clamps the result.
int TCustomFlowChart::NextZoomStep(int percent, int direction) {
    static constexpr std::array<int, 14> Steps{50, 67, 75, 80, 90, 100, 110,
                                               125, 150, 175, 200, 250, 300, 400};
    if (direction > 0) {
        for (int step : Steps)
            if (step > percent)
                return step;
        return MaxZoom;
    }
    for (auto it = Steps.rbegin(); it != Steps.rend(); ++it)
        if (*it < percent)
            return *it;
    return MinZoom;
}

void TCustomFlowChart::ZoomIn(std::optional<QPoint> anchor) {
    SetZoom(NextZoomStep(ZoomValue, 1), anchor);
}

void TCustomFlowChart::ZoomOut(std::optional<QPoint> anchor) {
    SetZoom(NextZoomStep(ZoomValue, -1), anchor);
}

// The chart point under the anchor (the viewport centre when none is given) stays under it. From
// 100% to 200% with the anchor at x 50 and scroll 100, x is 150, so the new scroll value is 300 −
// 50 = 250. The ranges are applied before the values because a scroll bar clamps setValue to its
// range.
void TCustomFlowChart::SetZoom(int percent, std::optional<QPoint> anchor) {
    percent = std::clamp(percent, MinZoom, MaxZoom);
    if (percent == ZoomValue)
        return;
    const QPoint at = anchor.value_or(viewport()->rect().center());
    // The chart point under the anchor, in fractions of a unit.
    const double s = Scale();
    const double x = (at.x() + horizontalScrollBar()->value()) / s;
    const double y = (at.y() + verticalScrollBar()->value()) / s;
    ZoomValue = percent;
    FlushExtent();
    ApplyScrollRanges();
    horizontalScrollBar()->setValue(int(std::lround(x * Scale())) - at.x());
    verticalScrollBar()->setValue(int(std::lround(y * Scale())) - at.y());
    viewport()->update();
    if (OnZoomChanged)
        OnZoomChanged(this);
}

// With Ctrl held, each wheel event moves one zoom step whatever the size of its delta. The event
// is accepted even at a vertical delta of 0, so a Ctrl-wheel never scrolls.
void TCustomFlowChart::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    const int delta = event->angleDelta().y();
    if (delta != 0) {
        // The viewport passes its wheel events on in its own coordinates.
        const QPoint at = event->position().toPoint();
        if (delta > 0)
            ZoomIn(at);
        else
            ZoomOut(at);
    }
    event->accept();
}

TFcPoint TCustomFlowChart::ScrollOffset() const {
    return ToChart({0, 0});
}

void TCustomFlowChart::SetScrollOffset(TFcPoint offset) {
    horizontalScrollBar()->setValue(int(std::lround(offset.X * Scale())));
    verticalScrollBar()->setValue(int(std::lround(offset.Y * Scale())));
}

// Only objects on this chart are handled. The canvas's own handling runs first; then the
// rectangles are made relative to the current offset, and the viewport size is truncated to whole
// chart units for FcScrollIntoView, which may give a new offset.
void TCustomFlowChart::ScrollIntoView(TFcObject* object) {
    if (object == nullptr || object->Chart() != this)
        return;
    TFcCanvas::ScrollIntoView(object);
    const TFcPoint o = ScrollOffset();
    TFcRect rect = object->BoundsRect();
    TFcRect inner = FcInnerRect(object->Bounds(), object->OutlineWidth());
    rect = {rect.Left - o.X, rect.Top - o.Y, rect.Right - o.X, rect.Bottom - o.Y};
    inner = {inner.Left - o.X, inner.Top - o.Y, inner.Right - o.X, inner.Bottom - o.Y};
    if (auto target = FcScrollIntoView(rect, inner, int(viewport()->width() / Scale()),
                                       int(viewport()->height() / Scale()), o))
        SetScrollOffset(*target);
}

// Only the part inside the viewport is invalidated, and nothing when the area is off screen. At a
// zoom other than 100 the rectangle is rounded outward and widened by one pixel each side, so
// pixels touched by the rounded edges repaint too. For example, at scale 1.5 a Left of 10 gives
// pixel 15 − h − 1.
void TCustomFlowChart::RepaintArea(const TFcRect& contentRect) {
    const TFcRect visible = FcRectOfViewport();
    if (!contentRect.Intersects(visible))
        return;
    QRect r;
    if (ZoomValue == 100) {
        r = FcToQRect(contentRect).translated(-visible.Left, -visible.Top) & viewport()->rect();
    } else {
        // Whole screen pixels around the scaled rectangle.
        const double s = Scale();
        const int h = horizontalScrollBar()->value(), v = verticalScrollBar()->value();
        const int left = int(std::floor(contentRect.Left * s)) - h - 1;
        const int top = int(std::floor(contentRect.Top * s)) - v - 1;
        const int right = int(std::ceil(contentRect.Right * s)) - h + 1;
        const int bottom = int(std::ceil(contentRect.Bottom * s)) - v + 1;
        r = QRect(left, top, right - left, bottom - top) & viewport()->rect();
    }
    if (!r.isEmpty())
        viewport()->update(r);
}

// The minimum is 0, or the extent's edge when it lies above or left of the origin. The maximum is
// never below the minimum, so an extent smaller than the viewport gives an empty range. For
// example, an extent right edge of 1000 at scale 1.25 is 1250 pixels; with a viewport 800 wide,
// the maximum is 450.
void TCustomFlowChart::ApplyScrollRanges() {
    const QSize size = viewport()->size();
    // Screen pixels: the extent at the zoom.
    const double s = Scale();
    const TFcRect& extent = CurrentExtent();
    const int hMin = std::min(0, int(std::floor(extent.Left * s)));
    const int vMin = std::min(0, int(std::floor(extent.Top * s)));
    const int right = int(std::ceil(extent.Right * s));
    const int bottom = int(std::ceil(extent.Bottom * s));
    horizontalScrollBar()->setRange(hMin, std::max(hMin, right - size.width()));
    verticalScrollBar()->setRange(vMin, std::max(vMin, bottom - size.height()));
    horizontalScrollBar()->setPageStep(std::max(1, size.width()));
    verticalScrollBar()->setPageStep(std::max(1, size.height()));
}

void TCustomFlowChart::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    ApplyScrollRanges();
}

// The whole viewport is repainted, not shifted, because paintEvent reads the scroll values itself.
void TCustomFlowChart::scrollContentsBy(int, int) {
    viewport()->update();
}

// At 100% a chart unit is a pixel, so the damaged rectangle only shifts by the offset. Otherwise
// both corners are mapped through ToChart: bottomRight is inclusive, hence the extra pixel, and
// one more unit is added so partly damaged units are painted.
void TCustomFlowChart::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect damaged = event->rect();
    if (ZoomValue == 100) {
        const TFcPoint o = ScrollOffset();
        painter.translate(-o.X, -o.Y);
        PaintContent(painter, {damaged.left() + o.X, damaged.top() + o.Y,
                               damaged.left() + o.X + damaged.width(),
                               damaged.top() + o.Y + damaged.height()});
        return;
    }
    // Drawn at the zoom: the painter scales, the lines and the text are
    // drawn at their zoomed size, never a bitmap stretched.
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    painter.scale(Scale(), Scale());
    const TFcPoint topLeft = ToChart(damaged.topLeft());
    const TFcPoint bottomRight = ToChart(damaged.bottomRight() + QPoint(1, 1));
    PaintContent(painter, {topLeft.X, topLeft.Y, bottomRight.X + 1, bottomRight.Y + 1});
}

// Tooltip events are consumed here. An empty text hides any tip already shown.
bool TCustomFlowChart::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = ToolTipAt(ToChart(help->pos()));
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// A Shift+left press goes to OnShiftClick when that is set; otherwise other buttons and Shift
// presses go to the base class. A press on a selected object keeps the selection so a drag can
// carry all of it. A press on anything else replaces the selection with that item. A press on
// empty space goes to OnEmptyPress and leaves the selection unchanged.
void TCustomFlowChart::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier) &&
        OnShiftClick) {
        setFocus(Qt::MouseFocusReason);
        OnShiftClick(this, ItemAt(ToChart(pos)));
        return;
    }
    if (event->button() != Qt::LeftButton || (event->modifiers() & Qt::ShiftModifier)) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    TFcItem* item = ItemAt(ToChart(pos));
    PressedObject = item && item->IsObject() ? static_cast<TFcObject*>(item) : nullptr;
    PressPos = pos;
    if (item == nullptr && OnEmptyPress) {
        OnEmptyPress(this, ToChart(pos));
        return;
    }
    if (item == nullptr || (item->IsObject() && item->Selected()))
        return;
    ClearSelection();
    Offer(item);
}

// PressedObject is cleared before the callback, so one press starts at most one drag.
void TCustomFlowChart::mouseMoveEvent(QMouseEvent* event) {
    if (PressedObject && OnStartDrag && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - PressPos).manhattanLength() >=
            QApplication::startDragDistance()) {
        TFcObject* pressed = PressedObject;
        PressedObject = nullptr;
        // Only an object still on the chart and selected is dragged.
        if (pressed->Selected())
            OnStartDrag(this, pressed);
        return;
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void TCustomFlowChart::mouseReleaseEvent(QMouseEvent* event) {
    PressedObject = nullptr;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

// The drop target is shown only while OnDragOver accepts; otherwise it is cleared and the event
// ignored.
bool TCustomFlowChart::DragOver(QDropEvent* event) {
    TFcObject* target = nullptr;
    const QPoint pos = event->position().toPoint();
    const bool take = OnDragOver && OnDragOver(this, event->mimeData(), ToChart(pos), target);
    SetDropTarget(take ? target : nullptr);
    if (take)
        event->acceptProposedAction();
    else
        event->ignore();
    return take;
}

void TCustomFlowChart::dragEnterEvent(QDragEnterEvent* event) {
    DragOver(event);
}

void TCustomFlowChart::dragMoveEvent(QDragMoveEvent* event) {
    DragOver(event);
}

void TCustomFlowChart::dragLeaveEvent(QDragLeaveEvent*) {
    SetDropTarget(nullptr);
}

// The drop is judged again at its own position, and the target mark is cleared before OnDrop runs.
void TCustomFlowChart::dropEvent(QDropEvent* event) {
    const bool take = DragOver(event);
    SetDropTarget(nullptr);
    if (!take || !OnDrop)
        return;
    OnDrop(this, event->mimeData(), ToChart(event->position().toPoint()));
}

// Right-clicking an unselected item selects it alone, while a selected one keeps the whole
// selection. On empty space the callback gets a null item.
void TCustomFlowChart::contextMenuEvent(QContextMenuEvent* event) {
    if (!OnContextMenu) {
        QAbstractScrollArea::contextMenuEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // The viewport's position, as for presses.
    TFcItem* item = ItemAt(ToChart(event->pos()));
    if (item != nullptr && !item->Selected()) {
        ClearSelection();
        Offer(item);
    }
    OnContextMenu(this, item, event->globalPos());
}

// Only a left double-click reaches OnDblClick, and no position is passed on.
void TCustomFlowChart::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    if (OnDblClick)
        OnDblClick(this);
}

void TCustomFlowChart::RepaintView() {
    viewport()->update();
}

// Called by the canvas when its extent changes, so the scroll bars follow it.
void TCustomFlowChart::ExtentResized() {
    ApplyScrollRanges();
}

void TCustomFlowChart::ObjectRemoving(TFcObject* object) {
    // No pointer the input handling keeps may outlive its object.
    if (object == PressedObject)
        PressedObject = nullptr;
}

QColor TCustomFlowChart::DropTargetColor() const {
    // A selection's colour in the toolkit's palette.
    return palette().color(QPalette::Highlight);
}
