/*
 * Keeps a listing pane and the chain's block selection in step while the pane holds the last
 * compile's output. ShowCompiled stores a row-to-block map and each block's first row. A cursor
 * move in the pane maps its row back to a block and selects it in the chain, and ShowSelection
 * turns the chain's selected run into highlighted rows. A program listener, typing in the pane and
 * ShowImported move the state off Current. SetState then drops the map and highlight and sets the
 * note. The Syncing flag marks the link's own pane changes so its signal handlers ignore them.
 */
#include "app/ListingLink.h"

#include "chart/ProgramChain.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>

using namespace Qt::StringLiterals;

namespace {

// The background of the lines a selected block made.
const QColor HighlightColor(0xCD, 0xE8, 0xFF);

// Runs f with the link's own changes marked as such.
template <typename F> void Quietly(bool& flag, F f) {
    // Restores the earlier value rather than false, so a nested call leaves the flag set until the
    // outer one ends.
    const bool was = flag;
    flag = true;
    f();
    flag = was;
}

} // namespace

TListingLink::TListingLink(QPlainTextEdit* pane, QLabel* note, TProgramChain& chain,
                           QObject* parent)
    : QObject(parent), Pane(pane), Note(note), Chain(chain), Model(&chain.Program()) {
    // Only the first program change after a compile acts; Imported and EditedByHand are left as
    // they are.
    ListenerHandle = Model->AddListener([this](const TProgramChange&) {
        if (StateValue == TState::Current)
            SetState(TState::ChartChanged);
    });
    // setPlainText in ShowCompiled also emits textChanged; without the Syncing check a compile
    // would at once count as a hand edit.
    connect(Pane, &QPlainTextEdit::textChanged, this, [this] {
        if (!Syncing)
            PaneChanged();
    });
    connect(Pane, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (!Syncing)
            CursorMoved();
    });
    Note->setVisible(false);
}

TListingLink::~TListingLink() {
    // Without this the program would call a lambda holding a dangling this; Model must still be
    // alive here.
    Model->RemoveListener(ListenerHandle);
}

void TListingLink::ShowCompiled(const QStringList& lines, std::vector<TBlockId> map) {
    Quietly(Syncing, [&] { Pane->setPlainText(lines.join(u'\n')); });
    Map = std::move(map);
    // Pads with 0 (no block) or cuts, so Map has one entry per line: 5 lines with a map of 3
    // leaves rows 3 and 4 without a block.
    Map.resize(std::size_t(lines.size()), 0);
    FirstRow.clear();
    // try_emplace never overwrites, so each block keeps its lowest row: map {0,7,7,3,7} gives 7→1
    // and 3→3.
    for (std::size_t row = 0; row < Map.size(); ++row)
        if (Map[row] != 0)
            FirstRow.try_emplace(Map[row], int(row));
    SetState(TState::Current);
    ShowSelection();
}

void TListingLink::ShowImported(const QString& text) {
    Quietly(Syncing, [&] { Pane->setPlainText(text); });
    SetState(text.isEmpty() ? TState::Empty : TState::Imported);
}

std::optional<TBlockId> TListingLink::BlockOfRow(int row) const {
    if (StateValue != TState::Current || row < 0 || std::size_t(row) >= Map.size() || Map[std::size_t(row)] == 0)
        return std::nullopt;
    return Map[std::size_t(row)];
}

void TListingLink::SelectRow(int row) {
    // An out-of-range row gives an invalid block; the cursor then stays put, but CursorMoved still
    // acts on its current row.
    const QTextBlock line = Pane->document()->findBlockByNumber(row);
    if (line.isValid())
        Quietly(Syncing, [&] {
            QTextCursor cursor(line);
            Pane->setTextCursor(cursor);
            Pane->ensureCursorVisible();
        });
    // Called directly because Syncing kept the cursor signal from doing it.
    CursorMoved();
}

void TListingLink::CursorMoved() {
    const std::optional<TBlockId> id = BlockOfRow(Pane->textCursor().blockNumber());
    if (!id)
        return;
    if (const std::optional<std::size_t> index = Model->IndexOf(*id))
        Chain.SelectBlock(*index);
}

void TListingLink::ShowSelection() {
    if (StateValue != TState::Current) {
        Highlight({});
        return;
    }
    std::vector<int> rows;
    // The run is a first index and a count; a block that made no lines has no FirstRow entry and
    // is skipped.
    if (const auto run = Chain.SelectedBlocks()) {
        for (std::size_t i = run->first; i < run->first + run->second; ++i) {
            const TBlockId id = Model->At(i).Id;
            const auto first = FirstRow.find(id);
            if (first == FirstRow.end())
                continue;
            // Stops at the first row of another block, so with map {0,7,7,3,7} block 7 gives rows
            // 1 and 2 but not 4.
            for (int row = first->second; std::size_t(row) < Map.size() && Map[std::size_t(row)] == id; ++row)
                rows.push_back(row);
        }
    }
    // Called even when empty, so an earlier highlight is removed.
    Highlight(rows);
    if (rows.empty())
        return;
    // The cursor stays where it is when it is on one of the lines already
    // (a click on the second line of a sound block).
    const int cursorRow = Pane->textCursor().blockNumber();
    if (std::find(rows.begin(), rows.end(), cursorRow) != rows.end())
        return;
    // Quiet, or CursorMoved would select the single block under the new cursor and shrink a
    // selection of several blocks.
    Quietly(Syncing, [&] {
        Pane->setTextCursor(QTextCursor(Pane->document()->findBlockByNumber(rows.front())));
        Pane->ensureCursorVisible();
    });
}

void TListingLink::Highlight(const std::vector<int>& rows) {
    // Skips rebuilding the extra selections when the rows are unchanged.
    if (rows == Highlighted)
        return;
    Highlighted = rows;
    QList<QTextEdit::ExtraSelection> selections;
    selections.reserve(qsizetype(rows.size()));
    for (const int row : rows) {
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(Pane->document()->findBlockByNumber(row));
        selection.format.setBackground(HighlightColor);
        selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        selections.push_back(selection);
    }
    Pane->setExtraSelections(selections);
}

void TListingLink::PaneChanged() {
    SetState(Pane->document()->isEmpty() ? TState::Empty : TState::EditedByHand);
}

void TListingLink::SetState(TState state) {
    // Runs even when the state is unchanged, so BlockOfRow and ShowSelection find nothing in any
    // state but Current.
    if (state != TState::Current) {
        Map.clear();
        FirstRow.clear();
        Highlight({});
    }
    // The note and StateChanged change only on a real change of state.
    if (state == StateValue)
        return;
    StateValue = state;
    switch (state) {
    case TState::ChartChanged:
        Note->setText(u"流程图已修改，请重新编译"_s);
        break;
    case TState::EditedByHand:
        Note->setText(u"列表已手工修改"_s);
        break;
    case TState::Imported:
        Note->setText(u"列表是从文件导入的"_s);
        break;
    default:
        Note->clear();
        break;
    }
    // Empty and Current clear the text, which hides the label.
    Note->setVisible(!Note->text().isEmpty());
    emit StateChanged();
}
