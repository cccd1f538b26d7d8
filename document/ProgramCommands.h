#pragma once

// The edits of a chart as undoable commands. Each changes the document's
// program and selection only; the chain on the canvas follows both. After
// redo and undo each selects what a pupil expects to see: the blocks it
// brought back, or the spot where blocks went away.
//
// A command that fails (a view that runs out of memory) leaves the model
// and the view as they were, because the model takes a failed change back,
// and throws; the document does each command's first redo before pushing
// it, so a failed edit never reaches the undo stack either.

#include "program/Program.h"

#include <QUndoCommand>

#include <cstddef>
#include <vector>

class TDocument;

// "“直行”" for one block of kind, " 3 个模块" for several.
QString BlocksName(std::size_t count, int kind);

class TProgramCommand : public QUndoCommand {
public:
    void redo() final;
    void undo() final;
    // The first redo, done by the document before the push; the stack's own
    // redo on push then does nothing.
    void RedoBeforePush();

protected:
    virtual void Redo() = 0;
    virtual void Undo() = 0;

private:
    bool Pushing = false;
};

class TInsertBlocksCommand : public TProgramCommand {
public:
    // text: "插入", "粘贴", "复制" and the like; the blocks' name follows.
    TInsertBlocksCommand(TDocument& document, std::size_t index, std::vector<TProgramBlock> blocks,
                         const QString& verb);

protected:
    void Redo() override;
    void Undo() override;

private:
    TDocument& Doc;
    std::size_t Index;
    std::vector<TProgramBlock> Blocks;
};

class TRemoveBlocksCommand : public TProgramCommand {
public:
    // Throws std::out_of_range for a range beyond the program.
    TRemoveBlocksCommand(TDocument& document, std::size_t first, std::size_t count,
                         const QString& verb);

protected:
    void Redo() override;
    void Undo() override;

private:
    TDocument& Doc;
    std::size_t First;
    std::size_t Count;
    std::vector<TProgramBlock> Removed;
};

// Blocks first..first+count-1 give way to `blocks`, as one step: a chart
// rebuilt from its listing. Throws std::out_of_range for a range beyond the
// program.
class TReplaceBlocksCommand : public TProgramCommand {
public:
    TReplaceBlocksCommand(TDocument& document, std::size_t first, std::size_t count,
                          std::vector<TProgramBlock> blocks, const QString& text);

protected:
    void Redo() override;
    void Undo() override;

private:
    // Takes `out` out of the program at First and puts `in` in its place;
    // when the insert fails, `out` goes back before the error goes on.
    void Swap(std::vector<TProgramBlock>& out, std::size_t outCount,
              const std::vector<TProgramBlock>& in);
    TDocument& Doc;
    std::size_t First;
    std::size_t Count;
    std::vector<TProgramBlock> Blocks;  // what redo puts in
    std::vector<TProgramBlock> Removed; // what redo took out
};

class TEditRecordCommand : public TProgramCommand {
public:
    TEditRecordCommand(TDocument& document, std::size_t index, std::string record);

protected:
    void Redo() override;
    void Undo() override;

private:
    void Swap();
    TDocument& Doc;
    TBlockId Id;
    std::string Record; // the one not in the model at the moment
};

class TMoveBlocksCommand : public TProgramCommand {
public:
    // Moves first..first+count-1 so that it starts at `to` (an index in the
    // list after the move). Throws std::out_of_range for a range or a place
    // beyond the program.
    TMoveBlocksCommand(TDocument& document, std::size_t first, std::size_t count, std::size_t to);

protected:
    void Redo() override;
    void Undo() override;

private:
    TDocument& Doc;
    std::size_t First;
    std::size_t Count;
    std::size_t To;
};
