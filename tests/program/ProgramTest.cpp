// The program model: ids that stay with their blocks, the four operations
// and what they announce.

#include "program/Program.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <random>
#include <tuple>

namespace {

using TKinds = std::vector<std::pair<int, std::string>>;

// Block kinds in program order, which is enough to see where blocks went.
std::vector<int> KindsOf(const TProgram& p) {
    std::vector<int> kinds;
    for (const TProgramBlock& b : p.AllBlocks())
        kinds.push_back(b.Kind);
    return kinds;
}

// The listener captures this, so a recorder must stay where it was built for as long as the
// program can announce changes; the tests keep each recorder on the stack beside its program.
struct TRecorder {
    explicit TRecorder(TProgram& p) {
        p.AddListener([this](const TProgramChange& c) { Changes.push_back(c); });
    }
    std::vector<TProgramChange> Changes;
};

TEST(Program, OperationsAnnounceWhatChanged) {
    TProgram p;
    TRecorder seen(p);
    p.Reset({{1, "a"}, {2, "b"}, {3, "c"}});
    // Inserting at 1 puts the new blocks before the block that was at index 1.
    p.Insert(1, p.MakeBlocks({{4, "d"}, {5, "e"}}));
    EXPECT_EQ(KindsOf(p), (std::vector<int>{1, 4, 5, 2, 3}));
    // ReplaceRecord returns the record it replaced; index 3 holds kind 2, whose record was "b".
    EXPECT_EQ(p.ReplaceRecord(3, "B"), "b");
    // Move takes Count blocks from First and puts them at To, counted in the list without them:
    // [1,4,5,2,3] without 1 and 4 is [5,2,3], and index 3 of that is its end.
    p.Move(0, 2, 3); // 1 4 to the end
    EXPECT_EQ(KindsOf(p), (std::vector<int>{5, 2, 3, 1, 4}));
    p.Move(3, 2, 0); // and back to the front
    EXPECT_EQ(KindsOf(p), (std::vector<int>{1, 4, 5, 2, 3}));
    const std::vector<TProgramBlock> gone = p.Remove(1, 2);
    EXPECT_EQ(gone.size(), 2u);
    EXPECT_EQ(KindsOf(p), (std::vector<int>{1, 2, 3}));
    using K = TProgramChange::TKind;
    // Each announcement is (Kind, First, Count, To); To is 0 where the kind does not use it, and
    // Reset counts the whole new program.
    const std::vector<std::tuple<K, std::size_t, std::size_t, std::size_t>> expected = {
        {K::Reset, 0, 3, 0},   {K::Inserted, 1, 2, 0}, {K::RecordChanged, 3, 1, 0},
        {K::Moved, 0, 2, 3},   {K::Moved, 3, 2, 0},    {K::Removed, 1, 2, 0}};
    ASSERT_EQ(seen.Changes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [kind, first, count, to] = expected[i];
        EXPECT_EQ(seen.Changes[i].Kind, kind) << i;
        EXPECT_EQ(seen.Changes[i].First, first) << i;
        EXPECT_EQ(seen.Changes[i].Count, count) << i;
        EXPECT_EQ(seen.Changes[i].To, to) << i;
    }
}

// A listener that throws undoes the change: the program is as it was, ids
// and positions included, the listener before it hears the opposite change,
// the one that threw hears Reverted, the one after it hears nothing, and
// the error reaches the caller.
TEST(Program, AChangeThatAListenerRefusesIsTakenBack) {
    using K = TProgramChange::TKind;
    const std::vector<std::tuple<const char*, std::function<void(TProgram&)>, K, K>> cases{
        {"insert", [](TProgram& p) { p.Insert(1, p.MakeBlocks({{7, "x"}, {8, "y"}})); },
         K::Inserted, K::Removed},
        {"remove", [](TProgram& p) { p.Remove(1, 2); }, K::Removed, K::Inserted},
        {"record", [](TProgram& p) { p.ReplaceRecord(2, "C"); }, K::RecordChanged,
         K::RecordChanged},
        {"move", [](TProgram& p) { p.Move(0, 2, 2); }, K::Moved, K::Moved},
        {"reset", [](TProgram& p) { p.Reset({{9, "z"}}); }, K::Reset, K::Reset},
    };
    for (const auto& [name, change, kind, opposite] : cases) {
        TProgram p;
        p.Reset({{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}});
        const std::vector<TProgramBlock> before = p.AllBlocks();
        TRecorder first(p);
        bool refuse = true;
        std::vector<TProgramChange> heardByRefuser;
        // Ignores Reverted even while refusing, so the undo announcement itself goes through.
        p.AddListener([&](const TProgramChange& c) {
            heardByRefuser.push_back(c);
            if (refuse && c.Kind != K::Reverted)
                throw std::bad_alloc();
        });
        // Added after the refuser, so it is never reached.
        TRecorder last(p);
        EXPECT_THROW(change(p), std::bad_alloc) << name;
        EXPECT_EQ(p.AllBlocks(), before) << name;
        for (const TProgramBlock& block : before)
            EXPECT_EQ(p.IndexOf(block.Id), std::size_t(&block - before.data())) << name;
        ASSERT_EQ(first.Changes.size(), 2u) << name;
        EXPECT_EQ(first.Changes[0].Kind, kind) << name;
        EXPECT_EQ(first.Changes[1].Kind, opposite) << name;
        if (kind == K::Moved) {
            // For Move(0,2,2) on four blocks, [a b c d] becomes [c d a b], and the undo is a move
            // from 2 back to 0, with First and To swapped.
            EXPECT_EQ(first.Changes[1].First, first.Changes[0].To);
            EXPECT_EQ(first.Changes[1].To, first.Changes[0].First);
        }
        ASSERT_EQ(heardByRefuser.size(), 2u) << name;
        EXPECT_EQ(heardByRefuser[1].Kind, K::Reverted) << name;
        EXPECT_TRUE(last.Changes.empty()) << name;
        // And the same change goes through once nobody refuses it.
        refuse = false;
        EXPECT_NO_THROW(change(p)) << name;
        // Every case changes the program, so success shows up as a difference from before.
        EXPECT_NE(p.AllBlocks(), before) << name;
    }
}

TEST(Program, IdsStayWithTheirBlocksAndAreNeverGivenAgain) {
    TProgram p;
    p.Reset({{1, "a"}, {2, "b"}});
    const TBlockId a = p.At(0).Id;
    const TBlockId b = p.At(1).Id;
    EXPECT_NE(a, b);
    // Moves a from 0 to after b: [a b] becomes [b a].
    p.Move(0, 1, 1);
    EXPECT_EQ(p.IndexOf(a), 1u);
    EXPECT_EQ(p.IndexOf(b), 0u);
    // Taken out and put back (as undo does), a block keeps its id.
    std::vector<TProgramBlock> removed = p.Remove(1, 1);
    // A block that has been taken out has no index, so IndexOf tests as false.
    EXPECT_FALSE(p.IndexOf(a));
    // A new id rises past every id given so far, including those of removed blocks.
    const TBlockId fresh = p.NewId();
    EXPECT_GT(fresh, b);
    p.Insert(0, removed);
    EXPECT_EQ(p.IndexOf(a), 0u);
    // An id in use is refused before anything changes; so are bad ranges.
    EXPECT_THROW(p.Insert(0, removed), std::invalid_argument);
    // With two blocks, Insert accepts positions 0 to 2, so 3 is refused.
    EXPECT_THROW(p.Insert(3, {}), std::invalid_argument);
    EXPECT_THROW(p.Remove(1, 2), std::out_of_range);
    // Taking one of the two blocks leaves one, so To may be 0 or 1, and 2 is out of range.
    EXPECT_THROW(p.Move(0, 1, 2), std::out_of_range);
    // None of the refused calls changed the count.
    EXPECT_EQ(p.Count(), 2u);
    // A new program after Reset gets ids the old one never had.
    p.Reset({{3, "c"}});
    EXPECT_GT(p.At(0).Id, fresh);
}

TEST(Program, RandomOperationsKeepTheIndexTrue) {
    std::mt19937 random(7);
    TProgram p;
    // A plain vector, kept in step by hand, that the program must match after every operation.
    std::vector<TProgramBlock> mirror;
    for (int step = 0; step < 3000; ++step) {
        const std::size_t n = p.Count();
        switch (random() % 4) {
        case 0: {
            const std::size_t at = random() % (n + 1);
            auto blocks = p.MakeBlocks({{int(random() % 26) + 1, std::to_string(step)}});
            mirror.insert(mirror.begin() + std::ptrdiff_t(at), blocks.front());
            p.Insert(at, blocks);
            break;
        }
        case 1:
            if (n > 0) {
                const std::size_t first = random() % n;
                const std::size_t count = 1 + random() % (n - first);
                mirror.erase(mirror.begin() + std::ptrdiff_t(first),
                             mirror.begin() + std::ptrdiff_t(first + count));
                p.Remove(first, count);
            }
            break;
        case 2:
            if (n > 0) {
                const std::size_t at = random() % n;
                mirror[at].Record = "r" + std::to_string(step);
                p.ReplaceRecord(at, mirror[at].Record);
            }
            break;
        case 3:
            if (n > 0) {
                const std::size_t first = random() % n;
                const std::size_t count = 1 + random() % (n - first);
                // The same range that Move allows: To counts positions among the n - count blocks
                // left.
                const std::size_t to = random() % (n - count + 1);
                std::vector<TProgramBlock> range(mirror.begin() + std::ptrdiff_t(first),
                                                 mirror.begin() + std::ptrdiff_t(first + count));
                mirror.erase(mirror.begin() + std::ptrdiff_t(first),
                             mirror.begin() + std::ptrdiff_t(first + count));
                mirror.insert(mirror.begin() + std::ptrdiff_t(to), range.begin(), range.end());
                p.Move(first, count, to);
            }
            break;
        }
        ASSERT_EQ(p.AllBlocks(), mirror) << "step " << step;
    }
    // After all the steps, every block's id still maps back to its position.
    for (std::size_t i = 0; i < p.Count(); ++i)
        EXPECT_EQ(p.IndexOf(p.At(i).Id), i);
}

} // namespace
