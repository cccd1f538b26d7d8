#pragma once

// What the main window's handlers work on, without the main window: a
// document shown by a chain on a chart, the listing pane with its note, and
// the problems list in its dock, in a window of their own. Blocks are added
// with Add.

#include "app/ChartBinding.h"
#include "app/ListingController.h"
#include "app/ProblemsPanel.h"
#include "blocks/BlockCatalogue.h"
#include "chart/FlowChart.h"
#include "chart/ProgramChain.h"
#include "document/TDocument.h"
#include "xml/SimpleXML.h"

#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <functional>
#include <string>

struct THandlerWindow {
    THandlerWindow() {
        auto* central = new QWidget(&Window);
        auto* column = new QVBoxLayout(central);
        Note = new QLabel(central);
        Pane = new QPlainTextEdit(central);
        column->addWidget(Chart, 1);
        column->addWidget(Note);
        column->addWidget(Pane, 1);
        Window.setCentralWidget(central);
        Dock = new QDockWidget(&Window);
        Problems = new TProblemsPanel(Dock);
        Dock->setWidget(Problems);
        Window.addDockWidget(Qt::BottomDockWidgetArea, Dock);
        Dock->hide();
        Window.resize(800, 600);
        Chain.SetCaptionSource([](int kind) {
            const TBlockKind* entry = FindBlockKind(kind);
            return entry ? QString::fromUtf8(entry->Caption.data(), qsizetype(entry->Caption.size()))
                         : QString();
        });
        Chain.BuildInitialChain();
    }
    TListingController::TViews Views() {
        return {&Window, Pane, Note, Problems, Dock, Chart};
    }
    // Appends a block of kind with values, or its default record.
    void Add(TKindId kind, const std::function<void(TRecordValues&)>& values = {}) {
        TRecordValues record(kind);
        if (values)
            values(record);
        Doc.Program().Insert(Doc.Program().Count(),
                               {TProgramBlock{0, KindNumber(kind), BuildRecord(Scratch, kind, record)}});
    }
    TBlockId IdAt(std::size_t index) const { return Doc.Program().At(index).Id; }
    TFcObject* BlockAt(std::size_t index) { return Chain.BlockObjectAt(index); }

    QMainWindow Window;
    // The window takes it once it is laid out.
    TFlowChart* Chart = new TFlowChart;
    QLabel* Note = nullptr;
    QPlainTextEdit* Pane = nullptr;
    QDockWidget* Dock = nullptr;
    TProblemsPanel* Problems = nullptr;
    TSimpleXML Scratch;
    TDocument Doc{Scratch};
    // Made after the window and gone before it: its elements delete their
    // objects from the canvas.
    TProgramChain Chain{Chart, &Scratch};
    TChartBinding Binding{Doc, Chain};
};
