// The simulation window's task: the 任务 menu (examples, files, closing),
// the goals panel ticking while the robot runs and its result, the run
// stopped at the time limit, the fixed inputs, what it remembers; and the
// task dialog: what it refuses and the file it writes, which grade reads.

#include "simwindow/frmSimulate.h"

#include "SimTestListing.h"
#include "simwindow/SceneFile.h"
#include "simwindow/SimSettingsStore.h"
#include "simwindow/TaskExamples.h"
#include "simwindow/TaskFile.h"
#include "simwindow/TaskPanel.h"
#include "simwindow/frmTask.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace simwindow_test;
using namespace Qt::StringLiterals;

namespace {

// A corridor: a wall across the far end, a goal zone before it and a pit
// to the left; a bumper in front.
const QByteArray CorridorScene = R"({"scene": 1, "name": "走廊",
 "walls": [{"points_mm": [[-300, 600], [300, 600]]}],
 "zones": [{"name": "终点", "rect_mm": [-100, 300, 200, 200], "color": "#C0FFC0"},
           {"name": "坑", "rect_mm": [-400, -100, 200, 200]}],
 "robot": {"sensors": [{"input": "PC0", "kind": "bumper"}]}})";

// Each test starts and ends with no scene or task remembered.
class TaskWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        StoreScene({});
        StoreTask({});
    }
    void TearDown() override {
        StoreScene({});
        StoreTask({});
    }

    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = Dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QString CorridorTask(const QByteArray& goals, const QByteArray& more = {}) {
        Write(u"corridor.json"_s, CorridorScene);
        return Write(u"task.json"_s, R"({"task": 1, "name": "开到终点", "text": "开进绿色区域。",
 "scene": "corridor.json", )" + more + R"("goals": )" + goals + "}");
    }

    QTemporaryDir Dir;
};

std::vector<TTaskGoalState> States(const TFormSimulate& form) {
    return form.TaskPanel->Check()->States();
}

// Runs what is loaded until it stops, as fast as it goes.
void RunToEnd(TFormSimulate& form) {
    form.SetSpeed(TFormSimulate::SpeedFastest);
    form.RunClick();
    for (int i = 0; i < 1000 && form.Running(); ++i)
        QTest::qWait(5);
    ASSERT_FALSE(form.Running());
}

TEST_F(TaskWindow, EveryExampleTaskOpensFromTheMenuWithItsSceneAndGoals) {
    TFormSimulate form;
    ASSERT_EQ(std::size_t(form.ExampleTaskActions.size()), TaskExamples().size());
    EXPECT_FALSE(form.EditTaskAction->isEnabled());
    EXPECT_FALSE(form.CloseTaskAction->isEnabled());
    for (std::size_t i = 0; i < TaskExamples().size(); ++i) {
        const TTaskExample& example = TaskExamples()[i];
        SCOPED_TRACE(example.Title.toStdString());
        form.ExampleTaskActions[qsizetype(i)]->trigger();
        ASSERT_TRUE(form.TaskActive()) << form.SceneMessage().toStdString();
        EXPECT_EQ(form.TaskPath(), example.Path);
        const TTask& task = *form.TaskPanel->Task();
        EXPECT_EQ(QString::fromStdString(task.Name), example.Title);
        // The scene is the example scene the task names, as the 场景 menu
        // opens it.
        EXPECT_TRUE(form.ScenePath().startsWith(u":/scenes/"_s)) << form.ScenePath().toStdString();
        EXPECT_EQ(form.Scene(), task.Scene);
        EXPECT_EQ(form.TaskPanel->GoalList->count(), int(task.Goals.size()));
        EXPECT_TRUE(form.TaskPanel->isVisibleTo(&form));
        EXPECT_TRUE(form.TaskPanel->NameLabel->text().contains(example.Title));
        EXPECT_FALSE(form.SettingsButton->isEnabled()) << "the task's units";
        EXPECT_EQ(ReadStoredTask(), (TStoredTask{TStoredTask::TKind::Example, example.Title}));
        EXPECT_TRUE(form.EditTaskAction->isEnabled());
    }
    const TScene scene = form.Scene();
    form.CloseTaskAction->trigger();
    EXPECT_FALSE(form.TaskActive());
    EXPECT_FALSE(form.TaskPanel->isVisibleTo(&form));
    EXPECT_EQ(form.Scene(), scene) << "closing the task keeps its scene";
    EXPECT_TRUE(form.SettingsButton->isEnabled());
    EXPECT_EQ(ReadStoredTask(), TStoredTask{});
    EXPECT_FALSE(form.CloseTaskAction->isEnabled());
}

// A task file: its goals tick as the robot runs; the result in words at the
// end; Reset starts the check again. One program meets every goal, one
// misses the goal zone, one drives into the pit.
TEST_F(TaskWindow, TheGoalsFollowTheRunAndTheResultIsInWords) {
    const QString file = CorridorTask(R"([{"reach": "终点"}, {"avoid": "坑"}, {"stay": "终点"}])");
    struct TCase {
        const char* What;
        QStringList Program;
        bool Passed;
        QString Result;
        std::vector<TTaskGoalState> States;
    };
    using S = TTaskGoalState;
    const std::vector<TCase> cases = {
        {"into the goal and stop", {u"FD 400"_s, u"END"_s}, true, u"任务完成！"_s,
         {S::Met, S::Met, S::Met}},
        {"not far enough", {u"FD 100"_s, u"END"_s}, false, u"任务没有完成：没有到达“终点”"_s,
         {S::Failed, S::Met, S::Failed}},
        {"into the pit", {u"LT 90"_s, u"FD 300"_s, u"END"_s}, false,
         u"任务没有完成：没有到达“终点”"_s, {S::Failed, S::Failed, S::Failed}},
    };
    TFormSimulate form;
    ASSERT_TRUE(form.OpenTaskFile(file)) << form.SceneMessage().toStdString();
    EXPECT_EQ(form.ScenePath(), QFileInfo(Dir.filePath(u"corridor.json"_s)).absoluteFilePath());
    EXPECT_EQ(ReadStoredTask(), (TStoredTask{TStoredTask::TKind::File, QFileInfo(file).absoluteFilePath()}));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(form.LoadListing(Listing(c.Program)));
        EXPECT_EQ(States(form), (std::vector<S>{S::Pending, S::Pending, S::Pending}));
        EXPECT_EQ(form.TaskPanel->ResultLabel->text(), u"已达成 0 / 3 个目标"_s);
        RunToEnd(form);
        EXPECT_TRUE(form.TaskPanel->Over());
        EXPECT_EQ(form.TaskPanel->Passed(), c.Passed);
        EXPECT_EQ(form.TaskPanel->ResultLabel->text(), c.Result);
        EXPECT_EQ(States(form), c.States);
        // Each goal's mark says what it is.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(form.TaskPanel->GoalList->item(i)->data(Qt::UserRole).toInt(), int(c.States[size_t(i)]));
    }
    // Reset: the check starts again with the run.
    form.ResetClick();
    EXPECT_EQ(States(form), (std::vector<S>{S::Pending, S::Pending, S::Pending}));
    EXPECT_FALSE(form.TaskPanel->Over());
}

// Stepped, a goal ticks on the step that shows it, before the end.
TEST_F(TaskWindow, AReachTicksOnTheStepThatGetsThere) {
    TFormSimulate form;
    ASSERT_TRUE(form.OpenTaskFile(CorridorTask(R"([{"reach": "终点"}, {"stay": "终点"}])")));
    ASSERT_TRUE(form.LoadListing(Listing({u"FD 400"_s, u"WAIT 10"_s, u"END"_s})));
    using S = TTaskGoalState;
    form.StepClick(); // the header
    form.StepClick(); // FD 400: into the goal zone
    EXPECT_EQ(States(form), (std::vector<S>{S::Met, S::Pending}));
    EXPECT_EQ(form.TaskPanel->ResultLabel->text(), u"已达成 1 / 2 个目标"_s);
    form.StepClick();
    form.StepClick();
    EXPECT_EQ(States(form), (std::vector<S>{S::Met, S::Met}));
    EXPECT_EQ(form.TaskPanel->ResultLabel->text(), u"任务完成！"_s);
}

// A program that never ends stops at the task's time limit, exactly, at
// every speed; Run after that starts the run and the check again.
TEST_F(TaskWindow, TheRunStopsAtTheTimeLimit) {
    TFormSimulate form;
    ASSERT_TRUE(form.OpenTaskFile(CorridorTask(R"([{"avoid": "坑"}])", R"("until_ms": 1234, )")));
    ASSERT_TRUE(form.LoadListing(Listing({u"WAIT 1"_s, u"GOTO 20"_s})));
    for (const TFormSimulate::TSpeed speed :
         {TFormSimulate::SpeedFastest, TFormSimulate::SpeedFour, TFormSimulate::SpeedNormal}) {
        SCOPED_TRACE(int(speed));
        form.SetSpeed(speed);
        form.RunClick();
        EXPECT_EQ(form.Run().Sim().TimeMs(), 0) << "a new run";
        for (int i = 0; i < 2000 && form.Running(); ++i)
            QTest::qWait(5);
        ASSERT_FALSE(form.Running());
        EXPECT_EQ(form.Run().Sim().TimeMs(), 1234);
        EXPECT_TRUE(form.TaskPanel->Passed());
        EXPECT_EQ(form.TaskPanel->ResultLabel->text(), u"任务完成！"_s);
    }
    // A step whose statement ends after the limit stops at it too.
    ASSERT_TRUE(form.LoadListing(Listing({u"FD 5000"_s, u"END"_s})));
    form.StepClick(); // the header
    form.StepClick();
    EXPECT_EQ(form.Run().Sim().TimeMs(), 1234);
    EXPECT_TRUE(form.TaskPanel->Over());
    form.StepClick(); // a new run: its header
    EXPECT_FALSE(form.TaskPanel->Over());
    form.StepClick();
    EXPECT_EQ(form.Run().Sim().TimeMs(), 1234) << "stepped to the limit again";
}

// A runtime error is no pass, whatever goals were met.
TEST_F(TaskWindow, ARuntimeErrorIsNoPass) {
    TFormSimulate form;
    ASSERT_TRUE(form.OpenTaskFile(CorridorTask(R"([{"reach": "终点"}])")));
    ASSERT_TRUE(form.LoadListing(Listing({u"FD 400"_s, u"A=1/0"_s})));
    RunToEnd(form);
    EXPECT_EQ(form.TaskPanel->Check()->States(), std::vector<TTaskGoalState>{TTaskGoalState::Met});
    EXPECT_FALSE(form.TaskPanel->Passed());
    EXPECT_EQ(form.TaskPanel->ResultLabel->text(), u"任务没有完成：程序运行出错"_s);
}

// The task's fixed inputs reach the program and cannot be changed on the
// panel; closed, they are the pupil's again. Its units are the run's.
TEST_F(TaskWindow, FixedInputsAndUnitsAreTheTasks) {
    TFormSimulate form;
    ASSERT_TRUE(form.OpenTaskFile(
        CorridorTask(R"([{"var": "A", "equals": 1700}])",
                     R"("inputs": {"PC3": 1, "ADC2": 700, "PINB": -5}, "settings": {"statement_ms": 2}, )")));
    EXPECT_EQ(form.Settings().StatementMs, 2);
    ASSERT_TRUE(form.LoadListing(Listing({u"A=PC3*1000+ADC2+PINB+5"_s, u"END"_s})));
    EXPECT_FALSE(form.PcSwitches[3]->isEnabled());
    EXPECT_TRUE(form.PcSwitches[3]->isChecked());
    EXPECT_FALSE(form.AdcSliders[2]->isEnabled());
    EXPECT_EQ(form.AdcSliders[2]->value(), 700);
    EXPECT_FALSE(form.PinBoxes[1]->isEnabled());
    form.PcSwitches[4]->setChecked(true); // the others stay the pupil's
    RunToEnd(form);
    EXPECT_EQ(form.Run().Sim().Variable(0), 1700);
    EXPECT_EQ(form.Run().Sim().TimeMs(), 4) << "two statements of 2 ms";
    EXPECT_TRUE(form.TaskPanel->Passed());
    EXPECT_EQ(form.Run().Sim().Inputs().Pc[4], 1);
    // Another task that fixes none: the inputs are the pupil's again, the
    // task's values gone, the pupil's own kept.
    form.OpenExampleTask(u"走出迷宫"_s);
    EXPECT_TRUE(form.PcSwitches[3]->isEnabled());
    EXPECT_FALSE(form.PcSwitches[3]->isChecked());
    EXPECT_TRUE(form.PcSwitches[4]->isChecked());
    EXPECT_TRUE(form.AdcSliders[2]->isEnabled());
    EXPECT_EQ(form.AdcSliders[2]->value(), 0);
    EXPECT_TRUE(form.PinBoxes[1]->isEnabled());
    EXPECT_EQ(form.PinBoxes[1]->value(), 0);
    ASSERT_TRUE(form.OpenTaskFile(Dir.filePath(u"task.json"_s)));
    EXPECT_FALSE(form.PcSwitches[3]->isEnabled());
    form.CloseTask();
    EXPECT_TRUE(form.PcSwitches[3]->isEnabled());
    EXPECT_FALSE(form.PcSwitches[3]->isChecked());
    EXPECT_TRUE(form.AdcSliders[2]->isEnabled());
    EXPECT_TRUE(form.PinBoxes[1]->isEnabled());
    EXPECT_EQ(form.PinBoxes[1]->value(), 0);
    EXPECT_EQ(form.Settings(), ReadStoredSimSettings());
}

// A task that cannot be read is refused with the reason and the task in
// use stays; another scene closes the task.
TEST_F(TaskWindow, ABadTaskIsRefusedAndAnotherSceneClosesTheTask) {
    TFormSimulate form;
    const QString good = CorridorTask(R"([{"reach": "终点"}])");
    ASSERT_TRUE(form.OpenTaskFile(good));
    const QString bad = Write(u"bad.json"_s, R"({"task": 1, "scene": "corridor.json", "goals": [{"reach": "出口"}]})");
    EXPECT_FALSE(form.OpenTaskFile(bad));
    EXPECT_TRUE(form.SceneMessage().contains(u"出口"_s)) << form.SceneMessage().toStdString();
    EXPECT_TRUE(form.SceneMessage().contains(u"仍用原来的任务"_s));
    EXPECT_EQ(form.TaskPath(), QFileInfo(good).absoluteFilePath());
    form.NewSceneAction->trigger();
    EXPECT_FALSE(form.TaskActive());
    EXPECT_EQ(ReadStoredTask(), TStoredTask{});
}

// The task in use opens again in the next window.
TEST_F(TaskWindow, TheTaskInUseOpensAgainNextTime) {
    {
        TFormSimulate form;
        ASSERT_TRUE(form.OpenExampleTask(u"走出迷宫"_s));
    }
    TFormSimulate again;
    ASSERT_TRUE(again.TaskActive());
    EXPECT_EQ(again.TaskPath(), FindTaskExample(u"走出迷宫")->Path);
    EXPECT_EQ(again.ScenePath(), u":/scenes/maze.json"_s);
}

// ---- The task dialog ----

TScene CorridorSceneValue() {
    std::string error;
    const std::optional<TScene> scene =
        ReadScene(std::string_view(CorridorScene.constData(), size_t(CorridorScene.size())), "",
                  {}, error);
    EXPECT_TRUE(scene) << error;
    return scene.value_or(TScene{});
}

// What a teacher fills in, goal by goal, is the task the file holds: read
// back as grade reads it, beside its scene, named relatively.
TEST_F(TaskWindow, TheDialogWritesATaskGradeReads) {
    const QString sceneFile = Write(u"corridor.json"_s, CorridorScene);
    TFormTask dialog;
    TSimSettings settings;
    settings.TimeUnitMs = 20;
    dialog.SetScene(CorridorSceneValue(), settings);
    // Mounted inputs cannot be fixed.
    EXPECT_FALSE(dialog.SetFixedInput(u"PC0"_s, 1));
    ASSERT_TRUE(dialog.SetFixedInput(u"ADC4"_s, 512));
    ASSERT_TRUE(dialog.SetFixedInput(u"PIND"_s, -3));
    dialog.NameEdit->setText(u"开到终点"_s);
    dialog.TextEdit->setPlainText(u"开进绿色区域，不要碰墙。"_s);
    dialog.UntilBox->setValue(30);
    using K = TTaskGoal::TKind;
    dialog.AddGoal(K::Reach);
    dialog.ByCheck->setChecked(true);
    dialog.ByBox->setValue(5.5);
    dialog.AddGoal(K::Avoid);
    dialog.ZoneBox->setCurrentText(u"坑"_s);
    dialog.AddGoal(K::MaxBumps);
    dialog.NumberBox->setValue(2);
    dialog.AddGoal(K::Ended);
    dialog.EndingBox->setCurrentIndex(1);
    dialog.AddGoal(K::Var);
    dialog.VariableBox->setCurrentIndex(2);
    dialog.NumberBox->setValue(-7);
    dialog.AddGoal(K::Stay); // changed to another kind below
    dialog.KindBox->setCurrentIndex(dialog.KindBox->findData(int(K::Said)));
    dialog.NumberBox->setValue(3);
    dialog.AddGoal(K::Leds);
    dialog.NumberBox->setValue(6);
    dialog.AddGoal(K::Played);
    dialog.AddGoal(K::Stay);
    dialog.GoalList->setCurrentRow(dialog.GoalList->count() - 1);
    dialog.RemoveGoal();
    EXPECT_EQ(dialog.GoalList->item(0)->text(), u"在 5.5 秒内到达“终点”"_s);
    EXPECT_EQ(dialog.GoalList->item(1)->text(), u"不进入“坑”"_s);

    dialog.SceneFile = sceneFile;
    QString suggested;
    const QString taskFile = Dir.filePath(u"tasks/corridor_task.json"_s);
    ASSERT_TRUE(QDir(Dir.path()).mkpath(u"tasks"_s));
    dialog.ChooseFile = [&](const QString& s) {
        suggested = s;
        return taskFile;
    };
    ASSERT_TRUE(dialog.Save()) << dialog.Problem().toStdString();
    EXPECT_EQ(suggested, QFileInfo(sceneFile).absoluteDir().absoluteFilePath(u"开到终点.json"_s));
    EXPECT_EQ(dialog.SavedFile(), QFileInfo(taskFile).absoluteFilePath());

    QString error;
    const std::optional<TTask> read = ReadTaskFile(taskFile, error);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_EQ(read->ScenePath, "../corridor.json");
    EXPECT_EQ(read->Name, "开到终点");
    EXPECT_EQ(read->Text, "开进绿色区域，不要碰墙。");
    EXPECT_EQ(read->UntilMs, 30000);
    EXPECT_EQ(read->Settings, settings);
    EXPECT_EQ(read->Scene, CorridorSceneValue());
    EXPECT_EQ(read->Inputs, (std::vector<std::pair<std::string, std::int16_t>>{{"ADC4", 512}, {"PIND", -3}}));
    std::vector<TTaskGoal> goals(8);
    goals[0] = {K::Reach, "终点", 5500};
    goals[1].Kind = K::Avoid;
    goals[1].Zone = "坑";
    goals[2].Kind = K::MaxBumps;
    goals[2].Number = 2;
    goals[3].Kind = K::Ended;
    goals[3].Ending = TSimStop::LastLine;
    goals[4].Kind = K::Var;
    goals[4].Variable = 'C';
    goals[4].Number = -7;
    goals[5].Kind = K::Said;
    goals[5].Number = 3;
    goals[6].Kind = K::Leds;
    goals[6].Number = 6;
    goals[7].Kind = K::Played;
    EXPECT_EQ(read->Goals, goals);

    // Opened again in the dialog and saved unchanged: the same bytes.
    const QByteArray before = [&] {
        QFile f(taskFile);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }();
    TFormTask again;
    again.SetTask(*read);
    again.SceneFile = sceneFile;
    again.TaskFile = taskFile;
    again.ChooseFile = [&](const QString& s) { return s; };
    ASSERT_TRUE(again.Save()) << again.Problem().toStdString();
    QFile after(taskFile);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

// Bad values are refused in the dialog, with the reason, and nothing is
// written.
TEST_F(TaskWindow, TheDialogRefusesBadValues) {
    const QString sceneFile = Write(u"corridor.json"_s, CorridorScene);
    struct TCase {
        const char* What;
        std::function<void(TFormTask&)> Fill;
        QString Problem;
    };
    using K = TTaskGoal::TKind;
    const std::vector<TCase> cases = {
        {"no name", [](TFormTask& d) { d.NameEdit->clear(); }, u"名称"_s},
        {"no goal",
         [](TFormTask& d) {
             d.GoalList->setCurrentRow(0);
             d.RemoveGoal();
         },
         u"至少要有一个目标"_s},
        {"a reach by a time after the limit",
         [](TFormTask& d) {
             d.UntilBox->setValue(10);
             d.GoalList->setCurrentRow(0);
             d.ByCheck->setChecked(true);
             d.ByBox->setValue(12);
         },
         u"超过了任务的时间限制"_s},
        {"a zone goal in a scene without zones",
         [](TFormTask& d) {
             d.SetScene(TScene{}, TSimSettings{});
             d.AddGoal(K::Avoid);
         },
         u"场景里没有区域"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TFormTask dialog;
        dialog.SetScene(CorridorSceneValue(), TSimSettings{});
        dialog.NameEdit->setText(u"任务"_s);
        dialog.AddGoal(K::Reach);
        c.Fill(dialog);
        dialog.SceneFile = sceneFile;
        bool asked = false;
        dialog.ChooseFile = [&](const QString&) {
            asked = true;
            return Dir.filePath(u"never.json"_s);
        };
        EXPECT_FALSE(dialog.Save());
        EXPECT_TRUE(dialog.Problem().contains(c.Problem)) << dialog.Problem().toStdString();
        EXPECT_FALSE(asked);
        EXPECT_FALSE(QFile::exists(Dir.filePath(u"never.json"_s)));
    }
}

// A scene with no file is saved first, when the teacher says so; the task
// is never written over its own scene.
TEST_F(TaskWindow, TheDialogSavesAnUnsavedSceneFirst) {
    TFormTask dialog;
    dialog.SetScene(CorridorSceneValue(), TSimSettings{});
    dialog.NameEdit->setText(u"走廊"_s);
    dialog.AddGoal(TTaskGoal::TKind::Reach);
    const QString sceneFile = Dir.filePath(u"走廊.json"_s);
    int saves = 0;
    dialog.SaveScene = [&] {
        ++saves;
        WriteSceneFile(sceneFile, CorridorSceneValue());
        return sceneFile;
    };
    dialog.AskSaveScene = [](const QString&) { return false; };
    EXPECT_FALSE(dialog.Save());
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(dialog.Problem().contains(u"场景还没有保存"_s));
    dialog.AskSaveScene = [](const QString&) { return true; };
    QString suggested;
    dialog.ChooseFile = [&](const QString& s) {
        suggested = s;
        return s;
    };
    ASSERT_TRUE(dialog.Save()) << dialog.Problem().toStdString();
    EXPECT_EQ(saves, 1);
    // The task's name is the scene's: the file suggested is another.
    EXPECT_EQ(suggested, QFileInfo(sceneFile).absoluteDir().absoluteFilePath(u"走廊_任务.json"_s));
    QString error;
    const std::optional<TTask> read = ReadTaskFile(suggested, error);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_EQ(read->ScenePath, "走廊.json");
    dialog.ChooseFile = [&](const QString&) { return sceneFile; };
    EXPECT_FALSE(dialog.Save());
    EXPECT_TRUE(dialog.Problem().contains(u"场景文件"_s));
    EXPECT_TRUE(ReadSceneFile(sceneFile, error)) << "the scene is still the scene";
}

// 新建任务 through the window: what the dialog saves is the task in use.
TEST_F(TaskWindow, ANewTaskSavedIsTheTaskInUse) {
    TFormSimulate form;
    ASSERT_TRUE(form.OpenSceneFile(Write(u"corridor.json"_s, CorridorScene)));
    const QString taskFile = Dir.filePath(u"new_task.json"_s);
    bool shown = false;
    form.TaskDialogShown = [&](TFormTask& dialog) {
        shown = true;
        EXPECT_EQ(dialog.SceneFile, form.ScenePath());
        EXPECT_EQ(dialog.GoalList->count(), 1) << "a first goal to start from";
        dialog.NameEdit->setText(u"新任务"_s);
        dialog.ChooseFile = [&](const QString&) { return taskFile; };
        EXPECT_TRUE(dialog.Save()) << dialog.Problem().toStdString();
    };
    form.NewTaskAction->trigger();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(form.TaskActive());
    EXPECT_EQ(form.TaskPath(), QFileInfo(taskFile).absoluteFilePath());
    EXPECT_EQ(form.TaskPanel->Task()->Name, "新任务");
}

} // namespace
