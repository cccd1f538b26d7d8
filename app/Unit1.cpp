/*
 * Builds the main window and hands nearly all of its work to handler objects. The constructor lays
 * out the toolbar strip, the block palette, and a splitter with the chart and listing, plus a
 * problems dock. FormCreate and CreateHandlers then make the chain, document, binding, listing,
 * picture, download, simulation, breakpoint, help, autosave and document-file handlers, in the
 * order their references need. Most slots and toolbar clicks only forward to those handlers.
 * Dialogs and questions go through the std::function members ChooseFile, AskQuestion, ShowWarning,
 * AskRecovery and ConfirmErrors, which the callbacks read only when called. FormDestroy resets the
 * handlers so that each goes before the objects it holds references to.
 */
#include "app/Unit1.h"

#include "app/BreakpointHandler.h"
#include "app/DocumentController.h"
#include "app/DownloadHandler.h"
#include "chart/ChartExport.h"
#include "app/EndRequest.h"
#include "app/HelpHandler.h"
#include "app/ListingController.h"
#include "app/ListingLink.h"
#include "app/PictureHandler.h"
#include "app/ProblemsPanel.h"
#include "app/SimulationHandler.h"
#include "app/WindowPlacement.h"

#include "app/Application.h"
#include "app/frmAbout.h"
#include "blocks/dialogs/frmVOICEX.h"
#include "app/ChartActions.h"
#include "app/ChartBinding.h"
#include "blocks/editing/BlockEditor.h"
#include "document/Autosave.h"
#include "document/TDocument.h"
#include "files/ProgramSettings.h"

#include <QAction>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QMenuBar>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Settings key for the chain's explained look, read and written by the Explain action in
// CreateMenus; when absent it defaults to on.
const QString ExplainedSetting = u"chart/explained"_s;

// Settings key for the chart's zoom: SaveWindowState writes it, and RestoreWindowState reads it
// back with 100 as the default.
const QString ZoomSetting = u"chart/zoom"_s;

// Rendered for the screen's pixel ratio: sharp at 2 as at 1.
QPixmap RenderSvg(const QString& path, QSize size) {
    return RenderSvgIcon(path, size, qGuiApp->devicePixelRatio());
}

} // namespace

// The layout runs top to bottom: the toolbar strip at a fixed 37 pixels, then a row of the palette
// and the chart/listing splitter, with the problems dock below it. FormCreate runs last because
// the handlers it makes are given these widgets.
TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setGeometry(106, 80, 618, 463);
    QFont windowFont(u"MS Sans Serif"_s);
    windowFont.setPixelSize(11);
    setFont(windowFont);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    Panel1 = new TToolPanel(central);
    Panel1->setFixedHeight(37);
    // Buttons are 32 wide, so a left edge that equals the previous one plus 32 joins that group.
    // Here 2, 34, 66 and 98 form one group, and 138 leaves an 8 pixel gap and starts the next. The
    // 48 pixel gaps before 250 and 362 are what TToolPanel gives up first in a narrow window.
    SpeedButton1 = MakeSpeedButton(1, 2, u"新建"_s);
    SpeedButton2 = MakeSpeedButton(2, 34, u"打开"_s);
    SpeedButton3 = MakeSpeedButton(3, 66, u"保存"_s);
    SpeedButton4 = MakeSpeedButton(4, 98, u"另存为"_s);
    SpeedButton5 = MakeSpeedButton(5, 138, u"退出"_s);
    SpeedButton8 = MakeSpeedButton(8, 170, u"关于"_s);
    UndoButton = MakeToolButton(u"UndoButton"_s, u":/icons/toolbar/Undo.svg"_s, 250, u"撤销"_s);
    RedoButton = MakeToolButton(u"RedoButton"_s, u":/icons/toolbar/Redo.svg"_s, 282, u"重做"_s);
    SpeedButton7 = MakeSpeedButton(7, 362, u"编译"_s);
    SpeedButton6 = MakeSpeedButton(6, 394, u"下载"_s);
    SpeedButton10 = MakeSpeedButton(10, 474, u"导入清单"_s);
    SpeedButton9 = MakeSpeedButton(9, 506, u"导出清单"_s);
    // The File and Help menu actions made in CreateMenus call the same SpeedButtonNClick slots.
    connect(SpeedButton1, &QToolButton::clicked, this, Guarded([this] { SpeedButton1Click(); }));
    connect(SpeedButton2, &QToolButton::clicked, this, Guarded([this] { SpeedButton2Click(); }));
    connect(SpeedButton3, &QToolButton::clicked, this, Guarded([this] { SpeedButton3Click(); }));
    connect(SpeedButton4, &QToolButton::clicked, this, Guarded([this] { SpeedButton4Click(); }));
    connect(SpeedButton5, &QToolButton::clicked, this, Guarded([this] { SpeedButton5Click(); }));
    connect(SpeedButton6, &QToolButton::clicked, this, Guarded([this] { SpeedButton6Click(); }));
    connect(SpeedButton7, &QToolButton::clicked, this, Guarded([this] { SpeedButton7Click(); }));
    connect(SpeedButton8, &QToolButton::clicked, this, Guarded([this] { SpeedButton8Click(); }));
    connect(SpeedButton9, &QToolButton::clicked, this, Guarded([this] { SpeedButton9Click(); }));
    connect(SpeedButton10, &QToolButton::clicked, this, Guarded([this] { SpeedButton10Click(); }));
    column->addWidget(Panel1);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The block palette; its ItemClicked is connected below so that a click inserts that kind of
    // block at the chart's selection.
    NavBar1 = new TNavBar(central);
    row->addWidget(NavBar1);

    Splitter1 = new QSplitter(Qt::Horizontal, central);
    Splitter1->setHandleWidth(5);
    Splitter1->setChildrenCollapsible(false);
    FlowChart1 = new TFlowChart(Splitter1);
    FlowChart1->SetColor(clSkyBlue);
    SetChartPictures(*FlowChart1);
    FlowChart1->SetOptions(fcoCanDrag | fcoCanSelect);
    // A double click goes through FlowChart1DblClick, which the Edit action of the chart actions
    // also calls.
    FlowChart1->OnDblClick = Guarded([this](TCustomFlowChart*) { FlowChart1DblClick(); });
    auto* listingColumn = new QWidget(Splitter1);
    auto* listingLayout = new QVBoxLayout(listingColumn);
    listingLayout->setContentsMargins(0, 0, 0, 0);
    listingLayout->setSpacing(0);
    // A wrapping note above the listing, handed to the listing controller as its Note view.
    ListingNote = new QLabel(listingColumn);
    ListingNote->setObjectName(u"ListingNote"_s);
    ListingNote->setStyleSheet(u"color: #606060; padding: 2px 4px;"_s);
    ListingNote->setWordWrap(true);
    listingLayout->addWidget(ListingNote);
    Memo1 = new QPlainTextEdit(listingColumn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control: a tab typed by mistake would turn
    // the compiled listing into a hand-edited one.
    Memo1->setTabChangesFocus(true);
    // Stretch 1 lets the listing take the column's height under the note.
    listingLayout->addWidget(Memo1, 1);
    Splitter1->addWidget(FlowChart1);
    Splitter1->addWidget(listingColumn);
    FlowChart1->setMinimumWidth(ChartMinWidth);
    listingColumn->setMinimumWidth(ListingMinWidth);
    // A wider window widens the chart; the listing keeps its width.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    // Only a starting split: the listing gets what remains of the 618 starting window width after
    // 145, the chart's starting width and the 5 pixel handle. FitSplitter recomputes the split on
    // every resize of the splitter.
    Splitter1->setSizes({ChartStartWidth, 618 - 145 - ChartStartWidth - 5});
    // The filter on the splitter refits the split on each resize; the filters on the chart and its
    // viewport catch plain Tab.
    Splitter1->installEventFilter(this);
    FlowChart1->installEventFilter(this);
    FlowChart1->viewport()->installEventFilter(this);
    // Only the width the user drags the listing to is remembered. FitSplitter grows the listing
    // back toward it, and SaveWindowState stores it.
    connect(Splitter1, &QSplitter::splitterMoved, this,
            [this] { ListingWidth = Memo1->width(); });
    row->addWidget(Splitter1, 1);
    column->addLayout(row, 1);
    setCentralWidget(central);
    setMinimumSize(480, 360);

    ProblemsDock = new QDockWidget(u"问题"_s, this);
    ProblemsDock->setObjectName(u"ProblemsDock"_s);
    // Movable and floatable, but without DockWidgetClosable, so the dock has no close button.
    ProblemsDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    ProblemsList = new TProblemsPanel(ProblemsDock);
    ProblemsList->setMinimumHeight(60);
    ProblemsDock->setWidget(ProblemsList);
    addDockWidget(Qt::BottomDockWidgetArea, ProblemsDock);
    ProblemsDock->hide();

    connect(NavBar1, &TNavBar::ItemClicked, this,
            Guarded([this](int kind) { NavBar1ItemClick(kind); }));
    // Needs every widget above, since FlowChart1, Memo1, ListingNote and the problems views are
    // handed to the handlers it makes.
    FormCreate();
    // The keys start on the chart: arrows walk the chain, Delete deletes.
    FlowChart1->setFocus(Qt::OtherFocusReason);
}

// The handlers are reset in FormDestroy while the chart and the other child widgets still exist;
// the QMainWindow base deletes those afterwards.
TForm1::~TForm1() {
    FormDestroy();
}

// Object name and picture follow the number, so number 7 gives SpeedButton7 with SpeedButton7.svg.
QToolButton* TForm1::MakeSpeedButton(int number, int left, const QString& command) {
    return MakeToolButton(u"SpeedButton%1"_s.arg(number),
                          u":/icons/toolbar/SpeedButton%1.svg"_s.arg(number), left, command);
}

// The size must be set before AddButton, which records button->width() as the entry's width. The
// position set here is replaced when the strip's Arrange moves the button to its computed x and
// ButtonTop. With no focus policy, Tab never stops on the toolbar.
QToolButton* TForm1::MakeToolButton(const QString& name, const QString& icon, int left,
                                    const QString& command) {
    auto* button = new QToolButton(Panel1);
    button->setObjectName(name);
    button->setGeometry(left, 2, 32, 32);
    // The pictures alone do not say what a button does.
    button->setToolTip(command);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(32, 32));
    // Rendered once, at the pixel ratio the application has when the button is made.
    button->setIcon(QIcon(RenderSvg(icon, QSize(32, 32))));
    button->setStyleSheet(u"QToolButton { border: 1px solid transparent; padding: 0px; }"
                          " QToolButton:hover { border: 1px solid palette(mid); }"
                          " QToolButton:pressed { border: 1px solid palette(dark); }"_s);
    Panel1->AddButton(button, left);
    return button;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // The resize is not consumed: the splitter still handles it after FitSplitter has set the
    // sizes.
    if (watched == Splitter1 && event->type() == QEvent::Resize)
        FitSplitter();
    // Tab from the chart goes to the palette beside it, as the empty
    // chart's hint says, not past it to the listing.
    if ((watched == FlowChart1 || watched == FlowChart1->viewport()) &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
            // ShortcutOverride is claimed as well, so no shortcut can take plain Tab. Only the
            // KeyPress moves the focus, so each press focuses the palette's first item once.
            if (event->type() == QEvent::KeyPress)
                NavBar1->FocusFirstItem();
            event->accept();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::FitSplitter() {
    // Runs before the splitter hands out its new width: the listing grows to
    // the width it wants once the chart has its starting width, and the
    // chart takes everything beyond that.
    const int total = Splitter1->width() - Splitter1->handleWidth();
    // A splitter with no width yet has nothing to share, so its sizes are left alone.
    if (total <= 0)
        return;
    // The max keeps the upper bound from falling below the lower one, as std::clamp requires.
    // Example: with total 700 and ListingWidth 200, the listing gets 700 − ChartStartWidth, but no
    // more than 200 and no less than ListingMinWidth. That holds even when the chart must then go
    // below its starting width.
    const int listing = std::clamp(total - ChartStartWidth, ListingMinWidth,
                                   std::max(ListingMinWidth, ListingWidth));
    Splitter1->setSizes({total - listing, listing});
}

void TForm1::FormCreate() {
    // From here on, relative paths resolve against the program's folder, whatever folder it was
    // started from.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    // ShowSafetyNote below puts any text left in SettingsProblem into the status bar rather than
    // stopping the start.
    SettingsStore = OpenProgramSettings(&SettingsProblem);
    setWindowTitle(ApplicationTitle());
    Memo1->clear();
    ChainOps = std::make_unique<TProgramChain>(FlowChart1, &SimpleXML1);
    // Block captions on the chart come from the palette's item captions for the same kind.
    ChainOps->SetCaptionSource([this](int kind) { return NavBar1->ItemCaption(kind); });
    ChainOps->BuildInitialChain();
    DocumentOps = std::make_unique<TDocument>(SimpleXML1);
    // The binding takes both document and chain by reference, so it is made after them and reset
    // before them.
    Binding = std::make_unique<TChartBinding>(*DocumentOps, *ChainOps);
    ShowDocumentIn(*DocumentOps, this, Memo1);
    CreateHandlers();
    AutosaveOps = std::make_unique<TAutosave>(*DocumentOps, TAutosave::RecoveryFolder());
    // Each change to the autosave problem reruns ShowSafetyNote, which shows, updates or hides the
    // note.
    connect(AutosaveOps.get(), &TAutosave::ProblemChanged, this, &TForm1::ShowSafetyNote);
    // The callbacks look up the dialogs and questions when they run: tests
    // put their own in after the window is made.
    TDocumentController::TAsk ask;
    ask.ChooseChart = [this](bool save) {
        return ChooseFile(save ? TFileDialog::SaveDialog1 : TFileDialog::OpenDialog1);
    };
    ask.ChooseListing = [this] { return ChooseFile(TFileDialog::OpenDialog2); };
    ask.AskQuestion = [this](const QString& question) { return AskQuestion(question); };
    // An empty ShowWarning drops the warning instead of throwing std::bad_function_call.
    ask.ShowWarning = [this](const QString& text) {
        if (ShowWarning)
            ShowWarning(text);
    };
    ask.AskRecovery = [this](const TRecovery& recovery) { return AskRecovery(recovery); };
    ask.ShowChartTop = [this] {
        FlowChart1->verticalScrollBar()->setValue(0);
        FlowChart1->horizontalScrollBar()->setValue(0);
        FlowChart1->setFocus(Qt::OtherFocusReason);
    };
    DocumentFiles = std::make_unique<TDocumentController>(this, *DocumentOps, *AutosaveOps,
                                                          Settings(), std::move(ask));
    // Also called once now, so a settings problem shows even before autosave signals any change.
    ShowSafetyNote();
    connect(&TEndRequests::Instance(), &TEndRequests::Requested, this,
            [this](TEndReason) { EndOnRequest(); });
    // A selection made on the chart goes into the document first, and only then is the listing
    // told to show the selection.
    FlowChart1->OnSelectionChanged = [this](TFcCanvas*) {
        Binding->TakeViewSelection();
        Listing()->ShowSelection();
    };
    // An empty chart says where to begin, under 开始.
    EmptyHint = new QLabel(u"从左边的模块栏点一个模块（比如“直行”），它就接在“开始”下面；"
                           u"也可以把模块拖到小方块上。用键盘时按 Tab 走到模块栏，"
                           u"用上下键选，按回车放进来。"_s,
                           FlowChart1->viewport());
    EmptyHint->setObjectName(u"EmptyHint"_s);
    EmptyHint->setWordWrap(true);
    EmptyHint->setStyleSheet(u"color: #2f4f6f; font-size: 14px;"_s);
    EmptyHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    EmptyHint->setGeometry(20, 190, 250, 120);
    // Clicks pass through the hint to the chart beneath it.
    EmptyHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    // After every program change, the hint is visible exactly while the program is empty.
    DocumentOps->Program().AddListener(
        [this](const TProgramChange&) { EmptyHint->setVisible(DocumentOps->Program().Empty()); });
    CreateEditActions();
    // These defaults are assigned after the handlers and actions that use them. That works because
    // each callback reads the member only when it runs.
    ChooseFile = [this](TFileDialog which) { return RunFileDialog(which); };
    // Returns the QMessageBox::StandardButton as an int, so callers compare it with Yes, No or
    // Cancel.
    AskQuestion = [this](const QString& question) {
        return int(QMessageBox::warning(this, ApplicationTitle(), question,
                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
    };
    ShowWarning = [this](const QString& text) {
        QMessageBox::warning(this, ApplicationTitle(), text, QMessageBox::Ok);
    };
    // Returns 0 to restore, 1 to discard and 2 to decide later. Escape counts as later, since that
    // is the escape button.
    AskRecovery = [this](const TRecovery& recovery) {
        QMessageBox box(QMessageBox::Question, ApplicationTitle(), u"恢复未保存的流程图？"_s,
                        QMessageBox::NoButton, this);
        const QString name = recovery.OriginalName.isEmpty()
                                 ? u"一个没有保存过的流程图"_s
                                 : u"“%1”"_s.arg(QDir::toNativeSeparators(recovery.OriginalName));
        const QString ended = recovery.Host.isEmpty()
                                  ? u"程序上次没有正常结束。"_s
                                  : u"计算机“%1”上的程序没有正常结束。"_s.arg(recovery.Host);
        box.setInformativeText(u"%1%2有未保存的修改，自动保存于 %3。"_s.arg(
            ended, name, recovery.Saved.toString(u"yyyy-MM-dd HH:mm"_s)));
        QPushButton* restore = box.addButton(u"恢复"_s, QMessageBox::AcceptRole);
        QPushButton* discard = box.addButton(u"丢弃"_s, QMessageBox::DestructiveRole);
        QPushButton* later = box.addButton(u"以后再说"_s, QMessageBox::RejectRole);
        box.setDefaultButton(restore);
        box.setEscapeButton(later);
        box.exec();
        return box.clickedButton() == restore ? 0 : box.clickedButton() == discard ? 1 : 2;
    };
    // No is the default button, so only an explicit Yes returns true.
    ConfirmErrors = [this](const QString& question) {
        return QMessageBox::warning(this, ApplicationTitle(), question,
                                    QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::No) == QMessageBox::Yes;
    };
}

void TForm1::FormDestroy() {
    // The chain's elements delete their objects from the canvas, so the
    // chain goes before the canvas does.
    Editor.reset();
    BreakpointOps.reset();
    Actions.reset();
    // The selection callback uses Binding and the listing, which are reset below.
    FlowChart1->OnSelectionChanged = nullptr;
    // Ending as it should: nothing to recover.
    if (AutosaveOps)
        AutosaveOps->Discard();
    // DocumentFiles holds AutosaveOps and the document, so it goes first. The listing goes only
    // after the download, simulation and breakpoint handlers that hold it.
    DocumentFiles.reset();
    AutosaveOps.reset();
    HelpOps.reset();
    SimulationOps.reset();
    DownloadOps.reset();
    PictureOps.reset();
    ListingOps.reset();
    Binding.reset();
    // The document goes before the chain. The chain goes last, while FlowChart1 still exists.
    DocumentOps.reset();
    ChainOps.reset();
}

// The listing handler comes first because download, simulation and breakpoints take it by
// reference. Simulation comes before breakpoints for the same reason. The help handler's questions
// are routed back through this window.
void TForm1::CreateHandlers() {
    TListingController::TViews views;
    views.Window = this;
    views.Pane = Memo1;
    views.Chart = FlowChart1;
    views.Note = ListingNote;
    views.Problems = ProblemsList;
    views.ProblemsDock = ProblemsDock;
    // The callbacks look up ChooseFile and the questions when they run:
    // tests put their own in after the window is made.
    ListingOps = std::make_unique<TListingController>(
        views, *DocumentOps, *ChainOps, SimpleXML1, [this](bool save) {
            return ChooseFile(save ? TFileDialog::SaveDialog2 : TFileDialog::OpenDialog2);
        });
    PictureOps = std::make_unique<TPictureHandler>(
        this, FlowChart1, *ChainOps, SimpleXML1, Settings(), [this] { return DocumentName(); },
        [this] { return ChooseFile(TFileDialog::PictureDialog); });
    DownloadOps = std::make_unique<TDownloadHandler>(
        this, *ListingOps, FormDownload, [this](const QString& question) { return ConfirmErrors(question); });
    SimulationOps = std::make_unique<TSimulationHandler>(
        this, *ListingOps, *ChainOps, FormSimulate, [this](int n) {
            // Until SetDialogs supplies the voice dialog, a speech block's phrase is shown as its
            // bare number.
            return Dialogs.FormVOICEX ? Dialogs.FormVOICEX->PhraseOrNumber(n) : QString::number(n);
        });
    // Kept as members so that the menus and slots of this window reach these actions directly.
    ExportPictureAction = PictureOps->ExportPictureAction;
    PrintPreviewAction = PictureOps->PrintPreviewAction;
    PrintAction = PictureOps->PrintAction;
    PngTwiceAction = PictureOps->PngTwiceAction;
    WithListingAction = PictureOps->WithListingAction;
    ZoomInAction = PictureOps->ZoomInAction;
    ZoomOutAction = PictureOps->ZoomOutAction;
    ZoomResetAction = PictureOps->ZoomResetAction;
    ZoomShownAction = PictureOps->ZoomShownAction;
    SimulateAction = SimulationOps->SimulateAction;
    BreakpointOps = std::make_unique<TBreakpointHandler>(FlowChart1, *ChainOps, *DocumentOps,
                                                         *ListingOps, *SimulationOps, SimpleXML1);
    // Status messages stay for 8000 ms, that is, 8 seconds.
    BreakpointOps->ShowStatus = [this](const QString& text) { statusBar()->showMessage(text, 8000); };
    THelpHandler::TAsk help;
    help.AskToSave = [this] { return AskToSave(); };
    help.ShowChartTop = [this] {
        FlowChart1->verticalScrollBar()->setValue(0);
        FlowChart1->horizontalScrollBar()->setValue(0);
        FlowChart1->setFocus(Qt::OtherFocusReason);
    };
    help.ShowWarning = [this](const QString& text) {
        if (ShowWarning)
            ShowWarning(text);
    };
    HelpOps = std::make_unique<THelpHandler>(this, *DocumentOps, std::move(help));
    // Their keys work anywhere in the window.
    addActions({ListingOps->CompileAction, ListingOps->ImportAction, ListingOps->ExportAction,
                ExportPictureAction, PrintPreviewAction, PrintAction, ZoomInAction, ZoomOutAction,
                ZoomResetAction, DownloadOps->DownloadAction, SimulateAction,
                HelpOps->GuideAction});
}

// The listing controller's link at the time of the call; the selection callback asks for it on
// every chart selection.
TListingLink* TForm1::Listing() const {
    return ListingOps->Link();
}

std::size_t TForm1::CompileErrorCount() const {
    return ListingOps->ErrorCount();
}

const QString& TForm1::DocumentName() const {
    return DocumentOps->DocumentName();
}

// An empty key leaves the action without a shortcut. The handler is a member slot called through
// the pointer, and every call goes through Guarded.
QAction* TForm1::NewAction(const QString& text, const QKeySequence& key,
                           void (TForm1::*handler)(), Qt::ShortcutContext context) {
    auto* action = new QAction(text, this);
    if (!key.isEmpty())
        action->setShortcut(key);
    action->setShortcutContext(context);
    connect(action, &QAction::triggered, this, Guarded([this, handler] { (this->*handler)(); }));
    // Chart edits answer their keys only while the chart has the focus, so
    // the listing pane keeps its own copy, paste and cursor keys.
    if (context == Qt::WidgetWithChildrenShortcut)
        FlowChart1->addAction(action);
    else
        addAction(action);
    return action;
}

// Needs CreateHandlers to have run first, because the context menu and CreateMenus use
// BreakpointOps, PictureOps, ListingOps and the others. The Edit action reaches the editor through
// FlowChart1DblClick, the same path a double click takes.
void TForm1::CreateEditActions() {
    Actions = std::make_unique<TChartActions>(this, FlowChart1, *ChainOps, *DocumentOps, *Binding,
                                              SimpleXML1, [this] { FlowChart1DblClick(); });
    UndoAction = Actions->UndoAction;
    RedoAction = Actions->RedoAction;
    CutAction = Actions->CutAction;
    CopyAction = Actions->CopyAction;
    PasteAction = Actions->PasteAction;
    DuplicateAction = Actions->DuplicateAction;
    DeleteAction = Actions->DeleteAction;
    MoveUpAction = Actions->MoveUpAction;
    MoveDownAction = Actions->MoveDownAction;
    EditAction = Actions->EditAction;
    // Window-wide, so 复制为图片 works from the menus whatever has the focus.
    CopyPictureAction = NewAction(u"复制为图片"_s, {}, &TForm1::CopyPicture, Qt::WindowShortcut);

    // The toolbar's buttons do what the actions do and say it.
    const auto follow = [this](QToolButton* button, QAction* action, const QString& key) {
        connect(button, &QToolButton::clicked, action, &QAction::trigger);
        // Runs now and on every change of the action, so the button's enabled state and tool tip
        // follow it. For example, an action with the text Undo gives the tool tip "Undo (Ctrl+Z)".
        const auto update = [button, action, key] {
            button->setEnabled(action->isEnabled());
            button->setToolTip(u"%1 (%2)"_s.arg(action->text(), key));
        };
        connect(action, &QAction::changed, button, update);
        update();
    };
    follow(UndoButton, UndoAction, u"Ctrl+Z"_s);
    follow(RedoButton, RedoAction, u"Ctrl+Y"_s);

    // The menu is built again on each right click at the point the chart passes, and exec blocks
    // until it closes.
    FlowChart1->OnContextMenu = [this](TCustomFlowChart*, TFcItem*, QPoint at) {
        QMenu menu(this);
        menu.addActions({CutAction, CopyAction, PasteAction, DuplicateAction, DeleteAction});
        menu.addSeparator();
        menu.addActions({MoveUpAction, MoveDownAction, EditAction});
        menu.addSeparator();
        menu.addActions({BreakpointOps->ToggleAction, BreakpointOps->ConditionAction,
                         BreakpointOps->RunToHereAction});
        menu.addSeparator();
        menu.addAction(CopyPictureAction);
        menu.exec(at);
    };
    // Menus come last, since they use the edit actions made above.
    CreateMenus();
}

void TForm1::MoveBlocksToSpot(std::size_t first, std::size_t count, std::size_t spot) {
    Actions->MoveToSpot(first, count, spot);
}

// An action placed in several menus, and in the chart's context menu, is still one QAction.
// Enabling or disabling it changes every place it appears.
void TForm1::CreateMenus() {
    constexpr Qt::ShortcutContext window = Qt::WindowShortcut;
    QMenu* file = menuBar()->addMenu(u"文件(&F)"_s);
    file->addAction(NewAction(u"新建"_s, QKeySequence::New, &TForm1::SpeedButton1Click, window));
    file->addAction(NewAction(u"打开…"_s, QKeySequence::Open, &TForm1::SpeedButton2Click, window));
    file->addAction(NewAction(u"保存"_s, QKeySequence::Save, &TForm1::SpeedButton3Click, window));
    file->addAction(NewAction(u"另存为…"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                              &TForm1::SpeedButton4Click, window));
    file->addAction(DocumentFiles->FromListingAction);
    RecentMenu = file->addMenu(u"最近打开"_s);
    // The recent list is refilled each time the menu is about to open.
    connect(RecentMenu, &QMenu::aboutToShow, this,
            [this] { DocumentFiles->FillRecentMenu(RecentMenu); });
    file->addSeparator();
    file->addActions({ListingOps->ImportAction, ListingOps->ExportAction});
    file->addSeparator();
    file->addActions({ExportPictureAction, PrintPreviewAction, PrintAction});
    QMenu* pictureOptions = file->addMenu(u"图片和打印选项"_s);
    pictureOptions->addActions(
        {PngTwiceAction, WithListingAction, PictureOps->PageBackgroundAction});
    file->addSeparator();
    file->addAction(NewAction(u"退出"_s, QKeySequence(Qt::CTRL | Qt::Key_Q),
                              &TForm1::SpeedButton5Click, window));
    QMenu* edit = menuBar()->addMenu(u"编辑(&E)"_s);
    edit->addActions({UndoAction, RedoAction});
    edit->addSeparator();
    edit->addActions({CutAction, CopyAction, PasteAction, DuplicateAction, DeleteAction});
    edit->addSeparator();
    edit->addActions({MoveUpAction, MoveDownAction, EditAction});
    edit->addSeparator();
    edit->addAction(CopyPictureAction);
    QMenu* view = menuBar()->addMenu(u"视图(&V)"_s);
    view->addActions({ZoomInAction, ZoomOutAction, ZoomResetAction});
    view->addSeparator();
    view->addAction(ZoomShownAction);
    QMenu* program = menuBar()->addMenu(u"程序(&P)"_s);
    program->addActions({ListingOps->CompileAction, DownloadOps->DownloadAction});
    program->addSeparator();
    // The chain's explained look (parameters under the captions, loop bodies
    // indented), on unless the user turned it off.
    ExplainAction = program->addAction(u"显示参数和循环缩进"_s);
    ExplainAction->setCheckable(true);
    // The saved value is applied before toggled is connected, so loading it at start writes
    // nothing back to the settings.
    ExplainAction->setChecked(Settings().value(ExplainedSetting, true).toBool());
    ChainOps->SetExplained(ExplainAction->isChecked());
    connect(ExplainAction, &QAction::toggled, this, [this](bool on) {
        ChainOps->SetExplained(on);
        Settings().setValue(ExplainedSetting, on);
    });
    // Adds the simulation and breakpoint entries, plus the toolbar's simulate button.
    SetUpSimulation(program);
    QMenu* help = menuBar()->addMenu(u"帮助(&H)"_s);
    help->addAction(HelpOps->GuideAction);
    help->addMenu(HelpOps->ExamplesMenu);
    help->addSeparator();
    help->addAction(NewAction(u"关于…"_s, {}, &TForm1::SpeedButton8Click, window));
}

// Called after the window is made. The phrase source reads the voice dialog's phrases anew on
// every call, so later edits to the phrases reach the chain.
void TForm1::SetDialogs(const TBlockDialogs& dialogs) {
    Dialogs = dialogs;
    Editor = std::make_unique<TBlockEditor>(*DocumentOps, SimpleXML1, Dialogs);
    if (TFormVOICEX* voice = Dialogs.FormVOICEX) {
        ChainOps->SetPhraseSource([voice] {
            QStringList phrases;
            for (int i = 0; i < voice->PhraseCount(); ++i)
                phrases << voice->Phrase(i);
            return phrases;
        });
    }
}

// Picture dialogs go to the picture handler. The others go to the document controller, which
// learns whether this is a chart or a listing dialog and whether it opens or saves. For example,
// SaveDialog2 gives chart false and save true.
QString TForm1::RunFileDialog(TFileDialog which) {
    if (which == TFileDialog::PictureDialog)
        return PictureOps->RunPictureDialog(DocumentFiles->Folder);
    const bool chart = which == TFileDialog::OpenDialog1 || which == TFileDialog::SaveDialog1;
    const bool save = which == TFileDialog::SaveDialog1 || which == TFileDialog::SaveDialog2;
    return DocumentFiles->RunFileDialog(chart, save, ListingOps->Folder);
}

bool TForm1::AskToSave() {
    return DocumentFiles->AskToSave();
}

void TForm1::SpeedButton1Click() {
    DocumentFiles->New();
}

void TForm1::SpeedButton2Click() {
    DocumentFiles->Open();
}

void TForm1::OpenChart(const QString& path) {
    DocumentFiles->OpenChart(path);
}

void TForm1::SpeedButton3Click() {
    DocumentFiles->Save();
}

void TForm1::SpeedButton4Click() {
    DocumentFiles->SaveAs();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Unsaved changes are offered for saving before the program ends; a save
    // that fails keeps the window open, so nothing is lost.
    try {
        if (!AskToSave()) {
            event->ignore();
            return;
        }
    } catch (const std::exception& e) {
        event->ignore();
        TApplication::ShowException(ExceptionMessageText(e));
        return;
    }
    event->accept();
    // Only a close that is really accepted discards the recovery copy and stores the window's
    // state.
    AutosaveOps->Discard();
    SaveWindowState();
}

void TForm1::EndOnRequest() {
    // Nothing here may stop the ending: no box could be answered.
    try {
        // Keep rather than Discard, so unsaved changes stay available for recovery at the next
        // start.
        AutosaveOps->Keep();
        SaveWindowState();
    } catch (...) {
    }
    // Every event loop ends, those of open dialogs and boxes included. A
    // request that comes before the main loop runs (while the recovery
    // question of the start has a loop of its own) would end only that
    // loop, so the main loop is told again until it has ended.
    auto* again = new QTimer(qApp);
    // The timer belongs to the application and fires every 50 ms, so it keeps calling exit after
    // this window is gone, until the main loop has ended.
    connect(again, &QTimer::timeout, qApp, [] { QCoreApplication::exit(0); });
    again->start(50);
    QCoreApplication::exit(0);
}

// Written by closeEvent and EndOnRequest and read back by RestoreWindowState; sync writes the
// values out now.
void TForm1::SaveWindowState() {
    Settings().setValue(u"window/geometry"_s, saveGeometry());
    Settings().setValue(u"window/state"_s, saveState());
    Settings().setValue(u"window/listingWidth"_s, ListingWidth);
    Settings().setValue(ZoomSetting, FlowChart1->Zoom());
    Settings().sync();
}

// Each piece is restored only if it was saved. The stored listing width is raised to at least
// ListingMinWidth before the split is refitted. Folders default to empty strings and the zoom to
// 100.
void TForm1::RestoreWindowState() {
    QSettings& settings = Settings();
    if (settings.contains(u"window/geometry"_s)) {
        restoreGeometry(settings.value(u"window/geometry"_s).toByteArray());
    } else if (const QScreen* shown = screen()) {
        // The first start: the screen's room, with space beside for the
        // simulation.
        // Never smaller than the window has always been.
        const QRect frame = FirstMainWindowFrame(shown->availableGeometry(), size());
        move(frame.topLeft());
        resize(frame.size());
    }
    if (settings.contains(u"window/state"_s))
        restoreState(settings.value(u"window/state"_s).toByteArray());
    if (settings.contains(u"window/listingWidth"_s)) {
        // Example: a stored width below ListingMinWidth becomes ListingMinWidth, so FitSplitter
        // never aims for a listing narrower than its minimum.
        ListingWidth = std::max(ListingMinWidth, settings.value(u"window/listingWidth"_s).toInt());
        FitSplitter();
    }
    DocumentFiles->Folder = settings.value(u"folders/chart"_s).toString();
    ListingOps->Folder = settings.value(u"folders/listing"_s).toString();
    PictureOps->Folder = settings.value(u"folders/picture"_s).toString();
    FlowChart1->SetZoom(settings.value(ZoomSetting, 100).toInt());
}

void TForm1::OpenRecent(const QString& path) {
    DocumentFiles->OpenRecent(path);
}

// Joins the autosave problem and the settings problem into a single status bar note, created the
// first time one is needed. With neither problem, a note that already exists is hidden.
void TForm1::ShowSafetyNote() {
    QStringList lines;
    if (AutosaveOps && !AutosaveOps->Problem().isEmpty())
        lines << u"未保存的修改无法自动保护，请及时保存：%1。"_s.arg(AutosaveOps->Problem());
    if (!SettingsProblem.isEmpty())
        lines << SettingsProblem + u"。"_s;
    if (lines.isEmpty()) {
        if (SafetyNote)
            SafetyNote->hide();
        return;
    }
    if (!SafetyNote) {
        SafetyNote = new QLabel(this);
        SafetyNote->setObjectName(u"SafetyNote"_s);
        SafetyNote->setStyleSheet(u"color: #a03000; padding: 1px 4px;"_s);
        SafetyNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // One line whatever its length: the tool tip holds all of it.
        SafetyNote->setMinimumWidth(1);
        // Stretch 1 gives the note all the free width of the status bar.
        statusBar()->addWidget(SafetyNote, 1);
    }
    SafetyNote->setText(lines.join(u' '));
    SafetyNote->setToolTip(SafetyNote->text());
    SafetyNote->show();
}

bool TForm1::OfferRecoveries() {
    return DocumentFiles->OfferRecoveries();
}

// Exit goes through close(), so closeEvent still offers to save unsaved changes.
void TForm1::SpeedButton5Click() {
    close();
}

void TForm1::SpeedButton6Click() {
    DownloadOps->Download();
}

QString TForm1::ListingForRun() {
    return ListingOps->ListingForRun();
}

void TForm1::SpeedButton7Click() {
    ListingOps->Compile();
}

std::optional<TBlockId> TForm1::BlockOfListingRow(int row) const {
    return ListingOps->BlockOfRow(row);
}

void TForm1::SelectListingRow(int row) {
    ListingOps->SelectRow(row);
}

// Made on the first click and reused afterwards; exec shows it modally.
void TForm1::SpeedButton8Click() {
    if (FormAbout == nullptr)
        FormAbout = new TFormAbout(this);
    FormAbout->exec();
}

void TForm1::SpeedButton9Click() {
    ListingOps->ExportListing();
}

void TForm1::SpeedButton10Click() {
    ListingOps->ImportListing();
}

void TForm1::NavBar1ItemClick(int kind) {
    Actions->InsertAtSelection(kind);
    // The new block is selected; with the keys on the chart, Enter opens it.
    FlowChart1->setFocus(Qt::OtherFocusReason);
}

void TForm1::FlowChart1DblClick() {
    emit ChartDoubleClicked();
    // The click before it may not have reached the document yet.
    Binding->TakeViewSelection();
    // Editor is null until SetDialogs runs, and double clicks open nothing until then.
    if (Editor)
        Editor->FlowChart1DblClick();
}

void TForm1::SetUpSimulation(QMenu* programMenu) {
    programMenu->addAction(SimulateAction);
    programMenu->addActions({BreakpointOps->ToggleAction, BreakpointOps->ConditionAction,
                             BreakpointOps->RunToHereAction, BreakpointOps->ClearAllAction});
    // The left edge 426 touches the compile and download buttons at 362 and 394, so AddButton
    // sorts this button into their group.
    SimulateButton = MakeToolButton(u"SimulateButton"_s, u":/icons/toolbar/Simulate.svg"_s, 426,
                                    u"模拟运行"_s);
    connect(SimulateButton, &QToolButton::clicked, this, Guarded([this] { SimulateClick(); }));
}

void TForm1::SimulateClick() {
    SimulationOps->Simulate();
}

// This slot and the picture, print and zoom slots below only forward to the picture handler.
void TForm1::ExportPicture() {
    PictureOps->ExportPicture();
}

void TForm1::ExportPictureTo(const QString& path) {
    PictureOps->ExportPictureTo(path);
}

QString TForm1::PictureFileSuggestion() {
    return PictureOps->PictureFileSuggestion();
}

void TForm1::PrintPreview() {
    PictureOps->PrintPreview();
}

void TForm1::PrintChart() {
    PictureOps->PrintChart();
}

void TForm1::CopyPicture() {
    PictureOps->CopyPicture();
}

void TForm1::ZoomIn() {
    PictureOps->ZoomIn();
}

void TForm1::ZoomOut() {
    PictureOps->ZoomOut();
}

void TForm1::ZoomReset() {
    PictureOps->ZoomReset();
}
