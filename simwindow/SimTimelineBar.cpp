/*
 * Builds the timeline row and keeps it in step with the run through Show. The slider's own changes
 * are re-emitted as Moved and the button's clicks as ContinueClicked. Show blocks the slider's
 * signals while it sets range and value, so only the pupil's moves reach Moved.
 */
#include "simwindow/SimTimelineBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Integer division by 100 drops the hundredths before the tenths are formed, so 12399 ms gives 123
// and then "12.3". A negative moment reads "0.0".
QString Seconds(qint64 ms) {
    // Rounded down, so the moment shown never reads later than the end.
    return QString::number(double(std::max<qint64>(ms, 0) / 100) / 10.0, 'f', 1);
}

} // namespace

QString SimTimelineText(qint64 shownMs, qint64 endMs) {
    return u"%1 秒 / %2 秒"_s.arg(Seconds(shownMs), Seconds(endMs));
}

TSimTimelineBar::TSimTimelineBar(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(u"时间轴"_s, this);
    Slider = new QSlider(Qt::Horizontal, this);
    Slider->setObjectName(u"Timeline"_s);
    Slider->setRange(0, 0);
    Slider->setSingleStep(100);
    Slider->setPageStep(1000);
    Slider->setToolTip(u"拖动查看运行中任一时刻的机器人、轨迹、灯、舵机和变量；"
                       u"拖到最右回到现在。点地面上的轨迹也能跳到机器人经过那里的时刻"_s);
    TimeLabel = new QLabel(this);
    // The label is wide enough for four-digit seconds on both sides, so it does not resize as the
    // run lengthens.
    TimeLabel->setMinimumWidth(TimeLabel->fontMetrics().horizontalAdvance(u"0000.0 秒 / 0000.0 秒"_s));
    TimeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ContinueButton = new QPushButton(u"从这里继续"_s, this);
    ContinueButton->setToolTip(u"从时间轴上的这一刻接着运行；这一刻之后的部分不再保留"_s);
    ContinueButton->setEnabled(false);
    row->addWidget(caption);
    row->addWidget(Slider, 1);
    row->addWidget(TimeLabel);
    row->addWidget(ContinueButton);
    connect(Slider, &QSlider::valueChanged, this, [this](int value) { emit Moved(value); });
    connect(ContinueButton, &QPushButton::clicked, this, [this] { emit ContinueClicked(); });
    Show(0, 0, 0, false);
}

void TSimTimelineBar::Show(qint64 shownMs, qint64 startMs, qint64 endMs, bool past) {
    // Slider positions are ints. The end is clamped to 0..INT_MAX, the start to 0..end and the
    // shown moment to start..end, so an end below the start collapses the range onto the end.
    constexpr qint64 most = std::numeric_limits<int>::max();
    const int end = int(std::clamp<qint64>(endMs, 0, most));
    const int start = int(std::clamp<qint64>(startMs, 0, end));
    const int shown = int(std::clamp<qint64>(shownMs, start, end));
    {
        const QSignalBlocker blocker(Slider);
        if (Slider->minimum() != start || Slider->maximum() != end)
            Slider->setRange(start, end);
        if (Slider->value() != shown)
            Slider->setValue(shown);
    }
    // The label takes the unclamped times, so it can read differently from where the slider sits.
    const QString text = SimTimelineText(shownMs, endMs);
    if (TimeLabel->text() != text)
        TimeLabel->setText(text);
    ContinueButton->setEnabled(past);
}
