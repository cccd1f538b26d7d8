// The line a block shows under its caption, read from record texts as the
// chart reads them: every kind, the values a dialog makes, and records a
// dialog could not have made (missing fields, values beyond the lists).

#include "blocks/BlockSummary.h"

#include "xml/SimpleXML.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

struct TSummaryCase {
    int Kind;
    std::string Fields; // the record's children
    // The pieces joined; a typed piece stands in « ».
    std::string Expected;
};

std::ostream& operator<<(std::ostream& out, const TSummaryCase& c) {
    return out << "kind " << c.Kind << " " << c.Fields;
}

std::string Joined(const TBlockSummary& summary) {
    std::string text;
    for (const TSummaryPart& part : summary)
        text += part.Typed ? "«" + part.Text + "»" : part.Text;
    return text;
}

const TSummaryCase Cases[] = {
    // 直行 and 转向: the direction, and the time of the timed modes as stored.
    {1, "<mode>0</mode><wait>0</wait>", "前进"},
    {1, "<mode>1</mode><wait>50</wait>", "后退"},
    {1, "<mode>2</mode><wait>100</wait>", "前进 100"},
    {1, "<mode>3</mode><wait>0100</wait>", "后退 0100"},
    {1, "<mode>2</mode>", "前进 ?"},
    {1, "<mode>4</mode><wait>1</wait>", "?"},
    {1, "", "?"},
    {2, "<mode>0</mode><wait>0</wait>", "左转"},
    {2, "<mode>1</mode><wait>0</wait>", "右转"},
    {2, "<mode>2</mode><wait>30</wait>", "左转 30"},
    {2, "<mode>3</mode><wait>30</wait>", "右转 30"},
    {3, "<motorL>100</motorL><motorR>-100</motorR>", "100, -100"},
    {3, "<motorL>0</motorL>", "0, -1"},
    {4, "<mode>0</mode>", "直行/转向"},
    {4, "<mode>1</mode>", "启动电机"},
    {4, "<mode>-1</mode>", "?"},
    {5, "<wait>1000</wait>", "1000"},
    {5, "", "-1"},
    // 发音: a note is two characters of the melody text.
    {6, "<key>0</key><keycmd>0</keycmd><content>8408</content>", "2个音, 音域0"},
    {6, "<key>7</key><keycmd>-1</keycmd><content>841</content>", "1个音, 音域7"},
    {6, "<key>0</key><keycmd>0</keycmd><content></content>", "无音符, 音域0"},
    {6, "<key>9</key>", "无音符, 音域?"},
    {9, "<times>5</times><var>0</var>", "A × 5"},
    {9, "<times>12</times><var>25</var>", "Z × 12"},
    {9, "<times>3</times><var>26</var>", "? × 3"},
    {10, "<var>1</var>", "B"},
    {10, "<var>-1</var>", "?"},
    {11, "<label>L1</label>", ""},
    {12, "<label>L1</label>", ""},
    // The condition, which the caption leaves out, decoded.
    {13, "<condition>A&gt;5</condition><label>L1</label>", "如果 «A>5»"},
    {13, "<condition>&#xBF;&#xAA;&amp;</condition><label>L1</label>", "如果 «\xBF\xAA&»"},
    {13, "<condition></condition><label>L1</label>", "如果 ?"},
    {14, "", ""},
    // 发光二极管: a clear bit is a lit lamp.
    {15, "<led>7</led>", "全灭"},
    {15, "<led>0</led>", "全亮"},
    {15, "<led>6</led>", "亮: PB0"},
    {15, "<led>2</led>", "亮: PB0 PB2"},
    {15, "<led>-1</led>", "?"},
    {15, "<led>8</led>", "?"},
    {16, "<ddr>0</ddr><data>5</data>", "DDRA 输出 0,2"},
    {16, "<ddr>3</ddr><data>0</data>", "DDRD 全输入"},
    {16, "<ddr>1</ddr><data>255</data>", "DDRB 全输出"},
    {16, "<ddr>4</ddr><data>256</data>", "DDR? ?"},
    {17, "<var>2</var><port>1</port>", "C = PINB"},
    {17, "<var>-1</var><port>4</port>", "? = PIN?"},
    {18, "<port>0</port><data>128</data>", "PORTA 高 7"},
    {18, "<port>2</port><data>0</data>", "PORTC 全低"},
    {18, "<port>3</port><data>255</data>", "PORTD 全高"},
    {19,
     "<data1>9</data1><data2>9</data2><data3>9</data3><data4>9</data4><data5>9</data5>"
     "<speed>1</speed>",
     "速度1: 9,9,9,9,9"},
    {19, "<data1>0</data1><data2>18</data2>", "速度-1: 0,18,-1,-1,-1"},
    {20, "<command>A=A+1</command>", ""},
    {21, "<var>0</var><index>0</index>", "A = PC0"},
    {21, "<var>1</var><index>5</index>", "B = MIC"},
    {21, "<var>1</var><index>6</index>", "B = PCX"},
    {21, "<var>1</var><index>7</index>", "B = ?"},
    {22, "<var>3</var><index>7</index>", "D = ADC7"},
    {22, "<var>3</var><index>8</index>", "D = ?"},
    {23, "<sub>S</sub>", ""},
    {24, "", ""},
    {25, "<sub>S</sub>", ""},
    {26, "<index>3</index>", ""},
};

class BlockSummaryTest : public ::testing::TestWithParam<TSummaryCase> {};

TEST_P(BlockSummaryTest, SaysWhatTheRecordHolds) {
    const TSummaryCase& c = GetParam();
    TSimpleXML scratch;
    const std::string record =
        "<CtrlNode type=\"" + std::to_string(c.Kind) + "\">" + c.Fields + "</CtrlNode>";
    EXPECT_EQ(Joined(BlockSummary(ReadRecord(scratch, record, c.Kind))), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, BlockSummaryTest, ::testing::ValuesIn(Cases));

TEST(BlockSummary, TheTableCoversEveryKindAndNewBlocksSaySomethingWhereTheyHaveParameters) {
    std::set<int> covered;
    for (const TSummaryCase& c : Cases)
        covered.insert(c.Kind);
    for (const TBlockKind& kind : BlockCatalogue()) {
        if (!kind.HasRecord())
            continue;
        EXPECT_TRUE(covered.contains(kind.Kind)) << "kind " << kind.Kind;
        // A new block shows its parameters at once unless its caption does
        // (or it has none).
        const bool captionShows = !kind.ChartPrefix.empty() && kind.Id() != TKindId::GOTOIF;
        const TBlockSummary summary = BlockSummary(TRecordValues(kind.Kind));
        EXPECT_EQ(summary.empty(), captionShows || kind.Fields.empty()) << "kind " << kind.Kind;
    }
}

TEST(BlockSummary, NeighbouringDisplayTextsAreOnePiece) {
    TRecordValues values(TKindId::GOTOIF);
    values.SetText("condition", "A<B");
    const TBlockSummary summary = BlockSummary(values);
    ASSERT_EQ(summary.size(), 2u);
    EXPECT_EQ(summary[0], (TSummaryPart{"如果 ", false}));
    EXPECT_EQ(summary[1], (TSummaryPart{"A<B", true}));
    EXPECT_EQ(BlockSummary(TRecordValues(TKindId::Servo)).size(), 1u);
}

} // namespace
