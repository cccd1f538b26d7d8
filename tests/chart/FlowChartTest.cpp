/*
 * Tests of the flow chart canvas, driven through a real widget. Objects and connections are made
 * with AddObject and AddConnection, selection goes through SetSelection and the OnSelection
 * callback, and clicks go through the viewport. Pixels are checked by painting a content rectangle
 * into an image with PaintContent. Other tests cover bands that shift groups of objects, nested
 * update locks that hold back repaints and extent updates, caption fitting with elision and
 * tooltips, and breakpoint dots drawn only on screen. Each test builds its own objects on the
 * fixture's 300×400 chart, so no test depends on another's leftovers.
 */
#include "chart/FlowChart.h"

#include "chart/SeqPanel.h"

#include "TestApp.h"
#include "tests/support/ToolTipProbe.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Counts the paint events that reach a widget.
class TPaintCounter : public QObject {
public:
    // Paint events counted since the filter was installed; only the update-lock test reads it, and
    // it installs the filter after pending paints are drained.
    int Count = 0;
    // Installed on the viewport, because that is where a scroll area receives its paint events.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++Count;
        // Returning false passes the event on, so counting never stops a repaint.
        return false;
    }
};

// Every test gets a fresh chart sized 300×400 on a sky-blue canvas, with helpers that paint in
// content coordinates and click in content coordinates.
class FlowChartTest : public ::testing::Test {
protected:
    TTestAppGuard Guard;
    void SetUp() override {
        TestApp();
        // The viewport height that follows from this size is what the scroll tests use to work out
        // their expected offsets and scroll-bar maxima.
        Chart.resize(300, 400);
        // New objects take this colour as their fill, and rendered background pixels are compared
        // against it.
        Chart.SetColor(clSkyBlue);
    }

    // Renders the content area (content coordinates) the way a repaint does.
    QImage Render(const TFcRect& area) {
        QImage image(area.Width(), area.Height(), QImage::Format_RGB32);
        QPainter painter(&image);
        // Shifting by the area's top left makes image pixel (0,0) the area's corner. For example,
        // Render({0,180,40,215}) puts content row 195 at image row 15.
        painter.translate(-area.Left, -area.Top);
        Chart.PaintContent(painter, area);
        return image;
    }

    void Press(TFcPoint p, Qt::KeyboardModifiers modifiers = {}) {
        // Content points are turned into viewport points by subtracting the scroll offset, so
        // presses still land on the right object after the chart has scrolled.
        const TFcPoint o = Chart.ScrollOffset();
        QTest::mouseClick(Chart.viewport(), Qt::LeftButton, modifiers,
                          QPoint(p.X - o.X, p.Y - o.Y));
    }

    TFlowChart Chart;
};

TEST_F(FlowChartTest, NewObjectTakesDefaultsAndTheCanvasColour) {
    // The arguments are left, top, width, height and shape, as the Bounds and Shape checks below
    // confirm.
    TFcObject* o = Chart.AddObject(5, 6, 90, 32, 1);
    EXPECT_EQ(o->Bounds(), (TFcBounds{5, 6, 90, 32}));
    EXPECT_EQ(o->Shape(), 1);
    EXPECT_EQ(o->FillColor(), clSkyBlue);
    EXPECT_EQ(o->OutlineColor(), clBlack);
    EXPECT_EQ(o->OutlineWidth(), 1);
    EXPECT_EQ(o->EdgeKind(), 0);
    EXPECT_EQ(o->EdgeSides(), 15);
    EXPECT_EQ(o->ImageIndex(), -1);
    EXPECT_TRUE(o->Visible());
    EXPECT_EQ(o->TagCode, 0);
    EXPECT_TRUE(o->DataText.empty());
    EXPECT_TRUE(o->ParentFont());
    EXPECT_FALSE(o->Selected());

    // With no arguments the object has zero bounds and shape 0, and it is still appended at the
    // end of the object list.
    TFcObject* bare = Chart.AddObject();
    EXPECT_EQ(bare->Bounds(), (TFcBounds{0, 0, 0, 0}));
    EXPECT_EQ(bare->Shape(), 0);
    EXPECT_EQ(Chart.Objects().back(), bare);
}

TEST_F(FlowChartTest, ItemFontFollowsTheCanvasUntilItIsSet) {
    TFcObject* follower = Chart.AddObject(0, 0, 10, 10, 1);
    TFcObject* own = Chart.AddObject(0, 0, 10, 10, 1);
    TFcFont font = own->Font();
    font.Height = -16;
    // Setting its own font clears ParentFont, so the canvas font change below no longer reaches
    // this object.
    own->SetFont(font);
    EXPECT_FALSE(own->ParentFont());

    TFcFont canvasFont = Chart.Font();
    canvasFont.Name = QStringLiteral("Serif");
    Chart.SetFont(canvasFont);
    EXPECT_EQ(follower->Font(), canvasFont);
    EXPECT_EQ(own->Font().Height, -16);
    EXPECT_NE(own->Font().Name, canvasFont.Name);
}

TEST_F(FlowChartTest, ConnectionsFollowTheirObjects) {
    // A zero-size object works as a point for one end of the line.
    TFcObject* a = Chart.AddObject(45, -1, 0, 0, 0);
    TFcObject* m = Chart.AddObject(25, 9, 40, 14, 1);
    TFcConnection* c = Chart.AddConnection(a, m, 0, 2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->FirstEnd(), (TFcPoint{45, -1}));
    // The end at m lands at its top middle: 25 + 40/2 = 45, at top 9.
    EXPECT_EQ(c->LastEnd(), (TFcPoint{45, 9}));
    EXPECT_EQ(a->Connections().size(), 1u);
    EXPECT_EQ(m->Connections().size(), 1u);

    m->SetBounds(95, 57, 40, 14);
    // After the move the end follows: 95 + 40/2 = 115, at the new top 57.
    EXPECT_EQ(c->LastEnd(), (TFcPoint{115, 57}));
    a->SetTop(47);
    EXPECT_EQ(c->FirstEnd(), (TFcPoint{45, 47}));
    // A missing end object gives no connection at all.
    EXPECT_EQ(Chart.AddConnection(a, nullptr, 0, 0), nullptr);
}

TEST_F(FlowChartTest, RemovingAnObjectTakesItsConnectionsAndMemberships) {
    TFcObject* a = Chart.AddObject(0, 0, 10, 10, 1);
    TFcObject* b = Chart.AddObject(0, 20, 10, 10, 1);
    TFcObject* c = Chart.AddObject(0, 40, 10, 10, 1);
    Chart.AddConnection(a, b, 10, 2);
    Chart.AddConnection(b, c, 10, 2);
    a->AttachObject(b);
    a->AttachObject(c);
    // Connections, attachments and selection all involve b, so one removal can be checked for
    // clearing all three.
    Chart.SetSelection(b);

    Chart.RemoveObject(b);
    EXPECT_EQ(Chart.ObjectCount(), 2);
    EXPECT_EQ(Chart.ConnectionCount(), 0);
    EXPECT_TRUE(a->Connections().empty());
    EXPECT_TRUE(c->Connections().empty());
    EXPECT_EQ(a->AttachedCount(), 1);
    // With b gone, c moves up to index 0 of a's attachments.
    EXPECT_EQ(a->Attached(0), c);
    EXPECT_EQ(Chart.Selection(), nullptr);
    EXPECT_EQ(Chart.SelectionCount(), 0);
}

TEST_F(FlowChartTest, AttachingIgnoresRepeatsSelfNoneAndCycles) {
    TFcObject* cell = Chart.AddObject();
    TFcObject* marker = Chart.AddObject();
    TFcObject* inner = Chart.AddObject();
    cell->AttachObject(marker);
    cell->AttachObject(marker);
    cell->AttachObject(cell);
    cell->AttachObject(nullptr);
    marker->AttachObject(inner);
    // cell can already reach inner through marker, so this attach is ignored, just like the
    // repeat, self and null attaches above.
    cell->AttachObject(inner); // reachable through marker
    inner->AttachObject(cell); // would close a cycle
    EXPECT_EQ(cell->AttachedCount(), 1);
    EXPECT_EQ(cell->Attached(0), marker);
    EXPECT_EQ(cell->Attached(1), nullptr);
    // Indexes outside the range return null instead of failing.
    EXPECT_EQ(cell->Attached(-1), nullptr);
    EXPECT_EQ(marker->AttachedCount(), 1);
    EXPECT_EQ(inner->AttachedCount(), 0);
}

TEST_F(FlowChartTest, SelectionProtocol) {
    TFcObject* a = Chart.AddObject(0, 0, 10, 10, 1);
    TFcObject* b = Chart.AddObject(0, 20, 10, 10, 1);
    int asked = 0;
    TFcObject* refused = nullptr;
    // The callback receives allow already set to true and refuses an offer by setting it to false.
    Chart.OnSelection = [&](TFcCanvas* sender, TFcItem* item, bool& allow) {
        EXPECT_EQ(sender, static_cast<TFcCanvas*>(&Chart));
        EXPECT_TRUE(allow);
        ++asked;
        if (item == refused)
            allow = false;
    };

    Chart.SetSelection(a);
    EXPECT_EQ(Chart.Selection(), a);
    EXPECT_TRUE(a->Selected());
    EXPECT_EQ(asked, 1);

    Chart.SetSelection(a);
    // Selecting the current single selection again does not call the callback.
    EXPECT_EQ(asked, 1) << "the single selection is not offered again";

    refused = b;
    Chart.SetSelection(b);
    EXPECT_EQ(asked, 2);
    // The old selection is cleared before the offer is made, so a refusal leaves nothing selected.
    EXPECT_EQ(Chart.Selection(), nullptr) << "a refused offer still clears the old selection";
    EXPECT_FALSE(a->Selected());
    EXPECT_FALSE(b->Selected());

    Chart.SetSelection(a);
    Chart.SetSelection(nullptr);
    EXPECT_EQ(Chart.SelectionCount(), 0);
}

TEST_F(FlowChartTest, SelectedConnectionIsNoObjectSelection) {
    TFcObject* a = Chart.AddObject(0, 0, 10, 10, 1);
    TFcObject* b = Chart.AddObject(0, 20, 10, 10, 1);
    TFcConnection* c = Chart.AddConnection(a, b, 10, 2);
    // A connection can be marked selected while Selection() reports only objects.
    Chart.SetSelection(c);
    EXPECT_TRUE(c->Selected());
    EXPECT_EQ(Chart.Selection(), nullptr);
    Chart.SetSelection(nullptr);
    EXPECT_FALSE(c->Selected());
    EXPECT_TRUE(Chart.SelectedConnections().empty());
}

TEST_F(FlowChartTest, PressesHitTopmostBodiesAndLinesFirst) {
    Chart.show();
    TFcObject* cell = Chart.AddObject(70, 48, 90, 32, 0);
    TFcObject* marker = Chart.AddObject(95, 57, 40, 14, 1);
    marker->SetEdgeKind(5);
    TFcObject* above = Chart.AddObject(70, 16, 90, 32, 3);
    TFcObject* anchor = Chart.AddObject(115, 47, 0, 0, 0);
    // Layout: marker lies inside cell, above covers rows 16 to 48 directly over the cell, and the
    // line runs down at x 115 from the anchor at row 47 to marker's top at row 57.
    TFcConnection* line = Chart.AddConnection(anchor, marker, 0, 2);

    // (100,64) is inside both cell and marker; marker was added later and is hit first.
    Press({100, 64});
    EXPECT_EQ(Chart.Selection(), marker) << "the marker lies above the cell";
    Press({100, 64});
    EXPECT_EQ(Chart.Selection(), marker) << "a press on the selection changes nothing";
    Press({80, 75});
    EXPECT_EQ(Chart.Selection(), cell);
    Press({10, 10});
    EXPECT_EQ(Chart.Selection(), cell) << "empty canvas changes nothing";
    // (70,16) is above's top-left corner, which is outside its rounded body, so the selection
    // stays on cell.
    Press({70, 16});
    EXPECT_EQ(Chart.Selection(), cell) << "the rounded box's outline ring is no body";
    Press({115, 30});
    EXPECT_EQ(Chart.Selection(), above);
    // (115,52) lies on the line between rows 47 and 57 and also over the cell body.
    Press({115, 52});
    EXPECT_TRUE(line->Selected()) << "the line beats the cell body under it";
    EXPECT_EQ(Chart.Selection(), nullptr);

    marker->SetVisible(false);
    Press({100, 64});
    EXPECT_EQ(Chart.Selection(), cell) << "invisible objects are not hit";
    Chart.SetSelection(nullptr);
    // A press with Shift held on the cell's body leaves nothing selected.
    Press({80, 75}, Qt::ShiftModifier);
    EXPECT_EQ(Chart.Selection(), nullptr);
}

TEST_F(FlowChartTest, DoubleClickIsReported) {
    Chart.show();
    int clicks = 0;
    Chart.OnDblClick = [&](TCustomFlowChart* sender) {
        EXPECT_EQ(sender, &Chart);
        ++clicks;
    };
    QTest::mouseDClick(Chart.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    // Only a left-button double click is reported.
    QTest::mouseDClick(Chart.viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
}

TEST_F(FlowChartTest, PaintingOrderPictureFitAndMarks) {
    // A 32×31 picture; its size decides whether it fits each object below.
    QPixmap red(32, 31);
    red.fill(Qt::red);
    Chart.SetImages({red});

    TFcObject* fitted = Chart.AddObject(0, 0, 90, 32, 0);
    // fitted and framed differ only in outline width, and the test expects the picture in fitted
    // but not in framed.
    fitted->SetOutlineWidth(0);
    fitted->SetImageIndex(0);
    fitted->SetImageHAlign(1);
    TFcObject* framed = Chart.AddObject(0, 40, 90, 32, 0);
    framed->SetImageIndex(0);
    framed->SetImageHAlign(1);
    TFcObject* outOfList = Chart.AddObject(0, 80, 90, 32, 0);
    outOfList->SetOutlineWidth(0);
    // Index 5 is outside a list that holds a single picture.
    outOfList->SetImageIndex(5);
    TFcObject* teal = Chart.AddObject(0, 120, 90, 32, 1);
    teal->SetFillColor(clTeal);
    teal->SetEdgeKind(5);
    TFcObject* covering = Chart.AddObject(60, 120, 40, 32, 1);
    covering->SetFillColor(clYellow);
    // Selecting teal adds the black selection marks checked at its corner and bottom middle.
    Chart.SetSelection(teal);

    const QImage image = Render({0, 0, 120, 160});
    const QColor sky = FcToQColor(clSkyBlue);
    EXPECT_EQ(image.pixelColor(28, 0), QColor(Qt::red)) << "centred at the top: L + 28";
    EXPECT_EQ(image.pixelColor(27, 0), sky);
    EXPECT_EQ(image.pixelColor(59, 30), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(45, 55), sky) << "a picture that does not fit is not drawn";
    EXPECT_EQ(image.pixelColor(30, 90), sky) << "an index outside the list draws nothing";
    EXPECT_EQ(image.pixelColor(30, 136), FcToQColor(clTeal));
    EXPECT_EQ(image.pixelColor(70, 136), FcToQColor(clYellow)) << "later objects lie on top";
    EXPECT_EQ(image.pixelColor(1, 121), QColor(Qt::black)) << "selection mark at the corner";
    EXPECT_EQ(image.pixelColor(45, 151), QColor(Qt::black)) << "mark at the bottom middle";
    EXPECT_EQ(image.pixelColor(30, 121), QColor(Qt::white)) << "raised edge: inner light line";
    EXPECT_EQ(image.pixelColor(30, 150), QColor(0xA0, 0xA0, 0xA0)) << "inner dark line";
}

TEST_F(FlowChartTest, LinesArePaintedOverObjects) {
    TFcObject* box = Chart.AddObject(0, 0, 40, 40, 1);
    box->SetFillColor(clYellow);
    TFcObject* a = Chart.AddObject(20, 0, 0, 0, 0);
    TFcObject* b = Chart.AddObject(20, 30, 0, 0, 0);
    // a and b are zero-size points at x 20, so the line runs straight down through the yellow box;
    // x 22 staying yellow shows the line is narrow.
    Chart.AddConnection(a, b, 0, 0);
    const QImage image = Render({0, 0, 40, 40});
    EXPECT_EQ(image.pixelColor(20, 15), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(22, 15), FcToQColor(clYellow));
}

TEST_F(FlowChartTest, DetailTakesAStripAtTheBottomAndLeavesTheRestAsItWas) {
    QPixmap red(32, 31);
    red.fill(Qt::red);
    Chart.SetImages({red});
    // Two blocks alike but for a detail strip that makes one taller.
    const auto block = [this](int32_t top, uint16_t height) {
        // Each block gets a centred picture and caption and white 16-pixel type, so the two blocks
        // differ only by the detail strip.
        TFcObject* o = Chart.AddObject(0, top, 90, height, 1);
        o->SetFillColor(clTeal);
        o->SetEdgeKind(5);
        o->SetImageIndex(0);
        o->SetImageVAlign(1);
        o->SetTextHAlign(1);
        o->SetTextVAlign(1);
        TFcFont font = o->Font();
        font.Color = clWhite;
        font.Height = -16;
        o->SetFont(font);
        o->SetText(u"直行"_s);
        return o;
    };
    const TFcObject* low = block(0, 32);
    TFcObject* tall = block(40, 48);
    tall->SetDetail(u"前进 100"_s);
    // 48 − 16 = 32, so the area above the strip is exactly as tall as the short block.
    tall->SetDetailHeight(16);

    const QImage image = Render({0, 0, 90, 88});
    // The caption sits where it sits in the short block; the picture, which
    // does not fit above the strip, is not drawn in either.
    EXPECT_TRUE(image.copy(0, 0, 90, 29) == image.copy(0, 40, 90, 29));
    // No red anywhere shows that the picture was left out of both blocks.
    for (int y = 0; y < 88; ++y)
        for (int x = 0; x < 90; ++x)
            ASSERT_NE(image.pixelColor(x, y), QColor(Qt::red)) << x << "," << y;
    // The detail is set in the strip, in smaller type than the caption.
    const TFcTextFit detail = TCustomFlowChart::FitObjectDetail(*tall);
    ASSERT_EQ(detail.Lines, QList<QString>{u"前进 100"_s});
    EXPECT_EQ(detail.Font.pixelSize(), FcDetailPixelSize);
    EXPECT_FALSE(detail.Font.bold());
    // The detail baseline must fall inside the strip, between rows 69 and 86 of the tall block,
    // which starts at row 40.
    EXPECT_GT(detail.Origins[0].y(), 40 + 29);
    EXPECT_LT(detail.Origins[0].y(), 40 + 46);
    // White pixels inside the strip count as ink of the detail text.
    int white = 0;
    for (int y = 40 + 30; y < 40 + 46; ++y)
        for (int x = 2; x < 88; ++x)
            white += image.pixelColor(x, y) == QColor(Qt::white);
    EXPECT_GT(white, 20) << "the detail is drawn";
    // The caption origins differ by exactly 40, the difference between the two tops.
    EXPECT_EQ(TCustomFlowChart::FitObjectText(*tall).Origins.first(),
              TCustomFlowChart::FitObjectText(*low).Origins.first() + QPointF(0, 40));
}

TEST_F(FlowChartTest, AnElbowLineTurnsHalfWayAndIsHitOnItsLegs) {
    TFcObject* a = Chart.AddObject(20, 10, 0, 0, 0);
    TFcObject* b = Chart.AddObject(40, 30, 0, 0, 0);
    TFcConnection* line = Chart.AddConnection(a, b, 0, 0);
    // From (20,10) to (40,30) the elbow turns at row 20, halfway between the ends, and has no
    // diagonal leg.
    line->SetStyle(FcLineElbow);
    const QImage image = Render({0, 0, 60, 40});
    for (const TFcPoint p : {TFcPoint{20, 12}, {20, 20}, {30, 20}, {40, 20}, {40, 28}})
        EXPECT_EQ(image.pixelColor(p.X, p.Y), QColor(Qt::black)) << p.X << "," << p.Y;
    EXPECT_EQ(image.pixelColor(30, 25), FcToQColor(clSkyBlue)) << "no diagonal";
    EXPECT_EQ(Chart.ItemAt({30, 20}), line);
    // Row 15 at x 30 is on neither leg, so nothing is hit there.
    EXPECT_EQ(Chart.ItemAt({30, 15}), nullptr);
    // The extent's right and bottom are one past the far end point (40,30).
    EXPECT_EQ(Chart.ScrollExtent(), (TFcRect{20, 10, 41, 31}));
}

TEST_F(FlowChartTest, NestedUpdateLockRepaintsOnceAtTheOutermostEnd) {
    TFcObject* o = Chart.AddObject(10, 10, 40, 20, 1);
    Chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Chart));
    // The window is exposed and pending paints are drained so that the counter starts from zero.
    QApplication::processEvents();
    TPaintCounter counter;
    Chart.viewport()->installEventFilter(&counter);

    Chart.BeginUpdate();
    // Two locks deep; only the matching second EndUpdate may repaint.
    Chart.BeginUpdate();
    o->SetFillColor(clTeal);
    o->SetTop(500);
    QApplication::processEvents();
    EXPECT_EQ(counter.Count, 0);
    Chart.EndUpdate();
    QApplication::processEvents();
    EXPECT_EQ(counter.Count, 0);
    // After the inner EndUpdate the chart is still locked: no repaint and no new scroll range.
    EXPECT_EQ(Chart.verticalScrollBar()->maximum(), 0) << "no extent recomputation while locked";
    Chart.EndUpdate();
    QApplication::processEvents();
    EXPECT_EQ(counter.Count, 1);
    EXPECT_EQ(Chart.ScrollExtent(), (TFcRect{10, 500, 50, 520}));
    // The outermost EndUpdate repaints once and applies the extent 10..50 by 500..520 to the
    // scroll bar.
    EXPECT_EQ(Chart.verticalScrollBar()->maximum(), 520 - Chart.viewport()->height());
    // An extra EndUpdate leaves the count at 0 instead of going negative.
    Chart.EndUpdate(); // unbalanced: ignored
    EXPECT_EQ(Chart.UpdateCount(), 0);
}

// A band moves its objects and the lines between them by one number; to
// everything outside the canvas they stay objects at canvas coordinates.
TEST_F(FlowChartTest, BandsMoveTheirObjectsAndLinesAsOne) {
    TFcObject* fixed = Chart.AddObject(0, 0, 40, 20, 1);
    TFcObject* a = Chart.AddObject(0, 100, 40, 20, 1);
    TFcObject* b = Chart.AddObject(0, 140, 40, 20, 1);
    TFcConnection* inside = Chart.AddConnection(a, b, 10, 2);
    TFcConnection* across = Chart.AddConnection(fixed, a, 10, 2);
    const int band = Chart.NewBand(30);
    Chart.SetObjectBand(a, band);
    Chart.SetObjectBand(b, band);
    // Joining a band keeps an object at the same canvas position.
    EXPECT_EQ(a->Bounds(), (TFcBounds{0, 100, 40, 20})) << "joining a band moves nothing";
    EXPECT_EQ(inside->Band(), band);
    // across joins fixed, which stays outside the band, so the line stays in band 0.
    EXPECT_EQ(across->Band(), 0);

    Chart.ShiftBand(band, 50);
    EXPECT_EQ(a->Top(), 150);
    EXPECT_EQ(b->BoundsRect(), (TFcRect{0, 190, 40, 210}));
    // After shifting by 50, a spans rows 150 to 170; the line leaves its bottom middle at row 169
    // and reaches b's top at row 190.
    EXPECT_EQ(inside->FirstEnd(), (TFcPoint{20, 169}));
    EXPECT_EQ(inside->LastEnd(), (TFcPoint{20, 190}));
    EXPECT_EQ(across->LastEnd(), (TFcPoint{20, 150})) << "a line to another band follows";
    EXPECT_EQ(fixed->Top(), 0);
    EXPECT_EQ(Chart.ItemAt({20, 200}), b);
    // a's old position is empty after the shift.
    EXPECT_EQ(Chart.ItemAt({5, 130}), nullptr);
    EXPECT_EQ(Chart.ScrollExtent().Bottom, 210);
    b->SetFillColor(clYellow);
    // The area starts at row 180, so image row 15 is content row 195 inside b, and row 32 is row
    // 212 below it.
    const QImage image = Render({0, 180, 40, 215});
    EXPECT_EQ(image.pixelColor(20, 15), FcToQColor(clYellow)) << "b is painted where it is";
    EXPECT_EQ(image.pixelColor(20, 32), FcToQColor(Chart.Color()));

    // Set through the band, an object lands where it is told.
    b->SetTop(300);
    // A top set while the band is shifted is taken as an absolute canvas position, not
    // band-relative.
    EXPECT_EQ(b->Top(), 300);
    EXPECT_EQ(Chart.ItemAt({20, 305}), b);
    Chart.SetObjectBand(b, 0);
    // Leaving the band keeps the object where it is, and the line between a and b returns to band
    // 0.
    EXPECT_EQ(b->Top(), 300);
    EXPECT_EQ(inside->Band(), 0);
    Chart.ShiftBand(band, -50);
    EXPECT_EQ(a->Top(), 100);
    // Shifting back by 50 returns a to 100, and the line now starts at 100 + 20 − 1 = 119.
    EXPECT_EQ(inside->FirstEnd(), (TFcPoint{20, 119})) << "now a line across bands";
}

TEST_F(FlowChartTest, ExtentCoversObjectsAndLinesAndShrinksAgain) {
    Chart.show();
    TFcObject* a = Chart.AddObject(70, 16, 90, 32, 1);
    TFcObject* low = Chart.AddObject(70, 900, 90, 32, 1);
    TFcObject* anchor = Chart.AddObject(300, 1000, 0, 0, 0);
    Chart.AddConnection(a, anchor, 10, 0);
    // The point object at (300,1000) stretches the extent to 301,1001.
    EXPECT_EQ(Chart.ScrollExtent(), (TFcRect{70, 16, 301, 1001}));

    Chart.RemoveObject(anchor);
    // With the point removed, the extent shrinks to the lowest object's bottom, 900 + 32 = 932.
    EXPECT_EQ(Chart.ScrollExtent(), (TFcRect{70, 16, 160, 932}));
    low->SetTop(100);
    QApplication::processEvents();
    // 16..132 fits inside the 400-tall viewport, so once events run the scroll maximum is 0.
    EXPECT_EQ(Chart.verticalScrollBar()->maximum(), 0)
        << "the shrunk extent reaches the scroll bars after the event";
    EXPECT_EQ(Chart.ScrollExtent(), (TFcRect{70, 16, 160, 132}));
}

TEST_F(FlowChartTest, ScrollIntoViewShowsAndRevealsTheObject) {
    Chart.show();
    TFcObject* top = Chart.AddObject(70, 16, 90, 32, 1);
    TFcObject* far = Chart.AddObject(70, 2000, 90, 32, 1);
    far->SetVisible(false);
    // ScrollIntoView also makes a hidden object visible.
    far->ScrollIntoView();
    EXPECT_TRUE(far->Visible());
    const int height = Chart.viewport()->height();
    // Scrolling down puts the object's bottom, 2000 + 32, at the viewport's bottom.
    EXPECT_EQ(Chart.ScrollOffset().Y, 2032 - height);
    top->ScrollIntoView();
    // Scrolling up puts the object's top, row 16, at the viewport's top.
    EXPECT_EQ(Chart.ScrollOffset().Y, 16);
}

// A block's caption must keep clear of its raised edge: ink beyond the
// edge-free area is either painted over the edge or cut off by the clip.
TEST_F(FlowChartTest, BlockCaptionsFitTheirBlockOrAreElidedWithATooltip) {
    struct TCase {
        QString Text;
        uint16_t Height;
        // Whether the caption must be cut off with an ellipsis at this height.
        bool Elided;
        // Where a caption is broken, it is broken after its prefix.
        QString FirstLine;
    } cases[] = {
        {u"直行"_s, 32, false, u"直行"_s},
        {u"调用子程序"_s, 32, false, u"调用子程序"_s},
        {u"标号:起点"_s, 40, false, u"标号:起点"_s},
        {u"条件跳转:起点"_s, 40, false, u"条件跳转:"_s},
        {u"调用子程序:闪灯"_s, 40, false, u"调用子程序:"_s},
        {u"语音: 23.您好"_s, 40, false, u"语音:"_s},
        {u"表达式:A=A+1"_s, 40, false, u"表达式:"_s},
        {u"子程序开始:这是一个非常非常长的子程序名字"_s, 40, true, u"子程序开始:"_s},
        {u"无条件跳转:THE_LABEL_THAT_STARTS_THE_MAIN_LOOP"_s, 40, true, u"无条件跳转:"_s},
        {u"表达式:IF A>1 THEN GOTO label: 起点"_s, 40, true, u"表达式:"_s},
        {u"无条件跳转:很长很长很长很长的标号名字"_s, 32, true, QString()},
    };
    Chart.show();
    // Spaces are removed before comparing, because breaking a caption into lines may drop or move
    // them.
    const auto withoutSpaces = [](QString text) { return text.remove(u' '); };
    for (const TCase& c : cases) {
        TFcObject* o = Chart.AddObject(70, 16, 90, c.Height, 1);
        ApplyBlockStyle(o);
        TFcFont font = o->Font();
        ApplyBlockFont(font);
        o->SetFont(font);
        o->SetText(c.Text);
        const std::string name = c.Text.toStdString();
        const TFcTextFit fit = TCustomFlowChart::FitObjectText(*o);
        // The edge-free area is two pixels inside each side of the block.
        const QRect edgeFree(70 + 2, 16 + 2, 90 - 4, c.Height - 4);
        EXPECT_EQ(fit.Elided, c.Elided) << name;
        EXPECT_GE(fit.Font.pixelSize(), FcMinTextPixelSize) << name;
        EXPECT_LE(fit.Font.pixelSize(), 16) << name;
        ASSERT_FALSE(fit.Lines.isEmpty()) << name;
        ASSERT_EQ(fit.Lines.size(), fit.Origins.size()) << name;
        if (!c.FirstLine.isEmpty()) {
            EXPECT_EQ(fit.Lines.front(), c.FirstLine) << name;
        }
        const QFontMetricsF metrics(fit.Font);
        qreal previousBottom = -1e9;
        for (qsizetype i = 0; i < fit.Lines.size(); ++i) {
            // The tight ink box of each line, placed at its origin, must lie within the edge-free
            // area.
            const QRectF ink = metrics.tightBoundingRect(fit.Lines[i]).translated(fit.Origins[i]);
            EXPECT_TRUE(QRectF(edgeFree).contains(ink))
                << name << " line " << i << ": " << ink.x() << "," << ink.y() << " "
                << ink.width() << "x" << ink.height();
            // Each line's ink starts below the previous line's ink, so lines never overlap.
            EXPECT_GE(ink.top(), previousBottom) << name << " line " << i;
            previousBottom = ink.bottom();
        }
        const QString shown = withoutSpaces(fit.Lines.join(QString()));
        if (c.Elided) {
            EXPECT_TRUE(shown.endsWith(u'…')) << name;
            // Without the ellipsis, the shown text must be a prefix of the full caption.
            EXPECT_TRUE(withoutSpaces(c.Text).startsWith(shown.chopped(1))) << name;
        } else {
            EXPECT_EQ(shown, withoutSpaces(c.Text));
        }
        // Hovering over the block shows the whole caption where it is cut.
        const TFcPoint o0 = Chart.ScrollOffset();
        // The block's centre in viewport coordinates, used for hovering.
        const QPoint centre(70 + 45 - o0.X, 16 + c.Height / 2 - o0.Y);
        // The tooltip holds the full caption only when it was cut off; otherwise no tooltip is
        // shown.
        EXPECT_EQ(ToolTipShownAt(Chart.viewport(), centre), c.Elided ? c.Text : QString()) << name;
        // Removed so the next case's block does not lie on top of this one.
        Chart.RemoveObject(o);
    }
}

} // namespace

namespace {

// A breakpoint's dot stands in the margin left of its object, on screen
// only, moves with it and goes with it.
TEST_F(FlowChartTest, ABreakpointDotStandsLeftOfItsObjectOnScreenOnly) {
    TFcObject* block = Chart.AddObject(40, 10, 90, 32, 1);
    block->SetFillColor(clTeal);
    Chart.SetObjectBreakpoint(block, 1);
    const TFcRect dot = TFcCanvas::BreakpointDotRect(block->Bounds(), 1);
    EXPECT_LE(dot.Right, 40) << "clear of the box";
    // The dot stays left of the box and above row 26, the box's middle (10 + 32/2), where arrows
    // run.
    EXPECT_LT(dot.Bottom, 10 + 16) << "clear of an arrow at its middle";
    const QColor sky = FcToQColor(clSkyBlue);
    const auto centre = [](const TFcRect& r) { return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); };
    // A loose test for red, so that antialiasing at the dot's centre does not matter.
    const auto red = [](const QColor& c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; };
    EXPECT_TRUE(red(Render({0, 0, 140, 60}).pixelColor(centre(dot))));

    // Pictures and pages show the chart alone.
    for (const auto purpose : {TFcCanvas::TPaintFor::Picture, TFcCanvas::TPaintFor::Page}) {
        QImage picture(140, 60, QImage::Format_RGB32);
        // Filled sky first, so an untouched pixel at the dot's centre reads as sky.
        picture.fill(sky);
        QPainter painter(&picture);
        Chart.PaintContent(painter, {0, 0, 140, 60}, purpose);
        painter.end();
        EXPECT_EQ(picture.pixelColor(centre(dot)), sky);
    }

    // A count above 1 is written in it, which widens it to the left.
    Chart.SetObjectBreakpoint(block, 12);
    // With count 12 the dot keeps its right edge and grows leftwards to make room for the figures.
    const TFcRect wide = TFcCanvas::BreakpointDotRect(block->Bounds(), 12);
    EXPECT_EQ(wide.Right, dot.Right);
    EXPECT_LT(wide.Left, dot.Left);
    const QImage counted = Render({0, 0, 140, 60});
    // Light pixels inside the wide dot count as the white figures.
    int white = 0;
    for (int x = wide.Left; x < wide.Right; ++x)
        for (int y = wide.Top; y < wide.Bottom; ++y)
            white += counted.pixelColor(x, y).lightness() > 200;
    EXPECT_GT(white, 4) << "the figures";

    block->SetBounds(40, 100, 90, 32);
    // Moving the block keeps its count of 12.
    EXPECT_EQ(Chart.ObjectBreakpoint(block), 12u);
    const QImage moved = Render({0, 0, 140, 160});
    // The dot moves with the block, so its old place is background again.
    EXPECT_EQ(moved.pixelColor(centre(wide)), sky);
    EXPECT_TRUE(red(moved.pixelColor(centre(TFcCanvas::BreakpointDotRect(block->Bounds(), 12)))));

    Chart.SetObjectBreakpoint(block, 0);
    // Setting 0 removes the breakpoint.
    EXPECT_EQ(Chart.ObjectBreakpoint(block), 0u);
    Chart.SetObjectBreakpoint(block, 2);
    // Removing the object removes its dot as well, as the render below shows.
    Chart.RemoveObject(block);
    EXPECT_EQ(Render({0, 0, 140, 160}).pixelColor(centre(TFcCanvas::BreakpointDotRect({40, 100, 90, 32}, 2))), sky);
}

} // namespace
