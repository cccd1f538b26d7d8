#include "app/ListingController.h"

#include "app/ListingLink.h"
#include "app/ProblemsPanel.h"
#include "chart/FlowChart.h"
#include "chart/ProgramChain.h"
#include "codegen/CompileProgram.h"
#include "document/ListingFile.h"
#include "document/TDocument.h"
#include "errors/ErrorReport.h"
#include "gbk/GbkText.h"

#include <QAction>
#include <QDockWidget>
#include <QFileInfo>
#include <QMainWindow>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

TListingController::TListingController(const TViews& views, TDocument& document,
                                       TProgramChain& chain, TSimpleXML& scratch,
                                       TChooseFile chooseFile, QObject* parent)
    : QObject(parent), Views(views), Document(document), Chain(chain), Scratch(scratch),
      ChooseFile(std::move(chooseFile)),
      LinkOps(std::make_unique<TListingLink>(views.Pane, views.Note, chain)) {
    const auto action = [this](const QString& text, void (TListingController::*command)()) {
        auto* made = new QAction(text, this);
        connect(made, &QAction::triggered, this, Guarded([this, command] { (this->*command)(); }));
        return made;
    };
    CompileAction = action(u"编译"_s, &TListingController::Compile);
    CompileAction->setShortcut(QKeySequence(Qt::Key_F9));
    ImportAction = action(u"导入清单…"_s, &TListingController::ImportListing);
    ExportAction = action(u"导出清单…"_s, &TListingController::ExportListing);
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

void TListingController::ExportListing() {
    const QString path = ChooseFile(true);
    if (!path.isEmpty())
        WriteListingFile(path, SplitListingLines(Views.Pane->toPlainText()));
}

void TListingController::ImportListing() {
    const QString path = ChooseFile(false);
    if (!path.isEmpty() && QFileInfo::exists(path))
        LinkOps->ShowImported(ReadListingFile(path).join(u'\n'));
}

std::optional<TBlockId> TListingController::BlockOfRow(int row) const {
    return LinkOps->BlockOfRow(row);
}

void TListingController::SelectRow(int row) {
    LinkOps->SelectRow(row);
}

void TListingController::ShowProblems(const std::vector<TProblem>& problems) {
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
    if (!problems.empty() && Views.ProblemsDock->isHidden()) {
        Views.ProblemsDock->show();
        // A few rows' height; the chart keeps the rest.
        Views.Window->resizeDocks({Views.ProblemsDock}, {110}, Qt::Vertical);
    } else if (problems.empty()) {
        Views.ProblemsDock->hide();
    }
}

void TListingController::ClearProblems() {
    Chain.Canvas()->ClearObjectMarks();
    Views.Problems->Clear();
    LastErrorCount = 0;
    Views.ProblemsDock->hide();
}

void TListingController::SelectBlock(TBlockId id) {
    if (const auto index = Document.Program().IndexOf(id)) {
        Document.SelectBlocks(*index, 1);
        if (Views.Chart)
            Views.Chart->setFocus(Qt::OtherFocusReason);
    }
}
