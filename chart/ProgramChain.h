#pragma once

// The program chain: start, a spot, then pairs of block and spot, then end,
// in program order. It is the view of a program model: it owns the elements
// (and through them their canvas objects), patches them from the model's
// change notifications and lays them out as one vertical stack. Block i of
// the program is chain element 2 + 2i, the spot after it 3 + 2i. It never
// changes the model: the document's edits do, and the chain follows.

#include "chart/ChainElement.h"
#include "chart/FcTypes.h"
#include "program/Program.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct TBlockKind;
class TChainPanel;
class TFcCanvas;
class TFcItem;
class TFcObject;
class TNormalSpot;
class TSimpleXML;

class TProgramChain : public QObject {
    Q_OBJECT
public:
    // Caption of palette item kind: the text a new block of that kind shows.
    using TCaptionSource = std::function<QString(int kind)>;

    // Installs the selection rule as the canvas's OnSelection. Records are
    // built in scratch, the main window's scratch document.
    // The canvas must outlive the chain: elements delete their objects from it.
    TProgramChain(TFcCanvas* chart, TSimpleXML* scratch, QObject* parent = nullptr);
    ~TProgramChain() override;

    // The voice phrases a speech block shows, in phrase order.
    using TPhraseSource = std::function<QStringList()>;

    // Without a source the catalogue's captions are used.
    void SetCaptionSource(TCaptionSource source) { CaptionSource = std::move(source); }
    // Without a source a speech block shows its phrase number.
    void SetPhraseSource(TPhraseSource source) { PhraseSource = std::move(source); }
    // What a block shows after its kind's chart prefix, read from its
    // record: the label, name, condition or expression, or the speech
    // block's phrase (its number beyond the phrase list); empty, and so the
    // palette caption at height 32, for a record without one.
    QString ValueOf(const TProgramBlock& block) const;
    // The line a block shows under its caption in the explained look: its
    // record's BlockSummary; empty for a record that does not read.
    QString SummaryOf(const TProgramBlock& block) const;
    TFcCanvas* Canvas() const { return Chart; }

    // The explained look: each block shows its parameters (SummaryOf) in
    // smaller type under its caption and grows to fit them, and a loop's
    // body is indented by IndentStep between its head and tail (a head
    // without a tail to the end, a tail without a head not below the left
    // edge). Off, the chain looks exactly as it always did; off at first.
    void SetExplained(bool on);
    bool Explained() const { return ExplainedValue; }
    static constexpr int32_t IndentStep = 16;

    // In the explained look the chain also draws where its jumps and calls
    // go (FlowArrows): an arrow from every jump and conditional jump to its
    // label, marked 是 where it is taken and 否 where the column goes on, a
    // thinner one from every call to its subroutine's start, and a short red
    // stub for a name no label or start has. Back up on the left of the
    // column, forward down on the right, each in a lane of its own where
    // they overlap, clear of every block. On by default; the arrows follow
    // every change.
    void SetFlowArrows(bool on);
    bool FlowArrowsShown() const { return FlowArrowsValue; }
    // From the column to lane 0: room for the 是 above a jump's line.
    static constexpr int32_t LaneGap = 16;
    static constexpr int32_t LaneStep = 6;  // from one lane to the next
    static constexpr TColor JumpColor = 0x800000;   // dark blue
    static constexpr TColor CallColor = 0x780078;   // dark purple
    static constexpr TColor UndefinedColor = 0x0000D0; // red
    // At most this many lines of parameters; what does not fit is cut and
    // shown whole in the tooltip.
    static constexpr int MaxSummaryLines = 2;

    // The model shown; the chain starts with one of its own. Showing another
    // rebuilds the elements from it; it must outlive the chain or be
    // replaced first.
    TProgram& Program() const { return *Model; }
    void SetProgram(TProgram* program);

    // The program index of a block's object, or -1.
    int BlockIndexOf(const TFcObject* object) const;
    TFcObject* BlockObjectAt(std::size_t index) const;
    // The program index a block inserted at the selection goes to: after the
    // selected spot or the selected block; none without such a selection.
    std::optional<std::size_t> InsertionIndex() const;
    // Selects block index and scrolls it into view.
    void SelectBlock(std::size_t index);
    // The selected blocks as first index and count, when the selection is one
    // block or a contiguous run of blocks; none otherwise (a spot, nothing).
    std::optional<std::pair<std::size_t, std::size_t>> SelectedBlocks() const;
    // The spot nearest to p (content coordinates) in height, as the place a
    // dragged block goes: spot s stands before block s (s == Count() after
    // the last). None for a point left or right of the column.
    std::optional<std::size_t> SpotIndexAt(TFcPoint p) const;
    TFcObject* SpotMarkerAt(std::size_t spot) const;

    // Moves the selection one element along the chain (blocks and spots),
    // never onto start or end.
    void StepSelection(int step);
    // Selects the run first..first+count-1, each block showing its marks.
    void SelectBlocks(std::size_t first, std::size_t count);
    // Selects the spot before block index (the spot after the last block for
    // Count()), as after a deletion.
    void SelectSpotBefore(std::size_t index);

    // What is selected, by place, to be selected again after a change that
    // failed: blocks first..first+count-1, or the spot before block Spot.
    struct TSelection {
        std::optional<std::pair<std::size_t, std::size_t>> Blocks;
        std::optional<std::size_t> Spot;
    };
    TSelection Selection() const;
    void Select(const TSelection& selection);

    // For tests: the n-th element (from 1) that the chain makes, shows,
    // places or takes out from now on throws std::bad_alloc, once, as
    // running out of memory would; 0 turns it off.
    void FailAtElement(std::size_t n) { FailCountdown = n; }

    int Count() const { return int(Chain.size()); }
    TChainElement* At(int i) const;
    // The objects of the blocks in program order; each carries its kind as
    // TagCode (576 + kind) and its parameter record as DataText.
    std::vector<TFcObject*> BlockObjects() const;

    void BuildInitialChain();
    void FreeChain();
    void Relayout();
    void PlaceElement(TChainElement* element, int32_t left, int32_t top);
    void SetElementLeft(TChainElement* element, int32_t left);
    int32_t ElementLeft(const TChainElement* element) const;
    int32_t ElementTop(const TChainElement* element) const;
    int32_t ElementHeight(const TChainElement* element) const;

    int IndexOfBlock(const TFcObject* object) const;
    int IndexOfSpotMarker(const TFcObject* object) const;
    int IndexOfSpotCell(const TFcObject* object) const;

    // Changes a block's height (32, or 40 for two lines of text); the caller
    // lays the chain out again.
    void SetBlockHeight(TFcObject* object, int height);
    // The chart text of the kinds that show a value (labels, jumps, expressions,
    // subroutines, speech): the kind's prefix and value at height 40, or with
    // no value the palette caption at height 32. The caller lays out again.
    void ShowBlockValue(TFcObject* object, const QString& value);

    void MoveWithAttached(TFcObject* object, int32_t left, int32_t top);
    void CollectAttached(TFcObject* object);
    // Destroys one element and with it its canvas objects.
    void FreeElement(std::unique_ptr<TChainElement> element);

    // The selection rule: only blocks and spot markers may be selected.
    void FlowChart1Selection(TFcCanvas* sender, TFcItem* item, bool& allow);


    // Elements a run of the layout is cut into (see Runs); a run grows to
    // twice this before it is cut again. Small values are for tests.
    void SetRunSize(std::size_t elements) { RunSize = std::max<std::size_t>(1, elements); }
    std::size_t RunCount() const { return Runs.size(); }

    std::vector<TFcObject*> MoveList;
    TChainList Chain;
    TFcObject* StartObject = nullptr;
    TFcObject* EndObject = nullptr;

signals:
    // One of the chain's own selection operations has set the canvas's
    // selection (a click tells the canvas's OnSelectionChanged instead).
    void SelectionSet();

private:
    void ProgramChanged(const TProgramChange& change);
    void ElementSeam();
    void InsertElements(std::size_t first, std::size_t count);
    void ShowBlock(TChainPanel* panel, const TProgramBlock& block);
    void ShowValueOn(TChainPanel* panel, const TBlockKind& kind, const QString& value);
    // The summary under the caption; its strip adds to the block's height.
    void ShowSummaryOn(TChainPanel* panel, const QString& summary);
    struct TShownValues {
        QString Value;
        QString Summary;
        std::string FlowName;
    };
    // The routes of the flow arrows, set on the canvas afresh; cleared
    // outside the explained look.
    void UpdateFlow();
    // Whether blocks of the kind, or these elements, take part in the flow
    // arrows or the indent their lanes keep clear of.
    static bool ChangesFlow(int kind);
    static bool ChangesFlow(const std::vector<std::unique_ptr<TChainElement>>& elements);
    // What a record shows, read with one parse.
    TShownValues ReadShown(const TProgramBlock& block, bool summary) const;
    // Gives elements chain index from on their depth, as far as it changed
    // and at least up to until, and marks the runs that must be laid out
    // again: those of elements whose depth changed and of the spots beside
    // them, whose lines run to them.
    void UpdateDepths(std::size_t from, std::size_t until);
    int OpenLoopsAfter(std::size_t chainIndex) const;
    // The left edge of an element's column: indented by its depth in the
    // explained look.
    int32_t ColumnLeft(const TChainElement* element) const;
    // Places element i at top: at its column, and in the explained look a
    // spot's lines run to the middles of the elements beside it.
    void PlaceAt(std::size_t i, int32_t top);
    void PlaceSpotLines(std::size_t i, TNormalSpot* spot);
    // In the explained look, the lines of the spot at chain index again: one
    // whose place stays but whose neighbour below is another element.
    void RedrawSpotLines(std::size_t chainIndex);
    // Lays out again from chain index on: the elements of the run that holds
    // the element before it and of every run marked changed one by one,
    // every other run by moving its band.
    void RelayoutFrom(std::size_t chainIndex);
    std::vector<std::unique_ptr<TChainElement>> MakeElements(std::size_t first, std::size_t count);
    void SetElementBand(TChainElement* element, int band);
    // New elements at chain index at..at+count-1 join the run of the element
    // before them; a run grown too long is cut.
    void AddToRuns(std::size_t at, std::size_t count);
    // Elements at..at+count-1 have left the chain; so they leave their runs.
    void DropFromRuns(std::size_t at, std::size_t count);
    void CutRun(std::size_t run, std::size_t start);
    // The run that holds chain index, and the chain index it starts at.
    std::pair<std::size_t, std::size_t> RunOf(std::size_t chainIndex) const;
    void MarkRunChanged(std::size_t chainIndex);
    void StartRuns();
    void FreePendingBands();
    // Takes count elements from chain index from out of the chain.
    std::vector<std::unique_ptr<TChainElement>> TakeElements(std::size_t from, std::size_t count);
    QString CaptionOf(int kind) const;
    std::unique_ptr<TChainElement> NewBlock(int kind, const QString& caption, std::string record);

    // The layout keeps the chain in runs of consecutive elements, each with a
    // canvas band of its own: an edit lays out its own run and moves every
    // run below it by its band, so a long chain costs one step per run, not
    // one per object. A run whose elements changed (joined, left, grew) is
    // laid out element by element the next time the layout passes it.
    struct TRun {
        int Band = 0;
        std::size_t Count = 0;
        int32_t Height = 0;
        bool Changed = true;
    };
    std::vector<TRun> Runs;
    std::size_t RunSize = 128;
    // Bands of emptied runs, given back once the change is done (elements
    // that moved may still be in them until they join their new run).
    std::vector<int> PendingBands;

    TFcCanvas* Chart;
    TSimpleXML* Scratch;
    TCaptionSource CaptionSource;
    TPhraseSource PhraseSource;
    std::unique_ptr<TSimpleXML> ValueScratch;
    bool ExplainedValue = false;
    bool FlowArrowsValue = true;
    // Detail strip heights of the summaries measured so far.
    std::unordered_map<QString, int> StripHeights;
    std::unique_ptr<TProgram> OwnProgram;
    TProgram* Model = nullptr;
    int ListenerHandle = 0;
    // A change failed after the elements were touched: the chain shows the
    // program afresh once the program has taken the change back.
    bool Damaged = false;
    std::size_t FailCountdown = 0;
};
