#pragma once

// Where a chart's jumps and calls go, as arrows beside its column: which
// block each one reaches, on which side of the column it runs and in which
// lane. Standard library only; the chain feeds it its blocks' names and
// draws what it answers.
//
// A jump (unconditional or conditional) reaches the first label whose name
// folds alike (FoldNameCase), the label the compiled listing jumps to, but
// only when some label has exactly its name: a name the check reports as
// undefined gets a stub, not an arrow to a label that differs in case. A
// call reaches a subroutine start by the same rule. A jump back (to its
// own place or above) runs up on the left of the column, a jump forward
// down on the right. Arrows on one side whose rows overlap, ends included,
// take different lanes (AssignFlowLanes, with rows counted in the blocks
// given, so blocks that take no part in the flow never change a lane);
// lane 0 is the nearest to the column.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TFlowRole : uint8_t { None, Label, SubStart, Jump, CondJump, Call };

// A block that takes part in the flow: its program index, role and name
// (the record's bytes, as the compile reads them). Given in program order.
struct TFlowBlock {
    std::size_t Index = 0;
    TFlowRole Role = TFlowRole::None;
    std::string_view Name;
};

enum class TFlowSide : uint8_t { Left, Right };

struct TFlowArrow {
    std::size_t From = 0;            // the jump's or call's program index
    std::optional<std::size_t> To;   // the label's or start's; none: a stub
    TFlowRole Role = TFlowRole::Jump;
    TFlowSide Side = TFlowSide::Right;
    int Lane = 0;                    // 0 nearest the column; -1 for a stub
};

// A vertical run over block rows Top..Bottom, both included.
struct TFlowSpan {
    std::size_t Top = 0;
    std::size_t Bottom = 0;
};

// Lanes for spans: two spans that share a row never share a lane, and a
// span that lies within another takes a lower lane (nearer the column), so
// nested arrows do not cross. The shortest spans are placed first, each
// just outside those it meets. O(n log n).
std::vector<int> AssignFlowLanes(const std::vector<TFlowSpan>& spans);

// The arrows of the blocks (in program order), one per jump and call, in
// the order of their blocks. Linear in the blocks apart from sorting the
// arrows of each side.
std::vector<TFlowArrow> FlowArrows(const std::vector<TFlowBlock>& blocks);

inline bool IsFlowSource(TFlowRole role) {
    return role == TFlowRole::Jump || role == TFlowRole::CondJump || role == TFlowRole::Call;
}
