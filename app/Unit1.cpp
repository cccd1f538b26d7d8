#include "app/Unit1.h"

#include "chart/ChartExport.h"
#include "app/EndRequest.h"
#include "app/ListingLink.h"
#include "app/ProblemsPanel.h"
#include "app/RecentFiles.h"
#include "app/WindowPlacement.h"

#include "app/Application.h"
#include "app/frmAbout.h"
#include "blocks/BlockCatalogue.h"
#include "blocks/dialogs/frmVOICEX.h"
#include "blocks/editing/BlockEditor.h"
#include "codegen/BuildListing.h"
#include "document/Autosave.h"
#include "document/BlockClipboard.h"
#include "document/ListingFile.h"
#include "document/TDocument.h"
#include "download/frmDownload.h"
#include "files/ProgramSettings.h"
#include "gbk/GbkText.h"
#include "simwindow/frmSimulate.h"

#include <QAction>
#include <QClipboard>
#include <QDrag>
#include <QMimeData>
#include <QGuiApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QLocale>
#include <QMenuBar>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString ExplainedSetting = u"chart/explained"_s;

const QString ZoomSetting = u"chart/zoom"_s;
const QString PictureTypeSetting = u"picture/type"_s;
const QString PngTwiceSetting = u"picture/pngTwice"_s;
const QString WithListingSetting = u"picture/withListing"_s;

// Rendered for the screen's pixel ratio: sharp at 2 as at 1.
QPixmap RenderSvg(const QString& path, QSize size) {
    return RenderSvgIcon(path, size, qGuiApp->devicePixelRatio());
}

} // namespace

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
    NavBar1 = new TNavBar(central);
    row->addWidget(NavBar1);

    Splitter1 = new QSplitter(Qt::Horizontal, central);
    Splitter1->setHandleWidth(5);
    Splitter1->setChildrenCollapsible(false);
    FlowChart1 = new TFlowChart(Splitter1);
    FlowChart1->SetColor(clSkyBlue);
    SetChartPictures(*FlowChart1);
    FlowChart1->SetOptions(fcoCanDrag | fcoCanSelect);
    FlowChart1->OnDblClick = Guarded([this](TCustomFlowChart*) { FlowChart1DblClick(); });
    auto* listingColumn = new QWidget(Splitter1);
    auto* listingLayout = new QVBoxLayout(listingColumn);
    listingLayout->setContentsMargins(0, 0, 0, 0);
    listingLayout->setSpacing(0);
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
    listingLayout->addWidget(Memo1, 1);
    Splitter1->addWidget(FlowChart1);
    Splitter1->addWidget(listingColumn);
    FlowChart1->setMinimumWidth(ChartMinWidth);
    listingColumn->setMinimumWidth(ListingMinWidth);
    // A wider window widens the chart; the listing keeps its width.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({ChartStartWidth, 618 - 145 - ChartStartWidth - 5});
    Splitter1->installEventFilter(this);
    connect(Splitter1, &QSplitter::splitterMoved, this,
            [this] { ListingWidth = Memo1->width(); });
    row->addWidget(Splitter1, 1);
    column->addLayout(row, 1);
    setCentralWidget(central);
    setMinimumSize(480, 360);

    ProblemsDock = new QDockWidget(u"问题"_s, this);
    ProblemsDock->setObjectName(u"ProblemsDock"_s);
    ProblemsDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    ProblemsList = new TProblemsPanel(ProblemsDock);
    ProblemsList->setMinimumHeight(60);
    ProblemsDock->setWidget(ProblemsList);
    addDockWidget(Qt::BottomDockWidgetArea, ProblemsDock);
    ProblemsDock->hide();
    connect(ProblemsList, &TProblemsPanel::ProblemChosen, this,
            Guarded([this](TBlockId id) { SelectBlockById(id); }));

    connect(NavBar1, &TNavBar::ItemClicked, this,
            Guarded([this](int kind) { NavBar1ItemClick(kind); }));
    FormCreate();
    // The keys start on the chart: arrows walk the chain, Delete deletes.
    FlowChart1->setFocus(Qt::OtherFocusReason);
}

TForm1::~TForm1() {
    FormDestroy();
}

QToolButton* TForm1::MakeSpeedButton(int number, int left, const QString& command) {
    return MakeToolButton(u"SpeedButton%1"_s.arg(number),
                          u":/icons/toolbar/SpeedButton%1.svg"_s.arg(number), left, command);
}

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
    button->setIcon(QIcon(RenderSvg(icon, QSize(32, 32))));
    button->setStyleSheet(u"QToolButton { border: 1px solid transparent; padding: 0px; }"
                          " QToolButton:hover { border: 1px solid palette(mid); }"
                          " QToolButton:pressed { border: 1px solid palette(dark); }"_s);
    Panel1->AddButton(button, left);
    return button;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Splitter1 && event->type() == QEvent::Resize)
        FitSplitter();
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::FitSplitter() {
    // Runs before the splitter hands out its new width: the listing grows to
    // the width it wants once the chart has its starting width, and the
    // chart takes everything beyond that.
    const int total = Splitter1->width() - Splitter1->handleWidth();
    if (total <= 0)
        return;
    const int listing = std::clamp(total - ChartStartWidth, ListingMinWidth,
                                   std::max(ListingMinWidth, ListingWidth));
    Splitter1->setSizes({total - listing, listing});
}

void TForm1::FormCreate() {
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    SettingsStore = OpenProgramSettings(&SettingsProblem);
    setWindowTitle(ApplicationTitle());
    Memo1->clear();
    ChainOps = std::make_unique<TProgramChain>(FlowChart1, &SimpleXML1);
    ChainOps->SetCaptionSource([this](int kind) { return NavBar1->ItemCaption(kind); });
    ChainOps->BuildInitialChain();
    DocumentOps = std::make_unique<TDocument>(*ChainOps, SimpleXML1, this, Memo1);
    ListingOps = std::make_unique<TListingLink>(Memo1, ListingNote, *ChainOps);
    AutosaveOps = std::make_unique<TAutosave>(*DocumentOps, TAutosave::RecoveryFolder());
    connect(AutosaveOps.get(), &TAutosave::ProblemChanged, this, &TForm1::ShowSafetyNote);
    ShowSafetyNote();
    connect(&TEndRequests::Instance(), &TEndRequests::Requested, this,
            [this](int) { EndOnRequest(); });
    FlowChart1->OnSelectionChanged = [this](TFcCanvas*) { ListingOps->ShowSelection(); };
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
    EmptyHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    DocumentOps->Program().AddListener(
        [this](const TProgramChange&) { EmptyHint->setVisible(DocumentOps->Program().Empty()); });
    // A new or opened chart has no problems of its own yet.
    DocumentOps->Program().AddListener([this](const TProgramChange& change) {
        if (change.Kind == TProgramChange::TKind::Reset)
            ClearProblems();
    });
    CreateEditActions();
    ChooseFile = [this](TFileDialog which) { return RunFileDialog(which); };
    AskQuestion = [this](const QString& question) {
        return int(QMessageBox::warning(this, ApplicationTitle(), question,
                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
    };
    ShowWarning = [this](const QString& text) {
        QMessageBox::warning(this, ApplicationTitle(), text, QMessageBox::Ok);
    };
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
    FlowChart1->OnSelectionChanged = nullptr;
    // Ending as it should: nothing to recover.
    if (AutosaveOps)
        AutosaveOps->Discard();
    AutosaveOps.reset();
    ListingOps.reset();
    DocumentOps.reset();
    ChainOps.reset();
}

const QString& TForm1::DocumentName() const {
    return DocumentOps->DocumentName();
}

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

void TForm1::CreateEditActions() {
    QUndoStack& stack = DocumentOps->UndoStack();
    constexpr Qt::ShortcutContext chart = Qt::WidgetWithChildrenShortcut;
    constexpr Qt::ShortcutContext window = Qt::WindowShortcut;
    UndoAction = NewAction(u"撤销"_s, QKeySequence::Undo, &TForm1::UndoEdit, window);
    RedoAction = NewAction(u"重做"_s, QKeySequence(Qt::CTRL | Qt::Key_Y), &TForm1::RedoEdit, window);
    RedoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    CutAction = NewAction(u"剪切"_s, QKeySequence::Cut, &TForm1::CutBlocks, chart);
    CopyAction = NewAction(u"复制"_s, QKeySequence::Copy, &TForm1::CopyBlocks, chart);
    PasteAction = NewAction(u"粘贴"_s, QKeySequence::Paste, &TForm1::PasteBlocks, chart);
    DuplicateAction = NewAction(u"复制一份"_s, QKeySequence(Qt::CTRL | Qt::Key_D),
                                &TForm1::DuplicateBlocks, chart);
    DeleteAction = NewAction(u"删除"_s, QKeySequence::Delete, &TForm1::DeleteSelectedBlock, chart);
    MoveUpAction = NewAction(u"上移"_s, QKeySequence(Qt::ALT | Qt::Key_Up), &TForm1::MoveBlocksUp,
                             chart);
    MoveDownAction = NewAction(u"下移"_s, QKeySequence(Qt::ALT | Qt::Key_Down),
                               &TForm1::MoveBlocksDown, chart);
    EditAction = NewAction(u"参数…"_s, QKeySequence(Qt::Key_Return), &TForm1::EditSelectedBlock,
                           chart);
    EditAction->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    NewAction(u"上一个"_s, QKeySequence(Qt::Key_Up), &TForm1::SelectPrevious, chart);
    NewAction(u"下一个"_s, QKeySequence(Qt::Key_Down), &TForm1::SelectNext, chart);
    CopyPictureAction = NewAction(u"复制为图片"_s, {}, &TForm1::CopyPicture, window);

    connect(UndoButton, &QToolButton::clicked, this, Guarded([this] { UndoEdit(); }));
    connect(RedoButton, &QToolButton::clicked, this, Guarded([this] { RedoEdit(); }));
    const auto update = [this, &stack] {
        // "撤销插入“直行”": what the button would take back.
        UndoAction->setEnabled(stack.canUndo());
        RedoAction->setEnabled(stack.canRedo());
        UndoButton->setEnabled(stack.canUndo());
        RedoButton->setEnabled(stack.canRedo());
        UndoAction->setText(u"撤销"_s + stack.undoText());
        RedoAction->setText(u"重做"_s + stack.redoText());
        UndoButton->setToolTip(u"%1 (Ctrl+Z)"_s.arg(UndoAction->text()));
        RedoButton->setToolTip(u"%1 (Ctrl+Y)"_s.arg(RedoAction->text()));
    };
    connect(&stack, &QUndoStack::indexChanged, this, update);
    connect(&stack, &QUndoStack::cleanChanged, this, update);
    update();

    FlowChart1->OnShiftClick = [this](TCustomFlowChart*, TFcItem* item) { ExtendSelection(item); };
    FlowChart1->OnContextMenu = [this](TCustomFlowChart*, TFcItem*, QPoint at) {
        QMenu menu(this);
        menu.addActions({CutAction, CopyAction, PasteAction, DuplicateAction, DeleteAction});
        menu.addSeparator();
        menu.addActions({MoveUpAction, MoveDownAction, EditAction});
        menu.addSeparator();
        menu.addAction(CopyPictureAction);
        menu.exec(at);
    };
    CreateMenus();
    SetUpDragAndDrop();
}

namespace {

// A drag of blocks within one window: the window's address tells a drop in
// another window of the program that the move is not its own.
const QString BlockMoveMimeType = u"application/x-dedevav-move"_s;

} // namespace

void TForm1::SetUpDragAndDrop() {
    FlowChart1->setAcceptDrops(true);
    FlowChart1->viewport()->setAcceptDrops(true);
    FlowChart1->OnStartDrag =
        Guarded([this](TCustomFlowChart*, TFcObject* pressed) { DragBlocks(pressed); });
    FlowChart1->OnDragOver = [this](TCustomFlowChart*, const QMimeData* data, TFcPoint p,
                                    TFcObject*& target) {
        const bool ownMove = data && data->data(BlockMoveMimeType) ==
                                         QByteArray::number(quintptr(this)) && DraggedRun;
        if (!ownMove && PaletteKindOf(data) == 0)
            return false;
        const std::optional<std::size_t> spot = ChainOps->SpotIndexAt(p);
        if (!spot)
            return false;
        target = ChainOps->SpotMarkerAt(*spot);
        return true;
    };
    FlowChart1->OnDrop = Guarded([this](TCustomFlowChart*, const QMimeData* data, TFcPoint p) {
        DropAt(data, p);
    });
}

void TForm1::DragBlocks(TFcObject* pressed) {
    if (ChainOps->BlockIndexOf(pressed) < 0)
        return;
    DraggedRun = ChainOps->SelectedBlocks();
    if (!DraggedRun)
        return;
    auto* drag = new QDrag(FlowChart1);
    auto* data = new QMimeData;
    data->setData(BlockMoveMimeType, QByteArray::number(quintptr(this)));
    drag->setMimeData(data);
    // Escape or a drop outside a spot ends here with nothing changed.
    drag->exec(Qt::MoveAction);
    DraggedRun.reset();
}

void TForm1::DropAt(const QMimeData* data, TFcPoint p) {
    const std::optional<std::size_t> spot = ChainOps->SpotIndexAt(p);
    if (!spot)
        return;
    if (const int kind = PaletteKindOf(data)) {
        InsertNewBlock(kind, *spot);
        return;
    }
    if (DraggedRun)
        MoveBlocksToSpot(DraggedRun->first, DraggedRun->second, *spot);
}

void TForm1::MoveBlocksToSpot(std::size_t first, std::size_t count, std::size_t spot) {
    // Onto a spot inside or next to the run itself: nothing moves.
    if (spot >= first && spot <= first + count)
        return;
    DocumentOps->MoveBlocks(first, count, spot > first ? spot - count : spot);
}

void TForm1::CreateMenus() {
    constexpr Qt::ShortcutContext window = Qt::WindowShortcut;
    QMenu* file = menuBar()->addMenu(u"文件(&F)"_s);
    file->addAction(NewAction(u"新建"_s, QKeySequence::New, &TForm1::SpeedButton1Click, window));
    file->addAction(NewAction(u"打开…"_s, QKeySequence::Open, &TForm1::SpeedButton2Click, window));
    file->addAction(NewAction(u"保存"_s, QKeySequence::Save, &TForm1::SpeedButton3Click, window));
    file->addAction(NewAction(u"另存为…"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                              &TForm1::SpeedButton4Click, window));
    RecentMenu = file->addMenu(u"最近打开"_s);
    connect(RecentMenu, &QMenu::aboutToShow, this, [this] { FillRecentMenu(); });
    file->addSeparator();
    file->addAction(NewAction(u"导入清单…"_s, {}, &TForm1::SpeedButton10Click, window));
    file->addAction(NewAction(u"导出清单…"_s, {}, &TForm1::SpeedButton9Click, window));
    file->addSeparator();
    ExportPictureAction = NewAction(u"导出图片…"_s, {}, &TForm1::ExportPicture, window);
    PrintPreviewAction = NewAction(u"打印预览…"_s, {}, &TForm1::PrintPreview, window);
    PrintAction = NewAction(u"打印…"_s, QKeySequence::Print, &TForm1::PrintChart, window);
    file->addActions({ExportPictureAction, PrintPreviewAction, PrintAction});
    QMenu* pictureOptions = file->addMenu(u"图片和打印选项"_s);
    PngTwiceAction = pictureOptions->addAction(u"PNG 图片两倍大小"_s);
    PngTwiceAction->setCheckable(true);
    PngTwiceAction->setChecked(Settings().value(PngTwiceSetting, false).toBool());
    connect(PngTwiceAction, &QAction::toggled, this,
            [this](bool on) { Settings().setValue(PngTwiceSetting, on); });
    WithListingAction = pictureOptions->addAction(u"打印和 PDF 附带程序清单"_s);
    WithListingAction->setCheckable(true);
    WithListingAction->setChecked(Settings().value(WithListingSetting, false).toBool());
    connect(WithListingAction, &QAction::toggled, this,
            [this](bool on) { Settings().setValue(WithListingSetting, on); });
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
    ZoomInAction = NewAction(u"放大"_s, QKeySequence(Qt::CTRL | Qt::Key_Equal), &TForm1::ZoomIn,
                             window);
    ZoomInAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Equal),
                                QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence::ZoomIn});
    ZoomOutAction = NewAction(u"缩小"_s, QKeySequence(Qt::CTRL | Qt::Key_Minus), &TForm1::ZoomOut,
                              window);
    ZoomResetAction = NewAction(u"实际大小"_s, QKeySequence(Qt::CTRL | Qt::Key_0),
                                &TForm1::ZoomReset, window);
    ZoomShownAction = new QAction(this);
    ZoomShownAction->setEnabled(false);
    view->addActions({ZoomInAction, ZoomOutAction, ZoomResetAction});
    view->addSeparator();
    view->addAction(ZoomShownAction);
    FlowChart1->OnZoomChanged = [this](TCustomFlowChart*) { ShowZoom(); };
    ShowZoom();
    QMenu* program = menuBar()->addMenu(u"程序(&P)"_s);
    program->addAction(NewAction(u"编译"_s, QKeySequence(Qt::Key_F9), &TForm1::SpeedButton7Click,
                                 window));
    program->addAction(NewAction(u"下载…"_s, QKeySequence(Qt::Key_F5), &TForm1::SpeedButton6Click,
                                 window));
    program->addSeparator();
    // The chain's explained look (parameters under the captions, loop bodies
    // indented), on unless the user turned it off.
    ExplainAction = program->addAction(u"显示参数和循环缩进"_s);
    ExplainAction->setCheckable(true);
    ExplainAction->setChecked(Settings().value(ExplainedSetting, true).toBool());
    ChainOps->SetExplained(ExplainAction->isChecked());
    connect(ExplainAction, &QAction::toggled, this, [this](bool on) {
        ChainOps->SetExplained(on);
        Settings().setValue(ExplainedSetting, on);
    });
    SetUpSimulation(program);
    QMenu* help = menuBar()->addMenu(u"帮助(&H)"_s);
    help->addAction(NewAction(u"关于…"_s, {}, &TForm1::SpeedButton8Click, window));
}

void TForm1::UndoEdit() {
    DocumentOps->Undo();
}

void TForm1::RedoEdit() {
    DocumentOps->Redo();
}

void TForm1::DeleteSelectedBlock() {
    if (const auto run = ChainOps->SelectedBlocks())
        DocumentOps->RemoveBlocks(run->first, run->second, u"删除"_s);
}

std::vector<TProgramBlock> TForm1::SelectedCopies() const {
    std::vector<TProgramBlock> copies;
    if (const auto run = ChainOps->SelectedBlocks())
        for (std::size_t i = run->first; i < run->first + run->second; ++i)
            copies.push_back({0, DocumentOps->Program().At(i).Kind, DocumentOps->Program().At(i).Record});
    return copies;
}

void TForm1::CopyBlocks() {
    const std::vector<TProgramBlock> copies = SelectedCopies();
    if (!copies.empty())
        QGuiApplication::clipboard()->setMimeData(BlocksMimeData(copies));
}

void TForm1::CutBlocks() {
    const auto run = ChainOps->SelectedBlocks();
    if (!run)
        return;
    CopyBlocks();
    DocumentOps->RemoveBlocks(run->first, run->second, u"剪切"_s);
}

void TForm1::PasteBlocks() {
    std::vector<TProgramBlock> blocks = BlocksFromMimeData(QGuiApplication::clipboard()->mimeData());
    if (blocks.empty())
        return;
    // After the selected spot or blocks; with nothing selected, at the end.
    const std::size_t index = ChainOps->InsertionIndex().value_or(DocumentOps->Program().Count());
    DocumentOps->InsertBlocks(index, std::move(blocks), u"粘贴"_s);
}

void TForm1::DuplicateBlocks() {
    const auto run = ChainOps->SelectedBlocks();
    if (run)
        DocumentOps->InsertBlocks(run->first + run->second, SelectedCopies(), u"复制一份"_s);
}

void TForm1::MoveSelectedBlocks(int step) {
    const auto run = ChainOps->SelectedBlocks();
    if (!run)
        return;
    const auto [first, count] = *run;
    const std::size_t last = DocumentOps->Program().Count() - count;
    if ((step < 0 && first == 0) || (step > 0 && first == last))
        return;
    DocumentOps->MoveBlocks(first, count, step < 0 ? first - 1 : first + 1);
}

void TForm1::MoveBlocksUp() {
    MoveSelectedBlocks(-1);
}

void TForm1::MoveBlocksDown() {
    MoveSelectedBlocks(1);
}

void TForm1::EditSelectedBlock() {
    if (ChainOps->BlockIndexOf(FlowChart1->Selection()) >= 0)
        FlowChart1DblClick();
}

void TForm1::SelectPrevious() {
    ChainOps->StepSelection(-1);
}

void TForm1::SelectNext() {
    ChainOps->StepSelection(1);
}

void TForm1::ExtendSelection(TFcItem* item) {
    const int clicked = item && item->IsObject()
                            ? ChainOps->BlockIndexOf(static_cast<TFcObject*>(item))
                            : -1;
    if (clicked < 0)
        return;
    // From the block selected before (the first of a run) to the clicked one.
    const auto run = ChainOps->SelectedBlocks();
    const std::size_t anchor = run ? run->first : std::size_t(clicked);
    const std::size_t low = std::min(anchor, std::size_t(clicked));
    const std::size_t high = std::max(anchor, std::size_t(clicked));
    ChainOps->SelectBlocks(low, high - low + 1);
}

void TForm1::SetDialogs(const TBlockDialogs& dialogs) {
    Dialogs = dialogs;
    Editor = std::make_unique<TBlockEditor>(*ChainOps, SimpleXML1, Dialogs);
    Editor->SetEdits({[this](std::size_t index) {
                          DocumentOps->RemoveBlocks(index, 1, u"删除"_s);
                          // The dialog's handler is still on the stack.
                          ChainOps->ReselectSpotLater(index);
                      },
                      [this](std::size_t index, std::string record) {
                          DocumentOps->EditRecord(index, std::move(record));
                      }});
    if (TFormVOICEX* voice = Dialogs.FormVOICEX) {
        DocumentOps->SetPhraseSource([voice] {
            QStringList phrases;
            for (int i = 0; i < voice->PhraseCount(); ++i)
                phrases << voice->Phrase(i);
            return phrases;
        });
    }
}

namespace {

bool HasExtension(const QString& path, const QString& extension) {
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot >= 0 && path.mid(dot).compare(extension, Qt::CaseInsensitive) == 0;
}

} // namespace

QString TForm1::RunFileDialog(TFileDialog which) {
    if (which == TFileDialog::PictureDialog) {
        QString folder = PictureFolder.isEmpty() ? FileFolder : PictureFolder;
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        const QString name = PictureFileSuggestion();
        QFileDialog dialog(this, u"导出图片"_s, QDir(folder).filePath(name),
                           u"PNG 图片(*.png);;SVG 图片(*.svg);;PDF 文档(*.pdf)"_s);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The type chosen last time comes first again.
        const QString type = QFileInfo(name).suffix();
        for (const QString& filter : dialog.nameFilters())
            if (filter.contains(u"*."_s + type + u")"_s))
                dialog.selectNameFilter(filter);
        dialog.setDefaultSuffix(type);
        connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
            dialog.setDefaultSuffix(filter.section(u"*."_s, 1).section(u')', 0, 0));
        });
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        const QString chosen = dialog.selectedFiles().constFirst();
        PictureFolder = QFileInfo(chosen).absolutePath();
        Settings().setValue(u"folders/picture"_s, PictureFolder);
        return chosen;
    }
    const bool chart = which == TFileDialog::OpenDialog1 || which == TFileDialog::SaveDialog1;
    const bool save = which == TFileDialog::SaveDialog1 || which == TFileDialog::SaveDialog2;
    // The current folder is the program's own, where the phrase file lives;
    // the user's files belong in the documents folder, and after that in the
    // folder the user last chose.
    QString& folder = chart ? FileFolder : ListingFolder;
    if (folder.isEmpty())
        folder = chart ? ListingFolder : FileFolder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QDir::homePath();
    }
    QFileDialog dialog(this, QString(), folder,
                       chart ? u"流程图文件(*.rer)"_s : u"DEDEVAV文件文本格式(*.txt)"_s);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save)
        dialog.setDefaultSuffix(chart ? u"rer"_s : u"txt"_s);
    // A restored chart's own name is offered, for the user to confirm.
    if (chart && save && DocumentOps->NeedsSaveLocation()) {
        const QFileInfo suggested(DocumentOps->SuggestedFileName());
        if (suggested.isAbsolute() && suggested.dir().exists())
            dialog.setDirectory(suggested.absolutePath());
        if (!suggested.fileName().isEmpty())
            dialog.selectFile(suggested.fileName());
    }
    const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    const QString chosen = accepted ? dialog.selectedFiles().constFirst() : QString();
    folder = accepted ? QFileInfo(chosen).absolutePath() : dialog.directory().absolutePath();
    Settings().setValue(chart ? u"folders/chart"_s : u"folders/listing"_s, folder);
    return chosen;
}

bool TForm1::AskToSave() {
    const std::optional<QString> question = DocumentOps->SaveQuestion();
    if (!question)
        return true;
    const int answer = AskQuestion(*question);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes) {
        SpeedButton3Click();
        // A save that did not happen (its file dialog cancelled) must not let
        // New or Open throw the chart away.
        if (DocumentOps->DocumentName().isEmpty() || DocumentOps->IsModified())
            return false;
    }
    return true;
}

void TForm1::SaveTo(const QString& path) {
    if (path.isEmpty())
        return;
    // A name typed without an extension gets the chart's; another extension
    // is not silently turned into a chart nobody can find.
    QString target = path;
    if (QFileInfo(path).suffix().isEmpty() && !path.endsWith(u'.'))
        target += u".rer"_s;
    if (!HasExtension(target, u".rer"_s)) {
        if (ShowWarning)
            ShowWarning(u"流程图只能保存为 .rer 文件，“%1”没有保存。请用以 .rer 结尾的文件名。"_s.arg(
                QDir::toNativeSeparators(path)));
        return;
    }
    DocumentOps->SaveDocument(target);
    TRecentFiles(Settings()).Add(target);
}

void TForm1::SpeedButton1Click() {
    if (AskToSave())
        DocumentOps->NewDocument();
}

void TForm1::SpeedButton2Click() {
    if (AskToSave())
        OpenChart(ChooseFile(TFileDialog::OpenDialog1));
}

void TForm1::OpenChart(const QString& path) {
    if (path.isEmpty())
        return;
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo::exists(path))
        throw EFileError(u"找不到流程图文件“%1”，编辑器里是一个新的流程图。"_s.arg(shown).toStdString());
    if (!HasExtension(path, u".rer"_s))
        throw EFileError(
            u"“%1”不是流程图文件：只能打开以 .rer 结尾的文件。"_s.arg(shown).toStdString());
    const QString damage = DocumentOps->LoadDocument(path);
    TRecentFiles(Settings()).Add(path);
    // The new chart starts at its top, where 开始 is, with the keys on it.
    FlowChart1->verticalScrollBar()->setValue(0);
    FlowChart1->horizontalScrollBar()->setValue(0);
    FlowChart1->setFocus(Qt::OtherFocusReason);
    if (!damage.isEmpty() && ShowWarning)
        ShowWarning(damage);
}

void TForm1::SpeedButton3Click() {
    // A restored chart's name came from the recovery folder: it is saved
    // where the user confirms, never silently there.
    if (DocumentOps->NeedsSaveLocation())
        SaveTo(ChooseFile(TFileDialog::SaveDialog1));
    else
        DocumentOps->SaveDocument(DocumentOps->DocumentName());
}

void TForm1::SpeedButton4Click() {
    SaveTo(ChooseFile(TFileDialog::SaveDialog1));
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
    AutosaveOps->Discard();
    SaveWindowState();
}

void TForm1::EndOnRequest() {
    // Nothing here may stop the ending: no box could be answered.
    try {
        AutosaveOps->Keep();
        SaveWindowState();
    } catch (...) {
    }
    // Every event loop ends, those of open dialogs and boxes included. A
    // request that comes before the main loop runs (while the recovery
    // question of the start has a loop of its own) would end only that
    // loop, so the main loop is told again until it has ended.
    auto* again = new QTimer(qApp);
    connect(again, &QTimer::timeout, qApp, [] { QCoreApplication::exit(0); });
    again->start(50);
    QCoreApplication::exit(0);
}

void TForm1::SaveWindowState() {
    Settings().setValue(u"window/geometry"_s, saveGeometry());
    Settings().setValue(u"window/state"_s, saveState());
    Settings().setValue(u"window/listingWidth"_s, ListingWidth);
    Settings().setValue(ZoomSetting, FlowChart1->Zoom());
    Settings().sync();
}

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
        ListingWidth = std::max(ListingMinWidth, settings.value(u"window/listingWidth"_s).toInt());
        FitSplitter();
    }
    FileFolder = settings.value(u"folders/chart"_s).toString();
    ListingFolder = settings.value(u"folders/listing"_s).toString();
    PictureFolder = settings.value(u"folders/picture"_s).toString();
    FlowChart1->SetZoom(settings.value(ZoomSetting, 100).toInt());
}

void TForm1::FillRecentMenu() {
    RecentMenu->clear();
    const QStringList files = TRecentFiles(Settings()).Files();
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString path = files[i];
        QAction* action = RecentMenu->addAction(
            u"&%1 %2"_s.arg(i + 1).arg(QDir::toNativeSeparators(path)));
        connect(action, &QAction::triggered, this, Guarded([this, path] { OpenRecent(path); }));
    }
    if (files.isEmpty())
        RecentMenu->addAction(u"（没有）"_s)->setEnabled(false);
}

void TForm1::OpenRecent(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        TRecentFiles(Settings()).Remove(path);
        if (ShowWarning)
            ShowWarning(u"找不到流程图文件“%1”，已把它从最近打开的文件中去掉。"_s.arg(
                QDir::toNativeSeparators(path)));
        return;
    }
    if (AskToSave())
        OpenChart(path);
}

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
        statusBar()->addWidget(SafetyNote, 1);
    }
    SafetyNote->setText(lines.join(u' '));
    SafetyNote->setToolTip(SafetyNote->text());
    SafetyNote->show();
}

bool TForm1::OfferRecoveries() {
    const TRecoveryFolder folder = TAutosave::RecoveryFolder();
    if (!folder.Problem.isEmpty())
        return false; // the status line says why
    std::vector<TRecovery> recoveries = TAutosave::Orphans(folder.Path);
    for (auto it = recoveries.rbegin(); it != recoveries.rend(); ++it) {
        switch (AskRecovery(*it)) {
        case 0:
            DocumentOps->RestoreRecovered(it->ChartPath, it->OriginalName);
            FlowChart1->verticalScrollBar()->setValue(0);
            // This window's own recovery holds it from now on.
            AutosaveOps->SaveNow();
            TAutosave::Remove(*it);
            return true;
        case 1:
            TAutosave::Remove(*it);
            break;
        default:
            break;
        }
    }
    return false;
}

void TForm1::SpeedButton5Click() {
    close();
}

void TForm1::SpeedButton6Click() {
    const QString listing = ListingForRun();
    // A listing the check found errors in goes out only when the user says so.
    if (ListingOps->State() == TListingLink::TState::Current && LastErrorCount > 0 &&
        !ConfirmErrors(u"程序有%1个错误，仍然下载吗？"_s.arg(LastErrorCount)))
        return;
    if (FormDownload == nullptr)
        FormDownload = new TFormDownload(this);
    FormDownload->ShowWithListing(listing);
}

QString TForm1::ListingForRun() {
    // An empty pane is compiled too: Download or a run before the first
    // Compile means the chart.
    if (ListingOps->State() == TListingLink::TState::ChartChanged ||
        ListingOps->State() == TListingLink::TState::Empty)
        SpeedButton7Click();
    return Memo1->toPlainText();
}

void TForm1::SpeedButton7Click() {
    const std::vector<TListingBlock> blocks = ListingBlocksOf(DocumentOps->Program());
    std::vector<std::string> lines;
    std::vector<TBlockId> map;
    const auto show = [&] {
        QStringList text;
        for (const std::string& line : lines)
            text << GbkDecode(line);
        ListingOps->ShowCompiled(text, map);
        ShowProblems(CheckProgram(blocks, SimpleXML1));
    };
    try {
        BuildListing(blocks, SimpleXML1, lines, map);
    } catch (...) {
        // The lines made before the error stay in the pane.
        show();
        throw;
    }
    show();
}

void TForm1::ShowProblems(const std::vector<TProblem>& problems) {
    FlowChart1->ClearObjectMarks();
    ProblemsList->ShowProblems(problems);
    LastErrorCount = ErrorCount(problems);
    // Errors first, so that a block with both carries the red mark.
    for (const TProblemLevel level : {TProblemLevel::Warning, TProblemLevel::Error})
        for (const TProblem& p : problems)
            if (ProblemLevel(p.Code) == level)
                if (const auto index = DocumentOps->Program().IndexOf(p.Id))
                    FlowChart1->SetObjectMark(ChainOps->BlockObjectAt(*index),
                                              level == TProblemLevel::Error ? TColor(0x0000E0)
                                                                            : TColor(0x0090FF));
    if (!problems.empty() && ProblemsDock->isHidden()) {
        ProblemsDock->show();
        // A few rows' height; the chart keeps the rest.
        resizeDocks({ProblemsDock}, {110}, Qt::Vertical);
    } else if (problems.empty()) {
        ProblemsDock->hide();
    }
}

void TForm1::ClearProblems() {
    FlowChart1->ClearObjectMarks();
    ProblemsList->Clear();
    LastErrorCount = 0;
    ProblemsDock->hide();
}

void TForm1::SelectBlockById(TBlockId id) {
    if (const auto index = DocumentOps->Program().IndexOf(id)) {
        ChainOps->SelectBlock(*index);
        FlowChart1->setFocus(Qt::OtherFocusReason);
    }
}

std::optional<TBlockId> TForm1::BlockOfListingRow(int row) const {
    return ListingOps->BlockOfRow(row);
}

void TForm1::SelectListingRow(int row) {
    ListingOps->SelectRow(row);
}

void TForm1::SpeedButton8Click() {
    if (FormAbout == nullptr)
        FormAbout = new TFormAbout(this);
    FormAbout->exec();
}

void TForm1::SpeedButton9Click() {
    const QString path = ChooseFile(TFileDialog::SaveDialog2);
    if (!path.isEmpty())
        WriteListingFile(path, SplitListingLines(Memo1->toPlainText()));
}

void TForm1::SpeedButton10Click() {
    const QString path = ChooseFile(TFileDialog::OpenDialog2);
    if (!path.isEmpty() && QFileInfo::exists(path))
        ListingOps->ShowImported(ReadListingFile(path).join(u'\n'));
}

void TForm1::NavBar1ItemClick(int kind) {
    if (const std::optional<std::size_t> index = ChainOps->InsertionIndex())
        InsertNewBlock(kind, *index);
    // The new block is selected; with the keys on the chart, Enter opens it.
    FlowChart1->setFocus(Qt::OtherFocusReason);
}

void TForm1::InsertNewBlock(int kind, std::size_t index) {
    // The hidden palette items (红外线, 光感) have no record and never act.
    const TBlockKind* info = FindBlockKind(kind);
    if (info && info->HasRecord())
        DocumentOps->InsertBlocks(index, {TProgramBlock{0, kind, BuildDefaultRecord(SimpleXML1, kind)}},
                                  u"插入"_s);
}

void TForm1::FlowChart1DblClick() {
    emit ChartDoubleClicked();
    if (Editor)
        Editor->FlowChart1DblClick();
}

void TForm1::SetUpSimulation(QMenu* programMenu) {
    SimulateAction = NewAction(u"模拟运行"_s, QKeySequence(Qt::Key_F6), &TForm1::SimulateClick,
                               Qt::WindowShortcut);
    programMenu->addAction(SimulateAction);
    SimulateButton = MakeToolButton(u"SimulateButton"_s, u":/icons/toolbar/Simulate.svg"_s, 426,
                                    u"模拟运行"_s);
    connect(SimulateButton, &QToolButton::clicked, this, Guarded([this] { SimulateClick(); }));
}

void TForm1::SimulateClick() {
    if (FormSimulate == nullptr) {
        FormSimulate = new TFormSimulate(this);
        // Beside the chart, so that the block being run stays in sight.
        if (const QScreen* shown = screen())
            FormSimulate->setGeometry(FrameBeside(shown->availableGeometry(), frameGeometry(),
                                                  FormSimulate->size(),
                                                  FormSimulate->minimumSizeHint()));
        FormSimulate->ListingSource = [this] { return ListingForRun(); };
        FormSimulate->PhraseSource = [this](int n) {
            return Dialogs.FormVOICEX ? Dialogs.FormVOICEX->PhraseOrNumber(n) : QString::number(n);
        };
        const auto objectOf = [this](TBlockId id) -> TFcObject* {
            const std::optional<std::size_t> index = DocumentOps->Program().IndexOf(id);
            return index ? ChainOps->BlockObjectAt(*index) : nullptr;
        };
        connect(FormSimulate, &TFormSimulate::CurrentRowChanged, this,
                Guarded([this](int row) { SelectListingRow(row); }));
        connect(FormSimulate, &TFormSimulate::RuntimeErrorAtRow, this,
                Guarded([this, objectOf](int row, const QString&) {
                    SelectListingRow(row);
                    SimulationErrorBlock = BlockOfListingRow(row);
                    if (SimulationErrorBlock)
                        if (TFcObject* object = objectOf(*SimulationErrorBlock))
                            FlowChart1->SetObjectMark(object, 0x0000FF); // red
                }));
        connect(FormSimulate, &TFormSimulate::RunCleared, this, Guarded([this, objectOf] {
                    if (SimulationErrorBlock)
                        if (TFcObject* object = objectOf(*SimulationErrorBlock))
                            FlowChart1->ClearObjectMark(object);
                    SimulationErrorBlock.reset();
                }));
    }
    // A window already open runs the chart as it is now, too.
    if (!FormSimulate->isVisible())
        FormSimulate->Reload();
    else
        FormSimulate->FollowListing();
    FormSimulate->show();
    FormSimulate->raise();
    FormSimulate->activateWindow();
}

TChartPageOptions TForm1::PageOptions() {
    TChartPageOptions options;
    options.Title = DocumentName().isEmpty() ? u"未命名流程图"_s : QFileInfo(DocumentName()).fileName();
    if (WithListingAction->isChecked())
        options.Listing = ProgramListingLines(DocumentOps->Program(), SimpleXML1);
    return options;
}

void TForm1::ExportPicture() {
    const QString path = ChooseFile(TFileDialog::PictureDialog);
    if (!path.isEmpty())
        ExportPictureTo(path);
}

void TForm1::ExportPictureTo(const QString& path) {
    WriteChartPicture(*FlowChart1, path, PngTwiceAction->isChecked() ? 2 : 1, PageOptions());
    const QString type = QFileInfo(path).suffix().toLower();
    Settings().setValue(PictureTypeSetting, type);
    // Said where it went, in the status line, without a box to close.
    statusBar()->showMessage(
        u"图片已导出到“%1”。"_s.arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())),
        15000);
}

QString TForm1::PictureFileSuggestion() {
    const QString base =
        DocumentName().isEmpty() ? u"流程图"_s : QFileInfo(DocumentName()).completeBaseName();
    QString type = Settings().value(PictureTypeSetting, u"png"_s).toString();
    if (type != u"svg"_s && type != u"pdf"_s)
        type = u"png"_s;
    return base + u"."_s + type;
}

void TForm1::PrintPreview() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(PageOptions().Title);
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setWindowTitle(u"打印预览"_s);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            Guarded([this](QPrinter* target) {
                QPainter painter(target);
                PaintChartPages(*FlowChart1, painter, *target, PageOptions());
            }));
    dialog.resize(size().expandedTo(QSize(800, 600)));
    dialog.exec();
}

void TForm1::PrintChart() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(PageOptions().Title);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(u"打印"_s);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter(&printer);
    PaintChartPages(*FlowChart1, painter, printer, PageOptions());
}

void TForm1::CopyPicture() {
    // Twice the size: sharp when pasted into a slide or a document and scaled.
    QImage image = ChartImage(*FlowChart1, SelectionPictureArea(*FlowChart1), 2);
    image.setDevicePixelRatio(2);
    QGuiApplication::clipboard()->setImage(image);
}

void TForm1::ZoomIn() {
    FlowChart1->ZoomIn();
}

void TForm1::ZoomOut() {
    FlowChart1->ZoomOut();
}

void TForm1::ZoomReset() {
    FlowChart1->SetZoom(100);
}

void TForm1::ShowZoom() {
    ZoomShownAction->setText(u"缩放：%1%"_s.arg(FlowChart1->Zoom()));
    ZoomInAction->setEnabled(FlowChart1->Zoom() < TCustomFlowChart::MaxZoom);
    ZoomOutAction->setEnabled(FlowChart1->Zoom() > TCustomFlowChart::MinZoom);
}
