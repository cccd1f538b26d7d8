#pragma once

// Writing the chart as a picture file, for the window and the command line:
// the format follows the file's extension (.png, .svg, .pdf), and the file is
// written as every output is, whole or not at all.

#include "chart/ChartPicture.h"
#include "chart/FcCanvas.h"
#include "chart/ProgramChain.h"
#include "xml/SimpleXML.h"

#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

#include <string>
#include <utility>
#include <vector>

class TProgram;

// Lays the blocks out on chart as the window shows them: the explained look,
// the catalogue's captions, speech blocks with the phrases of the phrase file
// in phraseFolder (the program's own folder unless another is named), the
// window's colour and pictures, nothing selected.
void LayOutChart(TFcCanvas& chart, TProgramChain& chain,
                 std::vector<std::pair<int, std::string>> blocks,
                 const QString& phraseFolder = QString());

// A chart laid out as the window shows it (LayOutChart), without a window
// and without widgets: for the command line, the tests and the benchmarks.
// Needs a QGuiApplication for its pictures and fonts.
class TOffscreenChart {
public:
    explicit TOffscreenChart(std::vector<std::pair<int, std::string>> blocks,
                             const QString& phraseFolder = QString());
    TSimpleXML Scratch;
    TFcCanvas Chart;
    TProgramChain Chain{&Chart, &Scratch};
};

// The kinds of picture file, by extension; an empty string for another.
QString ChartPictureFormatOf(const QString& path);

// Writes the chart to path: PNG at scale image pixels a chart unit (1 or 2),
// SVG, or PDF pages with options. Throws EUserFileError when the file cannot
// be written and std::runtime_error for an extension that is no picture.
void WriteChartPicture(TFcCanvas& chart, const QString& path, double scale,
                       const TChartPageOptions& options);

// The listing of the program as the pane shows it after a compile.
QStringList ProgramListingLines(const TProgram& program, TSimpleXML& scratch);

// The pictures the chart draws in its blocks (the robot's head), sharp at the
// screen's pixel ratio and drawn as lines at any zoom.
void SetChartPictures(TFcCanvas& chart);

// An SVG rendered at size device-independent pixels for a screen of ratio
// ratio (the pixmap has size × ratio pixels).
QPixmap RenderSvgIcon(const QString& path, const QSize& size, double ratio);
