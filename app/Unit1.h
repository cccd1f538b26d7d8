#pragma once

// The main window: the toolbar, the block palette, the chart canvas with the
// program chain, and the listing pane. It owns the chain and the four XML
// documents that the document, editing and listing commands work in.

#include "app/ToolPanel.h"
#include "blocks/editing/BlockDialogs.h"
#include "chart/FlowChart.h"
#include "chart/NavBar.h"
#include "chart/ProgramChain.h"
#include "program/Program.h"
#include "xml/SimpleXML.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QPixmap>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QDockWidget;
class QLabel;
class QMimeData;
class QPlainTextEdit;
class QMenu;
class QSettings;
class QSplitter;
class QToolButton;
class QWidget;
class QCloseEvent;
class TBlockEditor;
class TChartActions;
class TDocumentController;
class TChartBinding;
class TDocument;
class TFormAbout;
class TFormDownload;
class TAutosave;
struct TRecovery;
class TListingLink;
class TProblemsPanel;
class TFormSimulate;
class TListingController;
class TPictureHandler;
class TDownloadHandler;
class TSimulationHandler;
class TBreakpointHandler;
class THelpHandler;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    TToolPanel* Panel1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    QToolButton* SpeedButton7 = nullptr;
    QToolButton* SpeedButton8 = nullptr;
    QToolButton* SpeedButton9 = nullptr;
    QToolButton* SpeedButton10 = nullptr;
    QToolButton* UndoButton = nullptr;
    QToolButton* RedoButton = nullptr;
    // The chart's edits, in the 编辑 menu, the block's right-click menu and
    // on their keys (Ctrl+Z, Ctrl+Y or Ctrl+Shift+Z, Ctrl+X/C/V/D, Delete,
    // Alt+Up/Down, Enter; Up/Down move the selection).
    QAction* UndoAction = nullptr;
    QAction* RedoAction = nullptr;
    QAction* CutAction = nullptr;
    QAction* CopyAction = nullptr;
    QAction* PasteAction = nullptr;
    QAction* DuplicateAction = nullptr;
    QAction* DeleteAction = nullptr;
    QAction* MoveUpAction = nullptr;
    QAction* MoveDownAction = nullptr;
    QAction* EditAction = nullptr;
    // 程序 > 显示参数和循环缩进: the chain's explained look, checkable and
    // remembered in the user's settings.
    QAction* ExplainAction = nullptr;
    // The chart as a picture: 文件 > 导出图片…, 打印预览…, 打印…, the options
    // (PNG at twice the size, the listing with the pages), and 复制为图片 in
    // the 编辑 and right-click menus.
    QAction* ExportPictureAction = nullptr;
    QAction* PrintPreviewAction = nullptr;
    QAction* PrintAction = nullptr;
    QAction* PngTwiceAction = nullptr;
    QAction* WithListingAction = nullptr;
    QAction* CopyPictureAction = nullptr;
    // 视图: 放大 (Ctrl+=), 缩小 (Ctrl+-), 实际大小 (Ctrl+0); ZoomShownAction
    // shows the zoom ("缩放：150%").
    QAction* ZoomInAction = nullptr;
    QAction* ZoomOutAction = nullptr;
    QAction* ZoomResetAction = nullptr;
    QAction* ZoomShownAction = nullptr;
    void ExportPicture();
    // Writes the chart to path as the export does (format by extension),
    // says where in the status line and remembers the type for next time.
    void ExportPictureTo(const QString& path);
    // The file name the export offers: the chart's name with the type
    // exported last (PNG at first).
    QString PictureFileSuggestion();
    void PrintPreview();
    void PrintChart();
    void CopyPicture();
    void ZoomIn();
    void ZoomOut();
    void ZoomReset();

    // The chart's edits (TChartActions).
    TChartActions* ChartActions() const { return Actions.get(); }
    // A dragged run of blocks dropped on spot (the spot before block spot).
    void MoveBlocksToSpot(std::size_t first, std::size_t count, std::size_t spot);
    TNavBar* NavBar1 = nullptr;
    TFlowChart* FlowChart1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    // The quiet line above the listing: the chart or the pane changed since
    // the last compile.
    QLabel* ListingNote = nullptr;
    // What the last compile's check found, under the chart.
    QDockWidget* ProblemsDock = nullptr;
    TProblemsPanel* ProblemsList = nullptr;
    TListingLink* Listing() const;

    // The block that made listing row `row` (0-based) in the last compile,
    // while the pane still shows it for the chart as it is.
    std::optional<TBlockId> BlockOfListingRow(int row) const;
    // Highlights that row and selects its block on the chart, scrolling both
    // into view, as a click on the line does.
    void SelectListingRow(int row);
    // The listing a download or a run takes: the pane, compiled afresh first
    // when it is empty or the chart changed since the last compile and the
    // pane was not edited by hand.
    QString ListingForRun();
    // What the window remembers between runs: the charts used last, the
    // folder of each file dialog, its size and place and the splitter. The
    // program's settings (OpenProgramSettings).
    QSettings& Settings() const { return *SettingsStore; }
    // Puts the window where it was last time (start-up calls it).
    void RestoreWindowState();
    void SaveWindowState();
    // The 文件 menu's 最近打开, filled each time it opens.
    QMenu* RecentMenu = nullptr;
    // Opens a chart from 最近打开; one that is gone is taken off the list.
    void OpenRecent(const QString& path);

    // The autosave of this window's chart (a recovery file while it is
    // modified).
    TAutosave* Autosave() const { return AutosaveOps.get(); }
    // The status line's note, made when first needed: unsaved work cannot
    // be protected (and why), or the settings were not read.
    QLabel* SafetyNote = nullptr;
    // Under 开始 while the chart is empty: where to begin.
    QLabel* EmptyHint = nullptr;
    // Asked from outside to end (a shutdown, a closed terminal): keeps the
    // unsaved chart as a recovery, remembers the window and ends the program
    // without asking.
    void EndOnRequest();
    // Offers the recoveries that programs which ended without saving left
    // behind, newest first, until one is restored; true when one was.
    bool OfferRecoveries();
    // Asks about one recovery: 0 restore, 1 discard, 2 keep it for later.
    // Tests put their own in.
    std::function<int(const TRecovery& recovery)> AskRecovery;
    // Errors the check found in the last compile.
    std::size_t CompileErrorCount() const;
    // Download's question before sending a listing with errors; tests put
    // their own in. True to send.
    std::function<bool(const QString& question)> ConfirmErrors;

    // The record scratch document; the document operations own the file,
    // snapshot and comparison documents.
    TSimpleXML SimpleXML1;

    // The program chain: the canvas's view of the document's program and
    // selection.
    TProgramChain* Chain() const { return ChainOps.get(); }

    // Save, load, the modified test and the document name.
    TDocument* Document() const { return DocumentOps.get(); }
    // Name of the open chart file; empty for a new chart.
    const QString& DocumentName() const;

    // The block dialogs and the download window, made by start-up in their
    // order after this window; the editing flow works with the dialogs.
    void SetDialogs(const TBlockDialogs& dialogs);
    TFormDownload* FormDownload = nullptr;

    // The file dialogs and the save question; tests put their own in.
    enum class TFileDialog { OpenDialog1, SaveDialog1, OpenDialog2, SaveDialog2, PictureDialog };
    std::function<QString(TFileDialog)> ChooseFile;
    // Returns QMessageBox::Yes, No or Cancel.
    std::function<int(const QString& question)> AskQuestion;
    // A warning box with OK, after a command that went through with a caveat.
    std::function<void(const QString& text)> ShowWarning;

    // Opens a chart, as Open does and as start-up does for a chart named on
    // the command line. Throws EFileError for a name that does not exist or
    // is not a .rer file; afterwards the chart shows its top.
    void OpenChart(const QString& path);

    // The save-changes prompt of New, Open and closing: false when the user
    // cancels, also by cancelling the file dialog of the save that "Yes" starts.
    bool AskToSave();

    // The About window; made on first use when start-up did not provide one.
    TFormAbout* FormAbout = nullptr;

    // 模拟运行 (程序 menu, toolbar): the simulation window, made on first
    // use, runs ListingForRun(); the row it runs is shown on the listing and
    // the chart, a runtime error as a mark on its block.
    QToolButton* SimulateButton = nullptr;
    QAction* SimulateAction = nullptr;
    TFormSimulate* FormSimulate = nullptr;
    void SimulateClick();
    // Breakpoints on blocks for the simulation window (F8, the margin left
    // of a block, 断点条件…, 运行到此处), held for the open chart.
    TBreakpointHandler* Breakpoints() const { return BreakpointOps.get(); }

    static constexpr int ChartStartWidth = 282;
    static constexpr int ChartMinWidth = 180;
    static constexpr int ListingMinWidth = 120;

public slots:
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void SpeedButton7Click();
    void SpeedButton8Click();
    void SpeedButton9Click();
    void SpeedButton10Click();
    // Palette item kind; items 7 and 8 never act.
    void NavBar1ItemClick(int kind);
    void FlowChart1DblClick();

signals:
    // A left double-click on the canvas; the clicked block, if any, is the
    // canvas's Selection.
    void ChartDoubleClicked();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    QString RunFileDialog(TFileDialog which);
    void FormDestroy();
    void CreateEditActions();
    void CreateMenus();
    QAction* NewAction(const QString& text, const QKeySequence& key, void (TForm1::*handler)(),
                       Qt::ShortcutContext context);
    QToolButton* MakeToolButton(const QString& name, const QString& icon, int left,
                                const QString& command);
    QToolButton* MakeSpeedButton(int number, int left, const QString& command);
    void FitSplitter();
    // The compile and listing, pictures and zoom, download and simulation:
    // each in its handler, made here with what it needs.
    void CreateHandlers();
    void SetUpSimulation(QMenu* programMenu);

    std::unique_ptr<TProgramChain> ChainOps;
    std::unique_ptr<TDocument> DocumentOps;
    std::unique_ptr<TChartBinding> Binding;
    std::unique_ptr<TChartActions> Actions;
    std::unique_ptr<TDocumentController> DocumentFiles;
    std::unique_ptr<TBlockEditor> Editor;
    std::unique_ptr<TListingController> ListingOps;
    std::unique_ptr<TPictureHandler> PictureOps;
    std::unique_ptr<TDownloadHandler> DownloadOps;
    std::unique_ptr<TSimulationHandler> SimulationOps;
    std::unique_ptr<TBreakpointHandler> BreakpointOps;
    std::unique_ptr<THelpHandler> HelpOps;
    std::unique_ptr<TAutosave> AutosaveOps;
    TBlockDialogs Dialogs;
    // What the listing pane is given when the window grows; the user's own
    // choice once the splitter has been dragged.
    int ListingWidth = 300;
    std::unique_ptr<QSettings> SettingsStore;
    // Why the settings were not read, empty when they were.
    QString SettingsProblem;
    void ShowSafetyNote();
};
