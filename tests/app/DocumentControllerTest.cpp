// The chart as a file through the document controller, its dialogs and
// questions answered by the test: names get the chart's extension or are
// refused, a save-changes "Yes" whose save is cancelled keeps the chart,
// and a recent file that is gone comes off the list.

#include "app/DocumentController.h"
#include "app/RecentFiles.h"
#include "document/Autosave.h"

#include "HandlerWindow.h"

#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct TControllerWindow : THandlerWindow {
    TControllerWindow() {
        TDocumentController::TAsk ask;
        ask.ChooseChart = [this](bool) { return Chosen; };
        ask.AskQuestion = [this](const QString& question) {
            Questions << question;
            return Answer;
        };
        ask.ShowWarning = [this](const QString& text) { Warnings << text; };
        ask.AskRecovery = [](const TRecovery&) { return 2; };
        Files = std::make_unique<TDocumentController>(&Window, Doc, Autosave, Settings, ask);
    }
    QTemporaryDir Dir;
    QSettings Settings{Dir.filePath(u"settings.ini"_s), QSettings::IniFormat};
    TAutosave Autosave{Doc, TRecoveryFolder{Dir.filePath(u"recovery"_s), QString()}};
    std::unique_ptr<TDocumentController> Files;
    QString Chosen;
    int Answer = QMessageBox::Cancel;
    QStringList Questions;
    QStringList Warnings;
};

TEST(DocumentController, SaveAsGivesTheChartsExtensionAndRefusesAnother) {
    TControllerWindow w;
    w.Add(TKindId::ZhiXing);
    w.Chosen = w.Dir.filePath(u"square"_s);
    w.Files->SaveAs();
    const QString saved = w.Dir.filePath(u"square.rer"_s);
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_EQ(w.Doc.DocumentName(), saved);
    EXPECT_EQ(TRecentFiles(w.Settings).Files(), QStringList{saved});

    w.Chosen = w.Dir.filePath(u"square.txt"_s);
    w.Files->SaveAs();
    EXPECT_FALSE(QFile::exists(w.Chosen));
    ASSERT_EQ(w.Warnings.size(), 1);
    EXPECT_TRUE(w.Warnings.front().contains(u".rer"_s));
    EXPECT_EQ(w.Doc.DocumentName(), saved);
}

// New asks first: Cancel, and a Yes whose save dialog is cancelled, keep the
// chart; No lets it go.
TEST(DocumentController, NewKeepsTheChartUnlessTheUserLetsItGo) {
    TControllerWindow w;
    w.Add(TKindId::ZhiXing);
    for (const int answer : {int(QMessageBox::Cancel), int(QMessageBox::Yes)}) {
        w.Answer = answer;
        w.Chosen.clear();
        w.Files->New();
        EXPECT_EQ(w.Doc.Program().Count(), 1u) << answer;
    }
    w.Answer = QMessageBox::No;
    w.Files->New();
    EXPECT_TRUE(w.Doc.Program().Empty());
    EXPECT_EQ(w.Questions.size(), 3);
    w.Files->New();
    EXPECT_EQ(w.Questions.size(), 3) << "an empty chart is let go without asking";
}

TEST(DocumentController, OpenRecentOfAFileThatIsGoneTakesItOffTheList) {
    TControllerWindow w;
    const QString kept = w.Dir.filePath(u"kept.rer"_s);
    w.Add(TKindId::ZhuanXiang);
    w.Chosen = kept;
    w.Files->SaveAs();
    const QString gone = w.Dir.filePath(u"gone.rer"_s);
    TRecentFiles(w.Settings).Add(gone);
    w.Files->OpenRecent(gone);
    EXPECT_EQ(TRecentFiles(w.Settings).Files(), QStringList{kept});
    ASSERT_EQ(w.Warnings.size(), 1);
    w.Files->New();
    w.Files->OpenRecent(kept);
    EXPECT_EQ(w.Doc.DocumentName(), kept);
    EXPECT_EQ(w.Doc.Program().Count(), 1u);
    EXPECT_THROW(w.Files->OpenChart(gone), EFileError);
}

} // namespace
