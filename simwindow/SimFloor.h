#pragma once

// The floor of the preview: a grid in centimetres, the robot's trail, the
// robot itself (body, wheels and an arrow for its heading) and, while it
// says a phrase, a speech bubble beside it. x runs to the right and y up, as
// in the simulator. The view takes in the start, the trail and the robot and
// only ever grows during a run, so the picture does not jump about; Reset
// brings it back to a square metre around the start.

#include <QImage>
#include <QWidget>

#include <optional>

class TSimRun;

class TSimFloor : public QWidget {
    Q_OBJECT

public:
    explicit TSimFloor(QWidget* parent = nullptr);

    // The run shown; may be null. It must outlive the floor or be replaced.
    void SetRun(const TSimRun* run);
    // The phrase in the speech bubble; none hides the bubble.
    void SetSpeech(const std::optional<QString>& text);
    // Takes in what the run has drawn since; call before repainting.
    void FollowRun();
    // Back to the view around the start.
    void ResetView();

    // The part of the floor in view, in mm: the smallest x and y and the
    // largest.
    QRectF ViewMm() const { return View; }
    // Grid spacing now used, in cm.
    int GridStepCm() const;

    QSize sizeHint() const override { return {480, 420}; }
    QSize minimumSizeHint() const override { return {200, 180}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double Scale() const; // pixels per mm
    QPointF ToScreen(double xMm, double yMm) const;
    void Include(double xMm, double yMm);

    // The trail drawn so far, kept between frames: a frame draws only the
    // points added since, and the whole trail is drawn again only when the
    // view, the size or the trail's version changes.
    void DrawTrail();
    QImage TrailLayer;
    QRectF LayerView;
    std::uint64_t LayerVersion = 0;
    std::size_t LayerPoints = 0; // trail points drawn into the layer
    QPointF LayerLast;           // where the layer's line ends, on screen

    const TSimRun* Run = nullptr;
    std::optional<QString> Speech;
    QRectF View;
    std::size_t TrailSeen = 0;
};
