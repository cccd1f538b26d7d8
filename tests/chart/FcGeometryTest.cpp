/*
 * Tests for the chart's geometry helpers: connection points, picture placement, body and line hit
 * tests, rectangle union, selection marks, scroll-into-view, and the row index used to find
 * objects in an area. A TFcBounds is given as left, top, width and height. Its points land on the
 * last pixel inside, so a width of 90 starting at 70 ends at x 159. A TFcRect is given as left,
 * top, right and bottom, with right and bottom one past the last pixel.
 */
#include "chart/FcGeometry.h"
#include "chart/FcItemStore.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(FcGeometry, ConnectionPointsOfAStackBox) {
    const TFcBounds b{70, 16, 90, 32};
    // Sixteen points run clockwise from the top-left corner, four per side. The right side is at
    // 70 + 90 − 1 = 159, the bottom at 16 + 32 − 1 = 47, and the top middle (point 2) at 70 + 45 =
    // 115.
    const TFcPoint expected[16] = {{70, 16},  {92, 16},  {115, 16}, {138, 16}, {159, 16}, {159, 24},
                                   {159, 32}, {159, 40}, {159, 47}, {138, 47}, {115, 47}, {92, 47},
                                   {70, 47},  {70, 40},  {70, 32},  {70, 24}};
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(FcConnectionPoint(b, n), expected[n]) << "point " << n;
}

TEST(FcGeometry, MiddlePointsOfBlockAndMarker) {
    struct Case {
        TFcBounds Bounds;
        TFcPoint Top, Bottom;
    } cases[] = {
        {{10, 20, 90, 32}, {55, 20}, {55, 51}},
        {{95, 57, 40, 14}, {115, 57}, {115, 70}},
    };
    for (const auto& c : cases) {
        // Point 2 is the top middle and point 10 the bottom middle. For the second case that gives
        // x = 95 + 40/2 = 115 and y = 57 + 14 − 1 = 70.
        EXPECT_EQ(FcConnectionPoint(c.Bounds, 2), c.Top);
        EXPECT_EQ(FcConnectionPoint(c.Bounds, 10), c.Bottom);
    }
}

TEST(FcGeometry, ZeroSizeObjectPointsFallOneLeftOrAbove) {
    const TFcBounds b{45, 7, 0, 0};
    EXPECT_EQ(FcConnectionPoint(b, 0), (TFcPoint{45, 7}));
    // With zero width and height, "last pixel inside" falls one before the origin: x 44 and y 6.
    EXPECT_EQ(FcConnectionPoint(b, 4), (TFcPoint{44, 7}));
    EXPECT_EQ(FcConnectionPoint(b, 6), (TFcPoint{44, 7}));
    EXPECT_EQ(FcConnectionPoint(b, 8), (TFcPoint{44, 6}));
    EXPECT_EQ(FcConnectionPoint(b, 10), (TFcPoint{45, 6}));
    EXPECT_EQ(FcConnectionPoint(b, 12), (TFcPoint{45, 6}));
}

TEST(FcGeometry, PictureFitsOnlyInsideTheInnerArea) {
    const TFcBounds b{100, 200, 90, 32};
    const TFcRect framed = FcInnerRect(b, 1);
    EXPECT_EQ(framed.Width(), 87);
    EXPECT_EQ(framed.Height(), 29);
    // With a frame of 1 the inner height is 29, too short for a 31-high picture, so no place is
    // returned.
    EXPECT_FALSE(FcPicturePlace(framed, 32, 31, 1, 0));

    const TFcRect bare = FcInnerRect(b, 0);
    EXPECT_EQ(bare.Width(), 89);
    EXPECT_EQ(bare.Height(), 31);
    // Placing a 32-wide picture in the 89-wide area: third argument 1 centres it at 100 + (89 −
    // 32)/2 = 128 (rounded down), 0 puts it at the left (100), and 2 puts it at the right (100 +
    // 89 − 32 = 157). The fourth argument does the same vertically: with 2, a 30-high picture goes
    // to 200 + 31 − 30 = 201.
    EXPECT_EQ(FcPicturePlace(bare, 32, 31, 1, 0), (TFcPoint{128, 200}));
    EXPECT_EQ(FcPicturePlace(bare, 32, 31, 0, 2), (TFcPoint{100, 200}));
    EXPECT_EQ(FcPicturePlace(bare, 32, 30, 2, 2), (TFcPoint{157, 201}));
    EXPECT_EQ(FcPicturePlace(bare, 89, 31, 1, 1), (TFcPoint{100, 200}));
    EXPECT_FALSE(FcPicturePlace(bare, 90, 31, 0, 0));
}

TEST(FcGeometry, BodyExcludesTheOutlineRing) {
    const TFcBounds b{0, 0, 40, 14};
    struct Case {
        int Shape, Edge, Outline;
        TFcPoint P;
        bool Hit;
    } cases[] = {
        {1, 5, 1, {0, 0}, false},   {1, 5, 1, {1, 1}, true},   {1, 5, 3, {1, 1}, true},
        {1, 5, 1, {39, 13}, false}, {1, 5, 1, {38, 12}, true}, {1, 0, 3, {2, 5}, false},
        {1, 0, 3, {3, 5}, true},    {0, 0, 0, {0, 5}, false},  {0, 0, 0, {1, 5}, true},
        {0, 0, 1, {40, 5}, false},  {3, 0, 1, {1, 1}, false},  {3, 0, 1, {20, 7}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FcBodyContains(b, c.Shape, c.Edge, c.Outline, c.P), c.Hit)
            << "shape " << c.Shape << " edge " << c.Edge << " outline " << c.Outline << " at "
            << c.P.X << "," << c.P.Y;
}

TEST(FcGeometry, SegmentHitAndBounds) {
    const TFcPoint a{45, -1}, b{45, 9};
    // With tolerance 1, a point one pixel from the line hits and a point two pixels away misses.
    // That includes (45, 11), two below the end at 9.
    EXPECT_TRUE(FcSegmentHit(a, b, {45, 4}, 1));
    EXPECT_TRUE(FcSegmentHit(a, b, {46, 4}, 1));
    EXPECT_FALSE(FcSegmentHit(a, b, {47, 4}, 1));
    EXPECT_FALSE(FcSegmentHit(a, b, {45, 11}, 1));
    // A zero-length segment still hits its own point.
    EXPECT_TRUE(FcSegmentHit({3, 3}, {3, 3}, {3, 3}, 1));
    // The order of the ends does not matter, and right and bottom come out one past the extreme
    // pixels: 45 + 1 and 9 + 1.
    EXPECT_EQ(FcSegmentBounds(b, a), (TFcRect{45, -1, 46, 10}));
}

TEST(FcGeometry, ElbowLineTurnsHalfWayAndIsHitOnlyOnItsThreeLegs) {
    // A spot's upper line from a block's bottom middle to an indented marker.
    const TFcPoint a{115, 79};
    const TFcPoint b{131, 89};
    const auto corners = FcElbowPoints(a, b);
    // The turn is half way down: 79 + (89 − 79)/2 = 84.
    EXPECT_EQ(corners[1], (TFcPoint{115, 84}));
    EXPECT_EQ(corners[2], (TFcPoint{131, 84}));
    EXPECT_EQ(corners[3], b);
    EXPECT_TRUE(FcElbowHit(a, b, {115, 81}, 1));
    EXPECT_TRUE(FcElbowHit(a, b, {123, 85}, 1));
    EXPECT_TRUE(FcElbowHit(a, b, {131, 87}, 1));
    // The straight line between the ends is no part of it.
    EXPECT_FALSE(FcElbowHit(a, b, {123, 84 + 4}, 1));
    EXPECT_FALSE(FcElbowHit(a, b, {119, 81}, 1));
    for (const TFcPoint& c : corners)
        EXPECT_TRUE(FcSegmentBounds(a, b).Contains(c));
    // Upwards, and in one column, where it is the plain segment.
    EXPECT_EQ(FcElbowPoints({10, 40}, {30, 20})[1], (TFcPoint{10, 30}));
    EXPECT_TRUE(FcElbowHit({115, 47}, {115, 57}, {115, 52}, 0));
}

TEST(FcGeometry, UnionIgnoresEmptyRectangles) {
    const TFcRect r{1, 2, 3, 4};
    EXPECT_EQ(r.United({}), r);
    EXPECT_EQ(TFcRect{}.United(r), r);
    // A zero-width rectangle counts as empty and changes nothing; a rectangle with positive size
    // extends the union.
    EXPECT_EQ(r.United({10, 0, 10, 50}), r);
    EXPECT_EQ(r.United({-5, 3, 0, 9}), (TFcRect{-5, 2, 3, 9}));
}

TEST(FcGeometry, SelectionMarksSitOnCornersAndMiddles) {
    const auto m = FcSelectionMarkCentres({70, 80, 90, 32});
    // Eight marks run clockwise from the top-left: the corners and side middles, with x 115 = 70 +
    // 45 and y 96 = 80 + 16.
    const TFcPoint expected[8] = {{70, 80},   {115, 80},  {159, 80}, {159, 96},
                                  {159, 111}, {115, 111}, {70, 111}, {70, 96}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(m[size_t(i)], expected[i]) << i;
}

TEST(FcGeometry, ScrollIntoView) {
    // The current offset is 100 and the client area is 280 × 400. The result is the new offset.
    // For example, a bottom at 532 gives 532 − 400 + 100 = 232, a top at −60 gives −60 + 100 = 40,
    // and an inner top at 51 gives 151.
    const TFcPoint offset{0, 100};
    // Already visible: no scrolling.
    EXPECT_FALSE(FcScrollIntoView({10, 10, 100, 42}, {11, 11, 98, 40}, 280, 400, offset));
    // Below the client area: scrolled up so that its bottom is the last row.
    EXPECT_EQ(FcScrollIntoView({70, 500, 160, 532}, {71, 501, 158, 530}, 280, 400, offset),
              (TFcPoint{0, 232}));
    // Above it: its top comes to row 0.
    EXPECT_EQ(FcScrollIntoView({70, -60, 160, -28}, {71, -59, 158, -30}, 280, 400, offset),
              (TFcPoint{0, 40}));
    // Taller than the client area: the inner rectangle decides, and its top wins.
    EXPECT_EQ(FcScrollIntoView({0, 50, 10, 500}, {1, 51, 8, 498}, 280, 400, offset),
              (TFcPoint{0, 151}));
}

// The pages of a picture find their objects by row: exactly the ones a
// look at every object finds, in creation order, with tall objects, empty
// ones and areas above, across and below everything.
TEST(FcRowIndex, FindsWhatAFullScanFindsInCreationOrder) {
    // A fixed seed makes every run draw the same rectangles and areas, so a failure can be
    // reproduced.
    std::mt19937 random(7);
    const auto draw = [&](int from, int to) {
        return std::uniform_int_distribution<int32_t>(from, to)(random);
    };
    std::vector<TFcRowIndex::TRow> rows;
    for (std::size_t slot = 0; slot < 2000; ++slot) {
        const int32_t top = draw(-100, 20000), left = draw(0, 300);
        // One in fifty reaches far down; one in twenty is empty.
        const int32_t height = slot % 20 == 0 ? 0 : (slot % 50 == 1 ? draw(1000, 8000) : draw(1, 60));
        rows.push_back({{left, top, left + draw(0, 90), top + height}, slot});
    }
    const TFcRowIndex index(rows);
    std::vector<std::size_t> found;
    for (int k = 0; k < 500; ++k) {
        const int32_t top = draw(-500, 21000);
        const TFcRect area{draw(-50, 200), top, draw(200, 400), top + draw(0, 1500)};
        std::vector<std::size_t> want;
        for (const TFcRowIndex::TRow& row : rows)
            if (row.Rect.Intersects(area))
                want.push_back(row.Slot);
        // The index must return exactly the slots a full scan finds, in creation order.
        index.Find(area, found);
        ASSERT_EQ(found, want) << "area " << area.Left << "," << area.Top << " to " << area.Right
                               << "," << area.Bottom;
    }
}

} // namespace
