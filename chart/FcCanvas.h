#pragma once

// The chart canvas without a window: it owns its objects and connections,
// paints them into any QPainter in creation order with the lines on top and
// the selection marks last, hit-tests points, keeps the selection (asking
// OnSelection first), the check's marks and a drop target, and measures the
// union of all items. Pictures, the command line and the tests use it as it
// is; TCustomFlowChart puts it on screen and fills in the view's hooks
// (repainting, scrolling, the extent's scroll ranges), which do nothing here.
//
// Moving many objects must stay cheap, so the extent grows at once but is
// recomputed from scratch only when a move may have shrunk it, and then
// once, after the current event or at the end of an update lock.
//
// Bands make moving everything below an edit cheaper still: a band is a
// vertical offset that a group of objects shares, so a column of thousands
// of objects moves down by changing one number per band instead of every
// object. An object's bounds stay canvas coordinates to everyone outside;
// only the canvas keeps them in the band's coordinates. Band 0 is the canvas
// itself, where every object starts.

#include "chart/FcConnection.h"
#include "chart/FcItemStore.h"
#include "chart/FcObject.h"
#include "chart/FcTextFit.h"
#include "chart/FcTypes.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QPainter;
class QSvgRenderer;

// A line drawn beside the objects from one object to another: out of the
// side of From that faces LaneX, along the lane (a vertical run at LaneX)
// and into the same side of To, ending in an arrowhead at To's edge.
// Without To it is a stub: a short line out of From's right side that ends
// in a bar. Routes are painted over the connections, follow their objects
// wherever these move and are all dropped when an object they touch is
// removed; their owner sets them again after a change.
// The corners of a route, two (a stub) or four, without a heap.
struct TFcRoutePath {
    std::array<TFcPoint, 4> Points{};
    std::size_t Count = 0;

    std::size_t size() const { return Count; }
    const TFcPoint& operator[](std::size_t i) const { return Points[i]; }
    const TFcPoint& front() const { return Points[0]; }
    const TFcPoint& back() const { return Points[Count - 1]; }
    const TFcPoint* begin() const { return Points.data(); }
    const TFcPoint* end() const { return Points.data() + Count; }
};

struct TFcRoute {
    TFcObject* From = nullptr;
    TFcObject* To = nullptr;
    int32_t LaneX = 0;
    uint8_t Width = 1;
    TColor Color = clBlack;
    // Beside the line where it leaves From.
    QString StartText;
    // Under From, beside the place right below it where the column goes on
    // (a spot's marker).
    QString BelowText;
};

class TFcCanvas {
public:
    using TFcAllowEvent = std::function<void(TFcCanvas* sender, TFcItem* item, bool& allow)>;
    using TNotifyEvent = std::function<void(TFcCanvas* sender)>;

    TFcCanvas();
    virtual ~TFcCanvas();
    TFcCanvas(const TFcCanvas&) = delete;
    TFcCanvas& operator=(const TFcCanvas&) = delete;

    TColor Color() const { return ColorValue; }
    void SetColor(TColor color);
    const TFcFont& Font() const { return FontValue; }
    // Items whose ParentFont is still true follow.
    void SetFont(const TFcFont& font);
    const QList<QPixmap>& Images() const { return ImageList; }
    void SetImages(const QList<QPixmap>& images);
    // Drawings for the images by index (an SVG file each): drawn in the
    // image's place at every zoom and into pictures as lines, not pixels.
    void SetImageDrawings(const QStringList& svgPaths);
    TFcOptions Options() const { return OptionsValue; }
    void SetOptions(TFcOptions options) { OptionsValue = options; }

    // A new object on top of all others, every other property at its default.
    TFcObject* AddObject();
    TFcObject* AddObject(int32_t left, int32_t top, uint16_t width, uint16_t height, uint8_t shape);
    // Destroys the object together with the connections that end at it.
    void RemoveObject(TFcObject* object);
    TFcConnection* AddConnection(TFcObject* source, TFcObject* destination, uint8_t sourcePoint,
                                 uint8_t destinationPoint);
    void RemoveConnection(TFcConnection* connection);

    // A new band at offset; its number, never 0.
    int NewBand(int32_t offset = 0);
    // Gives the band's number back for reuse; no object may still be in it.
    void FreeBand(int band);
    int32_t BandOffset(int band) const { return Bands[size_t(band)].Y; }
    // How far right the band stands (an indent of all it holds).
    int32_t BandLeft(int band) const { return Bands[size_t(band)].X; }
    // Moves every object of the band, and the lines between them, by dy.
    void ShiftBand(int band, int32_t dy);
    // Moves every object of the band, and the lines between them, right by
    // dx (left for a negative dx).
    void ShiftBandSideways(int band, int32_t dx);
    // Puts the object in another band where it stands: its bounds do not change.
    void SetObjectBand(TFcObject* object, int band);

    // Replaces every route. The objects must be this canvas's.
    void SetRoutes(std::vector<TFcRoute> routes);
    void ClearRoutes();
    const std::vector<TFcRoute>& Routes() const { return RouteList; }
    // The corners of a route as painted, from its start at From's edge to
    // the arrow's tip at To's edge (a stub: its two ends).
    static TFcRoutePath RoutePoints(const TFcRoute& route);
    static constexpr int32_t RouteStubLength = 14;
    // What a route covers with its arrowhead and texts.
    static TFcRect RouteBox(const TFcRoute& route);
    // On screen a route from a selected object is painted in this colour,
    // and the object it reaches framed in it.
    static constexpr TColor RouteHighlightColor = 0x0060E0; // orange

    int ObjectCount() const { return ObjectStore.Count(); }
    int ConnectionCount() const { return ConnectionStore.Count(); }
    // In creation order, which is also the painting order.
    std::vector<TFcObject*> Objects() const;
    std::vector<TFcConnection*> Connections() const;

    // The selected object when exactly one object and no connection is selected.
    TFcObject* Selection() const;
    void SetSelection(TFcItem* item);
    // Selects exactly these objects (each still asked through OnSelection),
    // whatever the multi-select option says: a range of blocks.
    void SelectObjects(const std::vector<TFcObject*>& objects);
    const std::vector<TFcObject*>& SelectedObjectList() const { return SelectedObjects; }
    int SelectionCount() const { return int(SelectedObjects.size()); }
    const std::vector<TFcConnection*>& SelectedConnections() const { return SelectedLines; }

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return UpdateCounter; }

    // The item a left press at p (content coordinates) goes to, or none.
    TFcItem* ItemAt(TFcPoint p) const;
    // Union of every object rectangle and every line's bounding box.
    TFcRect ScrollExtent();
    // Makes the object visible; a view also scrolls it into sight.
    virtual void ScrollIntoView(TFcObject* object);

    // Paints the part of the content that lies in area (content coordinates).
    // A picture (export, print, clipboard) leaves out the selection, the
    // check's marks and a drop target: only the chart itself. A page (a
    // worksheet on paper) is a picture without the canvas's colour behind
    // it and without the objects that are not on pages (OnPages), whose
    // lines are joined straight across their place.
    enum class TPaintFor { Screen, Picture, Page };
    // The objects and lines by row, for painting many areas of the canvas
    // while it does not change (a picture's pages): each area then costs
    // what lies in it, not the whole chart. Stale after any change.
    struct TPaintIndex {
        TFcRowIndex Objects;
        TFcRowIndex Lines;
    };
    TPaintIndex MakePaintIndex() const;
    // With an index the canvas has not changed since, only the items in
    // the area's rows are looked at; they paint the same either way.
    void PaintContent(QPainter& painter, const TFcRect& area,
                      TPaintFor purpose = TPaintFor::Screen,
                      const TPaintIndex* index = nullptr) const;
    // How the object's text is set in its box (FcFitText), above the detail
    // strip if it has one.
    static TFcTextFit FitObjectText(const TFcObject& object);
    // How its detail text is set in the strip: FcDetailPixelSize, not bold.
    static TFcTextFit FitObjectDetail(const TFcObject& object);
    static QFont DetailFont(const TFcObject& object);
    // The whole text (and detail) of the object at p when its box shows
    // either cut; else empty.
    QString ToolTipAt(TFcPoint p) const;

    TFcAllowEvent OnSelection;
    // The selection changed; called once the event that changed it is done,
    // once however many items it took or dropped.
    TNotifyEvent OnSelectionChanged;

    // A small round mark at an object's top right corner, in color: what a
    // check found on a block. An object has one mark at most.
    void SetObjectMark(TFcObject* object, TColor color);
    void ClearObjectMark(TFcObject* object);
    void ClearObjectMarks();
    std::optional<TColor> ObjectMark(const TFcObject* object) const;

    // A breakpoint: a red dot in the margin left of an object, on screen
    // only, with its hit count written in it when that is above 1. A count
    // of 0 takes the dot away.
    void SetObjectBreakpoint(TFcObject* object, std::uint64_t hitCount);
    std::uint64_t ObjectBreakpoint(const TFcObject* object) const;
    void ClearObjectBreakpoints();
    // Where the dot of an object with these bounds is drawn.
    static TFcRect BreakpointDotRect(const TFcBounds& bounds, std::uint64_t hitCount);

    // The object drawn as a drop's target while a drag is over the chart.
    TFcObject* DropTarget() const { return DropTargetObject; }
    void SetDropTarget(TFcObject* object);

protected:
    // The view's side. The content in rect (content coordinates) changed and
    // is to be painted again; called outside update locks only.
    virtual void RepaintArea(const TFcRect&) {}
    // Everything the view shows is to be painted again.
    virtual void RepaintView() {}
    // The extent changed: the view's scroll ranges follow.
    virtual void ExtentResized() {}
    // The object is about to go: a view drops every pointer it keeps to it.
    virtual void ObjectRemoving(TFcObject*) {}
    // The frame around a drop target.
    virtual QColor DropTargetColor() const;

    // The extent as last measured, without measuring again.
    const TFcRect& CurrentExtent() const { return Extent; }
    // Measures the extent again now if a move may have shrunk it.
    void FlushExtent();
    void ClearSelection();
    // Selects the item if OnSelection and the options allow it.
    void Offer(TFcItem* item);

private:
    friend class TFcItem;
    friend class TFcObject;
    friend class TFcConnection;

    TFcObject* NewObject(const TFcBounds& bounds, uint8_t shape);
    void Invalidate(const TFcRect& contentRect);
    void InvalidateView();
    void ObjectChanged(TFcObject* object);
    void ObjectBoundsChanged(TFcObject* object, const TFcBounds& old);
    void ConnectionChanged(TFcConnection* connection);
    void ExtentChanged(const TFcRect& oldRect, const TFcRect& newRect);
    void MarkExtentDirty();
    void RecomputeExtent();

    void SelectionChanged();
    void Deselect(TFcItem* item);

    void PaintObject(QPainter& painter, const TFcObject& object) const;
    // The inner area less the detail strip: where the text and picture go.
    static TFcRect CaptionArea(const TFcObject& object);
    static QRect TextBox(const TFcObject& object, const TFcRect& area);
    // Where a line's entry lies on the canvas.
    void PlaceConnection(TFcConnection* connection);

    // The receiver of the canvas's queued notices: they are dropped with it.
    QObject Notices;

    TColor ColorValue = clWhite;
    TFcFont FontValue;
    QList<QPixmap> ImageList;
    std::vector<std::shared_ptr<QSvgRenderer>> ImageDrawings;
    TFcOptions OptionsValue = fcoCanDrag | fcoCanSelect;

    TFcItemStore<TFcObject> ObjectStore;
    TFcItemStore<TFcConnection> ConnectionStore;
    std::vector<TFcObject*> SelectedObjects;
    std::vector<TFcConnection*> SelectedLines;

    TFcObject* DropTargetObject = nullptr;

    std::vector<TFcRoute> RouteList;
    // The union of the routes' boxes when they were set.
    TFcRect RoutesExtent;
    void PaintRoutes(QPainter& painter, const TFcRect& area, bool screen) const;
    // Forgets the routes, the objects' counts of them with them.
    void DropRouteEnds();

    std::unordered_map<const TFcObject*, TColor> Marks;
    std::unordered_map<const TFcObject*, std::uint64_t> BreakDots;
    // What to paint again when the object at rect changes: its selection
    // marks and its breakpoint's dot.
    TFcRect RepaintRectOf(const TFcObject* object, const TFcRect& rect) const;
    bool SelectionNoticeQueued = false;

    int UpdateCounter = 0;
    bool RepaintPending = false;

    // Offsets (right, down) by band number; numbers given back wait in
    // FreeBands.
    std::vector<TFcPoint> Bands{TFcPoint{0, 0}};
    // After a band moved: the lines from it to another band follow, the
    // view repaints and the extent is measured again.
    void BandMoved(int band);
    std::vector<int> FreeBands;
    // Lines whose two objects are in different bands: they follow by hand.
    int CrossingLines = 0;

    TFcRect Extent;
    bool ExtentDirty = false;
    bool ExtentRecomputeQueued = false;
    bool Destroying = false;
};
