#pragma once

// The variables of a run as the pupil watches them: a compact table of the
// variables the program uses, name and value, three to a row, with the ones
// the last statement changed highlighted; while the run is paused a value is
// changed by double-clicking it (or F2) and typing a new one.
//
// The highlight. Paused, it is exactly what the statement last started
// changed, so each 单步 shows what that step did. Running, a frame may run
// thousands of statements and the last one's changes would light up at
// random from frame to frame; so a variable lights up when its value differs
// from the one shown last (or the frame's last statement changed it) and
// stays lit for HoldMs of wall time after the last such change: a counter
// that keeps moving stays lit, one that changed once is seen for a moment.
//
// The panel is fed a simulator (Show), not a run, so the window may show it
// any state of the run, the live one or a copy.

#include "sim/SimTypes.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class QLabel;
class QTableWidget;
class TSimulator;

class TWatchPanel : public QWidget {
    Q_OBJECT

public:
    // Variable-and-value pairs in a row of the table.
    static constexpr int PairsPerRow = 3;
    // While running, a change stays highlighted this long (wall time).
    static constexpr qint64 HoldMs = 600;

    explicit TWatchPanel(QWidget* parent = nullptr);

    // Shows the variables in `used` (bit 0 = A) as `sim` holds them.
    // `running`: the run goes on frame by frame (the highlight is held as
    // above, and nothing can be edited); otherwise it is paused, or ready,
    // or finished, and a value may be edited unless it is finished.
    void Show(const TSimulator& sim, std::uint32_t used, bool running);
    // No program: an empty table, nothing to edit.
    void Clear();

    // The pupil's text for variable `index` (0 = A): a whole number from
    // -32768 to 32767 (blanks around it allowed) is given to VariableEdited;
    // anything else, or an edit while it runs, after the end or without a
    // program, is refused with a message under the table and changes
    // nothing. True when taken.
    bool Edit(int index, const QString& text);
    // Values can be edited now.
    bool Editable() const { return EditableFlag; }

    // What the table shows of variable `index`: its value as text, empty
    // when it is not shown; and whether it is highlighted.
    QString ValueText(int index) const;
    bool Highlighted(int index) const;
    // The last refusal, empty when there is none.
    QString Message() const;

    // The wall clock in ms the held highlight is measured on; a steady
    // clock unless a test hands in its own.
    void SetClock(std::function<qint64()> clock) { Clock = std::move(clock); }

    QTableWidget* Table = nullptr;
    QLabel* EmptyLabel = nullptr;
    QLabel* MessageLabel = nullptr;

signals:
    // The pupil gave variable `index` (0 = A) this value while the run was
    // paused; the window gives it to the run and shows the state again.
    void VariableEdited(int index, std::int16_t value);

private:
    void Layout(std::uint32_t used);
    void Refuse(const QString& message);
    void SetEditable(bool editable);
    void Paint(int index, bool lit);
    // Why variable `name` cannot be edited now.
    QString NotEditableText(const QString& name) const;

    std::function<qint64()> Clock;
    std::uint32_t Shown = 0; // the variables in the table
    bool EditableFlag = false;
    bool RunningFlag = false;
    // The values last shown, and since when (Steps) they are known.
    std::array<std::int16_t, SimVariableCount> LastValues{};
    std::uint64_t LastSteps = 0;
    bool HaveLast = false;
    // Running: until when each variable stays lit (Clock's ms).
    std::array<qint64, SimVariableCount> LitUntil{};
    std::uint32_t Lit = 0;
};
