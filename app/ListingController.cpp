#include "app/ListingController.h"

#include "app/ListingLink.h"
#include "app/ProblemsPanel.h"
#include "chart/FlowChart.h"
#include "chart/ProgramChain.h"
#include "codegen/CompileProgram.h"
#include "codegen/Decompile.h"
#include "document/ListingFile.h"
#include "document/TDocument.h"
#include "download/ProgramImage.h"
#include "download/TransferText.h"
#include "errors/Error.h"
#include "errors/ErrorReport.h"
#include "gbk/GbkText.h"

#include <QAction>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>

#include <algorithm>

using namespace Qt::StringLiterals;

TListingController::TListingController(const TViews& views, TDocument& document,
                                       TProgramChain& chain, TSimpleXML& scratch,
                                       TChooseFile chooseFile, QObject* parent)
    : QObject(parent), Views(views), Document(document), Chain(chain), Scratch(scratch),
      ChooseFile(std::move(chooseFile)),
      LinkOps(std::make_unique<TListingLink>(views.Pane, views.Note, chain)) {
    // Makes an action owned by the controller that calls the given member; capturing the member
    // pointer lets one helper serve all four commands.
    const auto action = [this](const QString& text, void (TListingController::*command)()) {
        auto* made = new QAction(text, this);
        connect(made, &QAction::triggered, this, Guarded([this, command] { (this->*command)(); }));
        return made;
    };
    CompileAction = action(u"编译"_s, &TListingController::Compile);
    CompileAction->setShortcut(QKeySequence(Qt::Key_F9));
    ImportAction = action(u"导入清单…"_s, &TListingController::ImportListing);
    ExportAction = action(u"导出清单…"_s, &TListingController::ExportListing);
    RebuildAction = action(u"用清单重建流程图"_s, &TListingController::RebuildChart);
    Views.Pane->setContextMenuPolicy(Qt::CustomContextMenu);
    // A fresh menu is built for each request and deletes itself once closed, so repeated
    // right-clicks do not pile up menus.
    connect(Views.Pane, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = MakePaneMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(Views.Pane->viewport()->mapToGlobal(at));
    });
    connect(Views.Problems, &TProblemsPanel::ProblemChosen, this,
            Guarded([this](TBlockId id) { SelectBlock(id); }));
    // A new or opened chart has no problems of its own yet.
    ResetListener = Document.Program().AddListener([this](const TProgramChange& change) {
        if (change.Kind == TProgramChange::TKind::Reset)
            ClearProblems();
    });
}

TListingController::~TListingController() {
    Document.Program().RemoveListener(ResetListener);
}

void TListingController::Compile() {
    TCompiled compiled = CompileProgram(Document.Program(), Scratch);
    QStringList text;
    // Each compiled line is GBK bytes, decoded here for the pane; RowBlocks travels with the text
    // so that each pane row can be traced back to its block.
    text.reserve(qsizetype(compiled.Lines.size()));
    for (const std::string& line : compiled.Lines)
        text << GbkDecode(line);
    // A record that did not read leaves the lines made before it in the
    // pane, and the problems of the rest, before the error is said.
    LinkOps->ShowCompiled(text, std::move(compiled.RowBlocks));
    ShowProblems(compiled.Problems);
    if (compiled.Failure)
        std::rethrow_exception(compiled.Failure);
}

QString TListingController::ListingForRun() {
    // An empty pane is compiled too: Download or a run before the first
    // Compile means the chart.
    if (LinkOps->State() == TListingLink::TState::ChartChanged ||
        LinkOps->State() == TListingLink::TState::Empty)
        Compile();
    return Views.Pane->toPlainText();
}

// Writes what the pane holds, hand edits included, not a fresh compile; a cancelled dialog writes
// nothing.
void TListingController::ExportListing() {
    const QString path = ChooseFile(true);
    if (!path.isEmpty())
        WriteListingFile(path, SplitListingLines(Views.Pane->toPlainText()));
}

void TListingController::ImportListing() {
    const QString path = ChooseFile(false);
    // A chosen path that does not exist is passed over without a message, and the pane keeps its
    // text.
    if (!path.isEmpty() && QFileInfo::exists(path))
        LinkOps->ShowImported(ReadListingFile(path).join(u'\n'));
}

QMenu* TListingController::MakePaneMenu() {
    QMenu* menu = Views.Pane->createStandardContextMenu();
    menu->addSeparator();
    menu->addAction(RebuildAction);
    return menu;
}

void TListingController::RebuildChart() {
    // The pane's lines in GBK, as a download would send them.
    const QStringList texts = SplitListingLines(Views.Pane->toPlainText());
    std::vector<std::string> lines;
    lines.reserve(std::size_t(texts.size()));
    for (qsizetype row = 0; row < texts.size(); ++row) {
        qsizetype bad = -1;
        // On failure, bad is the index of the first character GBK cannot hold; the message quotes
        // that character, taking two units when it starts a surrogate pair.
        std::optional<std::string> bytes = GbkEncode(texts[row], &bad);
        if (!bytes)
            throw EDedevavError(u"清单第 %1 行的“%2”不能用 GBK 表示，流程图没有改变。"_s
                                    .arg(row + 1)
                                    .arg(texts[row].mid(bad, texts[row].at(bad).isHighSurrogate() ? 2 : 1))
                                    .toStdString());
        lines.push_back(std::move(*bytes));
    }
    if (ProgramLineCount(lines) == 0)
        throw EDedevavError(
            u"清单里没有程序行（如 20 REM \"FD 100\"），流程图没有改变。"_s.toStdString());
    const TDecompiled decompiled = DecompileListing(lines, Scratch);

    // Only what differs changes: the blocks alike at the top and at the
    // bottom stay, with their ids.
    const std::vector<TProgramBlock>& old = Document.Program().AllBlocks();
    const auto& made = decompiled.Blocks;
    const auto same = [&](std::size_t o, std::size_t m) {
        return old[o].Kind == made[m].first && old[o].Record == made[m].second;
    };
    // Example: old A B C D against made A X D gives top 1 and bottom 1, so removed 2, added 1 and
    // changed 2. The bottom run is bounded by what top left on each side, so the two runs never
    // overlap, even when one list is a prefix of the other.
    std::size_t top = 0;
    while (top < old.size() && top < made.size() && same(top, top))
        ++top;
    std::size_t bottom = 0;
    while (bottom < old.size() - top && bottom < made.size() - top &&
           same(old.size() - 1 - bottom, made.size() - 1 - bottom))
        ++bottom;
    const std::size_t removed = old.size() - top - bottom;
    const std::size_t added = made.size() - top - bottom;
    const std::size_t changed = std::max(removed, added);
    // Zero only when both lists match block for block, so nothing is asked and nothing is
    // replaced.
    if (changed == 0) {
        if (Views.Note)
            Views.Note->setText(u"流程图和清单一致，没有要重建的模块。"_s);
        return;
    }
    QString question = u"用清单重建流程图会改变 %1 个模块（现在有 %2 个模块，重建后有 %3 个）。"_s
                           .arg(changed)
                           .arg(old.size())
                           .arg(made.size());
    if (const QString skipped = SkippedLinesText(decompiled.SkippedRows); !skipped.isEmpty())
        question += u"\n清单%1。"_s.arg(skipped);
    question += u"\n重建后可以用“撤销”恢复原来的流程图。要重建吗？"_s;
    // A test's AskRebuild is used when set; otherwise the window's Yes/No box, where only Yes
    // agrees.
    const bool agreed = AskRebuild ? AskRebuild(question)
                                   : QMessageBox::question(Views.Window, u"用清单重建流程图"_s,
                                                           question) == QMessageBox::Yes;
    if (!agreed)
        return;
    std::vector<TProgramBlock> blocks;
    blocks.reserve(added);
    // Only the differing middle of made, from top to top + added, becomes new blocks;
    // ReplaceBlocks swaps them for the removed middle of the old chart as one named edit.
    for (std::size_t i = top; i < top + added; ++i)
        blocks.push_back({0, made[i].first, made[i].second});
    Document.ReplaceBlocks(top, removed, std::move(blocks), u"用清单重建流程图"_s);
}

std::optional<TBlockId> TListingController::BlockOfRow(int row) const {
    return LinkOps->BlockOfRow(row);
}

void TListingController::SelectRow(int row) {
    LinkOps->SelectRow(row);
}

void TListingController::ShowProblems(const std::vector<TProblem>& problems) {
    // Old marks go first, so blocks that are fine since the last compile lose theirs.
    TFcCanvas* chart = Chain.Canvas();
    chart->ClearObjectMarks();
    Views.Problems->ShowProblems(problems);
    LastErrorCount = ::ErrorCount(problems);
    // Errors last, so that a block with both carries the red mark.
    for (const TProblemLevel level : {TProblemLevel::Warning, TProblemLevel::Error})
        for (const TProblem& p : problems)
            if (ProblemLevel(p.Code) == level)
                if (const auto index = Document.Program().IndexOf(p.Id))
                    chart->SetObjectMark(Chain.BlockObjectAt(*index),
                                         level == TProblemLevel::Error ? TColor(0x0000E0)
                                                                       : TColor(0x0090FF));
    // The dock is shown and sized only when it was hidden, so a height the user set is kept on
    // later compiles; an empty list hides it.
    if (!problems.empty() && Views.ProblemsDock->isHidden()) {
        Views.ProblemsDock->show();
        // A few rows' height; the chart keeps the rest.
        Views.Window->resizeDocks({Views.ProblemsDock}, {110}, Qt::Vertical);
    } else if (problems.empty()) {
        Views.ProblemsDock->hide();
    }
}

void TListingController::ClearProblems() {
    // Zeroing the count here means a download on the new chart does not ask about errors from the
    // old one.
    Chain.Canvas()->ClearObjectMarks();
    Views.Problems->Clear();
    LastErrorCount = 0;
    Views.ProblemsDock->hide();
}

void TListingController::SelectBlock(TBlockId id) {
    // An id the program no longer holds does nothing.
    if (const auto index = Document.Program().IndexOf(id)) {
        Document.SelectBlocks(*index, 1);
        if (Views.Chart)
            Views.Chart->setFocus(Qt::OtherFocusReason);
    }
}
