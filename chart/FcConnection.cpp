/*
 * Keeps a line's two ends up to date with its objects. The constructor places the ends at once
 * through Follow. Follow stores them in the band's own coordinates, so they need no update when
 * that band moves. FirstEnd and LastEnd add the band's offset back to give canvas coordinates.
 * Style changes reach the canvas through ConnectionChanged.
 */
#include "chart/FcConnection.h"

#include "chart/FcCanvas.h"
#include "chart/FcObject.h"

TFcConnection::TFcConnection(TFcCanvas* owner, TFcObject* source, TFcObject* destination,
                             uint8_t sourcePoint, uint8_t destinationPoint)
    : TFcItem(owner), SourceObject(source), DestinationObject(destination),
      SourcePointValue(sourcePoint), DestinationPointValue(destinationPoint) {
    Follow();
}

void TFcConnection::SetStyle(uint8_t style) {
    // An unchanged style returns early, so the canvas is not told of a change and nothing is
    // repainted.
    if (style == StyleValue)
        return;
    StyleValue = style;
    Changed();
}

void TFcConnection::Follow() {
    CrossingValue = SourceObject->BandValue != DestinationObject->BandValue;
    // When the two objects are in different bands, the line is put in band 0, and its ends come
    // from each object's ConnectionPoint rather than from bounds in band coordinates.
    if (CrossingValue) {
        BandValue = 0;
        First = SourceObject->ConnectionPoint(SourcePointValue);
        Last = DestinationObject->ConnectionPoint(DestinationPointValue);
        return;
    }
    BandValue = SourceObject->BandValue;
    First = FcConnectionPoint(SourceObject->BoundsValue, SourcePointValue);
    Last = FcConnectionPoint(DestinationObject->BoundsValue, DestinationPointValue);
}

int32_t TFcConnection::BandOffset() const {
    // Band 0 is the canvas itself, so it adds nothing and the canvas is not asked.
    return BandValue == 0 ? 0 : Chart()->BandOffset(BandValue);
}

int32_t TFcConnection::BandLeft() const {
    return BandValue == 0 ? 0 : Chart()->BandLeft(BandValue);
}

TFcPoint TFcConnection::FirstEnd() const {
    return {First.X + BandLeft(), First.Y + BandOffset()};
}

TFcPoint TFcConnection::LastEnd() const {
    return {Last.X + BandLeft(), Last.Y + BandOffset()};
}

void TFcConnection::Changed() {
    Chart()->ConnectionChanged(this);
}
