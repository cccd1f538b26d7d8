#include "chart/FlowArrows.h"

#include "codegen/NameResolution.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace {

// The highest lane taken over a range of rows, raised a range at a time:
// a segment tree whose node holds the highest lane below it and the lane
// raised over all of it.
class TLaneHeights {
public:
    explicit TLaneHeights(std::size_t rows) : Size(std::max<std::size_t>(rows, 1)), Below(4 * Size, 0), Whole(4 * Size, 0) {}
    int Highest(std::size_t first, std::size_t last) const { return Query(1, 0, Size - 1, first, last); }
    void Raise(std::size_t first, std::size_t last, int height) { Update(1, 0, Size - 1, first, last, height); }

private:
    int Query(std::size_t node, std::size_t lo, std::size_t hi, std::size_t first, std::size_t last) const {
        if (last < lo || hi < first)
            return 0;
        if (first <= lo && hi <= last)
            return Below[node];
        const std::size_t mid = (lo + hi) / 2;
        return std::max({Whole[node], Query(2 * node, lo, mid, first, last),
                         Query(2 * node + 1, mid + 1, hi, first, last)});
    }
    void Update(std::size_t node, std::size_t lo, std::size_t hi, std::size_t first, std::size_t last, int height) {
        if (last < lo || hi < first)
            return;
        Below[node] = std::max(Below[node], height);
        if (first <= lo && hi <= last) {
            Whole[node] = std::max(Whole[node], height);
            return;
        }
        const std::size_t mid = (lo + hi) / 2;
        Update(2 * node, lo, mid, first, last, height);
        Update(2 * node + 1, mid + 1, hi, first, last, height);
    }

    std::size_t Size;
    std::vector<int> Below;
    std::vector<int> Whole;
};

} // namespace

std::vector<int> AssignFlowLanes(const std::vector<TFlowSpan>& spans) {
    std::size_t last = 0;
    for (const TFlowSpan& s : spans)
        last = std::max(last, s.Bottom);
    // Rows as they are where they are not many more than the spans (the
    // chain's spans count flow blocks: labels, jumps and calls); otherwise
    // only the rows where a span begins or ends, in order: two spans share
    // a row exactly when their runs over these overlap.
    const bool dense = last < 16 * spans.size() + 1024;
    std::vector<std::size_t> rows;
    if (!dense) {
        rows.reserve(2 * spans.size());
        for (const TFlowSpan& s : spans) {
            rows.push_back(s.Top);
            rows.push_back(s.Bottom);
        }
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    }
    const auto row = [&rows, dense](std::size_t r) {
        return dense ? r
                     : std::size_t(std::lower_bound(rows.begin(), rows.end(), r) - rows.begin());
    };
    const std::size_t rowCount = dense ? last + 1 : rows.size();
    // The shortest first (in rows as counted here; equal lengths in the
    // order given), each in the lane just outside every span it meets that
    // is already placed: a span inside another stays nearer the column than
    // the one around it, so nested jumps (loops in loops) never cross.
    std::vector<std::size_t> length(spans.size());
    std::vector<std::size_t> byLength(rowCount + 1, 0);
    for (std::size_t k = 0; k < spans.size(); ++k) {
        length[k] = row(spans[k].Bottom) - row(spans[k].Top);
        ++byLength[length[k] + 1];
    }
    for (std::size_t l = 1; l < byLength.size(); ++l)
        byLength[l] += byLength[l - 1];
    std::vector<std::size_t> order(spans.size());
    for (std::size_t k = 0; k < spans.size(); ++k)
        order[byLength[length[k]]++] = k;
    TLaneHeights heights(rowCount);
    std::vector<int> lanes(spans.size(), 0);
    for (const std::size_t k : order) {
        const std::size_t first = row(spans[k].Top);
        const std::size_t lastRow = row(spans[k].Bottom);
        lanes[k] = heights.Highest(first, lastRow);
        heights.Raise(first, lastRow, lanes[k] + 1);
    }
    return lanes;
}

namespace {

struct TDefinitions {
    std::unordered_set<std::string_view> Exact;
    std::unordered_map<std::string, std::size_t> FirstFolded;

    void Add(std::string_view name, std::size_t index) {
        Exact.insert(name);
        FirstFolded.try_emplace(FoldNameCase(name), index);
    }
    std::optional<std::size_t> Find(std::string_view name) const {
        if (name.empty() || !Exact.contains(name))
            return std::nullopt;
        return FirstFolded.at(FoldNameCase(name));
    }
};

} // namespace

std::vector<TFlowArrow> FlowArrows(const std::vector<TFlowBlock>& blocks) {
    // Definitions by their place in blocks: the spans are counted in flow
    // blocks, not in program rows, so that blocks between that take no part
    // in the flow never change a lane.
    TDefinitions labels;
    TDefinitions subs;
    labels.Exact.reserve(blocks.size());
    labels.FirstFolded.reserve(blocks.size());
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const TFlowBlock& b = blocks[k];
        if (b.Name.empty())
            continue;
        if (b.Role == TFlowRole::Label)
            labels.Add(b.Name, k);
        else if (b.Role == TFlowRole::SubStart)
            subs.Add(b.Name, k);
    }
    std::vector<TFlowArrow> arrows;
    std::vector<TFlowSpan> spans[2];
    std::vector<std::size_t> owners[2];
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const TFlowBlock& b = blocks[k];
        if (!IsFlowSource(b.Role))
            continue;
        TFlowArrow& a = arrows.emplace_back();
        a.From = b.Index;
        a.Role = b.Role;
        const std::optional<std::size_t> to =
            (b.Role == TFlowRole::Call ? subs : labels).Find(b.Name);
        if (!to) {
            a.Lane = -1;
            continue;
        }
        a.To = blocks[*to].Index;
        a.Side = *to <= k ? TFlowSide::Left : TFlowSide::Right;
        const int side = int(a.Side);
        spans[side].push_back({std::min(k, *to), std::max(k, *to)});
        owners[side].push_back(arrows.size() - 1);
    }
    for (int side = 0; side < 2; ++side) {
        const std::vector<int> lanes = AssignFlowLanes(spans[side]);
        for (std::size_t k = 0; k < lanes.size(); ++k)
            arrows[owners[side][k]].Lane = lanes[k];
    }
    return arrows;
}
