/*
 * Shows the variables a program uses as name and value cell pairs, highlights those that changed,
 * and lets a paused run's values be edited. Layout puts the k-th used variable, in bit order, at
 * row k / PairsPerRow and columns 2·(k % PairsPerRow) and the one after it; Paint, Show and
 * ValueText find a variable's cells by counting the used bits below it. Show refreshes values and
 * the highlight from a simulator and decides whether editing is allowed. An edit goes from the
 * delegate to Edit, which checks the text and emits VariableEdited, and the new value appears only
 * when Show runs again.
 */
#include "simwindow/WatchPanel.h"

#include "sim/Simulator.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <bit>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Each name item and value item stores its variable's index under this role. Blank cells have no
// index, which is how the delegate and the double-click handler tell them apart.
constexpr int VariableRole = Qt::UserRole;
constexpr int Count = int(SimVariableCount);
// A name's cell, and a lit pair's: the value pale yellow, its name deeper.
const QColor NameBackground(0xe4, 0xe8, 0xee);
const QColor LitBackground(0xff, 0xec, 0x8c);
const QColor LitNameBackground(0xf5, 0xc8, 0x40);

// A value cell's editor: a line for the number, handed to the panel when the
// pupil is done, which takes or refuses it; the table's item is only ever
// written by Show.
class TValueDelegate : public QStyledItemDelegate {
public:
    explicit TValueDelegate(TWatchPanel* panel) : QStyledItemDelegate(panel), Panel(panel) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        // The line edit accepts at most twelve characters and refuses longer text as it is typed.
        auto* line = new QLineEdit(parent);
        line->setObjectName(u"VariableEditor"_s);
        line->setMaxLength(12);
        return line;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* line = static_cast<QLineEdit*>(editor);
        // The editor starts from the displayed value with all of it selected, so typing replaces
        // it.
        line->setText(index.data(Qt::DisplayRole).toString());
        line->selectAll();
    }
    // The model is never written here: the text goes to Edit, and the value cell changes only when
    // Show runs after the window has applied VariableEdited. A refused edit therefore leaves the
    // old value on screen.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        const QVariant var = index.data(VariableRole);
        if (var.isValid())
            Panel->Edit(var.toInt(), static_cast<QLineEdit*>(editor)->text());
    }

private:
    TWatchPanel* Panel;
};

QString VariableName(int index) {
    // Index 0 gives "A" and index 2 gives "C".
    return QString(QChar(u'A' + index));
}

} // namespace

TWatchPanel::TWatchPanel(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    Table = new QTableWidget(0, 2 * PairsPerRow, this);
    Table->setObjectName(u"WatchTable"_s);
    Table->horizontalHeader()->hide();
    Table->verticalHeader()->hide();
    // No selection, whose colour would hide the highlight; the current cell
    // is what F2 edits.
    Table->setSelectionMode(QAbstractItemView::NoSelection);
    // The names' shaded cells part the pairs; the empty cells of the last
    // row show nothing.
    Table->setShowGrid(false);
    // Editing starts disabled, and SetEditable turns the triggers on once a paused, unfinished
    // state is shown.
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // The delegate is parented to the panel, so it lives as long as the panel does.
    Table->setItemDelegate(new TValueDelegate(this));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    Table->setFont(fixed);
    const QFontMetrics metrics(fixed);
    Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are fixed at the font's height plus 6 pixels, and Layout uses this size to fix the
    // table's height.
    Table->verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
    for (int pair = 0; pair < PairsPerRow; ++pair) {
        Table->horizontalHeader()->setSectionResizeMode(2 * pair, QHeaderView::Fixed);
        // Name columns are fixed at the width of a "W" plus 12 pixels, and value columns share the
        // remaining width.
        Table->setColumnWidth(2 * pair, metrics.horizontalAdvance(u"W"_s) + 12);
        Table->horizontalHeader()->setSectionResizeMode(2 * pair + 1, QHeaderView::Stretch);
    }
    // Wide enough for three "-32768" side by side.
    Table->setMinimumWidth(
        PairsPerRow * (metrics.horizontalAdvance(u"W-32768"_s) + 24) + 2 * Table->frameWidth());
    Table->hide();
    column->addWidget(Table);
    // A double-click that cannot edit says why.
    connect(Table, &QTableWidget::itemDoubleClicked, this, [this](QTableWidgetItem* item) {
        const QVariant var = item->data(VariableRole);
        // This only acts while editing is off, because otherwise the double-click opens the
        // editor. Blank cells carry no variable and are ignored.
        if (!EditableFlag && var.isValid())
            Refuse(NotEditableText(VariableName(var.toInt())));
    });
    EmptyLabel = new QLabel(u"程序没有用到变量"_s, this);
    column->addWidget(EmptyLabel);
    MessageLabel = new QLabel(this);
    MessageLabel->setObjectName(u"WatchMessage"_s);
    MessageLabel->setWordWrap(true);
    MessageLabel->setStyleSheet(u"QLabel { color: #b00000; }"_s);
    MessageLabel->hide();
    column->addWidget(MessageLabel);

    // The timer is held through a shared pointer, so every copy of this function uses the same
    // timer. It starts on the first call.
    Clock = [timer = std::make_shared<QElapsedTimer>()] {
        if (!timer->isValid())
            timer->start();
        return timer->elapsed();
    };
    // Filling with the lowest value means no variable is held lit until a change sets its time.
    LitUntil.fill(std::numeric_limits<qint64>::min());
}

void TWatchPanel::Layout(std::uint32_t used) {
    // If the set of variables is the same as shown, the items keep their text and highlight and
    // nothing is rebuilt.
    if (used == Shown)
        return;
    Shown = used;
    // New items carry no highlight, so Lit starts empty and the next Show repaints whatever is lit
    // at that point.
    Lit = 0;
    const int count = std::popcount(used);
    // The row count is rounded up, so four used variables make two rows.
    const int rows = (count + PairsPerRow - 1) / PairsPerRow;
    Table->clearContents();
    Table->setRowCount(rows);
    int k = 0;
    // Variables are placed in bit order. For example, with A, C and F used, A takes row 0 columns
    // 0–1, C columns 2–3 and F columns 4–5.
    for (int v = 0; v < Count; ++v) {
        if (!(used & (1u << v)))
            continue;
        const int row = k / PairsPerRow;
        const int col = 2 * (k % PairsPerRow);
        auto* name = new QTableWidgetItem(VariableName(v));
        name->setFlags(Qt::ItemIsEnabled);
        name->setTextAlignment(Qt::AlignCenter);
        QFont bold = Table->font();
        bold.setBold(true);
        name->setFont(bold);
        name->setBackground(NameBackground);
        name->setData(VariableRole, v);
        auto* value = new QTableWidgetItem;
        // Only value cells can be edited; name cells are just enabled.
        value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setData(VariableRole, v);
        Table->setItem(row, col, name);
        Table->setItem(row, col + 1, value);
        ++k;
    }
    // The empty cells of the last row take no clicks.
    for (; k % PairsPerRow != 0; ++k) {
        // With four variables, k runs 4 and 5, which fills the last two pairs of row 1 with items
        // that have no flags.
        for (int c = 0; c < 2; ++c) {
            auto* blank = new QTableWidgetItem;
            blank->setFlags(Qt::NoItemFlags);
            Table->setItem(k / PairsPerRow, 2 * (k % PairsPerRow) + c, blank);
        }
    }
    // When no variable is used, the table is hidden and "程序没有用到变量" is shown in its place.
    Table->setVisible(count > 0);
    EmptyLabel->setVisible(count == 0);
    // The height is fixed to exactly its rows, so the table never needs to scroll.
    Table->setFixedHeight(rows * Table->verticalHeader()->defaultSectionSize() +
                          2 * Table->frameWidth());
}

void TWatchPanel::Paint(int index, bool lit) {
    // k counts the shown variables below index. For example, with A, C and F shown, F has k 2, so
    // its cells are row 0, columns 4 and 5.
    const int k = std::popcount(Shown & ((1u << index) - 1));
    const int row = k / PairsPerRow;
    const int col = 2 * (k % PairsPerRow);
    if (QTableWidgetItem* name = Table->item(row, col))
        name->setBackground(lit ? LitNameBackground : NameBackground);
    // An unlit value cell gets an empty brush, while an unlit name cell goes back to its grey
    // shade.
    if (QTableWidgetItem* value = Table->item(row, col + 1))
        value->setBackground(lit ? QBrush(LitBackground) : QBrush());
}

void TWatchPanel::Show(const TSimulator& sim, std::uint32_t used, bool running) {
    Layout(used);
    std::uint32_t lit = 0;
    // Layout runs first, so the items used below exist for `used` and Lit matches them.
    if (running) {
        const qint64 now = Clock();
        // The lit set starts from what the last statement changed. Values that differ from the
        // last shown state are added only if a state was shown before and the step count has not
        // gone back, because after a reset the values differ without any statement changing them.
        std::uint32_t changed = sim.VariablesChanged();
        // A state from before the one shown last (a reset) is no change.
        if (HaveLast && sim.Steps() >= LastSteps) {
            for (int v = 0; v < Count; ++v) {
                if (sim.Variable(v) != LastValues[std::size_t(v)])
                    changed |= 1u << v;
            }
        }
        for (int v = 0; v < Count; ++v) {
            // A change extends the hold to now plus 600 ms. For example, a change at 1000 ms holds
            // until 1600, so a Show at 1599 lights the variable and a Show at 1600 does not,
            // unless it changed again.
            if (changed & (1u << v))
                LitUntil[std::size_t(v)] = now + HoldMs;
            if (LitUntil[std::size_t(v)] > now)
                lit |= 1u << v;
        }
    } else {
        // When not running, the lit set is exactly the last statement's changes. Any held
        // highlights are dropped so they do not carry into the next run.
        lit = sim.VariablesChanged();
        LitUntil.fill(std::numeric_limits<qint64>::min());
    }
    // Variables that are not in the table are never lit.
    lit &= Shown;
    for (int v = 0; v < Count; ++v) {
        // The value is recorded for every variable, shown or not, so the next running Show
        // compares against this state.
        LastValues[std::size_t(v)] = sim.Variable(v);
        if (!(Shown & (1u << v)))
            continue;
        const int k = std::popcount(Shown & ((1u << v) - 1));
        QTableWidgetItem* item = Table->item(k / PairsPerRow, 2 * (k % PairsPerRow) + 1);
        const QString text = QString::number(sim.Variable(v));
        if (item->text() != text)
            item->setText(text);
        // Only cells whose highlight has flipped are repainted.
        if (((Lit ^ lit) >> v) & 1)
            Paint(v, (lit >> v) & 1);
    }
    Lit = lit;
    LastSteps = sim.Steps();
    HaveLast = true;
    RunningFlag = running;
    // Values can be edited only while paused or ready, and not once the run has finished.
    SetEditable(!running && !sim.Finished());
}

void TWatchPanel::Clear() {
    // Layout(0) empties the table and shows the empty label instead.
    Layout(0);
    RunningFlag = false;
    // Forgetting the last values stops the next program's first Show from comparing against this
    // program's values.
    HaveLast = false;
    LitUntil.fill(std::numeric_limits<qint64>::min());
    SetEditable(false);
}

void TWatchPanel::SetEditable(bool editable) {
    // When the setting has not changed, this returns before the message is cleared, so a refusal
    // stays visible across Shows of the same paused state.
    if (editable == EditableFlag)
        return;
    EditableFlag = editable;
    // Any refusal is cleared whenever editing is turned on or off.
    MessageLabel->clear();
    MessageLabel->hide();
    if (!editable)
        Table->reset(); // an editor left open when the run went on is dropped
    // AnyKeyPressed lets typing on the current cell start an edit, in addition to double-click and
    // F2.
    Table->setEditTriggers(editable ? QAbstractItemView::DoubleClicked |
                                          QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::AnyKeyPressed
                                    : QAbstractItemView::NoEditTriggers);
    Table->setToolTip(editable ? u"双击一个值可以改它，下一条语句就用新的值"_s
                               : u"暂停后可以双击改变量的值"_s);
}

bool TWatchPanel::Edit(int index, const QString& text) {
    // This check comes first: a variable that is not in the table is refused whether or not
    // editing is allowed.
    if (index < 0 || index >= Count || !(Shown & (1u << index))) {
        Refuse(u"没有这个变量"_s);
        return false;
    }
    const QString name = VariableName(index);
    if (!EditableFlag) {
        Refuse(NotEditableText(name));
        return false;
    }
    // Full-width digits and signs, as a Chinese input method types them, are
    // taken as the plain ones.
    QString plain = text.normalized(QString::NormalizationForm_KC).trimmed();
    // NFKC normalisation turns full-width digits and signs into ASCII, so "－１２" becomes "-12". The
    // Unicode minus sign is mapped to '-' by hand.
    plain.replace(QChar(0x2212), u'-');
    static const QRegularExpression whole(u"^[+-]?[0-9]+$"_s);
    // Only a whole number with an optional sign passes, so "3.5", "1e3" and empty text are
    // refused. The message quotes the text as typed.
    if (!whole.match(plain).hasMatch()) {
        Refuse(u"“%1”不是整数，%2 没有改：变量的值是 -32768 到 32767 之间的整数"_s.arg(
            text.trimmed(), name));
        return false;
    }
    bool ok = false;
    // ok is false for digit strings too long for a long long. Those strings, and values outside
    // the int16 range such as 40000, get the range message.
    const qlonglong value = plain.toLongLong(&ok);
    if (!ok || value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max()) {
        Refuse(u"%1 超出范围，%2 没有改：变量的值在 -32768 到 32767 之间"_s.arg(plain, name));
        return false;
    }
    // An accepted value clears any earlier refusal.
    MessageLabel->clear();
    MessageLabel->hide();
    // The cast is exact because the range was checked above.
    emit VariableEdited(index, std::int16_t(value));
    return true;
}

QString TWatchPanel::NotEditableText(const QString& name) const {
    // An empty table means there is no program.
    if (Shown == 0)
        return u"没有程序"_s;
    if (RunningFlag)
        return u"运行时不能改 %1：先按“暂停”"_s.arg(name);
    // If the panel is neither running nor editable, the run has finished.
    return u"程序已经结束，改 %1 没有用：单步或运行会从头开始，那时再改"_s.arg(name);
}

void TWatchPanel::Refuse(const QString& message) {
    MessageLabel->setText(message);
    MessageLabel->show();
}

QString TWatchPanel::ValueText(int index) const {
    // Returns an empty string for an index outside the variables or for a variable that is not in
    // the table.
    if (index < 0 || index >= Count || !(Shown & (1u << index)))
        return QString();
    const int k = std::popcount(Shown & ((1u << index) - 1));
    const QTableWidgetItem* item = Table->item(k / PairsPerRow, 2 * (k % PairsPerRow) + 1);
    // Reads the cell itself, which is the value as displayed.
    return item ? item->text() : QString();
}

bool TWatchPanel::Highlighted(int index) const {
    // Lit is already masked to the shown variables.
    return index >= 0 && index < Count && ((Lit >> index) & 1);
}

QString TWatchPanel::Message() const {
    return MessageLabel->text();
}
