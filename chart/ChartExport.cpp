/*
 * Connects the chart to the outputs the window and command line make. WriteChartPicture picks PNG,
 * SVG or PDF from the path's extension and hands the bytes to WriteUserFile. ProgramListingLines
 * compiles the program and decodes each line from GBK. LayOutChart prepares a chart as the window
 * shows it: colour, the robot-head picture, and the caption and phrase sources. It then builds the
 * chain, switches on the explained look and loads the blocks; TOffscreenChart runs it on its own
 * members.
 */
#include "chart/ChartExport.h"

#include "blocks/BlockCatalogue.h"
#include "blocks/PhraseList.h"
#include "codegen/CompileProgram.h"
#include "files/UserFile.h"
#include "gbk/GbkText.h"
#include "program/Program.h"
#include "xml/SimpleXML.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

QString ChartPictureFormatOf(const QString& path) {
    // The suffix is compared lower-cased, so "Chart.PNG" gives "png"; a path with no extension
    // gives an empty suffix and so an empty result.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"png"_s || suffix == u"svg"_s || suffix == u"pdf"_s)
        return suffix;
    return QString();
}

void WriteChartPicture(TFcCanvas& chart, const QString& path, double scale,
                       const TChartPageOptions& options) {
    const QString format = ChartPictureFormatOf(path);
    QByteArray bytes;
    // Any other format, the empty one included, throws before any file is written.
    if (format == u"png"_s)
        bytes = ChartPng(chart, scale);
    else if (format == u"svg"_s)
        bytes = ChartSvg(chart, options.Title);
    else if (format == u"pdf"_s)
        bytes = ChartPdf(chart, options);
    else
        throw std::runtime_error(
            u"不知道怎样把流程图写成“%1”：图片文件的扩展名应为 .png、.svg 或 .pdf"_s
                .arg(QFileInfo(path).fileName())
                .toStdString());
    WriteUserFile(path, bytes, u"图片文件"_s);
}

QStringList ProgramListingLines(const TProgram& program, TSimpleXML& scratch) {
    const TCompiled compiled = CompileProgram(program, scratch);
    // A failed compile rethrows its own exception, so the caller gets the compile's error and no
    // partial listing.
    if (compiled.Failure)
        std::rethrow_exception(compiled.Failure);
    QStringList text;
    text.reserve(qsizetype(compiled.Lines.size()));
    for (const std::string& line : compiled.Lines)
        text << GbkDecode(line);
    return text;
}

QPixmap RenderSvgIcon(const QString& path, const QSize& size, double ratio) {
    // The pixel size is rounded up: 32 × 31 at ratio 1.5 gives 48 × 47 (46.5 up), and setting the
    // ratio afterwards makes it lay out at 32 × 31.
    QPixmap pixmap(QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))));
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    // An SVG that cannot be read leaves a transparent pixmap of the same size.
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

void SetChartPictures(TFcCanvas& chart) {
    const QString head = u":/icons/robot_head.svg"_s;
    // Without a QGuiApplication, the pictures are drawn at ratio 1.
    chart.SetImages({RenderSvgIcon(head, QSize(32, 31), qGuiApp ? qGuiApp->devicePixelRatio() : 1.0)});
    chart.SetImageDrawings({head});
}

void LayOutChart(TFcCanvas& chart, TProgramChain& chain,
                 std::vector<std::pair<int, std::string>> blocks, const QString& phraseFolder) {
    chart.SetColor(clSkyBlue);
    SetChartPictures(chart);
    chain.SetCaptionSource([](int kind) {
        const TBlockKind* entry = FindBlockKind(kind);
        return entry ? QString::fromUtf8(entry->Caption.data(), qsizetype(entry->Caption.size()))
                     : QString();
    });
    // Speech blocks show their phrase, as in the window; the list is read
    // once.
    chain.SetPhraseSource([phrases = ReadPhraseList(
                               phraseFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                      : phraseFolder)] { return phrases; });
    // The chain is built and the explained look set before Reset, so the blocks are loaded into a
    // chain that already shows that look.
    chain.BuildInitialChain();
    chain.SetExplained(true);
    chain.Program().Reset(std::move(blocks));
    chart.SetSelection(nullptr);
}

TOffscreenChart::TOffscreenChart(std::vector<std::pair<int, std::string>> blocks,
                                 const QString& phraseFolder) {
    LayOutChart(Chart, Chain, std::move(blocks), phraseFolder);
}
