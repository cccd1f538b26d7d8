/*
 * Checks the block palette: its width, its four groups with their captions and kinds in order,
 * each kind's caption and icon, the click signal that reports a kind, hover tooltips, a pause
 * after the headers move in which item clicks are dropped, and that one group is open at a time.
 * Each test calls TestApp() and builds its own TNavBar. Tests that press or hover also resize and
 * show the bar first.
 */
#include "chart/NavBar.h"

#include "TestApp.h"
#include "tests/support/ToolTipProbe.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(NavBar, GroupsAndItemsInPaletteOrder) {
    TestApp();
    TNavBar bar;
    EXPECT_EQ(bar.width(), 145);
    ASSERT_EQ(bar.GroupCount(), 4);
    const QString captions[] = {u"执行模块"_s, u"传感器模块"_s, u"控制模块"_s, u"程序模块"_s};
    // Kinds 7 and 8 are in no group, though they still have captions below; each other kind from 1
    // to 26 appears exactly once across the four lists.
    const std::vector<int> items[] = {{1, 2, 3, 4, 5, 6, 15, 19, 20, 26},
                                      {16, 17, 18, 21, 22},
                                      {9, 10, 11, 12, 13, 23, 24, 25},
                                      {14}};
    for (int g = 0; g < 4; ++g) {
        EXPECT_EQ(bar.GroupCaption(g), captions[g]);
        EXPECT_EQ(bar.GroupButton(g)->text(), captions[g]);
        EXPECT_EQ(bar.GroupItems(g), items[g]);
    }
    EXPECT_EQ(bar.ActiveGroupIndex(), 0);
    EXPECT_EQ(bar.ItemCaption(1), u"直行"_s);
    EXPECT_EQ(bar.ItemCaption(7), u"红外线"_s);
    EXPECT_EQ(bar.ItemCaption(8), u"光感"_s);
    EXPECT_EQ(bar.ItemCaption(26), u"语音模块"_s);
    // 27 is past the last kind, so the caption comes back empty rather than failing.
    EXPECT_TRUE(bar.ItemCaption(27).isEmpty());
    EXPECT_EQ(bar.ItemIcon(13).size(), QSize(38, 38));
    EXPECT_EQ(bar.ItemButton(20)->text(), u"表达式"_s);
}

TEST(NavBar, ClicksReportTheKindAndHiddenKindsCannotBeClicked) {
    TestApp();
    TNavBar bar;
    QSignalSpy clicked(&bar, &TNavBar::ItemClicked);
    // Kinds in no group get no button, so the loop below has to skip null buttons.
    EXPECT_EQ(bar.ItemButton(7), nullptr);
    EXPECT_EQ(bar.ItemButton(8), nullptr);
    for (int kind = 1; kind <= 26; ++kind)
        if (QAbstractButton* button = bar.ItemButton(kind))
            button->click();
    // The 26 kinds less the two without buttons give 24 signals, emitted in kind order.
    ASSERT_EQ(clicked.count(), 24);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 1);
    // Signal 6 carries kind 9 because kinds 1 to 6 fill signals 0 to 5 and kinds 7 and 8 are
    // skipped.
    EXPECT_EQ(clicked.at(6).at(0).toInt(), 9);
    EXPECT_EQ(clicked.at(23).at(0).toInt(), 26);
}

TEST(NavBar, EveryItemNamesItsBlockWhenHovered) {
    TestApp();
    TNavBar bar;
    bar.resize(145, 700);
    bar.show();
    for (int group = 0; group < bar.GroupCount(); ++group) {
        // Each group is opened before its items are hovered, since only the open group's buttons
        // are visible.
        bar.SetActiveGroupIndex(group);
        for (int kind : bar.GroupItems(group))
            EXPECT_EQ(ToolTipShownOn(bar.ItemButton(kind)), bar.ItemCaption(kind)) << kind;
    }
}

// Opening a group moves the headers below it: a click that lands on an item
// at once was meant for the header that stood there and inserts nothing; a
// moment later the items take clicks again.
TEST(NavBar, AClickRightAfterTheHeadersMovedInsertsNothing) {
    TestApp();
    TNavBar bar;
    bar.resize(145, 500);
    bar.show();
    QSignalSpy clicked(&bar, &TNavBar::ItemClicked);
    QTest::mouseClick(bar.ItemButton(1), Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1) << "a palette that did not move takes the click";
    // Opening group 1 moves the headers below it, which starts the pause measured by
    // MovedLayoutGraceMs.
    bar.GroupButton(1)->click();
    QTest::mouseClick(bar.ItemButton(16), Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    // Waiting 100 ms past the pause lets the next click through.
    QTest::qWait(TNavBar::MovedLayoutGraceMs + 100);
    QTest::mouseClick(bar.ItemButton(16), Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(1).at(0).toInt(), 16);
}

TEST(NavBar, OneGroupIsOpenAtATime) {
    TestApp();
    TNavBar bar;
    bar.resize(145, 500);
    bar.show();
    EXPECT_TRUE(bar.ItemButton(1)->isVisibleTo(&bar));
    EXPECT_FALSE(bar.ItemButton(16)->isVisibleTo(&bar));
    bar.GroupButton(1)->click();
    EXPECT_EQ(bar.ActiveGroupIndex(), 1);
    EXPECT_TRUE(bar.ItemButton(16)->isVisibleTo(&bar));
    EXPECT_FALSE(bar.ItemButton(1)->isVisibleTo(&bar));
    // An index past the last group is ignored, and group 1 stays open.
    bar.SetActiveGroupIndex(9);
    EXPECT_EQ(bar.ActiveGroupIndex(), 1);
}

} // namespace
