#include "simwindow/SceneEditor.h"

#include "simwindow/SimFloor.h"
#include "simwindow/frmSimulate.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A floor with an editor on a scene of two metres square, the robot at the
// middle.
struct TEditedFloor {
    TSimFloor Floor;
    TSceneEditor Editor;
    explicit TEditedFloor(const TScene& scene = {}) {
        Floor.resize(400, 400);
        Editor.Begin(scene);
        Floor.SetEditor(&Editor);
        Floor.show();
    }
    QPoint Px(double xMm, double yMm) const { return Floor.ToScreen(xMm, yMm).toPoint(); }
    // Where a click at the pixel nearest (x, y) lands, in mm.
    TScenePoint Mm(double xMm, double yMm) const {
        const QPointF p = Floor.ToMm(QPointF(Px(xMm, yMm)));
        return {p.x(), p.y()};
    }
    void Click(double xMm, double yMm, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(&Floor, button, {}, Px(xMm, yMm));
    }
    void DoubleClick(double xMm, double yMm) { QTest::mouseDClick(&Floor, Qt::LeftButton, {}, Px(xMm, yMm)); }
    void Drag(TScenePoint from, TScenePoint to) {
        QTest::mousePress(&Floor, Qt::LeftButton, {}, Px(from.X, from.Y));
        QTest::mouseMove(&Floor, Px((from.X + to.X) / 2, (from.Y + to.Y) / 2));
        QTest::mouseMove(&Floor, Px(to.X, to.Y));
        QTest::mouseRelease(&Floor, Qt::LeftButton, {}, Px(to.X, to.Y));
    }
    void Key(Qt::Key key) { QTest::keyClick(&Floor, key); }
};

TScene WithWall() {
    TScene scene;
    scene.Walls.push_back({{{300, -400}, {300, 400}}, 10});
    scene.Lights.push_back({{-500, 500}, 800});
    return scene;
}

} // namespace

// Each tool, driven by the mouse and keys on the floor, makes its item; every
// finished item is one undo step and one SceneEdited.
TEST(SceneEditor, EachToolMakesItsItemFromTheMouse) {
    using T = TSceneEditor::TTool;
    const struct {
        const char* What;
        T Tool;
        std::function<void(TEditedFloor&)> Act;
        std::function<void(TEditedFloor&, const TScene&)> Check;
    } cases[] = {
        {"a wall of three points, ended by a double-click", T::Wall,
         [](TEditedFloor& f) {
             f.Editor.WallThicknessMm = 20;
             f.Click(-600, 200);
             f.Click(-200, 200);
             f.DoubleClick(-200, 600);
         },
         [](TEditedFloor& f, const TScene& s) {
             ASSERT_EQ(s.Walls.size(), 1u);
             EXPECT_EQ(s.Walls[0].PointsMm, (std::vector<TScenePoint>{f.Mm(-600, 200), f.Mm(-200, 200),
                                                                      f.Mm(-200, 600)}));
             EXPECT_EQ(s.Walls[0].ThicknessMm, 20);
         }},
        {"a line ended by Enter, in the bar's width and colour", T::Line,
         [](TEditedFloor& f) {
             f.Editor.LineWidthMm = 18;
             f.Editor.LineColour = {0x10, 0x20, 0x30};
             f.Click(-500, -500);
             f.Click(500, -500);
             f.Key(Qt::Key_Return);
         },
         [](TEditedFloor& f, const TScene& s) {
             ASSERT_EQ(s.Lines.size(), 1u);
             EXPECT_EQ(s.Lines[0].PointsMm, (std::vector<TScenePoint>{f.Mm(-500, -500), f.Mm(500, -500)}));
             EXPECT_EQ(s.Lines[0].WidthMm, 18);
             EXPECT_EQ(s.Lines[0].Colour, (TSceneColour{0x10, 0x20, 0x30}));
         }},
        {"a line ended by the right button", T::Line,
         [](TEditedFloor& f) {
             f.Click(-500, -500);
             f.Click(500, -500);
             f.Click(500, -400, Qt::RightButton);
         },
         [](TEditedFloor&, const TScene& s) {
             ASSERT_EQ(s.Lines.size(), 1u);
             EXPECT_EQ(s.Lines[0].PointsMm.size(), 2u);
         }},
        {"a zone dragged either way, named and coloured", T::Zone,
         [](TEditedFloor& f) {
             f.Editor.AskZone = [](QWidget*, const TSceneEditor::TZoneLook&) {
                 return TSceneEditor::TZoneLook{u"终点"_s, TSceneColour{0xC0, 0xFF, 0xC0}};
             };
             f.Drag({400, 700}, {100, 500});
         },
         [](TEditedFloor& f, const TScene& s) {
             ASSERT_EQ(s.Zones.size(), 1u);
             EXPECT_EQ(s.Zones[0].Name, "终点");
             EXPECT_EQ(s.Zones[0].Colour, (TSceneColour{0xC0, 0xFF, 0xC0}));
             const TScenePoint a = f.Mm(100, 500), b = f.Mm(400, 700);
             const TSceneRect& r = s.Zones[0].RectMm;
             EXPECT_NEAR(r.Left, a.X, 1e-9);
             EXPECT_NEAR(r.Bottom, a.Y, 1e-9);
             EXPECT_NEAR(r.Width, b.X - a.X, 1e-9);
             EXPECT_NEAR(r.Height, b.Y - a.Y, 1e-9);
         }},
        {"a light where it is clicked", T::Light,
         [](TEditedFloor& f) {
             f.Editor.LightIntensity = 500;
             f.Click(-700, 700);
         },
         [](TEditedFloor& f, const TScene& s) {
             ASSERT_EQ(s.Lights.size(), 1u);
             EXPECT_EQ(s.Lights[0].AtMm, f.Mm(-700, 700));
             EXPECT_EQ(s.Lights[0].Intensity, 500);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TEditedFloor f;
        QSignalSpy edited(&f.Editor, &TSceneEditor::SceneEdited);
        f.Editor.SetTool(c.Tool);
        c.Act(f);
        c.Check(f, f.Editor.Scene());
        ASSERT_EQ(edited.size(), 1);
        EXPECT_EQ(edited.last().at(0).value<TScene>(), f.Editor.Scene());
        EXPECT_EQ(f.Editor.UndoStack()->count(), 1);
        f.Editor.UndoStack()->undo();
        EXPECT_EQ(f.Editor.Scene(), TScene{});
        EXPECT_EQ(edited.last().at(0).value<TScene>(), TScene{}) << "an undo gives its scene too";
    }
}

// What does not make an item makes no step: a single point, a click with the
// zone tool, a zone whose naming was cancelled, a drawing dropped with Esc.
TEST(SceneEditor, UnfinishedDrawingsChangeNothing) {
    using T = TSceneEditor::TTool;
    const struct {
        const char* What;
        T Tool;
        std::function<void(TEditedFloor&)> Act;
    } cases[] = {
        {"a wall of one point", T::Wall, [](TEditedFloor& f) { f.DoubleClick(100, 100); }},
        {"a line dropped with Esc", T::Line,
         [](TEditedFloor& f) {
             f.Click(100, 100);
             f.Click(200, 100);
             f.Key(Qt::Key_Escape);
             f.Key(Qt::Key_Return);
         }},
        {"a click with the zone tool", T::Zone,
         [](TEditedFloor& f) {
             f.Editor.AskZone = [](QWidget*, const TSceneEditor::TZoneLook&) -> std::optional<TSceneEditor::TZoneLook> {
                 ADD_FAILURE() << "asked for a zone of no size";
                 return std::nullopt;
             };
             f.Click(100, 100);
         }},
        {"a zone not named", T::Zone,
         [](TEditedFloor& f) {
             f.Editor.AskZone = [](QWidget*, const TSceneEditor::TZoneLook&) { return std::optional<TSceneEditor::TZoneLook>(); };
             f.Drag({100, 100}, {300, 300});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TEditedFloor f;
        QSignalSpy edited(&f.Editor, &TSceneEditor::SceneEdited);
        f.Editor.SetTool(c.Tool);
        c.Act(f);
        EXPECT_EQ(f.Editor.Scene(), TScene{});
        EXPECT_EQ(edited.size(), 0);
        EXPECT_EQ(f.Editor.UndoStack()->count(), 0);
    }
}

TEST(SceneEditor, SelectsMovesAndDeletesItemsUndoably) {
    TEditedFloor f(WithWall());
    f.Editor.SetTool(TSceneEditor::TTool::Select);
    // The light moves by what the mouse moved.
    f.Drag({-500, 500}, {-300, 600});
    const TScenePoint from = f.Mm(-500, 500), to = f.Mm(-300, 600);
    ASSERT_EQ(f.Editor.Scene().Lights.size(), 1u);
    EXPECT_NEAR(f.Editor.Scene().Lights[0].AtMm.X, -500 + (to.X - from.X), 1e-9);
    EXPECT_NEAR(f.Editor.Scene().Lights[0].AtMm.Y, 500 + (to.Y - from.Y), 1e-9);
    EXPECT_EQ(f.Editor.Selected(), (TSceneItem{TSceneItem::TKind::Light, 0}));

    // A click on the wall selects it, even one that shook by a pixel;
    // Delete takes it away.
    const QPoint onWall = f.Px(302, 0);
    QTest::mousePress(&f.Floor, Qt::LeftButton, {}, onWall);
    QTest::mouseMove(&f.Floor, onWall + QPoint(1, 0));
    QTest::mouseRelease(&f.Floor, Qt::LeftButton, {}, onWall + QPoint(1, 0));
    EXPECT_EQ(f.Editor.Scene().Walls, WithWall().Walls);
    EXPECT_EQ(f.Editor.UndoStack()->count(), 1);
    EXPECT_EQ(f.Editor.Selected(), (TSceneItem{TSceneItem::TKind::Wall, 0}));
    f.Key(Qt::Key_Delete);
    EXPECT_TRUE(f.Editor.Scene().Walls.empty());
    EXPECT_EQ(f.Editor.Selected(), TSceneItem{});

    // A click on bare floor selects nothing, and Delete then deletes nothing.
    f.Click(-800, -800);
    f.Key(Qt::Key_Delete);
    EXPECT_EQ(f.Editor.UndoStack()->count(), 2);

    f.Editor.UndoStack()->undo();
    EXPECT_EQ(f.Editor.Scene().Walls, WithWall().Walls);
    f.Editor.UndoStack()->undo();
    EXPECT_EQ(f.Editor.Scene(), WithWall());
    f.Editor.UndoStack()->redo();
    f.Editor.UndoStack()->redo();
    EXPECT_TRUE(f.Editor.Scene().Walls.empty());
    EXPECT_EQ(f.Editor.Scene().Lights.size(), 1u);
}

// A wall drawn or moved over the robot's start would make a scene that
// cannot be read back: refused, with a message, and nothing changes.
TEST(SceneEditor, RefusesAWallOverTheRobotsStart) {
    TEditedFloor f(WithWall());
    QSignalSpy refused(&f.Editor, &TSceneEditor::Refused);
    f.Editor.SetTool(TSceneEditor::TTool::Wall);
    f.Click(-300, 0);
    f.DoubleClick(300 - 100, 0);
    EXPECT_EQ(f.Editor.Scene(), WithWall());
    EXPECT_EQ(refused.size(), 1);

    f.Editor.SetTool(TSceneEditor::TTool::Select);
    f.Drag({300, 0}, {30, 0});
    EXPECT_EQ(f.Editor.Scene(), WithWall());
    EXPECT_EQ(refused.size(), 2);
    EXPECT_EQ(f.Editor.UndoStack()->count(), 0);
}

// The robot is dragged to a new start; where its body would overlap a wall
// it stays at the last good place. The wheel turns it, a turn being one step
// however many notches.
TEST(SceneEditor, DragsTheRobotButNotIntoAWall) {
    TEditedFloor f(WithWall()); // the wall's face at x 295; the robot's radius 60
    QTest::mousePress(&f.Floor, Qt::LeftButton, {}, f.Px(0, 0));
    QTest::mouseMove(&f.Floor, f.Px(100, 50));
    const TScenePoint good = f.Mm(100, 50);
    QTest::mouseMove(&f.Floor, f.Px(250, 60)); // the body would reach past 295
    QTest::mouseRelease(&f.Floor, Qt::LeftButton, {}, f.Px(250, 60));
    const TScenePoint grip = f.Mm(0, 0);
    EXPECT_NEAR(f.Editor.Scene().Robot.AtMm.X, good.X - grip.X, 1e-9);
    EXPECT_NEAR(f.Editor.Scene().Robot.AtMm.Y, good.Y - grip.Y, 1e-9);
    EXPECT_FALSE(RobotStartOverlapsWall(f.Editor.Scene()));
    EXPECT_EQ(f.Editor.UndoStack()->count(), 1);

    const TScenePoint at = f.Editor.Scene().Robot.AtMm;
    for (int i = 0; i < 3; ++i) {
        QWheelEvent wheel(QPointF(f.Px(at.X, at.Y)), f.Floor.mapToGlobal(QPointF(f.Px(at.X, at.Y))),
                          {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&f.Floor, &wheel);
    }
    EXPECT_DOUBLE_EQ(f.Editor.Scene().Robot.HeadingDeg, 45);
    EXPECT_EQ(f.Editor.Scene().Robot.AtMm, at);
    EXPECT_EQ(f.Editor.UndoStack()->count(), 2);
    f.Editor.UndoStack()->undo();
    EXPECT_DOUBLE_EQ(f.Editor.Scene().Robot.HeadingDeg, 0);
}

TEST(SceneEditor, TakesAPictureOfTheMatUpToItsLargestSize) {
    TEditedFloor f;
    QSignalSpy refused(&f.Editor, &TSceneEditor::Refused);
    QImage tooWide(ScenePictureMaxSide + 1, 1, QImage::Format_RGB32);
    tooWide.fill(Qt::white);
    EXPECT_FALSE(f.Editor.SetPictureImage(tooWide, "wide.png", {0, 0, 100, 100}));
    EXPECT_EQ(refused.size(), 1);
    EXPECT_FALSE(f.Editor.Scene().Floor.Picture);

    QImage mat(30, 20, QImage::Format_RGB32);
    mat.fill(Qt::black);
    ASSERT_TRUE(f.Editor.SetPictureImage(mat, "mat.png", {-1000, -500, 2000, 1000}));
    const TSceneFloor& floor = f.Editor.Scene().Floor;
    ASSERT_TRUE(floor.Picture);
    EXPECT_EQ(floor.Picture->Width, 30);
    EXPECT_EQ(floor.Image, "mat.png");
    // Its width in mm sets its height by its shape, round its centre, and
    // the floor follows it.
    f.Editor.SetPictureWidth(1500);
    f.Editor.SetPictureWidth(1200);
    EXPECT_EQ(f.Editor.Scene().Floor.ImageRectMm, (TSceneRect{-600, -400, 1200, 800}));
    EXPECT_EQ(f.Editor.Scene().Floor.RectMm, (TSceneRect{-600, -400, 1200, 800}));
    EXPECT_EQ(f.Editor.UndoStack()->count(), 2) << "typing a width is one step";
    f.Editor.RemovePicture();
    EXPECT_FALSE(f.Editor.Scene().Floor.Picture);
    f.Editor.UndoStack()->undo();
    EXPECT_TRUE(f.Editor.Scene().Floor.Picture);

    // A file that is not a picture is refused with its name.
    EXPECT_FALSE(f.Editor.SetPicture(u"/nonexistent/垫子.png"_s));
    ASSERT_EQ(refused.size(), 2);
    EXPECT_TRUE(refused.last().at(0).toString().contains(u"垫子.png"_s));
}

// In the window: 编辑场景 shows the bar; a wall drawn with the mouse becomes
// the window's scene; Ctrl+Z and Ctrl+Y take it back and bring it again.
TEST(SceneEditor, EditsTheWindowsSceneWithUndoKeys) {
    TFormSimulate form;
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_FALSE(form.SceneEditBar->isVisible());
    QTest::mouseClick(form.EditSceneButton, Qt::LeftButton);
    ASSERT_TRUE(form.SceneEditBar->isVisible());
    EXPECT_EQ(form.Floor->Editor(), form.SceneEditor);
    EXPECT_FALSE(form.RunButton->isEnabled());

    QTest::mouseClick(form.SceneEditBar->ToolButton(TSceneEditor::TTool::Wall), Qt::LeftButton);
    const QPoint a = form.Floor->ToScreen(-500, 500).toPoint();
    const QPoint b = form.Floor->ToScreen(500, 500).toPoint();
    QTest::mouseClick(form.Floor, Qt::LeftButton, {}, a);
    QTest::mouseDClick(form.Floor, Qt::LeftButton, {}, b);
    ASSERT_EQ(form.Scene().Walls.size(), 1u);
    EXPECT_EQ(form.Scene().Walls[0].PointsMm.size(), 2u);

    QTest::keyClick(form.Floor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(form.Scene().Walls.empty());
    QTest::keyClick(form.Floor, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(form.Scene().Walls.size(), 1u);

    QTest::mouseClick(form.EditSceneButton, Qt::LeftButton);
    EXPECT_FALSE(form.SceneEditBar->isVisible());
    EXPECT_EQ(form.Floor->Editor(), nullptr);
    EXPECT_TRUE(form.RunButton->isEnabled());
}

// A scene set in the window while it is edited (opened from the menu) is the
// one edited from then on: the next edit keeps it.
TEST(SceneEditor, EditsAnotherSceneSetWhileEditing) {
    TFormSimulate form;
    form.show();
    form.EditScene(true);
    ASSERT_TRUE(form.EditSceneButton->isChecked());
    form.SetScene(WithWall());
    form.SceneEditor->SetTool(TSceneEditor::TTool::Light);
    QTest::mouseClick(form.Floor, Qt::LeftButton, {}, form.Floor->ToScreen(-200, -200).toPoint());
    EXPECT_EQ(form.Scene().Walls, WithWall().Walls);
    EXPECT_EQ(form.Scene().Lights.size(), 2u);
    form.SceneEditor->UndoStack()->undo();
    EXPECT_EQ(form.Scene(), WithWall());
}

// With an item selected the bar's figures are its own: a wall's thickness or
// a line's width typed there changes it (one step however it is typed), and
// a zone double-clicked is named and coloured again.
TEST(SceneEditor, ChangesTheSelectedItemFromTheBar) {
    TScene scene = WithWall();
    scene.Lines.push_back({{{-800, -600}, {800, -600}}, 30, {0, 0, 0}});
    scene.Zones.push_back({"起点", {-900, 600, 200, 200}, std::nullopt});
    TEditedFloor f(scene);
    TSceneEditBar bar(&f.Editor);

    f.Click(300, 200);
    ASSERT_EQ(f.Editor.Selected(), (TSceneItem{TSceneItem::TKind::Wall, 0}));
    EXPECT_EQ(bar.ThicknessBox->value(), 10);
    bar.ThicknessBox->setValue(15);
    bar.ThicknessBox->setValue(25);
    EXPECT_EQ(f.Editor.Scene().Walls[0].ThicknessMm, 25);
    EXPECT_EQ(f.Editor.Scene().Lines[0].WidthMm, 30) << "only the selected item changes";

    f.Click(0, -600);
    ASSERT_EQ(f.Editor.Selected(), (TSceneItem{TSceneItem::TKind::Line, 0}));
    EXPECT_EQ(bar.WidthBox->value(), 30);
    bar.WidthBox->setValue(40);
    f.Editor.SetLineColour({0xFF, 0, 0});
    EXPECT_EQ(f.Editor.Scene().Lines[0].WidthMm, 40);
    EXPECT_EQ(f.Editor.Scene().Lines[0].Colour, (TSceneColour{0xFF, 0, 0}));
    EXPECT_EQ(f.Editor.Scene().Walls[0].ThicknessMm, 25);

    TSceneEditor::TZoneLook asked;
    f.Editor.AskZone = [&asked](QWidget*, const TSceneEditor::TZoneLook& initial) {
        asked = initial;
        return std::optional<TSceneEditor::TZoneLook>({u"终点"_s, TSceneColour{0, 0xFF, 0}});
    };
    f.DoubleClick(-800, 700);
    EXPECT_EQ(asked.Name, u"起点"_s);
    EXPECT_EQ(asked.Colour, std::nullopt);
    EXPECT_EQ(f.Editor.Scene().Zones[0].Name, "终点");
    EXPECT_EQ(f.Editor.Scene().Zones[0].Colour, (TSceneColour{0, 0xFF, 0}));

    EXPECT_EQ(f.Editor.UndoStack()->count(), 4);
    while (f.Editor.UndoStack()->canUndo())
        f.Editor.UndoStack()->undo();
    EXPECT_EQ(f.Editor.Scene(), scene);
}
