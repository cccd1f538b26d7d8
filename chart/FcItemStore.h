#pragma once

// The canvas's items of one kind in creation order, each beside its bounding
// rectangle and its band in one contiguous array. The rectangle is in its
// band's coordinates: the band's offset (see TFcCanvas::NewBand) moves
// it down. Painting, hit testing and the extent scan these entries without
// touching the items themselves, which keeps long charts cheap. A removed
// item leaves a hole that is closed up in one pass once holes make up half
// of the array.

#include "chart/FcGeometry.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

// Where the items of a store lie, by row: made once for painting many areas
// of a canvas that does not change meanwhile (the pieces of a picture's
// pages), so that an area costs the items in its rows and not every item.
// Any change to the canvas leaves it stale.
class TFcRowIndex {
public:
    struct TRow {
        TFcRect Rect; // canvas coordinates
        std::size_t Slot;
    };
    // rows in any order; the empty ones meet no area and are left out.
    explicit TFcRowIndex(std::vector<TRow> rows) {
        std::erase_if(rows, [](const TRow& row) { return row.Rect.IsEmpty(); });
        std::sort(rows.begin(), rows.end(),
                  [](const TRow& a, const TRow& b) { return a.Rect.Top < b.Rect.Top; });
        Rows = std::move(rows);
        Reach.reserve(Rows.size());
        int32_t lowest = INT32_MIN;
        for (const TRow& row : Rows)
            Reach.push_back(lowest = std::max(lowest, row.Rect.Bottom));
    }

    // The slots of the items whose rectangle meets area, in slot order.
    void Find(const TFcRect& area, std::vector<std::size_t>& found) const {
        found.clear();
        // Rows before the first whose reach passes the area's top all end
        // above it, however tall an item among them is.
        auto i = std::size_t(std::upper_bound(Reach.begin(), Reach.end(), area.Top) - Reach.begin());
        for (; i < Rows.size() && Rows[i].Rect.Top < area.Bottom; ++i)
            if (Rows[i].Rect.Intersects(area))
                found.push_back(Rows[i].Slot);
        std::sort(found.begin(), found.end());
    }

private:
    std::vector<TRow> Rows;      // by top row
    std::vector<int32_t> Reach;  // the lowest bottom of Rows[0..i]
};

template <typename T> class TFcItemStore {
public:
    struct TEntry {
        TFcRect Rect;
        int Band = 0;
        std::unique_ptr<T> Item; // none for a hole
    };

    T* Add(std::unique_ptr<T> item, const TFcRect& rect, int band = 0) {
        T* raw = item.get();
        raw->Slot = Items.size();
        Items.push_back({rect, band, std::move(item)});
        return raw;
    }

    void Remove(const T* item) {
        TEntry& entry = Items[item->Slot];
        entry.Item.reset();
        entry.Rect = {};
        ++Holes;
        if (Holes >= MinHolesToCompact && Holes * 2 >= Items.size())
            Compact();
    }

    void SetRect(const T* item, const TFcRect& rect) { Items[item->Slot].Rect = rect; }
    void SetPlace(const T* item, const TFcRect& rect, int band) {
        TEntry& entry = Items[item->Slot];
        entry.Rect = rect;
        entry.Band = band;
    }
    const TFcRect& RectOf(const T* item) const { return Items[item->Slot].Rect; }

    int Count() const { return int(Items.size() - Holes); }
    // In creation order; entries without an item are holes.
    const std::vector<TEntry>& Entries() const { return Items; }

    // The union of every rectangle on the canvas, bandOffsets[b] being the
    // offset of band b.
    TFcRect Union(const std::vector<TFcPoint>& bandOffsets) const {
        TFcRect result;
        for (const TEntry& e : Items)
            result = result.United(e.Rect.Moved(bandOffsets[size_t(e.Band)]));
        return result;
    }

    // The items' rectangles on the canvas by row.
    TFcRowIndex RowIndex(const std::vector<TFcPoint>& bandOffsets) const {
        std::vector<TFcRowIndex::TRow> rows;
        rows.reserve(Items.size());
        for (std::size_t slot = 0; slot < Items.size(); ++slot)
            if (Items[slot].Item)
                rows.push_back(
                    {Items[slot].Rect.Moved(bandOffsets[std::size_t(Items[slot].Band)]), slot});
        return TFcRowIndex(std::move(rows));
    }

    void Clear() {
        Items.clear();
        Holes = 0;
    }

private:
    static constexpr size_t MinHolesToCompact = 64;

    void Compact() {
        size_t to = 0;
        for (size_t from = 0; from < Items.size(); ++from) {
            if (!Items[from].Item)
                continue;
            if (to != from)
                Items[to] = std::move(Items[from]);
            Items[to].Item->Slot = to;
            ++to;
        }
        Items.resize(to);
        Holes = 0;
    }

    std::vector<TEntry> Items;
    size_t Holes = 0;
};
