// The canvas, the chain and the picture files in a process with a
// QGuiApplication and no widgets, as the command line runs them: this target
// links no Qt Widgets at all.

#include "chart/ChartExport.h"
#include "chart/FcCanvas.h"
#include "document/ChartFileText.h"
#include "document/FlowchartFile.h"
#include "tests/support/RunFolders.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

std::vector<std::pair<int, std::string>> ChartBlocks(const QString& path) {
    TSimpleXML fileDoc, scratch;
    return LoadChartText(ReadChartFile(path), fileDoc, scratch,
                         [&path](TSimpleXML& doc, std::string_view text) { ParseChartText(doc, text, path); })
        .Program;
}

QByteArray ExportedByTheProgram(const QString& chart, const QString& out, const QStringList& extra) {
    QProcess run;
    run.start(QStringLiteral(DD_PROGRAM), QStringList{u"export-chart"_s, chart, out} + extra);
    EXPECT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    QFile file(out);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << out.toStdString();
    return file.readAll();
}

TEST(CanvasWithoutWidgets, TheProcessHasNoWidgetApplication) {
    ASSERT_NE(qGuiApp, nullptr);
    EXPECT_FALSE(qGuiApp->inherits("QApplication"));
}

// The chart laid out and painted here, with Gui alone, is byte for byte the
// picture the command line writes.
TEST(CanvasWithoutWidgets, PicturesAreTheBytesTheCommandLineWrites) {
    const QString chart = QStringLiteral(DD_SOURCE_DIR "/tests/cli/data/every_kind.rer");
    // The program reads the phrase file beside itself.
    TOffscreenChart picture(ChartBlocks(chart), QFileInfo(QStringLiteral(DD_PROGRAM)).absolutePath());
    ASSERT_GT(picture.Chart.ObjectCount(), 0);
    QTemporaryDir dir;
    const QByteArray png = ChartPng(picture.Chart, 1);
    const QImage image = QImage::fromData(png, "PNG");
    const TFcRect area = ChartPictureArea(picture.Chart);
    EXPECT_EQ(image.size(), QSize(area.Width(), area.Height()));
    EXPECT_EQ(png, ExportedByTheProgram(chart, dir.filePath(u"a.png"_s), {}));
    EXPECT_EQ(ChartPng(picture.Chart, 2),
              ExportedByTheProgram(chart, dir.filePath(u"b.png"_s), {u"--scale"_s, u"2"_s}));
    TChartPageOptions options;
    options.Title = u"every_kind.rer"_s;
    EXPECT_EQ(ChartSvg(picture.Chart, options.Title),
              ExportedByTheProgram(chart, dir.filePath(u"c.svg"_s), {}));

    // And through the file writer the window uses.
    const QString written = dir.filePath(u"d.png"_s);
    WriteChartPicture(picture.Chart, written, 1, options);
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), png);
}

// What a view would do is left to the view: the canvas alone keeps its
// selection, tells of it once after the event and drops a removed target.
TEST(CanvasWithoutWidgets, SelectionNoticesAndTheDropTargetNeedNoView) {
    TFcCanvas canvas;
    TFcObject* a = canvas.AddObject(0, 0, 10, 10, 1);
    TFcObject* b = canvas.AddObject(0, 20, 10, 10, 1);
    int notices = 0;
    canvas.OnSelectionChanged = [&](TFcCanvas* sender) {
        EXPECT_EQ(sender, &canvas);
        ++notices;
    };
    canvas.SetSelection(a);
    canvas.SetSelection(b);
    EXPECT_EQ(notices, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(canvas.Selection(), b);

    b->SetVisible(false);
    canvas.ScrollIntoView(b);
    EXPECT_TRUE(b->Visible());
    canvas.SetDropTarget(a);
    canvas.RemoveObject(a);
    EXPECT_EQ(canvas.DropTarget(), nullptr);
    EXPECT_EQ(canvas.ScrollExtent(), b->BoundsRect());
}

} // namespace

int main(int argc, char** argv) {
    const QTemporaryDir home;
    UseFoldersOfThisRun(home);
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
