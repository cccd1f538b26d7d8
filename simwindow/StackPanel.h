#pragma once

// What the run is inside of: the FOR loops open now (the variable, its
// value and the limit) and the GOSUB calls open now (the listing line their
// RETURN goes on with, and its statement), each innermost first. Loops and
// calls are kept apart as the robot keeps them: a RETURN does not close the
// loops opened in the subroutine, nor a NEXT the calls.
//
// Fed a simulator (Show), not a run, so the window may show it any state of
// the run.

#include <QStringList>
#include <QWidget>

class QListWidget;
class TSimulator;

class TStackPanel : public QWidget {
    Q_OBJECT

public:
    explicit TStackPanel(QWidget* parent = nullptr);

    void Show(const TSimulator& sim);
    // No program: says so.
    void Clear();

    // The lines shown, top to bottom, the section titles among them.
    QStringList Lines() const { return ShownLines; }

    QListWidget* List = nullptr;

private:
    void SetLines(const QStringList& lines, int titles);

    QStringList ShownLines;
};
