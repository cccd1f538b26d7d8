#include "simwindow/PlotPanel.h"

#include "SimTestListing.h"
#include "simwindow/frmSimulate.h"

#include <QChart>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace simwindow_test;
using namespace Qt::StringLiterals;

namespace {

// Waits, turning the event loop, until `done` or five seconds have passed.
template <class F> bool WaitFor(F done) {
    for (int i = 0; i < 500 && !done(); ++i)
        QTest::qWait(10);
    return done();
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

const QString GoldenDir = QStringLiteral(DD_SOURCE_DIR "/tests/cli/data/simulate/");

// A panel fed by a simulator's statements, as the window feeds it.
struct TFedPanel {
    TSimulator Sim;
    TPlotPanel Panel;

    explicit TFedPanel(std::vector<TSimLine> lines) : Sim(std::move(lines)) {
        Panel.Start(Sim);
        Sim.SetStatementListener([this](std::size_t, std::int64_t) { Panel.Record().Add(Sim); });
    }
    void RunUntil(std::int64_t ms) {
        Sim.RunUntil(ms);
        Panel.SetCursorMs(Sim.TimeMs());
        Panel.Redraw();
    }
};

// A step line: each point after the first goes straight across (the value
// held) or straight up or down (the value changed), never backwards.
void ExpectStepLine(const QList<QPointF>& points, const std::string& name) {
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPointF a = points[i - 1], b = points[i];
        EXPECT_LE(a.x(), b.x()) << name << " at " << i;
        EXPECT_TRUE(a.x() == b.x() || a.y() == b.y()) << name << " at " << i;
    }
}

TEST(PlotPanel, DrawsTheTickedSeriesAsStepLinesAndTellsTheirValuesAtTheCursor) {
    // A rises by 2 every other statement; B takes PC0's value times 3.
    TFedPanel fed(Lines({u"A=A+2"_s, u"B=PC0*3"_s, u"IF A<10 THEN 20"_s}));
    fed.Sim.Inputs().Pc[0] = 1;
    fed.RunUntil(1'000);
    TPlotPanel& panel = fed.Panel;
    EXPECT_EQ(panel.SeriesNames(), (QStringList{u"A"_s, u"B"_s, u"PC0"_s}));
    // At first the first variable and the first input are drawn.
    EXPECT_EQ(panel.ShownSeries(), (QStringList{u"A"_s, u"PC0"_s}));

    panel.SetSeriesShown(u"A"_s, false);
    panel.SetSeriesShown(u"B"_s, true);
    EXPECT_EQ(panel.ShownSeries(), (QStringList{u"B"_s, u"PC0"_s}));
    EXPECT_EQ(panel.SeriesLine(u"A"_s), nullptr);
    ASSERT_NE(panel.SeriesLine(u"B"_s), nullptr);
    QSet<QString> drawn;
    for (QAbstractSeries* series : panel.Chart->series())
        drawn << series->name();
    EXPECT_EQ(drawn, (QSet<QString>{u"B"_s, u"PC0"_s, u"光标"_s}));

    // B is 0 until its statement has run, then 3 to the end of the run: the
    // line goes on to the clock.
    const QList<QPointF> b = panel.SeriesLine(u"B"_s)->points();
    ExpectStepLine(b, "B");
    ASSERT_GE(b.size(), 3);
    EXPECT_EQ(b.front(), QPointF(0.0, 0.0));
    EXPECT_EQ(b.back(), QPointF(fed.Sim.TimeMs() / 1000.0, 3.0));
    const std::size_t bColumn = panel.Record().ValueColumn("B");
    const std::size_t first3 = [&] {
        std::size_t i = 0;
        while (panel.Record().Value(i, bColumn) != 3)
            ++i;
        return i;
    }();
    EXPECT_TRUE(b.contains(QPointF(panel.Record().Sample(first3).TimeMs / 1000.0, 3.0)));

    // The cursor's moment: the values as the statement then started.
    panel.SetCursorMs(2);
    panel.Redraw();
    const std::size_t at = panel.Record().SampleAt(2);
    EXPECT_EQ(panel.CursorLabel->text(),
              u"0.002 秒（第 %1 行开始时）：B = %2，PC0 = 1"_s
                  .arg(panel.Record().Sample(at).LineNumber)
                  .arg(panel.Record().Value(at, bColumn)));
    const QList<QPointF> cursor = panel.CursorLine->points();
    ASSERT_EQ(cursor.size(), 2);
    EXPECT_EQ(cursor[0].x(), 0.002);
    EXPECT_EQ(cursor[1].x(), 0.002);
}

// The axes keep a handful of ticks whichever way the run's length jumps:
// half a second, then hours of the robot's time in one go (a fast run),
// then a new short run. A long range laid out with a short run's tick step
// once hung the window.
TEST(PlotPanel, TheAxesKeepAFewTicksWhenTheRunsLengthJumps) {
    TFedPanel fed(Lines({u"A=A+1"_s, u"FD 30000"_s, u"GOTO 10"_s}));
    fed.Panel.resize(700, 400);
    fed.Panel.show(); // a hidden chart lays out no ticks
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fed.Panel));
    const auto expectFewTicks = [&](const char* when) {
        for (QValueAxis* axis : {fed.Panel.TimeAxis, fed.Panel.ValueAxis}) {
            const double ticks = (axis->max() - axis->min()) / axis->tickInterval();
            EXPECT_GE(ticks, 1.0) << when;
            EXPECT_LE(ticks, 12.0) << when;
        }
    };
    fed.RunUntil(500);
    expectFewTicks("half a second");
    fed.RunUntil(20'000'000);
    ASSERT_GT(fed.Sim.TimeMs(), 10'000'000);
    expectFewTicks("hours");
    fed.Sim.Reset();
    fed.Panel.Start(fed.Sim);
    fed.RunUntil(300);
    expectFewTicks("a new short run");
}

TEST(PlotPanel, ALongRunIsCutDownToThePixelsAndKeepsAShortPeak) {
    // 150 000 statements; A is 100 for three of them only.
    TFedPanel fed(Lines({u"B=B+1"_s, u"A=0"_s, u"IF B=30000 THEN 60"_s, u"GOTO 20"_s,
                         u"A=100"_s, u"GOTO 20"_s}));
    fed.Panel.resize(700, 400);
    fed.Panel.SetSeriesShown(u"B"_s, true);
    fed.RunUntil(150'000);
    ASSERT_EQ(fed.Panel.Record().Size(), fed.Sim.Steps());
    ASSERT_EQ(fed.Panel.ShownSeries(), (QStringList{u"A"_s, u"B"_s}));
    const QList<QPointF> a = fed.Panel.SeriesLine(u"A"_s)->points();
    ExpectStepLine(a, "A");
    // A handful of points, not one per statement.
    EXPECT_LE(a.size(), 20);
    bool peak = false;
    for (const QPointF& p : a)
        peak = peak || p.y() == 100.0;
    EXPECT_TRUE(peak);
    const QList<QPointF> b = fed.Panel.SeriesLine(u"B"_s)->points();
    ExpectStepLine(b, "B");
    EXPECT_LE(b.size(), 4 * 700 + 2);
    const TSimRecord& record = fed.Panel.Record();
    EXPECT_EQ(b.back(), QPointF(fed.Sim.TimeMs() / 1000.0,
                                record.Value(record.Size() - 1, record.ValueColumn("B"))));
}

TEST(PlotPanel, ExportsTheRecordAsTheCommandLineWritesIt) {
    QByteArray listing = ReadBytes(GoldenDir + u"if_sensor.txt"_s);
    TFedPanel fed(ReadSimListing(SplitListingText(std::string_view(listing.constData(),
                                                                   size_t(listing.size())))));
    // As `--set PC0=1 --set ADC3=120 --set PINA=3`.
    fed.Sim.Inputs().Pc[0] = 1;
    fed.Sim.Inputs().Adc[3] = 120;
    fed.Sim.Inputs().Pin[0] = 3;
    fed.RunUntil(600'000);
    const QTemporaryDir dir;
    const QString file = dir.filePath(u"记录.csv"_s);
    ASSERT_TRUE(fed.Panel.ExportCsvTo(file));
    EXPECT_EQ(ReadBytes(file), ReadBytes(GoldenDir + u"record_sensor.csv"_s));
    EXPECT_TRUE(fed.Panel.Message().isEmpty());

    // A folder in the way: refused with the reason, nothing written.
    const QString folder = dir.filePath(u"文件夹.csv"_s);
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_FALSE(fed.Panel.ExportCsvTo(folder));
    EXPECT_TRUE(fed.Panel.Message().startsWith(u"没有导出："_s)) << fed.Panel.Message().toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(PlotPanel, TheWindowRecordsItsRunAndStartsAfreshOnReset) {
    TFormSimulate form;
    QStringList statements{u"A=A+1"_s, u"IF A<20 THEN 20"_s};
    form.ListingSource = [&statements] { return Listing(statements); };
    form.SetSpeed(TFormSimulate::SpeedFastest);
    form.show();
    ASSERT_TRUE(form.Reload());
    QTest::mouseClick(form.PlotButton, Qt::LeftButton);
    EXPECT_TRUE(form.Plot->isVisible());
    QTest::mouseClick(form.RunButton, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !form.Running(); }));
    // A row for each statement started, the last at the end of the run.
    EXPECT_EQ(form.Plot->Record().Size(), form.Run().Sim().Steps());
    EXPECT_EQ(form.Plot->Record().Value(form.Plot->Record().Size() - 1, 0), 20);
    // The cursor follows the run's clock.
    EXPECT_TRUE(WaitFor([&] { return form.Plot->CursorMs() == form.Run().Sim().TimeMs(); }));

    // A new program from the start: its own columns, no rows yet.
    statements = QStringList{u"C=PC2"_s};
    QTest::mouseClick(form.ResetButton, Qt::LeftButton);
    EXPECT_TRUE(form.Plot->Record().Empty());
    EXPECT_EQ(form.Plot->SeriesNames(), (QStringList{u"C"_s, u"PC2"_s}));
    QTest::mouseClick(form.StepButton, Qt::LeftButton);
    EXPECT_EQ(form.Plot->Record().Size(), 1u);
}

} // namespace
