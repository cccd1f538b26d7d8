/*
 * Shows a run's recorded values as step lines in a chart, with a checklist of series beside it, a
 * dashed vertical cursor, the values at the cursor in a label under the chart, and a CSV export.
 * Start, TruncateAfter and SetCursorMs take data from outside. Redraw rebuilds the chart from the
 * record, and it runs whenever Tick finds that the record revision, the cursor, the ticked series
 * or the plot width has changed. Tick runs on a timer that goes only while the window is shown.
 * The ticked names live in Shown, so a new program's list keeps them. SeriesDirty, set by
 * FillSeriesList and SeriesToggled, makes the next Tick redraw even when nothing else has changed.
 */
#include "simwindow/PlotPanel.h"

#include "files/UserFile.h"

#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Item data role that holds a series name on checkable list items; heading items carry none, and
// ShownSeries and SetSeriesShown skip them by their flags.
constexpr int NameRole = Qt::UserRole;

// One colour a column, so that a series keeps its colour when others are
// ticked or unticked.
QColor SeriesColor(std::size_t column) {
    static const QColor colors[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28),
                                    QColor(0x2c, 0xa0, 0x2c), QColor(0xff, 0x7f, 0x0e),
                                    QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                                    QColor(0xe3, 0x77, 0xc2), QColor(0x17, 0xbe, 0xcf)};
    // The index wraps, so column 8 gets column 0's colour.
    return colors[column % std::size(colors)];
}

// A round step (1, 2 or 5 times a power of ten, at least `least`) that
// cuts `span` into at most about six.
double TickInterval(double span, double least) {
    // The loop multiplies by 2, 2.5, 2 in turn, keeping the 1-2-5 pattern from `least`. For span
    // 25 and least 0.1 it goes 0.2, 0.5, 1, 2, 5, and 25/5 = 5 stops it. The cap of 60 rounds
    // bounds it for a huge or infinite span.
    double step = least;
    for (int i = 0; span / step > 6.0 && i < 60; ++i)
        step *= (i % 3 == 1) ? 2.5 : 2.0; // 1, 2, 5, 10, 20, 50, …
    return step;
}

// A new range and tick step for the axis. The axis lays its ticks out at
// each change, so the step grows before the range does and the range
// shrinks before the step does: a long run's range with a short run's step
// would be a hundred thousand ticks, and the window would hang.
void SetAxis(QValueAxis* axis, double low, double high, double step) {
    // When the step grows, for example 0.5 to 10, it is set while the old, smaller range is still
    // on the axis. When it shrinks, the range shrinks first. Either way, no layout pairs a wide
    // range with a tiny step.
    if (step >= axis->tickInterval()) {
        axis->setTickInterval(step);
        axis->setRange(low, high);
    } else {
        axis->setRange(low, high);
        axis->setTickInterval(step);
    }
}

QString Seconds(qint64 ms) {
    // For example, 1234 ms gives "1.234".
    return QString::number(double(ms) / 1000.0, 'f', 3);
}

// A column's values as a step line over 0..axisEndMs, cut down to a few
// points a pixel column: where the value changes within one, a vertical
// stroke at the first change from the value before through the lowest and
// highest to the last.
// The line goes on to endMs at the last value.
QList<QPointF> StepPoints(const TSimRecord& record, std::size_t column, qint64 endMs,
                          qint64 axisEndMs, int pixels) {
    QList<QPointF> points;
    const std::size_t n = record.Size();
    // An empty record gives no points, and the chart line is cleared.
    if (n == 0)
        return points;
    const auto push = [&points](double x, double y) {
        const QPointF p(x, y);
        // This drops only a point equal to the one just added, so the four points of a stroke
        // collapse when some are equal.
        if (points.isEmpty() || points.back() != p)
            points.append(p);
    };
    // Integer maths maps a time to its pixel column, with negative times at column 0. With
    // axisEndMs 10000 and 500 pixels, 2345 ms lands in column 117. axisEndMs must be above zero;
    // Redraw passes at least 1000.
    const auto pixelOf = [&](qint64 ms) { return std::max<qint64>(ms, 0) * pixels / axisEndMs; };
    std::size_t i = 0;
    std::int16_t before = record.Value(0, column);
    push(double(record.Sample(0).TimeMs) / 1000.0, before);
    // Each round takes every following sample that falls in the same pixel column as sample i. j
    // ends at the first sample of the next column.
    while (i < n) {
        const qint64 pixel = pixelOf(record.Sample(i).TimeMs);
        std::int16_t low = before, high = before, last = before;
        std::size_t change = n; // the first sample in it that differs
        std::size_t j = i;
        for (; j < n && pixelOf(record.Sample(j).TimeMs) == pixel; ++j) {
            last = record.Value(j, column);
            low = std::min(low, last);
            high = std::max(high, last);
            if (change == n && last != before)
                change = j;
        }
        // A column where nothing differs from `before` adds no point: the flat run is drawn by the
        // next stroke's first point or by the closing point. For example, with before 3 and values
        // 3, 5, 1, 4, the stroke at the time of the 5 is 3, 1, 5, 4.
        if (change < n) {
            const double x = double(record.Sample(change).TimeMs) / 1000.0;
            push(x, before);
            push(x, low);
            push(x, high);
            push(x, last);
        }
        before = last;
        i = j;
    }
    // The closing point carries the last value to endMs, or to the last sample if that is later,
    // so the line never stops short of the recorded data.
    push(double(std::max<qint64>(endMs, record.Sample(n - 1).TimeMs)) / 1000.0, before);
    return points;
}

} // namespace

// The widget is its own top-level window even when it has a parent.
TPlotPanel::TPlotPanel(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(u"曲线图"_s);
    resize(760, 440);

    SeriesList = new QListWidget(this);
    SeriesList->setToolTip(u"勾选要画的变量和输入"_s);
    // The list is as wide as the longer heading text plus room for the check box.
    SeriesList->setFixedWidth(SeriesList->fontMetrics().horizontalAdvance(u"输入（传感器）"_s) + 40);

    // The chart is made without a parent and handed to the QChartView below, which takes ownership
    // of it.
    Chart = new QChart;
    Chart->legend()->setAlignment(Qt::AlignTop);
    Chart->setMargins(QMargins(4, 4, 4, 4));
    TimeAxis = new QValueAxis(Chart);
    TimeAxis->setTitleText(u"时间（秒）"_s);
    ValueAxis = new QValueAxis(Chart);
    ValueAxis->setLabelFormat(u"%.0f"_s);
    // Ticks at round figures from 0, whatever the range.
    for (QValueAxis* axis : {TimeAxis, ValueAxis}) {
        axis->setTickType(QValueAxis::TicksDynamic);
        axis->setTickAnchor(0.0);
    }
    Chart->addAxis(TimeAxis, Qt::AlignBottom);
    Chart->addAxis(ValueAxis, Qt::AlignLeft);
    // The cursor is a two-point line series on the same axes. Redraw sets it to run from the
    // bottom to the top of the value axis.
    CursorLine = new QLineSeries(Chart);
    CursorLine->setName(u"光标"_s);
    CursorLine->setPen(QPen(QColor(0xb0, 0, 0), 1.5, Qt::DashLine));
    Chart->addSeries(CursorLine);
    CursorLine->attachAxis(TimeAxis);
    CursorLine->attachAxis(ValueAxis);
    // The cursor's legend marker is hidden so only real series appear in the legend.
    for (QLegendMarker* marker : Chart->legend()->markers(CursorLine))
        marker->setVisible(false);
    ChartView = new QChartView(Chart, this);
    ChartView->setRenderHint(QPainter::Antialiasing);
    ChartView->setMinimumSize(320, 200);

    CursorLabel = new QLabel(this);
    CursorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    CursorLabel->setWordWrap(true);
    MessageLabel = new QLabel(this);
    MessageLabel->setWordWrap(true);
    MessageLabel->setStyleSheet(u"QLabel { color: #b00000; }"_s);
    MessageLabel->hide();
    ExportButton = new QPushButton(u"导出 CSV…"_s, this);
    ExportButton->setToolTip(u"把每条语句开始时的时间、位置、变量和输入写成表格文件"_s);

    auto* row = new QHBoxLayout(this);
    row->addWidget(SeriesList);
    auto* column = new QVBoxLayout;
    column->addWidget(ChartView, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CursorLabel, 1);
    bottom->addWidget(ExportButton);
    column->addLayout(bottom);
    column->addWidget(MessageLabel);
    row->addLayout(column, 1);

    // The timer is only created here. showEvent starts it and hideEvent stops it, so a hidden
    // panel does no drawing.
    Ticker = new QTimer(this);
    Ticker->setInterval(RedrawIntervalMs);
    connect(Ticker, &QTimer::timeout, this, [this] { Tick(); });
    connect(SeriesList, &QListWidget::itemChanged, this, [this] { SeriesToggled(); });
    connect(ExportButton, &QPushButton::clicked, this, [this] { ExportCsvClick(); });
    // An initial fill and draw give the empty chart its axes and placeholder text before any run.
    FillSeriesList();
    Redraw();
}

TPlotPanel::~TPlotPanel() = default;

void TPlotPanel::Start(const TSimulator& sim) {
    // The record is reset for the new run. The cursor and end time go back to zero, so the time
    // axis starts again at its one-second minimum.
    RecordValue.Start(sim);
    EndMs = 0;
    Cursor = 0;
    FillSeriesList();
    // A hidden panel skips the draw. SeriesDirty, set by FillSeriesList, makes the Tick in
    // showEvent draw it.
    if (isVisible())
        Redraw();
}

void TPlotPanel::TruncateAfter(qint64 ms) {
    RecordValue.TruncateAfter(ms);
    // The end time is pulled back to the cut, never below 0, so the lines stop there. The cursor
    // is left as it is; the next MoveCursor pushes EndMs out again.
    EndMs = std::min(EndMs, std::max<qint64>(ms, 0));
}

void TPlotPanel::SetCursorMs(qint64 ms) {
    // Given from elsewhere (the timeline): the live clock is not followed.
    LiveTime = {};
    // Clearing LiveTime makes Tick stop moving the cursor.
    MoveCursor(ms);
}

void TPlotPanel::MoveCursor(qint64 ms) {
    // Negative times are clamped to 0. EndMs only grows, so the axis and lines reach at least as
    // far as the cursor has been.
    Cursor = std::max<qint64>(ms, 0);
    EndMs = std::max(EndMs, Cursor);
}

void TPlotPanel::FillSeriesList() {
    // The blocker keeps clear() and setCheckState from emitting itemChanged. Without it,
    // SeriesToggled would overwrite Shown with a half-built list.
    const QSignalBlocker blocker(SeriesList);
    SeriesList->clear();
    const std::vector<std::string>& names = RecordValue.ValueNames();
    QStringList present;
    for (const std::string& name : names)
        present << QString::fromStdString(name);
    // Ticked before and still there; else the first variable and the first
    // input, so that a run shows something at once.
    QStringList ticked;
    // Names in Shown that this program lacks stay in Shown, so a later program that has them ticks
    // them again.
    for (const QString& name : std::as_const(Shown)) {
        if (present.contains(name))
            ticked << name;
    }
    // The default ticks the first non-input column and the first input column. With columns A, B
    // and PC0, where PC0 is the only input, A and PC0 are ticked.
    if (ticked.isEmpty()) {
        bool variable = false, input = false;
        for (std::size_t c = 0; c < names.size(); ++c) {
            bool& taken = RecordValue.IsInputColumn(c) ? input : variable;
            if (!taken)
                ticked << present[qsizetype(c)];
            taken = true;
        }
        Shown = ticked;
    }
    // Headings have only ItemIsEnabled, so they cannot be checked and are not series.
    const auto heading = [this](const QString& text) {
        auto* item = new QListWidgetItem(text, SeriesList);
        item->setFlags(Qt::ItemIsEnabled);
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
    };
    for (std::size_t c = 0; c < names.size(); ++c) {
        const bool input = RecordValue.IsInputColumn(c);
        // The variable heading goes before column 0 when it is not an input. The input heading
        // goes before each input column that follows a non-input column or starts the list.
        if (c == 0 && !input)
            heading(u"变量"_s);
        if (input && (c == 0 || !RecordValue.IsInputColumn(c - 1)))
            heading(u"输入（传感器）"_s);
        const QString& name = present[qsizetype(c)];
        auto* item = new QListWidgetItem(name, SeriesList);
        item->setData(NameRole, name);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked.contains(name) ? Qt::Checked : Qt::Unchecked);
        // The text colour comes from the column index, as Redraw colours each line by ValueColumn
        // of its name.
        item->setForeground(SeriesColor(c));
        item->setToolTip(input ? u"程序读的输入 %1"_s.arg(name) : u"程序设置的变量 %1"_s.arg(name));
    }
    // The placeholder has no flags at all, so it can be neither selected nor checked.
    if (names.empty()) {
        auto* item = new QListWidgetItem(u"（程序没有用到变量和输入）"_s, SeriesList);
        item->setFlags(Qt::NoItemFlags);
    }
    SeriesDirty = true;
}

// Every column of the record, ticked or not, in column order.
QStringList TPlotPanel::SeriesNames() const {
    QStringList names;
    for (const std::string& name : RecordValue.ValueNames())
        names << QString::fromStdString(name);
    return names;
}

// This reads the check boxes themselves, not Shown.
QStringList TPlotPanel::ShownSeries() const {
    QStringList names;
    for (int i = 0; i < SeriesList->count(); ++i) {
        const QListWidgetItem* item = SeriesList->item(i);
        if ((item->flags() & Qt::ItemIsUserCheckable) && item->checkState() == Qt::Checked)
            names << item->data(NameRole).toString();
    }
    return names;
}

void TPlotPanel::SetSeriesShown(const QString& name, bool shown) {
    for (int i = 0; i < SeriesList->count(); ++i) {
        QListWidgetItem* item = SeriesList->item(i);
        if ((item->flags() & Qt::ItemIsUserCheckable) && item->data(NameRole).toString() == name)
            item->setCheckState(shown ? Qt::Checked : Qt::Unchecked); // itemChanged
    }
}

void TPlotPanel::SeriesToggled() {
    // Keeps the choice in Shown so that FillSeriesList for the next program can restore it.
    Shown = ShownSeries();
    SeriesDirty = true;
    Redraw();
}

QLineSeries* TPlotPanel::SeriesLine(const QString& name) const {
    // Only ticked series have a line in Lines, so any other name gives null.
    return Lines.value(name, nullptr);
}

void TPlotPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Ticker->start();
    // Draws at once, so a panel shown mid-run catches up with what was recorded while it was
    // hidden.
    Tick();
}

void TPlotPanel::hideEvent(QHideEvent* event) {
    Ticker->stop();
    QWidget::hideEvent(event);
}

void TPlotPanel::Tick() {
    // While a live clock is set, the cursor follows it at every tick.
    if (LiveTime)
        MoveCursor(LiveTime());
    const int width = int(Chart->plotArea().width());
    // Redraws only when something the picture depends on has changed. The width is the same
    // unclamped plot width that Redraw stores in DrawnWidth.
    if (SeriesDirty || DrawnRevision != RecordValue.Revision() || DrawnCursor != Cursor ||
        DrawnWidth != width)
        Redraw();
}

void TPlotPanel::Redraw() {
    // The lines of the ticked series, the others gone.
    const QStringList shown = ShownSeries();
    // Lines of series no longer ticked are removed. removeSeries hands ownership back to this
    // code, hence the delete.
    for (auto it = Lines.begin(); it != Lines.end();) {
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        Chart->removeSeries(it.value());
        delete it.value();
        it = Lines.erase(it);
    }
    for (const QString& name : shown) {
        if (Lines.contains(name))
            continue;
        // The chart takes ownership of each new line through addSeries. Lines keeps only a pointer
        // by name.
        auto* line = new QLineSeries;
        line->setName(name);
        line->setPen(QPen(SeriesColor(RecordValue.ValueColumn(name.toStdString())), 2));
        Chart->addSeries(line);
        line->attachAxis(TimeAxis);
        line->attachAxis(ValueAxis);
        Lines.insert(name, line);
    }

    const std::size_t n = RecordValue.Size();
    // The lines reach the later of the last sample and EndMs, so the time axis keeps moving while
    // the cursor runs ahead of the record.
    const qint64 lastMs = n ? RecordValue.Sample(n - 1).TimeMs : 0;
    const qint64 endMs = std::max(EndMs, lastMs);
    // At least a second on the axis, so a run that just began is not a
    // smear across the whole width.
    const qint64 axisEndMs = std::max<qint64>(endMs, 1'000);
    // Point reduction uses at least 100 pixel columns even when the plot area is tiny or not yet
    // laid out.
    const int width = std::max(int(Chart->plotArea().width()), 100);
    int low = std::numeric_limits<int>::max(), high = std::numeric_limits<int>::min();
    for (const QString& name : shown) {
        const std::size_t column = RecordValue.ValueColumn(name.toStdString());
        const QList<QPointF> points = StepPoints(RecordValue, column, endMs, axisEndMs, width);
        for (const QPointF& p : points) {
            low = std::min(low, int(p.y()));
            high = std::max(high, int(p.y()));
        }
        Lines.value(name)->replace(points);
    }
    // No points, meaning nothing is ticked or the record is empty, gives a default value range of
    // 0 to 1.
    if (low > high) {
        low = 0;
        high = 1;
    }
    // Room above and below, so a line at its extreme is not on the frame; a
    // flat line in the middle.
    const double pad = high > low ? (high - low) * 0.08 : 1.0;
    const double bottom = low - pad, top = high + pad;
    const double endS = double(axisEndMs) / 1000.0;
    // With no run yet, endS is 1 and the step is 0.2, shown with one decimal. Steps of a second or
    // more use whole-number labels.
    const double timeStep = TickInterval(endS, 0.1);
    SetAxis(TimeAxis, 0.0, endS, timeStep);
    TimeAxis->setLabelFormat(timeStep < 1.0 ? u"%.1f"_s : u"%.0f"_s);
    SetAxis(ValueAxis, bottom, top, TickInterval(top - bottom, 1.0));
    // The cursor is clamped to the time axis so its line stays inside the plot.
    const double cursorS = double(std::min(Cursor, axisEndMs)) / 1000.0;
    CursorLine->replace({QPointF(cursorS, bottom), QPointF(cursorS, top)});

    // These record what was drawn, so Tick skips further redraws until one of them changes.
    DrawnRevision = RecordValue.Revision();
    DrawnCursor = Cursor;
    DrawnWidth = int(Chart->plotArea().width());
    SeriesDirty = false;
    ShowCursorValues();
}

void TPlotPanel::ShowCursorValues() {
    QString text;
    // An index at or past Size means no sample has started by the cursor, which the second branch
    // reports.
    const std::size_t at = RecordValue.SampleAt(Cursor);
    if (RecordValue.ValueCount() == 0) {
        text = u"程序没有设置变量，也没有读输入，没有曲线可画。"_s;
    } else if (at >= RecordValue.Size()) {
        text = u"%1 秒：还没有语句开始"_s.arg(Seconds(Cursor));
    } else {
        QStringList values;
        for (const QString& name : ShownSeries())
            values << u"%1 = %2"_s.arg(name).arg(
                          RecordValue.Value(at, RecordValue.ValueColumn(name.toStdString())));
        text = u"%1 秒（第 %2 行开始时）"_s.arg(Seconds(Cursor)).arg(RecordValue.Sample(at).LineNumber);
        if (!values.isEmpty())
            text += u"：%1"_s.arg(values.join(u"，"_s));
    }
    // A stride above 1 means the record keeps only every Stride-th statement, and the label says
    // so on a second line.
    if (RecordValue.Stride() > 1)
        text += u"\n运行很长：记录每 %1 条语句留一条。"_s.arg(RecordValue.Stride());
    // The text is set only when it differs, to avoid a label relayout on every tick.
    if (CursorLabel->text() != text)
        CursorLabel->setText(text);
}

bool TPlotPanel::ExportCsvTo(const QString& file) {
    const std::string csv = RecordValue.Csv();
    // Only EUserFileError is caught. Its message goes under the chart and the call returns false.
    try {
        WriteUserFile(file, QByteArrayView(csv.data(), qsizetype(csv.size())), u"记录文件"_s);
    } catch (const EUserFileError& e) {
        MessageLabel->setText(u"没有导出：%1"_s.arg(e.Message()));
        MessageLabel->show();
        return false;
    }
    // A successful export clears and hides any earlier failure.
    MessageLabel->clear();
    MessageLabel->hide();
    return true;
}

void TPlotPanel::ExportCsvClick() {
    const QString suggested = QDir(QDir::homePath()).absoluteFilePath(u"记录.csv"_s);
    QString file = QFileDialog::getSaveFileName(this, u"导出 CSV"_s, suggested,
                                                u"CSV 表格 (*.csv);;所有文件 (*)"_s);
    // An empty name means the dialog was cancelled.
    if (file.isEmpty())
        return;
    // A name without a suffix gets .csv, so "run" becomes "run.csv" while "run.txt" is kept as it
    // is.
    if (QFileInfo(file).suffix().isEmpty())
        file += u".csv"_s;
    // The result is not needed here, because a failure already shows in MessageLabel.
    ExportCsvTo(file);
}

QString TPlotPanel::Message() const {
    // Only ExportCsvTo sets this label, so it is empty before any export and after a successful
    // one.
    return MessageLabel->text();
}
