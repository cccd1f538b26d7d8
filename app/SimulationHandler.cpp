/*
 * Makes the F6 simulate action and creates the simulation window lazily, through a reference to
 * the caller's form pointer so both share it. The window's rows link to the listing controller. A
 * current-row change selects the listing row, a runtime error selects its row and marks the block
 * that made it, and RunCleared removes that mark.
 */
#include "app/SimulationHandler.h"

#include "app/ListingController.h"
#include "app/WindowPlacement.h"
#include "chart/FlowChart.h"
#include "chart/ProgramChain.h"
#include "errors/ErrorReport.h"
#include "simwindow/frmSimulate.h"

#include <QAction>
#include <QScreen>

using namespace Qt::StringLiterals;

TSimulationHandler::TSimulationHandler(QWidget* mainWindow, TListingController& listing,
                                       TProgramChain& chain, TFormSimulate*& form,
                                       std::function<QString(int n)> phraseOf, QObject* parent)
    : QObject(parent), MainWindow(mainWindow), Listing(listing), Chain(chain), Form(form),
      PhraseOf(std::move(phraseOf)) {
    SimulateAction = new QAction(u"模拟运行"_s, this);
    SimulateAction->setShortcut(QKeySequence(Qt::Key_F6));
    connect(SimulateAction, &QAction::triggered, this, Guarded([this] { Simulate(); }));
}

void TSimulationHandler::Simulate() {
    // Created once, parented to the main window, and reused afterwards.
    if (Form == nullptr)
        MakeWindow();
    // A window already open runs the chart as it is now, too.
    if (!Form->isVisible())
        Form->Reload();
    else
        Form->FollowListing();
    Form->show();
    Form->raise();
    Form->activateWindow();
}

void TSimulationHandler::MakeWindow() {
    Form = new TFormSimulate(MainWindow);
    // Beside the chart, so that the block being run stays in sight.
    if (const QScreen* shown = MainWindow->screen())
        Form->setGeometry(FrameBeside(shown->availableGeometry(), MainWindow->frameGeometry(),
                                      Form->size(), Form->minimumSizeHint()));
    // Both sources are read when the window asks, so it sees the listing at that moment.
    Form->ListingSource = [this] { return Listing.ListingForRun(); };
    Form->PhraseSource = [this](int n) { return PhraseOf(n); };
    connect(Form, &TFormSimulate::CurrentRowChanged, this,
            Guarded([this](int row) { Listing.SelectRow(row); }));
    connect(Form, &TFormSimulate::RuntimeErrorAtRow, this,
            Guarded([this](int row, const QString&) { ShowError(row); }));
    connect(Form, &TFormSimulate::RunCleared, this, Guarded([this] { ClearError(); }));
    emit WindowMade(Form);
}

void TSimulationHandler::ShowError(int row) {
    Listing.SelectRow(row);
    // Kept as an id, not an index, so ClearError finds the block after it has moved; a row without
    // a block marks nothing.
    ErrorBlockId = Listing.BlockOfRow(row);
    if (!ErrorBlockId)
        return;
    if (const std::optional<std::size_t> index = Chain.Program().IndexOf(*ErrorBlockId))
        Chain.Canvas()->SetObjectMark(Chain.BlockObjectAt(*index), 0x0000FF); // red
}

void TSimulationHandler::ClearError() {
    // A block removed since has no index, and only the id is reset.
    if (ErrorBlockId)
        if (const std::optional<std::size_t> index = Chain.Program().IndexOf(*ErrorBlockId))
            Chain.Canvas()->ClearObjectMark(Chain.BlockObjectAt(*index));
    ErrorBlockId.reset();
}
