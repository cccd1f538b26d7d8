#pragma once

// Fields shared by the start, end and block elements: one canvas object and
// the column the last layout gave it (its top is the object's).

#include "chart/ChainElement.h"
#include "chart/FlowArrows.h"

#include <cstdint>
#include <string>

class TFcObject;

class TChainPanel : public TChainElement {
public:
    ~TChainPanel() override;

    int32_t Left = 0;
    int32_t Width = 90;
    int32_t Height = 32;
    TChainList* List;
    TFcCanvas* Chart;
    TFcObject* ChartObject = nullptr;
    // What a block does in the program's flow, and the label or subroutine
    // name its record holds (bytes, as the compile reads them), so that the
    // arrows are found without reading every record again.
    TFlowRole FlowRole = TFlowRole::None;
    std::string FlowName;

protected:
    TChainPanel(TChainElementKind kind, TFcCanvas* chart, TChainList* list)
        : TChainElement(kind), List(list), Chart(chart) {}
};
