/*
 * Removes the element's canvas object from its chart when the element is destroyed.
 */
#include "chart/ChainPanel.h"

#include "chart/FcCanvas.h"

TChainPanel::~TChainPanel() {
    Chart->RemoveObject(ChartObject);
}
