#pragma once

// What the arrows of a chain must be, checked from the program itself: one
// route per jump, conditional jump and call, in block order, to the label
// or subroutine start the compiled listing goes to (the first whose name
// is the same ignoring the case of ASCII letters, when one has exactly the
// name), a stub otherwise; none outside the explained look. With geometry,
// also that no route runs through an object of the chart and that routes
// on one side whose rows overlap keep to different lanes.

#include "blocks/BlockCatalogue.h"
#include "chart/FcCanvas.h"
#include "chart/ProgramChain.h"
#include "xml/SimpleXML.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace flow_routes {

inline std::string Upper(std::string name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x81 && c <= 0xFE)
            ++i; // the second byte of a double-byte character stays
        else
            name[i] = char(std::toupper(c));
    }
    return name;
}

inline std::string NameOf(TSimpleXML& scratch, const TProgramBlock& block, const char* field) {
    try {
        return ReadRecord(scratch, block.Record, block.Kind).Text(field);
    } catch (const ESimpleXMLError&) {
        return {};
    }
}

// Whether the segment from a to b (one of them level or upright) meets the
// rectangle.
inline bool Meets(TFcPoint a, TFcPoint b, const TFcRect& r) {
    const TFcRect s{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X) + 1,
                    std::max(a.Y, b.Y) + 1};
    return s.Intersects(r);
}

} // namespace flow_routes

inline ::testing::AssertionResult RoutesShowFlow(const TProgramChain& chain, const TFcCanvas& chart,
                                                 bool geometry) {
    using namespace flow_routes;
    const std::vector<TFcRoute>& routes = chart.Routes();
    if (!chain.Explained() || !chain.FlowArrowsShown())
        return routes.empty() ? ::testing::AssertionSuccess()
                              : ::testing::AssertionFailure() << routes.size() << " routes shown";
    const TProgram& program = chain.Program();
    TSimpleXML scratch;
    const int label = KindNumber(TKindId::GOTOBegin);
    const int sub = KindNumber(TKindId::SubBegin);
    const int call = KindNumber(TKindId::GOSUB);
    // Each block's name, read once.
    std::vector<std::string> names(program.Count());
    for (std::size_t i = 0; i < program.Count(); ++i) {
        const int kind = program.At(i).Kind;
        if (kind == sub || kind == call)
            names[i] = NameOf(scratch, program.At(i), "sub");
        else if (kind == label || kind == KindNumber(TKindId::GOTOEnd) ||
                 kind == KindNumber(TKindId::GOTOIF))
            names[i] = NameOf(scratch, program.At(i), "label");
    }
    std::size_t k = 0;
    for (std::size_t i = 0; i < program.Count(); ++i) {
        const TProgramBlock& b = program.At(i);
        const bool calls = b.Kind == call;
        if (!calls && b.Kind != KindNumber(TKindId::GOTOEnd) && b.Kind != KindNumber(TKindId::GOTOIF))
            continue;
        if (k >= routes.size())
            return ::testing::AssertionFailure() << "no route for block " << i;
        const TFcRoute& r = routes[k++];
        if (r.From != chain.BlockObjectAt(i))
            return ::testing::AssertionFailure() << "route " << k - 1 << " not from block " << i;
        const std::string& name = names[i];
        std::optional<std::size_t> exact, first;
        for (std::size_t j = 0; j < program.Count() && !name.empty(); ++j) {
            if (program.At(j).Kind != (calls ? sub : label))
                continue;
            if (names[j] == name && !exact)
                exact = j;
            if (Upper(names[j]) == Upper(name) && !first)
                first = j;
        }
        const TFcObject* expected = exact ? chain.BlockObjectAt(*first) : nullptr;
        if (r.To != expected)
            return ::testing::AssertionFailure()
                   << "block " << i << " goes to the wrong place"
                   << (expected ? "" : " (a stub expected)");
    }
    if (k != routes.size())
        return ::testing::AssertionFailure() << routes.size() - k << " routes too many";
    if (!geometry)
        return ::testing::AssertionSuccess();
    const std::vector<TFcObject*> objects = chart.Objects();
    for (std::size_t a = 0; a < routes.size(); ++a) {
        const TFcRoutePath p = TFcCanvas::RoutePoints(routes[a]);
        for (const TFcObject* o : objects) {
            if (!o->Visible() || o->Width() == 0 || o->Height() == 0)
                continue;
            const TFcRect box = o->BoundsRect();
            for (std::size_t s = 0; s + 1 < p.size(); ++s)
                if (Meets(p[s], p[s + 1], box))
                    return ::testing::AssertionFailure()
                           << "route " << a << " runs through an object at (" << box.Left << ", "
                           << box.Top << ")";
        }
        if (!routes[a].To)
            continue;
        for (std::size_t b = a + 1; b < routes.size(); ++b) {
            if (!routes[b].To)
                continue;
            const TFcRoutePath q = TFcCanvas::RoutePoints(routes[b]);
            const bool sameSide = (p[1].X < p[0].X) == (q[1].X < q[0].X);
            const int32_t top = std::max(std::min(p[1].Y, p[2].Y), std::min(q[1].Y, q[2].Y));
            const int32_t bottom = std::min(std::max(p[1].Y, p[2].Y), std::max(q[1].Y, q[2].Y));
            if (sameSide && top <= bottom && p[1].X == q[1].X)
                return ::testing::AssertionFailure()
                       << "routes " << a << " and " << b << " share a lane where they overlap";
        }
    }
    return ::testing::AssertionSuccess();
}
