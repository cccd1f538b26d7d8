/*
 * Makes the start element's canvas box: yellow, 90 by 32, with a centred black bold caption, and
 * tagged TagStartBlock so that code reading tag codes can recognise it.
 */
#include "chart/StartPanel.h"

#include "blocks/BlockCatalogue.h"
#include "chart/FcCanvas.h"

using namespace Qt::StringLiterals;

TStartPanel::TStartPanel(TFcCanvas* chart, TChainList* list)
    : TChainPanel(TChainElementKind::Start, chart, list) {
    ChartObject = Chart->AddObject(0, 0, 90, 32, 3);
    ChartObject->SetText(u"开始"_s);
    ChartObject->SetTextHAlign(1);
    ChartObject->SetTextVAlign(1);
    ChartObject->SetFillColor(clYellow);
    TFcFont font = ChartObject->Font();
    font.Color = clBlack;
    font.Height = -16;
    font.Style |= fsBold;
    font.Name = u"宋体"_s;
    ChartObject->SetFont(font);
    ChartObject->TagCode = TagStartBlock;
}
