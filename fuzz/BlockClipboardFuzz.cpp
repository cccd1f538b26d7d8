// The clipboard's block text: what paste does with the bytes another
// program may have put under the program's own type (read as a chart file's
// text, the records of unknown kinds left out), then copy of what was pasted.
//
// Properties:
//   - bytes that do not parse paste nothing, and nothing else throws;
//   - every pasted block has a kind that loads and a record that reads back;
//   - copying the pasted blocks and pasting the copy gives the same kinds
//     and field values;
//   - from then on copy and paste change nothing, byte for byte, unless a
//     record holds a text node beside elements: the tree prints such text
//     on a line of its own and reads the indent back as part of it, so it
//     grows by the indent on every round (see XmlRoundtripFuzz); the
//     program's own records never hold one.

#include "FuzzFail.h"

#include "blocks/BlockCatalogue.h"
#include "document/FlowchartFile.h"
#include "xml/SimpleXML.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t MaxInput = 16384;

struct TPasted {
    int Kind;
    std::string Record;
    bool operator==(const TPasted&) const = default;
};

// The paste path: nullopt when the bytes are not a chart's text.
std::optional<std::vector<TPasted>> Paste(std::string_view bytes) {
    TSimpleXML doc;
    TSimpleXML scratch;
    TLoadedChart chart;
    try {
        chart = LoadChartText(bytes, doc, scratch);
    } catch (const ESimpleXMLError&) {
        return std::nullopt;
    }
    std::vector<TPasted> blocks;
    for (auto& [kind, record] : chart.Program)
        blocks.push_back({kind, std::move(record)});
    return blocks;
}

bool HasTextNode(const TSimpleXMLElem& node) {
    if (dynamic_cast<const TSimpleXMLElemText*>(&node))
        return true;
    for (int i = 0; i < node.ChildCount(); ++i)
        if (HasTextNode(*node.ChildrenIfAny()->At(i)))
            return true;
    return false;
}

// The blocks are the same to the program: kinds and field values equal.
bool SameBlocks(const std::vector<TPasted>& a, const std::vector<TPasted>& b) {
    if (a.size() != b.size())
        return false;
    TSimpleXML scratch;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].Kind != b[i].Kind)
            return false;
        const TRecordValues va = ReadRecord(scratch, a[i].Record, a[i].Kind);
        const TRecordValues vb = ReadRecord(scratch, b[i].Record, b[i].Kind);
        for (std::size_t f = 0; f < va.Values().size(); ++f) {
            const TRecordValue& x = va.Values()[f];
            const TRecordValue& y = vb.Values()[f];
            if (x.Int != y.Int || x.Bool != y.Bool || x.Text != y.Text)
                return false;
            const TRecordField& field = va.KindInfo().Fields[f];
            if (field.Type == TFieldType::Integer &&
                va.StoredText(field.Name) != vb.StoredText(field.Name))
                return false;
        }
    }
    return true;
}

// The copy path.
std::string Copy(const std::vector<TPasted>& blocks) {
    std::vector<std::string> records;
    for (const TPasted& block : blocks)
        records.push_back(block.Record);
    TSimpleXML doc;
    TSimpleXML scratch;
    try {
        BuildFileTree(doc, scratch, records);
    } catch (const ESimpleXMLError&) {
        FuzzFail("a pasted block's record cannot be copied");
    }
    return doc.WriteText();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > MaxInput)
        return 0;
    const auto pasted = Paste(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!pasted)
        return 0;
    for (const TPasted& block : *pasted) {
        const TBlockKind* kind = FindBlockKind(block.Kind);
        FuzzExpect(kind && kind->HasRecord(), "a pasted block has a kind that does not load");
        TSimpleXML record;
        try {
            record.ReadText(block.Record);
        } catch (const ESimpleXMLError&) {
            FuzzFail("a pasted block's record does not read back");
        }
    }
    const std::string copied = Copy(*pasted);
    const auto again = Paste(copied);
    FuzzExpect(again.has_value(), "the copy of pasted blocks does not paste");
    FuzzExpect(SameBlocks(*pasted, *again), "pasting the copy gives other blocks");

    bool textNodes = false;
    TSimpleXML scratch;
    for (const TPasted& block : *again) {
        scratch.ReadText(block.Record);
        textNodes = textNodes || HasTextNode(*scratch.RootElem());
    }
    if (!textNodes) {
        const std::string copiedAgain = Copy(*again);
        FuzzExpect(Paste(copiedAgain) == again, "a second copy and paste changed the blocks");
    }
    return 0;
}
