#include "document/FlowchartFile.h"

#include "blocks/BlockCatalogue.h"
#include "xml/SimpleXML.h"

#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <sstream>

namespace {

std::string ReadData(const std::string& name) {
    std::ifstream in(std::string(DD_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Record(TSimpleXML& scratch, int kind,
                   const std::vector<std::pair<std::string, std::string>>& fields) {
    TSimpleXMLElemClassic* root = scratch.RootElem();
    root->ClearContent();
    root->Rename("CtrlNode");
    root->Attributes().AddInt("type", kind);
    for (const auto& [name, value] : fields)
        root->Children().AddText(name, value);
    return scratch.WriteText();
}

std::vector<std::string> RecordTexts(const std::vector<TLoadedBlock>& blocks) {
    std::vector<std::string> texts;
    for (const TLoadedBlock& b : blocks)
        texts.push_back(b.RecordText);
    return texts;
}

TEST(FlowchartFile, TwoBlocksPrintAsTheFourteenLineFile) {
    TSimpleXML scratch, doc;
    const std::vector<std::string> records = {BuildDefaultRecord(scratch, 1),
                                              Record(scratch, 5, {{"wait", "100"}})};
    BuildFileTree(doc, scratch, records);
    EXPECT_EQ(doc.WriteText(), ReadData("two_blocks.rer"));
}

TEST(FlowchartFile, EmptyChartIsHeaderAndEmptyRoot) {
    TSimpleXML scratch, doc;
    BuildFileTree(doc, scratch, {});
    EXPECT_EQ(doc.WriteText(),
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<VAZIREZA/>\r\n");
}

// The text a save writes record by record is the text of the whole tree,
// whatever the file document kept from the file it read (its prolog, a
// prefix on its root) and whatever a record holds (prefixes, comments, text,
// CDATA, no element at all).
TEST(FlowchartFile, FileTextIsTheTreesTextForEveryPrologAndRecord) {
    TSimpleXML scratch;
    const std::vector<std::string> records = {
        BuildDefaultRecord(scratch, 1),
        Record(scratch, 11, {{"label", EncodeEntities("\xBF\xAA\xCA\xBC")}}),
        "<x:CtrlNode a:type=\"5\"><!-- note --><wait>100</wait><![CDATA[a<b]]></x:CtrlNode>",
        "<CtrlNode type=\"14\">\r\n  loose text\r\n</CtrlNode>",
        "<CtrlNode type=\"2\"/>",
        "",
        "<?xml version=\"1.0\"?><!-- only a prolog -->",
    };
    const std::vector<std::string> prologs = {
        "",
        "<?xml version=\"1.0\" encoding=\"gbk\"?><!-- saved --><VAZIREZA a=\"1\"><record/></VAZIREZA>",
        "<!DOCTYPE chart><p:Other>text</p:Other>",
    };
    for (const std::string& prolog : prologs) {
        for (std::size_t count = 0; count <= records.size(); ++count) {
            const std::span<const std::string> some(records.data(), count);
            TSimpleXML tree, streamed;
            tree.ReadText(prolog);
            streamed.ReadText(prolog);
            BuildFileTree(tree, scratch, some);
            const std::string text = FileTextOf(
                streamed, scratch, count, [&](std::size_t i) -> const std::string& { return some[i]; });
            EXPECT_EQ(text, tree.WriteText()) << prolog << ", " << count << " records";
            // Saved again from what it keeps, the document writes the same.
            EXPECT_EQ(FileTextOf(streamed, scratch, count,
                                 [&](std::size_t i) -> const std::string& { return some[i]; }),
                      text);
        }
    }
}

TEST(FlowchartFile, SaveLoadSaveIsByteIdentical) {
    TSimpleXML scratch, doc;
    // A label and a subroutine with Chinese names, a melody, a speech block and
    // the two kinds without fields.
    const std::vector<std::string> records = {
        Record(scratch, 11, {{"label", EncodeEntities("\xBF\xAA\xCA\xBC")}}), // 开始
        Record(scratch, 23, {{"sub", "\xD7\xD3\xB3\xCC\xD0\xF2"}}),           // 子程序
        Record(scratch, 6, {{"key", "3"}, {"keycmd", "-1"}, {"content", "84540811"}}),
        Record(scratch, 26, {{"index", "23"}}),
        BuildDefaultRecord(scratch, 14),
        BuildDefaultRecord(scratch, 24),
        Record(scratch, 25, {{"sub", "\xD7\xD3\xB3\xCC\xD0\xF2"}}),
    };
    BuildFileTree(doc, scratch, records);
    const std::string first = doc.WriteText();

    TSimpleXML loaded;
    loaded.ReadText(first);
    const std::vector<TLoadedBlock> blocks = ReadFileTree(loaded, scratch);
    ASSERT_EQ(blocks.size(), records.size());
    EXPECT_EQ(RecordTexts(blocks), records);
    EXPECT_EQ(blocks[0].ChartValue, "\xBF\xAA\xCA\xBC");
    EXPECT_EQ(blocks[1].ChartValue, "\xD7\xD3\xB3\xCC\xD0\xF2");
    EXPECT_EQ(blocks[3].PhraseIndex, 23);

    BuildFileTree(loaded, scratch, RecordTexts(blocks));
    EXPECT_EQ(loaded.WriteText(), first);
}

TEST(FlowchartFile, HandWrittenFileLoadsByPositionAndKeepsItsProlog) {
    TSimpleXML scratch, doc;
    doc.ReadText(ReadData("hand_written.rer"));
    const std::vector<TLoadedBlock> blocks = ReadFileTree(doc, scratch);

    // Kind 7, an empty record, a record without type and kind 27 are dropped.
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0].Kind, 11);
    EXPECT_EQ(blocks[0].ChartValue, "\xB1\xEA"); // 标
    EXPECT_EQ(blocks[0].RecordText, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
                                    "<CtrlNode type=\"11\">\r\n"
                                    "  <label>&#xB1;&#xEA;</label>\r\n"
                                    "</CtrlNode>\r\n");
    EXPECT_EQ(blocks[1].Kind, 26);
    EXPECT_EQ(blocks[1].PhraseIndex, 99);
    EXPECT_EQ(blocks[2].Kind, 11);
    EXPECT_EQ(blocks[2].ChartValue, "");
    // Extra fields survive loading; only an edit rewrites the record.
    EXPECT_NE(blocks[3].RecordText.find("<extra>1</extra>"), std::string::npos);

    // Saving into the same document prints the header and comment it read.
    BuildFileTree(doc, scratch, RecordTexts(blocks));
    const std::string saved = doc.WriteText();
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<!-- written by hand "
                          "-->\r\n<VAZIREZA>\r\n",
                          0),
              0u)
        << saved;
}

// Records no program writes, whose print would not read back as the block
// that was loaded: such a block could never be saved or compiled, or would
// change with the next save. They are skipped as unreadable; a record that
// prints otherwise but means the same stays.
TEST(FlowchartFile, RecordsThatDoNotPrintBackAreSkipped) {
    const struct {
        const char* Record;
        bool Loads;
    } cases[] = {
        // A double quote in a value read between apostrophes.
        {"<CtrlNode type=\"20\" extra='q\"'><expr>A=1</expr></CtrlNode>", false},
        // A nameless element prints only its children: the field moves up.
        {"<CtrlNode type=\"15\"><><led>6</led></></CtrlNode>", false},
        // A record named like prolog markup reads back without its type.
        {"<! type='1'/>", false},
        // The same around an element that is no field: nothing changes.
        {"<CtrlNode type=\"15\"><led>6</led><><x/></></CtrlNode>", true},
        {"<CtrlNode type=\"15\" extra='q'><led>6</led></CtrlNode>", true},
    };
    for (const auto& c : cases) {
        TSimpleXML scratch, doc;
        doc.ReadText(std::string("<VAZIREZA><record>") + c.Record + "</record></VAZIREZA>");
        int skipped = -1;
        const std::vector<TLoadedBlock> blocks = ReadFileTree(doc, scratch, &skipped);
        EXPECT_EQ(blocks.size(), c.Loads ? 1u : 0u) << c.Record;
        EXPECT_EQ(skipped, c.Loads ? 0 : 1) << c.Record;
        for (const TLoadedBlock& block : blocks)
            EXPECT_NO_THROW(scratch.ReadText(block.RecordText)) << c.Record;
    }
}

// The one load path of Open, the command line and paste: a chart's text read
// as far as it goes, with what was not whole about it.
TEST(FlowchartFile, LoadChartTextReadsAsFarAsItGoesAndSaysWhatWasMissing) {
    TSimpleXML scratch, built;
    const std::vector<std::string> records = {
        Record(scratch, 11, {{"label", EncodeEntities("\xB1\xEA")}}), // 标
        Record(scratch, 5, {{"wait", "100"}})};
    BuildFileTree(built, scratch, records);
    const std::string whole = built.WriteText();
    const struct {
        const char* Name;
        std::string Text;
        std::vector<int> Kinds;
        bool EndedInside;
        bool NoElement;
        int Skipped;
    } cases[] = {
        {"whole", whole, {11, 5}, false, false, 0},
        {"an empty chart", "<VAZIREZA/>", {}, false, false, 0},
        {"cut before the second record", whole.substr(0, whole.rfind("<record>")), {11}, true,
         false, 0},
        {"empty text", "", {}, false, true, 0},
        {"prolog only", "<?xml version=\"1.0\"?>\r\n", {}, false, true, 0},
        {"records that make no block",
         "<VAZIREZA><record><CtrlNode type=\"99\"/></record><record/>"
         "<record><CtrlNode type=\"5\"><wait>7</wait></CtrlNode></record>"
         "<record><CtrlNode type=\"7\"/></record></VAZIREZA>",
         {5}, false, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSimpleXML doc;
        const TLoadedChart chart = LoadChartText(c.Text, doc, scratch);
        std::vector<int> kinds;
        for (const auto& [kind, record] : chart.Program)
            kinds.push_back(kind);
        EXPECT_EQ(kinds, c.Kinds);
        EXPECT_EQ(chart.Damage.EndedInsideElement, c.EndedInside);
        EXPECT_EQ(chart.Damage.NoElement, c.NoElement);
        EXPECT_EQ(chart.Damage.SkippedRecords, c.Skipped);
    }

    // A whole file gives its records back, and its file document saves them
    // as the same bytes.
    TSimpleXML doc;
    const TLoadedChart chart = LoadChartText(whole, doc, scratch);
    ASSERT_EQ(chart.Program.size(), records.size());
    EXPECT_EQ(chart.Program[0].second, records[0]);
    EXPECT_EQ(chart.Program[1].second, records[1]);
    EXPECT_EQ(FileTextOf(doc, scratch, records.size(),
                         [&](std::size_t i) -> const std::string& { return records[i]; }),
              whole);

    EXPECT_THROW(
        LoadChartText("<VAZIREZA><record><CtrlNode type=1/></record></VAZIREZA>", doc, scratch),
        ESimpleXMLError);
}

} // namespace
