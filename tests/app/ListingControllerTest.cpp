// The listing controller on its own: 编译 fills the pane and the problems
// list and marks the blocks, a new chart takes the problems away, and the
// listing goes to a file and comes back through the files the user chooses.

#include "app/ListingController.h"
#include "app/ListingLink.h"
#include "document/ListingFile.h"

#include "HandlerWindow.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct TListingWindow : THandlerWindow {
    TListingWindow() { Window.show(); }
    QString Chosen;
    QList<bool> Asked; // save or open, per question
    TListingController Listing{Views(), Doc, Chain, Scratch, [this](bool save) {
                                   Asked << save;
                                   return Chosen;
                               }};
};

TEST(ListingController, CompileFillsThePaneAndMarksTheProblemsUntilANewChart) {
    TListingWindow w;
    w.Add(TKindId::GOTOEnd, [](TRecordValues& v) { v.SetText("label", "X"); });
    w.Add(TKindId::ZhiXing);
    w.Listing.CompileAction->trigger();
    EXPECT_EQ(w.Pane->toPlainText(), u"10 REM \"DEDEVAV\"\n20 REM \"GOTO label: X\"\n30 REM \"FDX\""_s);
    EXPECT_EQ(w.Listing.Link()->State(), TListingLink::TState::Current);
    EXPECT_EQ(w.Listing.BlockOfRow(2), w.IdAt(1));
    EXPECT_TRUE(w.Dock->isVisible());
    EXPECT_EQ(w.Problems->topLevelItemCount(), 1);
    EXPECT_EQ(w.Chart->ObjectMark(w.BlockAt(0)), std::optional<TColor>(0x0000E0));
    EXPECT_FALSE(w.Chart->ObjectMark(w.BlockAt(1)));
    EXPECT_EQ(w.Listing.ErrorCount(), 1u);

    // Choosing the problem selects its block.
    emit w.Problems->ProblemChosen(w.IdAt(0));
    EXPECT_EQ(w.Doc.SelectedBlocks(), (std::pair<std::size_t, std::size_t>{0, 1}));

    w.Doc.Program().Reset({{KindNumber(TKindId::ZhiXing), BuildDefaultRecord(w.Scratch, KindNumber(TKindId::ZhiXing))}});
    EXPECT_FALSE(w.Dock->isVisible());
    EXPECT_EQ(w.Problems->topLevelItemCount(), 0);
    EXPECT_FALSE(w.Chart->ObjectMark(w.BlockAt(0)));
    EXPECT_EQ(w.Listing.ErrorCount(), 0u);
}

TEST(ListingController, ExportAndImportGoThroughTheChosenFile) {
    QTemporaryDir dir;
    TListingWindow w;
    w.Add(TKindId::ZhiXing);
    w.Listing.CompileAction->trigger();
    w.Pane->appendPlainText(u"30 REM \"' 标号\""_s);
    const QString listing = w.Pane->toPlainText();

    // Cancelled: nothing written, nothing read.
    w.Listing.ExportAction->trigger();
    w.Listing.ImportAction->trigger();
    EXPECT_EQ(w.Asked, (QList<bool>{true, false}));
    EXPECT_EQ(w.Pane->toPlainText(), listing);

    w.Chosen = dir.filePath(u"a.txt"_s);
    w.Listing.ExportAction->trigger();
    QFile file(w.Chosen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("10 REM \"DEDEVAV\"\r\n20 REM \"FDX\"\r\n30 REM \"' \xb1\xea\xba\xc5\"\r\n"));
    w.Pane->clear();
    w.Listing.ImportAction->trigger();
    EXPECT_EQ(w.Pane->toPlainText(), listing);
    EXPECT_EQ(w.Listing.Link()->State(), TListingLink::TState::Imported);
    EXPECT_FALSE(w.Listing.BlockOfRow(1)) << "an imported listing is no block's";
}

// A stale listing is compiled afresh for a run; one typed into is taken as
// it is.
TEST(ListingController, TheListingForARunIsTheChartAsItIsUnlessTypedInto) {
    TListingWindow w;
    EXPECT_EQ(w.Listing.ListingForRun(), u"10 REM \"DEDEVAV\""_s) << "an empty pane means the chart";
    w.Add(TKindId::ZhiXing);
    EXPECT_EQ(w.Listing.ListingForRun(), u"10 REM \"DEDEVAV\"\n20 REM \"FDX\""_s);
    w.Pane->setPlainText(u"10 REM \"DEDEVAV\"\n20 REM \"BEEP\""_s);
    w.Add(TKindId::ZhiXing);
    EXPECT_EQ(w.Listing.ListingForRun(), u"10 REM \"DEDEVAV\"\n20 REM \"BEEP\""_s);
}

} // namespace
