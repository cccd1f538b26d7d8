/*
 * Keeps the chart's objects and connections in two stores, each entry filed under a band whose
 * offset in Bands is added to its stored position for hit tests, painting and extent. Every change
 * reports damaged content through Invalidate or InvalidateView. Between BeginUpdate and EndUpdate
 * these calls are folded into one whole-view repaint; outside a batch they go to the virtual
 * RepaintArea and RepaintView hooks a view overrides. The extent grows at once, while a possible
 * shrink is measured later in one pass queued on Notices; selection notices are queued and merged
 * the same way. Removing an object first detaches its selection, marks, breakpoint dot, routes,
 * connections and attachments, and only then takes it out of its store.
 */
#include "chart/FcCanvas.h"

#include "chart/FcTextFit.h"

#include <QGuiApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace {

// Selection marks reach two pixels beyond an object's rectangle.
constexpr int ObjectRepaintMargin = FcMarkSize / 2 + 1;
// A line takes a press up to one unit to either side of it; its store rectangle is widened by the
// same amount before the exact segment or elbow test runs.
constexpr int LineHitTolerance = 1;

// Colours of a raised 3D edge: outer light and dark, inner light and dark.
const QColor EdgeOuterLight(0xE3, 0xE3, 0xE3);
const QColor EdgeOuterDark(0x69, 0x69, 0x69);
const QColor EdgeInnerLight(0xFF, 0xFF, 0xFF);
const QColor EdgeInnerDark(0xA0, 0xA0, 0xA0);

// Bits of the mask DrawRaisedEdge reads from an object's EdgeSidesValue; a side whose bit is clear
// gets no edge at all.
enum : uint16_t { SideLeft = 1, SideTop = 2, SideRight = 4, SideBottom = 8 };

void DrawRaisedEdge(QPainter& p, const TFcBounds& b, uint16_t sides) {
    // r and bt are the last pixel column and row inside b. For a 10 by 10 box at 0,0 the outer
    // ring uses rows and columns 0 and 9, and the inner ring uses 1 and 8.
    const int l = b.Left, t = b.Top, r = b.Left + b.Width - 1, bt = b.Top + b.Height - 1;
    auto line = [&p](int x0, int y0, int x1, int y1, const QColor& c) {
        // Spans that would run backwards are skipped. In a box one pixel wide, for example, the
        // inner top line would run from l + 1 to r - 2 and is not drawn.
        if (x1 >= x0 && y1 >= y0)
            p.fillRect(QRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1), c);
    };
    // Dark sides first so that the light corners stay light, as the system
    // edge drawing does.
    if (sides & SideBottom)
        line(l, bt, r, bt, EdgeOuterDark);
    if (sides & SideRight)
        line(r, t, r, bt, EdgeOuterDark);
    // The light top line stops at r - 1 and the light left line at bt - 1, so the dark sides drawn
    // before keep the top-right and bottom-left corner pixels.
    if (sides & SideTop)
        line(l, t, r - 1, t, EdgeOuterLight);
    if (sides & SideLeft)
        line(l, t, l, bt - 1, EdgeOuterLight);
    if (sides & SideBottom)
        line(l + 1, bt - 1, r - 1, bt - 1, EdgeInnerDark);
    if (sides & SideRight)
        line(r - 1, t + 1, r - 1, bt - 1, EdgeInnerDark);
    if (sides & SideTop)
        line(l + 1, t + 1, r - 2, t + 1, EdgeInnerLight);
    if (sides & SideLeft)
        line(l + 1, t + 1, l + 1, bt - 2, EdgeInnerLight);
}

// Maps alignment code 1 to centre and 2 to right or bottom; 0, and any other code, falls back to
// left or top.
Qt::Alignment TextAlignment(uint8_t h, uint8_t v) {
    Qt::Alignment a = h == 1 ? Qt::AlignHCenter : (h == 2 ? Qt::AlignRight : Qt::AlignLeft);
    a |= v == 1 ? Qt::AlignVCenter : (v == 2 ? Qt::AlignBottom : Qt::AlignTop);
    return a;
}

} // namespace

TFcCanvas::TFcCanvas() = default;

// Destroying is set first, so any Invalidate, InvalidateView, ExtentChanged or SelectionChanged
// call made while the stores are emptied returns at once. Routes and selection lists are cleared
// before the items they point at.
TFcCanvas::~TFcCanvas() {
    Destroying = true;
    RouteList.clear();
    SelectedObjects.clear();
    SelectedLines.clear();
    ConnectionStore.Clear();
    ObjectStore.Clear();
}

// The canvas's default frame colour for a drop target is the application palette's highlight
// colour; it is virtual, and a view may override it.
QColor TFcCanvas::DropTargetColor() const {
    return QGuiApplication::palette().color(QPalette::Highlight);
}

// Setting the colour it already has repaints nothing.
void TFcCanvas::SetColor(TColor color) {
    if (color == ColorValue)
        return;
    ColorValue = color;
    InvalidateView();
}

// Only items whose ParentFontValue is set take the new font; items with a font of their own keep
// it. An equal font returns before anything is touched.
void TFcCanvas::SetFont(const TFcFont& font) {
    if (font == FontValue)
        return;
    FontValue = font;
    for (const auto& e : ObjectStore.Entries())
        if (e.Item && e.Item->ParentFontValue)
            e.Item->FontValue = font;
    for (const auto& e : ConnectionStore.Entries())
        if (e.Item && e.Item->ParentFontValue)
            e.Item->FontValue = font;
    InvalidateView();
}

void TFcCanvas::SetImages(const QList<QPixmap>& images) {
    ImageList = images;
    InvalidateView();
}

// Keeps one renderer slot per path, in order, and leaves the slot null where the SVG does not
// load. ImageDrawings index i therefore goes with ImageList index i, and PaintObject falls back to
// the pixmap when the slot is null or missing.
void TFcCanvas::SetImageDrawings(const QStringList& svgPaths) {
    ImageDrawings.clear();
    for (const QString& path : svgPaths) {
        auto renderer = std::make_shared<QSvgRenderer>(path);
        ImageDrawings.push_back(renderer->isValid() ? renderer : nullptr);
    }
    InvalidateView();
}

// An object with empty bounds at the origin and shape 0, for which PaintObject paints no body.
TFcObject* TFcCanvas::AddObject() {
    return NewObject({0, 0, 0, 0}, 0);
}

TFcObject* TFcCanvas::AddObject(int32_t left, int32_t top, uint16_t width, uint16_t height,
                                       uint8_t shape) {
    return NewObject({left, top, width, height}, shape);
}

// Files the object under its bounds, repaints it with the selection-mark margin, and grows the
// extent by it. The empty old rectangle tells ExtentChanged that nothing can shrink.
TFcObject* TFcCanvas::NewObject(const TFcBounds& bounds, uint8_t shape) {
    TFcObject* object = ObjectStore.Add(
        std::unique_ptr<TFcObject>(new TFcObject(this, bounds, shape)), bounds.Rect());
    Invalidate(object->BoundsRect().Inflated(ObjectRepaintMargin));
    ExtentChanged({}, object->BoundsRect());
    return object;
}

void TFcCanvas::RemoveObject(TFcObject* object) {
    // No pointer the input handling keeps may outlive its object.
    if (object == DropTargetObject)
        DropTargetObject = nullptr;
    // The view's hook runs before the checks below, so it is also called for a null object or one
    // that belongs to another canvas.
    ObjectRemoving(object);
    if (object == nullptr || object->Chart() != this)
        return;
    if (object->SelectedValue) {
        std::erase(SelectedObjects, object);
        object->SelectedValue = false;
        SelectionChanged();
    }
    Marks.erase(object);
    // The repaint area is taken while BreakDots still holds the object's count, so the dot's place
    // is cleared too.
    const TFcRect painted = RepaintRectOf(object, object->BoundsRect());
    BreakDots.erase(object);
    // No route may point at a removed object; the owner sets them again.
    if (object->RouteEnds > 0)
        ClearRoutes();
    // A copy, because RemoveConnection erases from this object's ConnectionList while the loop
    // runs.
    const std::vector<TFcConnection*> connections = object->ConnectionList;
    for (TFcConnection* c : connections)
        RemoveConnection(c);
    // Attachments are recorded both ways, in the holder's AttachedList and in the member's
    // AttachedBy, so each side drops the object.
    for (TFcObject* holder : object->AttachedBy)
        std::erase(holder->AttachedList, object);
    for (TFcObject* member : object->AttachedList)
        std::erase(member->AttachedBy, object);
    // The bounds are read before the store removal; after it the object is not touched again.
    const TFcRect rect = object->BoundsRect();
    ObjectStore.Remove(object);
    Invalidate(painted);
    ExtentChanged(rect, {});
}

// Returns null and creates nothing when either end is null or belongs to another canvas. The store
// takes the connection's band rectangle and band. A connection for which Crosses() holds is
// counted in CrossingLines, so BandMoved can skip its scan when the count is zero.
TFcConnection* TFcCanvas::AddConnection(TFcObject* source, TFcObject* destination,
                                               uint8_t sourcePoint, uint8_t destinationPoint) {
    if (source == nullptr || destination == nullptr || source->Chart() != this ||
        destination->Chart() != this)
        return nullptr;
    auto created = std::unique_ptr<TFcConnection>(
        new TFcConnection(this, source, destination, sourcePoint, destinationPoint));
    const TFcRect local = created->BandBounds();
    const int band = created->BandValue;
    TFcConnection* connection = ConnectionStore.Add(std::move(created), local, band);
    if (connection->Crosses())
        ++CrossingLines;
    source->ConnectionList.push_back(connection);
    // A line from an object to itself is listed there only once; in RemoveConnection the second
    // erase then finds nothing.
    if (destination != source)
        destination->ConnectionList.push_back(connection);
    Invalidate(connection->BoundsRect().Inflated(1));
    ExtentChanged({}, connection->BoundsRect());
    return connection;
}

// Undoes AddConnection step by step: the selection, both end lists, the crossing count, then the
// store. The box is read before the store removal so the line's old place can be repainted.
void TFcCanvas::RemoveConnection(TFcConnection* connection) {
    if (connection == nullptr || connection->Chart() != this)
        return;
    if (connection->SelectedValue) {
        std::erase(SelectedLines, connection);
        connection->SelectedValue = false;
    }
    std::erase(connection->SourceObject->ConnectionList, connection);
    std::erase(connection->DestinationObject->ConnectionList, connection);
    if (connection->Crosses())
        --CrossingLines;
    const TFcRect box = connection->BoundsRect();
    ConnectionStore.Remove(connection);
    Invalidate(box.Inflated(1));
    ExtentChanged(box, {});
}

// A copy in store order that skips entries holding no item.
std::vector<TFcObject*> TFcCanvas::Objects() const {
    std::vector<TFcObject*> result;
    result.reserve(size_t(ObjectStore.Count()));
    for (const auto& e : ObjectStore.Entries())
        if (e.Item)
            result.push_back(e.Item.get());
    return result;
}

std::vector<TFcConnection*> TFcCanvas::Connections() const {
    std::vector<TFcConnection*> result;
    result.reserve(size_t(ConnectionStore.Count()));
    for (const auto& e : ConnectionStore.Entries())
        if (e.Item)
            result.push_back(e.Item.get());
    return result;
}

// Counts only a single selected object with no selected line; two objects, or any selected line,
// give null.
TFcObject* TFcCanvas::Selection() const {
    return SelectedObjects.size() == 1 && SelectedLines.empty() ? SelectedObjects.front() : nullptr;
}

// Selecting the sole selection again changes nothing, and no deselect or notice happens. Null
// simply clears the selection; an item of another canvas clears it and selects nothing.
void TFcCanvas::SetSelection(TFcItem* item) {
    if (item != nullptr && item == Selection())
        return;
    ClearSelection();
    if (item != nullptr && item->Chart() == this)
        Offer(item);
}

// Takes items from the back, because Deselect erases from the list being drained. Lines are
// deselected before objects.
void TFcCanvas::ClearSelection() {
    while (!SelectedLines.empty())
        Deselect(SelectedLines.back());
    while (!SelectedObjects.empty())
        Deselect(SelectedObjects.back());
}

// Any number of changes within one pass of the event loop produce a single OnSelectionChanged
// call, queued on Notices. A ClearSelection of three items followed by an Offer, for example,
// yields one notice.
void TFcCanvas::SelectionChanged() {
    if (SelectionNoticeQueued || Destroying)
        return;
    SelectionNoticeQueued = true;
    QMetaObject::invokeMethod(
        &Notices,
        [this] {
            SelectionNoticeQueued = false;
            if (OnSelectionChanged)
                OnSelectionChanged(this);
        },
        Qt::QueuedConnection);
}

// Sets or replaces the object's coloured dot, which only screen painting draws, inside the
// object's top right corner.
void TFcCanvas::SetObjectMark(TFcObject* object, TColor color) {
    if (object == nullptr || object->Chart() != this)
        return;
    Marks[object] = color;
    ObjectChanged(object);
}

void TFcCanvas::ClearObjectMark(TFcObject* object) {
    if (object != nullptr && Marks.erase(object) > 0)
        ObjectChanged(object);
}

// Each marked object is repainted before the map is cleared; ObjectChanged's area comes from the
// bounds and breakpoint dot, not from Marks.
void TFcCanvas::ClearObjectMarks() {
    for (const auto& [object, color] : Marks)
        ObjectChanged(const_cast<TFcObject*>(object));
    Marks.clear();
}

std::optional<TColor> TFcCanvas::ObjectMark(const TFcObject* object) const {
    const auto found = Marks.find(object);
    if (found == Marks.end())
        return std::nullopt;
    return found->second;
}

// A count of zero removes the dot, and the count it already has returns early. The second
// ObjectChanged covers the new dot, whose width follows the new count's figures.
void TFcCanvas::SetObjectBreakpoint(TFcObject* object, std::uint64_t hitCount) {
    if (object == nullptr || object->Chart() != this)
        return;
    const auto found = BreakDots.find(object);
    if (found != BreakDots.end() && found->second == hitCount)
        return;
    // The old dot's place, which a longer count made wider.
    ObjectChanged(object);
    if (hitCount == 0)
        BreakDots.erase(object);
    else
        BreakDots[object] = hitCount;
    ObjectChanged(object);
}

std::uint64_t TFcCanvas::ObjectBreakpoint(const TFcObject* object) const {
    const auto found = BreakDots.find(object);
    return found == BreakDots.end() ? 0 : found->second;
}

void TFcCanvas::ClearObjectBreakpoints() {
    // The map is moved out so each dot's count is still at hand. RepaintRectOf no longer finds the
    // dot in BreakDots, so its rectangle is added explicitly. The clear() gives the moved-from map
    // a defined empty state.
    const auto dots = std::move(BreakDots);
    BreakDots.clear();
    for (const auto& [object, count] : dots)
        Invalidate(RepaintRectOf(object, object->BoundsRect())
                       .United(BreakpointDotRect(object->Bounds(), count)));
}

namespace {

// The figures of a hit count in its dot: small type, as a block's detail.
QFont BreakpointFont() {
    QFont font;
    font.setPixelSize(FcDetailPixelSize - 2);
    font.setBold(true);
    return font;
}

// Counts of 0 and 1 give no text, so the dot is bare; a count of 25 gives "25".
QString BreakpointText(std::uint64_t hitCount) {
    return hitCount > 1 ? QString::number(hitCount) : QString();
}

} // namespace

TFcRect TFcCanvas::BreakpointDotRect(const TFcBounds& bounds, std::uint64_t hitCount) {
    // A round dot 12 across, just left of the object's top left corner and
    // clear of the line a flow arrow leaves by at its middle; a count of
    // several figures widens it to the left.
    constexpr int32_t Size = 12;
    constexpr int32_t Gap = 4;
    const int32_t figures = int32_t(BreakpointText(hitCount).size());
    // Each figure after the first adds 6 units to the width. For Left 100, Top 50 and a count of
    // 250: figures is 3, width is 24 and right is 96, giving the rectangle 72,53 to 96,65.
    const int32_t width = Size + std::max<int32_t>(figures - 1, 0) * 6;
    const int32_t right = bounds.Left - Gap;
    return {right - width, bounds.Top + 3, right, bounds.Top + 3 + Size};
}

// The rectangle is a parameter so that callers can pass an old position, as ObjectBoundsChanged
// does. Any dot is placed from that rectangle and widened by one unit.
TFcRect TFcCanvas::RepaintRectOf(const TFcObject* object, const TFcRect& rect) const {
    const TFcRect marked = rect.Inflated(ObjectRepaintMargin);
    const auto dot = BreakDots.find(object);
    if (dot == BreakDots.end())
        return marked;
    const TFcBounds at{rect.Left, rect.Top, rect.Width(), rect.Height()};
    return marked.United(BreakpointDotRect(at, dot->second).Inflated(1));
}

// Queues a selection notice and repaints the item. An object that is the end of a route repaints
// the whole view, because PaintRoutes draws routes from a selected object highlighted.
void TFcCanvas::Deselect(TFcItem* item) {
    if (!item->SelectedValue)
        return;
    item->SelectedValue = false;
    SelectionChanged();
    if (item->IsObject()) {
        auto* object = static_cast<TFcObject*>(item);
        std::erase(SelectedObjects, object);
        ObjectChanged(object);
        // Its routes lose their highlight.
        if (object->RouteEnds > 0)
            InvalidateView();
    } else {
        auto* connection = static_cast<TFcConnection*>(item);
        std::erase(SelectedLines, connection);
        ConnectionChanged(connection);
    }
}

// OnSelection is asked with allow preset from fcoCanSelect, and the handler may change it either
// way. Without fcoMultiSelect the old selection is cleared first; SelectionChanged merges its
// notice with this one.
void TFcCanvas::Offer(TFcItem* item) {
    if (item->SelectedValue)
        return;
    bool allow = (OptionsValue & fcoCanSelect) != 0;
    if (OnSelection)
        OnSelection(this, item, allow);
    if (!allow)
        return;
    if (!(OptionsValue & fcoMultiSelect))
        ClearSelection();
    item->SelectedValue = true;
    SelectionChanged();
    if (item->IsObject()) {
        auto* object = static_cast<TFcObject*>(item);
        SelectedObjects.push_back(object);
        ObjectChanged(object);
        if (object->RouteEnds > 0)
            InvalidateView();
    } else {
        auto* connection = static_cast<TFcConnection*>(item);
        SelectedLines.push_back(connection);
        ConnectionChanged(connection);
    }
}

// A nesting counter. Only the outermost call resets RepaintPending, so EndUpdate repaints only for
// damage reported inside this batch.
void TFcCanvas::BeginUpdate() {
    if (UpdateCounter == 0)
        RepaintPending = false;
    ++UpdateCounter;
}

// An EndUpdate with no open batch is ignored. When the outermost batch ends, all damage reported
// inside it becomes one whole-view repaint, and a dirty extent is measured right away instead of
// being queued.
void TFcCanvas::EndUpdate() {
    if (UpdateCounter == 0)
        return;
    if (--UpdateCounter > 0)
        return;
    if (RepaintPending) {
        RepaintPending = false;
        RepaintView();
    }
    if (ExtentDirty)
        RecomputeExtent();
}

TFcItem* TFcCanvas::ItemAt(TFcPoint p) const {
    // Lines are painted over the objects, so they take the press first.
    const auto& lines = ConnectionStore.Entries();
    // Each store is walked from its last entry back, so where items overlap the later one wins.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (!it->Item)
            continue;
        // Tested in the band's coordinates.
        const TFcPoint shift = Bands[size_t(it->Band)];
        // Stored rectangles and line ends are relative to their band. With a band offset of 0,400,
        // a press at 30,500 is tested as 30,100.
        const TFcPoint q{p.X - shift.X, p.Y - shift.Y};
        if (!it->Rect.Inflated(LineHitTolerance).Contains(q))
            continue;
        const TFcConnection& line = *it->Item;
        if (line.StyleValue == FcLineElbow
                ? FcElbowHit(line.First, line.Last, q, LineHitTolerance)
                : FcSegmentHit(line.First, line.Last, q, LineHitTolerance))
            return it->Item.get();
    }
    const auto& objects = ObjectStore.Entries();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        if (!it->Item)
            continue;
        const TFcPoint shift = Bands[size_t(it->Band)];
        const TFcPoint q{p.X - shift.X, p.Y - shift.Y};
        if (!it->Rect.Contains(q))
            continue;
        const TFcObject& o = *it->Item;
        // A press inside the rectangle still misses an invisible object, and it misses where the
        // body's shape, edge kind and outline leave no body.
        if (o.VisibleValue &&
            FcBodyContains(o.BoundsValue, o.ShapeValue, o.EdgeKindValue, o.OutlineWidthValue, q))
            return it->Item.get();
    }
    return nullptr;
}

// A pending measure is applied first unless a batch is open, so outside batches the caller gets
// the current extent.
TFcRect TFcCanvas::ScrollExtent() {
    FlushExtent();
    return Extent;
}

// The canvas only makes the object visible and settles the extent; moving the view is left to an
// override.
void TFcCanvas::ScrollIntoView(TFcObject* object) {
    if (object == nullptr || object->Chart() != this)
        return;
    object->SetVisible(true);
    FlushExtent();
}

// Inside a batch any area becomes a pending whole-view repaint; otherwise it goes straight to the
// view's RepaintArea.
void TFcCanvas::Invalidate(const TFcRect& contentRect) {
    if (Destroying)
        return;
    if (UpdateCounter > 0) {
        RepaintPending = true;
        return;
    }
    RepaintArea(contentRect);
}

void TFcCanvas::InvalidateView() {
    if (Destroying)
        return;
    if (UpdateCounter > 0) {
        RepaintPending = true;
        return;
    }
    RepaintView();
}

void TFcCanvas::ObjectChanged(TFcObject* object) {
    Invalidate(RepaintRectOf(object, object->BoundsRect()));
}

// Called after the bounds have changed, with the old bounds. It files the object in the store
// again, repaints the old and new places, lets each connection follow, then updates the extent
// once with both rectangles.
void TFcCanvas::ObjectBoundsChanged(TFcObject* object, const TFcBounds& old) {
    const TFcRect oldRect = old.Rect();
    const TFcRect newRect = object->BoundsRect();
    ObjectStore.SetPlace(object, object->BoundsValue.Rect(), object->BandValue);
    Invalidate(RepaintRectOf(object, oldRect));
    Invalidate(RepaintRectOf(object, newRect));
    for (TFcConnection* c : object->ConnectionList)
        PlaceConnection(c);
    ExtentChanged(oldRect, newRect);
}

// Follow recomputes the line from its ends. Crosses() is read before and after so that
// CrossingLines stays equal to the number of crossing lines. A line whose box did not change is
// neither repainted nor measured.
void TFcCanvas::PlaceConnection(TFcConnection* c) {
    const TFcRect oldBox = c->BoundsRect();
    const bool crossed = c->Crosses();
    c->Follow();
    if (crossed != c->Crosses())
        CrossingLines += crossed ? -1 : 1;
    ConnectionStore.SetPlace(c, c->BandBounds(), c->BandValue);
    const TFcRect newBox = c->BoundsRect();
    if (oldBox == newBox)
        return;
    Invalidate(oldBox.Inflated(1));
    Invalidate(newBox.Inflated(1));
    ExtentChanged(oldBox, newBox);
}

// The last freed band is reused before Bands grows. A band starts at x 0 with the given vertical
// offset; FreeBand never lists band 0.
int TFcCanvas::NewBand(int32_t offset) {
    if (!FreeBands.empty()) {
        const int band = FreeBands.back();
        FreeBands.pop_back();
        Bands[size_t(band)] = {0, offset};
        return band;
    }
    Bands.push_back({0, offset});
    return int(Bands.size() - 1);
}

// Only records the number for reuse; the band keeps its offset in Bands until NewBand sets a new
// one.
void TFcCanvas::FreeBand(int band) {
    if (band > 0 && size_t(band) < Bands.size())
        FreeBands.push_back(band);
}

// Moves every member of the band at once by changing only the band's offset. Band 0 and a zero
// shift do nothing.
void TFcCanvas::ShiftBand(int band, int32_t dy) {
    if (band <= 0 || dy == 0)
        return;
    Bands[size_t(band)].Y += dy;
    BandMoved(band);
}

void TFcCanvas::ShiftBandSideways(int band, int32_t dx) {
    if (band <= 0 || dx == 0)
        return;
    Bands[size_t(band)].X += dx;
    BandMoved(band);
}

void TFcCanvas::BandMoved(int band) {
    // Lines from this band to another do not move with it: they follow here.
    if (CrossingLines > 0)
        for (const auto& e : ConnectionStore.Entries())
            if (e.Item && e.Band == 0 &&
                (e.Item->SourceObject->BandValue == band ||
                 e.Item->DestinationObject->BandValue == band))
                PlaceConnection(e.Item.get());
    // Which objects moved is not looked up: the view repaints, and the
    // extent is measured again.
    InvalidateView();
    // Inside a batch EndUpdate measures the extent; otherwise the measure is queued, so several
    // shifts in a row lead to one pass.
    if (UpdateCounter > 0)
        ExtentDirty = true;
    else
        MarkExtentDirty();
}

// The object keeps its place on the chart. Its left and top are read before the band changes and
// are then stored less the new band's offsets: 10,500 moving into a band at 0,400 is stored as
// 10,100. For this reason only the connections are placed again, and nothing is repainted.
void TFcCanvas::SetObjectBand(TFcObject* object, int band) {
    if (object == nullptr || object->Chart() != this || object->BandValue == band)
        return;
    const int32_t left = object->Left();
    const int32_t top = object->Top();
    object->BandValue = band;
    object->BoundsValue.Left = left - BandLeft(band);
    object->BoundsValue.Top = top - BandOffset(band);
    ObjectStore.SetPlace(object, object->BoundsValue.Rect(), band);
    for (TFcConnection* c : object->ConnectionList)
        PlaceConnection(c);
}

void TFcCanvas::ConnectionChanged(TFcConnection* connection) {
    Invalidate(connection->BoundsRect().Inflated(1));
}

void TFcCanvas::ExtentChanged(const TFcRect& oldRect, const TFcRect& newRect) {
    if (Destroying)
        return;
    if (UpdateCounter > 0) {
        ExtentDirty = true;
        return;
    }
    // Only an item that touched a side of the extent and left it can make the
    // extent smaller; that needs a full pass, which is deferred and batched.
    if (!ExtentDirty && !oldRect.IsEmpty()) {
        const bool gone = newRect.IsEmpty();
        // With the extent's Left at 0, an object moving from Left 0 to Left 20 may have held that
        // side, so a full pass is queued. A move from 40 to 20 queues nothing.
        const bool mayShrink =
            (oldRect.Left == Extent.Left && (gone || newRect.Left > Extent.Left)) ||
            (oldRect.Top == Extent.Top && (gone || newRect.Top > Extent.Top)) ||
            (oldRect.Right == Extent.Right && (gone || newRect.Right < Extent.Right)) ||
            (oldRect.Bottom == Extent.Bottom && (gone || newRect.Bottom < Extent.Bottom));
        if (mayShrink)
            MarkExtentDirty();
    }
    // Growth is applied at once, since United only ever enlarges, and the view hears of it through
    // ExtentResized.
    if (!newRect.IsEmpty() && !Extent.ContainsRect(newRect)) {
        Extent = Extent.United(newRect);
        ExtentResized();
    }
}

// At most one measure is queued at a time. It runs from the event loop on Notices and does nothing
// while a batch is open, because EndUpdate measures then.
void TFcCanvas::MarkExtentDirty() {
    ExtentDirty = true;
    if (ExtentRecomputeQueued)
        return;
    ExtentRecomputeQueued = true;
    QMetaObject::invokeMethod(
        &Notices,
        [this] {
            ExtentRecomputeQueued = false;
            FlushExtent();
        },
        Qt::QueuedConnection);
}

void TFcCanvas::FlushExtent() {
    if (ExtentDirty && UpdateCounter == 0)
        RecomputeExtent();
}

void TFcCanvas::RecomputeExtent() {
    // Every stored item is shifted by its band's offset; the union also takes in the route boxes
    // at their current places. ExtentResized is called even when the result has not changed.
    Extent = ObjectStore.Union(Bands).United(ConnectionStore.Union(Bands));
    // The routes where their objects stand now: a band's move carries them.
    RoutesExtent = {};
    for (const TFcRoute& r : RouteList)
        RoutesExtent = RoutesExtent.United(RouteBox(r));
    Extent = Extent.United(RoutesExtent);
    ExtentDirty = false;
    ExtentResized();
}

// Built from the bands' offsets as they stand at the moment of the call.
TFcCanvas::TPaintIndex TFcCanvas::MakePaintIndex() const {
    return {ObjectStore.RowIndex(Bands), ConnectionStore.RowIndex(Bands)};
}

namespace {

// Calls paint with every entry that may meet the area, in creation order:
// those the index finds, or every entry without one.
template <typename TEntries, typename TPaint>
void ForEntriesIn(const TEntries& entries, const TFcRowIndex* index, const TFcRect& area,
                  std::vector<std::size_t>& found, TPaint paint) {
    // Without an index every entry goes to paint; the callers check intersection themselves, so
    // both ways draw the same items.
    if (!index) {
        for (const auto& e : entries)
            paint(e);
        return;
    }
    index->Find(area, found);
    for (const std::size_t slot : found)
        paint(entries[slot]);
}

} // namespace

// Every purpose paints objects, lines and routes. A page leaves the background unpainted and omits
// objects without OnPagesValue. Only the screen adds the drop frame, marks, breakpoint dots and
// selection marks. The clip is intersected with the painter's clip, and the painter is restored on
// both exits.
void TFcCanvas::PaintContent(QPainter& painter, const TFcRect& area, TPaintFor purpose,
                                    const TPaintIndex* index) const {
    const bool screen = purpose == TPaintFor::Screen;
    const bool page = purpose == TPaintFor::Page;
    painter.save();
    painter.setClipRect(FcToQRect(area), Qt::IntersectClip);
    if (!page)
        painter.fillRect(FcToQRect(area), FcToQColor(ColorValue));
    std::vector<std::size_t> found;
    // Objects a page leaves off: their lines are joined once the lines are drawn.
    std::vector<const TFcObject*> passed;
    ForEntriesIn(ObjectStore.Entries(), index ? &index->Objects : nullptr, area, found,
                 [&](const auto& e) {
                     // Each candidate's rectangle is checked again after its band shift, so
                     // entries outside the area are skipped.
                     if (!e.Rect.Moved(Bands[size_t(e.Band)]).Intersects(area) ||
                         !e.Item->VisibleValue)
                         return;
                     // An object left off a page is not drawn, but its lines still are; after the
                     // lines, its line ends are joined.
                     if (page && !e.Item->OnPagesValue)
                         passed.push_back(e.Item.get());
                     else
                         PaintObject(painter, *e.Item);
                 });
    painter.setRenderHint(QPainter::Antialiasing, false);
    // One unit wide: a pixel at 100 %, wider at a zoom and on paper.
    painter.setPen(QPen(Qt::black, 1));
    ForEntriesIn(ConnectionStore.Entries(), index ? &index->Lines : nullptr, area, found,
                 [&](const auto& e) {
        const TFcPoint d = Bands[size_t(e.Band)];
        if (!e.Rect.Moved(d).Intersects(area))
            return;
        const TFcConnection& line = *e.Item;
        // An elbow whose two ends share an x is a plain vertical line, so drawLine is used for it.
        if (line.StyleValue == FcLineElbow && line.First.X != line.Last.X) {
            const std::array<TFcPoint, 4> c = FcElbowPoints(line.First, line.Last);
            const QPoint corners[] = {{c[0].X + d.X, c[0].Y + d.Y},
                                      {c[1].X + d.X, c[1].Y + d.Y},
                                      {c[2].X + d.X, c[2].Y + d.Y},
                                      {c[3].X + d.X, c[3].Y + d.Y}};
            painter.drawPolyline(corners, 4);
        } else {
            painter.drawLine(QPoint(line.First.X + d.X, line.First.Y + d.Y),
                             QPoint(line.Last.X + d.X, line.Last.Y + d.Y));
        }
    });
    for (const TFcObject* o : passed) {
        // Where each line meets the object, joined in turn: a spot's two
        // lines become one through the place of its marker.
        std::optional<QPoint> previous;
        for (const TFcConnection* c : o->ConnectionList) {
            const TFcPoint end = c->SourceObject == o ? c->FirstEnd() : c->LastEnd();
            const QPoint at(end.X, end.Y);
            if (previous)
                painter.drawLine(*previous, at);
            previous = at;
        }
    }
    if (!RouteList.empty())
        PaintRoutes(painter, area, screen);
    if (!screen) {
        painter.restore();
        return;
    }
    if (DropTargetObject && DropTargetObject->BoundsRect().Inflated(ObjectRepaintMargin).Intersects(area)) {
        // Where a dragged block would land: a frame the colour of a selection
        // in the toolkit's palette, clear of the object.
        const TFcBounds b = DropTargetObject->Bounds();
        painter.setPen(QPen(DropTargetColor(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(b.Left - 2, b.Top - 2, b.Width + 4, b.Height + 4));
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const auto& [o, color] : Marks) {
        // Inside the block's top right corner, clear of the selection marks.
        const TFcRect r = o->BoundsRect();
        if (!r.Intersects(area) || !o->VisibleValue)
            continue;
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(FcToQColor(color));
        // The 9-unit circle starts 11.5 units left of the right edge and 2.5 below the top; the
        // half units put its one-unit white rim on whole pixels.
        painter.drawEllipse(QRectF(r.Right - 11.5, r.Top + 2.5, 9, 9));
    }
    for (const auto& [o, count] : BreakDots) {
        const TFcRect dot = BreakpointDotRect(o->Bounds(), count);
        if (!dot.Intersects(area) || !o->VisibleValue)
            continue;
        // The dot is pulled in by half a unit on each side for its one-unit pen, and a radius of
        // half the height makes both ends round.
        const QRectF r(dot.Left + 0.5, dot.Top + 0.5, dot.Width() - 1, dot.Height() - 1);
        painter.setPen(QPen(QColor(0x80, 0, 0), 1));
        painter.setBrush(QColor(0xE0, 0x10, 0x10));
        painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        if (const QString text = BreakpointText(count); !text.isEmpty()) {
            painter.setPen(Qt::white);
            painter.setFont(BreakpointFont());
            painter.drawText(r, Qt::AlignCenter, text);
        }
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const TFcObject* o : SelectedObjects) {
        if (!o->BoundsRect().Inflated(ObjectRepaintMargin).Intersects(area))
            continue;
        // Each mark is a black square FcMarkSize across, centred on a point from
        // FcSelectionMarkCentres; ObjectRepaintMargin is sized so the marks are repainted.
        for (const TFcPoint& m : FcSelectionMarkCentres(o->Bounds()))
            painter.fillRect(
                QRect(m.X - FcMarkSize / 2, m.Y - FcMarkSize / 2, FcMarkSize, FcMarkSize),
                Qt::black);
    }
    painter.restore();
}

void TFcCanvas::PaintObject(QPainter& painter, const TFcObject& o) const {
    const TFcBounds b = o.Bounds();
    const QRect full(b.Left, b.Top, b.Width, b.Height);
    const int ow = o.OutlineWidthValue;
    const QColor fill = FcToQColor(o.FillColorValue);
    // Shape 0 gets no body, only its picture and texts. Shape 1 with an edge kind gets a flat fill
    // and a raised edge. Shape 3 gets an antialiased rounded rectangle. Any other shape gets a
    // rectangle with a frame ow thick.
    if (o.ShapeValue == 1 && o.EdgeKindValue != 0) {
        painter.fillRect(full, fill);
        DrawRaisedEdge(painter, b, o.EdgeSidesValue);
    } else if (o.ShapeValue == 3) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        if (ow > 0)
            painter.setPen(QPen(FcToQColor(o.OutlineColorValue), ow));
        else
            painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // The pen is centred on the path, so the rectangle is pulled in by half the outline to
        // keep the stroke inside the bounds. With ow 2, a box at 0,0 that is 90 by 32 is stroked
        // along 1,1 to 89,31.
        const QRectF r = QRectF(full).adjusted(ow / 2.0, ow / 2.0, -ow / 2.0, -ow / 2.0);
        painter.drawRoundedRect(r, b.Width / 4.0, b.Height / 4.0);
        painter.restore();
    } else if (o.ShapeValue != 0) {
        if (ow > 0) {
            painter.fillRect(full, FcToQColor(o.OutlineColorValue));
            painter.fillRect(full.adjusted(ow, ow, -ow, -ow), fill);
        } else {
            painter.fillRect(full, fill);
        }
    }

    const TFcRect inner = FcInnerRect(b, ow);
    const TFcRect upper = CaptionArea(o);
    const int index = o.ImageIndexValue;
    // An index outside ImageList, such as -1, draws no picture. The picture goes in the caption
    // area above any detail strip, and nothing is drawn when FcPicturePlace gives no place.
    if (index >= 0 && index < ImageList.size()) {
        const QPixmap& picture = ImageList[index];
        const QSizeF size = picture.deviceIndependentSize();
        if (auto at = FcPicturePlace(upper, int(size.width()), int(size.height()),
                                     o.ImageHAlignValue, o.ImageVAlignValue)) {
            const QSvgRenderer* drawing =
                size_t(index) < ImageDrawings.size() ? ImageDrawings[size_t(index)].get() : nullptr;
            // The SVG is rendered at the pixmap's device-independent size, so both kinds of
            // drawing take the same room.
            if (drawing)
                const_cast<QSvgRenderer*>(drawing)->render(&painter,
                                                           QRectF(QPointF(at->X, at->Y), size));
            else
                painter.drawPixmap(at->X, at->Y, picture);
        }
    }
    // Each fitted line is drawn at its own origin, clipped to its area, in the object's font
    // colour.
    const auto paintText = [&painter, &o](const TFcTextFit& fit, const TFcRect& clip) {
        painter.save();
        painter.setClipRect(FcToQRect(clip), Qt::IntersectClip);
        painter.setFont(fit.Font);
        painter.setPen(FcToQColor(o.Font().Color));
        for (qsizetype i = 0; i < fit.Lines.size(); ++i)
            painter.drawText(fit.Origins[i], fit.Lines[i]);
        painter.restore();
    };
    if (!o.Text().isEmpty() && !upper.IsEmpty())
        paintText(FitObjectText(o), upper);
    // The detail strip runs from the caption's bottom to the inner bottom; the same strip is used
    // in FitObjectDetail.
    if (!o.DetailValue.isEmpty() && o.DetailHeightValue > 0 && !inner.IsEmpty())
        paintText(FitObjectDetail(o), {inner.Left, upper.Bottom, inner.Right, inner.Bottom});
}

// The inner rectangle minus the detail strip at its bottom, never less than zero high. An inner
// rectangle 20 high with a detail height of 30 leaves Bottom equal to Top.
TFcRect TFcCanvas::CaptionArea(const TFcObject& o) {
    TFcRect area = FcInnerRect(o.Bounds(), o.OutlineWidthValue);
    area.Bottom = std::max(area.Top, area.Bottom - int32_t(o.DetailHeightValue));
    return area;
}

QRect TFcCanvas::TextBox(const TFcObject& o, const TFcRect& area) {
    QRect box = FcToQRect(area);
    // The inner rows and columns of a raised edge belong to the edge.
    if (o.ShapeValue == 1 && o.EdgeKindValue != 0)
        box.adjust(1, 1, 0, 0);
    return box;
}

TFcTextFit TFcCanvas::FitObjectText(const TFcObject& o) {
    return FcFitText(o.Text(), o.Font().ToQFont(), TextBox(o, CaptionArea(o)),
                     TextAlignment(o.TextHAlignValue, o.TextVAlignValue));
}

QFont TFcCanvas::DetailFont(const TFcObject& o) {
    QFont font = o.Font().ToQFont();
    font.setPixelSize(FcDetailPixelSize);
    font.setBold(false);
    return font;
}

// Both PaintObject and ToolTipAt use this fit, so a tool tip appears exactly when the painted
// detail is cut short.
TFcTextFit TFcCanvas::FitObjectDetail(const TFcObject& o) {
    const TFcRect inner = FcInnerRect(o.Bounds(), o.OutlineWidthValue);
    const TFcRect strip{inner.Left, CaptionArea(o).Bottom, inner.Right, inner.Bottom};
    QRect box = TextBox(o, strip);
    // The strip has no edge row above it: only the left column goes.
    box.setTop(strip.Top);
    return FcFitText(o.DetailValue, DetailFont(o), box, Qt::AlignHCenter | Qt::AlignVCenter);
}

// Only objects get tips, and only when their caption or detail was elided. The tip then shows the
// whole caption, followed by the detail on a second line when there is one.
QString TFcCanvas::ToolTipAt(TFcPoint p) const {
    TFcItem* item = ItemAt(p);
    if (item == nullptr || !item->IsObject())
        return QString();
    const auto* object = static_cast<const TFcObject*>(item);
    const bool detailCut = !object->Detail().isEmpty() && object->DetailHeight() > 0 &&
                           FitObjectDetail(*object).Elided;
    if (!FitObjectText(*object).Elided && !detailCut)
        return QString();
    return object->Detail().isEmpty() ? object->Text() : object->Text() + u'\n' + object->Detail();
}

// The old target is repainted to erase its frame, then the new target is repainted to draw it.
void TFcCanvas::SetDropTarget(TFcObject* object) {
    if (object == DropTargetObject)
        return;
    if (DropTargetObject)
        ObjectChanged(DropTargetObject);
    DropTargetObject = object;
    if (DropTargetObject)
        ObjectChanged(DropTargetObject);
}

// Works like Offer for each object, but does not consult fcoMultiSelect: a vetoed object is
// skipped and the rest still join. Each selected object queues a notice, and SelectionChanged
// merges them into one.
void TFcCanvas::SelectObjects(const std::vector<TFcObject*>& objects) {
    ClearSelection();
    for (TFcObject* object : objects) {
        if (object == nullptr || object->SelectedValue || object->Chart() != this)
            continue;
        bool allow = (OptionsValue & fcoCanSelect) != 0;
        if (OnSelection)
            OnSelection(this, object, allow);
        if (!allow)
            continue;
        object->SelectedValue = true;
        SelectedObjects.push_back(object);
        SelectionChanged();
        ObjectChanged(object);
    }
}

void TFcCanvas::SetRoutes(std::vector<TFcRoute> routes) {
    TFcRect box;
    // Every route is checked before anything changes, so a bad list throws std::invalid_argument
    // and leaves the old routes and counts in place.
    for (const TFcRoute& r : routes) {
        if (r.From == nullptr || r.From->Chart() != this || (r.To && r.To->Chart() != this))
            throw std::invalid_argument("a route must join objects of its canvas");
        box = box.United(RouteBox(r));
    }
    DropRouteEnds();
    RouteList = std::move(routes);
    // RouteEnds counts the routes that start or end at each object; RemoveObject clears all routes
    // when this count is above zero.
    for (const TFcRoute& r : RouteList) {
        ++r.From->RouteEnds;
        if (r.To)
            ++r.To->RouteEnds;
    }
    // One change of the extent: mostly the lanes stay where they were.
    const TFcRect old = std::exchange(RoutesExtent, box);
    InvalidateView();
    if (old != box)
        ExtentChanged(old, box);
}

// Undoes the counts SetRoutes added. It must run before RouteList is replaced, or the old counts
// would stay on their objects.
void TFcCanvas::DropRouteEnds() {
    for (const TFcRoute& r : RouteList) {
        --r.From->RouteEnds;
        if (r.To)
            --r.To->RouteEnds;
    }
    RouteList.clear();
}

void TFcCanvas::ClearRoutes() {
    // With no routes and no route extent there is nothing to repaint or measure.
    if (RouteList.empty() && RoutesExtent.IsEmpty())
        return;
    DropRouteEnds();
    const TFcRect old = std::exchange(RoutesExtent, TFcRect{});
    InvalidateView();
    ExtentChanged(old, {});
}

// Without To, a stub RouteStubLength long runs right from the middle of From's right edge.
// Otherwise four points go out to the lane, along it, and into To on the same side. For From at
// 100,0 and To at 100,200, both 90 by 40, with LaneX 60, the lane lies left and the points are
// 99,20; 60,20; 60,220; 99,220.
TFcRoutePath TFcCanvas::RoutePoints(const TFcRoute& route) {
    const TFcBounds from = route.From->Bounds();
    const int32_t fromY = from.Top + from.Height / 2;
    if (!route.To) {
        const int32_t x = from.Left + from.Width;
        return {{{{x, fromY}, {x + RouteStubLength, fromY}}}, 2};
    }
    const TFcBounds to = route.To->Bounds();
    const int32_t toY = to.Top + to.Height / 2;
    // Just outside the edge that faces the lane.
    const bool left = route.LaneX < from.Left;
    const int32_t startX = left ? from.Left - 1 : from.Left + from.Width;
    const int32_t tipX = left ? to.Left - 1 : to.Left + to.Width;
    return {{{{startX, fromY}, {route.LaneX, fromY}, {route.LaneX, toY}, {tipX, toY}}}, 4};
}

namespace {

constexpr int32_t ArrowLength = 7;
constexpr int32_t ArrowHalfWidth = 4;
// Room the texts beside a route take: a character or two of small type.
constexpr int32_t RouteTextWidth = 28;
constexpr int32_t RouteTextHeight = 14;
// The text below From stands right of the middle and a little down: beside
// a spot's marker (40 wide, 9 below the block), clear of its line.
constexpr int32_t RouteBelowTextOffset = 24;
constexpr int32_t RouteBelowTextDrop = 9;

QFont RouteFont() {
    QFont font;
    font.setPixelSize(FcDetailPixelSize);
    return font;
}

} // namespace

TFcRect TFcCanvas::RouteBox(const TFcRoute& route) {
    const TFcRoutePath points = RoutePoints(route);
    // One-unit rectangles at each point, widened by the arrowhead's half width plus the line
    // width, leave room for the head and for the wider pen of a highlighted route.
    TFcRect box{points[0].X, points[0].Y, points[0].X + 1, points[0].Y + 1};
    for (const TFcPoint& p : points)
        box = box.United({p.X, p.Y, p.X + 1, p.Y + 1});
    box = box.Inflated(ArrowHalfWidth + route.Width);
    const TFcBounds from = route.From->Bounds();
    if (!route.StartText.isEmpty()) {
        // The start text's room lies on the lane's side of the start point, as PaintRoutes places
        // the text.
        const int32_t x = points[1].X < points[0].X ? points[0].X - RouteTextWidth : points[0].X;
        box = box.United({x, points[0].Y - RouteTextHeight, x + RouteTextWidth, points[0].Y});
    }
    if (!route.BelowText.isEmpty()) {
        const int32_t x = from.Left + from.Width / 2 + RouteBelowTextOffset;
        const int32_t y = from.Top + from.Height + RouteBelowTextDrop;
        box = box.United({x, y, x + RouteTextWidth, y + RouteTextHeight});
    }
    return box;
}

void TFcCanvas::PaintRoutes(QPainter& painter, const TFcRect& area, bool screen) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QFont font = RouteFont();
    const int ascent = QFontMetrics(font).ascent();
    std::vector<const TFcObject*> targets;
    for (const TFcRoute& r : RouteList) {
        if (!RouteBox(r).Intersects(area))
            continue;
        // Routes from a selected object are drawn on screen only, in RouteHighlightColor and one
        // unit wider. Their To objects are collected and framed after every route is drawn, so no
        // later route paints over a frame.
        const bool lit = screen && r.From->SelectedValue;
        const QColor color = FcToQColor(lit ? RouteHighlightColor : r.Color);
        const TFcRoutePath p = RoutePoints(r);
        QPen pen(color, r.Width + (lit ? 1 : 0));
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Lines on the pixel grid: a one-unit line through pixel centres.
        const double half = (pen.widthF() == 1 || pen.widthF() == 3) ? 0.5 : 0.0;
        std::vector<QPointF> corners;
        for (const TFcPoint& q : p)
            corners.emplace_back(q.X + half, q.Y + half);
        if (!r.To) {
            // The stub ends in a bar across it, ArrowHalfWidth to each side.
            painter.drawLine(corners[0], corners[1]);
            painter.drawLine(corners[1] + QPointF(0, -ArrowHalfWidth),
                             corners[1] + QPointF(0, ArrowHalfWidth));
        } else {
            // The line stops where the arrowhead begins.
            const double dir = corners[3].x() < corners[2].x() ? -1.0 : 1.0;
            // dir is +1 when the tip points right. A tip at 99.5 then has its base at 92.5, and
            // the head is a triangle 8 units tall.
            const QPointF base = corners[3] - QPointF(dir * ArrowLength, 0);
            const QPointF line[] = {corners[0], corners[1], corners[2], base};
            painter.drawPolyline(line, 4);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            const QPointF head[] = {corners[3], base + QPointF(0, -ArrowHalfWidth),
                                    base + QPointF(0, ArrowHalfWidth)};
            painter.drawPolygon(head, 3);
            if (lit)
                targets.push_back(r.To);
        }
        painter.setFont(font);
        painter.setPen(color);
        if (!r.StartText.isEmpty()) {
            // Above the line, between the block and the lane where it fits.
            const int width = QFontMetrics(font).horizontalAdvance(r.StartText);
            const bool leftward = p[1].X < p[0].X;
            const int room = std::abs(p[1].X - p[0].X);
            // The text is centred in the stretch between block and lane, at least 1 unit from the
            // block. A text 20 wide in a stretch of 39 gets an inset of 9.
            const int inset = std::max(1, (room - width) / 2);
            const int x = leftward ? p[0].X - inset - width : p[0].X + inset;
            painter.drawText(QPoint(x, p[0].Y - 3), r.StartText);
        }
        if (!r.BelowText.isEmpty()) {
            const TFcBounds from = r.From->Bounds();
            // The baseline is the text box's top plus the ascent, so the text fills the rectangle
            // RouteBox reserves there.
            painter.drawText(QPoint(from.Left + from.Width / 2 + RouteBelowTextOffset,
                                    from.Top + from.Height + RouteBelowTextDrop + ascent),
                             r.BelowText);
        }
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const TFcObject* o : targets) {
        const TFcBounds b = o->Bounds();
        painter.setPen(QPen(FcToQColor(RouteHighlightColor), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(b.Left - 2, b.Top - 2, b.Width + 4, b.Height + 4));
    }
    painter.restore();
}
