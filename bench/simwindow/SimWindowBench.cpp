// The simulation window at its fastest speed on a program of 10,000 blocks:
// what one frame costs (the simulator's share of it, the instruments and the
// floor painted), and how often frames come when the event loop runs them.
// The window must keep at least 30 frames a second, a frame every 33 ms.
//
// The program is a forever loop round 9,998 blocks of loops that drive,
// turn, light the lamps and count; with the statement time 0 (the second
// argument) only the motion statements move the robot's clock, and a frame
// runs more statements in its time.

#include "blocks/BlockCatalogue.h"
#include "codegen/BuildListing.h"
#include "sim/SimListing.h"
#include "simwindow/SimFloor.h"
#include "simwindow/SimRun.h"
#include "simwindow/SimTimelineBar.h"
#include "simwindow/frmSimulate.h"
#include "xml/SimpleXML.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QSlider>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int Blocks = 10'000;

QString LongListing() {
    TSimpleXML scratch;
    std::vector<TListingBlock> blocks;
    const auto add = [&](TKindId kind, auto set) {
        TRecordValues values(KindNumber(kind));
        set(values);
        blocks.push_back(TListingBlock{TagBlockBase + KindNumber(kind),
                                       BuildRecord(scratch, kind, values)});
    };
    add(TKindId::GOTOBegin, [](TRecordValues& v) { v.SetText("label", "L"); });
    for (int i = 0; blocks.size() < Blocks - 1; ++i) {
        switch (i % 6) {
        case 0:
            add(TKindId::FORBegin, [](TRecordValues& v) { v.SetInt("var", 0); v.SetInt("times", 2); });
            break;
        case 1:
            add(TKindId::ZhiXing, [](TRecordValues& v) { v.SetInt("mode", 2); v.SetInt("wait", 5); });
            break;
        case 2:
            add(TKindId::ZhuanXiang, [](TRecordValues& v) { v.SetInt("mode", 2); v.SetInt("wait", 3); });
            break;
        case 3:
            add(TKindId::LED, [i](TRecordValues& v) { v.SetInt("led", i % 8); });
            break;
        case 4:
            add(TKindId::BiaoDaShi, [](TRecordValues& v) { v.SetText("command", "B=B+1"); });
            break;
        default:
            add(TKindId::FOREnd, [](TRecordValues& v) { v.SetInt("var", 0); });
            break;
        }
    }
    add(TKindId::GOTOEnd, [](TRecordValues& v) { v.SetText("label", "L"); });
    std::vector<std::string> lines;
    BuildListing(blocks, scratch, lines);
    QStringList text;
    for (const std::string& line : lines)
        text << QString::fromLatin1(line);
    return text.join(u'\n');
}

// Counts the floor's paints: one a frame.
class TPaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

struct TSetUp {
    TFormSimulate Form;
    TPaintCounter Counter;
    explicit TSetUp(int statementMs) {
        static const QString listing = LongListing();
        TSimSettings settings;
        settings.StatementMs = statementMs;
        Form.ApplySettings(settings);
        Form.SetSpeed(TFormSimulate::SpeedFastest);
        Form.show();
        Form.LoadListing(listing);
        Form.Floor->installEventFilter(&Counter);
        QApplication::processEvents();
    }
};

// One frame as the timer makes it, painted at once: the simulator's share
// (at most FrameWorkNs), the labels and dials, and the floor with the trail.
void BM_FrameCost(benchmark::State& state) {
    TSetUp setUp(int(state.range(0)));
    TFormSimulate& form = setUp.Form;
    form.RunClick();
    for (auto _ : state) {
        form.Frame(TFormSimulate::FrameIntervalMs);
        form.repaint();
    }
    state.counters["statements"] = double(form.Run().Sim().Steps());
    state.counters["trail_points"] = double(form.Run().Trail().size());
    state.counters["view_m"] = form.Floor->ViewMm().width() / 1000.0;
    state.counters["robot_s"] = double(form.Run().Sim().TimeMs()) / 1000.0;
}
BENCHMARK(BM_FrameCost)->Arg(1)->Arg(0)->ArgName("statement_ms")->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

// The time from one painted frame to the next with the event loop running
// the window by itself, as on screen.
void BM_FrameInterval(benchmark::State& state) {
    TSetUp setUp(int(state.range(0)));
    TFormSimulate& form = setUp.Form;
    form.RunClick();
    for (auto _ : state) {
        const int paints = setUp.Counter.Paints;
        QElapsedTimer clock;
        clock.start();
        while (setUp.Counter.Paints == paints)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameInterval)->Arg(1)->Arg(0)->ArgName("statement_ms")->UseManualTime()
    ->Unit(benchmark::kMillisecond)->MinTime(3.0);

// A chain of labels and jumps over `blocks` blocks as the compile lists it:
// each label's comment line, then a jump to the label that runs next, from
// both ends towards the middle.
QString JumpChainListing(int blocks) {
    const int labels = blocks / 2;
    const auto labelOfTurn = [labels](int k) { return k % 2 == 0 ? k / 2 : labels - 1 - k / 2; };
    std::vector<int> turnOfLabel(std::size_t(labels), 0);
    for (int k = 0; k < labels; ++k)
        turnOfLabel[std::size_t(labelOfTurn(k))] = k;
    const auto labelLine = [](int j) { return 20 + 20 * j; };
    QStringList lines{u"10 REM \"DEDEVAV\""_s};
    for (int j = 0; j < labels; ++j) {
        lines << u"%1 REM \"REM L%2\""_s.arg(labelLine(j)).arg(j);
        const int next = turnOfLabel[std::size_t(j)] + 1;
        const QString jump =
            next < labels ? u"GOTO %1"_s.arg(labelLine(labelOfTurn(next))) : u"END"_s;
        lines << u"%1 REM \"%2\""_s.arg(labelLine(j) + 10).arg(jump);
    }
    return lines.join(u'\n');
}

// F6 and 复位: the window reads the listing again and loads the simulator.
// Its cost must grow with the program, not with its square.
void BM_ReloadJumpChain(benchmark::State& state) {
    const QString listing = JumpChainListing(int(state.range(0)));
    TFormSimulate form;
    form.ListingSource = [&listing] { return listing; };
    for (auto _ : state)
        benchmark::DoNotOptimize(form.Reload());
}
BENCHMARK(BM_ReloadJumpChain)->Arg(10'000)->Arg(20'000)->Arg(40'000)->Arg(100'000)
    ->Unit(benchmark::kMillisecond);

// A 10-minute run of the 10,000 blocks through TSimRun as the window makes
// it (frames of 100 ms of the robot's time in slices, the switch PC0 turned
// by hand every second), for the timeline's seeks.
std::unique_ptr<TSimRun> TenMinuteRun(int statementMs) {
    static const QByteArray listing = LongListing().toLatin1();
    TSimSettings settings;
    settings.StatementMs = statementMs;
    auto run = std::make_unique<TSimRun>();
    run->Load(ReadSimListing(SplitListingText(
                  std::string_view(listing.constData(), std::size_t(listing.size())))),
              settings);
    std::int64_t nextSwitch = 1000;
    while (run->EndMs() < 600'000 && !run->Sim().Finished()) {
        run->Advance(100, TFormSimulate::FrameStatementBudget, {});
        if (run->EndMs() >= nextSwitch) {
            TSimInputs inputs = run->Sim().Inputs();
            inputs.Pc[0] = std::int16_t(1 - inputs.Pc[0]);
            run->SetInputs(inputs);
            nextSwitch += 1000;
        }
    }
    return run;
}

// Dragging the timeline across the run: each seek goes 7.3 s on (round the
// end to the start), so that it never finds the state it had.
void BM_TimelineSeek(benchmark::State& state) {
    const std::unique_ptr<TSimRun> run = TenMinuteRun(int(state.range(0)));
    const std::int64_t end = run->EndMs();
    std::int64_t at = 0;
    for (auto _ : state) {
        at = (at + 7'301) % end;
        run->SeekTo(at);
        benchmark::DoNotOptimize(run->Shown().Steps());
    }
    state.counters["run_s"] = double(end) / 1000.0;
    state.counters["run_steps"] = double(run->Sim().Steps());
    state.counters["snapshots"] = double(run->History().SnapshotCount());
    state.counters["entries"] = double(run->History().EntryCount());
    state.counters["trail_points"] = double(run->Trail().size());
}
BENCHMARK(BM_TimelineSeek)->Arg(1)->Arg(0)->ArgName("statement_ms")->Unit(benchmark::kMillisecond);

// The same drag in the window: the slider moved, the instruments shown and
// the floor painted with the trail up to that moment.
void BM_TimelineDragInWindow(benchmark::State& state) {
    TSetUp setUp(int(state.range(0)));
    TFormSimulate& form = setUp.Form;
    // The run recorded as above, the frames not painted.
    form.SetSpeed(TFormSimulate::SpeedNormal);
    form.RunClick();
    std::int64_t nextSwitch = 1000;
    while (form.Run().EndMs() < 600'000 && !form.Run().Sim().Finished()) {
        form.Frame(100);
        if (form.Run().EndMs() >= nextSwitch) {
            form.PcSwitches[0]->toggle();
            nextSwitch += 1000;
        }
    }
    form.PauseClick();
    const std::int64_t end = form.Run().EndMs();
    std::int64_t at = 0;
    for (auto _ : state) {
        at = (at + 7'301) % end;
        form.TimelineBar->Slider->setValue(int(at));
        form.repaint();
    }
    state.counters["run_s"] = double(end) / 1000.0;
    state.counters["trail_points"] = double(form.Run().Trail().size());
}
BENCHMARK(BM_TimelineDragInWindow)->Arg(1)->Arg(0)->ArgName("statement_ms")
    ->Unit(benchmark::kMillisecond);

} // namespace
