// Loading a flowchart file of n blocks of every kind, with the chain rebuilt
// and laid out, as the Open command does; in the plain look (second
// argument 0) and the explained one (1), where every block reads its record
// for the parameters it shows. And the text a save or an autosave writes of
// such a chart.

#include "blocks/BlockCatalogue.h"
#include "chart/FlowChart.h"
#include "chart/ProgramChain.h"
#include "document/FlowchartFile.h"
#include "app/ChartBinding.h"
#include "document/TDocument.h"
#include "xml/SimpleXML.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QString WriteChart(const QString& dir, int blocks) {
    TSimpleXML scratch, doc;
    std::vector<std::string> records;
    std::vector<int> kinds;
    for (const TBlockKind& kind : BlockCatalogue())
        if (kind.HasRecord())
            kinds.push_back(kind.Kind);
    for (int i = 0; i < blocks; ++i) {
        const int kind = kinds[size_t(i) % kinds.size()];
        TRecordValues values(kind);
        if (kind == 11 || kind == 12 || kind == 13)
            values.SetText("label", "L" + std::to_string(i % 1000));
        records.push_back(BuildRecord(scratch, kind, values));
    }
    BuildFileTree(doc, scratch, records);
    const QString path = dir + QStringLiteral("/chart%1.rer").arg(blocks);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const std::string text = doc.WriteText();
    file.write(text.data(), qint64(text.size()));
    return path;
}

void BM_LoadDocument(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = WriteChart(dir.path(), int(state.range(0)));
    TFlowChart chart;
    chart.resize(282, 400);
    TSimpleXML scratch;
    TProgramChain chain(&chart, &scratch);
    chain.SetExplained(state.range(1) != 0);
    chain.BuildInitialChain();
    TDocument document(scratch);
    TChartBinding binding(document, chain);
    for (auto _ : state) {
        document.LoadDocument(path);
        benchmark::DoNotOptimize(chain.Count());
    }
    state.counters["blocks"] = double(chain.BlockObjects().size());
}
BENCHMARK(BM_LoadDocument)
    ->ArgsProduct({{10000, 20000, 40000}, {0, 1}})
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The chart's file text from the model, as Save and the autosave make it.
void BM_FileText(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = WriteChart(dir.path(), int(state.range(0)));
    TFlowChart chart;
    chart.resize(282, 400);
    TSimpleXML scratch;
    TProgramChain chain(&chart, &scratch);
    chain.BuildInitialChain();
    TDocument document(scratch);
    TChartBinding binding(document, chain);
    document.LoadDocument(path);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = document.FileText();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_FileText)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace
