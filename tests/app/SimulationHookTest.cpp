// 模拟运行 from the main window: the window runs the compiled listing, and
// the row it runs, or the row of a runtime error, selects the block that made
// it on the chart.

#include "app/Application.h"
#include "app/Unit1.h"
#include "app/WindowPlacement.h"
#include "simwindow/frmSimulate.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Never destroyed: tearing Qt down from a static destructor crashes at exit.
TApplication& App() {
    static QTemporaryDir config;
    static int argc = 1;
    static char name[] = "simulation_hook_tests";
    static char* argv[] = {name, nullptr};
    static TApplication* app = [] {
        // The units the window keeps go to a folder of this run.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        return new TApplication(argc, argv);
    }();
    return *app;
}

std::optional<std::pair<std::size_t, std::size_t>> Selected(const TForm1& form) {
    return form.Chain()->SelectedBlocks();
}

TEST(SimulationHook, TheRowRunSelectsItsBlock) {
    App();
    TForm1 form;
    form.show();
    form.OpenChart(QString::fromUtf8(DD_SOURCE_DIR) + u"/docs/examples/square.rer"_s);
    // Listed in the 程序 menu, and on the toolbar.
    bool listed = false;
    for (QAction* menu : form.menuBar()->actions())
        if (menu->menu() && menu->menu()->actions().contains(form.SimulateAction))
            listed = menu->text().startsWith(u"程序"_s);
    EXPECT_TRUE(listed);
    EXPECT_EQ(form.SimulateAction->text(), u"模拟运行"_s);

    // The pane is empty: the run compiles first.
    form.SimulateButton->click();
    ASSERT_NE(form.FormSimulate, nullptr);
    EXPECT_TRUE(form.FormSimulate->isVisible());
    EXPECT_TRUE(form.Memo1->toPlainText().startsWith(u"10 REM \"DEDEVAV\"\n20 REM \"LED 6\""_s));
    // The header, LED 6, then FOR I=1 TO 4: the loop head, block 2.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(form.FormSimulate->StepButton, Qt::LeftButton);
    EXPECT_EQ(Selected(form), (std::pair<std::size_t, std::size_t>{1, 1}));
    QTest::mouseClick(form.FormSimulate->StepButton, Qt::LeftButton);
    EXPECT_EQ(Selected(form), (std::pair<std::size_t, std::size_t>{2, 1}));
}

// The first start fits the main window to the screen with room beside it,
// and the simulation window opens there, never over the chart where the
// screen has the room; on a narrow screen it covers as little as it can.
TEST(SimulationHook, TheSimulationOpensBesideTheChart) {
    const QSize simMinimum(560, 500);
    const QSize simPreferred(1000, 720);
    const QSize mainMinimum(480, 360);
    const struct {
        QRect Screen;
        bool Beside;
    } cases[]{{{0, 0, 1366, 738}, true}, {{0, 0, 1920, 1040}, true},
              {{100, 30, 1280, 994}, true}, {{0, 0, 800, 600}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Screen.width());
        const QRect main = FirstMainWindowFrame(c.Screen, mainMinimum);
        EXPECT_TRUE(c.Screen.contains(main));
        EXPECT_GE(main.width(), c.Screen.width() / 2);
        const QRect sim = FrameBeside(c.Screen, main, simPreferred, simMinimum);
        EXPECT_TRUE(c.Screen.contains(sim));
        EXPECT_GE(sim.width(), simMinimum.width());
        EXPECT_EQ(!sim.intersects(main), c.Beside);
        if (c.Beside)
            EXPECT_EQ(sim.left(), main.right() + 1);
        else // over the main window's right part (the listing) only
            EXPECT_EQ(sim.right(), c.Screen.right());
    }

    App();
    TForm1 form;
    form.show();
    form.SimulateClick();
    ASSERT_NE(form.FormSimulate, nullptr);
    const QRect expected = FrameBeside(form.screen()->availableGeometry(), form.frameGeometry(),
                                       QSize(1000, 720), form.FormSimulate->minimumSizeHint());
    EXPECT_EQ(form.FormSimulate->geometry(), expected);
}

TEST(SimulationHook, ARuntimeErrorSelectsItsBlock) {
    App();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"error.rer"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<VAZIREZA>\r\n"
               "  <record>\r\n    <CtrlNode type=\"20\">\r\n      <command>A=1</command>\r\n"
               "    </CtrlNode>\r\n  </record>\r\n"
               "  <record>\r\n    <CtrlNode type=\"20\">\r\n      <command>B=A/0</command>\r\n"
               "    </CtrlNode>\r\n  </record>\r\n</VAZIREZA>\r\n");
    file.close();
    TForm1 form;
    form.show();
    form.OpenChart(path);
    form.SpeedButton7Click();
    form.SimulateClick();
    QSignalSpy errors(form.FormSimulate, &TFormSimulate::RuntimeErrorAtRow);
    QTest::mouseClick(form.FormSimulate->RunButton, Qt::LeftButton);
    for (int i = 0; i < 300 && errors.isEmpty(); ++i)
        QTest::qWait(10);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].at(0).toInt(), 2);
    EXPECT_EQ(Selected(form), (std::pair<std::size_t, std::size_t>{1, 1}));
}

} // namespace
