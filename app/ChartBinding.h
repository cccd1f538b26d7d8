#pragma once

// The chain on the canvas as the view of a document: it shows the document's
// program, and what the document selects; a selection the pupil makes on the
// canvas (a click, the arrow keys) becomes the document's. The chain never
// changes the program: the document's edits do, and the chain follows.

#include <QObject>

class QPlainTextEdit;
class QWidget;
class TDocument;
class TProgramChain;

// What the window shows of the document: its caption and modified mark on
// window, and pane (the listing) emptied when another chart takes its place.
void ShowDocumentIn(TDocument& document, QWidget* window, QPlainTextEdit* pane);

class TChartBinding : public QObject {
    Q_OBJECT
public:
    // Both must outlive the binding.
    TChartBinding(TDocument& document, TProgramChain& chain, QObject* parent = nullptr);
    ~TChartBinding() override;

    // The canvas's selection changed by a click or a drag: the window calls
    // this from the canvas's notice. Also called before acting on the
    // selection in an event that may follow a click at once (a double-click).
    void TakeViewSelection();

private:
    void ShowDocumentSelection();

    TDocument& Doc;
    TProgramChain& Chain;
    // While the chain shows the document's selection, what it tells back is
    // the document's own.
    bool Showing = false;
};
