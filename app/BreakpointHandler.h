#pragma once

// Breakpoints on blocks. A block with one stops a run in the simulation
// window just before its first statement, every time or from the n-th time
// on (a hit count). They belong to the open chart and are held here by
// block id, so they follow their blocks through drags, Alt+Up/Down, cuts and
// pastes of other blocks and undo (a deleted block's breakpoint comes back
// with it), and never reach the chart's file or the undo stack; a new or
// opened chart starts without any. Listing rows are derived: each time the
// simulation window loads a listing it asks for the run's lines of the
// blocks (BreakpointLines), so they follow the chart as it changes.
//
// Set from the block's context menu or the 程序 menu (切换断点, F8;
// 断点条件… for a hit count) or by a click in the margin left of a block;
// drawn there as a red dot with the hit count in it. A block that makes no
// statement (a label, a subroutine's start) takes a dot too, but the status
// line says that a run never stops there. 运行到此处 opens the simulation
// window and runs until the block's first statement is next.

#include "chart/FcTypes.h"
#include "program/Program.h"
#include "sim/SimListing.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class TDocument;
class TFlowChart;
class TListingController;
class TProgramChain;
class TSimpleXML;
class TSimulationHandler;

class TBreakpointHandler : public QObject {
    Q_OBJECT
public:
    // All of these must outlive the handler. The handler hands the
    // simulation window its breakpoints whenever the window is made.
    TBreakpointHandler(TFlowChart* chart, TProgramChain& chain, TDocument& document,
                       TListingController& listing, TSimulationHandler& simulation,
                       TSimpleXML& scratch, QObject* parent = nullptr);
    ~TBreakpointHandler() override;

    // 切换断点 (F8 while the chart has the focus), 断点条件…, 运行到此处 and
    // 清除所有断点, for the chart's context menu and the 程序 menu.
    QAction* ToggleAction = nullptr;
    QAction* ConditionAction = nullptr;
    QAction* RunToHereAction = nullptr;
    QAction* ClearAllAction = nullptr;

    // The selected block, or the first of the selected run.
    std::optional<std::size_t> SelectedBlock() const;
    // A breakpoint on the block at index, or none when it has one.
    void Toggle(std::size_t index);
    void ToggleSelected();
    // Stops at the hitCount-th start of the block's first statement and
    // every later one; 0 takes the breakpoint away.
    void SetBreakpoint(TBlockId id, std::uint64_t hitCount);
    // Asks for the hit count of the selected block's breakpoint (setting
    // one when it has none).
    void ConditionOfSelected();
    void RunToSelected();
    void ClearAll();

    // The block's hit count, 0 without a breakpoint.
    std::uint64_t HitCountOf(TBlockId id) const;
    // Every breakpoint by block id, those of blocks deleted for now
    // included.
    const std::map<TBlockId, std::uint64_t>& Breakpoints() const { return HitCounts; }

    // The block whose margin, left of its box on the chart, holds p
    // (content coordinates).
    std::optional<std::size_t> BlockAtMargin(TFcPoint p) const;
    static constexpr std::int32_t MarginWidth = 40;

    // For a run of these lines (the listing the simulation window loaded):
    // the first line that runs of each block with a breakpoint, with its hit
    // count, in line order. None while the listing pane does not show the
    // last compile of the chart as it is.
    std::vector<std::pair<std::size_t, std::uint64_t>>
    BreakpointLines(const std::vector<TSimLine>& lines) const;
    // The first line that runs of the block, if it made one.
    std::optional<std::size_t> FirstLineOf(TBlockId id, const std::vector<TSimLine>& lines) const;
    // The block makes a statement a run can stop before.
    bool CanStop(std::size_t index) const;

    // The hit count asked for by 断点条件…, given the one it has (0: none);
    // none when the user cancels. A dialog unless a test puts its own here.
    std::function<std::optional<std::uint64_t>(std::uint64_t current)> AskHitCount;
    // A short note for the window's status line.
    std::function<void(const QString& text)> ShowStatus;

private:
    void ShowDots();
    void Apply();
    void Say(const QString& text);

    TFlowChart* Chart;
    TProgramChain& Chain;
    TDocument& Doc;
    TListingController& Listing;
    TSimulationHandler& Simulation;
    TSimpleXML& Scratch;
    std::map<TBlockId, std::uint64_t> HitCounts;
    int ListenerHandle = 0;
};
