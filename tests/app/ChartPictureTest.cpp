// The chart as a picture (PNG, SVG, PDF pages) and the canvas's zoom.

#include "app/Unit1.h"
#include "chart/ChartExport.h"
#include "chart/FlowChart.h"
#include "blocks/BlockCatalogue.h"
#include "blocks/dialogs/frmVOICEX.h"
#include "document/FlowchartFile.h"
#include "document/TDocument.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QWheelEvent>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using TBlocks = std::vector<std::pair<int, std::string>>;

TBlocks ChartBlocks(const QString& path) {
    TSimpleXML fileDoc, scratch;
    return LoadChartText(ReadChartFile(path), fileDoc, scratch).Program;
}

TBlocks Chain(int count) {
    TSimpleXML scratch;
    TBlocks blocks;
    for (int i = 0; i < count; ++i) {
        const TKindId kind = i % 3 == 0 ? TKindId::ZhiXing : (i % 3 == 1 ? TKindId::YanShi : TKindId::LED);
        blocks.emplace_back(KindNumber(kind), BuildRecord(scratch, kind, TRecordValues(kind)));
    }
    return blocks;
}

// The printable part of an A4 page less 12 mm margins, in page units, as
// ChartPdf writes it.
QSizeF A4Printable() {
    return {(210.0 - 24) / 25.4 * 96, (297.0 - 24) / 25.4 * 96};
}

int PdfPageCount(const QByteArray& pdf) {
    return int(QString::fromLatin1(pdf).count(QRegularExpression(u"/Type\\s*/Page(?![s\\w])"_s)));
}

// The text the SVG's text elements hold, run after run: the generator writes
// a line as several runs where its script or font changes.
QString SvgText(const QByteArray& svg) {
    QString text;
    static const QRegularExpression element(u"<text[^>]*>([^<]*)</text>"_s);
    for (const QRegularExpressionMatch& m : element.globalMatch(QString::fromUtf8(svg)))
        text += m.captured(1);
    return text.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&quot;"_s, u"\""_s)
        .replace(u"&amp;"_s, u"&"_s);
}

TEST(ChartPicture, PagesAreCutBetweenObjectsOnly) {
    struct TCase {
        const char* Name;
        std::vector<std::pair<int32_t, int32_t>> Objects;
        int32_t Top, Bottom, Page;
        std::vector<std::pair<int32_t, int32_t>> Want;
    };
    const std::vector<TCase> cases{
        {"fits on one page", {{0, 10}, {20, 30}}, 0, 40, 100, {{0, 40}}},
        {"cut in a gap at the page's end", {{0, 10}, {20, 30}}, 0, 40, 15, {{0, 15}, {15, 30}, {30, 40}}},
        {"an object across the page's end goes to the next page",
         {{0, 10}, {12, 30}, {32, 40}}, 0, 40, 20, {{0, 12}, {12, 32}, {32, 40}}},
        {"touching objects are one run", {{0, 10}, {10, 20}, {25, 30}}, 0, 30, 15, {{0, 10}, {10, 25}, {25, 30}}},
        {"an object taller than a page is cut at the page's end", {{0, 50}}, 0, 50, 20, {{0, 20}, {20, 40}, {40, 50}}},
        {"unsorted input", {{20, 30}, {0, 10}}, 0, 40, 15, {{0, 15}, {15, 30}, {30, 40}}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SplitChartRows(c.Objects, c.Top, c.Bottom, c.Page), c.Want) << c.Name;
}

TEST(ChartPicture, GoldenChartsGiveSvgWithEveryCaptionAndPdfPages) {
    for (const QString& path : {QStringLiteral(DD_SOURCE_DIR "/tests/cli/data/every_kind.rer"),
                                QStringLiteral(DD_SOURCE_DIR "/docs/examples/square.rer"),
                                QStringLiteral(DD_SOURCE_DIR "/tests/document/data/two_blocks.rer")}) {
        TOffscreenChart picture(ChartBlocks(path));
        const QString svg = SvgText(ChartSvg(picture.Chart, u"标题"_s));
        ASSERT_FALSE(svg.isEmpty()) << path.toStdString();
        int captions = 0;
        for (const TFcObject* object : picture.Chart.Objects()) {
            if (object->Text().isEmpty())
                continue;
            // What the block shows, line by line, is text in the SVG, not pixels.
            for (const QString& line : TCustomFlowChart::FitObjectText(*object).Lines)
                EXPECT_TRUE(svg.contains(line)) << path.toStdString() << ": " << line.toStdString();
            ++captions;
        }
        EXPECT_GT(captions, 2) << path.toStdString();
        // Every block's caption, as the chain writes it on the block (one
        // too long for its box shows its lines, checked above).
        const std::vector<TFcObject*> blocks = picture.Chain.BlockObjects();
        EXPECT_EQ(blocks.size(), picture.Chain.Program().Count());
        for (const TFcObject* block : blocks) {
            if (!TCustomFlowChart::FitObjectText(*block).Elided) {
                EXPECT_TRUE(svg.contains(QString(block->Text()).remove(u'\n')))
                    << path.toStdString() << ": " << block->Text().toStdString();
            }
        }
        TChartPageOptions options{u"chart.rer"_s, {}};
        const QByteArray pdf = ChartPdf(picture.Chart, options);
        EXPECT_TRUE(pdf.startsWith("%PDF"));
        EXPECT_GE(PdfPageCount(pdf), 1);
    }
}

// A worksheet made without the window shows what the window shows: the
// phrase of a speech block, not its number.
TEST(ChartPicture, SpeechBlocksShowThePhraseOfThePhraseFile) {
    QTemporaryDir folder;
    QFile phrases(folder.filePath(TFormVOICEX::PhraseFileName()));
    ASSERT_TRUE(phrases.open(QIODevice::WriteOnly));
    phrases.write("0.\xc4\xe3\xba\xc3\r\n1.\xc7\xb0\xbd\xf8\r\n"); // 0.你好, 1.前进 in GBK
    phrases.close();
    TSimpleXML scratch;
    TBlocks blocks;
    for (const int phrase : {1, 9}) {
        TRecordValues values(TKindId::VOICEX);
        values.SetInt("index", phrase);
        blocks.emplace_back(KindNumber(TKindId::VOICEX), BuildRecord(scratch, TKindId::VOICEX, values));
    }
    TOffscreenChart picture(blocks, folder.path());
    const std::vector<TFcObject*> shown = picture.Chain.BlockObjects();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0]->Text().endsWith(u"1.前进"_s)) << shown[0]->Text().toStdString();
    // A number past the list's end shows as the number.
    EXPECT_TRUE(shown[1]->Text().endsWith(u"9"_s)) << shown[1]->Text().toStdString();
    EXPECT_TRUE(SvgText(ChartSvg(picture.Chart, u"标题"_s)).contains(u"1.前进"_s));
}

TEST(ChartPicture, ColumnsPerPageAreAsManyAsFitWithTheirGaps) {
    const struct {
        double Column, Width;
        int Want;
    } cases[] = {
        {100, 100, 1},        // exactly one
        {100, 223, 1},        // two and their gap need 224: one unit short
        {100, 224, 2},        // exactly two
        {100, 99, 1},         // wider than the page: still one
        {100, 700, 5},
        {0, 700, 1},          // nothing to place
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChartColumnsPerPage(c.Column, c.Width), c.Want) << c.Column << " in " << c.Width;
}

// The text of a PDF as poppler's pdftotext reads it, or an empty string
// where it is not installed.
QString PdfText(const QByteArray& pdf) {
    const QString tool = QStandardPaths::findExecutable(u"pdftotext"_s);
    if (tool.isEmpty())
        return {};
    QTemporaryDir dir;
    QFile file(dir.filePath(u"a.pdf"_s));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(pdf);
    file.close();
    QProcess run;
    run.start(tool, {file.fileName(), u"-"_s});
    run.waitForFinished(60000);
    return QString::fromUtf8(run.readAllStandardOutput());
}

TEST(ChartPicture, AClassroomSizedChainIsOnePageAndEveryBlockIsOnItOnce) {
    TOffscreenChart picture(Chain(40));
    const QByteArray pdf = ChartPdf(picture.Chart, {u"chain.rer"_s, {}});
    EXPECT_EQ(PdfPageCount(pdf), 1);
    const QString text = PdfText(pdf);
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed: the blocks on the page are not counted";
    // One in three of the blocks is a 延时: no column drawn twice, none lost.
    EXPECT_EQ(text.count(u"延时"_s), 13) << text.toStdString();
}

TEST(ChartPicture, ALongChainIsSplitOverPagesAtBlockBoundaries) {
    TOffscreenChart picture(Chain(300));
    const TFcRect area = ChartPictureArea(picture.Chart);
    std::vector<std::pair<int32_t, int32_t>> rows;
    for (const TFcObject* object : picture.Chart.Objects())
        rows.emplace_back(object->BoundsRect().Top, object->BoundsRect().Bottom);
    // A4 less 12 mm margins at 96 units an inch, less the page's header.
    const int32_t body = int32_t((297.0 - 24) / 25.4 * 96 - 26);
    const auto slices = SplitChartRows(rows, area.Top, area.Bottom, body);
    for (const auto& [top, bottom] : slices)
        for (const auto& [t, b] : rows)
            EXPECT_FALSE(t < bottom && bottom < b) << "a block cut at " << bottom;
    const int atLeast = (area.Height() + body - 1) / body;
    EXPECT_GE(int(slices.size()), atLeast);
    EXPECT_LE(int(slices.size()), atLeast + atLeast / 4 + 1);

    // The pieces stand side by side in as many columns as fit across the
    // page, so the narrow chain takes a few pages, not one a piece.
    const QSizeF page = A4Printable();
    const TChartPageLayout alone = LayOutChartPages(picture.Chart, page, {u"long.rer"_s, {}});
    EXPECT_GE(alone.Columns, 3);
    EXPECT_EQ(alone.PageCount, (int(alone.Slices.size()) + alone.Columns - 1) / alone.Columns);
    const QByteArray pdf = ChartPdf(picture.Chart, {u"long.rer"_s, {}});
    EXPECT_EQ(PdfPageCount(pdf), alone.PageCount);
    // The listing beside the chart takes its share of the width; its 300
    // lines need fewer pages than the chart's columns.
    TSimpleXML scratch;
    QStringList listing = ProgramListingLines(picture.Chain.Program(), scratch);
    ASSERT_GE(listing.size(), 300);
    const TChartPageLayout beside = LayOutChartPages(picture.Chart, page, {u"long.rer"_s, listing});
    EXPECT_TRUE(beside.ListingBeside);
    EXPECT_LT(beside.Columns, alone.Columns);
    EXPECT_EQ(beside.PageCount, beside.ChartPages);
    EXPECT_EQ(PdfPageCount(ChartPdf(picture.Chart, {u"long.rer"_s, listing})), beside.PageCount);
    // A listing longer than the chart runs on by itself.
    while (listing.size() < 4000)
        listing += listing;
    EXPECT_GT(PdfPageCount(ChartPdf(picture.Chart, {u"long.rer"_s, listing})), beside.PageCount);
}

// The layout of input at scale, whatever the chart's type says.
TChartPageLayout LayoutAt(TChartPageInput input, double scale) {
    input.SmallestTextPixels = PageLegiblePoints / (0.75 * scale);
    input.LargestTextPixels = 1e9;
    return LayOutChartPages(input);
}

// A worksheet uses the page: a short chart as large as it fits up to the
// largest type, a long one at a legible size in as many columns as fit,
// centred across (and down where it does not fill the page), and every
// object on one page once.
TEST(ChartPicture, PagesScaleTheChartToThePageAndCentreIt) {
    const struct {
        const char* Name;
        int Blocks;
        bool Listing;
        bool AtLargest; // the chart's largest type at PageLargestPoints
    } cases[] = {
        {"short", 3, false, true},   {"short with its listing", 3, true, true},
        {"a page's worth", 8, false, false}, {"a lesson", 40, false, false},
        {"long", 150, false, false},
        {"long with its listing", 150, true, false}, {"very long", 1000, false, false},
    };
    const QSizeF page = A4Printable();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TOffscreenChart picture(Chain(c.Blocks));
        TChartPageOptions options{u"t.rer"_s, {}};
        TSimpleXML scratch;
        if (c.Listing)
            options.Listing = ProgramListingLines(picture.Chain.Program(), scratch);
        const TChartPageInput input = ChartPageInput(picture.Chart, page, options);
        const TChartPageLayout layout = LayOutChartPages(input);

        // The type as set on paper, in points: at least legible, at most
        // the largest.
        double smallest = 1e9, largest = 0;
        const auto see = [&](const TFcTextFit& fit) {
            smallest = std::min<double>(smallest, fit.Font.pixelSize());
            largest = std::max<double>(largest, fit.Font.pixelSize());
        };
        for (const TFcObject* object : picture.Chart.Objects()) {
            if (!object->Visible())
                continue;
            if (!object->Text().isEmpty())
                see(TCustomFlowChart::FitObjectText(*object));
            if (!object->Detail().isEmpty())
                see(TCustomFlowChart::FitObjectDetail(*object));
        }
        const double points = 0.75 * layout.Scale;
        EXPECT_GE(smallest * points, PageLegiblePoints - 1e-9) << layout.Scale;
        EXPECT_LE(largest * points, PageLargestPoints + 1e-9) << layout.Scale;
        if (c.AtLargest) {
            EXPECT_NEAR(largest * points, PageLargestPoints, 1e-6);
        }
        // No more pages and pieces than at the smallest legible type; a
        // little larger would need more of either, or more than the page's
        // width.
        const double legible = PageLegiblePoints / (0.75 * smallest);
        const TChartPageLayout atLegible = LayoutAt(input, legible);
        EXPECT_LE(layout.PageCount, atLegible.PageCount);
        EXPECT_LE(layout.Slices.size(), atLegible.Slices.size());
        if (!c.AtLargest) {
            const TChartPageLayout larger = LayoutAt(input, layout.Scale * 1.03);
            EXPECT_TRUE(larger.PageCount > layout.PageCount ||
                        larger.Slices.size() > layout.Slices.size() ||
                        larger.ColumnWidth > page.width() - (c.Listing ? 256 : 0))
                << layout.Scale;
        }
        EXPECT_EQ(PdfPageCount(ChartPdf(picture.Chart, options)), layout.PageCount);

        // Every object on one piece, none cut; each piece inside its page.
        for (const TFcObject* object : picture.Chart.Objects()) {
            if (!object->Visible())
                continue;
            const TFcRect r = object->BoundsRect();
            int holding = 0;
            for (const auto& [top, bottom] : layout.Slices) {
                holding += top <= r.Top && r.Bottom <= bottom && r.Top < bottom;
                EXPECT_FALSE(r.Top < bottom && bottom < r.Bottom) << "cut at " << bottom;
            }
            EXPECT_EQ(holding, 1) << r.Top << ".." << r.Bottom;
        }
        double left = page.width(), right = 0, bottom = 0;
        for (std::size_t i = 0; i < layout.Slices.size(); ++i) {
            const auto [top, end] = layout.Slices[i];
            EXPECT_LT(layout.SlicePage(i), layout.ChartPages);
            const QPointF at = layout.SlicePlace(i);
            left = std::min(left, at.x());
            right = std::max(right, at.x() + layout.ColumnWidth);
            bottom = std::max(bottom, at.y() + (end - top) * layout.Scale);
        }
        if (layout.ListingBeside)
            right = std::max(right, layout.ListingLeft + input.ListingWidth);
        EXPECT_GE(left, 0);
        EXPECT_LE(bottom, page.height() + 1e-6);
        EXPECT_NEAR(left, page.width() - right, 1) << "centred across";
        if (!layout.ListingBeside) {
            EXPECT_NEAR(layout.Top - PageHeaderHeight, page.height() - bottom, 1) << "centred down";
        }
    }
}

// A page painted at one pixel a page unit on white, as the writer paints it.
QImage PaintedPage(TFcCanvas& chart, const TChartPageOptions& options, TChartPageLayout& layout) {
    layout = LayOutChartPages(chart, A4Printable(), options);
    QImage image(layout.Page.toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintChartPage(chart, painter, layout, 0, options);
    return image;
}

// A worksheet has the blocks and their lines on white: no colour behind
// them, no spots to insert at, the line running on through a spot's place.
// The option brings both back.
TEST(ChartPicture, PagesLeaveOffTheBackgroundAndTheSpotsUnlessAsked) {
    TOffscreenChart picture(Chain(6));
    const QColor sky = FcToQColor(clSkyBlue);
    const QColor spot = FcToQColor(0xAAEBFF);
    const auto count = [](const QImage& image, const QColor& colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == colour;
        return n;
    };
    std::vector<const TFcObject*> markers;
    for (const TFcObject* object : picture.Chart.Objects())
        if (object->TagCode == TagSpotMarker)
            markers.push_back(object);
    ASSERT_EQ(markers.size(), 7u);
    for (const bool withBackground : {false, true}) {
        SCOPED_TRACE(withBackground);
        TChartPageOptions options{u"t.rer"_s, {}, withBackground};
        TChartPageLayout layout;
        const QImage page = PaintedPage(picture.Chart, options, layout);
        ASSERT_EQ(layout.ChartPages, 1);
        ASSERT_EQ(layout.Slices.size(), 1u);
        const int skyPixels = count(page, sky), spotPixels = count(page, spot);
        if (withBackground) {
            EXPECT_GT(skyPixels, 1000);
            EXPECT_GT(spotPixels, 100);
            continue;
        }
        EXPECT_EQ(skyPixels, 0);
        EXPECT_EQ(spotPixels, 0);
        // The middle of each spot's place is on the line.
        for (const TFcObject* marker : markers) {
            const TFcRect r = marker->BoundsRect();
            const QPoint at = (layout.SlicePlace(0) +
                               QPointF((r.Left + r.Width() / 2 - layout.Area.Left) * layout.Scale,
                                       ((r.Top + r.Bottom) / 2.0 - layout.Slices[0].first) *
                                           layout.Scale))
                                  .toPoint();
            int darkest = 255;
            for (int dx = -1; dx <= 1; ++dx)
                darkest = std::min(darkest, qGray(page.pixel(at.x() + dx, at.y())));
            EXPECT_LT(darkest, 100) << r.Top;
        }
    }
}

TEST(ChartPicture, PngIsTheChartAtOneOrTwoPixelsAUnit) {
    TOffscreenChart picture(Chain(20));
    const TFcRect area = ChartPictureArea(picture.Chart);
    for (const int scale : {1, 2}) {
        QImage image;
        ASSERT_TRUE(image.loadFromData(ChartPng(picture.Chart, scale), "PNG"));
        EXPECT_EQ(image.size(), QSize(area.Width() * scale, area.Height() * scale));
    }
    // A picture leaves the selection out.
    const QImage plain = ChartImage(picture.Chart, area, 1);
    picture.Chain.SelectBlocks(3, 1);
    ASSERT_EQ(picture.Chart.SelectionCount(), 1);
    EXPECT_TRUE(ChartImage(picture.Chart, area, 1) == plain);
    // 复制为图片 of a selection: only the selected block with its margin.
    EXPECT_EQ(SelectionPictureArea(picture.Chart),
              picture.Chart.SelectedObjectList()[0]->BoundsRect().Inflated(ChartPictureMargin));
}

TEST(ChartPicture, WriteChartPictureTakesThePngSvgOrPdfExtensionOnly) {
    QTemporaryDir dir;
    TOffscreenChart picture(Chain(5));
    const QString bad = dir.filePath(u"chart.bmp"_s);
    EXPECT_THROW(WriteChartPicture(picture.Chart, bad, 1, {}), std::runtime_error);
    EXPECT_FALSE(QFileInfo::exists(bad));
    WriteChartPicture(picture.Chart, dir.filePath(u"chart.SVG"_s), 1, {});
    EXPECT_TRUE(QFileInfo(dir.filePath(u"chart.SVG"_s)).size() > 0);
}

// The kinds of the toolbar's first palette group in turn, the robot's
// picture on every sixth, in the explained look as the window shows them.
TBlocks MixedChain(int count) {
    TSimpleXML scratch;
    TBlocks blocks;
    for (int i = 0; i < count; ++i) {
        const TKindId id = TKindId(1 + i % 6);
        blocks.emplace_back(KindNumber(id), BuildRecord(scratch, id, TRecordValues(id)));
    }
    return blocks;
}

// The SVG as the toolkit's generator writes the canvas's painting, group for
// painter state.
QByteArray GeneratorSvg(TFcCanvas& chart) {
    const TFcRect area = ChartPictureArea(chart);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(area.Width(), area.Height()));
    generator.setViewBox(QRect(0, 0, area.Width(), area.Height()));
    generator.setResolution(96);
    QPainter painter(&generator);
    painter.translate(-area.Left, -area.Top);
    chart.PaintContent(painter, area, TFcCanvas::TPaintFor::Picture);
    painter.end();
    return bytes;
}

QImage RenderedSvg(const QByteArray& svg, QSize size) {
    QSvgRenderer renderer(svg);
    EXPECT_TRUE(renderer.isValid());
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// The generator wrote a group for every painter state, most of them empty,
// and restated the font and transform in every one: the SVG of a long chain
// was 30 times its PDF. Left out and shared, the groups paint the same.
TEST(ChartPicture, SvgIsAtMostTenTimesThePdfAndPaintsAsTheGeneratorsOwn) {
    TOffscreenChart picture(MixedChain(300));
    const QByteArray svg = ChartSvg(picture.Chart, u"chain.rer"_s);
    const QByteArray pdf = ChartPdf(picture.Chart, {u"chain.rer"_s, {}});
    EXPECT_LE(svg.size(), 10 * pdf.size()) << svg.size() << " against " << pdf.size();
    const TFcRect area = ChartPictureArea(picture.Chart);
    const QSize size(area.Width(), area.Height());
    EXPECT_TRUE(RenderedSvg(svg, size) == RenderedSvg(GeneratorSvg(picture.Chart), size));
    // Every group the generator opens is closed, around every element.
    QXmlStreamReader xml(svg);
    while (!xml.atEnd())
        xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    for (const QString& path : {QStringLiteral(DD_SOURCE_DIR "/tests/cli/data/every_kind.rer"),
                                QStringLiteral(DD_SOURCE_DIR "/docs/examples/square.rer")}) {
        TOffscreenChart chart(ChartBlocks(path));
        const TFcRect r = ChartPictureArea(chart.Chart);
        EXPECT_TRUE(RenderedSvg(ChartSvg(chart.Chart, u"t"_s), QSize(r.Width(), r.Height())) ==
                    RenderedSvg(GeneratorSvg(chart.Chart), QSize(r.Width(), r.Height())))
            << path.toStdString();
    }
}

// An SVG of a hundred thousand blocks grew past 3.9 GB in the toolkit's
// generator and ended the program. Past the limit it is refused as a too
// large PNG is, in the window and on the command line, and nothing is
// written.
TEST(ChartPicture, AnSvgOfTooManyItemsIsRefusedAndNothingIsWritten) {
    QTemporaryDir dir;
    TFlowChart chart;
    chart.BeginUpdate();
    for (int i = 0; i <= MaxChartSvgItems; ++i)
        chart.AddObject(0, i * 4, 10, 3, 1);
    chart.EndUpdate();
    const QString path = dir.filePath(u"big.svg"_s);
    try {
        WriteChartPicture(chart, path, 1, {});
        ADD_FAILURE() << "a chart of " << chart.ObjectCount() << " objects made an SVG";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(u"流程图太大"_s)) << e.what();
    }
    EXPECT_FALSE(QFileInfo::exists(path));

    // Seven items a block in the explained look: a block and the four
    // objects of the spot after it, and the spot's two lines.
    TSimpleXML scratch, doc;
    const std::string record = BuildDefaultRecord(scratch, TKindId::YanShi);
    const std::size_t blocks = MaxChartSvgItems / 7 + 1;
    const std::string text = FileTextOf(doc, scratch, blocks,
                                        [&](std::size_t) -> const std::string& { return record; });
    const QString rer = dir.filePath(u"big.rer"_s);
    QFile file(rer);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), qint64(text.size()));
    file.close();
    QProcess run;
    run.start(QStringLiteral(DD_PROGRAM), {u"export-chart"_s, rer, path});
    ASSERT_TRUE(run.waitForFinished(120000));
    EXPECT_NE(run.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(run.readAllStandardError()).contains(u"流程图太大"_s));
    EXPECT_FALSE(QFileInfo::exists(path));
}

// The command line paints with a QGuiApplication, the window's process has
// a QApplication: the picture is the same to the byte.
TEST(ChartPicture, TheCommandLineWritesThePngOfTheWindowsProcess) {
    const QString rer = QStringLiteral(DD_SOURCE_DIR "/tests/cli/data/every_kind.rer");
    TOffscreenChart picture(ChartBlocks(rer), QFileInfo(QStringLiteral(DD_PROGRAM)).absolutePath());
    QTemporaryDir dir;
    const QString path = dir.filePath(u"chart.png"_s);
    QProcess run;
    run.start(QStringLiteral(DD_PROGRAM), {u"export-chart"_s, rer, path});
    ASSERT_TRUE(run.waitForFinished(60000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), ChartPng(picture.Chart, 1));
}

struct TZoomWindow {
    std::unique_ptr<TForm1> Form;
    explicit TZoomWindow(const QTemporaryDir& dir) {
        qputenv("DEDEVAV_SETTINGS_FILE", dir.filePath(u"s.ini"_s).toLocal8Bit());
        Form = std::make_unique<TForm1>();
        Form->resize(800, 600);
        Form->show();
    }
};

TEST(ChartZoom, StepsClampAndKeepHitTestsInChartUnits) {
    EXPECT_EQ(TCustomFlowChart::NextZoomStep(100, 1), 110);
    EXPECT_EQ(TCustomFlowChart::NextZoomStep(100, -1), 90);
    EXPECT_EQ(TCustomFlowChart::NextZoomStep(400, 1), 400);
    EXPECT_EQ(TCustomFlowChart::NextZoomStep(50, -1), 50);
    EXPECT_EQ(TCustomFlowChart::NextZoomStep(130, 1), 150);

    // The picture's layout on a canvas in a window.
    TSimpleXML scratch;
    TFlowChart chart;
    TProgramChain chain(&chart, &scratch);
    chart.resize(282, 400);
    LayOutChart(chart, chain, Chain(40));
    chart.SetZoom(1000);
    EXPECT_EQ(chart.Zoom(), 400);
    chart.SetZoom(10);
    EXPECT_EQ(chart.Zoom(), 50);
    chart.SetZoom(100);
    const int rangeAt100 = chart.verticalScrollBar()->maximum() + chart.viewport()->height();
    chart.SetZoom(200, QPoint(0, 0));
    // The scroll range is the chart at the zoom.
    EXPECT_NEAR(chart.verticalScrollBar()->maximum() + chart.viewport()->height(), 2 * rangeAt100, 2);
    // A click on a block's screen place selects that block.
    TFcObject* block = chain.BlockObjects()[5];
    const TFcRect r = block->BoundsRect();
    chart.ScrollIntoView(block);
    const QPoint at = chart.ToViewport({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    EXPECT_EQ(chart.ToChart(at), (TFcPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}));
    chart.SetSelection(nullptr);
    QTest::mouseClick(chart.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(chart.Selection(), block);
    // The row under the anchor stays put (the narrow chain leaves the
    // horizontal bar no room to keep the column).
    const TFcPoint before = chart.ToChart(QPoint(40, 60));
    chart.SetZoom(300, QPoint(40, 60));
    EXPECT_NEAR(chart.ToChart(QPoint(40, 60)).Y, before.Y, 1);
}

TEST(ChartZoom, KeysAndTheWheelZoomAndTheWindowRemembersIt) {
    QTemporaryDir dir;
    {
        TZoomWindow w(dir);
        TForm1& form = *w.Form;
        EXPECT_EQ(form.FlowChart1->Zoom(), 100);
        form.ZoomInAction->trigger();
        EXPECT_EQ(form.FlowChart1->Zoom(), 110);
        EXPECT_EQ(form.ZoomShownAction->text(), u"缩放：110%"_s);
        form.ZoomResetAction->trigger();
        EXPECT_EQ(form.FlowChart1->Zoom(), 100);
        form.ZoomOutAction->trigger();
        EXPECT_EQ(form.FlowChart1->Zoom(), 90);
        EXPECT_EQ(form.ZoomInAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Equal));
        EXPECT_EQ(form.ZoomOutAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Minus));
        EXPECT_EQ(form.ZoomResetAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
        // Ctrl + wheel over the chart zooms; the wheel alone scrolls.
        QWidget* viewport = form.FlowChart1->viewport();
        const QPointF pos(20, 20);
        QWheelEvent up(pos, viewport->mapToGlobal(pos), {}, QPoint(0, 120), Qt::NoButton,
                       Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &up);
        EXPECT_EQ(form.FlowChart1->Zoom(), 100);
        QWheelEvent plain(pos, viewport->mapToGlobal(pos), {}, QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &plain);
        EXPECT_EQ(form.FlowChart1->Zoom(), 100);
        form.FlowChart1->SetZoom(200);
        form.SaveWindowState();
    }
    TZoomWindow again(dir);
    again.Form->RestoreWindowState();
    EXPECT_EQ(again.Form->FlowChart1->Zoom(), 200);
}

// An export says where it wrote, and the next one offers the same type.
TEST(ChartExportWindow, AnExportSaysWhereItWentAndTheTypeIsOfferedAgain) {
    QTemporaryDir dir;
    TZoomWindow w(dir);
    TForm1& form = *w.Form;
    form.Document()->InsertBlocks(0, {{0, 1, {}}}, u"插入"_s);
    EXPECT_EQ(form.PictureFileSuggestion(), u"流程图.png"_s);
    const QString path = dir.filePath(u"作业.pdf"_s);
    form.ChooseFile = [&](TForm1::TFileDialog) { return path; };
    form.ExportPicture();
    EXPECT_TRUE(QFileInfo(path).size() > 0);
    EXPECT_TRUE(form.statusBar()->currentMessage().contains(path))
        << form.statusBar()->currentMessage().toStdString();
    EXPECT_EQ(form.PictureFileSuggestion(), u"流程图.pdf"_s);
    TForm1 next; // the next start remembers it too
    EXPECT_EQ(next.PictureFileSuggestion(), u"流程图.pdf"_s);
}

TEST(ChartZoom, CopyAsPictureTakesTheSelectionOrTheWholeChart) {
    QTemporaryDir dir;
    TZoomWindow w(dir);
    TForm1& form = *w.Form;
    form.Document()->InsertBlocks(0, {{0, 1, {}}, {0, 4, {}}}, u"插入"_s);
    form.FlowChart1->SetSelection(nullptr);
    form.CopyPictureAction->trigger();
    const QImage whole = QApplication::clipboard()->image();
    const TFcRect area = ChartPictureArea(*form.FlowChart1);
    EXPECT_EQ(whole.size(), QSize(area.Width() * 2, area.Height() * 2));
    form.Chain()->SelectBlocks(1, 1);
    form.CopyPictureAction->trigger();
    const QImage one = QApplication::clipboard()->image();
    const TFcRect selected = SelectionPictureArea(*form.FlowChart1);
    EXPECT_EQ(one.size(), QSize(selected.Width() * 2, selected.Height() * 2));
    EXPECT_LT(one.height(), whole.height());
}

} // namespace
