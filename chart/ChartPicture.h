#pragma once

// The chart as a picture: PNG at one or two image pixels a chart unit, SVG,
// PDF and printed pages. Every one is the canvas's own painting through a
// QPainter on the image, generator, writer or printer (lines and text stay
// lines and text in SVG, PDF and on paper), as a picture: no selection, no
// marks of a check, no drop target.
//
// Pages: the chart is cut between objects, never through one, at the
// highest gap that still fits the page; the pieces stand in columns side by
// side, as many as fit across the page, and each page has the file name and
// its number at the top. The listing, when given, goes beside the chart where
// the page is wide enough for a column and the listing, and after it
// otherwise.

#include "chart/FcGeometry.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class TFcCanvas;

struct TChartPageOptions {
    // Shown at the top of each page: the chart's file name.
    QString Title;
    // The listing's lines; printed beside or after the chart when not empty.
    QStringList Listing;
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
