// A listing becomes the chart again in the window: 从清单生成流程图… opens a
// listing file as a new chart without a name, and the listing pane's
// 用清单重建流程图 turns the edited pane into the chart as one undo step,
// after a question that says how many blocks change.

#include "app/DocumentController.h"
#include "app/ListingController.h"
#include "document/Autosave.h"
#include "errors/Error.h"

#include "HandlerWindow.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct TRebuildWindow : THandlerWindow {
    TRebuildWindow() {
        Window.show();
        Listing.AskRebuild = [this](const QString& question) {
            Questions << question;
            return Agree;
        };
        TDocumentController::TAsk ask;
        ask.ChooseChart = [](bool) { return QString(); };
        ask.ChooseListing = [this] { return ChosenListing; };
        ask.AskQuestion = [this](const QString& question) {
            Questions << question;
            return SaveAnswer;
        };
        ask.ShowWarning = [this](const QString& text) { Warnings << text; };
        ask.AskRecovery = [](const TRecovery&) { return 2; };
        Files = std::make_unique<TDocumentController>(&Window, Doc, Autosave, Settings, ask);
    }
    QStringList Kinds() const {
        QStringList kinds;
        for (const TProgramBlock& block : Doc.Program().AllBlocks())
            kinds << QString::number(block.Kind);
        return kinds;
    }

    QTemporaryDir Dir;
    QSettings Settings{Dir.filePath(u"settings.ini"_s), QSettings::IniFormat};
    TAutosave Autosave{Doc, TRecoveryFolder{Dir.filePath(u"recovery"_s), QString()}};
    TListingController Listing{Views(), Doc, Chain, Scratch, [](bool) { return QString(); }};
    std::unique_ptr<TDocumentController> Files;
    bool Agree = false;
    int SaveAnswer = QMessageBox::Cancel;
    QString ChosenListing;
    QStringList Questions;
    QStringList Warnings;
};

// The pane edited by hand: one line changed, one added. The question names
// the blocks that change; No leaves the chart; Yes changes it in one undo
// step that keeps the blocks alike above and below, and undo and redo take
// it back and forth.
TEST(ListingRebuild, ThePaneBecomesTheChartAsOneUndoStep) {
    TRebuildWindow w;
    w.Add(TKindId::ZhiXing);
    w.Add(TKindId::YanShi, [](TRecordValues& v) { v.SetInt("wait", 100); });
    w.Add(TKindId::LED, [](TRecordValues& v) { v.SetInt("led", 1); });
    w.Listing.CompileAction->trigger();
    ASSERT_EQ(w.Pane->toPlainText(),
              u"10 REM \"DEDEVAV\"\n20 REM \"FDX\"\n30 REM \"WAIT 100\"\n40 REM \"LED 1\""_s);
    const std::vector<TProgramBlock> before = w.Doc.Program().AllBlocks();
    w.Pane->setPlainText(u"10 REM \"DEDEVAV\"\n20 REM \"FDX\"\n30 REM \"wait 200\"\n"
                         u"35 REM \"bkx\"\n40 REM \"LED 1\"\n这一行不是程序行"_s);
    const int steps = w.Doc.UndoStack().count();

    w.Listing.RebuildAction->trigger();
    ASSERT_EQ(w.Questions.size(), 1);
    EXPECT_TRUE(w.Questions[0].contains(u"会改变 2 个模块"_s)) << w.Questions[0].toStdString();
    EXPECT_TRUE(w.Questions[0].contains(u"第6行不是程序行"_s)) << w.Questions[0].toStdString();
    EXPECT_EQ(w.Doc.Program().AllBlocks(), before) << "No changes nothing";
    EXPECT_EQ(w.Doc.UndoStack().count(), steps);

    w.Agree = true;
    w.Listing.RebuildAction->trigger();
    EXPECT_EQ(w.Kinds(), (QStringList{u"1"_s, u"5"_s, u"1"_s, u"15"_s}));
    EXPECT_EQ(w.Doc.UndoStack().count(), steps + 1);
    EXPECT_EQ(w.Doc.UndoStack().undoText(), u"用清单重建流程图"_s);
    const std::vector<TProgramBlock> rebuilt = w.Doc.Program().AllBlocks();
    EXPECT_EQ(rebuilt.front(), before.front()) << "the same block above";
    EXPECT_EQ(rebuilt.back(), before.back()) << "the same block below";
    EXPECT_EQ(w.Doc.SelectedBlocks(), (std::pair<std::size_t, std::size_t>{1, 2}));
    w.Listing.CompileAction->trigger();
    EXPECT_EQ(w.Pane->toPlainText(), u"10 REM \"DEDEVAV\"\n20 REM \"FDX\"\n30 REM \"WAIT 200\"\n"
                                     u"40 REM \"BKX\"\n50 REM \"LED 1\""_s);

    w.Doc.Undo();
    EXPECT_EQ(w.Doc.Program().AllBlocks(), before);
    w.Doc.Redo();
    EXPECT_EQ(w.Doc.Program().AllBlocks(), rebuilt);

    // The pane as it is now: nothing to rebuild, nothing asked.
    w.Questions.clear();
    w.Listing.RebuildAction->trigger();
    EXPECT_TRUE(w.Questions.isEmpty());
    EXPECT_EQ(w.Doc.UndoStack().count(), steps + 1);
}

// The pane's context menu carries the rebuild; a pane without a program
// line is refused with the chart as it was.
TEST(ListingRebuild, ThePanesMenuOffersItAndAPaneWithoutProgramIsRefused) {
    TRebuildWindow w;
    std::unique_ptr<QMenu> menu(w.Listing.MakePaneMenu());
    EXPECT_TRUE(menu->actions().contains(w.Listing.RebuildAction));
    EXPECT_FALSE(menu->actions().constFirst() == w.Listing.RebuildAction)
        << "the editor's own entries first";

    w.Add(TKindId::ZhiXing);
    w.Agree = true;
    for (const QString& text : {QString(), u"只是一些文字\n10 REM \"REM 标号\""_s}) {
        w.Pane->setPlainText(text);
        EXPECT_THROW(w.Listing.RebuildChart(), EDedevavError);
        EXPECT_EQ(w.Doc.Program().Count(), 1u);
        EXPECT_TRUE(w.Questions.isEmpty());
    }
}

// 从清单生成流程图…: the save question first, then the listing file, which
// becomes a new chart without a name, modified, with no undo step; its lines
// that are no program lines are named in a warning.
TEST(ListingRebuild, AListingFileOpensAsANewChart) {
    TRebuildWindow w;
    w.Add(TKindId::ZhiXing);
    const QString path = w.Dir.filePath(u"hand.txt"_s);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("100 REM \"a=0\"\r\n110 REM \"a=a+1\"\r\nnot a line\r\n"
                   "120 REM \"if a<3 then goto 110\"\r\n130 REM \"end\"\r\n");
    }
    w.ChosenListing = path;
    w.Files->FromListingAction->trigger();
    ASSERT_EQ(w.Questions.size(), 1) << "the save question first";
    EXPECT_EQ(w.Doc.Program().Count(), 1u) << "Cancel keeps the chart";

    w.SaveAnswer = QMessageBox::No;
    w.Files->FromListingAction->trigger();
    EXPECT_EQ(w.Kinds(), (QStringList{u"20"_s, u"11"_s, u"20"_s, u"13"_s, u"14"_s}));
    EXPECT_TRUE(w.Doc.DocumentName().isEmpty());
    EXPECT_TRUE(w.Doc.IsModified());
    EXPECT_EQ(w.Doc.UndoStack().count(), 0);
    ASSERT_EQ(w.Warnings.size(), 1);
    EXPECT_TRUE(w.Warnings[0].contains(u"第3行不是程序行"_s)) << w.Warnings[0].toStdString();
    w.Listing.CompileAction->trigger();
    EXPECT_EQ(w.Pane->toPlainText(), u"10 REM \"DEDEVAV\"\n20 REM \"a=0\"\n30 REM \"REM L110\"\n"
                                     u"40 REM \"a=a+1\"\n50 REM \"IF a<3 THEN 30\"\n60 REM \"END\""_s);

    // A file with no program line is refused; the chart stays.
    const QString remarks = w.Dir.filePath(u"remarks.txt"_s);
    {
        QFile file(remarks);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("10 REM \"REM only\"\r\n");
    }
    const std::vector<TProgramBlock> shown = w.Doc.Program().AllBlocks();
    EXPECT_THROW(w.Files->OpenListingAsChart(remarks), EFileError);
    EXPECT_THROW(w.Files->OpenListingAsChart(w.Dir.filePath(u"missing.txt"_s)), EDedevavError);
    EXPECT_EQ(w.Doc.Program().AllBlocks(), shown);
}

} // namespace
