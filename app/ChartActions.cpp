/*
 * Turns window commands into edits of the document. Each command reads the document's selection
 * and calls one document edit (insert, remove, move, undo, redo), and the chain on the chart
 * follows the program. Every action's handler runs inside Guarded, so a failing edit reports its
 * error. Drag and drop keeps the dragged run in DraggedRun while QDrag::exec runs; a drop inside
 * that time either moves that run to a spot or inserts a palette block there.
 */
#include "app/ChartActions.h"

#include "app/ChartBinding.h"
#include "blocks/BlockCatalogue.h"
#include "chart/FlowChart.h"
#include "chart/NavBar.h"
#include "chart/ProgramChain.h"
#include "document/BlockClipboard.h"
#include "document/TDocument.h"
#include "errors/ErrorReport.h"

#include <QAction>
#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QUndoStack>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A drag of blocks within one window: the window's address tells a drop in
// another window of the program that the move is not its own.
const QString BlockMoveMimeType = u"application/x-dedevav-move"_s;

} // namespace

TChartActions::TChartActions(QWidget* window, TFlowChart* chart, TProgramChain& chain,
                             TDocument& document, TChartBinding& binding, TSimpleXML& scratch,
                             std::function<void()> editBlock)
    : QObject(window), Window(window), Chart(chart), Chain(chain), Doc(document),
      Binding(binding), Scratch(scratch), EditBlock(std::move(editBlock)) {
    // The stack's own actions say what they would take back ("撤销插入“直行”")
    // and are enabled while they can; they run through the document, which
    // keeps the selection when one fails.
    QUndoStack& stack = Doc.UndoStack();
    // The stack's actions keep their live text and enabled state, but their link to the stack is
    // cut so that a trigger goes through the document's Undo and Redo.
    UndoAction = stack.createUndoAction(this);
    RedoAction = stack.createRedoAction(this);
    for (QAction* action : {UndoAction, RedoAction})
        disconnect(action, &QAction::triggered, &stack, nullptr);
    // Said without the toolkit's space between the verb and the edit.
    const auto name = [this, &stack] {
        UndoAction->setText(u"撤销"_s + stack.undoText());
        RedoAction->setText(u"重做"_s + stack.redoText());
    };
    connect(&stack, &QUndoStack::undoTextChanged, this, name);
    connect(&stack, &QUndoStack::redoTextChanged, this, name);
    // Sets the texts once now, since the signals fire only on later changes.
    name();
    connect(UndoAction, &QAction::triggered, this, Guarded([this] { Undo(); }));
    connect(RedoAction, &QAction::triggered, this, Guarded([this] { Redo(); }));
    UndoAction->setShortcut(QKeySequence::Undo);
    RedoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    for (QAction* action : {UndoAction, RedoAction}) {
        // Unlike the chart edits below, undo and redo answer their keys anywhere in the window.
        action->setShortcutContext(Qt::WindowShortcut);
        Window->addAction(action);
    }

    CutAction = Add(u"剪切"_s, &TChartActions::Cut);
    CutAction->setShortcut(QKeySequence::Cut);
    CopyAction = Add(u"复制"_s, &TChartActions::Copy);
    CopyAction->setShortcut(QKeySequence::Copy);
    PasteAction = Add(u"粘贴"_s, &TChartActions::Paste);
    PasteAction->setShortcut(QKeySequence::Paste);
    DuplicateAction = Add(u"复制一份"_s, &TChartActions::Duplicate);
    DuplicateAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    DeleteAction = Add(u"删除"_s, &TChartActions::Delete);
    DeleteAction->setShortcut(QKeySequence::Delete);
    MoveUpAction = Add(u"上移"_s, &TChartActions::MoveUp);
    MoveUpAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
    MoveDownAction = Add(u"下移"_s, &TChartActions::MoveDown);
    MoveDownAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
    EditAction = Add(u"参数…"_s, &TChartActions::EditSelected);
    EditAction->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    PreviousAction = Add(u"上一个"_s, &TChartActions::SelectPrevious);
    PreviousAction->setShortcut(QKeySequence(Qt::Key_Up));
    NextAction = Add(u"下一个"_s, &TChartActions::SelectNext);
    NextAction->setShortcut(QKeySequence(Qt::Key_Down));

    Chart->OnShiftClick = [this](TCustomFlowChart*, TFcItem* item) { ExtendSelection(item); };
    SetUpDragAndDrop();
}

TChartActions::~TChartActions() {
    Chart->OnShiftClick = nullptr;
    Chart->OnStartDrag = nullptr;
    Chart->OnDragOver = nullptr;
    Chart->OnDrop = nullptr;
}

QAction* TChartActions::Add(const QString& text, void (TChartActions::*handler)()) {
    auto* action = new QAction(text, this);
    // Chart edits answer their keys only while the chart has the focus, so
    // the listing pane keeps its own copy, paste and cursor keys.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A throw in the handler is reported through Guarded instead of escaping into the event loop.
    connect(action, &QAction::triggered, this, Guarded([this, handler] { (this->*handler)(); }));
    Chart->addAction(action);
    return action;
}

void TChartActions::Undo() {
    Doc.Undo();
}

void TChartActions::Redo() {
    Doc.Redo();
}

void TChartActions::Delete() {
    if (const auto run = Doc.SelectedBlocks())
        Doc.RemoveBlocks(run->first, run->second, u"删除"_s);
}

std::vector<TProgramBlock> TChartActions::SelectedCopies() const {
    std::vector<TProgramBlock> copies;
    if (const auto run = Doc.SelectedBlocks())
        for (std::size_t i = run->first; i < run->first + run->second; ++i)
            copies.push_back({0, Doc.Program().At(i).Kind, Doc.Program().At(i).Record});
    return copies;
}

void TChartActions::Copy() {
    const std::vector<TProgramBlock> copies = SelectedCopies();
    if (!copies.empty())
        QGuiApplication::clipboard()->setMimeData(BlocksMimeData(copies));
}

void TChartActions::Cut() {
    const auto run = Doc.SelectedBlocks();
    if (!run)
        return;
    // Copies first, while the run is still in the program to be read.
    Copy();
    Doc.RemoveBlocks(run->first, run->second, u"剪切"_s);
}

void TChartActions::Paste() {
    std::vector<TProgramBlock> blocks = BlocksFromMimeData(QGuiApplication::clipboard()->mimeData());
    if (blocks.empty())
        return;
    // After the selected spot or blocks; with nothing selected, at the end.
    const std::size_t index = Doc.InsertionIndex().value_or(Doc.Program().Count());
    Doc.InsertBlocks(index, std::move(blocks), u"粘贴"_s);
}

void TChartActions::Duplicate() {
    if (const auto run = Doc.SelectedBlocks())
        Doc.InsertBlocks(run->first + run->second, SelectedCopies(), u"复制一份"_s);
}

void TChartActions::MoveSelected(int step) {
    const auto run = Doc.SelectedBlocks();
    if (!run)
        return;
    const auto [first, count] = *run;
    // The largest first index the run can have: 10 blocks and a run of 3 give 7, so a run at 7
    // cannot move down and a run at 0 cannot move up.
    const std::size_t last = Doc.Program().Count() - count;
    if ((step < 0 && first == 0) || (step > 0 && first == last))
        return;
    // The third argument is the run's new first index: the run (4, 2) moves up to 3 or down to 5.
    Doc.MoveBlocks(first, count, step < 0 ? first - 1 : first + 1);
}

void TChartActions::MoveUp() {
    MoveSelected(-1);
}

void TChartActions::MoveDown() {
    MoveSelected(1);
}

void TChartActions::EditSelected() {
    // Only a single selected block opens the dialog; a run of two or more does nothing.
    if (const auto run = Doc.SelectedBlocks(); run && run->second == 1 && EditBlock)
        EditBlock();
}

void TChartActions::SelectPrevious() {
    Chain.StepSelection(-1);
}

void TChartActions::SelectNext() {
    Chain.StepSelection(1);
}

void TChartActions::ExtendSelection(TFcItem* item) {
    // -1 when the item is not an object or is no block of the chain.
    const int clicked =
        item && item->IsObject() ? Chain.BlockIndexOf(static_cast<TFcObject*>(item)) : -1;
    if (clicked < 0)
        return;
    // From the block selected before (the first of a run) to the clicked one.
    const auto run = Doc.SelectedBlocks();
    // With nothing selected the anchor is the clicked block itself, so one block is selected; with
    // 5 selected, a click on 2 selects (2, 4).
    const std::size_t anchor = run ? run->first : std::size_t(clicked);
    const std::size_t low = std::min(anchor, std::size_t(clicked));
    const std::size_t high = std::max(anchor, std::size_t(clicked));
    Doc.SelectBlocks(low, high - low + 1);
}

void TChartActions::InsertAtSelection(int kind) {
    if (const std::optional<std::size_t> index = Doc.InsertionIndex())
        InsertNewBlock(kind, *index);
}

void TChartActions::InsertNewBlock(int kind, std::size_t index) {
    // The hidden palette items (红外线, 光感) have no record and never act.
    const TBlockKind* info = FindBlockKind(kind);
    // An unknown kind, with no info, inserts nothing either.
    if (info && info->HasRecord())
        Doc.InsertBlocks(index, {TProgramBlock{0, kind, BuildDefaultRecord(Scratch, kind)}},
                         u"插入"_s);
}

void TChartActions::MoveToSpot(std::size_t first, std::size_t count, std::size_t spot) {
    // Onto a spot inside or next to the run itself: nothing moves.
    if (spot >= first && spot <= first + count)
        return;
    // Spots after the run count the run's own blocks, so they shift back by count: the run (2, 3)
    // dropped on spot 7 gets first 4, on spot 0 first 0, while spots 2 to 5 leave it in place.
    Doc.MoveBlocks(first, count, spot > first ? spot - count : spot);
}

void TChartActions::SetUpDragAndDrop() {
    Chart->setAcceptDrops(true);
    Chart->viewport()->setAcceptDrops(true);
    Chart->OnStartDrag =
        Guarded([this](TCustomFlowChart*, TFcObject* pressed) { DragBlocks(pressed); });
    Chart->OnDragOver = [this](TCustomFlowChart*, const QMimeData* data, TFcPoint p,
                               TFcObject*& target) {
        // A move of this window's own run: the data carries this object's address and a drag
        // started here is still running; a drag from another window carries another address.
        const bool ownMove = data && data->data(BlockMoveMimeType) ==
                                         QByteArray::number(quintptr(this)) && DraggedRun;
        // Neither an own move nor a palette item: the drop is refused.
        if (!ownMove && PaletteKindOf(data) == 0)
            return false;
        const std::optional<std::size_t> spot = Chain.SpotIndexAt(p);
        if (!spot)
            return false;
        // The spot's marker is handed back as the drop target.
        target = Chain.SpotMarkerAt(*spot);
        return true;
    };
    Chart->OnDrop = Guarded([this](TCustomFlowChart*, const QMimeData* data, TFcPoint p) {
        DropAt(data, p);
    });
}

void TChartActions::DragBlocks(TFcObject* pressed) {
    // A press on anything but a block starts no drag.
    if (Chain.BlockIndexOf(pressed) < 0)
        return;
    // The press that started the drag selected what is dragged.
    Binding.TakeViewSelection();
    DraggedRun = Doc.SelectedBlocks();
    if (!DraggedRun)
        return;
    auto* drag = new QDrag(Chart);
    auto* data = new QMimeData;
    data->setData(BlockMoveMimeType, QByteArray::number(quintptr(this)));
    drag->setMimeData(data);
    // Escape or a drop outside a spot ends here with nothing changed.
    drag->exec(Qt::MoveAction);
    // Cleared so a later drop from elsewhere is not taken for this run.
    DraggedRun.reset();
}

void TChartActions::DropAt(const QMimeData* data, const TFcPoint& p) {
    const std::optional<std::size_t> spot = Chain.SpotIndexAt(p);
    if (!spot)
        return;
    // A palette kind wins over a move; 0 means the data holds no palette item.
    if (const int kind = PaletteKindOf(data)) {
        InsertNewBlock(kind, *spot);
        return;
    }
    // A drop from another window finds no DraggedRun here and moves nothing.
    if (DraggedRun)
        MoveToSpot(DraggedRun->first, DraggedRun->second, *spot);
}
