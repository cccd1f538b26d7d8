/*
 * Holds the ordered blocks of a program and an id-to-position index that is brought up to date
 * only when asked. Each public edit checks its arguments, makes its change, and then calls
 * Announce with a lambda that undoes exactly that change. Insert, Remove and Reset do their
 * allocations before or alongside the edit, so that the undo lambda itself needs little or no new
 * memory. StaleFrom is shared state: edits only lower it through IndexFrom, and IndexOf raises it
 * back to Count() after it rebuilds.
 */
#include "program/Program.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>
#include <utility>

// Finds the id in Index and returns its position. The position is trusted when it lies below
// StaleFrom; otherwise every block from StaleFrom to the end is re-indexed first. Those writes go
// to keys that are already present, so `found` stays valid and then holds the new position.
std::optional<std::size_t> TProgram::IndexOf(TBlockId id) const {
    const auto found = Index.find(id);
    if (found == Index.end())
        return std::nullopt;
    // Example: with 5 blocks and StaleFrom 2, a lookup of a block stored at 3 rewrites positions
    // 2..4 and sets StaleFrom to 5.
    if (found->second >= StaleFrom) {
        for (std::size_t i = StaleFrom; i < Blocks.size(); ++i)
            Index[Blocks[i].Id] = i;
        StaleFrom = Blocks.size();
    }
    return found->second;
}

std::vector<TProgramBlock>
TProgram::MakeBlocks(const std::vector<std::pair<int, std::string>>& kindsAndRecords) {
    std::vector<TProgramBlock> blocks;
    blocks.reserve(kindsAndRecords.size());
    for (const auto& [kind, record] : kindsAndRecords)
        blocks.push_back({NewId(), kind, record});
    return blocks;
}

void TProgram::CheckRange(std::size_t first, std::size_t count) const {
    // The test is written as count > size - first, so first + count is never computed and cannot
    // wrap.
    if (first > Blocks.size() || count > Blocks.size() - first)
        throw std::out_of_range("block range " + std::to_string(first) + "+" +
                                std::to_string(count) + " beyond " +
                                std::to_string(Blocks.size()) + " blocks");
}

void TProgram::Insert(std::size_t index, std::vector<TProgramBlock> blocks) {
    if (index > Blocks.size())
        throw std::invalid_argument("insert at " + std::to_string(index) + " beyond " +
                                    std::to_string(Blocks.size()) + " blocks");
    // Ids are checked against the program and against each other within this batch, so a duplicate
    // inside `blocks` is refused as well.
    std::unordered_set<TBlockId> seen;
    for (TProgramBlock& block : blocks) {
        if (block.Id == 0)
            block.Id = NewId();
        if (Index.count(block.Id) || !seen.insert(block.Id).second)
            throw std::invalid_argument("block id " + std::to_string(block.Id) + " is in use");
    }
    // Ids stay taken even when the insert fails: none is ever given twice.
    for (const TProgramBlock& block : blocks)
        NextId = std::max(NextId, block.Id + 1);
    // Positions are written to Index only after the blocks are in place; if a write runs out of
    // memory, revert removes both again.
    const std::size_t count = blocks.size();
    Blocks.insert(Blocks.begin() + std::ptrdiff_t(index), std::make_move_iterator(blocks.begin()),
                  std::make_move_iterator(blocks.end()));
    // Taking the blocks out again needs no memory: erasing keeps the capacity.
    const auto revert = [this, index, count] {
        for (std::size_t i = index; i < index + count; ++i)
            Index.erase(Blocks[i].Id);
        const auto begin = Blocks.begin() + std::ptrdiff_t(index);
        Blocks.erase(begin, begin + std::ptrdiff_t(count));
        IndexFrom(index);
    };
    try {
        for (std::size_t i = index; i < index + count; ++i)
            Index[Blocks[i].Id] = i;
    } catch (...) {
        revert();
        throw;
    }
    // The new blocks have their positions, but every block after them has moved back by count.
    IndexFrom(index);
    Announce({TProgramChange::TKind::Inserted, index, count, 0}, revert);
}

std::vector<TProgramBlock> TProgram::Remove(std::size_t first, std::size_t count) {
    CheckRange(first, count);
    // Everything that needs memory comes before the first change.
    std::vector<TProgramBlock> removed;
    removed.reserve(count);
    std::vector<decltype(Index)::node_type> entries;
    entries.reserve(count);
    const auto begin = Blocks.begin() + std::ptrdiff_t(first);
    removed.assign(std::make_move_iterator(begin), std::make_move_iterator(begin + std::ptrdiff_t(count)));
    Blocks.erase(begin, begin + std::ptrdiff_t(count));
    // The index entries are kept aside, so that putting them back needs no
    // memory either: the table never shrinks its buckets.
    for (const TProgramBlock& block : removed)
        entries.push_back(Index.extract(block.Id));
    // The blocks that followed the removed range have moved forward by count.
    IndexFrom(first);
    Announce({TProgramChange::TKind::Removed, first, count, 0}, [&] {
        Blocks.insert(Blocks.begin() + std::ptrdiff_t(first), std::make_move_iterator(removed.begin()),
                      std::make_move_iterator(removed.end()));
        // An extract for an id that is not in Index gives an empty node, and an empty node cannot
        // be inserted.
        for (auto& entry : entries)
            if (!entry.empty())
                Index.insert(std::move(entry));
        IndexFrom(first);
    });
    return removed;
}

std::string TProgram::ReplaceRecord(std::size_t index, std::string record) {
    CheckRange(index, 1);
    // After the swap, `record` holds the old text: revert swaps it back, and on success it is
    // handed to the caller.
    std::swap(Blocks[index].Record, record);
    Announce({TProgramChange::TKind::RecordChanged, index, 1, 0},
             [&] { std::swap(Blocks[index].Record, record); });
    return record;
}

namespace {

// Moves first..first+count-1 to start at to, in place.
void RotateRange(std::vector<TProgramBlock>& blocks, std::size_t first, std::size_t count,
                 std::size_t to) {
    // Example: with 5 blocks, first 1, count 2 and to 2, the rotate of 1..3 around 3 gives
    // 0,3,1,2,4, so the range now stands at 2..3.
    const auto begin = blocks.begin();
    if (to < first)
        std::rotate(begin + std::ptrdiff_t(to), begin + std::ptrdiff_t(first),
                    begin + std::ptrdiff_t(first + count));
    else
        std::rotate(begin + std::ptrdiff_t(first), begin + std::ptrdiff_t(first + count),
                    begin + std::ptrdiff_t(to + count));
}

// Gives the change that undoes `change`. A record change undoes itself at the same index; Reset
// and Reverted are returned as they are.
TProgramChange Opposite(const TProgramChange& change) {
    using K = TProgramChange::TKind;
    switch (change.Kind) {
    case K::Inserted:
        return {K::Removed, change.First, change.Count, 0};
    case K::Removed:
        return {K::Inserted, change.First, change.Count, 0};
    case K::Moved:
        return {K::Moved, change.To, change.Count, change.First};
    case K::RecordChanged:
    case K::Reset:
    case K::Reverted:
        break;
    }
    return change;
}

} // namespace

void TProgram::Move(std::size_t first, std::size_t count, std::size_t to) {
    CheckRange(first, count);
    // CheckRange has already passed, so Count() - count cannot wrap.
    if (to > Blocks.size() - count)
        throw std::out_of_range("move to " + std::to_string(to));
    // A move of nothing, or to its own place, is not announced.
    if (count == 0 || to == first)
        return;
    RotateRange(Blocks, first, count, to);
    IndexFrom(std::min(first, to));
    Announce({TProgramChange::TKind::Moved, first, count, to}, [&] {
        RotateRange(Blocks, to, count, first);
        IndexFrom(std::min(first, to));
    });
}

void TProgram::Reset(const std::vector<std::pair<int, std::string>>& kindsAndRecords) {
    std::vector<TProgramBlock> blocks = MakeBlocks(kindsAndRecords);
    decltype(Index) index;
    for (std::size_t i = 0; i < blocks.size(); ++i)
        index[blocks[i].Id] = i;
    // Nothing below needs memory: the old program waits in the locals.
    std::swap(Blocks, blocks);
    std::swap(Index, index);
    // The index just built is complete, so no position is stale; the old StaleFrom is kept for
    // revert.
    const std::size_t staleFrom = std::exchange(StaleFrom, Blocks.size());
    Announce({TProgramChange::TKind::Reset, 0, Blocks.size(), 0}, [&] {
        std::swap(Blocks, blocks);
        std::swap(Index, index);
        StaleFrom = staleFrom;
    });
}

// Only ever lowers StaleFrom, so two edits in a row leave the earlier, lower mark in place.
void TProgram::IndexFrom(std::size_t first) {
    StaleFrom = std::min(StaleFrom, first);
}

int TProgram::AddListener(TListener listener) {
    Listeners.emplace_back(NextHandle, std::move(listener));
    return NextHandle++;
}

void TProgram::RemoveListener(int handle) {
    // Removes every entry with this handle; an unknown handle leaves the list unchanged.
    std::erase_if(Listeners, [handle](const auto& entry) { return entry.first == handle; });
}

void TProgram::Announce(const TProgramChange& change, const std::function<void()>& revert) {
    for (std::size_t i = 0; i < Listeners.size(); ++i) {
        try {
            Listeners[i].second(change);
        } catch (...) {
            revert();
            // Best effort from here on: the first error is the one to report.
            const auto tell = [this](std::size_t k, const TProgramChange& c) {
                try {
                    Listeners[k].second(c);
                    return true;
                } catch (...) {
                    return false;
                }
            };
            // Listeners before i were told of the change and now hear its opposite; one that
            // throws again is told Reset. Listeners after i were never told.
            const TProgramChange back = Opposite(change);
            for (std::size_t k = 0; k < i; ++k)
                if (!tell(k, back))
                    tell(k, {TProgramChange::TKind::Reset, 0, Blocks.size(), 0});
            tell(i, {TProgramChange::TKind::Reverted, change.First, change.Count, change.To});
            throw;
        }
    }
}
