// The picture handler on its own: the zoom actions and what they show, the
// export to the file the user chooses at the size the option says, the type
// offered again, and the listing on the pages when asked for.

#include "app/PictureHandler.h"

#include "HandlerWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Members are built in the order declared, so the folder exists before the settings file inside
// it, and both exist before the handler that is given them. The handler asks the two lambdas each
// time it needs the document's name or the chosen file, so a test can change DocumentName and
// Chosen after construction.
struct TPictureWindow : THandlerWindow {
    QTemporaryDir Dir;
    QSettings Settings{Dir.filePath(u"s.ini"_s), QSettings::IniFormat};
    QString DocumentName;
    // The file the export dialog answers with; left empty, the export is treated as cancelled and
    // no status message appears.
    QString Chosen;
    TPictureHandler Pictures{&Window, Chart, Chain, Scratch, Settings, [this] { return DocumentName; },
                             [this] { return Chosen; }};
};

TEST(PictureHandler, ZoomStepsUpToItsLimitsAndSaysTheZoom) {
    TPictureWindow w;
    EXPECT_EQ(w.Pictures.ZoomShownAction->text(), u"缩放：100%"_s);
    w.Pictures.ZoomInAction->trigger();
    // One zoom-in step takes the zoom from 100 to 110.
    EXPECT_EQ(w.Chart->Zoom(), 110);
    EXPECT_EQ(w.Pictures.ZoomShownAction->text(), u"缩放：110%"_s);
    // Twenty more steps are enough to reach MaxZoom, after which zoom-in is disabled and zoom-out
    // stays enabled.
    for (int i = 0; i < 20; ++i)
        w.Pictures.ZoomInAction->trigger();
    EXPECT_EQ(w.Chart->Zoom(), TCustomFlowChart::MaxZoom);
    EXPECT_FALSE(w.Pictures.ZoomInAction->isEnabled());
    EXPECT_TRUE(w.Pictures.ZoomOutAction->isEnabled());
    w.Pictures.ZoomResetAction->trigger();
    EXPECT_EQ(w.Chart->Zoom(), 100);
    EXPECT_TRUE(w.Pictures.ZoomInAction->isEnabled());
    for (int i = 0; i < 20; ++i)
        w.Pictures.ZoomOutAction->trigger();
    EXPECT_EQ(w.Chart->Zoom(), TCustomFlowChart::MinZoom);
    EXPECT_FALSE(w.Pictures.ZoomOutAction->isEnabled());
    // The lower limit, MinZoom, shows as 50%.
    EXPECT_EQ(w.Pictures.ZoomShownAction->text(), u"缩放：50%"_s);
}

TEST(PictureHandler, ExportWritesTheChosenFileAtTheOptionsSizeAndOffersItsTypeAgain) {
    TPictureWindow w;
    w.Add(TKindId::ZhiXing);
    w.Add(TKindId::YanShi);
    // The area is taken after both blocks are added; each exported PNG must be this area's size
    // times the scale.
    const TFcRect area = ChartPictureArea(*w.Chart);

    w.Pictures.ExportPictureAction->trigger(); // cancelled
    EXPECT_TRUE(w.Window.statusBar()->currentMessage().isEmpty());

    // With no document name, the suggested name is the default name with a .png suffix.
    EXPECT_EQ(w.Pictures.PictureFileSuggestion(), u"流程图.png"_s);
    const struct {
        bool Twice;
        int Scale;
    } cases[] = {{false, 1}, {true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Scale);
        w.Pictures.PngTwiceAction->setChecked(c.Twice);
        w.Chosen = w.Dir.filePath(u"chart%1.png"_s.arg(c.Scale));
        w.Pictures.ExportPictureAction->trigger();
        const QImage image(w.Chosen);
        EXPECT_EQ(image.size(), QSize(area.Width() * c.Scale, area.Height() * c.Scale));
        EXPECT_TRUE(w.Window.statusBar()->currentMessage().contains(w.Chosen));
    }
    // The last case left the option checked, so the stored value is true.
    EXPECT_TRUE(w.Settings.value(u"picture/pngTwice"_s).toBool()) << "the option is remembered";

    w.DocumentName = u"/lessons/作业.rer"_s;
    w.Chosen = w.Dir.filePath(u"chart.svg"_s);
    w.Pictures.ExportPictureAction->trigger();
    EXPECT_GT(QFileInfo(w.Chosen).size(), 0);
    // The suggestion joins the base name of "/lessons/作业.rer" with the suffix of the last export,
    // which gives "作业.svg".
    EXPECT_EQ(w.Pictures.PictureFileSuggestion(), u"作业.svg"_s);
}

TEST(PictureHandler, PagesCarryTheTitleAndTheListingWhenAskedFor) {
    TPictureWindow w;
    w.Add(TKindId::ZhiXing);
    TChartPageOptions options = w.Pictures.PageOptions();
    // Without a document name the title is the default one, and the listing stays empty while the
    // listing option is off.
    EXPECT_EQ(options.Title, u"未命名流程图"_s);
    EXPECT_TRUE(options.Listing.isEmpty());

    w.DocumentName = u"/lessons/square.rer"_s;
    w.Pictures.WithListingAction->trigger();
    EXPECT_TRUE(w.Settings.value(u"picture/withListing"_s).toBool());
    options = w.Pictures.PageOptions();
    // The title is the file name of the document path, without its folder.
    EXPECT_EQ(options.Title, u"square.rer"_s);
    EXPECT_EQ(options.Listing, (QStringList{u"10 REM \"DEDEVAV\""_s, u"20 REM \"FDX\""_s}));

    // A worksheet leaves off the background and the spots unless asked,
    // and the next window remembers the choice.
    EXPECT_FALSE(options.WithBackground);
    w.Pictures.PageBackgroundAction->trigger();
    EXPECT_TRUE(w.Pictures.PageOptions().WithBackground);
    EXPECT_TRUE(w.Settings.value(u"picture/pageBackground"_s).toBool());
    // A second handler built on the same settings reads the stored choice when it is constructed.
    TPictureHandler next{&w.Window, w.Chart, w.Chain, w.Scratch, w.Settings,
                         [] { return QString(); }, [] { return QString(); }};
    EXPECT_TRUE(next.PageBackgroundAction->isChecked());
    // Triggering the action again turns the background off.
    w.Pictures.PageBackgroundAction->trigger();
    EXPECT_FALSE(w.Pictures.PageOptions().WithBackground);
}

// The program's own folder is the current one: the dialog never starts
// there, also where the user has no pictures folder.
TEST(PictureHandler, TheExportDialogStartsInAFolderThatIsThere) {
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    // HOME points at an empty temporary folder, so each case decides which of Pictures and
    // Documents exist.
    qputenv("HOME", QFile::encodeName(home.path()));
    const QString pictures = home.filePath(u"Pictures"_s), documents = home.filePath(u"Documents"_s);
    const struct {
        bool Pictures, Documents;
        QString Expected;
    } cases[] = {{true, true, pictures}, {false, true, documents}, {false, false, home.path()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Expected.toStdString());
        c.Pictures ? QDir().mkpath(pictures) : QDir(pictures).removeRecursively();
        c.Documents ? QDir().mkpath(documents) : QDir(documents).removeRecursively();
        TPictureWindow w;
        QString startedIn;
        // RunPictureDialog blocks in the dialog's own event loop, so this zero-delay timer fires
        // while the dialog is open; it records the starting folder and then rejects the dialog.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            startedIn = QDir(dialog->directory()).absolutePath();
            dialog->reject();
        });
        // A rejected dialog returns an empty name.
        EXPECT_TRUE(w.Pictures.RunPictureDialog(QString()).isEmpty());
        EXPECT_EQ(startedIn, QDir(c.Expected).absolutePath());
    }
    qputenv("HOME", oldHome);
}

} // namespace
