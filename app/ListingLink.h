#pragma once

// The listing pane and the chart point at each other. While the pane shows
// what the last compile wrote, selecting blocks highlights the lines they
// made, and putting the cursor on a line selects the block that made it.
// Once the chart changes or the pane is edited, a quiet note above the pane
// says so and the highlighting stops until the next compile.

#include "program/Program.h"

#include <QObject>
#include <QStringList>

#include <optional>
#include <unordered_map>
#include <vector>

class QLabel;
class QPlainTextEdit;
class TProgramChain;

class TListingLink : public QObject {
    Q_OBJECT
public:
    enum class TState {
        Empty,        // nothing in the pane
        Current,      // the last compile's listing of the chart as it is
        ChartChanged, // the last compile's listing; the chart changed since
        EditedByHand, // the pane was typed into
        Imported,     // a listing read from a file
    };

    // The chain's program must outlive the link.
    TListingLink(QPlainTextEdit* pane, QLabel* note, TProgramChain& chain,
                 QObject* parent = nullptr);
    ~TListingLink() override;

    // The pane shows lines, lines[i] made by block map[i] (0: none).
    void ShowCompiled(const QStringList& lines, std::vector<TBlockId> map);
    void ShowImported(const QString& text);

    TState State() const { return StateValue; }
    // The block that made pane row `row`, while the pane shows the last
    // compile of the chart as it is.
    std::optional<TBlockId> BlockOfRow(int row) const;
    // Puts the cursor on row and selects its block, as a click there does.
    void SelectRow(int row);
    // Highlights the lines of the selected blocks (none when the pane is not
    // the chart's listing) and scrolls the first into view.
    void ShowSelection();
    // The rows highlighted now.
    std::vector<int> HighlightedRows() const { return Highlighted; }

signals:
    void StateChanged();

private:
    void SetState(TState state);
    void PaneChanged();
    void CursorMoved();
    void Highlight(const std::vector<int>& rows);

    QPlainTextEdit* Pane;
    QLabel* Note;
    TProgramChain& Chain;
    TProgram* Model;
    int ListenerHandle = 0;
    TState StateValue = TState::Empty;
    std::vector<TBlockId> Map;
    // The first pane row of every block in Map.
    std::unordered_map<TBlockId, int> FirstRow;
    std::vector<int> Highlighted;
    // Set while the link itself changes the pane or the selection.
    bool Syncing = false;
};
