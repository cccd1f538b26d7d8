// The compile in the window: the listing and the chart point at each other,
// the problems list and the marks show what the check found, the pane says
// when it no longer shows the chart, and Download neither sends a stale
// listing by accident nor one with errors without asking.

#include "app/ListingLink.h"
#include "app/ProblemsPanel.h"
#include "app/Unit1.h"
#include "blocks/BlockCatalogue.h"
#include "document/TDocument.h"
#include "xml/SimpleXML.h"

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class CompileExplains : public ::testing::Test {
protected:
    void SetUp() override {
        Form.show();
        // A jump to a label nobody defines, a go-straight, a sound block
        // that sets its key (two lines).
        TRecordValues jump(TKindId::GOTOEnd);
        jump.SetText("label", "X");
        TRecordValues sound(TKindId::FaYin);
        sound.SetBool("keycmd", true);
        sound.SetText("content", "C4");
        Form.Document()->InsertBlocks(
            0,
            {TProgramBlock{0, KindNumber(TKindId::GOTOEnd), BuildRecord(Scratch, KindNumber(TKindId::GOTOEnd), jump)},
             TProgramBlock{0, KindNumber(TKindId::ZhiXing), BuildDefaultRecord(Scratch, KindNumber(TKindId::ZhiXing))},
             TProgramBlock{0, KindNumber(TKindId::FaYin), BuildRecord(Scratch, KindNumber(TKindId::FaYin), sound)}},
            u"插入"_s);
        Form.SpeedButton7Click();
        QApplication::processEvents();
    }

    std::optional<std::pair<std::size_t, std::size_t>> Selected() {
        QApplication::processEvents();
        return Form.Chain()->SelectedBlocks();
    }
    std::vector<int> Highlighted() {
        QApplication::processEvents();
        return Form.Listing()->HighlightedRows();
    }
    TFcObject* Block(std::size_t i) { return Form.Chain()->BlockObjectAt(i); }

    TSimpleXML Scratch;
    TForm1 Form;
};

TEST_F(CompileExplains, ProblemsAreListedMarkedAndLeadToTheirBlock) {
    ASSERT_TRUE(Form.ProblemsDock->isVisible());
    ASSERT_EQ(Form.ProblemsList->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = Form.ProblemsList->topLevelItem(0);
    EXPECT_EQ(row->text(0), u"错误"_s);
    EXPECT_EQ(row->text(1), u"1"_s);
    EXPECT_EQ(row->text(2), u"要跳转到的标号“X”没有定义"_s);
    EXPECT_EQ(Form.FlowChart1->ObjectMark(Block(0)), std::optional<TColor>(0x0000E0));
    EXPECT_FALSE(Form.FlowChart1->ObjectMark(Block(1)));
    EXPECT_EQ(Form.CompileErrorCount(), 1u);

    Form.ProblemsList->setCurrentItem(Form.ProblemsList->topLevelItem(0));
    emit Form.ProblemsList->itemClicked(Form.ProblemsList->topLevelItem(0), 0);
    EXPECT_EQ(Selected(), (std::pair<std::size_t, std::size_t>{0, 1}));
    EXPECT_EQ(Highlighted(), (std::vector<int>{1}));

    // Mended and compiled again: no list, no mark.
    TRecordValues label(TKindId::GOTOBegin);
    label.SetText("label", "X");
    Form.Document()->InsertBlocks(
        3, {TProgramBlock{0, KindNumber(TKindId::GOTOBegin), BuildRecord(Scratch, KindNumber(TKindId::GOTOBegin), label)}},
        u"插入"_s);
    Form.SpeedButton7Click();
    EXPECT_FALSE(Form.ProblemsDock->isVisible());
    EXPECT_FALSE(Form.FlowChart1->ObjectMark(Block(0)));
}

TEST_F(CompileExplains, BlocksAndListingLinesSelectEachOther) {
    Form.Chain()->SelectBlock(2);
    EXPECT_EQ(Highlighted(), (std::vector<int>{3, 4})) << "a sound block makes two lines";
    EXPECT_EQ(Form.Memo1->textCursor().blockNumber(), 3);

    Form.SelectListingRow(2);
    EXPECT_EQ(Selected(), (std::pair<std::size_t, std::size_t>{1, 1}));
    EXPECT_EQ(Highlighted(), (std::vector<int>{2}));
    EXPECT_EQ(Form.BlockOfListingRow(2), Form.Document()->Program().At(1).Id);
    EXPECT_FALSE(Form.BlockOfListingRow(0)) << "the header line is no block's";

    // A click on the second line of the sound block keeps the cursor there.
    const QTextBlock second = Form.Memo1->document()->findBlockByNumber(4);
    QTest::mouseClick(Form.Memo1->viewport(), Qt::LeftButton, {},
                      Form.Memo1->cursorRect(QTextCursor(second)).center());
    EXPECT_EQ(Selected(), (std::pair<std::size_t, std::size_t>{2, 1}));
    EXPECT_EQ(Form.Memo1->textCursor().blockNumber(), 4);
    EXPECT_EQ(Highlighted(), (std::vector<int>{3, 4}));

    // Keys walk the lines and the blocks with them.
    QTest::keyClick(Form.Memo1, Qt::Key_Up);
    QTest::keyClick(Form.Memo1, Qt::Key_Up);
    EXPECT_EQ(Selected(), (std::pair<std::size_t, std::size_t>{1, 1}));
}

TEST_F(CompileExplains, ThePaneSaysWhenItNoLongerShowsTheChart) {
    EXPECT_FALSE(Form.ListingNote->isVisible());
    const QString compiled = Form.Memo1->toPlainText();

    Form.Document()->RemoveBlocks(1, 1, u"删除"_s);
    EXPECT_EQ(Form.Listing()->State(), TListingLink::TState::ChartChanged);
    EXPECT_EQ(Form.ListingNote->text(), u"流程图已修改，请重新编译"_s);
    EXPECT_TRUE(Form.ListingNote->isVisible());
    Form.Chain()->SelectBlock(0);
    EXPECT_TRUE(Highlighted().empty()) << "no highlighting until the next compile";
    EXPECT_FALSE(Form.BlockOfListingRow(1));
    EXPECT_EQ(Form.Memo1->toPlainText(), compiled);

    // What a download or a run takes is compiled afresh first.
    const QString fresh = Form.ListingForRun();
    EXPECT_NE(fresh, compiled);
    EXPECT_EQ(Form.Listing()->State(), TListingLink::TState::Current);
    EXPECT_FALSE(Form.ListingNote->isVisible());

    // Typed into by hand, the pane is sent as it is.
    QTest::keyClicks(Form.Memo1, u"X"_s);
    EXPECT_EQ(Form.Listing()->State(), TListingLink::TState::EditedByHand);
    EXPECT_EQ(Form.ListingNote->text(), u"列表已手工修改"_s);
    const QString typed = Form.Memo1->toPlainText();
    Form.Document()->RemoveBlocks(0, 1, u"删除"_s);
    EXPECT_EQ(Form.ListingForRun(), typed);
}

TEST_F(CompileExplains, DownloadAsksBeforeSendingAListingWithErrors) {
    QString asked;
    Form.ConfirmErrors = [&](const QString& question) {
        asked = question;
        return false;
    };
    Form.SpeedButton6Click();
    EXPECT_EQ(asked, u"程序有1个错误，仍然下载吗？"_s);
    EXPECT_EQ(Form.FormDownload, nullptr) << "No sends nothing";
}

} // namespace
