#include "chart/ChartPicture.h"

#include "chart/FcCanvas.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The largest image made: 256 MB of pixels.
constexpr qint64 MaxImagePixels = 64LL * 1024 * 1024;

// Page furniture in page units (1/96 inch).
constexpr double HeaderHeight = PageHeaderHeight;
constexpr double ListingGap = 16;
constexpr double ListingMinWidth = 240;
constexpr double ListingLineHeight = 14;
constexpr double ColumnGap = PageColumnGap;
constexpr double PointsPerUnit = 72.0 / 96.0;
// How much smaller each scale tried below the largest is.
constexpr double ScaleStep = 0.98;

QFont HeaderFont() {
    QFont font(u"sans-serif"_s);
    font.setPixelSize(11);
    return font;
}

QFont ListingFont() {
    QFont font(u"monospace"_s);
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(11);
    return font;
}

// The SVG generator writes every painter state it is handed as a group of
// its own that states everything again: fill, stroke, transform and font.
// A restore of the painter hands it several states at once (one without
// the clip, each clip again, then the state itself), and a filled rectangle
// in a colour of its own sets the brush and puts it back, so most of a
// chart's groups held nothing and the rest one rectangle each, and the file
// was many times the PDF's size. This device writes the groups on to the
// file as they come, but drops the empty ones and lets a group run on where
// the next one states the same. Groups are never nested, and each states
// everything, so the picture stays the same. The font is left out of the
// groups: only text uses it, and each text element states its own. Nor are
// values written that are what the element has anyway (an opacity of 1, no
// vector effect, the normal weight and style), where its group does not
// state another. And groups in a row that share a transform stand in one
// group that states it once.
class TSvgGroupFilter : public QIODevice {
public:
    explicit TSvgGroupFilter(QIODevice& target) : Target(target) { open(QIODevice::WriteOnly); }
    // Writes what is still held; call once the generator has ended.
    void Finish() {
        Pass(true);
        CloseTransform();
        Target.write(Held);
        Held.clear();
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override {
        Held.append(data, length);
        Pass(false);
        return length;
    }

private:
    static constexpr QByteArrayView GroupStart{"<g "};
    static constexpr QByteArrayView GroupEnd{"</g>\n"};
    static constexpr QByteArrayView FontStart{"\nfont-family=\""};

    // The start tag without its font line, when the line holds only the
    // font the generator writes (family, size, weight, style).
    static QByteArray WithoutFont(QByteArrayView tag) {
        const qsizetype font = tag.indexOf(FontStart);
        if (font < 0)
            return tag.toByteArray();
        const qsizetype lineEnd = tag.indexOf('\n', font + 1);
        const qsizetype style = tag.indexOf("font-style=\"", font);
        if (lineEnd < 0 || style < 0 || style > lineEnd)
            return tag.toByteArray();
        const qsizetype styleEnd = tag.indexOf('"', style + 12);
        if (styleEnd < 0 || tag.sliced(styleEnd + 1, lineEnd - styleEnd - 1).trimmed().size() > 0)
            return tag.toByteArray();
        return tag.first(font).toByteArray().append(tag.sliced(lineEnd));
    }

    // Attributes at the value an element has when neither it nor a group
    // around it states one.
    static constexpr QByteArrayView GroupDefaults[] = {" fill-opacity=\"1\"",
                                                       " stroke-opacity=\"1\""};
    static constexpr QByteArrayView ElementDefaults[] = {
        " fill-opacity=\"1\"", " stroke-opacity=\"1\"", " vector-effect=\"none\"",
        " font-weight=\"400\"", " font-style=\"normal\""};

    static void Remove(QByteArray& text, QByteArrayView what) {
        if (text.contains(what))
            text.replace(what, QByteArrayView());
    }

    // A group that states no opacity and no font lets its elements leave
    // out the defaults; quotes never stand in a text's content, so only
    // attributes match.
    static bool StatesNoDefault(QByteArrayView tag) {
        return !tag.contains("opacity=") && !tag.contains("font-") &&
               !tag.contains("vector-effect=");
    }

    // Takes the transform out of a group's start tag: its value, empty for
    // none.
    static QByteArray TakeTransform(QByteArray& tag) {
        static constexpr QByteArrayView Start{" transform=\""};
        const qsizetype at = tag.indexOf(Start);
        const qsizetype end = at < 0 ? -1 : tag.indexOf('"', at + Start.size());
        if (end < 0)
            return {};
        QByteArray value = tag.sliced(at + Start.size(), end - at - Start.size());
        tag.remove(at, end + 1 - at);
        return value;
    }

    void CloseGroup() {
        if (!OpenTag.isEmpty())
            Target.write(GroupEnd.data(), GroupEnd.size());
        OpenTag.clear();
    }

    void CloseTransform() {
        CloseGroup();
        if (!OpenTransform.isEmpty())
            Target.write(GroupEnd.data(), GroupEnd.size());
        OpenTransform.clear();
    }

    void Pass(bool atEnd) {
        qsizetype from = 0;
        if (!PastOuterGroup) {
            // Everything up to the document's own group, which holds the rest.
            const qsizetype outer = Held.indexOf(GroupStart);
            const qsizetype close = outer < 0 ? -1 : Held.indexOf('>', outer);
            if (close < 0) {
                if (atEnd) {
                    Target.write(Held);
                    Held.clear();
                }
                return;
            }
            Target.write(Held.constData(), close + 1);
            Target.write("\n");
            from = close + 1;
            PastOuterGroup = true;
        }
        for (;;) {
            // Blank lines between groups: the next group decides.
            while (from < Held.size() && Held[from] == '\n')
                ++from;
            if (!QByteArrayView(Held).sliced(from).startsWith(GroupStart)) {
                if (Held.size() - from >= GroupStart.size() || atEnd)
                    Stopped = true;
                break;
            }
            const qsizetype tagEnd = Held.indexOf('>', from);
            // A group of every line of the chart comes in many writes: its
            // end is looked for only in what came since the last look.
            const qsizetype end =
                tagEnd < 0 ? -1 : Held.indexOf(GroupEnd, std::max(tagEnd, EndSearchFrom));
            if (end < 0) {
                if (tagEnd >= 0)
                    EndSearchFrom = std::max(tagEnd, Held.size() - GroupEnd.size() + 1);
                break;
            }
            EndSearchFrom = 0;
            const QByteArrayView body = QByteArrayView(Held).sliced(tagEnd + 1, end - tagEnd - 1);
            if (!body.trimmed().isEmpty()) {
                QByteArray tag = WithoutFont(QByteArrayView(Held).sliced(from, tagEnd + 1 - from));
                for (const QByteArrayView attribute : GroupDefaults)
                    Remove(tag, attribute);
                const QByteArray transform = TakeTransform(tag);
                if (transform != OpenTransform) {
                    CloseTransform();
                    if (!transform.isEmpty()) {
                        Target.write("<g transform=\"");
                        Target.write(transform);
                        Target.write("\">\n");
                    }
                    OpenTransform = transform;
                }
                if (tag != OpenTag) {
                    CloseGroup();
                    Target.write(tag);
                    OpenTag = tag;
                }
                if (StatesNoDefault(tag)) {
                    QByteArray plain = body.toByteArray();
                    for (const QByteArrayView attribute : ElementDefaults)
                        Remove(plain, attribute);
                    Target.write(plain);
                } else {
                    Target.write(body.data(), body.size());
                }
            }
            from = end + GroupEnd.size();
        }
        if (Stopped) {
            // Past the last group: the document's end as it is.
            CloseTransform();
            Target.write(Held.constData() + from, Held.size() - from);
            from = Held.size();
        }
        Held.remove(0, from);
        EndSearchFrom = std::max<qsizetype>(0, EndSearchFrom - from);
    }

    QIODevice& Target;
    QByteArray Held;
    bool PastOuterGroup = false;
    bool Stopped = false;
    // Where in Held the end of the group begun at its start is still to be
    // looked for.
    qsizetype EndSearchFrom = 0;
    // The start tag of the group written last and not yet closed, and the
    // transform of the group around it.
    QByteArray OpenTag;
    QByteArray OpenTransform;
};

void PaintArea(const TFcCanvas& chart, QPainter& painter, const TFcRect& area) {
    painter.save();
    painter.translate(-area.Left, -area.Top);
    chart.PaintContent(painter, area, TFcCanvas::TPaintFor::Picture);
    painter.restore();
}

} // namespace

TFcRect ChartPictureArea(TFcCanvas& chart) {
    TFcRect extent = chart.ScrollExtent();
    if (extent.IsEmpty())
        extent = {0, 0, 1, 1};
    return extent.Inflated(ChartPictureMargin);
}

TFcRect SelectionPictureArea(TFcCanvas& chart) {
    TFcRect area;
    for (const TFcObject* object : chart.SelectedObjectList())
        area = area.United(object->BoundsRect());
    if (area.IsEmpty())
        return ChartPictureArea(chart);
    return area.Inflated(ChartPictureMargin);
}

QImage ChartImage(const TFcCanvas& chart, const TFcRect& area, double scale) {
    const qint64 width = qint64(std::ceil(area.Width() * scale));
    const qint64 height = qint64(std::ceil(area.Height() * scale));
    if (width <= 0 || height <= 0 || width * height > MaxImagePixels)
        throw std::runtime_error(
            u"流程图太大（%1 × %2 像素），不能做成图片；请导出为 SVG 或 PDF"_s.arg(width)
                .arg(height)
                .toStdString());
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw std::bad_alloc();
    // 96 dots an inch at 1×, so a viewer shows it at the chart's size.
    image.setDotsPerMeterX(int(std::lround(96 * scale / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(96 * scale / 0.0254)));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.scale(scale, scale);
    PaintArea(chart, painter, area);
    return image;
}

QByteArray ChartPng(TFcCanvas& chart, double scale) {
    const QImage image = ChartImage(chart, ChartPictureArea(chart), scale);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw std::runtime_error(u"无法生成 PNG 图片"_s.toStdString());
    return bytes;
}

QByteArray ChartSvg(TFcCanvas& chart, const QString& title) {
    const TFcRect area = ChartPictureArea(chart);
    const qsizetype items = qsizetype(chart.ObjectCount()) + chart.ConnectionCount();
    if (items > MaxChartSvgItems)
        throw std::runtime_error(
            u"流程图太大（%1 个图形），不能做成 SVG 图片；请导出为 PDF"_s.arg(items).toStdString());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TSvgGroupFilter filter(buffer);
    QSvgGenerator generator;
    generator.setOutputDevice(&filter);
    generator.setSize(QSize(area.Width(), area.Height()));
    generator.setViewBox(QRect(0, 0, area.Width(), area.Height()));
    generator.setResolution(96);
    generator.setTitle(title);
    generator.setDescription(u"DEDEVAV 流程图"_s);
    QPainter painter(&generator);
    PaintArea(chart, painter, area);
    painter.end();
    filter.Finish();
    return bytes;
}

QByteArray ChartPdf(TFcCanvas& chart, const TChartPageOptions& options) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(options.Title);
    writer.setCreator(u"dedevav-flow"_s);
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter));
    QPainter painter(&writer);
    PaintChartPages(chart, painter, writer, options);
    painter.end();
    return bytes;
}

namespace {

using TRows = std::vector<std::pair<int32_t, int32_t>>;

// The rows covered by objects, merged into runs: a cut may fall on any row
// that starts no run's inside.
TRows CoveredRows(TRows objectRows) {
    std::sort(objectRows.begin(), objectRows.end());
    TRows covered;
    for (const auto& [t, b] : objectRows) {
        if (b <= t)
            continue;
        if (!covered.empty() && t < covered.back().second)
            covered.back().second = std::max(covered.back().second, b);
        else
            covered.emplace_back(t, b);
    }
    return covered;
}

TRows SplitCoveredRows(const TRows& covered, int32_t top, int32_t bottom, int32_t pageHeight) {
    pageHeight = std::max<int32_t>(1, pageHeight);
    TRows pages;
    std::size_t run = 0;
    int32_t start = top;
    while (start < bottom) {
        const int32_t limit = start + pageHeight;
        if (limit >= bottom) {
            pages.emplace_back(start, bottom);
            break;
        }
        // The runs that begin before the limit: the cut goes at the end of
        // the last run that ends by the limit, or at the limit itself when
        // it falls in a gap.
        while (run < covered.size() && covered[run].second <= start)
            ++run;
        int32_t cut = limit;
        std::size_t k = run;
        while (k < covered.size() && covered[k].first < limit)
            ++k;
        if (k > run && covered[k - 1].second > limit) {
            // The limit falls inside run k - 1: cut before that run starts.
            cut = covered[k - 1].first;
            if (cut <= start)
                cut = limit; // an object taller than a page
        }
        pages.emplace_back(start, cut);
        start = cut;
    }
    if (pages.empty())
        pages.emplace_back(top, bottom);
    return pages;
}

} // namespace

std::vector<std::pair<int32_t, int32_t>>
SplitChartRows(std::vector<std::pair<int32_t, int32_t>> objectRows, int32_t top, int32_t bottom,
               int32_t pageHeight) {
    return SplitCoveredRows(CoveredRows(std::move(objectRows)), top, bottom, pageHeight);
}

int ChartColumnsPerPage(double columnWidth, double width) {
    if (columnWidth <= 0)
        return 1;
    return std::max(1, int(std::floor((width + ColumnGap) / (columnWidth + ColumnGap))));
}

TChartPageLayout LayOutChartPages(const TChartPageInput& input) {
    TChartPageLayout layout;
    layout.Page = input.Page;
    layout.Area = input.Area;
    const double pageWidth = std::max(1.0, input.Page.width());
    const double bodyHeight = std::max(1.0, input.Page.height() - HeaderHeight);
    const TFcRect& area = input.Area;
    const double width = std::max(1, area.Width());
    const TRows covered = CoveredRows(input.ObjectRows);

    // The smallest scale at which every text is legible, and the largest
    // the chart's own type is made; a chart wider than the page is made
    // narrower whatever its type.
    const double legible =
        PageLegiblePoints / (PointsPerUnit * std::max(1.0, input.SmallestTextPixels));
    const double largest = std::max(
        legible, PageLargestPoints / (PointsPerUnit * std::max(1.0, input.LargestTextPixels)));
    const bool withListing = input.ListingLines > 0;
    layout.ListingBeside = withListing && width * std::min(legible, pageWidth / width) +
                                                  ListingGap + ListingMinWidth <=
                                              pageWidth;
    // Beside the chart, the listing takes the width of its widest line, or
    // what a legible column leaves; a longer line is cut at the page's edge.
    const double listingWidth =
        layout.ListingBeside
            ? std::min(std::max(1.0, input.ListingWidth),
                       pageWidth - ListingGap - width * std::min(legible, pageWidth / width))
            : std::min(pageWidth, std::max(1.0, input.ListingWidth));
    const double chartWidth = layout.ListingBeside ? pageWidth - ListingGap - listingWidth
                                                   : pageWidth;
    const double high = std::min(largest, chartWidth / width);
    const double low = std::min(legible, high);

    layout.LinesPerPage = std::max(1, int(bodyHeight / ListingLineHeight));
    layout.ListingPages = int((input.ListingLines + layout.LinesPerPage - 1) / layout.LinesPerPage);
    const auto layOutAt = [&](double scale) {
        layout.Scale = scale;
        layout.Slices = SplitCoveredRows(covered, area.Top, area.Bottom,
                                         int32_t(std::floor(bodyHeight / scale)));
        layout.ColumnWidth = width * scale;
        layout.Columns = ChartColumnsPerPage(layout.ColumnWidth, chartWidth);
        layout.ChartPages =
            int((layout.Slices.size() + std::size_t(layout.Columns) - 1) / std::size_t(layout.Columns));
        layout.PageCount = layout.ListingBeside
                               ? std::max(layout.ChartPages, layout.ListingPages)
                               : layout.ChartPages + layout.ListingPages;
        return layout.PageCount;
    };
    // The largest scale that needs no more pages and no more pieces than
    // the legible one: a short chart stays in one piece, a long one keeps
    // as many columns as fit at a legible size. A few dozen cuts of the
    // merged rows at most.
    const int fewestPages = layOutAt(low);
    const std::size_t fewestPieces = layout.Slices.size();
    const auto noMore = [&] {
        return layout.PageCount <= fewestPages && layout.Slices.size() <= fewestPieces;
    };
    for (double scale = high; scale > low; scale *= ScaleStep) {
        layOutAt(scale);
        if (noMore())
            break;
    }
    if (!noMore())
        layOutAt(low);

    // Centred: the columns of the fullest page, with the listing beside
    // them, across; the tallest piece, or the listing beside it, down.
    const int used = int(std::min<std::size_t>(std::size_t(layout.Columns), layout.Slices.size()));
    const double columnsWidth = used * (layout.ColumnWidth + ColumnGap) - ColumnGap;
    double tallest = 0;
    for (const auto& [top, bottom] : layout.Slices)
        tallest = std::max(tallest, (bottom - top) * layout.Scale);
    double contentWidth = columnsWidth;
    double contentHeight = tallest;
    if (layout.ListingBeside) {
        contentWidth += ListingGap + listingWidth;
        contentHeight = std::max(
            contentHeight,
            double(std::min<qsizetype>(input.ListingLines, layout.LinesPerPage)) * ListingLineHeight);
    }
    layout.Left = std::max(0.0, (pageWidth - contentWidth) / 2);
    layout.Top = HeaderHeight + std::max(0.0, (bodyHeight - contentHeight) / 2);
    layout.ListingLeft = layout.ListingBeside
                             ? layout.Left + columnsWidth + ListingGap
                             : std::clamp(layout.Left, 0.0, pageWidth - listingWidth);
    return layout;
}

TChartPageInput ChartPageInput(TFcCanvas& chart, const QSizeF& page,
                               const TChartPageOptions& options) {
    TChartPageInput input;
    input.Area = ChartPictureArea(chart);
    input.Page = page;
    // The type of what the page shows, as it is set: in its object's font,
    // smaller where the text does not fit its box.
    double smallest = 0, largest = 0;
    const std::vector<TFcObject*> objects = chart.Objects();
    input.ObjectRows.reserve(objects.size());
    const auto seeText = [&](const TFcTextFit& fit) {
        const double pixels = fit.Font.pixelSize();
        smallest = smallest > 0 ? std::min(smallest, pixels) : pixels;
        largest = std::max(largest, pixels);
    };
    for (const TFcObject* object : objects) {
        if (!object->Visible())
            continue;
        const TFcRect r = object->BoundsRect();
        input.ObjectRows.emplace_back(r.Top, r.Bottom);
        if (!object->Text().isEmpty())
            seeText(TFcCanvas::FitObjectText(*object));
        if (!object->Detail().isEmpty() && object->DetailHeight() > 0)
            seeText(TFcCanvas::FitObjectDetail(*object));
    }
    if (smallest > 0) {
        input.SmallestTextPixels = smallest;
        input.LargestTextPixels = largest;
    }
    input.ListingLines = options.Listing.size();
    const QFontMetricsF metrics(ListingFont());
    for (const QString& line : options.Listing)
        input.ListingWidth = std::max(input.ListingWidth, metrics.horizontalAdvance(line));
    return input;
}

TChartPageLayout LayOutChartPages(TFcCanvas& chart, const QSizeF& page,
                                  const TChartPageOptions& options) {
    return LayOutChartPages(ChartPageInput(chart, page, options));
}

void PaintChartPage(const TFcCanvas& chart, QPainter& painter, const TChartPageLayout& layout,
                    int page, const TChartPageOptions& options,
                    const TFcCanvas::TPaintIndex* index) {
    const double pageWidth = layout.Page.width();
    const double bodyHeight = std::max(1.0, layout.Page.height() - HeaderHeight);
    painter.save();
    painter.setFont(HeaderFont());
    painter.setPen(QPen(Qt::black, 0.5));
    const QRectF line(0, 0, pageWidth, HeaderHeight - 8);
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, options.Title);
    painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                     u"第 %1 页，共 %2 页"_s.arg(page + 1).arg(layout.PageCount));
    painter.drawLine(QPointF(0, HeaderHeight - 6), QPointF(pageWidth, HeaderHeight - 6));
    painter.restore();

    const auto paintListing = [&](int firstLine, double left, double top) {
        painter.save();
        painter.setClipRect(QRectF(left, HeaderHeight, pageWidth - left, bodyHeight));
        painter.setFont(ListingFont());
        painter.setPen(Qt::black);
        const QFontMetricsF metrics(ListingFont());
        const int last = std::min<int>(int(options.Listing.size()), firstLine + layout.LinesPerPage);
        for (int i = firstLine; i < last; ++i)
            painter.drawText(
                QPointF(left, top + (i - firstLine) * ListingLineHeight + metrics.ascent()),
                options.Listing[i]);
        painter.restore();
    };

    const TFcRect& area = layout.Area;
    const TFcCanvas::TPaintFor purpose =
        options.WithBackground ? TFcCanvas::TPaintFor::Picture : TFcCanvas::TPaintFor::Page;
    if (page < layout.ChartPages) {
        const std::size_t first = std::size_t(page) * std::size_t(layout.Columns);
        const std::size_t end =
            std::min(layout.Slices.size(), first + std::size_t(layout.Columns));
        for (std::size_t slice = first; slice < end; ++slice) {
            const auto [top, bottom] = layout.Slices[slice];
            painter.save();
            painter.translate(layout.SlicePlace(slice));
            painter.scale(layout.Scale, layout.Scale);
            painter.setClipRect(QRectF(0, 0, area.Width(), bottom - top));
            painter.translate(-area.Left, -top);
            chart.PaintContent(painter, {area.Left, top, area.Right, bottom}, purpose, index);
            painter.restore();
        }
    }
    if (layout.ListingBeside) {
        if (page < layout.ListingPages)
            paintListing(page * layout.LinesPerPage, layout.ListingLeft, layout.Top);
    } else if (page >= layout.ChartPages) {
        paintListing((page - layout.ChartPages) * layout.LinesPerPage, layout.ListingLeft,
                     HeaderHeight);
    }
}

int PaintChartPages(TFcCanvas& chart, QPainter& painter, QPagedPaintDevice& device,
                    const TChartPageOptions& options) {
    const double unit = device.logicalDpiX() / 96.0; // device pixels a page unit
    const QRectF paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
    const TChartPageLayout layout =
        LayOutChartPages(chart, QSizeF(paint.width() / unit, paint.height() / unit), options);
    // Each piece paints only what lies in its rows.
    const TFcCanvas::TPaintIndex index = chart.MakePaintIndex();
    for (int page = 0; page < layout.PageCount; ++page) {
        if (page > 0)
            device.newPage();
        painter.save();
        painter.scale(unit, unit);
        PaintChartPage(chart, painter, layout, page, options, &index);
        painter.restore();
    }
    return layout.PageCount;
}
