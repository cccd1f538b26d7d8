#pragma once

// Fields shared by the start, end and block elements: one canvas object and
// the column the last layout gave it (its top is the object's).

#include "chart/ChainElement.h"

#include <cstdint>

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

protected:
    TChainPanel(TChainElementKind kind, TFcCanvas* chart, TChainList* list)
        : TChainElement(kind), List(list), Chart(chart) {}
};
