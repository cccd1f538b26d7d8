#include "document/ProgramCommands.h"

#include "blocks/BlockCatalogue.h"
#include "chart/ProgramChain.h"

#include <stdexcept>
#include <string>
#include <utility>

using namespace Qt::StringLiterals;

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
    if (first > program.Count() || count > program.Count() - first)
        throw std::out_of_range("block range " + std::to_string(first) + "+" +
                                std::to_string(count) + " beyond " +
                                std::to_string(program.Count()) + " blocks");
    return BlocksName(count, count > 0 ? program.At(first).Kind : 0);
}

} // namespace

void TProgramCommand::redo() {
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

TInsertBlocksCommand::TInsertBlocksCommand(TProgramChain& chain, std::size_t index,
                                           std::vector<TProgramBlock> blocks, const QString& verb)
    : Chain(chain), Index(index), Blocks(std::move(blocks)) {
    // Ids are given now, so that redo after undo brings back the same blocks.
    for (TProgramBlock& block : Blocks)
        if (block.Id == 0)
            block.Id = Chain.Program().NewId();
    setText(verb + BlocksName(Blocks.size(), Blocks.empty() ? 0 : Blocks.front().Kind));
}

void TInsertBlocksCommand::Redo() {
    Chain.Program().Insert(Index, Blocks);
    Chain.SelectBlocks(Index, Blocks.size());
}

void TInsertBlocksCommand::Undo() {
    Chain.Program().Remove(Index, Blocks.size());
    Chain.SelectSpotBefore(Index);
}

TRemoveBlocksCommand::TRemoveBlocksCommand(TProgramChain& chain, std::size_t first,
                                           std::size_t count, const QString& verb)
    : Chain(chain), First(first), Count(count) {
    setText(verb + RangeName(Chain.Program(), first, count));
}

void TRemoveBlocksCommand::Redo() {
    Removed = Chain.Program().Remove(First, Count);
    Chain.SelectSpotBefore(First);
}

void TRemoveBlocksCommand::Undo() {
    // A copy goes in: when the insert fails, the blocks stay here for the
    // next try.
    Chain.Program().Insert(First, Removed);
    Removed.clear();
    Chain.SelectBlocks(First, Count);
}

TEditRecordCommand::TEditRecordCommand(TProgramChain& chain, std::size_t index, std::string record)
    : Chain(chain), Id(chain.Program().At(index).Id), Record(std::move(record)) {
    setText(u"修改"_s + RangeName(chain.Program(), index, 1));
}

void TEditRecordCommand::Swap() {
    // By id: the block is where the commands after this one left it.
    if (const auto index = Chain.Program().IndexOf(Id)) {
        // A copy goes in, so that a failed change keeps this one's record.
        Record = Chain.Program().ReplaceRecord(*index, Record);
        Chain.SelectBlock(*index);
    }
}

void TEditRecordCommand::Redo() {
    Swap();
}

void TEditRecordCommand::Undo() {
    Swap();
}

TMoveBlocksCommand::TMoveBlocksCommand(TProgramChain& chain, std::size_t first, std::size_t count,
                                       std::size_t to)
    : Chain(chain), First(first), Count(count), To(to) {
    setText(u"移动"_s + RangeName(Chain.Program(), first, count));
    if (to > Chain.Program().Count() - count)
        throw std::out_of_range("move to " + std::to_string(to) + " beyond " +
                                std::to_string(Chain.Program().Count()) + " blocks");
}

void TMoveBlocksCommand::Redo() {
    Chain.Program().Move(First, Count, To);
    Chain.SelectBlocks(To, Count);
}

void TMoveBlocksCommand::Undo() {
    Chain.Program().Move(To, Count, First);
    Chain.SelectBlocks(First, Count);
}
