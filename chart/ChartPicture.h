#pragma once

// The chart as a picture: PNG at one or two image pixels a chart unit, SVG,
// PDF and printed pages. Every one is the canvas's own painting through a
// QPainter on the image, generator, writer or printer (lines and text stay
// lines and text in SVG, PDF and on paper), as a picture: no selection, no
// marks of a check, no drop target.
//
// Pages (a worksheet): the chart is made as large as the page has room for
// and centred on it. It is cut between objects, never through one, into
// pieces that stand in columns side by side; its scale is the largest at
// which the pages and the pieces are no more than at the smallest legible
// one (the smallest type at PageLegiblePoints on paper), and at most the
// one that sets the chart's largest type at PageLargestPoints: a short
// chart grows until the page is full, a long one takes as many columns as
// fit at a legible size. Each page has the file name and its number at the top. The
// listing, when given, goes beside the chart where the page is wide enough
// for a legible column and the listing, and after it otherwise. Pages leave
// off the canvas's colour and the spots unless asked for them.

#include "chart/FcCanvas.h"
#include "chart/FcGeometry.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class QPagedPaintDevice;
class QPainter;

struct TChartPageOptions {
    // Shown at the top of each page: the chart's file name.
    QString Title;
    // The listing's lines; printed beside or after the chart when not empty.
    QStringList Listing;
    // The canvas's colour behind the chart and the spots between the blocks,
    // as on screen; a worksheet has neither.
    bool WithBackground = false;
};

// Margin around the chart in a picture, in chart units.
inline constexpr int32_t ChartPictureMargin = 8;

// The whole chart with its margin.
TFcRect ChartPictureArea(TFcCanvas& chart);
// The selected objects with a margin; the whole chart when none is selected.
TFcRect SelectionPictureArea(TFcCanvas& chart);

// area painted at scale image pixels per chart unit. Throws
// std::runtime_error (the message in UTF-8) when the image would be too large
// to make.
QImage ChartImage(const TFcCanvas& chart, const TFcRect& area, double scale);
QByteArray ChartPng(TFcCanvas& chart, double scale);
// An SVG holds every object and line as text, a few hundred bytes each (a
// block's robot picture more): beyond this many items (objects and lines)
// it would be past what a browser or a drawing program opens (about 50 MB),
// and the toolkit's generator itself runs out of memory further on.
inline constexpr int MaxChartSvgItems = 200000;
// Throws std::runtime_error (the message in UTF-8) for a chart of more than
// MaxChartSvgItems items; nothing is made then.
QByteArray ChartSvg(TFcCanvas& chart, const QString& title);
QByteArray ChartPdf(TFcCanvas& chart, const TChartPageOptions& options);

// How many columns of columnWidth fit across width with the gap between
// them; at least one.
int ChartColumnsPerPage(double columnWidth, double width);

// Page units are 1/96 inch on paper, a chart unit at scale 1.
// The smallest type on a page, in points; the largest a chart's own type is
// made.
inline constexpr double PageLegiblePoints = 9;
inline constexpr double PageLargestPoints = 24;
// The rows at the top of a page that its title line takes.
inline constexpr double PageHeaderHeight = 26;
inline constexpr double PageColumnGap = 24;

// What the pages are laid out from: the chart's area and its objects' rows
// [top, bottom), the printable part of a page in page units, the listing's
// lines and its widest line, and the type in the chart (pixels at scale 1):
// the smallest and the largest its texts are set in.
struct TChartPageInput {
    std::vector<std::pair<int32_t, int32_t>> ObjectRows;
    TFcRect Area;
    QSizeF Page;
    qsizetype ListingLines = 0;
    double ListingWidth = 0;
    double SmallestTextPixels = 11;
    double LargestTextPixels = 16;
};

// Where everything stands on the pages, in page units from the top left of
// a page's printable part.
struct TChartPageLayout {
    QSizeF Page;
    // The chart's part that the pages show (ChartPictureArea).
    TFcRect Area;
    // Page units a chart unit.
    double Scale = 1;
    // The pieces of the chart, rows [top, bottom) each, in reading order:
    // piece i stands on page i / Columns, in column i % Columns.
    std::vector<std::pair<int32_t, int32_t>> Slices;
    int Columns = 1;
    // The width of a column on the page, and where the first column's top
    // left stands on every page with chart.
    double ColumnWidth = 0;
    double Left = 0;
    double Top = PageHeaderHeight;
    int ChartPages = 0;
    bool ListingBeside = false;
    double ListingLeft = 0;
    int LinesPerPage = 1;
    int ListingPages = 0;
    int PageCount = 0;

    int SlicePage(std::size_t slice) const { return int(slice / std::size_t(Columns)); }
    QPointF SlicePlace(std::size_t slice) const {
        return {Left + double(slice % std::size_t(Columns)) * (ColumnWidth + PageColumnGap), Top};
    }
};

TChartPageLayout LayOutChartPages(const TChartPageInput& input);
// What chart and options give to lay out on a page whose printable part is
// page (page units).
TChartPageInput ChartPageInput(TFcCanvas& chart, const QSizeF& page,
                               const TChartPageOptions& options);
TChartPageLayout LayOutChartPages(TFcCanvas& chart, const QSizeF& page,
                                  const TChartPageOptions& options);

// Paints page number page of layout through painter, in page units from the
// printable part's top left.
void PaintChartPage(const TFcCanvas& chart, QPainter& painter, const TChartPageLayout& layout,
                    int page, const TChartPageOptions& options,
                    const TFcCanvas::TPaintIndex* index = nullptr);

// Paints the pages on a paged device (a PDF writer, a printer) through the
// painter that is open on it; the number of pages.
int PaintChartPages(TFcCanvas& chart, QPainter& painter, QPagedPaintDevice& device,
                    const TChartPageOptions& options);

// The slices [top, bottom) that pages show of the rows top..bottom, each at
// most pageHeight high: cut only where no object (rows [top, bottom) each)
// lies across the cut. An object taller than a page is cut at the page's end.
std::vector<std::pair<int32_t, int32_t>>
SplitChartRows(std::vector<std::pair<int32_t, int32_t>> objectRows, int32_t top, int32_t bottom,
               int32_t pageHeight);
