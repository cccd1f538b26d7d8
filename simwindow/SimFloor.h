#pragma once

// The floor of the preview: the scene (floor colour and picture, zones,
// tape lines, walls, lights; see ScenePainter.h), a grid in centimetres, the
// robot's trail, the robot itself (body, wheels, an arrow for its heading
// and, in a scene, its sensors with what they read) and, while it says a
// phrase, a speech bubble beside it. x runs to the right and y up, as in the
// simulator. The view takes in the scene's floor, the start, the trail and
// the robot and only ever grows during a run, so the picture does not jump
// about; Reset brings it back to the floor (a square metre around the start
// without a scene).
//
// At a past moment of the run (TSimRun::SeekTo) the robot stands where it
// was then, the trail up to then is drawn over the whole trail made faint,
// and a click on the trail tells when the robot was there.
//
// A bump (the run's count of bumps rising) flashes a ring round the robot.
// In a scene the robot can be dragged to a new start and turned with the
// wheel while the run is at its start or the scene is being edited; a place
// where its body would overlap a wall is refused, the drag keeping the last
// good one. While a scene editor is set the floor shows its scene and hands
// it the mouse and the keys (SceneEditor.h).

#include "sim/SimScene.h"
#include "simwindow/ScenePainter.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTransform>
#include <QWidget>

#include <memory>
#include <optional>

class TSceneEditor;
class TSimWorld;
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

    // The scene shown: the editor's while one is set, else the run's; null
    // without a scene.
    const TScene* Scene() const;
    // Edits this editor's scene from now on; null goes back to the run.
    void SetEditor(TSceneEditor* editor);
    TSceneEditor* Editor() const { return EditorValue; }

    // mm to the widget's pixels and back.
    QTransform MmToPixels() const;
    QPointF ToMm(const QPointF& pixel) const;
    QPointF ToScreen(double xMm, double yMm) const;

    // The robot can be moved to a new start now (a scene, and the run at its
    // start or an editor set).
    bool CanMoveStart() const;
    // A bump is being flashed.
    bool Flashing() const;
    // Bumps flashed since the run was set: one for each rise of the run's
    // count of bumps.
    std::uint64_t Flashes() const { return FlashCount; }
    // How long a bump's flash lasts.
    static constexpr int FlashMs = 350;

    QSize sizeHint() const override { return {480, 420}; }
    QSize minimumSizeHint() const override { return {200, 180}; }

signals:
    // The robot was dragged or turned to a new start, outside the editor
    // (the editor takes it as an edit).
    void StartMoved(TScenePoint atMm, double headingDeg);
    // The trail was clicked where the robot was at `ms` (its nearest point
    // within a few pixels).
    void TrailClicked(qint64 ms);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double Scale() const; // pixels per mm
    void Include(double xMm, double yMm);
    // The scene's robot drawn this many times its size, so it can be seen.
    double RobotMagnify(const TScene& scene) const;
    // Where the robot is drawn: its start while editing or dragging, else
    // the run's pose.
    TSimPose RobotPose(const TScene& scene) const;
    bool OnRobot(const QPointF& pixel) const;
    // A start for the robot; false (and nothing moved) where it would
    // overlap a wall.
    bool TryStart(TScenePoint atMm, double headingDeg);
    void DrawGrid(QPainter& painter, bool overScene);
    void DrawSceneLayer(const TScene& scene);
    void DrawPlainRobot(QPainter& painter, const TSimPose& pose);

    // The scene under the trail, drawn again only when the scene, the view
    // or the size changes.
    QImage SceneLayer;
    const TScene* LayerScene = nullptr;
    // The run's world drawn into the layer, held so that another world is
    // never taken for it.
    std::shared_ptr<const TSimWorld> LayerWorld;
    // The run's world the view was last reset for.
    std::shared_ptr<const TSimWorld> ViewWorld;
    std::uint64_t LayerSceneVersion = 0;
    QRectF LayerSceneView;
    TScenePictureCache Pictures;

    TSceneEditor* EditorValue = nullptr;
    // The robot being dragged: the start it is shown at.
    std::optional<TSimPose> Dragging;
    QPointF DragGrip; // the grip's offset from the robot's centre, in mm
    std::uint64_t BumpsSeen = 0;
    std::uint64_t FlashCount = 0;
    QElapsedTimer FlashClock;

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
