#pragma once

// The chart's edits as the window offers them: undo and redo (the undo
// stack's own actions), cut, copy, paste, duplicate, delete, move up and
// down, the block's parameters, the arrow keys along the chain, Shift+click,
// a palette click and drag and drop onto a spot. Each reads the document's
// selection and changes the program through one of the document's edits;
// the chain follows.

#include <QObject>

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QMimeData;
class QWidget;
class TChartBinding;
class TDocument;
class TFcItem;
class TFcObject;
class TFlowChart;
class TProgramChain;
class TSimpleXML;
struct TFcPoint;
struct TProgramBlock;

class TChartActions : public QObject {
    Q_OBJECT
public:
    // The actions answer their keys while the chart has the focus (undo and
    // redo in the whole window); editBlock opens the selected block's
    // dialog. All of these must outlive the handler.
    TChartActions(QWidget* window, TFlowChart* chart, TProgramChain& chain, TDocument& document,
                  TChartBinding& binding, TSimpleXML& scratch, std::function<void()> editBlock);
    ~TChartActions() override;

    QAction* UndoAction = nullptr;
    QAction* RedoAction = nullptr;
    QAction* CutAction = nullptr;
    QAction* CopyAction = nullptr;
    QAction* PasteAction = nullptr;
    QAction* DuplicateAction = nullptr;
    QAction* DeleteAction = nullptr;
    QAction* MoveUpAction = nullptr;
    QAction* MoveDownAction = nullptr;
    QAction* EditAction = nullptr;
    QAction* PreviousAction = nullptr;
    QAction* NextAction = nullptr;

    void Undo();
    void Redo();
    void Cut();
    void Copy();
    void Paste();
    void Duplicate();
    void Delete();
    void MoveUp();
    void MoveDown();
    void EditSelected();
    void SelectPrevious();
    void SelectNext();
    // Shift+click: the run from the selected block to the clicked one.
    void ExtendSelection(TFcItem* item);
    // A palette item's block where the selection says, as one edit; the
    // hidden items (no record) never act.
    void InsertAtSelection(int kind);
    // A dragged run of blocks dropped on spot (the spot before block spot).
    void MoveToSpot(std::size_t first, std::size_t count, std::size_t spot);

private:
    QAction* Add(const QString& text, void (TChartActions::*handler)());
    void InsertNewBlock(int kind, std::size_t index);
    std::vector<TProgramBlock> SelectedCopies() const;
    void MoveSelected(int step);
    void SetUpDragAndDrop();
    void DragBlocks(TFcObject* pressed);
    void DropAt(const QMimeData* data, const TFcPoint& p);

    QWidget* Window;
    TFlowChart* Chart;
    TProgramChain& Chain;
    TDocument& Doc;
    TChartBinding& Binding;
    TSimpleXML& Scratch;
    std::function<void()> EditBlock;
    // The run of blocks being dragged, while a drag runs.
    std::optional<std::pair<std::size_t, std::size_t>> DraggedRun;
};
