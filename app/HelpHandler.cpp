#include "app/HelpHandler.h"

#include "app/Application.h"
#include "document/TDocument.h"
#include "errors/ErrorReport.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// In the order a class meets them: driving, a sensor on a port, an analog
// sensor, sound, a subroutine; then the programs for the simulation
// window's example scenes (its 场景 menu), in that menu's order.
const std::array<THelpExample, 10> ShippedExamples = {{
    {u"正方形"_s, u":/examples/square.rer"_s},
    {u"碰撞开关"_s, u":/examples/bumper.rer"_s},
    {u"巡线"_s, u":/examples/line_follower.rer"_s},
    {u"乐曲"_s, u":/examples/melody.rer"_s},
    {u"子程序"_s, u":/examples/subroutine.rer"_s},
    {u"双传感器巡线"_s, u":/examples/line_track.rer"_s},
    {u"碰撞转弯"_s, u":/examples/walled_box.rer"_s},
    {u"走迷宫"_s, u":/examples/maze.rer"_s},
    {u"相扑不出界"_s, u":/examples/sumo.rer"_s},
    {u"寻找光源"_s, u":/examples/light_find.rer"_s},
}};

} // namespace

THelpHandler::THelpHandler(QWidget* window, TDocument& document, TAsk ask)
    : QObject(window), Window(window), Doc(document), Ask(std::move(ask)) {
    GuideAction = new QAction(u"使用说明"_s, this);
    GuideAction->setShortcut(QKeySequence(Qt::Key_F1));
    connect(GuideAction, &QAction::triggered, this, Guarded([this] { ShowGuide(); }));
    ExamplesMenu = new QMenu(u"示例"_s, window);
    ExamplesMenu->setObjectName(u"ExamplesMenu"_s);
    for (const THelpExample& example : ShippedExamples) {
        QAction* action = ExamplesMenu->addAction(example.Title);
        connect(action, &QAction::triggered, this,
                Guarded([this, &example] { OpenExample(example); }));
    }
}

QString THelpHandler::GuidePath() {
    return u":/help/guide.html"_s;
}

std::span<const THelpExample> THelpHandler::Examples() {
    return ShippedExamples;
}

void THelpHandler::ShowGuide() {
    if (Guide == nullptr) {
        // A window of its own, not modal: the pupil reads and builds at once.
        Guide = new QDialog(Window);
        Guide->setObjectName(u"GuideWindow"_s);
        Guide->setWindowTitle(u"使用说明 - %1"_s.arg(ApplicationTitle()));
        auto* column = new QVBoxLayout(Guide);
        auto* browser = new QTextBrowser(Guide);
        browser->setObjectName(u"GuideBrowser"_s);
        // The pictures and the contents' links are named relative to the page.
        browser->setSource(QUrl(u"qrc"_s + GuidePath()));
        column->addWidget(browser, 1);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, Guide);
        QPushButton* contents = buttons->addButton(u"目录"_s, QDialogButtonBox::ActionRole);
        connect(contents, &QPushButton::clicked, browser, &QTextBrowser::home);
        connect(buttons, &QDialogButtonBox::rejected, Guide, &QDialog::close);
        column->addWidget(buttons);
        Guide->resize(700, 620);
    }
    Guide->show();
    Guide->raise();
    Guide->activateWindow();
}

void THelpHandler::OpenExample(const THelpExample& example) {
    if (Ask.AskToSave && !Ask.AskToSave())
        return;
    const QString damage = Doc.OpenCopy(example.Path, example.Title);
    if (Ask.ShowChartTop)
        Ask.ShowChartTop();
    if (!damage.isEmpty() && Ask.ShowWarning)
        Ask.ShowWarning(damage);
}
