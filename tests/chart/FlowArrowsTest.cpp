// Where the chart's jumps and calls go: the lanes beside the column, which
// block each arrow reaches, and the arrows as the explained look paints
// them on screen, in pictures and on pages, following every change.

#include "blocks/BlockCatalogue.h"
#include "chart/ChartPicture.h"
#include "chart/FlowArrows.h"
#include "chart/FlowChart.h"
#include "chart/ProgramChain.h"
#include "gbk/GbkText.h"
#include "xml/SimpleXML.h"

#include "TestApp.h"
#include "tests/support/FlowRoutes.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// --- Lanes -----------------------------------------------------------------

bool Overlap(const TFlowSpan& a, const TFlowSpan& b) {
    return a.Top <= b.Bottom && b.Top <= a.Bottom;
}

TEST(FlowLanes, OverlappingSpansNeverShareALaneAndInnerSpansStayNearer) {
    std::mt19937 random(20261213);
    for (int round = 0; round < 500; ++round) {
        const std::size_t count = random() % 40;
        const std::size_t rows = 1 + random() % 60;
        // Every other round the rows far apart, as rows of a long program
        // are: the lanes must not depend on how the rows are numbered.
        const std::size_t spread = round % 2 == 0 ? 1 : 100003;
        std::vector<TFlowSpan> spans;
        for (std::size_t k = 0; k < count; ++k) {
            std::size_t a = random() % rows * spread, b = random() % rows * spread;
            spans.push_back({std::min(a, b), std::max(a, b)});
        }
        const std::vector<int> lanes = AssignFlowLanes(spans);
        ASSERT_EQ(lanes.size(), spans.size());
        for (std::size_t a = 0; a < spans.size(); ++a) {
            ASSERT_GE(lanes[a], 0);
            ASSERT_LT(lanes[a], int(spans.size()));
            for (std::size_t b = 0; b < spans.size(); ++b) {
                if (a == b || !Overlap(spans[a], spans[b]))
                    continue;
                ASSERT_NE(lanes[a], lanes[b]) << "round " << round << ": " << a << ", " << b;
                const bool inside = spans[b].Top <= spans[a].Top &&
                                    spans[a].Bottom <= spans[b].Bottom &&
                                    spans[a].Bottom - spans[a].Top < spans[b].Bottom - spans[b].Top;
                if (inside) {
                    ASSERT_LT(lanes[a], lanes[b]) << "round " << round << ": " << a << " in " << b;
                }
            }
        }
    }
}

TEST(FlowLanes, ATable) {
    struct TCase {
        const char* What;
        std::vector<TFlowSpan> Spans;
        std::vector<int> Lanes;
    };
    const TCase cases[] = {
        {"none", {}, {}},
        {"apart", {{0, 2}, {3, 5}}, {0, 0}},
        {"sharing an end row", {{0, 2}, {2, 5}}, {0, 1}},
        {"loops in a loop, outer first", {{0, 9}, {1, 4}, {5, 8}}, {1, 0, 0}},
        {"three deep", {{0, 9}, {1, 8}, {2, 7}}, {2, 1, 0}},
        {"crossing", {{0, 5}, {3, 8}}, {0, 1}},
        {"a long run beside short ones", {{0, 100}, {10, 11}, {50, 51}, {99, 100}}, {1, 0, 0, 0}},
        {"the same, rows far apart",
         {{0, 1000000}, {100000, 110000}, {500000, 510000}, {990000, 1000000}},
         {1, 0, 0, 0}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(AssignFlowLanes(c.Spans), c.Lanes) << c.What;
}

// --- Which block each arrow reaches ---------------------------------------

TEST(FlowArrows, ATable) {
    using R = TFlowRole;
    using S = TFlowSide;
    struct TExpected {
        std::size_t From;
        std::optional<std::size_t> To;
        S Side;
        int Lane;
    };
    struct TCase {
        const char* What;
        std::vector<TFlowBlock> Blocks;
        std::vector<TExpected> Arrows;
    };
    const TCase cases[] = {
        {"a loop back", {{0, R::Label, "L1"}, {3, R::CondJump, "L1"}}, {{3, 0, S::Left, 0}}},
        {"a jump forward", {{1, R::Jump, "end"}, {4, R::Label, "end"}}, {{1, 4, S::Right, 0}}},
        {"a call of a start further down and one above",
         {{0, R::SubStart, "B"}, {2, R::Call, "A"}, {3, R::Call, "B"}, {9, R::SubStart, "A"}},
         {{2, 9, S::Right, 0}, {3, 0, S::Left, 0}}},
        {"an undefined name", {{0, R::Label, "L1"}, {2, R::Jump, "L2"}}, {{2, {}, S::Right, -1}}},
        {"an empty name, with a label of no name", {{0, R::Label, ""}, {2, R::Jump, ""}},
         {{2, {}, S::Right, -1}}},
        {"only another case: undefined to the check",
         {{0, R::Label, "L1"}, {2, R::Jump, "l1"}}, {{2, {}, S::Right, -1}}},
        {"defined, and the first that folds alike is where the listing goes",
         {{0, R::Label, "l1"}, {1, R::Label, "L1"}, {5, R::Jump, "L1"}}, {{5, 0, S::Left, 0}}},
        {"a call never reaches a label", {{0, R::Label, "X"}, {2, R::Call, "X"}},
         {{2, {}, S::Right, -1}}},
        {"a jump never reaches a subroutine", {{0, R::SubStart, "X"}, {2, R::Jump, "X"}},
         {{2, {}, S::Right, -1}}},
        {"nested loops back",
         {{0, R::Label, "A"}, {1, R::Label, "B"}, {3, R::CondJump, "B"}, {4, R::Jump, "A"}},
         {{3, 1, S::Left, 0}, {4, 0, S::Left, 1}}},
        {"back and forward over the same rows keep their own sides",
         {{0, R::Label, "A"}, {2, R::Jump, "A"}, {2, R::None, ""}, {3, R::Jump, "C"},
          {5, R::Label, "C"}},
         {{2, 0, S::Left, 0}, {3, 5, S::Right, 0}}},
    };
    for (const TCase& c : cases) {
        const std::vector<TFlowArrow> arrows = FlowArrows(c.Blocks);
        ASSERT_EQ(arrows.size(), c.Arrows.size()) << c.What;
        for (std::size_t k = 0; k < arrows.size(); ++k) {
            EXPECT_EQ(arrows[k].From, c.Arrows[k].From) << c.What;
            EXPECT_EQ(arrows[k].To, c.Arrows[k].To) << c.What;
            if (c.Arrows[k].To) {
                EXPECT_EQ(arrows[k].Side, c.Arrows[k].Side) << c.What;
            }
            EXPECT_EQ(arrows[k].Lane, c.Arrows[k].Lane) << c.What;
        }
    }
}

// --- The arrows on the chain ------------------------------------------------

std::string Gbk(const QString& text) {
    return *GbkEncode(text);
}

class FlowChainTest : public ::testing::Test {
protected:
    TTestAppGuard Guard;
    TSimpleXML Scratch;
    TFlowChart Chart;
    TProgramChain Chain{&Chart, &Scratch};
    std::vector<std::pair<int, std::string>> Blocks;

    void SetUp() override {
        Chart.resize(282, 400);
        Chart.SetColor(clSkyBlue);
        Chain.BuildInitialChain();
    }
    void Add(TKindId kind, const char* field = nullptr, const std::string& text = {},
             const char* field2 = nullptr, const std::string& text2 = {}) {
        TSimpleXML scratch;
        TRecordValues values(kind);
        if (field)
            values.SetText(field, text);
        if (field2)
            values.SetText(field2, text2);
        Blocks.emplace_back(KindNumber(kind), BuildRecord(scratch, kind, values));
    }
    // Drive forward, read the bumper; when it bumps back off and turn in a
    // subroutine, and go round again; a jump to a label nobody defined.
    void Bumper() {
        Add(TKindId::GOTOBegin, "label", "LOOP");                 // 0
        Add(TKindId::ZhiXing);                                   // 1
        Add(TKindId::DIN);                                       // 2
        Add(TKindId::GOTOIF, "condition", "A=1", "label", "HIT"); // 3
        Add(TKindId::GOTOEnd, "label", "LOOP");                  // 4
        Add(TKindId::GOTOBegin, "label", "HIT");                 // 5
        Add(TKindId::GOSUB, "sub", Gbk(u"后退"_s));              // 6
        Add(TKindId::GOTOEnd, "label", "LOOP");                  // 7
        Add(TKindId::GOTOEnd, "label", "NOWHERE");               // 8
        Add(TKindId::SubBegin, "sub", Gbk(u"后退"_s));           // 9
        Add(TKindId::ZhuanXiang);                                // 10
        Add(TKindId::SubEnd);                                    // 11
        Chain.Program().Reset(Blocks);
    }
    QImage Render(TFcCanvas::TPaintFor purpose = TFcCanvas::TPaintFor::Screen) {
        const TFcRect area = Chart.ScrollExtent();
        QImage image(area.Width(), area.Height(), QImage::Format_RGB32);
        QPainter painter(&image);
        painter.translate(-area.Left, -area.Top);
        Chart.PaintContent(painter, area, purpose);
        return image;
    }
    // Pixels of the colour in the upright run of a route (image from the
    // extent's top left).
    static int RunPixels(const QImage& image, const TFcRect& area, const TFcRoute& r,
                         TColor color) {
        const TFcRoutePath p = TFcCanvas::RoutePoints(r);
        int n = 0;
        for (int32_t y = std::min(p[1].Y, p[2].Y) + 2; y < std::max(p[1].Y, p[2].Y) - 2; ++y)
            n += image.pixel(p[1].X - area.Left, y - area.Top) == FcToQColor(color).rgb();
        return n;
    }
};

TEST_F(FlowChainTest, TheExplainedLookDrawsEveryJumpAndCallAndTheClassicNone) {
    Bumper();
    EXPECT_TRUE(Chart.Routes().empty());
    Chain.SetExplained(true);
    ASSERT_TRUE(RoutesShowFlow(Chain, Chart, true));
    const std::vector<TFcRoute>& r = Chart.Routes();
    ASSERT_EQ(r.size(), 5u);
    // 是 where the conditional jump is taken, 否 where the column goes on.
    EXPECT_EQ(r[0].StartText, u"是"_s);
    EXPECT_EQ(r[0].BelowText, u"否"_s);
    EXPECT_EQ(r[0].Color, TProgramChain::JumpColor);
    // Back up on the left, forward down on the right.
    const TFcObject* column = Chain.BlockObjectAt(0);
    EXPECT_GT(r[0].LaneX, column->Left() + column->Width()); // 3 → 5
    EXPECT_LT(r[1].LaneX, column->Left());                   // 4 → 0
    EXPECT_LT(r[3].LaneX, column->Left());                   // 7 → 0
    EXPECT_NE(r[1].LaneX, r[3].LaneX);
    // The call thinner than the jumps.
    EXPECT_EQ(r[2].Color, TProgramChain::CallColor);
    EXPECT_LT(r[2].Width, r[1].Width);
    // The undefined name: a red stub.
    EXPECT_EQ(r[4].To, nullptr);
    EXPECT_EQ(r[4].Color, TProgramChain::UndefinedColor);

    // The extent holds the lanes on both sides.
    const TFcRect extent = Chart.ScrollExtent();
    for (const TFcRoute& route : r)
        EXPECT_TRUE(extent.ContainsRect(TFcCanvas::RouteBox(route)));

    Chain.SetFlowArrows(false);
    EXPECT_TRUE(Chart.Routes().empty());
    Chain.SetFlowArrows(true);
    Chain.SetExplained(false);
    EXPECT_TRUE(Chart.Routes().empty());
    EXPECT_TRUE(RoutesShowFlow(Chain, Chart, true));
}

TEST_F(FlowChainTest, ArrowsFollowEveryChangeAndItsUndo) {
    Bumper();
    Chain.SetExplained(true);
    TProgram& program = Chain.Program();
    TSimpleXML scratch;
    const auto check = [&](const char* what) {
        ASSERT_TRUE(RoutesShowFlow(Chain, Chart, true)) << what;
        // Every route leaves the middle of its block and reaches the middle
        // of its target, wherever they moved to.
        for (const TFcRoute& r : Chart.Routes()) {
            const TFcRoutePath p = TFcCanvas::RoutePoints(r);
            ASSERT_EQ(p.front().Y, r.From->Top() + r.From->Height() / 2) << what;
            if (r.To) {
                ASSERT_EQ(p.back().Y, r.To->Top() + r.To->Height() / 2) << what;
            }
        }
    };
    check("shown");
    // A loop head before the label indents all below it.
    program.Insert(0, {{0, KindNumber(TKindId::FORBegin), BuildDefaultRecord(scratch, TKindId::FORBegin)}});
    check("a loop head inserted");
    program.Remove(0, 1);
    check("and taken out again");
    // The label renamed: the jumps to it become stubs, and back.
    const std::string label = program.At(0).Record;
    TRecordValues renamed(TKindId::GOTOBegin);
    renamed.SetText("label", "ELSEWHERE");
    program.ReplaceRecord(0, BuildRecord(scratch, TKindId::GOTOBegin, renamed));
    check("the label renamed");
    EXPECT_EQ(Chart.Routes()[1].To, nullptr);
    program.ReplaceRecord(0, label);
    check("named again");
    EXPECT_EQ(Chart.Routes()[1].To, Chain.BlockObjectAt(0));
    // The subroutine moved to the top: the call now goes up on the left.
    program.Move(9, 3, 0);
    check("the subroutine moved up");
    const TFcRoute& call = Chart.Routes()[2];
    EXPECT_LT(call.LaneX, call.From->Left());
    program.Move(0, 3, 9);
    check("and back");
    // The label taken out, and put back as an undo does.
    const TProgramBlock hit = program.At(5);
    program.Remove(5, 1);
    check("the label the bumper jumps to removed");
    program.Insert(5, {{0, hit.Kind, hit.Record}});
    check("put back");
    program.Reset({});
    check("emptied");
    EXPECT_TRUE(Chart.Routes().empty());
}

// Random charts of labels, jumps, calls, starts and loops with names from
// a small pool (some differing only in case), changed at random and each
// change taken back as an undo does: after every step the arrows go where
// the program goes, none runs through an object and none shares a lane
// where it overlaps another. Short runs, so that bands move all the time.
TEST_F(FlowChainTest, RandomChangesAndTheirUndoKeepTheArrowsRight) {
    Chain.SetRunSize(3);
    Chain.SetExplained(true);
    std::mt19937 random(1213);
    const char* names[] = {"A", "B", "a", "C", ""};
    TSimpleXML scratch;
    const auto block = [&]() -> TProgramBlock {
        const TKindId kinds[] = {TKindId::GOTOBegin, TKindId::GOTOEnd,  TKindId::GOTOIF,
                                 TKindId::SubBegin,  TKindId::GOSUB,    TKindId::FORBegin,
                                 TKindId::FOREnd,    TKindId::ZhiXing, TKindId::GOTOBegin,
                                 TKindId::YanShi,    TKindId::LED};
        const TKindId kind = kinds[random() % std::size(kinds)];
        TRecordValues values(kind);
        const std::string name = names[random() % std::size(names)];
        if (kind == TKindId::SubBegin || kind == TKindId::GOSUB)
            values.SetText("sub", name);
        else if (kind == TKindId::GOTOBegin || kind == TKindId::GOTOEnd || kind == TKindId::GOTOIF)
            values.SetText("label", name);
        return {0, KindNumber(kind), BuildRecord(scratch, kind, values)};
    };
    TProgram& program = Chain.Program();
    int arrows = 0;
    for (int step = 0; step < 1500; ++step) {
        const std::size_t n = program.Count();
        const unsigned choice = random() % 4;
        std::function<void()> undo;
        if (n == 0 || (choice == 0 && n < 40)) {
            const std::size_t at = random() % (n + 1);
            program.Insert(at, {block(), block()});
            undo = [&, at] { program.Remove(at, 2); };
        } else if (choice == 1) {
            const std::size_t at = random() % n;
            const TProgramBlock gone = program.At(at);
            program.Remove(at, 1);
            undo = [&, at, gone] { program.Insert(at, {{0, gone.Kind, gone.Record}}); };
        } else if (choice == 2) {
            const std::size_t from = random() % n;
            const std::size_t to = random() % n;
            program.Move(from, 1, to);
            undo = [&, from, to] { program.Move(to, 1, from); };
        } else {
            const std::size_t at = random() % n;
            const TProgramBlock other = block();
            const std::string old = program.At(at).Record;
            if (other.Kind != program.At(at).Kind) {
                program.Remove(at, 1);
                program.Insert(at, {other});
                undo = [] {};
            } else {
                program.ReplaceRecord(at, other.Record);
                undo = [&, at, old] { program.ReplaceRecord(at, old); };
            }
        }
        ASSERT_TRUE(RoutesShowFlow(Chain, Chart, true)) << "step " << step;
        // A change that no flow block took part in kept the routes it
        // found: they are the ones made afresh.
        const std::vector<TFcRoute> kept = Chart.Routes();
        Chain.SetFlowArrows(false);
        Chain.SetFlowArrows(true);
        ASSERT_EQ(kept.size(), Chart.Routes().size()) << "step " << step;
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const TFcRoute& fresh = Chart.Routes()[k];
            ASSERT_TRUE(kept[k].From == fresh.From && kept[k].To == fresh.To &&
                        kept[k].LaneX == fresh.LaneX && kept[k].Width == fresh.Width &&
                        kept[k].Color == fresh.Color && kept[k].StartText == fresh.StartText &&
                        kept[k].BelowText == fresh.BelowText)
                << "step " << step << ", route " << k;
        }
        if (step % 3 == 0) {
            undo();
            ASSERT_TRUE(RoutesShowFlow(Chain, Chart, true)) << "step " << step << ", undone";
        }
        for (const TFcRoute& r : Chart.Routes())
            arrows += r.To != nullptr;
    }
    // The pool makes real arrows, not only stubs.
    EXPECT_GT(arrows, 1500);
}

TEST_F(FlowChainTest, SelectingAJumpHighlightsItsArrowAndTarget) {
    Bumper();
    Chain.SetExplained(true);
    Chart.SetSelection(nullptr);
    const TFcRect area = Chart.ScrollExtent();
    const TFcRoute back = Chart.Routes()[1]; // 4 → 0
    QImage before = Render();
    EXPECT_GT(RunPixels(before, area, back, TProgramChain::JumpColor), 10);
    EXPECT_EQ(RunPixels(before, area, back, TFcCanvas::RouteHighlightColor), 0);

    Chain.SelectBlock(4);
    const QImage lit = Render();
    EXPECT_GT(RunPixels(lit, area, back, TFcCanvas::RouteHighlightColor), 10);
    // The label it reaches is framed in the same colour, just outside it.
    const TFcObject* target = Chain.BlockObjectAt(0);
    EXPECT_EQ(lit.pixel(target->Left() + 20 - area.Left, target->Top() - 2 - area.Top),
              FcToQColor(TFcCanvas::RouteHighlightColor).rgb());
    // Another jump to the same label is not lit.
    EXPECT_EQ(RunPixels(lit, area, Chart.Routes()[3], TFcCanvas::RouteHighlightColor), 0);
    // A picture never shows the highlight.
    const QImage picture = Render(TFcCanvas::TPaintFor::Picture);
    EXPECT_EQ(RunPixels(picture, area, back, TFcCanvas::RouteHighlightColor), 0);
    EXPECT_GT(RunPixels(picture, area, back, TProgramChain::JumpColor), 10);
}

TEST_F(FlowChainTest, AnUndefinedNameShowsARedStub) {
    Add(TKindId::GOTOEnd, "label", "NOWHERE");
    Add(TKindId::GOSUB, "sub", "");
    Chain.Program().Reset(Blocks);
    Chain.SetExplained(true);
    const TFcRect area = Chart.ScrollExtent();
    const QImage image = Render();
    for (const TFcRoute& r : Chart.Routes()) {
        ASSERT_EQ(r.To, nullptr);
        const TFcRoutePath p = TFcCanvas::RoutePoints(r);
        ASSERT_EQ(p.size(), 2u);
        EXPECT_EQ(p[1].X - p[0].X, TFcCanvas::RouteStubLength);
        // Red along the stub, starting right at the block's edge.
        for (int32_t x = p[0].X; x < p[1].X; ++x)
            EXPECT_EQ(image.pixel(x - area.Left, p[0].Y - area.Top),
                      FcToQColor(TProgramChain::UndefinedColor).rgb())
                << x;
    }
}

TEST_F(FlowChainTest, PicturesAndPagesCarryTheArrows) {
    Bumper();
    Chain.SetExplained(true);
    const TFcRoute back = Chart.Routes()[1];
    // PNG: the whole chart, the lanes on both sides inside it.
    QImage png;
    ASSERT_TRUE(png.loadFromData(ChartPng(Chart, 1), "PNG"));
    const TFcRect area = ChartPictureArea(Chart);
    EXPECT_GT(RunPixels(png.convertToFormat(QImage::Format_RGB32), area, back,
                        TProgramChain::JumpColor),
              10);
    // SVG: the arrows are lines, and the 是 and 否 are text.
    const QByteArray svg = ChartSvg(Chart, u"bumper"_s);
    EXPECT_TRUE(svg.contains(u"是"_s.toUtf8()));
    EXPECT_TRUE(svg.contains(u"否"_s.toUtf8()));
    // A printed page: painted as pages paint, its chart shows the arrow in
    // the jump's colour.
    const QSizeF page(794 - 96, 1123 - 96);
    const TChartPageOptions options{u"bumper.rer"_s, {}};
    const TChartPageLayout layout = LayOutChartPages(Chart, page, options);
    ASSERT_EQ(layout.PageCount, 1);
    QImage paper(int(page.width()), int(page.height()), QImage::Format_RGB32);
    paper.fill(Qt::white);
    {
        QPainter painter(&paper);
        PaintChartPage(Chart, painter, layout, 0, options);
    }
    const TFcRoutePath p = TFcCanvas::RoutePoints(back);
    const QPointF at = layout.SlicePlace(0) +
                       QPointF(p[1].X - layout.Area.Left, (p[1].Y + p[2].Y) / 2.0 - layout.Area.Top) *
                           layout.Scale;
    int found = 0;
    for (int dx = -3; dx <= 3; ++dx)
        found += paper.pixel(int(at.x()) + dx, int(at.y())) == FcToQColor(TProgramChain::JumpColor).rgb();
    EXPECT_GT(found, 0);
}

} // namespace
