#pragma once

// 模拟运行: the simulation window runs the listing a run takes; the row it
// runs is shown on the listing and its block selected on the chart, and the
// block of a runtime error carries a red mark until the run is cleared.

#include "program/Program.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QWidget;
class TFormSimulate;
class TListingController;
class TProgramChain;

class TSimulationHandler : public QObject {
    Q_OBJECT
public:
    // form is the window's slot for the simulation window, which the first
    // run makes (a child of mainWindow, placed beside it). phraseOf gives
    // the words a speech block says for phrase number n. listing, chain and
    // form must outlive the handler.
    TSimulationHandler(QWidget* mainWindow, TListingController& listing, TProgramChain& chain,
                       TFormSimulate*& form, std::function<QString(int n)> phraseOf,
                       QObject* parent = nullptr);

    // 模拟运行 (F6), for the window's menus.
    QAction* SimulateAction = nullptr;

    // Opens the simulation window, or brings it forward following the chart
    // as it is now.
    void Simulate();
    // The block the last run stopped on with an error, while it is marked.
    std::optional<TBlockId> ErrorBlock() const { return ErrorBlockId; }
    // The simulation window, once the first run made it.
    TFormSimulate* Window() const { return Form; }

signals:
    // The simulation window was just made: what a run takes from the main
    // window besides its listing (the breakpoints) is handed to it here.
    void WindowMade(TFormSimulate* form);

private:
    void MakeWindow();
    void ShowError(int row);
    void ClearError();

    QWidget* MainWindow;
    TListingController& Listing;
    TProgramChain& Chain;
    TFormSimulate*& Form;
    std::function<QString(int)> PhraseOf;
    std::optional<TBlockId> ErrorBlockId;
};
