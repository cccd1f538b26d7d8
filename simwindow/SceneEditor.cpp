/*
 * Edits a scene made of floor picture, walls, lines, zones, lights and robot start, from mouse
 * presses, moves, releases, double-clicks and keys given in millimetres. Each edit builds a whole
 * new copy of the scene and passes it to Commit. Commit pushes an undo command holding the scenes
 * before and after; the stack's redo and undo call Apply, which swaps the scene in and emits
 * SceneEdited and Changed. Points being drawn, the drag start, the cursor and the zone being named
 * are kept beside the scene, and only Paint's overlay reads them. Begin must be called with each
 * new scene because it clears the undo stack. TSceneEditBar turns its buttons, spin boxes and undo
 * actions into editor calls and refreshes itself from the Changed and SceneEdited signals.
 */
#include "simwindow/SceneEditor.h"

#include "simwindow/SceneFile.h"
#include "simwindow/ScenePainter.h"

#include <QAction>
#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Undo steps that run together: the turns of the wheel and the picture's
// width as it is typed each make one step.
enum TMergeId { MergeRobot = 1, MergePictureWidth = 2 };
// A figure of one item typed in the bar: one step per item and kind.
int ItemMergeId(const TSceneItem& item) {
    // Kind and index go in separate bit fields, so every item gets its own ID, clear of MergeRobot
    // and MergePictureWidth. A kind of value 2 with index 5 gives 0x1000000 + 0x200000 + 5. The
    // modulo keeps a large index from spilling into the kind field.
    return 0x1000000 + int(item.Kind) * 0x100000 + int(item.Index % 0x100000);
}

// A zone smaller than this either way is a click, not a rectangle.
constexpr double MinZoneMm = 1;

// The projection t is clamped to the segment, and a zero-length segment measures from a. For
// a=(0,0), b=(10,0) and p=(15,3), t is 1.5, clamped to 1, so the distance is hypot(5,3), about
// 5.83.
double DistanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b) {
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    double t = len2 > 0 ? QPointF::dotProduct(p - a, ab) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF q = a + ab * t;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

// The last point is paired with itself, so a single-point polyline is measured as a point. An
// empty one gives infinity and is never hit.
double DistanceToPolyline(const QPointF& p, const std::vector<TScenePoint>& points) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QPointF a(points[i].X, points[i].Y);
        const QPointF b = i + 1 < points.size() ? QPointF(points[i + 1].X, points[i + 1].Y) : a;
        best = std::min(best, DistanceToSegment(p, a, b));
    }
    return best;
}

// Only repeats of the point just before are dropped: (1,1), (1,1), (4,2) becomes (1,1), (4,2). A
// press and a double-click at the same spot therefore give one corner.
std::vector<TScenePoint> ScenePoints(const std::vector<QPointF>& points) {
    std::vector<TScenePoint> out;
    for (const QPointF& p : points) {
        if (out.empty() || out.back().X != p.x() || out.back().Y != p.y())
            out.push_back({p.x(), p.y()});
    }
    return out;
}

void Shift(std::vector<TScenePoint>& points, QPointF by) {
    for (TScenePoint& p : points) {
        p.X += by.x();
        p.Y += by.y();
    }
}

// Colours offered for a zone; the first is none.
struct TNamedColour {
    QString Name;
    std::optional<TSceneColour> Colour;
};
// Entry 0 has no colour. Release offers entry 1 as a new zone's default.
const std::vector<TNamedColour>& ZoneColours() {
    static const std::vector<TNamedColour> colours{
        {u"无颜色（传感器看不见）"_s, std::nullopt},
        {u"浅绿"_s, TSceneColour{0xC0, 0xFF, 0xC0}},
        {u"浅红"_s, TSceneColour{0xFF, 0xC0, 0xC0}},
        {u"浅蓝"_s, TSceneColour{0xC0, 0xD8, 0xFF}},
        {u"浅黄"_s, TSceneColour{0xFF, 0xF0, 0xA0}},
        {u"灰"_s, TSceneColour{0x80, 0x80, 0x80}},
        {u"黑"_s, TSceneColour{0x00, 0x00, 0x00}},
        {u"白"_s, TSceneColour{0xFF, 0xFF, 0xFF}},
    };
    return colours;
}

std::optional<TSceneEditor::TZoneLook> AskZoneDialog(QWidget* parent,
                                                     const TSceneEditor::TZoneLook& initial) {
    QDialog dialog(parent);
    dialog.setWindowTitle(u"区域"_s);
    auto* form = new QFormLayout(&dialog);
    auto* name = new QLineEdit(initial.Name, &dialog);
    name->selectAll();
    auto* colour = new QComboBox(&dialog);
    int current = -1;
    // Finds the entry equal to the zone's colour. No colour matches entry 0, so the code below
    // only dereferences a colour that exists.
    for (const TNamedColour& c : ZoneColours()) {
        if (c.Colour == initial.Colour)
            current = colour->count();
        colour->addItem(c.Name);
    }
    // A colour of its own (from a file) is offered as it is.
    if (current < 0) {
        current = colour->count();
        colour->addItem(SceneQColor(*initial.Colour).name(QColor::HexRgb).toUpper());
    }
    colour->setCurrentIndex(current);
    form->addRow(u"名称"_s, name);
    form->addRow(u"颜色"_s, colour);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(u"确定"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"取消"_s);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // Cancel gives nullopt, and the callers then change nothing.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const auto chosen = std::size_t(colour->currentIndex());
    return TSceneEditor::TZoneLook{name->text().trimmed(), chosen < ZoneColours().size()
                                                               ? ZoneColours()[chosen].Colour
                                                               : initial.Colour};
}

} // namespace

// One step: the scene before and after an edit.
class TSceneEditCommand : public QUndoCommand {
public:
    // Each step holds two whole scenes, so undo and redo need no record of what kind of edit it
    // was.
    TSceneEditCommand(TSceneEditor* editor, TScene before, TScene after, const QString& text, int mergeId)
        : QUndoCommand(text), Editor(editor), Before(std::move(before)), After(std::move(after)),
          MergeId(mergeId) {}
    void undo() override { Editor->Apply(Before); }
    void redo() override { Editor->Apply(After); }
    int id() const override { return MergeId; }
    // QUndoStack offers to merge a new step with the top step when both have the same id. A
    // negative id never merges. A merge keeps this step's Before and takes the newer After, so one
    // undo goes back to before the whole series.
    bool mergeWith(const QUndoCommand* other) override {
        if (MergeId < 0 || other->id() != MergeId)
            return false;
        After = static_cast<const TSceneEditCommand*>(other)->After;
        return true;
    }

private:
    TSceneEditor* Editor;
    TScene Before;
    TScene After;
    int MergeId;
};

TSceneEditor::TSceneEditor(QObject* parent) : QObject(parent), Undo(new QUndoStack(this)) {
    // A replaceable zone prompt. When it is empty, Release and DoubleClick create or rename no
    // zone.
    AskZone = AskZoneDialog;
}

TSceneEditor::~TSceneEditor() = default;

void TSceneEditor::Begin(const TScene& scene) {
    // Clearing the stack runs no undo; the scene is set afterwards.
    Undo->clear();
    // Points being drawn and a drag in progress belong to the old scene and are dropped.
    Cancel();
    Selection = {};
    SceneValue = scene;
    ++VersionValue;
    // Only Changed is emitted here, not SceneEdited.
    emit Changed();
}

void TSceneEditor::SetTool(TTool tool) {
    // Picking the active tool again keeps any drawing in progress.
    if (tool == ToolValue)
        return;
    Cancel();
    ToolValue = tool;
    // The selection survives only a switch to Select.
    if (tool != TTool::Select)
        Selection = {};
    emit Changed();
}

void TSceneEditor::Apply(const TScene& scene) {
    SceneValue = scene;
    ++VersionValue;
    // A selection the step took away goes with it.
    const auto count = [this](TSceneItem::TKind kind) -> std::size_t {
        switch (kind) {
        case TSceneItem::TKind::Line: return SceneValue.Lines.size();
        case TSceneItem::TKind::Wall: return SceneValue.Walls.size();
        case TSceneItem::TKind::Zone: return SceneValue.Zones.size();
        case TSceneItem::TKind::Light: return SceneValue.Lights.size();
        case TSceneItem::TKind::None: break;
        }
        return 0;
    };
    // When undo removes the selected item, the selection goes too. With three lights and the third
    // selected, an undo back to two lights leaves index 2 out of range, so the selection is
    // cleared.
    if (Selection.Kind != TSceneItem::TKind::None && Selection.Index >= count(Selection.Kind))
        Selection = {};
    emit SceneEdited(SceneValue);
    emit Changed();
}

bool TSceneEditor::Commit(TScene after, const QString& text, int mergeId) {
    // An unchanged scene reports success without pushing an empty undo step.
    if (after == SceneValue)
        return true;
    // Refused only when this edit would put a wall over the robot's start. A scene that already
    // overlaps can still be edited.
    if (RobotStartOverlapsWall(after) && !RobotStartOverlapsWall(SceneValue)) {
        emit Refused(u"%1：机器人的起点会和墙重叠，没有改。"_s.arg(text));
        return false;
    }
    // push calls the command's redo at once, which runs Apply with the new scene.
    Undo->push(new TSceneEditCommand(this, SceneValue, std::move(after), text, mergeId));
    return true;
}

void TSceneEditor::Cancel() {
    // Changed is emitted only if there was something to clear. AskedZone is left alone.
    const bool had = !Drawing.empty() || DragFrom;
    Drawing.clear();
    DragFrom.reset();
    MovingItem = false;
    if (had)
        emit Changed();
}

bool TSceneEditor::Press(const QPointF& mm, Qt::MouseButton button, double toleranceMm, bool onRobot) {
    Cursor = mm;
    switch (ToolValue) {
    case TTool::Select:
        // The return is false only for a left press on the robot under the Select tool, after
        // clearing the selection. Every other case returns true.
        if (button != Qt::LeftButton)
            return true;
        if (onRobot) {
            Select({});
            return false;
        }
        Select(ItemAt(mm, toleranceMm));
        // Movement up to a third of the hit tolerance counts as a click, so a tolerance of 3 mm
        // gives 1 mm of slop.
        MoveSlopMm = toleranceMm / 3;
        if (Selection.Kind != TSceneItem::TKind::None) {
            DragFrom = mm;
            MovingItem = true;
        }
        return true;
    case TTool::Wall:
    case TTool::Line:
        // The right button ends the wall or line. The left button adds a corner and repaints so
        // the overlay shows it.
        if (button == Qt::RightButton) {
            FinishPolyline();
        } else if (button == Qt::LeftButton) {
            Drawing.push_back(mm);
            emit Changed();
        }
        return true;
    case TTool::Zone:
        if (button == Qt::LeftButton)
            DragFrom = mm;
        return true;
    case TTool::Light:
        // A light is placed at once with the current LightIntensity, with no drag or dialog.
        if (button == Qt::LeftButton) {
            TScene after = SceneValue;
            after.Lights.push_back({{mm.x(), mm.y()}, LightIntensity});
            Commit(std::move(after), u"添加灯"_s);
        }
        return true;
    }
    return true;
}

void TSceneEditor::Move(const QPointF& mm) {
    Cursor = mm;
    // Changed is emitted only when there is an overlay that follows the mouse.
    if (!Drawing.empty() || DragFrom)
        emit Changed();
}

void TSceneEditor::Release(const QPointF& mm) {
    Cursor = mm;
    if (!DragFrom)
        return;
    const QPointF from = *DragFrom;
    // The drag ends before any commit or dialog, so Paint no longer draws the old drag.
    DragFrom.reset();
    if (ToolValue == TTool::Select && MovingItem) {
        MovingItem = false;
        // A click that shook by a pixel or two selects without moving.
        const QPointF by = mm - from;
        if (std::hypot(by.x(), by.y()) > MoveSlopMm)
            Commit(Moved(Selection, by), u"移动"_s);
        emit Changed();
        return;
    }
    if (ToolValue == TTool::Zone) {
        // normalized makes the rectangle the same whichever way it was dragged.
        const QRectF box = QRectF(from, mm).normalized();
        emit Changed();
        if (box.width() < MinZoneMm || box.height() < MinZoneMm || !AskZone)
            return;
        // AskedZone keeps the rectangle painted while the modal prompt is open. It is cleared
        // again as soon as the prompt returns.
        AskedZone = box;
        emit Changed();
        const std::optional<TZoneLook> look = AskZone(
            DialogParent, {u"区域%1"_s.arg(SceneValue.Zones.size() + 1), ZoneColours()[1].Colour});
        AskedZone.reset();
        emit Changed();
        if (!look)
            return;
        TScene after = SceneValue;
        // After normalized(), top() is the smaller y, stored with the width and height.
        after.Zones.push_back({look->Name.toStdString(),
                               {box.left(), box.top(), box.width(), box.height()},
                               look->Colour});
        Commit(std::move(after), u"添加区域"_s);
    }
}

void TSceneEditor::DoubleClick(const QPointF& mm, double toleranceMm) {
    Cursor = mm;
    // The double-click's point ends the drawing. Whether a press came
    // before it with the same point or not, the point is taken once.
    if (ToolValue == TTool::Wall || ToolValue == TTool::Line) {
        Drawing.push_back(mm);
        FinishPolyline();
        return;
    }
    if (ToolValue != TTool::Select)
        return;
    // A double-click on a zone under Select opens the prompt with its current name and colour.
    Select(ItemAt(mm, toleranceMm));
    if (Selection.Kind != TSceneItem::TKind::Zone || !AskZone)
        return;
    const std::size_t index = Selection.Index;
    const TSceneZone& zone = SceneValue.Zones[index];
    const std::optional<TZoneLook> look =
        AskZone(DialogParent, {QString::fromStdString(zone.Name), zone.Colour});
    // The index is checked against the zone count again before the scene is changed.
    if (!look || index >= SceneValue.Zones.size())
        return;
    TScene after = SceneValue;
    after.Zones[index].Name = look->Name.toStdString();
    after.Zones[index].Colour = look->Colour;
    Commit(std::move(after), u"改区域"_s);
}

bool TSceneEditor::Key(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // Delete and Backspace are handled only when something is selected, so the key otherwise
        // passes on to the caller.
        if (Selection.Kind == TSceneItem::TKind::None)
            return false;
        DeleteSelected();
        return true;
    case Qt::Key_Escape:
        // Escape is handled only when there is something to drop: points, a drag or a selection.
        if (Drawing.empty() && !DragFrom && Selection.Kind == TSceneItem::TKind::None)
            return false;
        Cancel();
        Select({});
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (Drawing.empty())
            return false;
        FinishPolyline();
        return true;
    default:
        return false;
    }
}

void TSceneEditor::FinishPolyline() {
    std::vector<TScenePoint> points = ScenePoints(Drawing);
    // The points are dropped even when there are too few. One click plus a double-click at the
    // same spot draws nothing.
    Drawing.clear();
    emit Changed();
    if (points.size() < 2)
        return;
    TScene after = SceneValue;
    if (ToolValue == TTool::Wall) {
        after.Walls.push_back({std::move(points), WallThicknessMm});
        Commit(std::move(after), u"画墙"_s);
    } else {
        after.Lines.push_back({std::move(points), LineWidthMm, LineColour});
        Commit(std::move(after), u"画线"_s);
    }
}

void TSceneEditor::SetWallThickness(double mm) {
    // The value always becomes the default for the next wall. A selected wall is changed too, and
    // its repeated changes merge into one undo step. !(mm > 0) also rejects NaN.
    WallThicknessMm = mm;
    if (Selection.Kind != TSceneItem::TKind::Wall || !(mm > 0))
        return;
    TScene after = SceneValue;
    after.Walls[Selection.Index].ThicknessMm = mm;
    Commit(std::move(after), u"墙厚"_s, ItemMergeId(Selection));
}

void TSceneEditor::SetLineWidth(double mm) {
    LineWidthMm = mm;
    if (Selection.Kind != TSceneItem::TKind::Line || !(mm > 0))
        return;
    TScene after = SceneValue;
    after.Lines[Selection.Index].WidthMm = mm;
    Commit(std::move(after), u"线宽"_s, ItemMergeId(Selection));
}

void TSceneEditor::SetLineColour(TSceneColour colour) {
    LineColour = colour;
    // With no line selected only the default changes, and Changed lets the bar repaint its swatch.
    if (Selection.Kind != TSceneItem::TKind::Line) {
        emit Changed();
        return;
    }
    TScene after = SceneValue;
    after.Lines[Selection.Index].Colour = colour;
    Commit(std::move(after), u"线色"_s);
}

void TSceneEditor::Select(TSceneItem item) {
    // Selecting the same item again sends no signal.
    if (item == Selection)
        return;
    Selection = item;
    // The bar shows the selected wall's or line's figures, and the next one
    // drawn is like it.
    if (item.Kind == TSceneItem::TKind::Wall) {
        WallThicknessMm = SceneValue.Walls[item.Index].ThicknessMm;
    } else if (item.Kind == TSceneItem::TKind::Line) {
        LineWidthMm = SceneValue.Lines[item.Index].WidthMm;
        LineColour = SceneValue.Lines[item.Index].Colour;
    }
    emit Changed();
}

TSceneItem TSceneEditor::ItemAt(const QPointF& mm, double toleranceMm) const {
    using K = TSceneItem::TKind;
    const TScene& s = SceneValue;
    // The topmost first: lights, walls, lines, zones, each the last first.
    for (std::size_t i = s.Lights.size(); i-- > 0;) {
        const QPointF at(s.Lights[i].AtMm.X, s.Lights[i].AtMm.Y);
        if (std::hypot(mm.x() - at.x(), mm.y() - at.y()) <= 2 * toleranceMm)
            return {K::Light, i};
    }
    for (std::size_t i = s.Walls.size(); i-- > 0;) {
        // With a 20 mm thick wall and 3 mm tolerance, any point within 13 mm of its centre line
        // hits it.
        if (DistanceToPolyline(mm, s.Walls[i].PointsMm) <= s.Walls[i].ThicknessMm / 2 + toleranceMm)
            return {K::Wall, i};
    }
    for (std::size_t i = s.Lines.size(); i-- > 0;) {
        if (DistanceToPolyline(mm, s.Lines[i].PointsMm) <= s.Lines[i].WidthMm / 2 + toleranceMm)
            return {K::Line, i};
    }
    for (std::size_t i = s.Zones.size(); i-- > 0;) {
        const TSceneRect& r = s.Zones[i].RectMm;
        // A zone is hit inside its rectangle grown by the tolerance on every side.
        if (QRectF(r.Left, r.Bottom, r.Width, r.Height)
                .adjusted(-toleranceMm, -toleranceMm, toleranceMm, toleranceMm)
                .contains(mm))
            return {K::Zone, i};
    }
    return {};
}

// Returns a copy with one item shifted and the scene itself untouched, so Paint can preview a move
// and Release can commit it.
TScene TSceneEditor::Moved(TSceneItem item, QPointF by) const {
    TScene after = SceneValue;
    switch (item.Kind) {
    case TSceneItem::TKind::Line:
        Shift(after.Lines[item.Index].PointsMm, by);
        break;
    case TSceneItem::TKind::Wall:
        Shift(after.Walls[item.Index].PointsMm, by);
        break;
    case TSceneItem::TKind::Zone:
        after.Zones[item.Index].RectMm.Left += by.x();
        after.Zones[item.Index].RectMm.Bottom += by.y();
        break;
    case TSceneItem::TKind::Light:
        after.Lights[item.Index].AtMm.X += by.x();
        after.Lights[item.Index].AtMm.Y += by.y();
        break;
    case TSceneItem::TKind::None:
        break;
    }
    return after;
}

void TSceneEditor::DeleteSelected() {
    if (Selection.Kind == TSceneItem::TKind::None)
        return;
    TScene after = SceneValue;
    // Erases by the selected index from the list of the selected kind.
    const auto at = [&](auto& list) { list.erase(list.begin() + std::ptrdiff_t(Selection.Index)); };
    switch (Selection.Kind) {
    case TSceneItem::TKind::Line: at(after.Lines); break;
    case TSceneItem::TKind::Wall: at(after.Walls); break;
    case TSceneItem::TKind::Zone: at(after.Zones); break;
    case TSceneItem::TKind::Light: at(after.Lights); break;
    case TSceneItem::TKind::None: break;
    }
    // The selection is cleared before the commit, and Changed is sent whatever Commit returns, so
    // the bar's delete button turns off either way.
    Selection = {};
    Commit(std::move(after), u"删除"_s);
    emit Changed();
}

bool TSceneEditor::MoveRobot(TScenePoint atMm, double headingDeg) {
    TScene after = SceneValue;
    after.Robot.AtMm = atMm;
    after.Robot.HeadingDeg = headingDeg;
    // Unlike Commit, this refuses any overlap, even in a scene that already had one.
    if (RobotStartOverlapsWall(after)) {
        emit Refused(u"机器人的起点不能和墙重叠。"_s);
        return false;
    }
    // Only heading changes at the same spot, as from wheel turns, share MergeRobot and merge into
    // one step. A new position gets -1 and is a step of its own.
    return Commit(std::move(after), u"移动机器人"_s,
                  atMm == SceneValue.Robot.AtMm ? MergeRobot : -1);
}

bool TSceneEditor::SetPicture(const QString& path) {
    // Read as a scene file's picture is read, so the scene saved and opened
    // again shows the same pixels.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    TSceneImage picture;
    std::string reason;
    if (!QtScenePictureReader()(absolute.toStdString(), picture, reason)) {
        emit Refused(u"地面图片 %1：%2"_s.arg(QFileInfo(path).fileName(), QString::fromStdString(reason)));
        return false;
    }
    // As wide as the floor (or the picture before), as tall as its shape
    // makes it, round the floor's centre.
    const TSceneRect& floor = SceneValue.Floor.RectMm;
    // The width is the current picture's width if there is one, otherwise the floor's, and the
    // height follows the picture's aspect ratio. For a 2000×1000 mm floor at (0,0) and a 4000×2000
    // px picture, the width is 2000 and the height 1000. Centred on (1000,500), that gives the
    // rect (0,0,2000,1000).
    const double widthMm = SceneValue.Floor.ImageRectMm ? SceneValue.Floor.ImageRectMm->Width : floor.Width;
    const double heightMm = widthMm * double(picture.Height) / double(picture.Width);
    const TSceneRect rect{floor.Left + floor.Width / 2 - widthMm / 2,
                          floor.Bottom + floor.Height / 2 - heightMm / 2, widthMm, heightMm};
    return SetPictureData(std::move(picture), absolute.toStdString(), rect);
}

bool TSceneEditor::SetPictureImage(const QImage& image, const std::string& path, const TSceneRect& rectMm) {
    // A null image is refused without a message.
    if (image.isNull())
        return false;
    if (image.width() > ScenePictureMaxSide || image.height() > ScenePictureMaxSide) {
        emit Refused(u"地面图片有 %1×%2 像素，最大为 %3×%3。"_s.arg(image.width())
                         .arg(image.height())
                         .arg(ScenePictureMaxSide));
        return false;
    }
    return SetPictureData(SceneImageOf(image), path, rectMm);
}

bool TSceneEditor::SetPictureData(TSceneImage picture, const std::string& path, const TSceneRect& rectMm) {
    if (picture.Empty())
        return false;
    TScene after = SceneValue;
    // The picture, its path, its rectangle and the floor rectangle change together in one step.
    // The floor takes the picture's rectangle.
    after.Floor.Picture = std::make_shared<const TSceneImage>(std::move(picture));
    after.Floor.Image = path;
    after.Floor.ImageRectMm = rectMm;
    after.Floor.RectMm = rectMm;
    return Commit(std::move(after), u"地面图片"_s);
}

void TSceneEditor::SetPictureWidth(double widthMm) {
    const std::shared_ptr<const TSceneImage>& picture = SceneValue.Floor.Picture;
    // Without a picture, or with a width that is not positive or is NaN, nothing happens.
    if (!picture || picture->Empty() || !(widthMm > 0))
        return;
    TScene after = SceneValue;
    // Round its centre, so the mat stays where it was under the robot.
    TSceneRect rect = after.Floor.ImageRectMm.value_or(after.Floor.RectMm);
    const double cx = rect.Left + rect.Width / 2, cy = rect.Bottom + rect.Height / 2;
    rect.Width = widthMm;
    // For a 2000×1000 rect at (0,0) with a 2:1 picture, width 3000 gives height 1500. The centre
    // stays at (1000,500), so Left is -500 and Bottom is -250.
    rect.Height = widthMm * double(picture->Height) / double(picture->Width);
    rect.Left = cx - rect.Width / 2;
    rect.Bottom = cy - rect.Height / 2;
    after.Floor.ImageRectMm = rect;
    after.Floor.RectMm = rect;
    // Typed and stepped widths merge into one undo step through MergePictureWidth.
    Commit(std::move(after), u"图片大小"_s, MergePictureWidth);
}

void TSceneEditor::RemovePicture() {
    TScene after = SceneValue;
    // The floor rectangle is kept, so the floor keeps the picture's size. With no picture, the
    // scene is unchanged and no step is pushed.
    after.Floor.Picture.reset();
    after.Floor.Image.clear();
    after.Floor.ImageRectMm.reset();
    Commit(std::move(after), u"去掉地面图片"_s);
}

void TSceneEditor::Paint(QPainter& painter, const QTransform& mmToPixels) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The length of the transform's first column gives pixels per millimetre, which turns widths
    // in mm into pen widths in pixels.
    const double s = std::hypot(mmToPixels.m11(), mmToPixels.m12());
    const QColor pick(0x20, 0x70, 0xff);

    // The selection, where a move would put it.
    if (Selection.Kind != TSceneItem::TKind::None) {
        // While an item is dragged beyond the slop, its highlight is drawn at the moved place. A
        // shake within the slop shows it where it is.
        QPointF by = MovingItem && DragFrom && Cursor ? *Cursor - *DragFrom : QPointF();
        if (std::hypot(by.x(), by.y()) <= MoveSlopMm)
            by = QPointF();
        // The moved copy is built only when there is an offset; otherwise the real scene is drawn.
        const TScene moved = by.isNull() ? TScene{} : Moved(Selection, by);
        const TScene& scene = by.isNull() ? SceneValue : moved;
        const auto outline = [&](const std::vector<TScenePoint>& points, double widthMm) {
            QPolygonF line;
            for (const TScenePoint& p : points)
                line.append(mmToPixels.map(QPointF(p.X, p.Y)));
            // The highlight is a half-transparent pen 6 px wider than the item, and at least 1 px
            // wide before that.
            painter.setPen(QPen(QColor(pick.red(), pick.green(), pick.blue(), 0x80),
                               std::max(widthMm * s, 1.0) + 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPolyline(line);
        };
        switch (Selection.Kind) {
        case TSceneItem::TKind::Line:
            outline(scene.Lines[Selection.Index].PointsMm, scene.Lines[Selection.Index].WidthMm);
            break;
        case TSceneItem::TKind::Wall:
            outline(scene.Walls[Selection.Index].PointsMm, scene.Walls[Selection.Index].ThicknessMm);
            break;
        case TSceneItem::TKind::Zone: {
            const TSceneRect& r = scene.Zones[Selection.Index].RectMm;
            painter.setPen(QPen(pick, 2, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(mmToPixels.mapRect(QRectF(r.Left, r.Bottom, r.Width, r.Height)));
            break;
        }
        case TSceneItem::TKind::Light: {
            const TScenePoint& p = scene.Lights[Selection.Index].AtMm;
            painter.setPen(QPen(pick, 2));
            painter.setBrush(Qt::NoBrush);
            // The light's ring has a fixed 16 px radius at any zoom.
            painter.drawEllipse(mmToPixels.map(QPointF(p.X, p.Y)), 16, 16);
            break;
        }
        case TSceneItem::TKind::None:
            break;
        }
    }

    // A wall or line being drawn, on to the mouse.
    if (!Drawing.empty()) {
        QPolygonF line;
        for (const QPointF& p : Drawing)
            line.append(mmToPixels.map(p));
        // The last segment follows the mouse to show where the next corner would go.
        if (Cursor)
            line.append(mmToPixels.map(*Cursor));
        const bool wall = ToolValue == TTool::Wall;
        QColor colour = wall ? QColor(0x6b, 0x4f, 0x3a) : SceneQColor(LineColour);
        colour.setAlpha(0x90);
        const double widthPx = std::max((wall ? WallThicknessMm : LineWidthMm) * s, 1.0);
        painter.setPen(QPen(colour, widthPx, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(line);
        painter.setPen(QPen(pick, 1));
        painter.setBrush(Qt::white);
        for (const QPointF& p : Drawing)
            painter.drawEllipse(mmToPixels.map(p), 3, 3);
    }

    // A zone being dragged, or named.
    std::optional<QRectF> zone = AskedZone;
    if (ToolValue == TTool::Zone && DragFrom && Cursor)
        zone = QRectF(*DragFrom, *Cursor);
    if (zone) {
        painter.setPen(QPen(pick, 1.5, Qt::DashLine));
        painter.setBrush(QColor(pick.red(), pick.green(), pick.blue(), 0x30));
        painter.drawRect(mmToPixels.mapRect(zone->normalized()));
    }
    painter.restore();
}

QString TSceneEditor::Hint() const {
    switch (ToolValue) {
    case TTool::Select:
        return u"点一下选中，拖动移动，Delete 删除；拖动机器人设起点，在机器人上滚动滚轮转向。"_s;
    case TTool::Wall:
        return u"画墙：逐个点击拐点，双击（或回车、右键）结束，Esc 放弃。"_s;
    case TTool::Line:
        return u"画线：逐个点击拐点，双击（或回车、右键）结束，Esc 放弃。"_s;
    case TTool::Zone:
        return u"区域：按住左键拖出一个长方形，再给它起名字、选颜色。"_s;
    case TTool::Light:
        return u"灯：在地面上点一下放一盏灯。"_s;
    }
    return {};
}

// The bar.

TSceneEditBar::TSceneEditBar(TSceneEditor* editor, QWidget* parent) : QWidget(parent), Editor(editor) {
    // Two rows: tools and pen settings on top, then the floor picture, delete, undo, redo and the
    // hint.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    column->addLayout(row);

    Tools = new QButtonGroup(this);
    Tools->setExclusive(true);
    const std::pair<TSceneEditor::TTool, QString> tools[] = {
        {TSceneEditor::TTool::Select, u"选择"_s}, {TSceneEditor::TTool::Wall, u"画墙"_s},
        {TSceneEditor::TTool::Line, u"画线"_s},   {TSceneEditor::TTool::Zone, u"区域"_s},
        {TSceneEditor::TTool::Light, u"灯"_s},
    };
    for (const auto& [tool, text] : tools) {
        auto* button = new QToolButton(this);
        button->setText(text);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Each button's id is the tool's value, which lets the idClicked handler and ShowTools
        // convert between the two.
        Tools->addButton(button, int(tool));
        row->addWidget(button);
    }
    Tools->button(int(Editor->Tool()))->setChecked(true);
    connect(Tools, &QButtonGroup::idClicked, this,
            [this](int id) { Editor->SetTool(TSceneEditor::TTool(id)); });

    const auto spin = [this](double value, const QString& tip) {
        auto* box = new QDoubleSpinBox(this);
        box->setRange(1, 1000);
        box->setDecimals(0);
        box->setSuffix(u" 毫米"_s);
        box->setValue(value);
        box->setToolTip(tip);
        return box;
    };
    row->addSpacing(8);
    row->addWidget(new QLabel(u"墙厚"_s, this));
    ThicknessBox = spin(Editor->WallThicknessMm, u"新画的墙有多厚；选中一堵墙时改它"_s);
    row->addWidget(ThicknessBox);
    row->addWidget(new QLabel(u"线宽"_s, this));
    WidthBox = spin(Editor->LineWidthMm, u"新画的线有多宽；选中一条线时改它"_s);
    row->addWidget(WidthBox);
    ColourButton = new QPushButton(u"线色"_s, this);
    row->addWidget(ColourButton);
    // With keyboard tracking off, valueChanged fires on Enter, on focus loss or on the arrows, not
    // on each keystroke. Typing 120 then commits 120 once, not 1, 12 and 120.
    ThicknessBox->setKeyboardTracking(false);
    WidthBox->setKeyboardTracking(false);
    ColourButton->setToolTip(u"新画的线的颜色；选中一条线时改它"_s);
    connect(ThicknessBox, &QDoubleSpinBox::valueChanged, this, [this](double v) { Editor->SetWallThickness(v); });
    connect(WidthBox, &QDoubleSpinBox::valueChanged, this, [this](double v) { Editor->SetLineWidth(v); });
    connect(ColourButton, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(SceneQColor(Editor->LineColour), this, u"线的颜色"_s);
        // QColorDialog returns an invalid colour when cancelled, and then nothing changes.
        if (chosen.isValid())
            Editor->SetLineColour(SceneColourOf(chosen));
    });

    // The second row: the floor's picture, then what to do.
    auto* second = new QHBoxLayout;
    second->setSpacing(4);
    column->addLayout(second);
    PictureButton = new QPushButton(u"地面图片…"_s, this);
    PictureButton->setToolTip(u"用教室场地垫的照片或扫描图做地面"_s);
    second->addWidget(PictureButton);
    second->addWidget(new QLabel(u"图片宽"_s, this));
    PictureWidthBox = new QDoubleSpinBox(this);
    PictureWidthBox->setRange(10, 100000);
    PictureWidthBox->setDecimals(0);
    PictureWidthBox->setSuffix(u" 毫米"_s);
    PictureWidthBox->setToolTip(u"地面图片在场地上有多宽；高度按图片的比例"_s);
    PictureWidthBox->setKeyboardTracking(false);
    second->addWidget(PictureWidthBox);
    RemovePictureButton = new QPushButton(u"去掉图片"_s, this);
    second->addWidget(RemovePictureButton);
    connect(PictureButton, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, u"地面图片"_s, QString(), u"图片 (*.png *.jpg *.jpeg *.bmp *.gif)"_s);
        if (!path.isEmpty())
            Editor->SetPicture(path);
    });
    connect(PictureWidthBox, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { Editor->SetPictureWidth(v); });
    connect(RemovePictureButton, &QPushButton::clicked, this, [this] { Editor->RemovePicture(); });

    // Delete, undo and redo go on the second row, so that the bar is no
    // wider than the window was without it. The buttons keep fixed texts:
    // an undo action's own text names the step ("撤销 画墙") and would
    // widen the window with every edit.
    DeleteButton = new QToolButton(this);
    DeleteButton->setText(u"删除"_s);
    DeleteButton->setToolTip(u"删除选中的东西 (Delete)"_s);
    connect(DeleteButton, &QToolButton::clicked, this, [this] { Editor->DeleteSelected(); });

    QUndoStack* stack = Editor->UndoStack();
    auto* undo = new QAction(u"撤销"_s, this);
    undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    undo->setToolTip(u"撤销 (Ctrl+Z)"_s);
    auto* redo = new QAction(u"重做"_s, this);
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    redo->setToolTip(u"重做 (Ctrl+Y)"_s);
    // The actions call the editor's undo stack directly, and their enabled state follows canUndo
    // and canRedo from here on.
    connect(undo, &QAction::triggered, stack, &QUndoStack::undo);
    connect(redo, &QAction::triggered, stack, &QUndoStack::redo);
    connect(stack, &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
    connect(stack, &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
    undo->setEnabled(stack->canUndo());
    redo->setEnabled(stack->canRedo());
    for (QAction* action : {undo, redo})
        action->setShortcutContext(Qt::WindowShortcut);
    addAction(undo);
    addAction(redo);
    UndoButton = new QToolButton(this);
    UndoButton->setDefaultAction(undo);
    RedoButton = new QToolButton(this);
    RedoButton->setDefaultAction(redo);
    second->addSpacing(8);
    second->addWidget(DeleteButton);
    second->addWidget(UndoButton);
    second->addWidget(RedoButton);
    row->addStretch(1);

    HintLabel = new QLabel(this);
    HintLabel->setStyleSheet(u"QLabel { color: palette(dark); }"_s);
    // The hint may be longer than the room: it is cut, not the window widened.
    HintLabel->setMinimumWidth(1);
    second->addSpacing(8);
    second->addWidget(HintLabel, 1);

    // Changed refreshes the tools. SceneEdited also refreshes the picture controls, through
    // ShowScene, which ends in ShowTools.
    connect(Editor, &TSceneEditor::Changed, this, [this] { ShowTools(); });
    connect(Editor, &TSceneEditor::SceneEdited, this, [this] { ShowScene(); });
    ShowColour();
    ShowScene();
}

QToolButton* TSceneEditBar::ToolButton(TSceneEditor::TTool tool) const {
    // The cast holds because the constructor puts only QToolButtons into the group.
    return static_cast<QToolButton*>(Tools->button(int(tool)));
}

void TSceneEditBar::ShowColour() {
    // A 14×14 pixmap filled with the current line colour serves as the button's icon.
    QPixmap swatch(14, 14);
    swatch.fill(SceneQColor(Editor->LineColour));
    ColourButton->setIcon(QIcon(swatch));
}

void TSceneEditBar::ShowScene() {
    const TSceneFloor& floor = Editor->Scene().Floor;
    const bool picture = floor.Picture && !floor.Picture->Empty();
    PictureWidthBox->setEnabled(picture);
    RemovePictureButton->setEnabled(picture);
    // Blocked so that showing the width does not call SetPictureWidth and push an undo step.
    const QSignalBlocker quiet(PictureWidthBox);
    PictureWidthBox->setValue(floor.ImageRectMm.value_or(floor.RectMm).Width);
    ShowTools();
}

void TSceneEditBar::ShowTools() {
    HintLabel->setText(Editor->Hint());
    HintLabel->setToolTip(Editor->Hint());
    DeleteButton->setEnabled(Editor->Selected().Kind != TSceneItem::TKind::None);
    // Checks the editor's tool when it was changed other than by clicking its button.
    if (QAbstractButton* b = Tools->button(int(Editor->Tool())); b && !b->isChecked())
        b->setChecked(true);
    // Blocked so that showing the selected item's figures does not commit them back as an edit.
    const QSignalBlocker quietThickness(ThicknessBox);
    const QSignalBlocker quietWidth(WidthBox);
    ThicknessBox->setValue(Editor->WallThicknessMm);
    WidthBox->setValue(Editor->LineWidthMm);
    ShowColour();
}
