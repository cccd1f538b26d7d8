// The chart as a picture and at a zoom, on long programs: charts of 10,000
// to 40,000 blocks written as PDF pages and as SVG (the counter MB is the
// file's size), and the visible canvas repainted at 400 %.

#include "chart/ChartExport.h"
#include "blocks/BlockCatalogue.h"
#include "chart/FlowChart.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <benchmark/benchmark.h>

namespace {

// Mixed kinds with their default records, in the explained look.
std::vector<std::pair<int, std::string>> Blocks(int count) {
    TSimpleXML scratch;
    std::vector<std::pair<int, std::string>> blocks;
    for (int i = 0; i < count; ++i) {
        const int kind = 1 + i % 6;
        const TKindId id = TKindId(kind);
        blocks.emplace_back(kind, BuildRecord(scratch, id, TRecordValues(id)));
    }
    return blocks;
}

void BM_ExportPdf(benchmark::State& state) {
    TOffscreenChart picture(Blocks(int(state.range(0))));
    TChartPageOptions options{QStringLiteral("bench.rer"), {}};
    for (auto _ : state) {
        const QByteArray pdf = ChartPdf(picture.Chart, options);
        benchmark::DoNotOptimize(pdf.constData());
        state.counters["MB"] = double(pdf.size()) / 1e6;
    }
}

void BM_ExportSvg(benchmark::State& state) {
    TOffscreenChart picture(Blocks(int(state.range(0))));
    for (auto _ : state) {
        const QByteArray svg = ChartSvg(picture.Chart, QStringLiteral("bench.rer"));
        benchmark::DoNotOptimize(svg.constData());
        state.counters["MB"] = double(svg.size()) / 1e6;
    }
}

void BM_RepaintAtZoom(benchmark::State& state) {
    // The picture's layout in the chart pane of the window at its usual size.
    TSimpleXML scratch;
    TFlowChart chart;
    TProgramChain chain(&chart, &scratch);
    LayOutChart(chart, chain, Blocks(10000));
    chart.resize(400, 500);
    chart.show();
    chart.SetZoom(int(state.range(0)));
    QApplication::processEvents();
    QScrollBar* bar = chart.verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    QImage image(chart.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        chart.viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

BENCHMARK(BM_ExportPdf)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportSvg)
    ->Arg(10000)
    ->Arg(20000)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintAtZoom)
    ->Arg(100)
    ->Arg(400)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace
