#pragma once

// The chart as a document: its program, the undo stack of its edits and what
// is selected; saving it to a .rer file, loading one in its place, the
// modified test against the snapshot taken at the last new, save or load, and
// the document name. It knows no widget: the window follows its signals (the
// caption, the modified mark, a chart replaced) and the chain on the canvas
// follows its program and its selection. Every change of the program goes
// through one of its edits, each a command on the undo stack.

#include "document/ChartFileText.h"
#include "document/FlowchartFile.h"
#include "program/Program.h"
#include "xml/SimpleXML.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class TProgramCommand;

// What is selected in the chart, by block id, so that it stays with its
// blocks whatever the edits do: a run of blocks in program order, or the spot
// where a new block goes (before block SpotBefore, or after the last block
// when SpotBefore is 0), or nothing.
struct TChartSelection {
    std::vector<TBlockId> Blocks;
    std::optional<TBlockId> SpotBefore;
    bool operator==(const TChartSelection&) const = default;
};

// The same by place: blocks first..first+count-1, or the spot before block
// Spot (Count() for the spot after the last).
struct TSelectionPlace {
    std::optional<std::pair<std::size_t, std::size_t>> Blocks;
    std::optional<std::size_t> Spot;
    bool operator==(const TSelectionPlace&) const = default;
};

class TDocument : public QObject {
    Q_OBJECT
public:
    // scratch is the record scratch document shared with the other commands.
    explicit TDocument(TSimpleXML& scratch, QObject* parent = nullptr);
    ~TDocument() override;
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
    // Blocks first..first+count-1 give way to `blocks` in one step, undone
    // as one (text names it in the undo list).
    void ReplaceBlocks(std::size_t first, std::size_t count, std::vector<TProgramBlock> blocks,
                       const QString& text);
    // Undo and redo on the stack, with the same guarantee.
    void Undo();
    void Redo();

    // The selection. Setting one that differs tells SelectionChanged; the
    // edits select what a pupil expects to see after them (the blocks they
    // brought, or the spot where blocks went away), and New and Open select
    // nothing.
    // An edit tells SelectionChanged even when the selection is the same
    // blocks as before (tellAlways): the view may have lost what showed it.
    const TChartSelection& Selection() const { return Selected; }
    void SetSelection(TChartSelection selection, bool tellAlways = false);
    // Where the selection stands now; none for a selection of blocks that
    // are gone.
    TSelectionPlace SelectionPlace() const;
    void SelectPlace(const TSelectionPlace& place);
    void SelectBlocks(std::size_t first, std::size_t count, bool tellAlways = false);
    void SelectSpotBefore(std::size_t index, bool tellAlways = false);
    // The selected blocks as first index and count, when blocks are
    // selected.
    std::optional<std::pair<std::size_t, std::size_t>> SelectedBlocks() const;
    // Where a block inserted at the selection goes: at the selected spot,
    // or after the selected blocks; none when nothing is selected.
    std::optional<std::size_t> InsertionIndex() const;
    // The bytes a save would write now, or a little more for an empty chart:
    // kept up to date with every change, so checking an edit against the
    // limit costs only the blocks it brings.
    std::size_t SavedSize() const { return FrameSize + RecordsSize; }


    const QString& DocumentName() const { return Name; }
    void SetDocumentName(const QString& path);
    // What the window's caption says now (CaptionChanged tells it anew).
    QString Caption() const;

    void BuildFileTree(TSimpleXML& doc);
    // Tells ModifiedChanged when the chart now differs, or no longer
    // differs, from the one last saved or opened.
    void ShowModified();
    bool IsModified();
    void TakeSnapshot();
    // Throws when the file cannot be written; the old file, the name and the
    // snapshot then stay as they were.
    void SaveDocument(const QString& path);
    // Throws when the file cannot be read or parsed; the open chart, its name,
    // the caption, the selection and the snapshot then stay as they were.
    // Tells Replaced when it went through, as New does.
    // Answers the warning for a file that was not whole (ChartDamageText),
    // empty when it was.
    QString LoadDocument(const QString& path);
    // Opens the chart in path as a copy without a file name: an example
    // shipped with the program (a Qt resource, ":/examples/…") or any chart
    // file. The caption calls it the example `title`; a save asks where to
    // write (NeedsSaveLocation, offering title.rer), so nothing is ever
    // written over path. Untouched it is not modified, so New, Open and
    // closing go on without the save question; once edited it is modified
    // like any chart. Throws as LoadDocument does, leaving the open chart as
    // it was; answers the same warning.
    QString OpenCopy(const QString& path, const QString& title);
    // The title of an example opened by OpenCopy and not saved since; empty
    // otherwise.
    const QString& CopyTitle() const { return Copy; }
    void NewDocument();
    // A new chart without a name that holds these blocks (kind numbers and
    // records), as one read from a listing: modified until it is saved, with
    // an empty undo stack. Throws, changing nothing, when its file would be
    // larger than a chart file may be.
    void NewDocumentOf(const std::vector<std::pair<int, std::string>>& blocks);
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

signals:
    // The caption for the chart's name (DocumentCaption), with the place of
    // the modified mark ("[*]").
    void CaptionChanged(const QString& caption);
    void ModifiedChanged(bool modified);
    void SelectionChanged();
    // New, Open or a restore put another chart in the document's place:
    // what was shown for the old one (a listing) no longer applies.
    void Replaced();

private:
    void Push(std::unique_ptr<TProgramCommand> command);
    // Puts the chart of a file's text in the document's place (path names it
    // in errors), with an empty undo stack and the first spot selected, and
    // tells Replaced; the name and the snapshot are the caller's. Throws
    // before anything changes. Answers the damage warning.
    QString ReplaceWithChart(const std::string& text, const QString& path);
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

    TProgram Model;
    QUndoStack Stack;
    std::vector<std::string> SnapshotRecords;
    TSimpleXML& SimpleXML1;
    QString Name;
    TChartSelection Selected;
    // Where Selected's first block (or its spot's block) stood when last
    // seen: checked before it is trusted, so finding the selection costs
    // nothing after an edit far above it.
    mutable std::size_t PlaceHint = 0;
    std::optional<std::size_t> Find(TBlockId id) const;

    // A restored chart differs from its file until it is saved.
    bool Restored = false;
    // The example this chart is a copy of, until a name replaces it.
    QString Copy;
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
