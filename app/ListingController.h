#pragma once

// The compile in the window and the listing it makes. 编译 fills the listing
// pane and the problems list and marks the blocks the check found something
// in; the pane and the chart point at each other (TListingLink); 导入清单 and
// 导出清单 read and write the pane as a listing file. A download or a run
// takes its listing from here.

#include "codegen/ProgramCheck.h"
#include "program/Program.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QDockWidget;
class QLabel;
class QMainWindow;
class QMenu;
class QPlainTextEdit;
class TDocument;
class TListingLink;
class TProblemsPanel;
class TFlowChart;
class TProgramChain;
class TSimpleXML;

class TListingController : public QObject {
    Q_OBJECT
public:
    // The window's pieces the compile shows its results in.
    struct TViews {
        QMainWindow* Window = nullptr; // holds the problems dock
        QPlainTextEdit* Pane = nullptr;
        QLabel* Note = nullptr;
        TProblemsPanel* Problems = nullptr;
        QDockWidget* ProblemsDock = nullptr;
        // The chart, which takes the keys when a problem's block is chosen.
        TFlowChart* Chart = nullptr;
    };
    // Asks for a listing file to write (save) or to read; empty when the
    // user cancelled.
    using TChooseFile = std::function<QString(bool save)>;

    // The compile reads the document's program; a chosen problem selects its
    // block in the document; the chain shows them. All three must outlive
    // the controller.
    TListingController(const TViews& views, TDocument& document, TProgramChain& chain,
                       TSimpleXML& scratch, TChooseFile chooseFile, QObject* parent = nullptr);
    ~TListingController() override;

    // 编译 (F9), 导入清单…, 导出清单…: for the window's menus; they answer
    // their keys once the window holds them.
    QAction* CompileAction = nullptr;
    QAction* ImportAction = nullptr;
    QAction* ExportAction = nullptr;
    // 用清单重建流程图, in the pane's context menu.
    QAction* RebuildAction = nullptr;

    void Compile();
    void ImportListing();
    void ExportListing();
    // The pane's text, read back into blocks, replaces the chart's blocks
    // as one undoable edit, once the user agrees to the number of blocks
    // that change; the blocks that stay the same at the top and the bottom
    // keep their place.
    void RebuildChart();
    // The pane's context menu: the text editor's own entries, then
    // RebuildAction.
    QMenu* MakePaneMenu();
    // The rebuild's question; true to go on. The window's box unless a test
    // puts its own here.
    std::function<bool(const QString& question)> AskRebuild;

    // The listing a download or a run takes: the pane, compiled afresh first
    // when it is empty or the chart changed since the last compile and the
    // pane was not edited by hand.
    QString ListingForRun();

    TListingLink* Link() const { return LinkOps.get(); }
    // The block that made pane row `row` (0-based) in the last compile,
    // while the pane still shows it for the chart as it is.
    std::optional<TBlockId> BlockOfRow(int row) const;
    // Highlights that row and selects its block, as a click on the line does.
    void SelectRow(int row);
    // Errors the check found in the last compile.
    std::size_t ErrorCount() const { return LastErrorCount; }
    // Takes the problems list and the marks away (a new or opened chart).
    void ClearProblems();

    // Where the listing file dialogs start; empty before the first one.
    QString Folder;

private:
    void ShowProblems(const std::vector<TProblem>& problems);
    void SelectBlock(TBlockId id);

    TViews Views;
    TDocument& Document;
    TProgramChain& Chain;
    TSimpleXML& Scratch;
    TChooseFile ChooseFile;
    std::unique_ptr<TListingLink> LinkOps;
    int ResetListener = 0;
    std::size_t LastErrorCount = 0;
};
