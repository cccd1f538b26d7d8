#include "document/FlowchartFile.h"

#include "blocks/BlockCatalogue.h"
#include "xml/SimpleXML.h"

namespace {

// The file's root element as a save prints it: its name, without content.
TSimpleXMLElemClassic* ClearedRoot(TSimpleXML& doc) {
    TSimpleXMLElemClassic* root = doc.RootElem();
    root->ClearContent();
    root->Rename(FlowchartRootName);
    return root;
}

} // namespace

void BuildFileTree(TSimpleXML& doc, TSimpleXML& scratch, std::span<const std::string> recordTexts) {
    TSimpleXMLElemClassic* root = ClearedRoot(doc);
    for (const std::string& text : recordTexts) {
        scratch.ReadText(text);
        TSimpleXMLElemClassic& record = root->Children().AddNamed(FlowchartRecordName);
        record.Children().AddNamed("").CopyFrom(scratch.RootElem());
    }
}

TRecordPrinter::TRecordPrinter(const TSimpleXML& fileDoc)
    : RecordDoc(std::make_unique<TSimpleXML>()), Indent(fileDoc.IndentString()) {
    RecordDoc->SetIndentString(Indent);
    RecordDoc->RootElem()->Rename(FlowchartRecordName);
}

TRecordPrinter::~TRecordPrinter() = default;

void TRecordPrinter::Print(std::string& out, TSimpleXML& scratch, const std::string& recordText) {
    // Made again for each record: a save costs as much per block however
    // long the chart is, where a tree of every record allocated and freed
    // millions of small nodes.
    scratch.ReadText(recordText);
    TSimpleXMLElemClassic* record = RecordDoc->RootElem();
    record->ClearContent();
    record->Children().AddNamed("").CopyFrom(scratch.RootElem());
    record->WriteTo(out, Indent);
}

std::size_t TRecordPrinter::PrintedSize(TSimpleXML& scratch, const std::string& recordText) {
    Buffer.clear();
    Print(Buffer, scratch, recordText);
    return Buffer.size();
}

std::string FileTextOf(TSimpleXML& doc, TSimpleXML& scratch, std::size_t count,
                       const std::function<const std::string&(std::size_t)>& recordText) {
    TSimpleXMLElemClassic* root = ClearedRoot(doc);
    if (count == 0)
        return doc.WriteText();
    TRecordPrinter printer(doc);
    std::string out;
    doc.WriteProlog(out);
    root->WriteStartTag(out, "");
    for (std::size_t i = 0; i < count; ++i)
        printer.Print(out, scratch, recordText(i));
    root->WriteEndTag(out, "");
    return out;
}

std::size_t FileFrameSize(TSimpleXML& doc) {
    const TSimpleXMLElemClassic* root = ClearedRoot(doc);
    std::string frame;
    doc.WriteProlog(frame);
    root->WriteStartTag(frame, "");
    root->WriteEndTag(frame, "");
    return frame.size();
}

namespace {

bool IsLoadableKind(int64_t kind) {
    const TBlockKind* info =
        kind >= FirstBlockKind && kind <= LastBlockKind ? FindBlockKind(int(kind)) : nullptr;
    return info && info->HasRecord();
}

bool SameValues(const TRecordValues& a, const TRecordValues& b) {
    for (size_t i = 0; i < a.Values().size(); ++i) {
        const TRecordValue& x = a.Values()[i];
        const TRecordValue& y = b.Values()[i];
        const TRecordField& field = a.KindInfo().Fields[i];
        if (x.Int != y.Int || x.Bool != y.Bool || x.Text != y.Text ||
            (field.Type == TFieldType::Integer &&
             a.StoredText(field.Name) != b.StoredText(field.Name)))
            return false;
    }
    return true;
}

// The tree prints what it read without escaping, so a record that no program
// wrote may print as text that does not parse, or that reads as another kind
// or other values: the block could then never be saved, copied or compiled,
// or would change with the next save. Such a record is left out like an
// unreadable one.
//
// Only these shapes print otherwise than they read (fuzz/XmlRoundtripFuzz.cpp
// holds the list): an attribute value with a double quote (read between
// apostrophes) or an attribute without a name, an element without a name, a
// root named like prolog markup, an element named like a comment or CDATA.
// A record without them prints faithfully; one with them is read back to see
// whether it still means the same block.
bool PrintsFaithfully(const TSimpleXMLElem& node, bool isRoot) {
    if (!dynamic_cast<const TSimpleXMLElemClassic*>(&node))
        return true;
    const std::string fullName = node.FullName();
    if (node.TagName().empty() || fullName.starts_with("!--") || fullName.starts_with("![CDATA[") ||
        (isRoot && (fullName.starts_with("?") || fullName.starts_with("!"))))
        return false;
    if (const TSimpleXMLProps* props = node.AttributesIfAny())
        for (int i = 0; i < props->Count(); ++i)
            if (props->At(i)->Value.find('"') != std::string::npos ||
                props->At(i)->FullName().empty())
                return false;
    for (int i = 0; i < node.ChildCount(); ++i)
        if (!PrintsFaithfully(*node.ChildrenIfAny()->At(i), false))
            return false;
    return true;
}

bool ReadsBackAlike(const TSimpleXMLElem& record, const std::string& recordText, int kind,
                    const TRecordValues& values, TSimpleXML& check) {
    if (PrintsFaithfully(record, true))
        return true;
    try {
        check.ReadText(recordText);
    } catch (const ESimpleXMLError&) {
        return false;
    }
    return check.RootElem()->Attributes().IntOf("type", -1) == kind &&
           SameValues(values, ReadRecordValues(*check.RootElem(), kind));
}

} // namespace

namespace {

TLoadedBlock BlockOfValues(const TRecordValues& values, int kind) {
    TLoadedBlock block;
    block.Kind = kind;
    TBlockValues shown = BlockValuesOf(values);
    block.ChartValue = std::move(shown.ChartValue);
    block.PhraseIndex = shown.PhraseIndex;
    return block;
}

} // namespace

TFileDamage FileDamageOf(const TSimpleXML& fileDoc, int skippedRecords) {
    TFileDamage damage;
    damage.EndedInsideElement = fileDoc.InputEndedInside();
    damage.NoElement = !fileDoc.HadRootElement();
    damage.SkippedRecords = skippedRecords;
    return damage;
}

std::vector<TLoadedBlock> ReadFileTree(const TSimpleXML& fileDoc, TSimpleXML& scratch,
                                       int* skippedRecords) {
    if (skippedRecords)
        *skippedRecords = 0;
    std::vector<TLoadedBlock> blocks;
    const TSimpleXMLElems* records = fileDoc.RootElem()->ChildrenIfAny();
    if (!records)
        return blocks;
    TSimpleXML check;
    blocks.reserve(size_t(records->Count()));
    for (int i = 0; i < records->Count(); ++i) {
        const TSimpleXMLElem* record = records->At(i);
        const TSimpleXMLElems* inner = record->ChildrenIfAny();
        // A record without children copies nothing: the scratch root is only
        // cleared, and without a type the record is dropped below.
        const TSimpleXMLElem* source = inner && inner->Count() > 0 ? inner->At(0) : nullptr;
        TSimpleXMLElemClassic* scratchRoot = scratch.RootElem();
        if (source)
            scratchRoot->CopyFrom(source);
        else
            scratchRoot->ClearContent();
        TLoadedBlock block;
        const int64_t kind = scratchRoot->Attributes().IntOf("type", -1);
        if (!IsLoadableKind(kind)) {
            if (skippedRecords)
                ++*skippedRecords;
            continue;
        }
        const TRecordValues values = ReadRecordValues(*scratchRoot, int(kind));
        std::string recordText = scratch.WriteText();
        if (!ReadsBackAlike(*scratchRoot, recordText, int(kind), values, check)) {
            if (skippedRecords)
                ++*skippedRecords;
            continue;
        }
        block = BlockOfValues(values, int(kind));
        block.RecordText = std::move(recordText);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

TLoadedChart LoadChartText(std::string_view text, TSimpleXML& fileDoc, TSimpleXML& scratch,
                           const TChartParser& parse) {
    if (parse)
        parse(fileDoc, text);
    else
        fileDoc.ReadText(text);
    int skipped = 0;
    TLoadedChart chart;
    for (TLoadedBlock& block : ReadFileTree(fileDoc, scratch, &skipped))
        chart.Program.emplace_back(block.Kind, std::move(block.RecordText));
    chart.Damage = FileDamageOf(fileDoc, skipped);
    return chart;
}
