#pragma once

// A line between a numbered connection point of one object and one of
// another: straight, or an elbow (FcElbowPoints) that joins ends in two
// columns with square corners. Its ends follow the objects whenever their
// bounds change. A line between two objects of one band lies in that band
// and moves with it.

#include "chart/FcItem.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class TFcObject;

// Connection styles.
inline constexpr uint8_t FcLineStraight = 0;
inline constexpr uint8_t FcLineElbow = 1;

struct TFcConnectionArrow {
    // 0: no arrowhead; the program never draws any.
    uint8_t Kind = 0;
};

class TFcConnection : public TFcItem {
public:
    bool IsObject() const override { return false; }

    TFcObject* Source() const { return SourceObject; }
    uint8_t SourcePoint() const { return SourcePointValue; }
    TFcObject* Destination() const { return DestinationObject; }
    uint8_t DestinationPoint() const { return DestinationPointValue; }

    uint8_t Style() const { return StyleValue; }
    void SetStyle(uint8_t style);

    TFcConnectionArrow SourceArrow;
    TFcConnectionArrow DestinationArrow;
    TColor PenColor() const { return clBlack; }
    int PenWidth() const { return 1; }

    // In canvas coordinates.
    TFcPoint FirstEnd() const;
    TFcPoint LastEnd() const;
    // Bounding box of the line's pixels.
    TFcRect BoundsRect() const { return BandBounds().Moved({BandLeft(), BandOffset()}); }
    // The band the line lies in: its objects' band when they share one, else 0.
    int Band() const { return BandValue; }

protected:
    void Changed() override;

private:
    friend class TFcCanvas;
    friend class TFcObject;
    TFcConnection(TFcCanvas* owner, TFcObject* source, TFcObject* destination,
                  uint8_t sourcePoint, uint8_t destinationPoint);
    // Recomputes both ends (and the band) from the objects.
    void Follow();
    TFcRect BandBounds() const { return FcSegmentBounds(First, Last); }
    int32_t BandOffset() const;
    int32_t BandLeft() const;
    // Whether the ends were in two different bands at the last Follow.
    bool Crosses() const { return CrossingValue; }

    TFcObject* SourceObject;
    TFcObject* DestinationObject;
    uint8_t SourcePointValue;
    uint8_t DestinationPointValue;
    uint8_t StyleValue = 0;
    int BandValue = 0;
    bool CrossingValue = false;
    // In the band's coordinates.
    TFcPoint First;
    TFcPoint Last;
    template <typename> friend class TFcItemStore;
    size_t Slot = 0;
};
