/*
 * Mirrors a TProgram's blocks on a flowchart canvas as a chain of elements: a start panel and a
 * spot, then a block panel and a spot for each program block, then an end panel. Block b therefore
 * sits at chain index 2 + 2b, with the spot before it at 1 + 2b. ProgramChanged, called through
 * the model's listener, patches that chain for each insert, removal, move or record edit. It then
 * lays out only what moved, and it redraws the jump and call routes when a flow block took part.
 * Elements are grouped into runs of neighbouring elements, each run drawn on its own canvas band,
 * so a run whose elements did not change moves as one band instead of element by element. The
 * explained look also indents each element's objects by loop depth and shows summaries read from
 * the records.
 */
#include "chart/ProgramChain.h"

#include "blocks/BlockCatalogue.h"
#include "blocks/BlockSummary.h"
#include "chart/EndPanel.h"
#include "chart/FcConnection.h"
#include "chart/FcTextFit.h"
#include "chart/FcCanvas.h"
#include "chart/NormalSpot.h"
#include "chart/SeqPanel.h"
#include "chart/StartPanel.h"
#include "gbk/GbkText.h"
#include "xml/SimpleXML.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The chain's column and first row on the canvas. Every element's Left is ChainLeft, and the
// explained look indents from it.
constexpr int32_t ChainLeft = 70;
constexpr int32_t ChainTop = 16;

// Anything that is not a spot is taken for a panel, which covers the start, end and block panels
// alike. A null element gives null.
TChainPanel* AsPanel(TChainElement* e) {
    return e != nullptr && e->ElementKind() != TChainElementKind::Spot
               ? static_cast<TChainPanel*>(e)
               : nullptr;
}
const TChainPanel* AsPanel(const TChainElement* e) {
    return AsPanel(const_cast<TChainElement*>(e));
}
TNormalSpot* AsSpot(TChainElement* e) {
    return e != nullptr && e->ElementKind() == TChainElementKind::Spot
               ? static_cast<TNormalSpot*>(e)
               : nullptr;
}
const TNormalSpot* AsSpot(const TChainElement* e) {
    return AsSpot(const_cast<TChainElement*>(e));
}

// Keeps the canvas's update bracket balanced whatever happens inside it.
class TChartUpdate {
public:
    explicit TChartUpdate(TFcCanvas* chart) : Chart(chart) { Chart->BeginUpdate(); }
    ~TChartUpdate() { Chart->EndUpdate(); }
    TChartUpdate(const TChartUpdate&) = delete;
    TChartUpdate& operator=(const TChartUpdate&) = delete;

private:
    TFcCanvas* Chart;
};

// Block b's panel comes after the start panel, the first spot and b block-and-spot pairs: block 0
// at 2, block 3 at 8.
std::size_t BlockElementIndex(std::size_t block) {
    return 2 + 2 * block;
}

// The flow part each kind plays. Kinds not listed, loop start and end included, play none.
TFlowRole FlowRoleOf(int kind) {
    switch (TKindId(kind)) {
    case TKindId::GOTOBegin:
        return TFlowRole::Label;
    case TKindId::GOTOEnd:
        return TFlowRole::Jump;
    case TKindId::GOTOIF:
        return TFlowRole::CondJump;
    case TKindId::SubBegin:
        return TFlowRole::SubStart;
    case TKindId::GOSUB:
        return TFlowRole::Call;
    default:
        return TFlowRole::None;
    }
}

} // namespace

// Starts on an internal empty program, so the chain always has a model to listen to; SetProgram
// swaps it.
TProgramChain::TProgramChain(TFcCanvas* chart, TSimpleXML* scratch, QObject* parent)
    : QObject(parent), Chart(chart), Scratch(scratch), ValueScratch(std::make_unique<TSimpleXML>()),
      OwnProgram(std::make_unique<TProgram>()), Model(OwnProgram.get()) {
    Chart->OnSelection = [this](TFcCanvas* sender, TFcItem* item, bool& allow) {
        FlowChart1Selection(sender, item, allow);
    };
    ListenerHandle = Model->AddListener([this](const TProgramChange& c) { ProgramChanged(c); });
}

// Unhooks the model listener and the canvas callback before the chain is freed, so neither calls
// into a chain being torn down.
TProgramChain::~TProgramChain() {
    Model->RemoveListener(ListenerHandle);
    Chart->OnSelection = nullptr;
    FreeChain();
}

// A null program falls back to the internal one. The listener moves to the new model before the
// chain is rebuilt from it.
void TProgramChain::SetProgram(TProgram* program) {
    Model->RemoveListener(ListenerHandle);
    Model = program ? program : OwnProgram.get();
    ListenerHandle = Model->AddListener([this](const TProgramChange& c) { ProgramChanged(c); });
    BuildInitialChain();
}

std::vector<std::unique_ptr<TChainElement>> TProgramChain::TakeElements(std::size_t from,
                                                                         std::size_t count) {
    // With a failure armed, one seam per element is passed before any element moves, so a failure
    // thrown here leaves the chain whole.
    if (FailCountdown > 0)
        for (std::size_t k = 0; k < count; ++k)
            ElementSeam();
    const auto begin = Chain.begin() + std::ptrdiff_t(from);
    const auto end = begin + std::ptrdiff_t(count);
    std::vector<std::unique_ptr<TChainElement>> taken(std::make_move_iterator(begin),
                                                      std::make_move_iterator(end));
    Chain.erase(begin, end);
    return taken;
}

void TProgramChain::ProgramChanged(const TProgramChange& change) {
    if (change.Kind == TProgramChange::TKind::Reverted) {
        // A change that failed before any element was touched left the chain
        // as it was; one that failed half way is shown afresh.
        if (std::exchange(Damaged, false))
            BuildInitialChain();
        return;
    }
    // Before the first BuildInitialChain there is nothing to patch yet.
    if (Chain.size() < 3 && change.Kind != TProgramChange::TKind::Reset)
        return;
    // One update bracket for the whole change. The guard closes it even when a step throws half
    // way.
    TChartUpdate update(Chart);
    // An insert makes its elements before it touches the chain.
    Damaged = change.Kind != TProgramChange::TKind::Inserted;
    // Whether a block that jumps, calls, is jumped to or opens or closes a
    // loop came, went, moved or changed. Without one the routes stay right
    // as they are: they join the same objects, and the jumps keep their
    // order, so spans that overlapped still do and no others; the deepest
    // indent is the same.
    bool flowChanged = false;
    switch (change.Kind) {
    case TProgramChange::TKind::Inserted:
        // Read from the model, since the new blocks have no elements yet.
        for (std::size_t i = change.First; i < change.First + change.Count; ++i)
            flowChanged = flowChanged || ChangesFlow(Model->At(i).Kind);
        InsertElements(change.First, change.Count);
        break;
    case TProgramChange::TKind::Removed: {
        // Removing block b takes its panel and the spot after it, two elements per block from 2 +
        // 2b.
        const std::size_t from = BlockElementIndex(change.First);
        std::vector<std::unique_ptr<TChainElement>> taken = TakeElements(from, 2 * change.Count);
        // The taken elements are checked rather than the model, which no longer holds the removed
        // blocks.
        flowChanged = flowChanged || ChangesFlow(taken);
        DropFromRuns(from, taken.size());
        for (auto& element : taken)
            FreeElement(std::move(element));
        // The depth walk starts at the gap and runs on to the first spot whose depth held, so a
        // removed loop start or end re-indents what follows.
        UpdateDepths(from, from);
        // The spot before the gap now draws its lower line to another block.
        RedrawSpotLines(from - 1);
        RelayoutFrom(from);
        break;
    }
    case TProgramChange::TKind::RecordChanged: {
        const std::size_t at = BlockElementIndex(change.First);
        // A block's element index always holds its panel, hence the cast.
        auto* panel = static_cast<TChainPanel*>(Chain[at].get());
        flowChanged = ChangesFlow(Model->At(change.First).Kind);
        // The height before and after the new record decides whether anything below must move.
        const int32_t height = ElementHeight(panel);
        ShowBlock(panel, Model->At(change.First));
        // A dialog's OK mostly keeps the block's height; then nothing below
        // moves, and walking the rest of a long chain would cost every edit.
        if (ElementHeight(panel) != height) {
            // Marked so that RelayoutFrom places this run's elements one by one rather than
            // shifting its band.
            MarkRunChanged(at);
            RelayoutFrom(at);
        }
        break;
    }
    case TProgramChange::TKind::Moved: {
        const std::size_t from = BlockElementIndex(change.First);
        std::vector<std::unique_ptr<TChainElement>> moving = TakeElements(from, 2 * change.Count);
        flowChanged = ChangesFlow(moving);
        DropFromRuns(from, moving.size());
        // The chain no longer holds the moving blocks here, so change.To counts places among the
        // blocks that stay.
        const std::size_t to = BlockElementIndex(change.To);
        Chain.insert(Chain.begin() + std::ptrdiff_t(to), std::make_move_iterator(moving.begin()),
                     std::make_move_iterator(moving.end()));
        AddToRuns(to, moving.size());
        // Layout is redone from the higher of the two places. The depth walk reaches past the
        // lower end of the moved range.
        const std::size_t first = std::min(from, to);
        // The spot the blocks left now draws its lower line to what followed
        // them; moved up, it lies below the place they went to.
        if (ExplainedValue && to < from)
            MarkRunChanged(from - 1 + moving.size());
        UpdateDepths(first, std::max(from, to) + moving.size());
        RedrawSpotLines(first - 1);
        RelayoutFrom(first);
        break;
    }
    case TProgramChange::TKind::Reset:
        // A reset rebuilds everything, routes included, so the flow update below is skipped for
        // it.
        BuildInitialChain();
        break;
    case TProgramChange::TKind::Reverted:
        break;
    }
    if (change.Kind != TProgramChange::TKind::Reset && flowChanged)
        UpdateFlow();
    // Bands of runs that DropFromRuns emptied are released here, after the change's layout is
    // done.
    FreePendingBands();
    // Reached only when no step threw. A throw skips it and leaves Damaged set, so a later
    // Reverted change rebuilds the chain.
    Damaged = false;
}

// Each seam counts an armed FailCountdown down and throws std::bad_alloc when it reaches zero, so
// a change can be made to fail at a chosen step. With the countdown at zero it does nothing.
void TProgramChain::ElementSeam() {
    if (FailCountdown > 0 && --FailCountdown == 0)
        throw std::bad_alloc();
}

void TProgramChain::InsertElements(std::size_t first, std::size_t count) {
    // With the room reserved first, the insert below does not reallocate, so it cannot fail once
    // the made elements are being moved out of their vector.
    Chain.reserve(Chain.size() + 2 * count);
    std::vector<std::unique_ptr<TChainElement>> made = MakeElements(first, count);
    // From here the chain is being changed, so a failure in the steps below leaves it marked for a
    // rebuild.
    Damaged = true;
    const std::size_t at = BlockElementIndex(first);
    Chain.insert(Chain.begin() + std::ptrdiff_t(at), std::make_move_iterator(made.begin()),
                 std::make_move_iterator(made.end()));
    AddToRuns(at, 2 * count);
    UpdateDepths(at, at + 2 * count);
    // The spot just above the insertion now leads to a new block, so its lines are redrawn.
    RedrawSpotLines(at - 1);
    RelayoutFrom(at);
}

std::vector<std::unique_ptr<TChainElement>> TProgramChain::MakeElements(std::size_t first,
                                                                         std::size_t count) {
    // Made elements that fail half way take their canvas objects with them;
    // the chain is untouched until they join it.
    std::vector<std::unique_ptr<TChainElement>> made;
    made.reserve(2 * count);
    for (std::size_t k = 0; k < count; ++k) {
        // Each block yields its panel and then its spot, both set to the chain's column, in the
        // pair order BlockElementIndex expects.
        const TProgramBlock& block = Model->At(first + k);
        std::unique_ptr<TChainElement> element = NewBlock(block.Kind, CaptionOf(block.Kind), block.Record);
        auto* panel = static_cast<TChainPanel*>(element.get());
        SetElementLeft(panel, ChainLeft);
        ShowBlock(panel, block);
        made.push_back(std::move(element));
        auto spot = std::make_unique<TNormalSpot>(Chart, &Chain, true);
        SetElementLeft(spot.get(), ChainLeft);
        made.push_back(std::move(spot));
    }
    return made;
}

// Fills the panel from the block. It stores the record, sets the flow role from the kind, and
// reads the flow name, summary and value when the look asks for them; the panel's height follows
// from what is shown.
void TProgramChain::ShowBlock(TChainPanel* panel, const TProgramBlock& block) {
    ElementSeam();
    TFcObject* object = panel->ChartObject;
    object->DataText = block.Record;
    const TBlockKind* kind = FindBlockKind(block.Kind);
    panel->FlowRole = FlowRoleOf(block.Kind);
    // Cleared first, so an unknown kind or a look that reads no record leaves no stale name for
    // the routes.
    panel->FlowName.clear();
    if (!kind)
        return;
    const bool prefixed = !kind->ChartPrefix.empty();
    // Without the explained look only the kinds with a prefix read their
    // record, as they always did.
    if (!ExplainedValue && !prefixed) {
        // Only a panel still showing a summary is reset, so redrawing a plain block in the plain
        // look touches nothing.
        if (object->DetailHeight() != 0 || !object->Detail().isEmpty()) {
            ShowSummaryOn(panel, QString());
            object->SetHeight(32);
            panel->Height = 32;
        }
        return;
    }
    TShownValues shown = ReadShown(block, ExplainedValue);
    panel->FlowName = std::move(shown.FlowName);
    ShowSummaryOn(panel, shown.Summary);
    if (prefixed) {
        ShowValueOn(panel, *kind, shown.Value);
    } else {
        // Base height 32 plus the summary strip: a strip of 20 gives 52.
        const int height = 32 + object->DetailHeight();
        object->SetHeight(uint16_t(height));
        panel->Height = height;
    }
}

void TProgramChain::ShowValueOn(TChainPanel* panel, const TBlockKind& kind, const QString& value) {
    TFcObject* object = panel->ChartObject;
    // A shown value adds a row: 32 without a value, 40 with one, plus the summary strip. An empty
    // value shows the caption instead of prefix and value.
    const int height = (value.isEmpty() ? 32 : 40) + object->DetailHeight();
    object->SetHeight(uint16_t(height));
    panel->Height = height;
    if (value.isEmpty())
        object->SetText(CaptionOf(kind.Kind));
    else
        object->SetText(
            QString::fromUtf8(kind.ChartPrefix.data(), qsizetype(kind.ChartPrefix.size())) + value);
}

void TProgramChain::ShowSummaryOn(TChainPanel* panel, const QString& summary) {
    TFcObject* object = panel->ChartObject;
    int strip = 0;
    if (!summary.isEmpty()) {
        // Blocks share their size and font, and a chart repeats its
        // summaries, so measuring is done once per text.
        if (const auto known = StripHeights.find(summary); known != StripHeights.end()) {
            strip = known->second;
        } else {
            // The text's own width, less the column the raised edge takes.
            const int width = FcInnerRect(object->Bounds(), object->OutlineWidth()).Width() - 1;
            const QFont font = TFcCanvas::DetailFont(*object);
            const int lines = FcLinesNeeded(summary, font, width, MaxSummaryLines);
            // A little air below the lines, so they do not touch the edge.
            constexpr int Air = 3;
            strip = FcLinesHeight(summary, font, lines) + Air;
            // The cache is emptied as a whole once it holds 4096 texts, which bounds its size.
            constexpr std::size_t MaxKnown = 4096;
            if (StripHeights.size() >= MaxKnown)
                StripHeights.clear();
            StripHeights.emplace(summary, strip);
        }
    }
    object->SetDetail(summary);
    object->SetDetailHeight(uint16_t(strip));
}

TProgramChain::TShownValues TProgramChain::ReadShown(const TProgramBlock& block,
                                                     bool summary) const {
    const TBlockKind* kind = FindBlockKind(block.Kind);
    if (!kind || !kind->HasRecord())
        return {};
    try {
        // Parsed into ValueScratch, the one document every call reuses.
        ValueScratch->ReadText(block.Record);
    } catch (const ESimpleXMLError&) {
        return {}; // a record that does not read shows its caption
    }
    const TSimpleXMLElemClassic& root = *ValueScratch->RootElem();
    const TRecordValues values = ReadRecordValues(root, block.Kind);
    TShownValues shown;
    // Labels and jumps name their target under "label"; subroutine starts and calls name theirs
    // under "sub". FlowArrows matches these names.
    switch (FlowRoleOf(block.Kind)) {
    case TFlowRole::Label:
    case TFlowRole::Jump:
    case TFlowRole::CondJump:
        shown.FlowName = values.Text("label");
        break;
    case TFlowRole::SubStart:
    case TFlowRole::Call:
        shown.FlowName = values.Text("sub");
        break;
    case TFlowRole::None:
        break;
    }
    if (summary) {
        // Typed parts hold GBK bytes, the rest UTF-8. All parts are joined into one summary
        // string.
        for (const TSummaryPart& part : BlockSummary(values))
            shown.Summary += part.Typed
                                 ? GbkDecode(part.Text)
                                 : QString::fromUtf8(part.Text.data(), qsizetype(part.Text.size()));
    }
    if (kind->ChartPrefix.empty())
        return shown;
    const TBlockValues shownValues = BlockValuesOf(values);
    // The speech kind shows a phrase picked by index from PhraseSource. An index past the list
    // shows the number itself (index 5 with 3 phrases shows 5), and a negative one leaves the
    // value empty, so the caption shows.
    if (block.Kind != KindNumber(TKindId::VOICEX)) {
        shown.Value = GbkDecode(shownValues.ChartValue);
    } else if (shownValues.PhraseIndex >= 0) {
        const QStringList phrases = PhraseSource ? PhraseSource() : QStringList{};
        shown.Value = shownValues.PhraseIndex < phrases.size()
                          ? phrases.at(shownValues.PhraseIndex)
                          : QString::number(shownValues.PhraseIndex);
    }
    return shown;
}

// The value alone, without the work of building the summary.
QString TProgramChain::ValueOf(const TProgramBlock& block) const {
    return ReadShown(block, false).Value;
}

QString TProgramChain::SummaryOf(const TProgramBlock& block) const {
    return ReadShown(block, true).Summary;
}

// The look decides what each block reads, so a switch reshows every block. It then computes or
// resets depths, marks every run changed and lays out the whole chain.
void TProgramChain::SetExplained(bool on) {
    if (on == ExplainedValue)
        return;
    TChartUpdate update(Chart);
    ExplainedValue = on;
    // Without blocks there is nothing to reshow; only the flag changes.
    if (Chain.size() < 3)
        return;
    for (std::size_t i = 0; i < Model->Count(); ++i)
        ShowBlock(static_cast<TChainPanel*>(Chain[BlockElementIndex(i)].get()), Model->At(i));
    if (on) {
        // Depths for the whole chain, from the first spot on.
        UpdateDepths(1, Chain.size());
    } else {
        // Every element back in the one column, every spot's lines straight
        // down its middle again.
        for (std::size_t i = 0; i < Chain.size(); ++i) {
            Chain[i]->Depth = 0;
            if (TNormalSpot* spot = AsSpot(Chain[i].get()))
                PlaceSpotLines(i, spot);
        }
    }
    // Every run is marked, since sizes and columns may have changed; Relayout then places each
    // element.
    for (TRun& run : Runs)
        run.Changed = true;
    Relayout();
    UpdateFlow();
}

void TProgramChain::SetFlowArrows(bool on) {
    if (on == FlowArrowsValue)
        return;
    FlowArrowsValue = on;
    UpdateFlow();
}

// Loop starts and ends count as well, since they change the deepest indent that the right-hand
// lanes keep clear of.
bool TProgramChain::ChangesFlow(int kind) {
    return FlowRoleOf(kind) != TFlowRole::None || kind == KindNumber(TKindId::FORBegin) ||
           kind == KindNumber(TKindId::FOREnd);
}

// Judged from the elements themselves, so it also works for elements whose blocks have already
// left the model.
bool TProgramChain::ChangesFlow(const std::vector<std::unique_ptr<TChainElement>>& elements) {
    return std::any_of(elements.begin(), elements.end(), [](const auto& e) {
        const TChainPanel* panel = AsPanel(e.get());
        return panel && (panel->FlowRole != TFlowRole::None || e->LoopStep != 0);
    });
}

void TProgramChain::UpdateFlow() {
    // Routes exist only in the explained look with arrows on and at least one block. Otherwise any
    // drawn routes are cleared.
    if (!ExplainedValue || !FlowArrowsValue || Chain.size() < 3) {
        Chart->ClearRoutes();
        return;
    }
    // One pass over the program's kinds, which lie side by side in memory:
    // the blocks that jump, call or are jumped to (only their elements are
    // read, for the names), and the deepest indent, which the lanes on the
    // right keep clear of, counted as UpdateDepths counts it.
    std::vector<TFlowBlock> blocks;
    // open tracks loop nesting at each block, and deepest its maximum.
    int open = 0;
    int deepest = 0;
    const std::vector<TProgramBlock>& all = Model->AllBlocks();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const int kind = all[i].Kind;
        if (kind == KindNumber(TKindId::FORBegin)) {
            deepest = std::max(deepest, ++open);
            continue;
        }
        if (kind == KindNumber(TKindId::FOREnd)) {
            // A loop end without a start never drives the count below zero.
            open = std::max(0, open - 1);
            continue;
        }
        const TFlowRole role = FlowRoleOf(kind);
        if (role == TFlowRole::None)
            continue;
        const auto* panel = static_cast<const TChainPanel*>(Chain[BlockElementIndex(i)].get());
        // The name is a view into the panel's FlowName, which stays alive through the FlowArrows
        // call below.
        blocks.push_back({i, role, panel->FlowName});
    }
    const std::vector<TFlowArrow> arrows = FlowArrows(blocks);
    // Right lanes start past the most indented block (90 wide) and a gap. Left lanes start a gap
    // left of the column. Lane n lies n LaneSteps further out on either side.
    const int32_t rightBase = ChainLeft + IndentStep * deepest + 90 + LaneGap;
    const int32_t leftBase = ChainLeft - 1 - LaneGap;
    std::vector<TFcRoute> routes;
    routes.reserve(arrows.size());
    for (const TFlowArrow& a : arrows) {
        TFcRoute& r = routes.emplace_back();
        r.From = BlockObjectAt(a.From);
        // A stub has a start but no target and no lane; its colour marks the name as undefined.
        if (!a.To) {
            r.Color = UndefinedColor;
            r.Width = 2;
            continue;
        }
        r.To = BlockObjectAt(*a.To);
        r.LaneX = a.Side == TFlowSide::Left ? leftBase - LaneStep * a.Lane
                                            : rightBase + LaneStep * a.Lane;
        if (a.Role == TFlowRole::Call) {
            r.Color = CallColor;
            r.Width = 1;
        } else {
            r.Color = JumpColor;
            r.Width = 2;
        }
        // A conditional jump gets one text at the route's start and another below the block.
        if (a.Role == TFlowRole::CondJump) {
            r.StartText = u"是"_s;
            r.BelowText = u"否"_s;
        }
    }
    Chart->SetRoutes(std::move(routes));
}

// The depth that the elements after this one start from: a loop start opens one level deeper than
// its own.
int TProgramChain::OpenLoopsAfter(std::size_t chainIndex) const {
    const TChainElement* e = Chain[chainIndex].get();
    if (e->LoopStep > 0)
        return e->Depth + 1;
    // A tail stands at the depth after it, like a spot; start and end at 0.
    return e->Depth;
}

// Recomputes element depths from `from` on, walking at least to `until` and then stopping at the
// first spot whose depth held. Outside the explained look, or before runs exist, it does nothing.
void TProgramChain::UpdateDepths(std::size_t from, std::size_t until) {
    if (!ExplainedValue || Chain.size() < 3 || Runs.empty())
        return;
    // Index 0 is the start panel, which stays at depth 0, so the walk reads the element before it.
    from = std::max<std::size_t>(from, 1);
    int open = OpenLoopsAfter(from - 1);
    // How far each element from `from` on went in or out, as far as walked.
    std::vector<int> deltas;
    for (std::size_t i = from; i < Chain.size(); ++i) {
        TChainElement* e = Chain[i].get();
        int depth = open;
        // A loop start stands at the open depth and opens one more; a loop end closes one and
        // stands at the outer depth, so the two line up. Example: start at 0, the spot and block
        // inside at 1, the end back at 0.
        if (e->LoopStep > 0) {
            ++open;
        } else if (e->LoopStep < 0) {
            open = std::max(0, open - 1);
            depth = open;
        } else if (e->ElementKind() != TChainElementKind::Spot &&
                   e->ElementKind() != TChainElementKind::Seq) {
            // The start and end panels stand at depth 0.
            depth = 0;
        }
        const bool moved = depth != e->Depth;
        deltas.push_back(depth - e->Depth);
        e->Depth = depth;
        // A spot keeps its depth: everything below it keeps theirs.
        if (i >= until && !moved && e->ElementKind() == TChainElementKind::Spot)
            break;
    }
    const auto delta = [&](std::size_t i) {
        return i >= from && i - from < deltas.size() ? deltas[i - from] : 0;
    };
    const std::size_t walked = from + deltas.size(); // one past the last walked
    // A run whose elements, and the elements on either side of it, all went
    // in by the same step keeps its shape: its band moves sideways, and no
    // object is touched. Any other run with an element that moved, or
    // beside one (a spot draws its lines to its neighbours), is laid out
    // element by element.
    auto [r, start] = RunOf(from - 1);
    // The runs checked are those from the one holding the element before `from` through the last
    // walked element.
    for (; r < Runs.size() && start <= walked; start += Runs[r].Count, ++r) {
        const std::size_t end = start + Runs[r].Count;
        const int step = delta(start);
        // A uniform run needs a nonzero step shared by both its neighbours and every walked
        // element inside it, and it must lie wholly within the walk. The first and last runs never
        // qualify, as each lacks a neighbour on one side.
        bool uniform = step != 0 && start > 0 && end < Chain.size() && delta(start - 1) == step &&
                       delta(end) == step && end <= walked;
        // A moved neighbour also counts, since a spot at the run's edge draws its lines to it.
        bool touched = delta(start - 1) != 0 || (end < Chain.size() && delta(end) != 0);
        for (std::size_t i = std::max(start, from); i < std::min(end, walked); ++i) {
            touched = touched || delta(i) != 0;
            uniform = uniform && delta(i) == step;
        }
        // A run already marked changed is laid out anyway, so its band is not shifted as well.
        if (uniform && !Runs[r].Changed)
            Chart->ShiftBandSideways(Runs[r].Band, IndentStep * step);
        else if (touched)
            Runs[r].Changed = true;
    }
}

// In the explained look the column comes from the depth; otherwise it is the element's stored
// Left.
int32_t TProgramChain::ColumnLeft(const TChainElement* element) const {
    return ExplainedValue ? ChainLeft + IndentStep * element->Depth : ElementLeft(element);
}

void TProgramChain::PlaceAt(std::size_t i, int32_t top) {
    ElementSeam();
    TChainElement* element = Chain[i].get();
    if (!ExplainedValue) {
        PlaceElement(element, ElementLeft(element), top);
        return;
    }
    // The element's own Left stays the chain's column; only its objects
    // are indented.
    const int32_t left = ColumnLeft(element);
    if (TChainPanel* panel = AsPanel(element)) {
        TFcObject* object = panel->ChartObject;
        object->SetBounds(left, top, object->Width(), object->Height());
    } else if (TNormalSpot* spot = AsSpot(element)) {
        spot->Cell->SetBounds(left, top, spot->Cell->Width(), spot->Cell->Height());
        spot->CenterMarker();
        PlaceSpotLines(i, spot);
    }
}

// Only spots have lines, and only the explained look bends them. An index outside the chain gives
// no element.
void TProgramChain::RedrawSpotLines(std::size_t chainIndex) {
    if (TNormalSpot* spot = AsSpot(At(int(chainIndex))); spot && ExplainedValue)
        PlaceSpotLines(chainIndex, spot);
}

void TProgramChain::PlaceSpotLines(std::size_t i, TNormalSpot* spot) {
    // The upper line starts at the bottom middle of the element above, the
    // lower one ends at the top middle of the element below; where either
    // stands in another column than the marker, the line turns half way.
    const TFcObject* cell = spot->Cell;
    // Example: a 90-wide cell at left 70 has its middle at 115. With the block above indented one
    // step, the upper line starts IndentStep further right and bends.
    const int32_t half = cell->Width() / 2;
    const int32_t middle = cell->Left() + half;
    int32_t above = middle;
    int32_t below = middle;
    // The guard keeps both neighbour reads inside the chain; otherwise both lines stay at the
    // middle.
    if (ExplainedValue && i > 0 && i + 1 < Chain.size()) {
        above = ColumnLeft(Chain[i - 1].get()) + half;
        below = ColumnLeft(Chain[i + 1].get()) + half;
    }
    spot->TopAnchor->SetBounds(above, cell->Top() - 1, 0, 0);
    spot->BottomAnchor->SetBounds(below, cell->Top() + cell->Height(), 0, 0);
    // Each anchor holds the one connection the spot made for it. A line whose ends share an x is
    // drawn straight, any other bends.
    spot->TopAnchor->Connections().front()->SetStyle(above == middle ? FcLineStraight
                                                                     : FcLineElbow);
    spot->BottomAnchor->Connections().front()->SetStyle(below == middle ? FcLineStraight
                                                                        : FcLineElbow);
}

// Lays out from chainIndex down, starting just below the element before it. Runs above are not
// touched, and later runs are shifted as bands unless marked changed. Without runs, or for index 0
// or an index past the end, the whole chain is laid out.
void TProgramChain::RelayoutFrom(std::size_t chainIndex) {
    if (chainIndex == 0 || chainIndex >= Chain.size() || Runs.empty()) {
        Relayout();
        return;
    }
    const TChainElement* before = Chain[chainIndex - 1].get();
    int32_t y = ElementTop(before) + ElementHeight(before);
    auto [r, start] = RunOf(chainIndex - 1);
    std::size_t i = chainIndex;
    for (; r < Runs.size(); ++r) {
        TRun& run = Runs[r];
        const std::size_t end = start + run.Count;
        if (run.Changed || i > start) {
            // The run of the element before, from the change on, and every
            // run whose elements changed: element by element.
            const int32_t runTop = i == start ? y : ElementTop(Chain[start].get());
            for (; i < end; ++i) {
                PlaceAt(i, y);
                y += ElementHeight(Chain[i].get());
            }
            run.Height = y - runTop;
            run.Changed = false;
        } else {
            // A run that kept its elements moves as a whole.
            Chart->ShiftBand(run.Band, y - ElementTop(Chain[start].get()));
            y += run.Height;
            i = end;
        }
        start = end;
    }
}

// A linear scan over the runs. It answers the run holding chainIndex and the chain index where
// that run starts, or Runs.size() and the total count when the index lies past them all.
std::pair<std::size_t, std::size_t> TProgramChain::RunOf(std::size_t chainIndex) const {
    std::size_t start = 0;
    for (std::size_t r = 0; r < Runs.size(); ++r) {
        if (chainIndex < start + Runs[r].Count)
            return {r, start};
        start += Runs[r].Count;
    }
    return {Runs.size(), start};
}

void TProgramChain::MarkRunChanged(std::size_t chainIndex) {
    if (const std::size_t r = RunOf(chainIndex).first; r < Runs.size())
        Runs[r].Changed = true;
}

void TProgramChain::SetElementBand(TChainElement* element, int band) {
    if (TChainPanel* panel = AsPanel(element)) {
        Chart->SetObjectBand(panel->ChartObject, band);
    } else if (TNormalSpot* spot = AsSpot(element)) {
        Chart->SetObjectBand(spot->Cell, band);
        Chart->SetObjectBand(spot->Marker, band);
        Chart->SetObjectBand(spot->TopAnchor, band);
        Chart->SetObjectBand(spot->BottomAnchor, band);
    }
}

// The new elements join the run of the element before them, which is then cut if it grew too long.
void TProgramChain::AddToRuns(std::size_t at, std::size_t count) {
    if (count == 0)
        return;
    // Start comes first and is never inserted before, so there is a run
    // before every insertion.
    const auto [r, start] = RunOf(at - 1);
    TRun& run = Runs[r];
    run.Count += count;
    run.Changed = true;
    for (std::size_t i = at; i < at + count; ++i)
        SetElementBand(Chain[i].get(), run.Band);
    CutRun(r, start);
}

// A run longer than twice RunSize keeps its first RunSize elements. The rest go into new runs of
// RunSize, the last taking up to twice RunSize: with a RunSize of 10, a run of 53 becomes 10, 10,
// 10, 10 and 13.
void TProgramChain::CutRun(std::size_t r, std::size_t start) {
    if (Runs[r].Count <= 2 * RunSize)
        return;
    const int32_t offset = Chart->BandOffset(Runs[r].Band);
    std::size_t remaining = Runs[r].Count - RunSize;
    std::size_t at = start + RunSize;
    Runs[r].Count = RunSize;
    std::vector<TRun> pieces;
    while (remaining > 0) {
        const std::size_t n = remaining <= 2 * RunSize ? remaining : RunSize;
        // New bands start at the old band's offset, so their elements stay where they were drawn;
        // each piece is marked for layout.
        TRun piece{Chart->NewBand(offset), n, 0, true};
        for (std::size_t i = at; i < at + n; ++i)
            SetElementBand(Chain[i].get(), piece.Band);
        pieces.push_back(piece);
        at += n;
        remaining -= n;
    }
    Runs.insert(Runs.begin() + std::ptrdiff_t(r + 1), pieces.begin(), pieces.end());
}

// Called after the elements left the chain. It removes count elements from the run holding `at`
// and the runs after it. An emptied run is erased and its band kept for FreePendingBands; a run
// that keeps elements ends at `at`, where the next run begins.
void TProgramChain::DropFromRuns(std::size_t at, std::size_t count) {
    auto [r, start] = RunOf(at);
    while (count > 0 && r < Runs.size()) {
        TRun& run = Runs[r];
        // The elements of this run from `at` on, at most count. Example: a run of 10 starting at
        // 20, with at 25 and count 8, gives 5 here and 3 from the next run.
        const std::size_t take = std::min(count, run.Count - (at - start));
        run.Count -= take;
        run.Changed = true;
        count -= take;
        if (run.Count == 0) {
            PendingBands.push_back(run.Band);
            Runs.erase(Runs.begin() + std::ptrdiff_t(r));
        } else {
            // What is left of this run lies before at; the next run starts there.
            start += run.Count;
            ++r;
        }
    }
}

// Cuts the whole chain into runs of RunSize, the last one shorter, each on a new band at offset 0
// and marked for layout.
void TProgramChain::StartRuns() {
    for (std::size_t at = 0; at < Chain.size(); at += RunSize) {
        TRun run{Chart->NewBand(0), std::min(RunSize, Chain.size() - at), 0, true};
        for (std::size_t i = at; i < at + run.Count; ++i)
            SetElementBand(Chain[i].get(), run.Band);
        Runs.push_back(run);
    }
}

void TProgramChain::FreePendingBands() {
    for (const int band : PendingBands)
        Chart->FreeBand(band);
    PendingBands.clear();
}

// The inverse of BlockElementIndex: element 8 gives block 3, and anything that is not a block
// panel gives -1.
int TProgramChain::BlockIndexOf(const TFcObject* object) const {
    const int i = IndexOfBlock(object);
    return i < 0 ? -1 : (i - 2) / 2;
}

// Only a block panel's object is answered, so the start or end panel, or an index past the blocks,
// gives null.
TFcObject* TProgramChain::BlockObjectAt(std::size_t index) const {
    const TChainPanel* panel = AsPanel(At(int(BlockElementIndex(index))));
    return panel && panel->ElementKind() == TChainElementKind::Seq ? panel->ChartObject : nullptr;
}

std::optional<std::size_t> TProgramChain::InsertionIndex() const {
    const TFcObject* selected = Chart->Selection();
    if (selected == nullptr) {
        // After the last block of a selected run.
        if (const auto run = SelectedBlocks())
            return run->first + run->second;
        return std::nullopt;
    }
    // The spot before block b has chain index 1 + 2b, hence (spot - 1) / 2: the spot at 7 inserts
    // before block 3.
    if (const int spot = IndexOfSpotMarker(selected);
        spot != -1 && selected->TagCode == TagSpotMarker)
        return std::size_t((spot - 1) / 2);
    // After a block as well, so that clicking 直行, 转向, 直行 builds them in
    // that order.
    if (const int block = BlockIndexOf(selected); block != -1)
        return std::size_t(block) + 1;
    return std::nullopt;
}

void TProgramChain::SelectBlock(std::size_t index) {
    if (TFcObject* object = BlockObjectAt(index)) {
        Chart->SetSelection(object);
        object->ScrollIntoView();
    }
    emit SelectionSet();
}

// The selected objects must all be blocks and consecutive, meaning the spread from lowest to
// highest equals their count. Blocks 4, 5 and 6 give (4, 3), while blocks 4 and 6 give none.
std::optional<std::pair<std::size_t, std::size_t>> TProgramChain::SelectedBlocks() const {
    const std::vector<TFcObject*>& selected = Chart->SelectedObjectList();
    if (selected.empty())
        return std::nullopt;
    std::size_t low = Model->Count();
    std::size_t high = 0;
    for (const TFcObject* object : selected) {
        const int index = BlockIndexOf(object);
        if (index < 0)
            return std::nullopt;
        low = std::min(low, std::size_t(index));
        high = std::max(high, std::size_t(index));
    }
    if (high - low + 1 != selected.size())
        return std::nullopt;
    return std::pair{low, selected.size()};
}

std::optional<std::size_t> TProgramChain::SpotIndexAt(TFcPoint p) const {
    // The column: the blocks' width around the chain's left edge, with room
    // for a hand that is not quite on it.
    constexpr int32_t Reach = 60;
    if (Chain.size() < 3)
        return std::nullopt;
    // The chain holds one spot more than blocks, (size - 1) / 2, which is 1 with no blocks.
    const std::size_t spots = (Chain.size() - 1) / 2;
    auto centre = [this](std::size_t s) {
        const TFcObject* cell = static_cast<const TNormalSpot*>(Chain[1 + 2 * s].get())->Cell;
        return cell->Top() + cell->Height() / 2;
    };
    // Spots go down the column: the first one below p, or the one above it.
    std::size_t low = 0;
    std::size_t high = spots;
    // A binary search for the first spot whose centre is not above p.Y; the spots' tops grow down
    // the chain.
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (centre(mid) < p.Y)
            low = mid + 1;
        else
            high = mid;
    }
    std::size_t spot = low;
    // Past every spot, the last one is taken. Otherwise the nearer of it and the one above is
    // taken, a tie going to the upper: centres 30 and 80 with p.Y 55 give 25 against 25, so spot
    // 0.
    if (low == spots)
        spot = spots - 1;
    else if (low > 0 && p.Y - centre(low - 1) <= centre(low) - p.Y)
        spot = low - 1;
    // Left or right of that spot's column (indented in the explained look).
    const int32_t left = static_cast<const TNormalSpot*>(Chain[1 + 2 * spot].get())->Cell->Left();
    // Within 60 of the cell's 90-wide column on either side.
    if (p.X < left - Reach || p.X > left + 90 + Reach)
        return std::nullopt;
    return spot;
}

TFcObject* TProgramChain::SpotMarkerAt(std::size_t spot) const {
    const TNormalSpot* element = AsSpot(At(int(1 + 2 * spot)));
    return element ? element->Marker : nullptr;
}

void TProgramChain::StepSelection(int step) {
    const TFcObject* selected = Chart->Selection();
    int at = -1;
    if (selected) {
        at = IndexOfBlock(selected);
        if (at < 0)
            at = IndexOfSpotMarker(selected);
    } else if (const auto run = SelectedBlocks()) {
        // With several blocks selected, a step up starts from the first and a step down from the
        // last.
        at = int(BlockElementIndex(step < 0 ? run->first : run->first + run->second - 1));
    }
    if (at < 0)
        return;
    // Clamped to 1 .. Count() - 2, so the walk stops at the first and last spot and never reaches
    // the start or end panel.
    const int to = std::clamp(at + step, 1, Count() - 2);
    if (TChainPanel* panel = AsPanel(At(to)))
        Chart->SetSelection(panel->ChartObject);
    else if (TNormalSpot* spot = AsSpot(At(to)))
        Chart->SetSelection(spot->Marker);
    if (const TFcObject* now = Chart->Selection())
        const_cast<TFcObject*>(now)->ScrollIntoView();
    emit SelectionSet();
}

// Indices past the model's last block are dropped, and the last selected block is scrolled into
// view.
void TProgramChain::SelectBlocks(std::size_t first, std::size_t count) {
    std::vector<TFcObject*> objects;
    for (std::size_t i = first; i < first + count && i < Model->Count(); ++i)
        objects.push_back(BlockObjectAt(i));
    Chart->SelectObjects(objects);
    if (!objects.empty())
        objects.back()->ScrollIntoView();
    emit SelectionSet();
}

void TProgramChain::SelectSpotBefore(std::size_t index) {
    // The spot before block index sits at chain index 1 + 2 * index. An index equal to the block
    // count gives the last spot, just above the end panel.
    if (TNormalSpot* spot = AsSpot(At(int(BlockElementIndex(index)) - 1))) {
        Chart->SetSelection(spot->Marker);
        spot->Marker->ScrollIntoView();
    }
    emit SelectionSet();
}

// A selected spot marker wins; otherwise a consecutive block selection, or neither.
TProgramChain::TSelection TProgramChain::Selection() const {
    TSelection selection;
    if (const TFcObject* selected = Chart->Selection();
        selected && selected->TagCode == TagSpotMarker) {
        if (const int spot = IndexOfSpotMarker(selected); spot != -1)
            selection.Spot = std::size_t((spot - 1) / 2);
        return selection;
    }
    selection.Blocks = SelectedBlocks();
    return selection;
}

void TProgramChain::Select(const TSelection& selection) {
    // A kept selection is applied again only while it fits the model: blocks must end at or before
    // the count, and a spot index may be at most the count. Otherwise the selection is cleared.
    if (selection.Blocks && selection.Blocks->first + selection.Blocks->second <= Model->Count())
        SelectBlocks(selection.Blocks->first, selection.Blocks->second);
    else if (selection.Spot && *selection.Spot <= Model->Count())
        SelectSpotBefore(*selection.Spot);
    else {
        Chart->SetSelection(nullptr);
        emit SelectionSet();
    }
}

TChainElement* TProgramChain::At(int i) const {
    return i >= 0 && i < Count() ? Chain[size_t(i)].get() : nullptr;
}

std::vector<TFcObject*> TProgramChain::BlockObjects() const {
    std::vector<TFcObject*> blocks;
    for (const auto& e : Chain)
        if (e->ElementKind() == TChainElementKind::Seq)
            blocks.push_back(static_cast<const TChainPanel*>(e.get())->ChartObject);
    return blocks;
}

void TProgramChain::BuildInitialChain() {
    TChartUpdate update(Chart);
    // Callers free the old chain first; one that did not would leave its
    // objects on the canvas with no element to own them.
    FreeChain();
    auto start = std::make_unique<TStartPanel>(Chart, &Chain);
    auto spot = std::make_unique<TNormalSpot>(Chart, &Chain, true);
    auto end = std::make_unique<TEndPanel>(Chart, &Chain);
    TStartPanel* startPanel = start.get();
    TNormalSpot* firstSpot = spot.get();
    TEndPanel* endPanel = end.get();
    Chain.push_back(std::move(start));
    Chain.push_back(std::move(spot));
    Chain.push_back(std::move(end));
    // A fresh chain starts with its only spot selected, so an insert lands after the start panel.
    Chart->SetSelection(firstSpot->Marker);
    SetElementLeft(startPanel, ChainLeft);
    SetElementLeft(firstSpot, ChainLeft);
    SetElementLeft(endPanel, ChainLeft);
    StartObject = startPanel->ChartObject;
    EndObject = endPanel->ChartObject;
    // The blocks of the model shown, if it has any.
    if (!Model->Empty()) {
        std::vector<std::unique_ptr<TChainElement>> made = MakeElements(0, Model->Count());
        Chain.insert(Chain.begin() + 2, std::make_move_iterator(made.begin()),
                     std::make_move_iterator(made.end()));
    }
    // Runs come before depths, since UpdateDepths does nothing without them. Relayout then places
    // every element and clears each run's Changed.
    StartRuns();
    UpdateDepths(1, Chain.size());
    Relayout();
    UpdateFlow();
}

// Elements are freed from the back, and the run bands go after the elements that sat on them.
void TProgramChain::FreeChain() {
    while (!Chain.empty()) {
        std::unique_ptr<TChainElement> e = std::move(Chain.back());
        Chain.pop_back();
        FreeElement(std::move(e));
    }
    for (const TRun& run : Runs)
        Chart->FreeBand(run.Band);
    Runs.clear();
    FreePendingBands();
    StartObject = nullptr;
    EndObject = nullptr;
}

// The element's destructor removes its canvas objects; a spot removes its anchors, cell and
// marker.
void TProgramChain::FreeElement(std::unique_ptr<TChainElement> element) {
    element.reset();
}

// Lays out the whole chain from ChainTop down, run by run, recording each run's height. Any
// elements no run covers are placed after them.
void TProgramChain::Relayout() {
    int32_t y = ChainTop;
    std::size_t i = 0;
    for (TRun& run : Runs) {
        const int32_t top = y;
        for (std::size_t n = 0; n < run.Count && i < Chain.size(); ++n, ++i) {
            PlaceAt(i, y);
            y += ElementHeight(Chain[i].get());
        }
        run.Height = y - top;
        run.Changed = false;
    }
    for (; i < Chain.size(); ++i) {
        PlaceAt(i, y);
        y += ElementHeight(Chain[i].get());
    }
}

// Used outside the explained look: moves the objects and stores the new Left. A spot moves its
// cell with everything attached, then the marker is centred again.
void TProgramChain::PlaceElement(TChainElement* element, int32_t left, int32_t top) {
    if (TChainPanel* panel = AsPanel(element)) {
        TFcObject* object = panel->ChartObject;
        object->SetBounds(left, top, object->Width(), object->Height());
        panel->Left = left;
    } else if (TNormalSpot* spot = AsSpot(element)) {
        MoveWithAttached(spot->Cell, left, top);
        spot->CenterMarker();
        spot->Left = left;
    }
}

// Changes only the column and keeps each object's top.
void TProgramChain::SetElementLeft(TChainElement* element, int32_t left) {
    if (TChainPanel* panel = AsPanel(element)) {
        panel->ChartObject->SetLeft(left);
        panel->Left = left;
    } else if (TNormalSpot* spot = AsSpot(element)) {
        MoveWithAttached(spot->Cell, left, spot->Cell->Top());
        spot->CenterMarker();
        spot->Left = left;
    }
}

int32_t TProgramChain::ElementLeft(const TChainElement* element) const {
    if (const TChainPanel* panel = AsPanel(element))
        return panel->Left;
    if (const TNormalSpot* spot = AsSpot(element))
        return spot->Left;
    return 0;
}

int32_t TProgramChain::ElementTop(const TChainElement* element) const {
    if (const TChainPanel* panel = AsPanel(element))
        return panel->ChartObject->Top();
    if (const TNormalSpot* spot = AsSpot(element))
        return spot->Cell->Top();
    return 0;
}

// Heights come from the canvas objects rather than the elements' Height fields.
int32_t TProgramChain::ElementHeight(const TChainElement* element) const {
    if (const TChainPanel* panel = AsPanel(element))
        return panel->ChartObject->Height();
    if (const TNormalSpot* spot = AsSpot(element))
        return spot->Cell->Height();
    return 0;
}

// These searches walk the chain comparing the canvas object a block panel, spot marker or spot
// cell holds, and answer -1 when none holds it.
int TProgramChain::IndexOfBlock(const TFcObject* object) const {
    for (size_t i = 0; i < Chain.size(); ++i)
        if (Chain[i]->ElementKind() == TChainElementKind::Seq &&
            static_cast<const TChainPanel*>(Chain[i].get())->ChartObject == object)
            return int(i);
    return -1;
}

int TProgramChain::IndexOfSpotMarker(const TFcObject* object) const {
    for (size_t i = 0; i < Chain.size(); ++i)
        if (const TNormalSpot* spot = AsSpot(Chain[i].get()); spot && spot->Marker == object)
            return int(i);
    return -1;
}

int TProgramChain::IndexOfSpotCell(const TFcObject* object) const {
    for (size_t i = 0; i < Chain.size(); ++i)
        if (const TNormalSpot* spot = AsSpot(Chain[i].get()); spot && spot->Cell == object)
            return int(i);
    return -1;
}

// Sets the object's and the panel's height only; nothing below moves until the next layout.
void TProgramChain::SetBlockHeight(TFcObject* object, int height) {
    const int i = IndexOfBlock(object);
    if (i < 0 || object == nullptr)
        return;
    auto* block = static_cast<TChainPanel*>(Chain[size_t(i)].get());
    object->SetHeight(uint16_t(height));
    block->Height = height;
}




// Moves the object and everything attached to it, directly or through attachments, by the same
// offset, so a spot's marker and anchors keep their places on its cell.
void TProgramChain::MoveWithAttached(TFcObject* object, int32_t left, int32_t top) {
    const int32_t dx = left - object->Left();
    const int32_t dy = top - object->Top();
    MoveList.clear();
    CollectAttached(object);
    for (TFcObject* p : MoveList)
        p->SetBounds(p->Left() + dx, p->Top() + dy, p->Width(), p->Height());
}

// Pre-order: the object, then each attached object with its own attachments, all into the shared
// MoveList.
void TProgramChain::CollectAttached(TFcObject* object) {
    MoveList.push_back(object);
    for (int i = 0; i < object->AttachedCount(); ++i)
        CollectAttached(object->Attached(i));
}

// Refuses the selection of anything that is not an object, and of the start panel, end panel or a
// spot's cell. A null item leaves allow as the canvas set it.
void TProgramChain::FlowChart1Selection(TFcCanvas*, TFcItem* item, bool& allow) {
    if (item == nullptr)
        return;
    if (!item->IsObject()) {
        allow = false;
        return;
    }
    auto* object = static_cast<TFcObject*>(item);
    // Every object of the chain but a spot's cell carries a tag code, so only
    // an untagged one needs the search: selecting a block or a marker stays
    // cheap on a long chain.
    allow = !(object == StartObject || object == EndObject ||
              (object->TagCode == 0 && IndexOfSpotCell(object) != -1));
}

// The kind comes from the object's tag code. Nothing happens for an object that is no block of
// this chain or whose tag names no kind.
void TProgramChain::ShowBlockValue(TFcObject* object, const QString& value) {
    const TBlockKind* kind = object ? FindBlockKindByTag(object->TagCode) : nullptr;
    const int i = IndexOfBlock(object);
    if (kind && i >= 0)
        ShowValueOn(static_cast<TChainPanel*>(Chain[size_t(i)].get()), *kind, value);
}

// A CaptionSource set by the caller takes precedence over the catalogue caption.
QString TProgramChain::CaptionOf(int kind) const {
    if (CaptionSource)
        return CaptionSource(kind);
    const TBlockKind* k = FindBlockKind(kind);
    return k ? QString::fromUtf8(k->Caption.data(), qsizetype(k->Caption.size())) : QString();
}

// Image index and tag code follow from the kind: kind 5 gets image 4 and tag TagBlockBase + 5.
// Loop start and end carry LoopStep +1 and -1, which the depth and flow checks read.
std::unique_ptr<TChainElement> TProgramChain::NewBlock(int kind, const QString& caption,
                                                       std::string record) {
    auto block = std::make_unique<TSeqPanel>(Chart, &Chain, caption);
    block->ChartObject->SetImageIndex(int16_t(kind - 1));
    block->ChartObject->TagCode = TagBlockBase + kind;
    if (kind == KindNumber(TKindId::FORBegin))
        block->LoopStep = 1;
    else if (kind == KindNumber(TKindId::FOREnd))
        block->LoopStep = -1;
    block->ChartObject->DataText = std::move(record);
    return block;
}


