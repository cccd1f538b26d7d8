/*
 * Joins a document and the chain on the chart both ways: a document selection is pushed to the
 * chain, and a chain selection is read back into the document. The Showing flag breaks the loop,
 * so the chain's notice of a selection pushed from the document is not taken back in.
 */
#include "app/ChartBinding.h"

#include "chart/ProgramChain.h"
#include "document/TDocument.h"

#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QWidget>

void ShowDocumentIn(TDocument& document, QWidget* window, QPlainTextEdit* pane) {
    window->setWindowTitle(document.Caption());
    QObject::connect(&document, &TDocument::CaptionChanged, window, &QWidget::setWindowTitle);
    QObject::connect(&document, &TDocument::ModifiedChanged, window, &QWidget::setWindowModified);
    // The listing shown was the old chart's.
    QObject::connect(&document, &TDocument::Replaced, pane, &QPlainTextEdit::clear);
}

TChartBinding::TChartBinding(TDocument& document, TProgramChain& chain, QObject* parent)
    : QObject(parent), Doc(document), Chain(chain) {
    Chain.SetProgram(&Doc.Program());
    connect(&Doc, &TDocument::SelectionChanged, this, &TChartBinding::ShowDocumentSelection);
    connect(&Chain, &TProgramChain::SelectionSet, this, &TChartBinding::TakeViewSelection);
    TakeViewSelection();
}

TChartBinding::~TChartBinding() {
    // Leaves the chain without a program once the binding is gone.
    Chain.SetProgram(nullptr);
}

void TChartBinding::TakeViewSelection() {
    if (Showing)
        return;
    const TProgramChain::TSelection shown = Chain.Selection();
    Doc.SelectPlace({shown.Blocks, shown.Spot});
}

void TChartBinding::ShowDocumentSelection() {
    const TSelectionPlace place = Doc.SelectionPlace();
    const QScopedValueRollback showing(Showing, true);
    // A single block goes through SelectBlock; a run or a spot is shown whole through Select.
    if (place.Blocks && place.Blocks->second == 1)
        Chain.SelectBlock(place.Blocks->first);
    else
        Chain.Select({place.Blocks, place.Spot});
}
