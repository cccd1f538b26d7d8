/*
 * Implements the integer geometry declared in the header, including rectangle union, the sixteen
 * points around an object, the body area used for hit tests, line hit tests, selection marks and
 * scroll offsets. Functions taking TFcBounds treat L + W - 1 and T + H - 1 as the last column and
 * row, while every TFcRect they return is half-open. The functions share no state. The elbow test
 * reuses FcElbowPoints and FcSegmentHit, so an elbow is hit exactly where it is drawn.
 */
#include "chart/FcGeometry.h"

#include <algorithm>
#include <cstdlib>

// Empty rectangles are skipped, so a default TFcRect can start a fold such as TFcItemStore::Union
// without pulling the result out to the origin.
TFcRect TFcRect::United(const TFcRect& r) const {
    if (r.IsEmpty())
        return *this;
    if (IsEmpty())
        return r;
    return {std::min(Left, r.Left), std::min(Top, r.Top), std::max(Right, r.Right),
            std::max(Bottom, r.Bottom)};
}

TFcPoint FcConnectionPoint(const TFcBounds& b, int n) {
    const int32_t l = b.Left, t = b.Top, w = b.Width, h = b.Height;
    const int32_t r = l + w - 1, bt = t + h - 1;
    // The double modulo maps any n into 0..15, negative n included: n = -1 gives ((-1 % 16) + 16)
    // % 16 = 15, which the default case serves.
    switch (((n % FcConnectionPointCount) + FcConnectionPointCount) % FcConnectionPointCount) {
    case 0:
        return {l, t};
    case 1:
        return {l + w / 4, t};
    case 2:
        return {l + w / 2, t};
    case 3:
        // Writing l + w - w / 4 mirrors point 1 exactly across the box: for w = 90, point 1 is l +
        // 22 and point 3 is l + 68, where 3 * w / 4 would give l + 67.
        return {l + w - w / 4, t};
    case 4:
        return {r, t};
    case 5:
        return {r, t + h / 4};
    case 6:
        return {r, t + h / 2};
    case 7:
        return {r, t + h - h / 4};
    case 8:
        return {r, bt};
    case 9:
        return {l + w - w / 4, bt};
    case 10:
        return {l + w / 2, bt};
    case 11:
        return {l + w / 4, bt};
    case 12:
        return {l, bt};
    case 13:
        return {l, t + h - h / 4};
    case 14:
        return {l, t + h / 2};
    default:
        return {l, t + h / 4};
    }
}

TFcRect FcInnerRect(const TFcBounds& b, int outlineWidth) {
    return {b.Left + outlineWidth, b.Top + outlineWidth, b.Left + b.Width - 1 - outlineWidth,
            b.Top + b.Height - 1 - outlineWidth};
}

namespace {

int32_t AlignIn(int32_t start, int32_t space, int32_t size, int align) {
    switch (align) {
    case 1:
        // Centring rounds toward zero. For space 87 and size 16, the result is start + 35.
        return start + (space - size) / 2;
    case 2:
        return start + space - size;
    default:
        return start;
    }
}

} // namespace

std::optional<TFcPoint> FcPicturePlace(const TFcRect& inner, int picWidth, int picHeight,
                                       int hAlign, int vAlign) {
    if (inner.Width() < picWidth || inner.Height() < picHeight)
        return std::nullopt;
    return TFcPoint{AlignIn(inner.Left, inner.Width(), picWidth, hAlign),
                    AlignIn(inner.Top, inner.Height(), picHeight, vAlign)};
}

bool FcBodyContains(const TFcBounds& b, int shape, int edgeKind, int outlineWidth, TFcPoint p) {
    // The ring is what the outline takes from the body: one pixel for shape 0 and for an edged
    // rectangle, otherwise the outline width. The body's right and bottom are exclusive, so with a
    // ring of 1 the last column L + W - 1 falls outside.
    const int ring = (shape == 0 || (shape == 1 && edgeKind != 0)) ? 1 : outlineWidth;
    const TFcRect body{b.Left + ring, b.Top + ring, b.Left + b.Width - ring,
                       b.Top + b.Height - ring};
    if (!body.Contains(p))
        return false;
    if (shape != 3)
        return true;
    // Rounded rectangle: corner ellipses W/2 wide and H/2 high, shrunk by the ring.
    const double rx = std::max(0.0, b.Width / 4.0 - ring);
    const double ry = std::max(0.0, b.Height / 4.0 - ring);
    if (rx <= 0 || ry <= 0)
        return true;
    // The pixel's centre is tested. Only a point in a corner square reaches the ellipse test; one
    // beside or between the straight edges returns early. For a 40 x 40 box with a ring of 1, rx =
    // ry = 9, and pixel (1, 1) gives dx = dy = -8.5 / 9, whose squares sum to about 1.78, so it
    // misses.
    const double px = p.X + 0.5, py = p.Y + 0.5;
    double cx, cy;
    if (px < body.Left + rx)
        cx = body.Left + rx;
    else if (px > body.Right - rx)
        cx = body.Right - rx;
    else
        return true;
    if (py < body.Top + ry)
        cy = body.Top + ry;
    else if (py > body.Bottom - ry)
        cy = body.Bottom - ry;
    else
        return true;
    const double dx = (px - cx) / rx, dy = (py - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

bool FcSegmentHit(TFcPoint a, TFcPoint b, TFcPoint p, int tolerance) {
    const double ax = a.X, ay = a.Y, bx = b.X, by = b.Y, px = p.X, py = p.Y;
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    // t is p's projection onto a-b, clamped so the nearest point stays on the segment. A
    // zero-length segment measures from a alone and never divides by zero. Squared distances are
    // compared, with the tolerance squared in double.
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double qx = ax + t * dx - px, qy = ay + t * dy - py;
    return qx * qx + qy * qy <= double(tolerance) * tolerance;
}

TFcRect FcSegmentBounds(TFcPoint a, TFcPoint b) {
    // The + 1 takes in the end pixel: a = (5, 2) and b = (5, 9) give {5, 2, 6, 10}.
    return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X) + 1, std::max(a.Y, b.Y) + 1};
}

std::array<TFcPoint, 4> FcElbowPoints(TFcPoint a, TFcPoint b) {
    // Integer division rounds the turn toward a. For a.Y = 0 and b.Y = 7 it falls at 3.
    const int32_t middle = a.Y + (b.Y - a.Y) / 2;
    return {a, TFcPoint{a.X, middle}, TFcPoint{b.X, middle}, b};
}

bool FcElbowHit(TFcPoint a, TFcPoint b, TFcPoint p, int tolerance) {
    const std::array<TFcPoint, 4> corners = FcElbowPoints(a, b);
    for (size_t i = 0; i + 1 < corners.size(); ++i)
        if (FcSegmentHit(corners[i], corners[i + 1], p, tolerance))
            return true;
    return false;
}

std::array<TFcPoint, 8> FcSelectionMarkCentres(const TFcBounds& b) {
    const int32_t l = b.Left, t = b.Top, r = b.Left + b.Width - 1, bt = b.Top + b.Height - 1;
    const int32_t mx = b.Left + b.Width / 2, my = b.Top + b.Height / 2;
    return {TFcPoint{l, t}, {mx, t}, {r, t}, {r, my}, {r, bt}, {mx, bt}, {l, bt}, {l, my}};
}

std::optional<TFcPoint> FcScrollIntoView(const TFcRect& rect, const TFcRect& inner, int clientWidth,
                                         int clientHeight, TFcPoint offset) {
    // For a 50-pixel-wide rect with left 100 in a client 120 wide, newLeft = 100 + 120 - 150 = 70,
    // and offset.X grows by 30. Clamping at 0 afterwards lets the left edge win when both edges
    // cannot show.
    const TFcRect r = (rect.Width() > clientWidth || rect.Height() > clientHeight) ? inner : rect;
    int32_t newLeft = r.Left;
    if (r.Right > clientWidth)
        newLeft += clientWidth - r.Right;
    if (newLeft < 0)
        newLeft = 0;
    int32_t newTop = r.Top;
    if (r.Bottom > clientHeight)
        newTop += clientHeight - r.Bottom;
    if (newTop < 0)
        newTop = 0;
    if (newLeft == r.Left && newTop == r.Top)
        return std::nullopt;
    return TFcPoint{offset.X + (r.Left - newLeft), offset.Y + (r.Top - newTop)};
}
