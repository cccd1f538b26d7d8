#pragma once

// The timeline under the floor: a slider over the run's time so far, the
// moment shown and the end ("12.3 秒 / 40.0 秒"), and 从这里继续. The window
// moves it along with the live run (Show); a pupil who drags it, clicks it
// or steps it with the keys asks for that moment (Moved).

#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;

// "12.3 秒 / 40.0 秒": the moment shown and the end, to a tenth of a second.
QString SimTimelineText(qint64 shownMs, qint64 endMs);

class TSimTimelineBar : public QWidget {
    Q_OBJECT

public:
    explicit TSimTimelineBar(QWidget* parent = nullptr);

    // The run covers startMs to endMs; shownMs is the moment shown, a past
    // one when `past` (then 从这里继续 can be pressed).
    void Show(qint64 shownMs, qint64 startMs, qint64 endMs, bool past);

    QSlider* Slider = nullptr;
    QLabel* TimeLabel = nullptr;
    QPushButton* ContinueButton = nullptr;

signals:
    // The pupil moved the slider to this moment.
    void Moved(qint64 ms);
    void ContinueClicked();
};
