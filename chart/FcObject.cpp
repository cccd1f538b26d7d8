/*
 * Stores an object's bounds relative to its band and adds the band's left and offset on every
 * read. Property setters end in Changed, which reports to the canvas, while SetBounds reports the
 * old canvas bounds through ObjectBoundsChanged. Attached groups stay acyclic, with AttachedBy as
 * back links.
 */
#include "chart/FcObject.h"

#include "chart/FcCanvas.h"

#include <algorithm>

TFcObject::TFcObject(TFcCanvas* owner, const TFcBounds& bounds, uint8_t shape)
    : TFcItem(owner), BoundsValue(bounds), ShapeValue(shape), FillColorValue(owner->Color()) {}

TFcObject::~TFcObject() = default;

int32_t TFcObject::BandOffset() const {
    return BandValue == 0 ? 0 : Chart()->BandOffset(BandValue);
}

int32_t TFcObject::BandLeft() const {
    return BandValue == 0 ? 0 : Chart()->BandLeft(BandValue);
}

void TFcObject::SetBounds(int32_t left, int32_t top, uint16_t width, uint16_t height) {
    // Incoming canvas coordinates become band-relative here. The old bounds are taken in canvas
    // coordinates before the assignment so that the canvas receives both positions.
    const TFcBounds bounds{left - BandLeft(), top - BandOffset(), width, height};
    if (bounds == BoundsValue)
        return;
    const TFcBounds old = Bounds();
    BoundsValue = bounds;
    Chart()->ObjectBoundsChanged(this, old);
}

TFcPoint TFcObject::ConnectionPoint(int n) const {
    return FcConnectionPoint(Bounds(), n);
}

TFcObject* TFcObject::Attached(int i) const {
    if (i < 0 || i >= AttachedCount())
        return nullptr;
    return AttachedList[size_t(i)];
}

bool TFcObject::Reaches(const TFcObject* other) const {
    // This is a depth-first search over Attached lists. It ends because AttachObject refuses any
    // link that would close a cycle.
    for (const TFcObject* child : AttachedList)
        if (child == other || child->Reaches(other))
            return true;
    return false;
}

void TFcObject::AttachObject(TFcObject* other) {
    // Refusing an object that already reaches this one keeps the groups free
    // of cycles, which would make collecting a group never end.
    if (other == nullptr || other == this || Reaches(other) || other->Reaches(this))
        return;
    AttachedList.push_back(other);
    other->AttachedBy.push_back(this);
}

void TFcObject::ScrollIntoView() {
    Chart()->ScrollIntoView(this);
}

void TFcObject::Changed() {
    Chart()->ObjectChanged(this);
}
