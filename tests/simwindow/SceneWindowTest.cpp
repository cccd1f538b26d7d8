// The simulation window's scene: the 场景 menu (examples, files, the bare
// floor), what it remembers for next time, what it refuses, the sensor
// panel of a robot with sensors, and the robot dialog.

#include "simwindow/frmSimulate.h"

#include "SimTestListing.h"
#include "simwindow/SceneExamples.h"
#include "simwindow/SimSettingsStore.h"
#include "simwindow/frmSceneRobot.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace simwindow_test;
using namespace Qt::StringLiterals;

namespace {

// Each test starts and ends with no scene remembered, so that every other
// window of this run opens on the bare floor.
class SceneWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        StoreScene({});
    }
    void TearDown() override { StoreScene({}); }

    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = Dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir Dir;
};

// The panel's widget of an input: a switch for PC0-PC4, a slider for MIC and
// ADC0-ADC7.
QWidget* PanelWidget(TFormSimulate& form, std::string_view input) {
    if (input.starts_with("PC"))
        return form.PcSwitches[size_t(input[2] - '0')];
    if (input == "MIC")
        return form.MicSlider;
    return form.AdcSliders[size_t(input[3] - '0')];
}

// Runs what is loaded to its end, as fast as it goes.
void RunToEnd(TFormSimulate& form) {
    form.SetSpeed(TFormSimulate::SpeedFastest);
    form.RunClick();
    for (int i = 0; i < 500 && form.Running(); ++i)
        QTest::qWait(10);
    ASSERT_FALSE(form.Running());
}

TEST_F(SceneWindow, EveryExampleSceneOpensFromTheMenuWithItsSensorsOnThePanel) {
    TFormSimulate form;
    ASSERT_EQ(std::size_t(form.ExampleSceneActions.size()), SceneExamples().size());
    for (std::size_t i = 0; i < SceneExamples().size(); ++i) {
        const TSceneExample& example = SceneExamples()[i];
        SCOPED_TRACE(example.Title.toStdString());
        EXPECT_EQ(form.ExampleSceneActions[qsizetype(i)]->text(), example.Title);
        form.ExampleSceneActions[qsizetype(i)]->trigger();
        EXPECT_EQ(QString::fromStdString(form.Scene().Name), example.Title);
        EXPECT_EQ(form.ScenePath(), example.Path);
        EXPECT_TRUE(form.SceneMessage().isEmpty()) << form.SceneMessage().toStdString();
        EXPECT_TRUE(form.SceneLabel->text().contains(example.Title));
        EXPECT_EQ(ReadStoredScene(), (TStoredScene{TStoredScene::TKind::Example, example.Title}));
        ASSERT_FALSE(form.Scene().Robot.Sensors.empty());
        for (const char* input : SceneSensorInputs()) {
            QWidget* widget = PanelWidget(form, input);
            const auto& sensors = form.Scene().Robot.Sensors;
            const auto sensor = std::find_if(sensors.begin(), sensors.end(),
                                             [&](const TSceneSensor& s) { return s.Input == input; });
            SCOPED_TRACE(input);
            if (sensor == sensors.end()) {
                EXPECT_TRUE(widget->isEnabled());
                EXPECT_TRUE(widget->toolTip().isEmpty());
            } else {
                EXPECT_FALSE(widget->isEnabled()) << "a mounted input cannot be set by hand";
                EXPECT_TRUE(widget->toolTip().contains(QString::fromLatin1(input)));
                EXPECT_TRUE(widget->toolTip().contains(SceneSensorKindCaption(sensor->Kind)));
            }
        }
    }
    form.NewSceneAction->trigger();
    EXPECT_EQ(form.Scene(), TScene{});
    EXPECT_TRUE(form.ScenePath().isEmpty());
    EXPECT_EQ(ReadStoredScene(), TStoredScene{});
    for (const char* input : SceneSensorInputs())
        EXPECT_TRUE(PanelWidget(form, input)->isEnabled()) << input;
}

// A mounted input reads what its sensor sees and shows it on the panel; a
// value left on its slider or switch does not reach the program. The others
// read what the pupil set.
TEST_F(SceneWindow, AMountedInputFollowsTheSceneAndTheOthersThePupil) {
    TScene scene;
    scene.Lines.push_back({{{-100, 40}, {100, 40}}, 20, {0, 0, 0}}); // under ADC0
    scene.Robot.Sensors = {
        {"ADC0", TSceneSensorKind::Floor, {0, 40}},
        {"ADC1", TSceneSensorKind::Floor, {100, 0}},
        {"PC0", TSceneSensorKind::Bumper, {0, 60}, 0, 200, 0}, // no wall: reads 1 - 0
    };
    TFormSimulate form;
    form.ListingSource = [] {
        return Listing({u"A=ADC0"_s, u"B=ADC1"_s, u"C=ADC2"_s, u"D=PC0"_s, u"E=PC1"_s});
    };
    form.show();
    form.SetScene(scene, QString());
    ASSERT_TRUE(form.Reload());
    form.AdcSliders[0]->setValue(500);
    form.AdcSliders[2]->setValue(300);
    form.PcSwitches[0]->setChecked(false);
    form.PcSwitches[1]->setChecked(true);
    RunToEnd(form);
    const TSimulator& sim = form.Run().Sim();
    EXPECT_EQ(sim.Variable(0), 0);
    EXPECT_EQ(sim.Variable(1), 1023);
    EXPECT_EQ(sim.Variable(2), 300);
    EXPECT_EQ(sim.Variable(3), 1);
    EXPECT_EQ(sim.Variable(4), 1);
    // The panel shows the sensors' readings.
    EXPECT_EQ(form.AdcSliders[0]->value(), 0);
    EXPECT_EQ(form.AdcValues[0]->text(), u"0"_s);
    EXPECT_EQ(form.AdcSliders[1]->value(), 1023);
    EXPECT_EQ(form.AdcValues[1]->text(), u"1023"_s);
    EXPECT_TRUE(form.PcSwitches[0]->isChecked());
    EXPECT_EQ(form.AdcSliders[2]->value(), 300);
}

// A file that cannot be used is refused with a message that names what is
// wrong; the scene in use, its path and what is remembered stay.
TEST_F(SceneWindow, ARefusedSceneFileIsNamedAndTheSceneInUseStays) {
    struct TCase {
        const char* What;
        QByteArray Text;
        QString Named; // in the message
    };
    const QByteArray wall = R"("walls": [{"points_mm": [[-200, 50], [200, 50]]}])";
    const std::vector<TCase> cases = {
        {"not JSON", "{\"scene\": 1, ", u"bad.json"_s},
        {"another version", R"({"scene": 2})", u"scene"_s},
        {"an input the robot lacks",
         R"({"scene": 1, "robot": {"sensors": [{"input": "PC9", "kind": "bumper"}]}})", u"PC9"_s},
        {"a floor sensor on a switch",
         R"({"scene": 1, "robot": {"sensors": [{"input": "PC0", "kind": "floor"}]}})",
         u"robot.sensors[0]"_s},
        {"two sensors on one input",
         R"({"scene": 1, "robot": {"sensors": [{"input": "ADC1", "kind": "floor"},
                                               {"input": "ADC1", "kind": "light"}]}})",
         u"robot.sensors[1]"_s},
        {"a start on a wall", "{\"scene\": 1, " + wall + "}", u"robot"_s},
        {"a picture that is not there",
         R"({"scene": 1, "floor": {"image": "missing.png"}})", u"missing.png"_s},
    };
    TFormSimulate form;
    ASSERT_TRUE(form.OpenExampleScene(u"围墙盒子"_s));
    const TScene before = form.Scene();
    const QString beforePath = form.ScenePath();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const QString file = Write(u"bad.json"_s, c.Text);
        EXPECT_FALSE(form.OpenSceneFile(file));
        EXPECT_TRUE(form.SceneMessage().contains(c.Named)) << form.SceneMessage().toStdString();
        EXPECT_TRUE(form.SceneMessageLabel->isVisibleTo(&form));
        EXPECT_EQ(form.Scene(), before);
        EXPECT_EQ(form.ScenePath(), beforePath);
        EXPECT_EQ(ReadStoredScene(), (TStoredScene{TStoredScene::TKind::Example, u"围墙盒子"_s}));
    }
    // Too large to be a scene: refused before it is read.
    {
        QFile big(Dir.filePath(u"big.json"_s));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(qint64(SceneFileMaxBytes) + 1));
    }
    EXPECT_FALSE(form.OpenSceneFile(Dir.filePath(u"big.json"_s)));
    EXPECT_TRUE(form.SceneMessage().contains(u"big.json"_s)) << form.SceneMessage().toStdString();
    EXPECT_EQ(form.Scene(), before);
    // A scene that reads clears the message.
    EXPECT_TRUE(form.OpenSceneFile(Write(u"good.json"_s, R"({"scene": 1, "name": "好"})")));
    EXPECT_TRUE(form.SceneMessage().isEmpty());
    EXPECT_FALSE(form.SceneMessageLabel->isVisibleTo(&form));
    EXPECT_EQ(form.Scene().Name, "好");
}

// The window opens the scene it had last: an example by its title, a file by
// its path. One that has gone leaves the bare floor and says so, and is still
// remembered (the stick it was on may be back next time).
TEST_F(SceneWindow, TheSceneInUseIsOpenedAgainNextTime) {
    const QString file = Dir.filePath(u"我的迷宫.json"_s);
    {
        TFormSimulate form;
        EXPECT_EQ(form.Scene(), TScene{});
        EXPECT_TRUE(form.SceneMessage().isEmpty());
        ASSERT_TRUE(form.OpenExampleScene(u"迷宫"_s));
    }
    {
        TFormSimulate form;
        EXPECT_EQ(form.Scene().Name, "迷宫");
        EXPECT_EQ(form.ScenePath(), FindSceneExample(u"迷宫")->Path);
        ASSERT_TRUE(form.SaveSceneTo(file));
        EXPECT_EQ(form.ScenePath(), file);
    }
    {
        TFormSimulate form;
        EXPECT_EQ(form.ScenePath(), file);
        EXPECT_EQ(form.Scene().Name, "迷宫");
        EXPECT_FALSE(form.Scene().Walls.empty());
        EXPECT_TRUE(form.SceneMessage().isEmpty());
    }
    ASSERT_TRUE(QFile::remove(file));
    {
        TFormSimulate form;
        EXPECT_EQ(form.Scene(), TScene{});
        EXPECT_TRUE(form.ScenePath().isEmpty());
        EXPECT_TRUE(form.SceneMessage().contains(u"我的迷宫.json"_s))
            << form.SceneMessage().toStdString();
        EXPECT_TRUE(form.SceneMessage().contains(u"空地面"_s));
    }
    EXPECT_EQ(ReadStoredScene(), (TStoredScene{TStoredScene::TKind::File, file}));
    StoreScene({TStoredScene::TKind::Example, u"没有这个"_s});
    {
        TFormSimulate form;
        EXPECT_EQ(form.Scene(), TScene{});
        EXPECT_TRUE(form.SceneMessage().contains(u"没有这个"_s)) << form.SceneMessage().toStdString();
    }
}

// A scene saved to another folder names its floor picture from there, so
// that it opens with the same picture.
TEST_F(SceneWindow, ASavedSceneFindsItsPictureFromItsNewFolder) {
    ASSERT_TRUE(QDir(Dir.path()).mkpath(u"mats"_s));
    ASSERT_TRUE(QDir(Dir.path()).mkpath(u"lessons/week1"_s));
    QImage mat(8, 4, QImage::Format_RGB32);
    mat.fill(QColor(0x20, 0x40, 0x60));
    ASSERT_TRUE(mat.save(Dir.filePath(u"mats/mat.png"_s)));
    const QString original = Write(
        u"mats/scene.json"_s,
        R"({"scene": 1, "name": "垫子", "floor": {"image": "mat.png", "image_rect_mm": [0, 0, 800, 400]}})");
    TFormSimulate form;
    ASSERT_TRUE(form.OpenSceneFile(original)) << form.SceneMessage().toStdString();
    ASSERT_TRUE(form.Scene().Floor.Picture);
    EXPECT_EQ(form.Scene().Floor.Picture->Width, 8);
    const QString copy = Dir.filePath(u"lessons/week1/copy.json"_s);
    ASSERT_TRUE(form.SaveSceneTo(copy));
    EXPECT_EQ(form.Scene().Floor.Image, "../../mats/mat.png");
    TFormSimulate again;
    ASSERT_TRUE(again.OpenSceneFile(copy)) << again.SceneMessage().toStdString();
    ASSERT_TRUE(again.Scene().Floor.Picture);
    EXPECT_EQ(*again.Scene().Floor.Picture, *form.Scene().Floor.Picture);
    EXPECT_EQ(again.Scene(), form.Scene());
}

// The dialog says what keeps the robot from being mounted and holds 确定
// back until it is mended.
TEST_F(SceneWindow, TheRobotDialogRefusesWhatCannotBeMounted) {
    const auto setCombo = [](TFormSceneRobot& d, int row, int column, const QString& text) {
        auto* box = static_cast<QComboBox*>(d.Table->cellWidget(row, column));
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
    };
    struct TCase {
        const char* What;
        std::function<void(TFormSceneRobot&)> Break;
        QString Said;
    };
    const std::vector<TCase> cases = {
        {"two sensors on one input",
         [&](TFormSceneRobot& d) {
             d.AddSensor();
             d.AddSensor();
             setCombo(d, 1, TFormSceneRobot::ColInput, u"PC0"_s);
         },
         u"第 1 行和第 2 行都接在 PC0 上"_s},
        {"a floor sensor on a switch",
         [&](TFormSceneRobot& d) {
             d.AddSensor();
             setCombo(d, 0, TFormSceneRobot::ColKind, SceneSensorKindCaption(TSceneSensorKind::Floor));
         },
         u"PC0 是开关量输入"_s},
        {"a bumper on an analog input",
         [&](TFormSceneRobot& d) {
             d.AddSensor();
             setCombo(d, 0, TFormSceneRobot::ColInput, u"ADC1"_s);
         },
         u"ADC1 是模拟量输入"_s},
        {"a body that reaches a wall", [](TFormSceneRobot& d) { d.RadiusBox->setValue(120); },
         u"压到了墙"_s},
    };
    TScene scene;
    scene.Walls.push_back({{{-300, 100}, {300, 100}}, 10});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TFormSceneRobot dialog;
        dialog.SetScene(scene);
        QPushButton* ok = dialog.Buttons->button(QDialogButtonBox::Ok);
        EXPECT_TRUE(ok->isEnabled());
        c.Break(dialog);
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_TRUE(dialog.ProblemLabel->text().contains(c.Said))
            << dialog.ProblemLabel->text().toStdString();
        EXPECT_EQ(dialog.Problem(), dialog.ProblemLabel->text());
        // Mended: the row removed, or the body made small again.
        dialog.RadiusBox->setValue(60);
        while (!dialog.Problem().isEmpty() && dialog.Table->rowCount() > 0) {
            dialog.Table->setCurrentCell(dialog.Table->rowCount() - 1, 0);
            dialog.RemoveSensor();
        }
        EXPECT_TRUE(dialog.Problem().isEmpty());
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_FALSE(dialog.ProblemLabel->isVisibleTo(&dialog));
    }
}

// 机器人… through the window: what the dialog keeps becomes the scene (and
// the panel follows it); 取消 changes nothing.
TEST_F(SceneWindow, TheRobotDialogKeepsItsRobotInTheScene) {
    TFormSimulate form;
    form.show();
    ASSERT_TRUE(form.OpenExampleScene(u"围墙盒子"_s));
    const TScene before = form.Scene();
    const auto answer = [](bool keep) {
        QTimer::singleShot(0, [keep] {
            auto* dialog = qobject_cast<TFormSceneRobot*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->AddSensor(); // PC1, the first free input: a bumper
            dialog->RadiusBox->setValue(80);
            dialog->Buttons->button(keep ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
    };
    answer(false);
    form.RobotAction->trigger();
    EXPECT_EQ(form.Scene(), before);
    EXPECT_TRUE(form.PcSwitches[1]->isEnabled());
    EXPECT_FALSE(form.SceneLabel->text().contains(u"已改动"_s));
    answer(true);
    form.RobotAction->trigger();
    const TSceneRobot& robot = form.Scene().Robot;
    EXPECT_EQ(robot.RadiusMm, 80);
    ASSERT_EQ(robot.Sensors.size(), 2u);
    EXPECT_EQ(robot.Sensors[1].Input, "PC1");
    EXPECT_EQ(robot.Sensors[1].Kind, TSceneSensorKind::Bumper);
    EXPECT_EQ(form.ScenePath(), FindSceneExample(u"围墙盒子")->Path);
    EXPECT_FALSE(form.PcSwitches[1]->isEnabled());
    EXPECT_EQ(form.SceneLabel->text(), u"场景：围墙盒子（示例，已改动，未保存）"_s);
    // Saved, it is the file's scene as it is now.
    ASSERT_TRUE(form.SaveSceneTo(Dir.filePath(u"box.json"_s)));
    EXPECT_EQ(form.SceneLabel->text(), u"场景：围墙盒子"_s);
    EXPECT_EQ(form.Scene().Robot.Sensors.size(), 2u);
}

} // namespace
