#pragma once

// Root of the four kinds of program chain element. Each element owns the
// canvas objects that draw it and deletes them when it is destroyed.

#include <memory>
#include <vector>

class TChainElement;
class TFcCanvas;

using TChainList = std::vector<std::unique_ptr<TChainElement>>;

enum class TChainElementKind { Start, End, Seq, Spot };

class TChainElement {
public:
    virtual ~TChainElement() = default;
    TChainElement(const TChainElement&) = delete;
    TChainElement& operator=(const TChainElement&) = delete;

    TChainElementKind ElementKind() const { return KindValue; }

    // The loop depth the chain draws the element at: the loops open around
    // it (a loop's head and tail stand outside their body). Always 0 unless
    // the chain shows the explained look.
    int Depth = 0;
    // What the element does to the depth of those after it: a loop's head
    // opens one (1), its tail closes one (-1), others none. Kept here so
    // that walking the depths of a long chain reads the elements only.
    int LoopStep = 0;

protected:
    explicit TChainElement(TChainElementKind kind) : KindValue(kind) {}

private:
    TChainElementKind KindValue;
};
