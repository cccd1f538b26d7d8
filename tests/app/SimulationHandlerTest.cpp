// The simulation handler on its own: 模拟运行 opens the simulation window on
// the listing a run takes, the row it runs selects its block, and the block
// of a runtime error is marked until the run is cleared.

#include "app/ListingController.h"
#include "app/SimulationHandler.h"
#include "simwindow/frmSimulate.h"

#include "HandlerWindow.h"

#include <QAction>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Form is declared before Simulation so it is null when the handler is built; the tests then find
// it filled in once SimulateAction triggers.
struct TSimulationWindow : THandlerWindow {
    TSimulationWindow() { Window.show(); }
    TListingController Listing{Views(), Doc, Chain, Scratch, [](bool) { return QString(); }};
    TFormSimulate* Form = nullptr;
    TSimulationHandler Simulation{&Window, Listing, Chain, Form,
                                  [](int n) { return u"phrase %1"_s.arg(n); }};
    // Returns the chain's selection, so each test can check which blocks the window's signals
    // selected.
    std::optional<std::pair<std::size_t, std::size_t>> Selected() const {
        return Chain.SelectedBlocks();
    }
};

TEST(SimulationHandler, TheRowRunSelectsItsBlockAndAnErrorIsMarkedUntilCleared) {
    TSimulationWindow w;
    w.Add(TKindId::ZhiXing);
    w.Add(TKindId::BiaoDaShi, [](TRecordValues& v) { v.SetText("command", "B=A/0"); });
    w.Simulation.SimulateAction->trigger();
    ASSERT_NE(w.Form, nullptr);
    EXPECT_TRUE(w.Form->isVisible());
    EXPECT_EQ(w.Form->parent(), &w.Window);
    EXPECT_EQ(w.Pane->toPlainText(), u"10 REM \"DEDEVAV\"\n20 REM \"FDX\"\n30 REM \"B=A/0\""_s)
        << "the empty pane is compiled for the run";

    emit w.Form->CurrentRowChanged(1);
    EXPECT_EQ(w.Selected(), (std::pair<std::size_t, std::size_t>{0, 1}));
    emit w.Form->RuntimeErrorAtRow(2, u"除数为零"_s);
    EXPECT_EQ(w.Selected(), (std::pair<std::size_t, std::size_t>{1, 1}));
    EXPECT_EQ(w.Simulation.ErrorBlock(), w.IdAt(1));
    EXPECT_EQ(w.Chart->ObjectMark(w.BlockAt(1)), std::optional<TColor>(0x0000FF));
    // Clearing the run removes the error block's mark and the handler's record of it.
    emit w.Form->RunCleared();
    EXPECT_FALSE(w.Chart->ObjectMark(w.BlockAt(1)));
    EXPECT_FALSE(w.Simulation.ErrorBlock());
}

TEST(SimulationHandler, AnOpenWindowFollowsTheChartAsItIsNow) {
    TSimulationWindow w;
    w.Add(TKindId::ZhiXing);
    w.Simulation.SimulateAction->trigger();
    TFormSimulate* first = w.Form;
    w.Add(TKindId::YanShi, [](TRecordValues& v) { v.SetInt("wait", 100); });
    w.Simulation.SimulateAction->trigger();
    EXPECT_EQ(w.Form, first) << "one window";
    EXPECT_EQ(w.Pane->toPlainText(), u"10 REM \"DEDEVAV\"\n20 REM \"FDX\"\n30 REM \"WAIT 100\""_s);
}

} // namespace
