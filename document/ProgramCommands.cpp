/*
 * Undo commands that change the chart's program: insert, remove, replace, edit one record and
 * move. Each command keeps what it needs to reverse itself. After every redo or undo it selects
 * the blocks it touched, or the spot where they were. Through RedoBeforePush a caller can make the
 * change before pushing, and the redo the push then calls is skipped once. Constructors check
 * their ranges and throw std::out_of_range before anything changes.
 */
#include "document/ProgramCommands.h"

#include "blocks/BlockCatalogue.h"
#include "document/TDocument.h"

#include <stdexcept>
#include <string>
#include <utility>

using namespace Qt::StringLiterals;

// A single block is named by its kind's caption in quotes, with empty quotes for an unknown kind.
// Any other count, zero included, is named as " N 个模块".
QString BlocksName(std::size_t count, int kind) {
    if (count == 1) {
        const TBlockKind* info = FindBlockKind(kind);
        const QString caption =
            info ? QString::fromUtf8(info->Caption.data(), qsizetype(info->Caption.size()))
                 : QString();
        return u"“%1”"_s.arg(caption);
    }
    return u" %1 个模块"_s.arg(count);
}

namespace {

// The name of blocks first..first+count-1, after their range was checked;
// only the first block's kind is read.
QString RangeName(const TProgram& program, std::size_t first, std::size_t count) {
    // Written with a subtraction so that first + count cannot overflow. For example, with 10
    // blocks, first 8 and count 3, the check sees 3 > 2 and throws.
    if (first > program.Count() || count > program.Count() - first)
        throw std::out_of_range("block range " + std::to_string(first) + "+" +
                                std::to_string(count) + " beyond " +
                                std::to_string(program.Count()) + " blocks");
    return BlocksName(count, count > 0 ? program.At(first).Kind : 0);
}

} // namespace

void TProgramCommand::redo() {
    // The first call after RedoBeforePush is skipped because the change is already made; every
    // later redo does the change again.
    if (std::exchange(Pushing, false))
        return;
    Redo();
}

void TProgramCommand::undo() {
    Undo();
}

void TProgramCommand::RedoBeforePush() {
    Redo();
    Pushing = true;
}

TInsertBlocksCommand::TInsertBlocksCommand(TDocument& document, std::size_t index,
                                           std::vector<TProgramBlock> blocks, const QString& verb)
    : Doc(document), Index(index), Blocks(std::move(blocks)) {
    // Ids are given now, so that redo after undo brings back the same blocks.
    for (TProgramBlock& block : Blocks)
        if (block.Id == 0)
            block.Id = Doc.Program().NewId();
    // The name uses the first block's kind; an empty list gives kind 0.
    setText(verb + BlocksName(Blocks.size(), Blocks.empty() ? 0 : Blocks.front().Kind));
}

void TInsertBlocksCommand::Redo() {
    Doc.Program().Insert(Index, Blocks);
    Doc.SelectBlocks(Index, Blocks.size(), true);
}

void TInsertBlocksCommand::Undo() {
    Doc.Program().Remove(Index, Blocks.size());
    // After undo, the selection is the spot where the inserted blocks began.
    Doc.SelectSpotBefore(Index, true);
}

TRemoveBlocksCommand::TRemoveBlocksCommand(TDocument& document, std::size_t first,
                                           std::size_t count, const QString& verb)
    : Doc(document), First(first), Count(count) {
    setText(verb + RangeName(Doc.Program(), first, count));
}

void TRemoveBlocksCommand::Redo() {
    // Removed keeps the blocks themselves, ids included, so that undo brings back the same blocks.
    Removed = Doc.Program().Remove(First, Count);
    Doc.SelectSpotBefore(First, true);
}

void TRemoveBlocksCommand::Undo() {
    // A copy goes in: when the insert fails, the blocks stay here for the
    // next try.
    Doc.Program().Insert(First, Removed);
    Removed.clear();
    Doc.SelectBlocks(First, Count, true);
}

TReplaceBlocksCommand::TReplaceBlocksCommand(TDocument& document, std::size_t first,
                                             std::size_t count, std::vector<TProgramBlock> blocks,
                                             const QString& text)
    : Doc(document), First(first), Count(count), Blocks(std::move(blocks)) {
    RangeName(Doc.Program(), first, count); // checks the range
    for (TProgramBlock& block : Blocks)
        if (block.Id == 0)
            block.Id = Doc.Program().NewId();
    setText(text);
}

// Takes outCount blocks at First out and puts in at their place. If the insert throws, the taken
// blocks are put back before rethrowing, so the program is as it was. out receives the taken
// blocks only on success.
void TReplaceBlocksCommand::Swap(std::vector<TProgramBlock>& out, std::size_t outCount,
                                 const std::vector<TProgramBlock>& in) {
    std::vector<TProgramBlock> taken;
    if (outCount > 0)
        taken = Doc.Program().Remove(First, outCount);
    try {
        if (!in.empty())
            Doc.Program().Insert(First, in);
    } catch (...) {
        if (!taken.empty())
            Doc.Program().Insert(First, taken);
        throw;
    }
    out = std::move(taken);
}

void TReplaceBlocksCommand::Redo() {
    Swap(Removed, Count, Blocks);
    if (Blocks.empty())
        Doc.SelectSpotBefore(First, true);
    else
        Doc.SelectBlocks(First, Blocks.size(), true);
}

void TReplaceBlocksCommand::Undo() {
    // Undo swaps back: the inserted blocks, with their ids, come out into Blocks, and a copy of
    // Removed goes in. A failed swap therefore leaves Removed whole.
    std::vector<TProgramBlock> back = Removed;
    Swap(Blocks, Blocks.size(), back);
    Removed.clear();
    if (back.empty())
        Doc.SelectSpotBefore(First, true);
    else
        Doc.SelectBlocks(First, back.size(), true);
}

TEditRecordCommand::TEditRecordCommand(TDocument& document, std::size_t index, std::string record)
    : Doc(document), Id(document.Program().At(index).Id), Record(std::move(record)) {
    setText(u"修改"_s + RangeName(document.Program(), index, 1));
}

// Redo and undo are the same exchange: the stored record goes in, and the one it replaces is kept
// for the next call. If the id is no longer found, nothing changes.
void TEditRecordCommand::Swap() {
    // By id: the block is where the commands after this one left it.
    if (const auto index = Doc.Program().IndexOf(Id)) {
        // A copy goes in, so that a failed change keeps this one's record.
        Record = Doc.Program().ReplaceRecord(*index, Record);
        Doc.SelectBlocks(*index, 1, true);
    }
}

void TEditRecordCommand::Redo() {
    Swap();
}

void TEditRecordCommand::Undo() {
    Swap();
}

TMoveBlocksCommand::TMoveBlocksCommand(TDocument& document, std::size_t first, std::size_t count,
                                       std::size_t to)
    : Doc(document), First(first), Count(count), To(to) {
    setText(u"移动"_s + RangeName(Doc.Program(), first, count));
    // To is the first index after the move, so it can be at most Count() - count. For example,
    // with 10 blocks and 3 moved, To can be at most 7.
    if (to > Doc.Program().Count() - count)
        throw std::out_of_range("move to " + std::to_string(to) + " beyond " +
                                std::to_string(Doc.Program().Count()) + " blocks");
}

void TMoveBlocksCommand::Redo() {
    Doc.Program().Move(First, Count, To);
    Doc.SelectBlocks(To, Count, true);
}

void TMoveBlocksCommand::Undo() {
    // Undo moves the same Count blocks from To back to First.
    Doc.Program().Move(To, Count, First);
    Doc.SelectBlocks(First, Count, true);
}
