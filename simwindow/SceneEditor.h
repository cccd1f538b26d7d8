#pragma once

// The floor's editing mode: a copy of the scene, changed by the mouse on the
// floor and by the edit bar, every change a step on an undo stack (Ctrl+Z,
// Ctrl+Y). Tools: select (click an item to select it, drag to move it,
// Delete to remove it), walls and tape lines (click their points, a
// double-click, Enter or the right button ends one, Esc drops it), zones
// (drag a rectangle, then name and colour are asked) and lights (a click).
// The floor's picture is a photo or scan of the classroom mat, at a size in
// mm. The robot's start is moved and turned on the floor (TSimFloor) and
// comes here as an edit.
//
// Every finished edit, an undo and a redo give the new scene through
// SceneEdited. An edit that would put a wall over the robot's start is
// refused (Refused says why) and changes nothing.

#include "sim/SimScene.h"

#include <QObject>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QDoubleSpinBox;
class QKeyEvent;
class QLabel;
class QPainter;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTransform;
class QUndoStack;

// An item of the scene: its kind and its place in the scene's list.
struct TSceneItem {
    enum class TKind { None, Line, Wall, Zone, Light };
    TKind Kind = TKind::None;
    std::size_t Index = 0;
    bool operator==(const TSceneItem&) const = default;
};

class TSceneEditor : public QObject {
    Q_OBJECT

public:
    enum class TTool { Select, Wall, Line, Zone, Light };

    // A zone's name and colour (none: sensors do not see it), as asked.
    struct TZoneLook {
        QString Name;
        std::optional<TSceneColour> Colour;
    };

    explicit TSceneEditor(QObject* parent = nullptr);
    ~TSceneEditor() override;

    // Edits a copy of this scene from now on; the undo steps are forgotten.
    void Begin(const TScene& scene);
    const TScene& Scene() const { return SceneValue; }
    // Changes with every change of the scene.
    std::uint64_t Version() const { return VersionValue; }
    QUndoStack* UndoStack() const { return Undo; }

    TTool Tool() const { return ToolValue; }
    void SetTool(TTool tool);

    // What the next wall, line, zone and light are made with.
    double WallThicknessMm = 10;
    double LineWidthMm = 25;
    TSceneColour LineColour{0, 0, 0};
    double LightIntensity = 1000;
    // These for the next item, and for the selected one of its kind (an
    // undo step; typing a figure is one step).
    void SetWallThickness(double mm);
    void SetLineWidth(double mm);
    void SetLineColour(TSceneColour colour);
    // Asks a zone's name and colour, starting from `initial`; nothing keeps
    // the zone as it was (a new one is dropped). A dialog by default.
    std::function<std::optional<TZoneLook>(QWidget* parent, const TZoneLook& initial)> AskZone;
    // The parent of the dialogs.
    QWidget* DialogParent = nullptr;

    // The mouse on the floor, in mm; `toleranceMm` is how near an item a
    // click must be to hit it. False when the editor leaves the event to the
    // floor (a press on the robot with the select tool).
    bool Press(const QPointF& mm, Qt::MouseButton button, double toleranceMm, bool onRobot);
    void Move(const QPointF& mm);
    void Release(const QPointF& mm);
    // Ends a wall or line; with the select tool, asks the name and colour
    // of the zone there again.
    void DoubleClick(const QPointF& mm, double toleranceMm);
    // Delete, Esc, Enter; false for other keys.
    bool Key(QKeyEvent* event);

    // The selected item, if any.
    TSceneItem Selected() const { return Selection; }
    void Select(TSceneItem item);
    // The item a click at this point hits, the topmost first.
    TSceneItem ItemAt(const QPointF& mm, double toleranceMm) const;
    void DeleteSelected();

    // The robot's start, as the floor moved it. False (nothing changed)
    // where it overlaps a wall.
    bool MoveRobot(TScenePoint atMm, double headingDeg);
    // The floor's picture: a photo or scan of the mat, shown over `rectMm`
    // (the floor's rectangle follows it); from a file, as wide as the floor
    // round its centre. False, with the reason in
    // Refused, for an image that cannot be read or is larger than
    // ScenePictureMaxSide a side.
    bool SetPicture(const QString& path);
    bool SetPictureImage(const QImage& image, const std::string& path, const TSceneRect& rectMm);
    // The picture's width in mm, round its centre; its height follows the
    // picture's shape.
    void SetPictureWidth(double widthMm);
    void RemovePicture();

    // What is being drawn (points clicked so far, a zone's rectangle, an
    // item being moved) and the selection, over the scene.
    void Paint(QPainter& painter, const QTransform& mmToPixels) const;
    // A line of what to do now with this tool, for the bar.
    QString Hint() const;

signals:
    void SceneEdited(const TScene& scene);
    // An edit was refused; the message says why (Chinese).
    void Refused(const QString& message);
    // The tool, the points drawn or the selection changed: the floor repaints.
    void Changed();

private:
    friend class TSceneEditCommand;
    // One undo step from the scene now to `after`; false when refused.
    bool Commit(TScene after, const QString& text, int mergeId = -1);
    void Apply(const TScene& scene);
    void FinishPolyline();
    bool SetPictureData(TSceneImage picture, const std::string& path, const TSceneRect& rectMm);
    void Cancel();
    TScene Moved(TSceneItem item, QPointF byMm) const;

    TScene SceneValue;
    std::uint64_t VersionValue = 0;
    QUndoStack* Undo = nullptr;
    TTool ToolValue = TTool::Select;
    TSceneItem Selection;
    std::vector<QPointF> Drawing; // the points of a wall or line clicked so far
    std::optional<QPointF> Cursor;
    std::optional<QPointF> DragFrom; // a zone's corner or the grip of a move
    std::optional<QRectF> AskedZone;  // shown while its name is asked
    bool MovingItem = false;
    double MoveSlopMm = 0; // a move shorter than this is a click
};

// The editor's bar: the tools, the wall's thickness, the line's width and
// colour, the floor's picture and its width, delete, undo and redo, and a
// line of what to do. A widget of its own, for the window to place.
class TSceneEditBar : public QWidget {
    Q_OBJECT

public:
    explicit TSceneEditBar(TSceneEditor* editor, QWidget* parent = nullptr);

    QToolButton* ToolButton(TSceneEditor::TTool tool) const;
    QDoubleSpinBox* ThicknessBox = nullptr;
    QDoubleSpinBox* WidthBox = nullptr;
    QPushButton* ColourButton = nullptr;
    QPushButton* PictureButton = nullptr;
    QDoubleSpinBox* PictureWidthBox = nullptr;
    QPushButton* RemovePictureButton = nullptr;
    QToolButton* DeleteButton = nullptr;
    QToolButton* UndoButton = nullptr;
    QToolButton* RedoButton = nullptr;
    QLabel* HintLabel = nullptr;

    // Brings the boxes up to date with the editor's scene.
    void ShowScene();

private:
    void ShowColour();
    // The tool, the hint, and the figures of the selected item or the next.
    void ShowTools();
    TSceneEditor* Editor;
    QButtonGroup* Tools = nullptr;
};
