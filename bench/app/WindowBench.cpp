// The window on a 10,000-block program (one block in ten a label, one in ten
// a jump, one loop in twenty blocks): the compile with its map and check, a
// block selected and its lines highlighted, a listing line chosen and its
// block selected, each with the frame that follows.

#include "app/ListingLink.h"
#include "app/ProblemsPanel.h"
#include "app/Unit1.h"
#include "document/Autosave.h"
#include "blocks/BlockCatalogue.h"
#include "document/TDocument.h"
#include "xml/SimpleXML.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <benchmark/benchmark.h>

#include <string>

using namespace Qt::StringLiterals;

namespace {

std::vector<std::pair<int, std::string>> Program(int blocks) {
    TSimpleXML scratch;
    std::vector<std::pair<int, std::string>> program;
    for (int i = 0; i < blocks; ++i) {
        TKindId kind = TKindId::ZhiXing;
        TRecordValues values(kind);
        switch (i % 20) {
        case 0:
        case 10:
            kind = TKindId::GOTOBegin;
            values = TRecordValues(kind);
            values.SetText("label", "L" + std::to_string(i / 10));
            break;
        case 5:
        case 15:
            kind = TKindId::GOTOEnd;
            values = TRecordValues(kind);
            values.SetText("label", "L" + std::to_string((i * 7) % (blocks / 10)));
            break;
        case 9:
            kind = TKindId::FORBegin;
            values = TRecordValues(kind);
            break;
        case 19:
            kind = TKindId::FOREnd;
            values = TRecordValues(kind);
            break;
        case 3:
            kind = TKindId::FaYin;
            values = TRecordValues(kind);
            values.SetBool("keycmd", true);
            break;
        default:
            break;
        }
        program.emplace_back(KindNumber(kind), BuildRecord(scratch, kind, values));
    }
    return program;
}

struct TBenchWindow {
    TForm1 Form;
    explicit TBenchWindow(int blocks) {
        Form.resize(900, 650);
        Form.show();
        Form.Document()->Program().Reset(Program(blocks));
        Form.SpeedButton7Click();
        QApplication::processEvents();
    }
};

void BM_CompileInTheWindow(benchmark::State& state) {
    TBenchWindow bench(int(state.range(0)));
    for (auto _ : state) {
        bench.Form.SpeedButton7Click();
        QApplication::processEvents();
    }
    state.counters["problems"] = double(bench.Form.ProblemsList->topLevelItemCount());
}

// Blocks far apart in turn, so that each selection scrolls both sides.
void BM_SelectBlock(benchmark::State& state) {
    TBenchWindow bench(int(state.range(0)));
    const std::size_t n = bench.Form.Document()->Program().Count();
    std::size_t at = 3;
    for (auto _ : state) {
        at = (at + n / 3 + 1) % n;
        bench.Form.Chain()->SelectBlock(at);
        QApplication::processEvents();
    }
    state.counters["rows"] = double(bench.Form.Listing()->HighlightedRows().size());
}

void BM_SelectListingLine(benchmark::State& state) {
    TBenchWindow bench(int(state.range(0)));
    const int rows = bench.Form.Memo1->document()->blockCount();
    int row = 1;
    for (auto _ : state) {
        row = 1 + (row + rows / 3) % (rows - 1);
        bench.Form.SelectListingRow(row);
        QApplication::processEvents();
    }
}

// The autosave of a modified chart, as the timer makes it: the window waits
// for it.
void BM_AutosaveNow(benchmark::State& state) {
    qputenv("DEDEVAV_RECOVERY_DIR", QByteArray("/tmp/dedevav-bench-recovery"));
    TBenchWindow bench(int(state.range(0)));
    bench.Form.Document()->RemoveBlocks(0, 1, u"删除"_s);
    for (auto _ : state)
        bench.Form.Autosave()->SaveNow();
    bench.Form.Autosave()->Discard();
}

BENCHMARK(BM_AutosaveNow)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileInTheWindow)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectBlock)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectListingLine)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
