// What the chain looks like: the same chart painted with the explained look
// switched off must give exactly the pixels it always gave (a golden image
// made before the explained look existed).

#include "blocks/BlockCatalogue.h"
#include "chart/FlowChart.h"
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
}

} // namespace
