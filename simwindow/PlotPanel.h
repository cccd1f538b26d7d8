#pragma once

// The plot of a run (曲线图): the variables the program sets and the inputs
// it reads, as each statement started, drawn over the run's time in
// seconds as step lines (a value holds until the statement that changes
// it), with a vertical cursor at a moment of the run and the values there.
// The pupil ticks the series to draw in a list beside the chart. 导出 CSV…
// writes the record as `simulate --record` writes it.
//
// The record is fed by the run's statement listener (Record().Add), cheaply;
// the chart is drawn again at most every RedrawIntervalMs while the panel
// is shown, from a timer of its own, each series cut down to a few points a
// pixel column (the first, lowest, highest and last value in it), so a long
// or fast run costs the chart the same as a short one.

#include "sim/SimRecord.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QListWidget;
class QPushButton;
class QTimer;
class QValueAxis;

class TPlotPanel : public QWidget {
    Q_OBJECT

public:
    // Samples kept before the record thins: about 50 bytes each and 2 a
    // value, 10 to 20 MB at most.
    static constexpr std::size_t MaxSamples = 200'000;
    static constexpr int RedrawIntervalMs = 250;

    explicit TPlotPanel(QWidget* parent = nullptr);
    ~TPlotPanel() override;

    TSimRecord& Record() { return RecordValue; }
    const TSimRecord& Record() const { return RecordValue; }

    // A run from its start: no samples, the columns of its program (the
    // series ticked before stay ticked where the new program has them).
    void Start(const TSimulator& sim);
    // A run that goes on from `ms`: what came after goes.
    void TruncateAfter(qint64 ms);

    // The moment the cursor shows, in the run's ms.
    void SetCursorMs(qint64 ms);
    qint64 CursorMs() const { return Cursor; }
    // Until the cursor is given by SetCursorMs from elsewhere: the live
    // run's clock, asked at each redraw.
    std::function<qint64()> LiveTime;

    // The series that can be drawn ("A", "PC0", …) and those ticked.
    QStringList SeriesNames() const;
    QStringList ShownSeries() const;
    void SetSeriesShown(const QString& name, bool shown);
    // The chart's line of a ticked series; null when it is not drawn.
    QLineSeries* SeriesLine(const QString& name) const;

    // Draws the chart again now (the timer does it while the panel is shown).
    void Redraw();

    // Writes the record to the file. False with the reason in the panel.
    bool ExportCsvTo(const QString& file);
    void ExportCsvClick();
    // What the panel says under the chart: the values at the cursor, or why
    // the export failed.
    QString Message() const;

    QListWidget* SeriesList = nullptr;
    QChartView* ChartView = nullptr;
    QChart* Chart = nullptr;
    QValueAxis* TimeAxis = nullptr;
    QValueAxis* ValueAxis = nullptr;
    QLineSeries* CursorLine = nullptr;
    QLabel* CursorLabel = nullptr;
    QLabel* MessageLabel = nullptr;
    QPushButton* ExportButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FillSeriesList();
    void SeriesToggled();
    void Tick();
    void MoveCursor(qint64 ms);
    void ShowCursorValues();

    TSimRecord RecordValue{MaxSamples};
    // The ticked series, by name, kept across programs; their lines.
    QStringList Shown;
    QHash<QString, QLineSeries*> Lines;
    qint64 Cursor = 0;
    // The latest moment of the run seen: the lines reach it.
    qint64 EndMs = 0;
    QTimer* Ticker = nullptr;
    // What the chart shows now.
    std::uint64_t DrawnRevision = ~std::uint64_t(0);
    qint64 DrawnCursor = -1;
    int DrawnWidth = -1;
    bool SeriesDirty = true;
};
