/*
 * Builds the actions for picture export, printing, their page options and zoom, and wires each one
 * to a handler method through Guarded. The three checkable options write their state to QSettings
 * when toggled and read it back at construction. Export, preview and print take their title,
 * listing and background from PageOptions, which reads the option actions when it is called. The
 * zoom actions call the chart. The chart's OnZoomChanged callback is set here and cleared in the
 * destructor; it refreshes the zoom text and enables or disables zooming at the limits.
 */
#include "app/PictureHandler.h"

#include "chart/ChartExport.h"
#include "chart/FlowChart.h"
#include "chart/ProgramChain.h"
#include "errors/ErrorReport.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>

using namespace Qt::StringLiterals;

namespace {

// Settings keys; the picture type and folder are written on export and read when the next export
// file name and folder are chosen.
const QString PictureTypeSetting = u"picture/type"_s;
const QString PngTwiceSetting = u"picture/pngTwice"_s;
const QString WithListingSetting = u"picture/withListing"_s;
const QString PageBackgroundSetting = u"picture/pageBackground"_s;
const QString PictureFolderSetting = u"folders/picture"_s;

} // namespace

TPictureHandler::TPictureHandler(QMainWindow* window, TFlowChart* chart, TProgramChain& chain,
                                 TSimpleXML& scratch,
                                 QSettings& settings, std::function<QString()> documentName,
                                 std::function<QString()> choosePicture, QObject* parent)
    : QObject(parent), Window(window), Chart(chart), Chain(chain), Scratch(scratch), Settings(settings),
      DocumentName(std::move(documentName)), ChoosePicture(std::move(choosePicture)) {
    // Each action is owned by the handler; an empty key sequence leaves it without a shortcut, and
    // triggering calls the given member function.
    const auto action = [this](const QString& text, const QKeySequence& key,
                               void (TPictureHandler::*command)()) {
        auto* made = new QAction(text, this);
        if (!key.isEmpty())
            made->setShortcut(key);
        connect(made, &QAction::triggered, this, Guarded([this, command] { (this->*command)(); }));
        return made;
    };
    ExportPictureAction = action(u"导出图片…"_s, {}, &TPictureHandler::ExportPicture);
    PrintPreviewAction = action(u"打印预览…"_s, {}, &TPictureHandler::PrintPreview);
    PrintAction = action(u"打印…"_s, QKeySequence::Print, &TPictureHandler::PrintChart);
    const auto option = [this](const QString& text, const QString& setting) {
        auto* made = new QAction(text, this);
        made->setCheckable(true);
        // An option never saved starts unchecked.
        made->setChecked(Settings.value(setting, false).toBool());
        connect(made, &QAction::toggled, this,
                [this, setting](bool on) { Settings.setValue(setting, on); });
        return made;
    };
    PngTwiceAction = option(u"PNG 图片两倍大小"_s, PngTwiceSetting);
    WithListingAction = option(u"打印和 PDF 附带程序清单"_s, WithListingSetting);
    PageBackgroundAction = option(u"页面带背景和小方块"_s, PageBackgroundSetting);

    ZoomInAction = action(u"放大"_s, QKeySequence(Qt::CTRL | Qt::Key_Equal), &TPictureHandler::ZoomIn);
    // Replaces the single shortcut set by the helper with three; the first remains the primary
    // one.
    ZoomInAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Equal),
                                QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence::ZoomIn});
    ZoomOutAction = action(u"缩小"_s, QKeySequence(Qt::CTRL | Qt::Key_Minus), &TPictureHandler::ZoomOut);
    ZoomResetAction = action(u"实际大小"_s, QKeySequence(Qt::CTRL | Qt::Key_0),
                             &TPictureHandler::ZoomReset);
    // Never triggered and disabled, so it only shows the zoom text.
    ZoomShownAction = new QAction(this);
    ZoomShownAction->setEnabled(false);
    Chart->OnZoomChanged = [this](TCustomFlowChart*) { ShowZoom(); };
    // Sets the text and enabled states before any zoom change arrives.
    ShowZoom();
}

TPictureHandler::~TPictureHandler() {
    // The chart outlives the handler or not; either way it must not call back into a destroyed
    // handler.
    Chart->OnZoomChanged = nullptr;
}

TChartPageOptions TPictureHandler::PageOptions() const {
    TChartPageOptions options;
    const QString name = DocumentName();
    // Only the file name, without its folder, titles the pages.
    options.Title = name.isEmpty() ? u"未命名流程图"_s : QFileInfo(name).fileName();
    if (WithListingAction->isChecked())
        options.Listing = ProgramListingLines(Chain.Program(), Scratch);
    options.WithBackground = PageBackgroundAction->isChecked();
    return options;
}

void TPictureHandler::ExportPicture() {
    const QString path = ChoosePicture();
    if (!path.isEmpty())
        ExportPictureTo(path);
}

void TPictureHandler::ExportPictureTo(const QString& path) {
    // Passes a scale of 2 or 1 by the option.
    WriteChartPicture(*Chart, path, PngTwiceAction->isChecked() ? 2 : 1, PageOptions());
    // Lower-cased, so "Chart.SVG" stores "svg" and the next suggestion ends in .svg.
    const QString type = QFileInfo(path).suffix().toLower();
    Settings.setValue(PictureTypeSetting, type);
    // Said where it went, in the status line, without a box to close.
    Window->statusBar()->showMessage(
        u"图片已导出到“%1”。"_s.arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())),
        15000);
}

QString TPictureHandler::PictureFileSuggestion() const {
    const QString name = DocumentName();
    // completeBaseName drops only the last extension: "a.b.flow" gives "a.b".
    const QString base = name.isEmpty() ? u"流程图"_s : QFileInfo(name).completeBaseName();
    QString type = Settings.value(PictureTypeSetting, u"png"_s).toString();
    // Any other stored type, such as "jpg", falls back to png.
    if (type != u"svg"_s && type != u"pdf"_s)
        type = u"png"_s;
    return base + u"."_s + type;
}

QString TPictureHandler::RunPictureDialog(const QString& chartFolder) {
    // The last export's folder wins over the chart's folder.
    QString folder = Folder.isEmpty() ? chartFolder : Folder;
    // A dialog given a folder that is not there starts in the current one,
    // the program's own: without a pictures folder, the documents or home.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString name = PictureFileSuggestion();
    QFileDialog dialog(Window, u"导出图片"_s, QDir(folder).filePath(name),
                       u"PNG 图片(*.png);;SVG 图片(*.svg);;PDF 文档(*.pdf)"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The type chosen last time comes first again.
    const QString type = QFileInfo(name).suffix();
    // The suggested type is always png, svg or pdf, so one filter matches, e.g. "*.svg)".
    for (const QString& filter : dialog.nameFilters())
        if (filter.contains(u"*."_s + type + u")"_s))
            dialog.selectNameFilter(filter);
    // Appended when the user types a name without an extension.
    dialog.setDefaultSuffix(type);
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        // "SVG 图片(*.svg)" gives "svg)" after "*." and then "svg" before ')'.
        dialog.setDefaultSuffix(filter.section(u"*."_s, 1).section(u')', 0, 0));
    });
    // Cancelling or choosing no file returns empty and leaves Folder as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString chosen = dialog.selectedFiles().constFirst();
    // Kept in the member for this session and in the settings.
    Folder = QFileInfo(chosen).absolutePath();
    Settings.setValue(PictureFolderSetting, Folder);
    return chosen;
}

void TPictureHandler::PrintPreview() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(PageOptions().Title);
    QPrintPreviewDialog dialog(&printer, Window);
    dialog.setWindowTitle(u"打印预览"_s);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            Guarded([this](QPrinter* target) {
                QPainter painter(target);
                PaintChartPages(*Chart, painter, *target, PageOptions());
            }));
    // At least 800 by 600, otherwise the main window's size.
    dialog.resize(Window->size().expandedTo(QSize(800, 600)));
    dialog.exec();
}

void TPictureHandler::PrintChart() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(PageOptions().Title);
    QPrintDialog dialog(&printer, Window);
    dialog.setWindowTitle(u"打印"_s);
    // A cancelled print dialog paints nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter(&printer);
    PaintChartPages(*Chart, painter, printer, PageOptions());
}

void TPictureHandler::CopyPicture() {
    TFlowChart& chart = *Chart;
    // Twice the size: sharp when pasted into a slide or a document and scaled.
    QImage image = ChartImage(chart, SelectionPictureArea(chart), 2);
    // Twice the pixels at ratio 2 keeps the image's logical size at that of a scale-1 picture.
    image.setDevicePixelRatio(2);
    QGuiApplication::clipboard()->setImage(image);
}

void TPictureHandler::ZoomIn() {
    Chart->ZoomIn();
}

void TPictureHandler::ZoomOut() {
    Chart->ZoomOut();
}

void TPictureHandler::ZoomReset() {
    // Zoom is in percent, as ShowZoom shows it; 100 is actual size.
    Chart->SetZoom(100);
}

void TPictureHandler::ShowZoom() {
    const int zoom = Chart->Zoom();
    ZoomShownAction->setText(u"缩放：%1%"_s.arg(zoom));
    // Zoom in is disabled at MaxZoom and zoom out at MinZoom.
    ZoomInAction->setEnabled(zoom < TCustomFlowChart::MaxZoom);
    ZoomOutAction->setEnabled(zoom > TCustomFlowChart::MinZoom);
}
