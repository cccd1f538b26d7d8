/*
 * Exercises the main window TForm1 and the application object: how error texts are shaped, how an
 * exception escaping an event handler is reported, Qt's own texts in Chinese, the start-up state,
 * exact layout sizes and resizing, toolbar tooltips, palette insertion, the save question on close
 * and New, the file commands, the program-menu option and the help menu. Every window test first
 * calls App(), which builds the single TApplication and points user settings at a temporary
 * folder. That folder is shared by all tests in the process, so a choice remembered by one window
 * reaches the next. Dialogs are replaced by the form's AskQuestion, ChooseFile and ShowWarning
 * lambdas, while real modal windows are closed by a zero-delay timer armed before the call that
 * opens them.
 */
#include "app/Application.h"
#include "app/Unit1.h"
#include "app/frmAbout.h"
#include "blocks/BlockCatalogue.h"
#include "document/TDocument.h"
#include "chart/NormalSpot.h"
#include "tests/support/ToolTipProbe.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSettings>
#include <QPushButton>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <new>
#include <stdexcept>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Never destroyed: tearing Qt down from a static destructor crashes at exit.
// The user's settings go to a folder of the test's own, never the real ones.
TApplication& App() {
    // argc and argv are static because Qt requires them to stay valid for the application's whole
    // life.
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static TApplication* app = new TApplication(argc, argv);
    // The settings path is set once, right after the application exists. The directory object is
    // never deleted, so the folder is never removed while tests run.
    static QTemporaryDir* settings = [] {
        auto* dir = new QTemporaryDir;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir->path());
        return dir;
    }();
    (void)settings;
    return *app;
}

// Closes the next modal window once it is up and reports its caption and text.
struct TModalCloser {
    // Caption, Text and ClientSize are filled by the timer lambda and read after the call that
    // showed the modal window returns.
    QString Caption;
    QString Text;
    QSize ClientSize;
    // Must be called before the call that opens the modal window: the zero-delay timer fires
    // inside that window's own event loop, when activeModalWidget is the new window. A failed
    // ASSERT here returns only from the lambda, leaving the modal open.
    void Arm() {
        QTimer::singleShot(0, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            Caption = modal->windowTitle();
            // size() is the widget without its window frame, which is what the about test compares
            // to 561×411.
            ClientSize = modal->size();
            // Text stays empty for any modal window that is not a QMessageBox.
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                Text = box->text();
            modal->close();
        });
    }
};

// A full stop is added after plain letters, digits and a closing 「）」, but not after '.', '!', ','
// or a Chinese sentence end such as 。, ？ or ！. An empty message stays empty.
TEST(ErrorMessageText, FullStopAfterCharactersThatSortAfterIt) {
    struct Case {
        QString Message, Shown;
    } cases[] = {
        {u"无法打开文件"_s, u"无法打开文件."_s},
        {u"Invalid value"_s, u"Invalid value."_s},
        {u"Line 3"_s, u"Line 3."_s},
        {u"Done."_s, u"Done."_s},
        {u"Stop!"_s, u"Stop!"_s},
        {u"a-b,"_s, u"a-b,"_s},
        // A Chinese sentence ends in its own full stop: never "。."
        {u"无法下载。"_s, u"无法下载。"_s},
        {u"仍要下载吗？"_s, u"仍要下载吗？"_s},
        {u"注意！"_s, u"注意！"_s},
        {u"（Is a directory）"_s, u"（Is a directory）."_s},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorMessageText(c.Message), c.Shown) << c.Message.toStdString();
}

// std::bad_alloc gets a fixed Chinese message. Any other exception's what() is passed through
// unchanged, with no full stop added.
TEST(ExceptionMessageText, RunningOutOfMemoryIsSaidInChinese) {
    EXPECT_EQ(ExceptionMessageText(std::bad_alloc()),
              u"内存不足，操作没有完成。请关闭其他程序或减小文件后再试。"_s);
    EXPECT_EQ(ExceptionMessageText(std::runtime_error("无法写入")), u"无法写入"_s);
}

// ASCII passes through as is. The two byte strings are, as the test's name says, one word in UTF-8
// and in GBK, and both must come back as that word.
TEST(ExceptionMessageText, ReadsUtf8AndGbk) {
    EXPECT_EQ(ExceptionMessageText("plain"), u"plain"_s);
    EXPECT_EQ(ExceptionMessageText("\xe6\x96\x87\xe4\xbb\xb6"), u"文件"_s);
    EXPECT_EQ(ExceptionMessageText("\xce\xc4\xbc\xfe"), u"文件"_s);
}

// An exception thrown while an event is delivered must be caught by TApplication. It is then shown
// in a message box titled with the application title, with a full stop added to its text, and
// sendEvent returns false.
TEST(TApplication, EscapedErrorIsShownAndTheProgramGoesOn) {
    App();
    QWidget target;
    class TThrower : public QObject {
    public:
        // Throws only for QEvent::User; every other event goes on to QObject's own handler.
        bool event(QEvent* e) override {
            if (e->type() == QEvent::User)
                throw std::runtime_error("无法写入文件");
            return QObject::event(e);
        }
    } thrower;
    // Armed before sending, because the error box is modal and runs its own loop; the timer closes
    // it from inside that loop.
    TModalCloser closer;
    closer.Arm();
    QEvent event(QEvent::User);
    EXPECT_FALSE(QApplication::sendEvent(&thrower, &event));
    EXPECT_EQ(closer.Caption, ApplicationTitle());
    EXPECT_EQ(closer.Text, u"无法写入文件."_s);
}

TEST(ToolkitTranslation, QtsOwnTextsAreChinese) {
    App();
    // Installing the translation must succeed before any texts are checked; the rest checks Qt's
    // own texts, not the program's.
    ASSERT_TRUE(InstallToolkitTranslation(App()));
    QMessageBox box(QMessageBox::Warning, ApplicationTitle(), u"是否保存更改?"_s,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const std::pair<QMessageBox::StandardButton, QString> buttons[] = {
        {QMessageBox::Yes, u"是(&Y)"_s}, {QMessageBox::No, u"否(&N)"_s},
        {QMessageBox::Cancel, u"取消"_s}};
    for (const auto& [button, text] : buttons)
        EXPECT_EQ(box.button(button)->text(), text);
    QPlainTextEdit edit(u"DEDEVAV"_s);
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList items;
    for (const QAction* action : menu->actions())
        items << action->text().section(u'\t', 0, 0); // without the shortcut
    EXPECT_TRUE(items.contains(u"复制(&C)"_s)) << items.join(u' ').toStdString();
    QFileDialog files(nullptr, QString(), QDir::tempPath(), u"流程图文件(*.rer)"_s);
    // Only Qt's own file dialog shows these labels; a native dialog would bypass the translation.
    files.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(files.labelText(QFileDialog::FileName), u"文件名称(&N)："_s);
}

// Makes sure the shared application exists before any widget of a test is built.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }
};

TEST_F(MainWindowTest, StartUpState) {
    // Building TForm1 moves the current folder to the program's folder, so the test starts
    // elsewhere to make that move visible.
    QDir::setCurrent(QDir::tempPath());
    TForm1 form;
    EXPECT_EQ(form.windowTitle(), ApplicationTitle() + u"[*]"_s);
    EXPECT_EQ(QDir::currentPath(), QDir(QCoreApplication::applicationDirPath()).absolutePath());
    EXPECT_TRUE(form.DocumentName().isEmpty());
    ASSERT_NE(form.Chain(), nullptr);
    // The empty chart has 3 chain elements drawn as 6 chart objects, and the element at index 1 is
    // selected through its Marker.
    EXPECT_EQ(form.Chain()->Count(), 3);
    EXPECT_EQ(form.FlowChart1->ObjectCount(), 6);
    auto* spot = dynamic_cast<TNormalSpot*>(form.Chain()->At(1));
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(form.FlowChart1->Selection(), spot->Marker);
    EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
    EXPECT_FALSE(form.Memo1->isReadOnly());
    EXPECT_EQ(form.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(form.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form.FlowChart1->Color(), clSkyBlue);
    EXPECT_EQ(form.FlowChart1->Images().size(), 1);
    EXPECT_EQ(form.FlowChart1->Images().front().size(), QSize(32, 31));
    EXPECT_EQ(form.FlowChart1->Options(), fcoCanDrag | fcoCanSelect);
}

// Sizes are exact pixels. Buttons are 32 wide at y 2 and step by 32 within a group, e.g. 2, 34,
// 66, 98; wider steps such as 98 to 138 separate the groups.
TEST_F(MainWindowTest, Layout) {
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.size(), QSize(618, 463));
    EXPECT_EQ(form.Panel1->height(), 37);
    EXPECT_EQ(form.Panel1->width(), form.centralWidget()->width());
    const std::pair<QToolButton*, int> buttons[] = {
        {form.SpeedButton1, 2},   {form.SpeedButton2, 34},  {form.SpeedButton3, 66},
        {form.SpeedButton4, 98},  {form.SpeedButton5, 138}, {form.SpeedButton8, 170},
        {form.SpeedButton7, 362}, {form.SpeedButton6, 394}, {form.SpeedButton10, 474},
        {form.SpeedButton9, 506}};
    for (const auto& [button, left] : buttons) {
        EXPECT_EQ(button->geometry(), QRect(left, 2, 32, 32)) << button->objectName().toStdString();
        EXPECT_TRUE(button->text().isEmpty());
        EXPECT_TRUE(button->autoRaise());
    }
    EXPECT_EQ(form.NavBar1->width(), 145);
    EXPECT_EQ(form.NavBar1->x(), 0);
    EXPECT_EQ(form.FlowChart1->width(), 282);
    EXPECT_EQ(form.Splitter1->handleWidth(), 5);
    // The listing column (the quiet note above the pane, then the pane) follows the splitter.
    EXPECT_EQ(form.Memo1->parentWidget()->geometry().left(), form.FlowChart1->geometry().right() + 1 + 5);
    // Memo1's x is relative to the listing column, so 0 means the note is stacked above the pane
    // rather than beside it.
    EXPECT_EQ(form.Memo1->x(), 0);
}

// Each button's hovered tooltip must be exactly its command name; the buttons themselves carry no
// text.
TEST_F(MainWindowTest, EveryToolbarButtonNamesItsCommandWhenHovered) {
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const std::pair<QToolButton*, QString> buttons[] = {
        {form.SpeedButton1, u"新建"_s},     {form.SpeedButton2, u"打开"_s},
        {form.SpeedButton3, u"保存"_s},     {form.SpeedButton4, u"另存为"_s},
        {form.SpeedButton5, u"退出"_s},     {form.SpeedButton6, u"下载"_s},
        {form.SpeedButton7, u"编译"_s},     {form.SpeedButton8, u"关于"_s},
        {form.SpeedButton9, u"导出清单"_s}, {form.SpeedButton10, u"导入清单"_s}};
    for (const auto& [button, command] : buttons)
        EXPECT_EQ(ToolTipShownOn(button), command) << button->objectName().toStdString();
}

// Below a certain width the chart holds 282 and the listing takes what is left, e.g. 618 − 150 −
// 282 = 186. Once the listing reaches 300 it stops there and the chart grows instead, e.g. 1280 −
// 150 − 300 = 830.
TEST_F(MainWindowTest, AWiderWindowWidensTheChartAndTheListingKeepsASensibleWidth) {
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The 145-pixel palette plus the 5-pixel splitter handle: the chart and the listing share the
    // window width minus 150.
    const int besidePalette = 145 + 5;
    struct TCase {
        int WindowWidth, ChartWidth, ListingWidth;
    } cases[] = {
        {1280, 1280 - besidePalette - 300, 300},
        {900, 900 - besidePalette - 300, 300},
        {700, 282, 700 - besidePalette - 282},
        {618, 282, 618 - besidePalette - 282},
        {1600, 1600 - besidePalette - 300, 300},
    };
    for (const TCase& c : cases) {
        form.resize(c.WindowWidth, 700);
        QCoreApplication::processEvents();
        EXPECT_EQ(form.FlowChart1->width(), c.ChartWidth) << c.WindowWidth;
        EXPECT_EQ(form.Memo1->width(), c.ListingWidth) << c.WindowWidth;
    }
    // A width the user gives the listing by dragging the splitter stays.
    QSplitterHandle* handle = form.Splitter1->handle(1);
    const QPoint grip = handle->rect().center();
    // The loop ended at 1600 wide with a 300-wide listing; dragging the handle 200 to the left
    // makes the listing 500.
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip - QPoint(200, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(200, 0));
    const int dragged = form.Memo1->width();
    EXPECT_EQ(dragged, 500);
    // After a drag, a resize changes only the chart: 1400 − 150 − 500 = 750.
    form.resize(1400, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.Memo1->width(), dragged);
    EXPECT_EQ(form.FlowChart1->width(), 1400 - besidePalette - dragged);
}

// Checks every button, in toolbar order, at each requested width, including SimulateButton.
TEST_F(MainWindowTest, ANarrowWindowKeepsEveryToolbarButtonWhole) {
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Toolbar order, left to right.
    QToolButton* const buttons[] = {form.SpeedButton1, form.SpeedButton2, form.SpeedButton3,
                                    form.SpeedButton4, form.SpeedButton5, form.SpeedButton8,
                                    form.SpeedButton7, form.SpeedButton6, form.SimulateButton,
                                    form.SpeedButton10,
                                    form.SpeedButton9};
    for (const int width : {600, 540, 500, 480, 300}) {
        form.resize(width, 400);
        QCoreApplication::processEvents();
        EXPECT_GE(form.width(), 480) << width;
        // The window may be narrower than asked only down to 480. It is never wider than the
        // request, except for requests below 480, which are raised to 480.
        EXPECT_LE(form.width(), std::max(width, 480)) << width;
        const QRect strip = form.Panel1->rect();
        // Starts at −1 so the first button may sit at x 0. Each later button must begin past the
        // previous one's right edge.
        int right = -1;
        for (QToolButton* button : buttons) {
            const std::string name = std::to_string(width) + " " + button->objectName().toStdString();
            EXPECT_TRUE(button->isVisibleTo(&form)) << name;
            EXPECT_EQ(button->size(), QSize(32, 32)) << name;
            EXPECT_TRUE(strip.contains(button->geometry())) << name;
            EXPECT_GE(button->x(), right + 1) << name; // in order, none over another
            right = button->geometry().right();
        }
        // The chart and the listing keep room to work in.
        EXPECT_GE(form.FlowChart1->width(), TForm1::ChartMinWidth) << width;
        EXPECT_GE(form.Memo1->width(), TForm1::ListingMinWidth) << width;
    }
    // The minimum height is checked once, after all the width cases.
    EXPECT_GE(form.minimumSize().height(), 360);
}

// Palette item 1 inserts 直行 after the selected spot: the chain grows from 3 to 5 elements, and the
// new block sits at top 80 and is selected. Items 7 and 8 leave the count unchanged.
TEST_F(MainWindowTest, PaletteClickInsertsAfterTheSelectedSpot) {
    TForm1 form;
    form.NavBar1->ItemButton(1)->click();
    ASSERT_EQ(form.Chain()->Count(), 5);
    const std::vector<TFcObject*> blocks = form.Chain()->BlockObjects();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]->Text(), u"直行"_s);
    EXPECT_EQ(blocks[0]->Top(), 80);
    EXPECT_EQ(form.FlowChart1->Selection(), blocks[0]);
    form.NavBar1ItemClick(7);
    form.NavBar1ItemClick(8);
    EXPECT_EQ(form.Chain()->Count(), 5);
}

// The click goes to the viewport, because a scroll area delivers mouse events there; the form must
// emit ChartDoubleClicked exactly once.
TEST_F(MainWindowTest, DoubleClickOnTheCanvasIsForwarded) {
    TForm1 form;
    form.show();
    int seen = 0;
    QObject::connect(&form, &TForm1::ChartDoubleClicked, [&] { ++seen; });
    QTest::mouseDClick(form.FlowChart1->viewport(), Qt::LeftButton, {}, QPoint(115, 30));
    EXPECT_EQ(seen, 1);
}

// Closing with unsaved changes asks first: Cancel keeps the window, No
// closes; without blocks nothing is asked.
TEST_F(MainWindowTest, CloseAsksAboutUnsavedChanges) {
    // With no blocks, the exit button closes without asking. After one insertion, Cancel keeps the
    // window shown; then No lets close() hide it.
    TForm1 form;
    form.show();
    QStringList asked;
    int answer = QMessageBox::Cancel;
    // The comma operator records the question, then returns answer as it stands at call time, so
    // later assignments change the reply.
    form.AskQuestion = [&](const QString& q) { return asked << q, answer; };
    form.SpeedButton5->click();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(form.isVisible());

    form.show();
    form.NavBar1->ItemButton(1)->click();
    form.SpeedButton5->click();
    EXPECT_EQ(asked, QStringList{u"流程图文件的内容已经被更改,\r\n是否保存更改?"_s});
    EXPECT_TRUE(form.isVisible());
    answer = QMessageBox::No;
    form.close();
    EXPECT_FALSE(form.isVisible());
}

// ChooseFile counts its calls and returns an empty name, which acts as a cancelled save dialog.
// Yes must then abort New and keep the block; No discards it.
TEST_F(MainWindowTest, NewAsksAndFollowsTheAnswer) {
    TForm1 form;
    int answer = QMessageBox::Cancel;
    int saveDialogs = 0;
    form.AskQuestion = [&](const QString&) { return answer; };
    form.ChooseFile = [&](TForm1::TFileDialog) { return ++saveDialogs, QString(); };
    form.NavBar1->ItemButton(1)->click();
    form.SpeedButton1Click();
    EXPECT_EQ(form.Chain()->BlockObjects().size(), 1u); // Cancel keeps the chart
    answer = QMessageBox::Yes;
    form.SpeedButton1Click();
    // Yes opens the save dialog; cancelling it cancels New, so nothing is lost.
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_EQ(form.Chain()->BlockObjects().size(), 1u);
    answer = QMessageBox::No;
    form.SpeedButton1Click();
    EXPECT_TRUE(form.Chain()->BlockObjects().empty());
}

TEST_F(MainWindowTest, CompileExportImportAndSaveOpen) {
    QTemporaryDir dir;
    TForm1 form;
    QString chosen;
    form.ChooseFile = [&](TForm1::TFileDialog) { return chosen; };
    form.AskQuestion = [](const QString&) { return int(QMessageBox::No); };
    form.NavBar1->ItemButton(1)->click();
    // Sets mode 2 and wait 100 on the single block, which is why the listing reads FD 100.
    form.Document()->Program().ReplaceRecord(0,
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<CtrlNode type=\"1\">\r\n"
        "  <mode>2</mode>\r\n  <wait>100</wait>\r\n</CtrlNode>\r\n");
    form.SpeedButton7Click();
    EXPECT_EQ(form.Memo1->toPlainText(), u"10 REM \"DEDEVAV\"\n20 REM \"FD 100\""_s);

    // Export and import give back the same lines, Chinese included.
    form.Memo1->appendPlainText(u"30 REM \"' 标号\""_s);
    const QString listing = form.Memo1->toPlainText();
    chosen = dir.filePath(u"a.txt"_s);
    // Export writes the pane to the chosen file, and import reads the same path back after the
    // pane is cleared.
    form.SpeedButton9Click();
    form.Memo1->clear();
    form.SpeedButton10Click();
    EXPECT_EQ(form.Memo1->toPlainText(), listing);

    // Only .rer names are saved, and a refusal is said; after Open the pane
    // is empty.
    QStringList warnings;
    form.ShowWarning = [&](const QString& text) { warnings << text; };
    // demo.xml is refused with one warning and nothing written. DEMO.RER is accepted with its
    // upper-case extension and shows in the title.
    chosen = dir.filePath(u"demo.xml"_s);
    form.SpeedButton4Click();
    EXPECT_TRUE(form.DocumentName().isEmpty());
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_FALSE(QFile::exists(chosen));
    chosen = dir.filePath(u"DEMO.RER"_s);
    form.SpeedButton4Click();
    EXPECT_EQ(form.DocumentName(), chosen);
    EXPECT_EQ(form.windowTitle(), ApplicationTitle() + u" - DEMO.RER[*]"_s);
    // New, answered No, then Open of the saved file brings the one block back and leaves the
    // listing pane empty.
    form.SpeedButton1Click();
    form.SpeedButton2Click();
    EXPECT_EQ(form.Chain()->BlockObjects().size(), 1u);
    EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
}

// A bare name gets .rer added and a .RER name is kept as typed. Any other extension, including
// .rer followed by .txt, is refused with a warning that mentions .rer.
TEST_F(MainWindowTest, SaveAsNamesAndOpenNamesNeverDoNothingSilently) {
    QTemporaryDir dir;
    TForm1 form;
    QString chosen;
    QStringList warnings;
    form.ChooseFile = [&](TForm1::TFileDialog) { return chosen; };
    form.ShowWarning = [&](const QString& text) { warnings << text; };
    form.NavBar1->ItemButton(1)->click();
    const struct {
        const char* Typed;
        const char* Saved; // empty: refused with a warning
    } cases[] = {
        {"mychart", "mychart.rer"},
        {"lesson.RER", "lesson.RER"},
        {"mychart.bak", ""},
        {"chart.rer.txt", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        warnings.clear();
        chosen = dir.filePath(QString::fromUtf8(c.Typed));
        form.SpeedButton4Click();
        if (*c.Saved) {
            EXPECT_EQ(form.DocumentName(), dir.filePath(QString::fromUtf8(c.Saved)));
            EXPECT_TRUE(QFile::exists(form.DocumentName()));
            EXPECT_TRUE(warnings.isEmpty());
        } else {
            EXPECT_EQ(warnings.size(), 1);
            EXPECT_TRUE(warnings.value(0).contains(u".rer"_s));
            EXPECT_FALSE(QFile::exists(chosen));
        }
    }
    // A chart named on the command line that is not there, or not a chart.
    EXPECT_THROW(form.OpenChart(dir.filePath(u"missing.rer"_s)), EFileError);
    EXPECT_THROW(form.OpenChart(dir.filePath(u"chart.rer.txt"_s)), EFileError);
    // EXPECT_THROW above already checks that it throws; this only checks how the message begins.
    try {
        form.OpenChart(dir.filePath(u"missing.rer"_s));
    } catch (const EFileError& e) {
        EXPECT_TRUE(ExceptionMessageText(e).startsWith(u"找不到流程图文件"_s));
    }
}

// Forty blocks make the chart taller than a 618×463 window, so the vertical bar has a range.
// Scrolled to the bottom, Open through ChooseFile must bring it back to 0.
TEST_F(MainWindowTest, AnOpenedChartShowsItsTop) {
    QTemporaryDir dir;
    TForm1 form;
    form.resize(618, 463);
    form.show();
    const QString chosen = dir.filePath(u"long.rer"_s);
    QByteArray chart = "<VAZIREZA>";
    for (int i = 0; i < 40; ++i)
        chart += "<record><CtrlNode type=\"1\"><mode>2</mode><wait>100</wait></CtrlNode></record>";
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(chart + "</VAZIREZA>");
    file.close();
    form.ChooseFile = [&](TForm1::TFileDialog) { return chosen; };
    form.OpenChart(chosen);
    QScrollBar* bar = form.FlowChart1->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    form.SpeedButton2Click();
    EXPECT_EQ(bar->value(), 0);
}

// Looks for a label whose trimmed text is 版本: followed by the DEDEVAV_VERSION macro given to the
// build.
TEST_F(MainWindowTest, AboutShowsTheVersionOfTheCommandLine) {
    TFormAbout about;
    bool found = false;
    for (const QLabel* label : about.findChildren<QLabel*>())
        found = found || label->text().trimmed() == u"版本:"_s + QStringLiteral(DEDEVAV_VERSION);
    EXPECT_TRUE(found);
}

TEST_F(MainWindowTest, FileDialogsStartInTheDocumentsFolderThenWhereTheUserWent) {
    // The program's own folder, current since start-up, holds qxvoc.txt and
    // the program itself: no dialog may start there.
    QTemporaryDir home;
    // HOME and XDG_CONFIG_HOME point into a temporary folder, so the documents location and the
    // folders the dialogs remember belong to this test; both are restored at the end.
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(u".config"_s)));
    QDir(home.path()).mkpath(u"charts"_s);
    // Runs twice: with a Documents folder the first dialog must start there, and without one it
    // starts in HOME itself.
    for (const bool haveDocuments : {true, false}) {
        const QString documents = home.filePath(u"Documents"_s);
        haveDocuments ? QDir().mkpath(documents) : QDir(documents).removeRecursively();
        TForm1 form;
        form.Memo1->setPlainText(u"10 REM \"DEDEVAV\""_s);
        QStringList startedIn;
        const auto answer = [&](const QString& file) {
            // file is captured by value, because answer returns before the timer fires. The lambda
            // records where the dialog started, then accepts or rejects it.
            QTimer::singleShot(0, [&, file] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                startedIn << QDir(dialog->directory()).absolutePath();
                if (file.isEmpty()) {
                    dialog->reject();
                } else {
                    dialog->selectFile(file);
                    static_cast<QDialog*>(dialog)->accept(); // as the accept button does
                }
            });
        };
        // Each pass exports to its own name, so the existence check cannot be met by the previous
        // pass's file.
        const QString exported = home.filePath(haveDocuments ? u"charts/a.txt"_s : u"charts/b.txt"_s);
        answer(exported);
        form.SpeedButton9Click(); // export
        answer(QString());
        form.SpeedButton2Click(); // open
        // The open dialog must start in charts, where the export just went, so the last folder
        // carries over between commands.
        const QStringList expected = {haveDocuments ? documents : QDir(home.path()).absolutePath(),
                                      home.filePath(u"charts"_s)};
        EXPECT_EQ(startedIn, expected) << haveDocuments;
        EXPECT_TRUE(QFile::exists(exported));
        // No dialog may leave the current folder changed; it stays the program's folder.
        EXPECT_EQ(QDir::currentPath(), QDir(QCoreApplication::applicationDirPath()).absolutePath());
    }
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST_F(MainWindowTest, TheExplainedLookIsAProgramMenuOptionTheNextWindowRemembers) {
    // Looks for the item by its exact texts under the 程序(&P) menu and returns null if the menu or
    // item is absent.
    const auto option = [](const TForm1& form) -> QAction* {
        for (QAction* menu : form.menuBar()->actions())
            if (menu->text() == u"程序(&P)"_s)
                for (QAction* item : menu->menu()->actions())
                    if (item->text() == u"显示参数和循环缩进"_s)
                        return item;
        return nullptr;
    };
    TSimpleXML scratch;
    TRecordValues values(TKindId::ZhiXing);
    values.SetInt("mode", 2);
    values.SetInt("wait", 100);
    const std::vector<TProgramBlock> blocks{
        {0, KindNumber(TKindId::ZhiXing), BuildRecord(scratch, TKindId::ZhiXing, values)}};
    {
        TForm1 form;
        QAction* action = option(form);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(action->isCheckable());
        // On at first.
        EXPECT_TRUE(action->isChecked());
        EXPECT_TRUE(form.Chain()->Explained());
        // The option is on, so the inserted block shows 前进 100 and is taller than 32. Turning the
        // option off clears the detail and brings the height back to 32.
        form.Document()->InsertBlocks(0, blocks, u"插入"_s);
        const TFcObject* block = form.Chain()->BlockObjectAt(0);
        EXPECT_EQ(block->Detail(), u"前进 100"_s);
        EXPECT_GT(block->Height(), 32);
        action->trigger();
        EXPECT_FALSE(form.Chain()->Explained());
        EXPECT_EQ(block->Detail(), QString());
        EXPECT_EQ(block->Height(), 32);
    }
    {
        // A second window reads the choice back from the shared temporary settings: it starts
        // unchecked and not explained.
        TForm1 form;
        ASSERT_NE(option(form), nullptr);
        EXPECT_FALSE(option(form)->isChecked());
        EXPECT_FALSE(form.Chain()->Explained());
        option(form)->trigger();
        EXPECT_TRUE(form.Chain()->Explained());
    }
    // The third window sees the option as the second one left it: on again.
    TForm1 form;
    EXPECT_TRUE(option(form)->isChecked());
}

// 帮助 holds the guide and the examples: the guide shows its title, and an
// example only looked at closes without the save question.
TEST_F(MainWindowTest, TheHelpMenuShowsTheGuideAndOpensAnExampleAsACopy) {
    // Menus are found by their exact texts. The guide browser must be a visible child of the form
    // with the guide's title.
    TForm1 form;
    form.show();
    QMenu* help = nullptr;
    for (QAction* entry : form.menuBar()->actions())
        if (entry->text() == u"帮助(&H)"_s)
            help = entry->menu();
    ASSERT_NE(help, nullptr);
    QAction* guide = nullptr;
    QMenu* examples = nullptr;
    for (QAction* entry : help->actions()) {
        if (entry->text() == u"使用说明"_s)
            guide = entry;
        if (entry->menu() && entry->text() == u"示例"_s)
            examples = entry->menu();
    }
    ASSERT_NE(guide, nullptr);
    ASSERT_NE(examples, nullptr);
    guide->trigger();
    auto* browser = form.findChild<QTextBrowser*>(u"GuideBrowser"_s);
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_EQ(browser->documentTitle(), u"DEDEVAV流程图使用说明"_s);

    QStringList asked;
    form.AskQuestion = [&](const QString& q) { return asked << q, int(QMessageBox::No); };
    // The first example is 正方形 with 6 blocks. It opens unmodified under its copy title, so close
    // asks nothing, even though AskQuestion would answer No.
    examples->actions().constFirst()->trigger();
    EXPECT_EQ(form.windowTitle(), ApplicationTitle() + u" - 正方形（示例，未保存）[*]"_s);
    EXPECT_FALSE(form.isWindowModified());
    EXPECT_EQ(form.Chain()->BlockObjects().size(), 6u);
    form.close();
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u' ').toStdString();
}

// The closer is armed before the click because the about window is modal. FormAbout stays on the
// form afterwards, hidden, with 确定 as its default button.
TEST_F(MainWindowTest, AboutIsShownModally) {
    TForm1 form;
    form.show();
    TModalCloser closer;
    closer.Arm();
    form.SpeedButton8->click();
    EXPECT_EQ(closer.Caption, u"关于"_s);
    EXPECT_EQ(closer.ClientSize, QSize(561, 411));
    ASSERT_NE(form.FormAbout, nullptr);
    EXPECT_EQ(form.FormAbout->Button1->text(), u"确定"_s);
    EXPECT_TRUE(form.FormAbout->Button1->isDefault());
    EXPECT_FALSE(form.FormAbout->isVisible());
}

} // namespace
