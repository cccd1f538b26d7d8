#pragma once

// The chart canvas on screen: a TFcCanvas in a scroll area. It paints the
// damaged part of the viewport, scrolls over the canvas's extent, zooms,
// turns presses, drags and drops into the canvas's terms (chart units) and
// shows the tool tips of cut texts. Everything about the items themselves
// lives in TFcCanvas.

#include "chart/FcCanvas.h"

#include <QAbstractScrollArea>
#include <QPoint>

#include <functional>
#include <optional>

class QMimeData;
class QDropEvent;
class QWheelEvent;

class TCustomFlowChart : public QAbstractScrollArea, public TFcCanvas {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TCustomFlowChart* sender)>;

    explicit TCustomFlowChart(QWidget* parent = nullptr);
    ~TCustomFlowChart() override;

    // The zoom in percent. Layout, hit tests and everything said in
    // content coordinates stay in chart units; only the painting and the
    // scroll bars (in screen pixels) follow the zoom.
    static constexpr int MinZoom = 50;
    static constexpr int MaxZoom = 400;
    int Zoom() const { return ZoomValue; }
    // Clamped to MinZoom..MaxZoom; the chart point under anchor (viewport
    // coordinates; the viewport's centre when none) stays where it is.
    void SetZoom(int percent, std::optional<QPoint> anchor = std::nullopt);
    // The next step up or down of the zoom ladder (50 % … 400 %).
    void ZoomIn(std::optional<QPoint> anchor = std::nullopt);
    void ZoomOut(std::optional<QPoint> anchor = std::nullopt);
    static int NextZoomStep(int percent, int direction);
    // Chart point shown at a viewport pixel, and back.
    TFcPoint ToChart(QPoint viewportPos) const;
    QPoint ToViewport(TFcPoint p) const;
    TNotifyEvent OnZoomChanged;

    // Content point shown at the viewport's top-left corner.
    TFcPoint ScrollOffset() const;
    void SetScrollOffset(TFcPoint offset);
    void ScrollIntoView(TFcObject* object) override;

    TNotifyEvent OnDblClick;
    // A left press with Shift held, on the item under the mouse (or none).
    std::function<void(TCustomFlowChart* sender, TFcItem* item)> OnShiftClick;
    // A left press where no item is, at p (content coordinates): the margin
    // beside the chain, where a click sets a breakpoint.
    std::function<void(TCustomFlowChart* sender, TFcPoint p)> OnEmptyPress;
    // A right press: the item under the mouse (selected first unless it was
    // already) and where the menu goes, in global coordinates.
    std::function<void(TCustomFlowChart* sender, TFcItem* item, QPoint globalPos)> OnContextMenu;
    // The mouse left the pressed object with the left button held: a drag
    // may start (the handler runs it, e.g. with QDrag).
    std::function<void(TCustomFlowChart* sender, TFcObject* pressed)> OnStartDrag;
    // A drag over the chart at p (content coordinates): answers whether a
    // drop would be taken, and the object to highlight as the target.
    std::function<bool(TCustomFlowChart* sender, const QMimeData* data, TFcPoint p,
                       TFcObject*& target)>
        OnDragOver;
    std::function<void(TCustomFlowChart* sender, const QMimeData* data, TFcPoint p)> OnDrop;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

    void RepaintArea(const TFcRect& contentRect) override;
    void RepaintView() override;
    void ExtentResized() override;
    void ObjectRemoving(TFcObject* object) override;
    QColor DropTargetColor() const override;

private:
    TFcRect FcRectOfViewport() const;
    void ApplyScrollRanges();

    int ZoomValue = 100;
    double Scale() const { return ZoomValue / 100.0; }

    TFcObject* PressedObject = nullptr;
    QPoint PressPos;
    bool DragOver(QDropEvent* event);
};
