// 帮助 on its own: the guide opens from its action with its title, every
// picture and link it names is there, and every shipped example opens as an
// unsaved copy that is what a save writes and compiles without errors.

#include "app/HelpHandler.h"
#include "codegen/CompileProgram.h"
#include "codegen/ProgramCheck.h"
#include "simwindow/SceneExamples.h"
#include "simwindow/TaskExamples.h"

#include "HandlerWindow.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Gives the handler a save question that counts each call in Asked and answers with GoOn, an empty
// second entry, and a warning sink that collects into Warnings. Help is declared after these
// fields, so they already exist when its lambdas are stored.
struct THelpWindow : THandlerWindow {
    int Asked = 0;
    bool GoOn = true;
    QStringList Warnings;
    THelpHandler Help{&Window, Doc,
                      {[this] { return ++Asked, GoOn; }, {},
                       [this](const QString& text) { Warnings << text; }}};
};

// Reads a whole file, mostly a qrc resource path. A failed open is recorded as a test failure
// naming the path, but the function still returns what readAll gives on an unopened file, an empty
// array, so the calling test goes on.
QByteArray ResourceBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Checks the F1 shortcut and that the guide is not modal. Closing it and triggering again must
// return the very same dialog pointer, so the handler keeps one guide window and shows it again
// rather than making a new one.
TEST(HelpHandler, TheGuideOpensFromItsActionWithItsTitle) {
    THelpWindow w;
    EXPECT_EQ(w.Help.GuideAction->shortcut(), QKeySequence(Qt::Key_F1));
    w.Help.GuideAction->trigger();
    QDialog* guide = w.Help.GuideWindow();
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->isVisible());
    EXPECT_FALSE(guide->isModal()) << "the pupil reads and builds at once";
    auto* browser = guide->findChild<QTextBrowser*>(u"GuideBrowser"_s);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->documentTitle(), u"DEDEVAV流程图使用说明"_s);
    EXPECT_TRUE(browser->toPlainText().contains(u"第一个练习"_s));
    guide->close();
    w.Help.GuideAction->trigger();
    EXPECT_EQ(w.Help.GuideWindow(), guide) << "one guide window, shown again";
    EXPECT_TRUE(guide->isVisible());
}

// Offline means every picture and page it names is in the program: each
// picture is there and decodes, each contents link finds its heading.
TEST(HelpHandler, EveryPictureAndLinkOfTheGuideIsThere) {
    // The page is decoded as UTF-8, and the base URL is qrc plus the guide's path, so relative
    // targets resolve against the guide's own folder. For example, with base qrc:/h/g.html and
    // src="p/a.png", the resolved path is /h/p/a.png, which is looked up as :/h/p/a.png.
    const QString page = QString::fromUtf8(ResourceBytes(THelpHandler::GuidePath()));
    const QUrl base(u"qrc"_s + THelpHandler::GuidePath());
    // Captures the attribute name and its double-quoted value; attributes written with single
    // quotes are not matched.
    static const QRegularExpression reference(u"(src|href)=\"([^\"]*)\""_s);
    int pictures = 0, anchors = 0;
    for (const QRegularExpressionMatch& m : reference.globalMatch(page)) {
        const QString target = m.captured(2);
        SCOPED_TRACE(target.toStdString());
        // An ASSERT here ends the whole test at the first target with a scheme, so one internet
        // link is enough to fail.
        ASSERT_FALSE(target.contains(u"://"_s)) << "nothing on the internet";
        // Each #name link needs name="name" somewhere in the page. This is a plain text search,
        // and the anchor is counted whether or not it was found.
        if (target.startsWith(u'#')) {
            EXPECT_TRUE(page.contains(u"name=\"%1\""_s.arg(target.mid(1))));
            ++anchors;
            continue;
        }
        const QString path = u":"_s + base.resolved(QUrl(target)).path();
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        // href targets only need to exist; src targets must also load as a non-null image.
        if (m.captured(1) == u"src"_s) {
            EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
            ++pictures;
        }
    }
    // These lower bounds mean a page whose references the pattern stopped matching cannot pass by
    // checking nothing.
    EXPECT_GE(pictures, 30);
    EXPECT_GE(anchors, 14);
}

// The menu entries must match Examples() in number, order and title. GoOn stays true, so every
// trigger opens its example after the save question.
TEST(HelpHandler, EveryExampleOpensAsAnUnsavedCopyThatCompilesWithoutErrors) {
    THelpWindow w;
    const QList<QAction*> entries = w.Help.ExamplesMenu->actions();
    ASSERT_EQ(std::size_t(entries.size()), THelpHandler::Examples().size());
    for (std::size_t i = 0; i < THelpHandler::Examples().size(); ++i) {
        const THelpExample& example = THelpHandler::Examples()[i];
        SCOPED_TRACE(example.Title.toStdString());
        EXPECT_EQ(entries[qsizetype(i)]->text(), example.Title);
        entries[qsizetype(i)]->trigger();
        // Asked grows by one per trigger, so each example asks the save question exactly once
        // before it opens.
        EXPECT_EQ(w.Asked, int(i) + 1) << "the save question comes first";
        EXPECT_EQ(w.Doc.CopyTitle(), example.Title);
        EXPECT_TRUE(w.Doc.DocumentName().isEmpty());
        EXPECT_TRUE(w.Doc.NeedsSaveLocation());
        EXPECT_TRUE(w.Doc.Caption().contains(example.Title + u"（示例，未保存）"_s));
        EXPECT_FALSE(w.Doc.IsModified());
        EXPECT_FALSE(w.Doc.SaveQuestion()) << "an example only looked at closes without asking";
        ASSERT_FALSE(w.Doc.Program().Empty());
        // The document's text must equal the shipped resource byte for byte, so opening an example
        // changes nothing a save would write.
        const std::string saved = w.Doc.FileText();
        EXPECT_EQ(QByteArray::fromStdString(saved), ResourceBytes(example.Path))
            << "an example holds the bytes a save writes";
        // Compiles with the window's own Scratch XML. Each reported problem becomes a separate
        // failure naming its numeric code and block.
        const TCompiled compiled = CompileProgram(w.Doc.Program(), w.Scratch);
        EXPECT_FALSE(compiled.Failure);
        for (const TProblem& problem : compiled.Problems)
            ADD_FAILURE() << "problem " << int(problem.Code) << " at block " << problem.Block;
    }
    // Warnings are gathered across all the examples and must stay empty.
    EXPECT_TRUE(w.Warnings.isEmpty());
}

// Each example scene of the simulation window names the example chart
// written for it, and that chart is under 帮助 > 示例.
TEST(HelpHandler, EveryExampleSceneHasItsChartAmongTheExamples) {
    // The match is exact string equality between the scene's Program and some example's Title. The
    // scene's own resource must also be non-empty, and ResourceBytes already fails if it cannot be
    // opened.
    for (const TSceneExample& scene : SceneExamples()) {
        SCOPED_TRACE(scene.Title.toStdString());
        EXPECT_TRUE(std::any_of(THelpHandler::Examples().begin(), THelpHandler::Examples().end(),
                                [&](const THelpExample& e) { return e.Title == scene.Program; }));
        EXPECT_FALSE(ResourceBytes(scene.Path).isEmpty());
    }
}

// Each example task names the example chart that solves it, under 帮助 >
// 示例, and is in the resources.
TEST(HelpHandler, EveryExampleTaskHasItsChartAmongTheExamples) {
    // Same rule as for scenes: the task's Program must equal an example's Title exactly, and the
    // task's resource must be readable and non-empty.
    for (const TTaskExample& task : TaskExamples()) {
        SCOPED_TRACE(task.Title.toStdString());
        EXPECT_TRUE(std::any_of(THelpHandler::Examples().begin(), THelpHandler::Examples().end(),
                                [&](const THelpExample& e) { return e.Title == task.Program; }));
        EXPECT_FALSE(ResourceBytes(task.Path).isEmpty());
    }
}

// With GoOn false the save question answers no. Opening the first example is then abandoned: the
// one inserted block stays and no copy title is set.
TEST(HelpHandler, ACancelledSaveQuestionKeepsTheChart) {
    THelpWindow w;
    w.Add(TKindId::ZhiXing);
    w.GoOn = false;
    w.Help.ExamplesMenu->actions().constFirst()->trigger();
    EXPECT_EQ(w.Doc.Program().Count(), 1u);
    EXPECT_TRUE(w.Doc.CopyTitle().isEmpty());
}

} // namespace
