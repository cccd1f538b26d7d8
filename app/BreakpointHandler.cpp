/*
 * Holds breakpoints as hit counts keyed by block id and carries them to the chart and the
 * simulation window. Setting or clearing a breakpoint changes the map, redraws the dot on the
 * chain's object at the block's index, then calls Apply. Apply has an open simulation window
 * re-read its breakpoints, but only while the listing is the chart's current compile. The window
 * reads them through BreakpointSource, which maps each block to its first running line of the
 * loaded listing. A program reset empties the map, and any other program change redraws the dots.
 */
#include "app/BreakpointHandler.h"

#include "app/ListingController.h"
#include "app/ListingLink.h"
#include "app/SimulationHandler.h"
#include "blocks/BlockCatalogue.h"
#include "chart/FlowChart.h"
#include "chart/ProgramChain.h"
#include "codegen/TranslateBlock.h"
#include "document/TDocument.h"
#include "errors/ErrorReport.h"
#include "simwindow/frmSimulate.h"

#include <QAction>
#include <QInputDialog>

#include <algorithm>
#include <exception>
#include <set>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

// The most a hit count can say: a loop of the robot counts to 32767.
constexpr int MaxHitCount = 9999;

} // namespace

TBreakpointHandler::TBreakpointHandler(TFlowChart* chart, TProgramChain& chain,
                                       TDocument& document, TListingController& listing,
                                       TSimulationHandler& simulation, TSimpleXML& scratch,
                                       QObject* parent)
    : QObject(parent), Chart(chart), Chain(chain), Doc(document), Listing(listing),
      Simulation(simulation), Scratch(scratch) {
    // Builds each command's action; the command runs inside Guarded, so an error it throws is
    // reported where it is connected instead of reaching the event loop's last resort.
    const auto action = [this](const QString& text, void (TBreakpointHandler::*command)()) {
        auto* made = new QAction(text, this);
        connect(made, &QAction::triggered, this, Guarded([this, command] { (this->*command)(); }));
        return made;
    };
    ToggleAction = action(u"切换断点"_s, &TBreakpointHandler::ToggleSelected);
    ToggleAction->setShortcut(QKeySequence(Qt::Key_F8));
    // Like the chart's edits: the key works while the chart has the focus.
    ToggleAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ToggleAction->setToolTip(u"模拟运行到这个模块时停下 (F8)"_s);
    Chart->addAction(ToggleAction);
    ConditionAction = action(u"断点条件…"_s, &TBreakpointHandler::ConditionOfSelected);
    RunToHereAction = action(u"运行到此处"_s, &TBreakpointHandler::RunToSelected);
    ClearAllAction = action(u"清除所有断点"_s, &TBreakpointHandler::ClearAll);

    // A press on the chart that hits no item: only a press inside a block's margin toggles that
    // block, anywhere else nothing happens.
    Chart->OnEmptyPress = Guarded([this](TCustomFlowChart*, TFcPoint p) {
        if (const std::optional<std::size_t> index = BlockAtMargin(p))
            Toggle(*index);
    });
    // Blocks that come back (undo) or whose objects the chain made anew get
    // their dots again; a new or opened chart has no breakpoints.
    ListenerHandle = Doc.Program().AddListener([this](const TProgramChange& change) {
        // A reset drops every hit count, deleted blocks' included; any other change only redraws
        // the dots, since indexes and objects may have moved.
        if (change.Kind == TProgramChange::TKind::Reset) {
            HitCounts.clear();
            Chart->ClearObjectBreakpoints();
            return;
        }
        ShowDots();
    });
    // The listing just compiled: the run's lines are the chart's again.
    connect(Listing.Link(), &TListingLink::StateChanged, this, [this] {
        // Other states change nothing; the window is asked again once the state becomes Current.
        if (Listing.Link()->State() == TListingLink::TState::Current)
            Apply();
    });
    connect(&Simulation, &TSimulationHandler::WindowMade, this, [this](TFormSimulate* form) {
        // Captures form so that each time the window asks, the lines come from the run it has
        // loaded at that moment.
        form->BreakpointSource = [this, form] { return BreakpointLines(form->Run().Sim().Lines()); };
        form->ApplyBreakpoints();
    });
    // The dialog starts at the current count, or at 1 when there is none, and accepts 1 to
    // MaxHitCount; a cancel returns none, so nothing changes.
    AskHitCount = [this](std::uint64_t current) -> std::optional<std::uint64_t> {
        bool ok = false;
        const int count = QInputDialog::getInt(
            Chart->window(), u"断点条件"_s,
            u"运行第几次到这个模块时停下（以后每次都停）：\n1 表示每次都停。"_s,
            int(std::max<std::uint64_t>(current, 1)), 1, MaxHitCount, 1, &ok);
        return ok ? std::optional<std::uint64_t>(std::uint64_t(count)) : std::nullopt;
    };
}

TBreakpointHandler::~TBreakpointHandler() {
    Doc.Program().RemoveListener(ListenerHandle);
    Chart->OnEmptyPress = nullptr;
}

std::optional<std::size_t> TBreakpointHandler::SelectedBlock() const {
    if (const auto run = Doc.SelectedBlocks())
        return run->first;
    return std::nullopt;
}

void TBreakpointHandler::ToggleSelected() {
    if (const std::optional<std::size_t> index = SelectedBlock())
        Toggle(*index);
    else
        Say(u"先选中一个模块，再设断点。"_s);
}

void TBreakpointHandler::Toggle(std::size_t index) {
    if (index >= Doc.Program().Count())
        return;
    const TBlockId id = Doc.Program().At(index).Id;
    // No breakpoint (count 0) becomes one that stops every time (count 1); any count, 1 or 5,
    // becomes 0, which removes it.
    SetBreakpoint(id, HitCountOf(id) == 0 ? 1 : 0);
}

void TBreakpointHandler::SetBreakpoint(TBlockId id, std::uint64_t hitCount) {
    const std::optional<std::size_t> index = Doc.Program().IndexOf(id);
    // An id no longer in the program, such as a block deleted for now, is left as it is.
    if (!index)
        return;
    if (hitCount == 0) {
        HitCounts.erase(id);
        Chart->SetObjectBreakpoint(Chain.BlockObjectAt(*index), 0);
        Say(u"断点已取消。"_s);
    } else {
        HitCounts[id] = hitCount;
        Chart->SetObjectBreakpoint(Chain.BlockObjectAt(*index), hitCount);
        if (!CanStop(*index))
            Say(u"这个模块不生成语句，模拟运行不会在这里停下；请把断点设在它下面的模块上。"_s);
        else if (hitCount > 1)
            Say(u"断点：第 %1 次运行到这个模块时停下，以后每次都停。"_s.arg(hitCount));
        else
            Say(u"断点：模拟运行到这个模块时停下（F8 取消）。"_s);
    }
    // Hands the new set to an open simulation window, if its listing is current.
    Apply();
}

void TBreakpointHandler::ConditionOfSelected() {
    const std::optional<std::size_t> index = SelectedBlock();
    if (!index) {
        Say(u"先选中一个模块，再设断点条件。"_s);
        return;
    }
    const TBlockId id = Doc.Program().At(*index).Id;
    // With no asker, or when it returns none, nothing changes; otherwise its count goes to
    // SetBreakpoint, where 0 removes the breakpoint.
    if (const std::optional<std::uint64_t> count = AskHitCount ? AskHitCount(HitCountOf(id)) : std::nullopt)
        SetBreakpoint(id, *count);
}

void TBreakpointHandler::RunToSelected() {
    const std::optional<std::size_t> index = SelectedBlock();
    if (!index) {
        Say(u"先选中要运行到的模块。"_s);
        return;
    }
    const TBlockId id = Doc.Program().At(*index).Id;
    // Runs Simulate first and only then reads the window, which may still be absent or have no run
    // loaded; either way the command ends quietly.
    Simulation.Simulate();
    TFormSimulate* form = Simulation.Window();
    if (form == nullptr || !form->Run().Loaded())
        return;
    const std::optional<std::size_t> line = FirstLineOf(id, form->Run().Sim().Lines());
    if (!line) {
        // With a current listing, no running line means the block makes no statement; otherwise
        // the listing's rows cannot be matched to the chart.
        Say(Listing.Link()->State() == TListingLink::TState::Current
                ? u"这个模块不生成语句，不能运行到这里。"_s
                : u"清单不是按现在的流程图编译的，不能运行到这个模块。"_s);
        return;
    }
    form->RunToLine(*line);
}

void TBreakpointHandler::ClearAll() {
    HitCounts.clear();
    Chart->ClearObjectBreakpoints();
    Apply();
    Say(u"所有断点已清除。"_s);
}

std::uint64_t TBreakpointHandler::HitCountOf(TBlockId id) const {
    const auto found = HitCounts.find(id);
    return found == HitCounts.end() ? 0 : found->second;
}

std::optional<std::size_t> TBreakpointHandler::BlockAtMargin(TFcPoint p) const {
    const TProgram& program = Doc.Program();
    // Blocks stand down the column in program order: the first whose
    // bottom is below p.
    std::size_t low = 0;
    std::size_t high = program.Count();
    // Binary search for the first block whose bottom lies below p.Y, which needs bottoms to grow
    // with the index: bottoms 100, 200, 300 and p.Y 150 end with low 1.
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        const TFcBounds b = Chain.BlockObjectAt(mid)->Bounds();
        if (b.Top + b.Height <= p.Y)
            low = mid + 1;
        else
            high = mid;
    }
    if (low == program.Count())
        return std::nullopt;
    const TFcBounds b = Chain.BlockObjectAt(low)->Bounds();
    // The margin is the strip of MarginWidth left of the box: with Left 200, X from 160 to 199
    // hits. A point above the block's top lies in the gap before it.
    if (p.Y < b.Top || p.X >= b.Left || p.X < b.Left - MarginWidth)
        return std::nullopt;
    return low;
}

std::vector<std::pair<std::size_t, std::uint64_t>>
TBreakpointHandler::BreakpointLines(const std::vector<TSimLine>& lines) const {
    std::vector<std::pair<std::size_t, std::uint64_t>> found;
    if (HitCounts.empty())
        return found;
    // Records each block once, so only its first running line carries the breakpoint.
    std::set<TBlockId> placed;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].Runs)
            continue;
        const std::optional<TBlockId> id = Listing.BlockOfRow(int(lines[i].Row));
        if (!id)
            continue;
        const auto hit = HitCounts.find(*id);
        if (hit != HitCounts.end() && placed.insert(*id).second)
            found.emplace_back(i, hit->second);
    }
    return found;
}

std::optional<std::size_t> TBreakpointHandler::FirstLineOf(TBlockId id,
                                                           const std::vector<TSimLine>& lines) const {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].Runs && Listing.BlockOfRow(int(lines[i].Row)) == id)
            return i;
    return std::nullopt;
}

bool TBreakpointHandler::CanStop(std::size_t index) const {
    const TProgramBlock& block = Doc.Program().At(index);
    std::vector<std::string> statements;
    try {
        // Translates the block's record into statements, using Scratch as working space.
        TranslateBlock(TagBlockBase + block.Kind, block.Record, Scratch, statements);
    } catch (const std::exception&) {
        return false; // a record that does not read compiles to nothing
    }
    // Definitions of labels and subroutines become comment lines, and so
    // does a remark; every other statement runs.
    for (const std::string& quoted : statements) {
        const std::string_view s = quoted;
        // Statements are judged by their text prefix; one that is not a label, subroutine or
        // remark line is enough.
        if (!s.starts_with("\"label: ") && !s.starts_with("\"sub: ") && !s.starts_with("\"REM"))
            return true;
    }
    return false;
}

void TBreakpointHandler::ShowDots() {
    // Ids of blocks deleted for now have no index and get no dot.
    for (const auto& [id, count] : HitCounts)
        if (const std::optional<std::size_t> index = Doc.Program().IndexOf(id))
            Chart->SetObjectBreakpoint(Chain.BlockObjectAt(*index), count);
}

void TBreakpointHandler::Apply() {
    TFormSimulate* form = Simulation.Window();
    // A listing that is not the chart's keeps what the run had: the run
    // loads the chart's listing before it goes on, and asks again then.
    if (form != nullptr && Listing.Link()->State() == TListingLink::TState::Current)
        form->ApplyBreakpoints();
}

void TBreakpointHandler::Say(const QString& text) {
    if (ShowStatus)
        ShowStatus(text);
}
