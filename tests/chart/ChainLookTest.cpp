// What the chain looks like: the same chart painted with the explained look
// switched off must give exactly the pixels it always gave (a golden image
// made before the explained look existed).

#include "blocks/BlockCatalogue.h"
#include "chart/ChainPanel.h"
#include "chart/FlowChart.h"
#include "chart/NormalSpot.h"
#include "chart/ProgramChain.h"
#include "gbk/GbkText.h"
#include "xml/SimpleXML.h"

#include "TestApp.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

std::string Gbk(const QString& text) {
    return *GbkEncode(text);
}

// A chart of many kinds with values, nested loops, an unclosed loop head and
// a loop tail without a head.
std::vector<std::pair<int, std::string>> SampleBlocks(TSimpleXML& scratch) {
    std::vector<std::pair<int, std::string>> blocks;
    const auto add = [&](TKindId kind, auto&& set) {
        TRecordValues values(kind);
        set(values);
        blocks.emplace_back(KindNumber(kind), BuildRecord(scratch, kind, values));
    };
    const auto none = [](TRecordValues&) {};
    add(TKindId::FOREnd, [](TRecordValues& v) { v.SetInt("var", 2); });
    add(TKindId::ZhiXing, [](TRecordValues& v) {
        v.SetInt("mode", 2);
        v.SetInt("wait", 100);
    });
    add(TKindId::QiDongDJ, [](TRecordValues& v) {
        v.SetInt("motorL", 100);
        v.SetInt("motorR", -100);
    });
    add(TKindId::FORBegin, [](TRecordValues& v) { v.SetInt("times", 5); });
    add(TKindId::YanShi, [](TRecordValues& v) { v.SetInt("wait", 1000); });
    add(TKindId::FORBegin, [](TRecordValues& v) {
        v.SetInt("times", 3);
        v.SetInt("var", 1);
    });
    add(TKindId::LED, [](TRecordValues& v) { v.SetInt("led", 5); });
    add(TKindId::GOTOBegin, [](TRecordValues& v) { v.SetText("label", "L1"); });
    add(TKindId::FOREnd, [](TRecordValues& v) { v.SetInt("var", 1); });
    add(TKindId::GOTOIF, [](TRecordValues& v) {
        v.SetText("condition", "A>5");
        v.SetText("label", "L1");
    });
    add(TKindId::FOREnd, none);
    add(TKindId::Servo, none);
    add(TKindId::BiaoDaShi, [](TRecordValues& v) { v.SetText("command", "A=A+1"); });
    add(TKindId::PORTOUT, [](TRecordValues& v) { v.SetInt("data", 5); });
    add(TKindId::AIN, [](TRecordValues& v) { v.SetInt("index", 3); });
    add(TKindId::VOICEX, [](TRecordValues& v) { v.SetInt("index", 1); });
    add(TKindId::JieShu, none);
    add(TKindId::SubBegin, [](TRecordValues& v) { v.SetText("sub", Gbk(u"闪灯"_s)); });
    add(TKindId::FaYin, [](TRecordValues& v) { v.SetText("content", "8408"); });
    add(TKindId::SubEnd, none);
    add(TKindId::GOSUB, [](TRecordValues& v) { v.SetText("sub", Gbk(u"闪灯"_s)); });
    add(TKindId::FORBegin, none);
    add(TKindId::ZhuanXiang, [](TRecordValues& v) { v.SetInt("mode", 1); });
    return blocks;
}

class ChainLookTest : public ::testing::Test {
protected:
    TTestAppGuard Guard;
    TSimpleXML Scratch;
    TFlowChart Chart;
    TProgramChain Chain{&Chart, &Scratch};

    void SetUp() override {
        Chart.resize(282, 400);
        Chart.SetColor(clSkyBlue);
        Chain.SetPhraseSource([] { return QStringList{u"0.Dabo(*)"_s, u"1.前进"_s}; });
        Chain.BuildInitialChain();
        TSimpleXML scratch;
        Chain.Program().Reset(SampleBlocks(scratch));
        Chart.SetSelection(nullptr);
    }

    QImage Render() {
        const TFcRect extent = Chart.ScrollExtent();
        const TFcRect area{0, 0, extent.Right + 8, extent.Bottom + 8};
        QImage image(area.Width(), area.Height(), QImage::Format_RGB32);
        QPainter painter(&image);
        Chart.PaintContent(painter, area);
        return image;
    }
};

QString GoldenPath() {
    return QStringLiteral(DD_TEST_DATA_DIR "/chain_look_plain.png");
}

TEST_F(ChainLookTest, PlainLookIsThePixelsItAlwaysWas) {
    const QImage image = Render();
    if (qEnvironmentVariableIsSet("DD_WRITE_GOLDEN")) {
        ASSERT_TRUE(image.save(GoldenPath()));
        GTEST_SKIP() << "golden image written";
    }
    QImage golden(GoldenPath());
    ASSERT_FALSE(golden.isNull()) << GoldenPath().toStdString();
    golden = golden.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), golden.size());
    EXPECT_TRUE(image == golden);

    // The explained look switched on and off again leaves nothing behind:
    // no height, no indent, no bent line.
    Chain.SetExplained(true);
    ASSERT_NE(Render(), golden);
    Chain.SetExplained(false);
    EXPECT_TRUE(Render() == golden);
}

TEST_F(ChainLookTest, ExplainedBlocksShowTheirParametersUnderTheCaptionAndGrowToFit) {
    std::vector<QString> plainTexts;
    std::vector<int> plainHeights;
    for (std::size_t i = 0; i < Chain.Program().Count(); ++i) {
        plainTexts.push_back(Chain.BlockObjectAt(i)->Text());
        plainHeights.push_back(Chain.BlockObjectAt(i)->Height());
    }
    Chain.SetExplained(true);
    for (std::size_t i = 0; i < Chain.Program().Count(); ++i) {
        const TFcObject* block = Chain.BlockObjectAt(i);
        const QString summary = Chain.SummaryOf(Chain.Program().At(i));
        EXPECT_EQ(block->Text(), plainTexts[i]) << i;
        EXPECT_EQ(block->Detail(), summary) << i;
        EXPECT_EQ(summary.isEmpty(), block->DetailHeight() == 0) << i;
        EXPECT_EQ(block->Height(), plainHeights[i] + block->DetailHeight()) << i;
        if (!summary.isEmpty()) {
            // The caption keeps the box it always had; the parameters fit
            // below it without being cut.
            EXPECT_GE(block->DetailHeight(), 12) << i;
            EXPECT_FALSE(TCustomFlowChart::FitObjectText(*block).Elided) << i;
            EXPECT_FALSE(TCustomFlowChart::FitObjectDetail(*block).Elided) << i;
        }
    }
    const auto detailOf = [this](std::size_t i) { return Chain.BlockObjectAt(i)->Detail(); };
    EXPECT_EQ(detailOf(1), u"前进 100"_s);
    EXPECT_EQ(detailOf(2), u"100, -100"_s);
    EXPECT_EQ(detailOf(3), u"A × 5"_s);
    EXPECT_EQ(detailOf(4), u"1000"_s);
    EXPECT_EQ(detailOf(6), u"亮: PB1"_s);
    EXPECT_EQ(detailOf(9), u"如果 A>5"_s);
    EXPECT_EQ(detailOf(7), QString()) << "a label shows its name in the caption";

    // The column stays gapless with the taller blocks.
    int32_t y = 16;
    for (int i = 0; i < Chain.Count(); ++i) {
        EXPECT_EQ(Chain.ElementTop(Chain.At(i)), y) << i;
        y += Chain.ElementHeight(Chain.At(i));
    }
}

TEST_F(ChainLookTest, TheParametersFollowAnEditAndTheBlocksBelowMove) {
    Chain.SetExplained(true);
    TSimpleXML scratch;
    TFcObject* conditional = Chain.BlockObjectAt(9);
    const int oneLine = conditional->Height();
    const int32_t below = Chain.BlockObjectAt(10)->Top();
    TRecordValues jump(TKindId::GOTOIF);
    jump.SetText("label", "L1");
    jump.SetText("condition", "(A>5) AND (B<3)");
    Chain.Program().ReplaceRecord(9, BuildRecord(scratch, TKindId::GOTOIF, jump));
    EXPECT_EQ(conditional->Detail(), u"如果 (A>5) AND (B<3)"_s);
    // Too long for one line: a second one, and the blocks below make room.
    EXPECT_GT(conditional->Height(), oneLine);
    EXPECT_EQ(Chain.BlockObjectAt(10)->Top(), below + conditional->Height() - oneLine);
    EXPECT_FALSE(TCustomFlowChart::FitObjectDetail(*conditional).Elided);
    EXPECT_EQ(TCustomFlowChart::FitObjectDetail(*conditional).Lines.size(), 2);

    // A condition longer than two lines is cut, and the tooltip shows it whole.
    jump.SetText("condition", std::string(60, 'X'));
    Chain.Program().ReplaceRecord(9, BuildRecord(scratch, TKindId::GOTOIF, jump));
    EXPECT_TRUE(TCustomFlowChart::FitObjectDetail(*conditional).Elided);
    const TFcRect r = conditional->BoundsRect();
    EXPECT_EQ(Chart.ToolTipAt({(r.Left + r.Right) / 2, r.Bottom - 6}),
              u"条件跳转:L1\n如果 "_s + QString(60, u'X'));

    // Servos at their widest: the speed on a line of its own, the five
    // positions whole on the next.
    TRecordValues values(TKindId::Servo);
    for (const char* field : {"data1", "data2", "data3", "data4", "data5"})
        values.SetInt(field, 18);
    values.SetInt("speed", 5);
    Chain.Program().ReplaceRecord(11, BuildRecord(scratch, TKindId::Servo, values));
    const TFcTextFit servo = TCustomFlowChart::FitObjectDetail(*Chain.BlockObjectAt(11));
    EXPECT_FALSE(servo.Elided);
    EXPECT_EQ(servo.Lines, (QList<QString>{u"速度5:"_s, u"18,18,18,18,18"_s}));

    // Back to a short one: the block shrinks again.
    jump.SetText("condition", "A>5");
    Chain.Program().ReplaceRecord(9, BuildRecord(scratch, TKindId::GOTOIF, jump));
    EXPECT_EQ(conditional->Height(), oneLine);
    EXPECT_EQ(Chain.BlockObjectAt(10)->Top(), below);
}

// The depth each block of the sample is drawn at: C's tail without a head
// stays at the edge, A's body one step in, B's body two, and the head
// without a tail indents the rest of the chart.
constexpr int SampleDepths[] = {0, 0, 0, 0, 1, 1, 2, 2, 1, 1, 0, 0,
                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

TEST_F(ChainLookTest, LoopBodiesAreIndentedAndTheLinesStillJoin) {
    Chain.SetExplained(true);
    ASSERT_EQ(Chain.Program().Count(), std::size(SampleDepths));
    for (std::size_t i = 0; i < Chain.Program().Count(); ++i)
        EXPECT_EQ(Chain.BlockObjectAt(i)->Left(), 70 + 16 * SampleDepths[i]) << "block " << i;

    const QImage image = Render();
    // Every spot's upper line leaves the middle of the bottom row of the
    // element above it and its lower line reaches the middle of the top row
    // of the element below it, turning half way where the columns differ.
    for (int i = 1; i < Chain.Count() - 1; i += 2) {
        const auto* spot = static_cast<const TNormalSpot*>(Chain.At(i));
        const auto* above = static_cast<const TChainPanel*>(Chain.At(i - 1))->ChartObject;
        const auto* below = static_cast<const TChainPanel*>(Chain.At(i + 1))->ChartObject;
        const TFcConnection* upper = spot->TopAnchor->Connections().front();
        const TFcConnection* lower = spot->BottomAnchor->Connections().front();
        EXPECT_EQ(upper->FirstEnd(), above->ConnectionPoint(10)) << i;
        EXPECT_EQ(upper->LastEnd(), spot->Marker->ConnectionPoint(2)) << i;
        EXPECT_EQ(lower->FirstEnd(), spot->Marker->ConnectionPoint(10)) << i;
        EXPECT_EQ(lower->LastEnd(), (TFcPoint{below->Left() + 45, below->Top()})) << i;
        EXPECT_EQ(upper->Style(),
                  upper->FirstEnd().X == upper->LastEnd().X ? FcLineStraight : FcLineElbow)
            << i;
        EXPECT_EQ(lower->Style(),
                  lower->FirstEnd().X == lower->LastEnd().X ? FcLineStraight : FcLineElbow)
            << i;
        // The lines are drawn right up to each neighbour, corners included.
        for (const TFcConnection* line : {upper, lower}) {
            const auto corners = FcElbowPoints(line->FirstEnd(), line->LastEnd());
            for (const TFcPoint& p : corners)
                EXPECT_EQ(image.pixel(p.X, p.Y), qRgb(0, 0, 0)) << i;
        }
    }
    // A spot stands where a new block would: after a head inside the loop.
    const auto* afterHead = static_cast<const TNormalSpot*>(Chain.At(2 + 2 * 3 + 1));
    EXPECT_EQ(afterHead->Cell->Left(), 70 + 16);
}

} // namespace
