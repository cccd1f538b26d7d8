// Breakpoints on blocks: held by block id for the open chart, drawn as a dot
// beside their block wherever edits take it, never in the chart's file or
// its undo stack, and handed to the simulation window, which pauses before
// the block's first statement (from the n-th time on) and follows the chart
// when it changes; 运行到此处 runs to a block.

#include "app/BreakpointHandler.h"
#include "app/ListingController.h"
#include "app/SimulationHandler.h"
#include "simwindow/frmSimulate.h"

#include "HandlerWindow.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct TBreakpointWindow : THandlerWindow {
    TBreakpointWindow() {
        Window.show();
        Breakpoints.ShowStatus = [this](const QString& text) { Status = text; };
    }
    TListingController Listing{Views(), Doc, Chain, Scratch, [](bool) { return QString(); }};
    TFormSimulate* Form = nullptr;
    TSimulationHandler Simulation{&Window, Listing, Chain, Form,
                                  [](int n) { return u"phrase %1"_s.arg(n); }};
    TBreakpointHandler Breakpoints{Chart, Chain, Doc, Listing, Simulation, Scratch};
    QString Status;

    void AddExpression(const std::string& text) {
        Add(TKindId::BiaoDaShi, [&](TRecordValues& v) { v.SetText("command", text); });
    }
    // FOR I=1 TO 4, A=A+1, NEXT I, B=A: blocks 0 to 3.
    void AddLoop() {
        Add(TKindId::FORBegin, [](TRecordValues& v) {
            v.SetInt("times", 4);
            v.SetInt("var", 8);
        });
        AddExpression("A=A+1");
        Add(TKindId::FOREnd, [](TRecordValues& v) { v.SetInt("var", 8); });
        AddExpression("B=A");
    }
    // The blocks whose objects carry a dot, by index, with their counts.
    std::vector<std::pair<std::size_t, std::uint64_t>> Dots() {
        std::vector<std::pair<std::size_t, std::uint64_t>> dots;
        for (std::size_t i = 0; i < Doc.Program().Count(); ++i)
            if (const std::uint64_t count = Chart->ObjectBreakpoint(BlockAt(i)))
                dots.emplace_back(i, count);
        return dots;
    }
    // Runs the window's frames, as fast as it goes, until it pauses or ends.
    void RunFrames() {
        Form->SetSpeed(TFormSimulate::SpeedFastest);
        for (int i = 0; i < 10'000 && Form->Running(); ++i)
            Form->Frame(TFormSimulate::FrameIntervalMs);
        ASSERT_FALSE(Form->Running());
    }
    const TSimulator& Sim() { return Form->Run().Sim(); }
    // The statement the run stopped before.
    std::string NextStatement() {
        const std::size_t next = Sim().NextLine();
        return next == TSimulator::NoLine ? std::string() : Sim().Lines()[next].Statement;
    }
};

using TEdit = std::function<void(TBreakpointWindow&)>;

TEST(BreakpointHandler, TheDotFollowsItsBlockThroughEveryEditAndUndo) {
    // Blocks E0..E4 with a breakpoint on E2 (count 3): after each edit the
    // dot is on E2, wherever it stands now, and on no other block.
    const struct {
        const char* Name;
        TEdit Edit;
        std::optional<std::size_t> Index; // where E2 stands afterwards; none: gone
    } cases[] = {
        {"moved up (Alt+Up)", [](auto& w) { w.Doc.MoveBlocks(2, 1, 1); }, 1},
        {"dragged below others", [](auto& w) { w.Doc.MoveBlocks(2, 1, 4); }, 4},
        {"others moved over it", [](auto& w) { w.Doc.MoveBlocks(3, 2, 0); }, 4},
        {"another cut", [](auto& w) { w.Doc.RemoveBlocks(0, 1, u"剪切"_s); }, 1},
        {"another cut and pasted below",
         [](auto& w) {
             std::vector<TProgramBlock> cut{w.Doc.Program().At(0)};
             w.Doc.RemoveBlocks(0, 1, u"剪切"_s);
             cut[0].Id = 0;
             w.Doc.InsertBlocks(3, cut, u"粘贴"_s);
         },
         1},
        {"a block inserted above", [](auto& w) { w.AddExpression("Z=1"); w.Doc.MoveBlocks(5, 1, 0); }, 3},
        {"its record edited", [](auto& w) { w.Doc.EditRecord(2, w.Doc.Program().At(0).Record); }, 2},
        {"deleted", [](auto& w) { w.Doc.RemoveBlocks(2, 1, u"删除"_s); }, std::nullopt},
        {"deleted and undone",
         [](auto& w) {
             w.Doc.RemoveBlocks(1, 2, u"删除"_s);
             w.Doc.Undo();
         },
         2},
        {"moved, undone and redone",
         [](auto& w) {
             w.Doc.MoveBlocks(2, 1, 0);
             w.Doc.Undo();
             w.Doc.Redo();
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBreakpointWindow w;
        for (int i = 0; i < 5; ++i)
            w.AddExpression("E=" + std::to_string(i));
        const TBlockId e2 = w.IdAt(2);
        w.Breakpoints.SetBreakpoint(e2, 3);
        c.Edit(w);
        EXPECT_EQ(w.Doc.Program().IndexOf(e2), c.Index);
        using TDots = std::vector<std::pair<std::size_t, std::uint64_t>>;
        const TDots expected = c.Index ? TDots{{*c.Index, 3}} : TDots{};
        EXPECT_EQ(w.Dots(), expected);
        EXPECT_EQ(w.Breakpoints.HitCountOf(e2), 3u) << "kept for an undo to bring back";
    }
}

TEST(BreakpointHandler, BreakpointsAreNeitherInTheFileNorInTheUndoStack) {
    TBreakpointWindow w;
    w.AddLoop();
    w.Doc.TakeSnapshot();
    const std::string before = w.Doc.FileText();
    const int steps = w.Doc.UndoStack().count();
    w.Doc.SelectBlocks(1, 1);
    w.Breakpoints.ToggleAction->trigger();
    w.Breakpoints.SetBreakpoint(w.IdAt(3), 7);
    EXPECT_EQ(w.Dots(), (std::vector<std::pair<std::size_t, std::uint64_t>>{{1, 1}, {3, 7}}));
    EXPECT_EQ(w.Doc.FileText(), before);
    EXPECT_FALSE(w.Doc.IsModified());
    EXPECT_EQ(w.Doc.UndoStack().count(), steps);

    w.Doc.NewDocument();
    EXPECT_TRUE(w.Breakpoints.Breakpoints().empty()) << "a new chart has none";
}

TEST(BreakpointHandler, TheKeyAndTheMarginToggleAndTheConditionSetsAHitCount) {
    TBreakpointWindow w;
    w.AddLoop();
    QCoreApplication::processEvents();
    w.Doc.SelectBlocks(1, 1);
    w.Breakpoints.ToggleAction->trigger();
    EXPECT_EQ(w.Breakpoints.HitCountOf(w.IdAt(1)), 1u);
    w.Breakpoints.ToggleAction->trigger();
    EXPECT_EQ(w.Breakpoints.HitCountOf(w.IdAt(1)), 0u);
    EXPECT_TRUE(w.Dots().empty());

    // Clicks beside the blocks: left of block 3 toggles it; on a block, far
    // left of it or below the last one nothing is toggled.
    const TFcBounds b3 = w.BlockAt(3)->Bounds();
    const struct {
        TFcPoint At;
        bool Toggles;
    } clicks[] = {
        {{b3.Left - 8, b3.Top + 6}, true},
        {{b3.Left - TBreakpointHandler::MarginWidth + 1, b3.Top + b3.Height - 1}, true},
        {{b3.Left + 10, b3.Top + 6}, false},
        {{b3.Left - TBreakpointHandler::MarginWidth - 2, b3.Top + 6}, false},
        {{b3.Left - 8, b3.Top + b3.Height + 200}, false},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(testing::Message() << c.At.X << "," << c.At.Y);
        const std::uint64_t before = w.Breakpoints.HitCountOf(w.IdAt(3));
        QTest::mouseClick(w.Chart->viewport(), Qt::LeftButton, {}, w.Chart->ToViewport(c.At));
        EXPECT_EQ(w.Breakpoints.HitCountOf(w.IdAt(3)) != before, c.Toggles);
    }

    w.Doc.SelectBlocks(3, 1);
    w.Breakpoints.AskHitCount = [](std::uint64_t current) {
        EXPECT_EQ(current, 0u);
        return std::optional<std::uint64_t>(5);
    };
    w.Breakpoints.ConditionAction->trigger();
    EXPECT_EQ(w.Dots(), (std::vector<std::pair<std::size_t, std::uint64_t>>{{3, 5}}));
    w.Breakpoints.AskHitCount = [](std::uint64_t) { return std::optional<std::uint64_t>(); };
    w.Breakpoints.ConditionAction->trigger();
    EXPECT_EQ(w.Breakpoints.HitCountOf(w.IdAt(3)), 5u) << "cancelled";
}

TEST(BreakpointHandler, ARunPausesBeforeTheBlocksFirstStatementFromItsNthStartOn) {
    TBreakpointWindow w;
    w.AddLoop();
    w.Breakpoints.SetBreakpoint(w.IdAt(1), 2);
    w.Simulation.Simulate();
    ASSERT_NE(w.Form, nullptr);
    w.Form->RunClick();
    w.RunFrames();
    EXPECT_EQ(w.NextStatement(), "A=A+1");
    EXPECT_TRUE(w.Sim().StoppedAtBreak());
    EXPECT_EQ(w.Sim().Variable(0), 1) << "the second start, nothing of it done";
    EXPECT_TRUE(w.Form->RunButton->isEnabled());
    EXPECT_FALSE(w.Form->PauseButton->isEnabled());
    EXPECT_TRUE(w.Form->StatusLabel->text().contains(u"停在断点：第 30 行（第 2 次到这里）"_s))
        << w.Form->StatusLabel->text().toStdString();
    EXPECT_EQ(w.Chain.SelectedBlocks(), (std::pair<std::size_t, std::size_t>{1, 1}))
        << "the block is shown as the one running";

    // 运行 goes on past it to the next start, which stops again.
    w.Form->RunClick();
    w.RunFrames();
    EXPECT_EQ(w.NextStatement(), "A=A+1");
    EXPECT_EQ(w.Sim().Variable(0), 2);
    // 单步 runs the statement it stopped before.
    w.Form->StepClick();
    EXPECT_EQ(w.Sim().Variable(0), 3);
    EXPECT_FALSE(w.Sim().StoppedAtBreak());

    // Taken away while paused: the run goes on to the end.
    w.Breakpoints.ClearAllAction->trigger();
    w.Form->RunClick();
    w.RunFrames();
    EXPECT_TRUE(w.Sim().Finished());
    EXPECT_EQ(w.Sim().Variable(1), 4);
}

TEST(BreakpointHandler, RunToHereRunsUntilTheBlocksFirstStatement) {
    TBreakpointWindow w;
    w.AddLoop();
    w.Doc.SelectBlocks(3, 1);
    w.Breakpoints.RunToHereAction->trigger();
    ASSERT_NE(w.Form, nullptr) << "opens the simulation window";
    EXPECT_TRUE(w.Form->isVisible());
    w.RunFrames();
    EXPECT_EQ(w.NextStatement(), "B=A");
    EXPECT_EQ(w.Sim().Variable(0), 4);
    EXPECT_EQ(w.Sim().RunToTarget(), TSimulator::NoLine) << "forgotten once reached";
    EXPECT_TRUE(w.Form->StatusLabel->text().contains(u"已运行到第 50 行"_s))
        << w.Form->StatusLabel->text().toStdString();
    EXPECT_EQ(w.Chain.SelectedBlocks(), (std::pair<std::size_t, std::size_t>{3, 1}));

    // From a run that ended, it starts again.
    w.Form->RunClick();
    w.RunFrames();
    ASSERT_TRUE(w.Sim().Finished());
    w.Doc.SelectBlocks(1, 1);
    w.Breakpoints.RunToHereAction->trigger();
    w.RunFrames();
    EXPECT_EQ(w.NextStatement(), "A=A+1");
    EXPECT_EQ(w.Sim().Variable(0), 0);
}

TEST(BreakpointHandler, TheRunFollowsTheChangedChartWithItsBreakpoints) {
    TBreakpointWindow w;
    w.AddLoop();
    w.Breakpoints.SetBreakpoint(w.IdAt(3), 1);
    w.Simulation.Simulate();
    const auto lineOf = [&w](const std::string& statement) {
        for (std::size_t i = 0; i < w.Sim().Lines().size(); ++i)
            if (w.Sim().Lines()[i].Statement == statement)
                return i;
        return TSimulator::NoLine;
    };
    EXPECT_EQ(w.Sim().Breakpoints(),
              (std::vector<std::pair<std::size_t, std::uint64_t>>{{lineOf("B=A"), 1}}));

    // Two blocks above it: its line moves down by two; the label makes no
    // statement and is not stopped at.
    w.AddExpression("C=7");
    w.Doc.MoveBlocks(4, 1, 0);
    w.Add(TKindId::GOTOBegin, [](TRecordValues& v) { v.SetText("label", "L1"); });
    w.Doc.MoveBlocks(5, 1, 1);
    w.Breakpoints.SetBreakpoint(w.IdAt(1), 1);
    EXPECT_TRUE(w.Status.contains(u"不会在这里停下"_s)) << w.Status.toStdString();
    w.Form->RunClick();
    EXPECT_EQ(w.Sim().Breakpoints(),
              (std::vector<std::pair<std::size_t, std::uint64_t>>{{lineOf("B=A"), 1}}));
    w.RunFrames();
    EXPECT_EQ(w.NextStatement(), "B=A");
    EXPECT_EQ(w.Sim().Variable(2), 7);
    EXPECT_EQ(w.Chain.SelectedBlocks(), (std::pair<std::size_t, std::size_t>{5, 1}));
}

} // namespace
