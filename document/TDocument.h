#pragma once

// The chart as a document: saving it to a .rer file, loading one in its place,
// the modified test against the snapshot taken at the last new, save or load,
// and the document name shown in the window caption. The main window owns one
// and calls it from its toolbar commands.

#include "document/ChartFileText.h"
#include "document/FlowchartFile.h"
#include "program/Program.h"
#include "xml/SimpleXML.h"

#include <QString>
#include <QStringList>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QPlainTextEdit;
class QWidget;
class TProgramChain;
class TProgramCommand;

class TDocument {
public:
    using TPhraseSource = std::function<QStringList()>;

    // window gets the caption, pane is the listing pane that New and Load clear,
    // scratch is the record scratch document shared with the other commands.
    // The chain becomes the view of the document's program.
    TDocument(TProgramChain& chain, TSimpleXML& scratch, QWidget* window, QPlainTextEdit* pane);
    ~TDocument();
    TDocument(const TDocument&) = delete;
    TDocument& operator=(const TDocument&) = delete;

    // The chart's program and the undo stack of its edits.
    TProgram& Program() { return Model; }
    const TProgram& Program() const { return Model; }
    QUndoStack& UndoStack() { return Stack; }

    // The edits, each one command on the undo stack. verb names the edit in
    // the undo text ("插入", "删除", "粘贴"). An edit that changes nothing
    // pushes nothing. An edit that fails throws and leaves the program, the
    // chart, its selection and the undo stack as they were; so does an
    // insert or a record that would make the saved file larger than a chart
    // file may be (EUserFileError, TooLarge), since Open could not read it
    // back.
    void InsertBlocks(std::size_t index, std::vector<TProgramBlock> blocks, const QString& verb);
    void RemoveBlocks(std::size_t first, std::size_t count, const QString& verb);
    void EditRecord(std::size_t index, std::string record);
    void MoveBlocks(std::size_t first, std::size_t count, std::size_t to);
    // Undo and redo on the stack, with the same guarantee.
    void Undo();
    void Redo();
    // The bytes a save would write now, or a little more for an empty chart:
    // kept up to date with every change, so checking an edit against the
    // limit costs only the blocks it brings.
    std::size_t SavedSize() const { return FrameSize + RecordsSize; }


    // The voice phrases that label speech blocks on load.
    void SetPhraseSource(TPhraseSource source);

    const QString& DocumentName() const { return Name; }
    void SetDocumentName(const QString& path);

    void BuildFileTree(TSimpleXML& doc);
    // Marks the window's caption while the chart differs from the one last
    // saved or opened.
    void ShowModified();
    bool IsModified();
    void TakeSnapshot();
    // Throws when the file cannot be written; the old file, the name and the
    // snapshot then stay as they were.
    void SaveDocument(const QString& path);
    // Throws when the file cannot be read or parsed; the open chart, its name,
    // the caption, the listing pane and the snapshot then stay as they were.
    // Answers the warning for a file that was not whole (ChartDamageText),
    // empty when it was.
    QString LoadDocument(const QString& path);
    void NewDocument();
    // The bytes a save would write now.
    std::string FileText();
    // Opens the chart saved in recoveryPath (an autosave) as the chart named
    // originalName (empty for one never saved), modified until it is saved:
    // what the user had before the program ended without saving. The name
    // was read from the recovery folder, so it is only shown and suggested:
    // the chart is not saved there before the user confirms it.
    void RestoreRecovered(const QString& recoveryPath, const QString& originalName);
    // True when a save must ask where to write: a chart never saved, or a
    // restored one whose name nobody has confirmed yet.
    bool NeedsSaveLocation() const { return Name.isEmpty() || Restored; }
    // What the save dialog offers: the chart's name with the .rer suffix (in
    // place of any other), empty for a chart never saved.
    QString SuggestedFileName() const;
    // Called after each New, Save and Open: the chart is its file again.
    std::function<void()> OnSnapshot;

    // The question the save-changes prompt asks before New and Open, or none
    // when the command may go on without asking.
    std::optional<QString> SaveQuestion();

    TSimpleXML SimpleXML2; // file document
    TSimpleXML SimpleXML4; // comparison

private:
    void Push(std::unique_ptr<TProgramCommand> command);
    // Runs an edit; when it throws, the selection is put back before the
    // error goes on (the model and the chain put themselves back).
    template <class F> void KeepSelectionOnFailure(F edit);
    // Throws when a chart of `size` bytes could not be opened again.
    void CheckSavedSize(std::size_t size, const QString& verb) const;
    std::size_t RecordSize(const std::string& record);
    void FollowSizes(const TProgramChange& change);

    std::vector<std::string> RecordTexts() const;
    // The file's bytes for a chart of this one record.
    std::string RecordFileText(const std::string& record);

    TProgramChain& Chain;
    TProgram Model;
    QUndoStack Stack;
    std::vector<std::string> SnapshotRecords;
    TSimpleXML& SimpleXML1;
    QWidget* Window;
    QPlainTextEdit* Pane;
    QString Name;
    // A restored chart differs from its file until it is saved.
    bool Restored = false;
    // What each block adds to the saved file, in program order, their sum,
    // and the file's frame.
    TRecordPrinter SizePrinter{SimpleXML2};
    std::vector<std::size_t> RecordSizes;
    std::size_t RecordsSize = 0;
    std::size_t FrameSize = 0;
    // The sizes an edit or an Open counted for its check, taken by
    // FollowSizes when the change comes, so that nothing is printed twice.
    std::vector<std::size_t> KnownSizes;
    // Runs change with KnownSizes holding sizes; empties it however the
    // change ends.
    template <class F> void WithKnownSizes(std::vector<std::size_t> sizes, F change);
    int SizeListener = 0;
};

// The caption for a document path: the application title alone, or the title,
// " - " and the file name part of the path.
QString DocumentCaption(const QString& path);
