// The chart's edits through the chart actions handler: each action works on
// the document's selection, is one step on the undo stack, and the undo and
// redo actions are the stack's own, named after the step they take.

#include "app/ChartActions.h"

#include "HandlerWindow.h"

#include <QAction>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct TActionsWindow : THandlerWindow {
    TActionsWindow() {
        Actions = std::make_unique<TChartActions>(&Window, Chart, Chain, Doc, Binding, Scratch,
                                                  [this] { ++Edited; });
    }
    std::vector<int> Kinds() const {
        std::vector<int> kinds;
        for (const TProgramBlock& block : Doc.Program().AllBlocks())
            kinds.push_back(block.Kind);
        return kinds;
    }
    std::unique_ptr<TChartActions> Actions;
    int Edited = 0;
};

TEST(ChartActions, EachActionIsOneStepOnTheSelection) {
    TActionsWindow w;
    w.Add(TKindId::ZhiXing);
    w.Add(TKindId::ZhuanXiang);
    w.Add(TKindId::YanShi);
    w.Doc.SelectBlocks(1, 1);
    w.Actions->CutAction->trigger();
    EXPECT_EQ(w.Kinds(), (std::vector<int>{1, 5}));
    EXPECT_EQ(w.Doc.SelectionPlace().Spot, 1u) << "the spot where it was";
    w.Actions->PasteAction->trigger();
    EXPECT_EQ(w.Kinds(), (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(w.Doc.SelectedBlocks(), (std::pair<std::size_t, std::size_t>{1, 1}));
    w.Actions->DuplicateAction->trigger();
    w.Actions->MoveUpAction->trigger();
    EXPECT_EQ(w.Kinds(), (std::vector<int>{1, 2, 2, 5}));
    EXPECT_EQ(w.Doc.SelectedBlocks(), (std::pair<std::size_t, std::size_t>{1, 1}));
    w.Actions->DeleteAction->trigger();
    EXPECT_EQ(w.Kinds(), (std::vector<int>{1, 2, 5}));
    w.Actions->EditAction->trigger();
    EXPECT_EQ(w.Edited, 0) << "a spot has no parameters";
    w.Doc.SelectBlocks(0, 1);
    w.Actions->EditAction->trigger();
    EXPECT_EQ(w.Edited, 1);
    // Cut, paste, duplicate, move and delete: five steps, each undone.
    EXPECT_EQ(w.Doc.UndoStack().count(), 5);
    while (w.Actions->UndoAction->isEnabled())
        w.Actions->UndoAction->trigger();
    EXPECT_EQ(w.Kinds(), (std::vector<int>{1, 2, 5}));
}

TEST(ChartActions, UndoAndRedoSayWhatTheyTakeBack) {
    TActionsWindow w;
    EXPECT_FALSE(w.Actions->UndoAction->isEnabled());
    EXPECT_EQ(w.Actions->UndoAction->text(), u"撤销"_s);
    w.Doc.SelectSpotBefore(0);
    w.Actions->InsertAtSelection(KindNumber(TKindId::ZhiXing));
    EXPECT_TRUE(w.Actions->UndoAction->isEnabled());
    EXPECT_EQ(w.Actions->UndoAction->text(), u"撤销插入“直行”"_s);
    w.Actions->UndoAction->trigger();
    EXPECT_TRUE(w.Doc.Program().Empty());
    EXPECT_EQ(w.Actions->RedoAction->text(), u"重做插入“直行”"_s);
    w.Actions->RedoAction->trigger();
    EXPECT_EQ(w.Doc.Program().Count(), 1u);
    // The hidden palette items have no record and never act.
    w.Actions->InsertAtSelection(7);
    EXPECT_EQ(w.Doc.Program().Count(), 1u);
}

} // namespace
