// The simulation window's task: the 任务 menu, the goals panel and the
// check of the run (see frmSimulate.h).

#include "simwindow/frmSimulate.h"

#include "simwindow/SimFloor.h"
#include "simwindow/SimSettingsStore.h"
#include "simwindow/TaskExamples.h"
#include "simwindow/TaskFile.h"
#include "simwindow/TaskPanel.h"
#include "simwindow/frmTask.h"

#include <QTimer>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Paths with this prefix are Qt resources, that is, the examples. Such a task or scene has no file
// of its own, so it is never offered as a folder to open in or as a file to save over.
const QString ResourcePrefix = u":/"_s;
// Marks an input's switch, slider or box whose value a task set.
constexpr const char* TaskFixedProperty = "taskFixed";

// The line under the floor, as the window writes it; a task's units are
// the task's own.
QString TaskUnitsText(const TSimSettings& settings, bool task) {
    // Only the first sentence differs. Without a task the pupil is told the units can be
    // calibrated; with one, that they are the task's.
    if (!task)
        return u"%1。真机走得不一样时，可在“单位…”里按真机校准。\n单位（假设）：%2"_s.arg(
            SimUnitsMeaning(settings), SimSettingsSummary(settings));
    return u"%1（任务规定的单位）。\n单位（假设）：%2"_s.arg(SimUnitsMeaning(settings),
                                                         SimSettingsSummary(settings));
}

// The input's value in the run's inputs, by its name ("PC3", "MIC", "ADC1",
// "PINB").
std::int16_t* InputSlot(TSimInputs& inputs, const std::string& name) {
    // Only a single digit below the count is accepted, so "PC3" gives Pc[3]. A name of another
    // length or an out-of-range digit falls through to the other tests.
    if (name.size() == 3 && name.starts_with("PC") && name[2] >= '0' && name[2] < '0' + SimPcCount)
        return &inputs.Pc[std::size_t(name[2] - '0')];
    if (name == "MIC")
        return &inputs.Mic;
    if (name.size() == 4 && name.starts_with("ADC") && name[3] >= '0' &&
        name[3] < '0' + SimAdcCount)
        return &inputs.Adc[std::size_t(name[3] - '0')];
    // Ports are lettered from A, so "PINB" gives Pin[1].
    if (name.size() == 4 && name.starts_with("PIN") && name[3] >= 'A' &&
        name[3] < 'A' + SimPortCount)
        return &inputs.Pin[std::size_t(name[3] - 'A')];
    // An unknown name gives no slot, and ApplyTaskInputs then skips that input.
    return nullptr;
}

} // namespace

// MenuBar must already exist. The closing UpdateTaskActions may run before the goals panel is
// made, and then leaves Edit and Close disabled.
void TFormSimulate::MakeTaskMenu() {
    TaskMenu = MenuBar->addMenu(u"任务(&T)"_s);
    TaskMenu->setObjectName(u"TaskMenu"_s);
    TaskMenu->setToolTipsVisible(true);
    for (const TTaskExample& example : TaskExamples()) {
        QAction* action = TaskMenu->addAction(example.Title);
        action->setToolTip(
            u"示例任务：打开它的场景和目标；能完成它的程序在主窗口“帮助 > 示例 > %1”"_s.arg(
                example.Program));
        // The title is captured by value, so each action opens its own example.
        const QString title = example.Title;
        connect(action, &QAction::triggered, this, [this, title] { OpenExampleTask(title); });
        ExampleTaskActions << action;
    }
    TaskMenu->addSeparator();
    OpenTaskAction = TaskMenu->addAction(u"打开任务…"_s);
    NewTaskAction = TaskMenu->addAction(u"新建任务…"_s);
    NewTaskAction->setToolTip(u"给现在的场景定目标，存成任务文件（放在场景旁边）"_s);
    EditTaskAction = TaskMenu->addAction(u"编辑任务…"_s);
    CloseTaskAction = TaskMenu->addAction(u"关闭任务"_s);
    CloseTaskAction->setToolTip(u"不再检查目标，场景留着"_s);
    connect(OpenTaskAction, &QAction::triggered, this, [this] { OpenTaskClick(); });
    connect(NewTaskAction, &QAction::triggered, this, [this] { NewTaskClick(); });
    connect(EditTaskAction, &QAction::triggered, this, [this] { EditTaskClick(); });
    connect(CloseTaskAction, &QAction::triggered, this, [this] { CloseTask(); });
    UpdateTaskActions();
}

QWidget* TFormSimulate::MakeTaskPanel() {
    TaskPanel = new TTaskPanel(this);
    // Every run from the start is checked from the start.
    connect(this, &TFormSimulate::RunCleared, TaskPanel, [this] { TaskPanel->Restart(); });
    // A run continued from an earlier moment is checked from there: where
    // it has been and what it bumped are part of the run's state; what it
    // said or played before that moment is not seen again.
    connect(this, &TFormSimulate::RunCutAt, TaskPanel, [this] {
        // The panel starts over and at once takes the state at the cut moment as its first
        // observation. This way a goal already met there counts.
        TaskPanel->Restart();
        ObserveTask();
        TaskEventsTaken();
    });
    // The scene edited while a task is in use: the goals find their zones
    // in it as it is now.
    connect(this, &TFormSimulate::SceneChanged, TaskPanel, [this] {
        // Without a task the panel keeps whatever scene it had; a later TakeTask gives it the
        // task's.
        if (!TaskActive())
            return;
        TaskPanel->SetScene(SceneValue);
        ShowTaskInputs();
    });
    return TaskPanel;
}

bool TFormSimulate::TaskActive() const {
    // The null test lets this be asked before MakeTaskPanel has run.
    return TaskPanel && TaskPanel->Task().has_value();
}

void TFormSimulate::UpdateTaskActions() {
    EditTaskAction->setEnabled(TaskActive());
    CloseTaskAction->setEnabled(TaskActive());
}

void TFormSimulate::ShowTaskMessage(const QString& message) {
    ShowSceneMessage(message);
}

void TFormSimulate::TakeTask(const TTask& task, const QString& path) {
    // A message left from a refused task is cleared once a task opens.
    ShowTaskMessage(QString());
    TaskPathValue = path;
    // The task's units for its runs, not kept in the settings.
    SettingsValue = task.Settings;
    UnitsLabel->setText(TaskUnitsText(SettingsValue, true));
    SettingsButton->setEnabled(false);
    SettingsButton->setToolTip(u"任务规定了单位；关闭任务后可以改"_s);
    TaskPanel->SetTask(task);
    // The goals panel makes the window wider: it moves back onto its
    // screen once the layout has grown.
    QTimer::singleShot(0, this, [this] { KeepOnScreen(); });
    // Set before SetScene, so the task's scene counts as unchanged since opened. RunTaskDialog's
    // sceneFile compares against it.
    OpenedScene = task.Scene;
    SetScene(task.Scene, TaskScenePath(task, path));
    Floor->ResetView();
    // Both are stored, so the task and its scene open again next time.
    RememberScene();
    RememberTask();
    UpdateTaskActions();
}

bool TFormSimulate::OpenExampleTask(const QString& title) {
    const TTaskExample* example = FindTaskExample(title);
    if (!example) {
        ShowTaskMessage(u"没有示例任务“%1”。"_s.arg(title));
        return false;
    }
    QString error;
    // An example is read from the resources; on failure error says why and the task in use stays.
    const std::optional<TTask> task = ReadResourceTask(example->Path, error);
    if (!task) {
        ShowTaskMessage(error);
        return false;
    }
    TakeTask(*task, example->Path);
    return true;
}

bool TFormSimulate::OpenTaskFile(const QString& file) {
    QString error;
    const std::optional<TTask> task = ReadTaskFile(file, error);
    if (!task) {
        // When a task is already in use, the reason is followed by a note that it stays.
        ShowTaskMessage(TaskActive() ? u"%1（仍用原来的任务）"_s.arg(error) : error);
        return false;
    }
    // The absolute path is kept, so the remembered task and the folder offered next do not depend
    // on the working directory.
    TakeTask(*task, QFileInfo(file).absoluteFilePath());
    return true;
}

void TFormSimulate::CloseTask() {
    // Without a task nothing changes, not even the stored settings or the run.
    if (!TaskActive())
        return;
    TaskPanel->SetTask(std::nullopt);
    TaskPathValue.clear();
    // An empty record replaces the remembered task, so the next start opens a different one, or
    // none.
    StoreTask({});
    // The units go back to the stored ones, which TakeTask never overwrote.
    SettingsValue = ReadStoredSimSettings();
    UnitsLabel->setText(TaskUnitsText(SettingsValue, false));
    SettingsButton->setEnabled(true);
    SettingsButton->setToolTip(QString());
    // The inputs the task fixed are the pupil's again.
    ShowTaskInputs();
    ReadInputs();
    UpdateTaskActions();
    // From the start, at the units of the settings.
    if (SimRun.Loaded() && CanRun)
        LoadListing(LoadedListing);
    else
        SimRun.Reset(SettingsValue);
    ShowState();
}

void TFormSimulate::OpenTaskClick() {
    // An example task, or none, starts the dialog in the scene's folder; a task file starts it in
    // its own folder.
    const QString folder = TaskPathValue.isEmpty() || TaskPathValue.startsWith(ResourcePrefix)
                               ? SceneFolder()
                               : QFileInfo(TaskPathValue).absolutePath();
    const QString file = QFileDialog::getOpenFileName(this, u"打开任务"_s, folder,
                                                      u"任务文件 (*.json);;所有文件 (*)"_s);
    // A cancelled dialog gives an empty name, and nothing opens.
    if (!file.isEmpty())
        OpenTaskFile(file);
}

void TFormSimulate::NewTaskClick() {
    // The new task starts from the scene and units in use. Its empty goal list is what makes
    // RunTaskDialog treat it as new.
    TTask task;
    task.Scene = SceneValue;
    task.Settings = SettingsValue;
    task.Goals.clear();
    RunTaskDialog(task, QString());
}

void TFormSimulate::EditTaskClick() {
    if (!TaskActive())
        return;
    TTask task = *TaskPanel->Task();
    // The edited scene goes into the dialog, not the one the task was opened with.
    task.Scene = SceneValue; // as edited since
    // An example has no file to overwrite, so the dialog gets no task file.
    RunTaskDialog(task, TaskPathValue.startsWith(ResourcePrefix) ? QString() : TaskPathValue);
}

bool TFormSimulate::RunTaskDialog(const TTask& task, const QString& taskFile) {
    // The run is stopped first, so it does not go on under the modal dialog.
    StopRunning();
    TFormTask dialog(this);
    if (task.Goals.empty()) {
        dialog.setWindowTitle(u"新建任务"_s);
        dialog.SetScene(task.Scene, task.Settings);
        // The first goal offered is Reach when the scene has zones, or MaxBumps when it has none.
        dialog.AddGoal(task.Scene.Zones.empty() ? TTaskGoal::TKind::MaxBumps
                                                : TTaskGoal::TKind::Reach);
    } else {
        dialog.setWindowTitle(u"编辑任务"_s);
        dialog.SetTask(task);
    }
    dialog.TaskFile = taskFile;
    // The scene's file is offered only when it is a real file and the scene equals what was opened
    // or last saved. An example scene, or an edited one, gives an empty string.
    const auto sceneFile = [this] {
        const bool saved = !ScenePathValue.isEmpty() && !ScenePathValue.startsWith(ResourcePrefix) &&
                           SceneValue == OpenedScene;
        return saved ? ScenePathValue : QString();
    };
    dialog.SceneFile = sceneFile();
    // Save As runs, then the test is made again. The dialog thus gets a path only if the scene now
    // matches a file on disk.
    dialog.SaveScene = [this, sceneFile] {
        SaveSceneAsClick();
        return sceneFile();
    };
    // When a test hooks the dialog, it is not shown modally; the result is read from SavedFile as
    // it stands after the hook.
    if (TaskDialogShown)
        TaskDialogShown(dialog);
    else if (dialog.exec() != QDialog::Accepted)
        return false;
    if (dialog.SavedFile().isEmpty())
        return false;
    // The saved file opens like any task file, so through TakeTask it becomes the task in use.
    return OpenTaskFile(dialog.SavedFile());
}

void TFormSimulate::RememberTask() {
    TStoredTask stored;
    // Examples are remembered by title. The loop maps the path back to its title, and a path
    // matching none leaves the record empty.
    if (TaskPathValue.startsWith(ResourcePrefix)) {
        for (const TTaskExample& example : TaskExamples()) {
            if (example.Path == TaskPathValue)
                stored = {TStoredTask::TKind::Example, example.Title};
        }
    } else if (!TaskPathValue.isEmpty()) {
        stored = {TStoredTask::TKind::File, TaskPathValue};
    }
    StoreTask(stored);
}

void TFormSimulate::ReopenStoredTask() {
    const TStoredTask stored = ReadStoredTask();
    bool opened = false;
    // Value holds a title or a path, depending on Kind.
    if (stored.Kind == TStoredTask::TKind::Example)
        opened = OpenExampleTask(stored.Value);
    else if (stored.Kind == TStoredTask::TKind::File)
        opened = OpenTaskFile(stored.Value);
    // No StoreTask is called here, so the failed task stays remembered. ShowTaskMessage writes to
    // the scene message, so SceneMessage adds the reason just shown.
    if (!opened && stored.Kind != TStoredTask::TKind::None) {
        // Still remembered: a file on a stick not plugged in now opens
        // another time.
        ShowTaskMessage(u"上次用的任务没有打开。"_s + SceneMessage());
    }
}

void TFormSimulate::ObserveTask() {
    // Observing needs a loaded run, since the panel reads its simulator.
    if (TaskActive() && SimRun.Loaded())
        TaskPanel->Observe(SimRun.Sim());
}

void TFormSimulate::TaskEventsTaken() {
    if (!TaskActive())
        return;
    TaskPanel->EventsTaken();
    // The task's run ends at its time limit.
    if (TaskPanel->Over() && RunningFlag) {
        StopRunning();
        ShowRow(true);
    }
}

std::int64_t TFormSimulate::TaskTimeLeft() const {
    if (!TaskActive() || !SimRun.Loaded())
        return std::numeric_limits<std::int64_t>::max();
    // For example, with UntilMs 30000 and the clock at 31000 this gives 0. Without a task, or with
    // nothing loaded, the maximum means no limit.
    return std::max<std::int64_t>(0, TaskPanel->Task()->UntilMs - SimRun.Sim().TimeMs());
}

bool TFormSimulate::TaskOver() const {
    return TaskActive() && TaskPanel->Over();
}

TSimStop TFormSimulate::StepWithinTask() {
    const std::int64_t left = TaskTimeLeft();
    // The look-ahead happens only under a limit and while the program has not finished.
    if (left != std::numeric_limits<std::int64_t>::max() && !SimRun.Sim().Finished()) {
        // The trial step runs on a copy with no statement listener, so it reports nothing.
        TSimulator probe = SimRun.Sim();
        probe.SetStatementListener({});
        probe.Step();
        // If the statement would go past the limit (say a wait of 500 ms with 200 left), the run
        // is advanced by exactly what is left, with no statement cap, and stops there.
        if (probe.TimeMs() - SimRun.Sim().TimeMs() > left)
            return SimRun.Advance(left, std::numeric_limits<std::uint64_t>::max(), {});
    }
    return SimRun.Step();
}

void TFormSimulate::ApplyTaskInputs(TSimInputs& inputs) const {
    if (!TaskActive())
        return;
    // Names InputSlot does not know are skipped.
    for (const auto& [name, value] : TaskPanel->Task()->Inputs) {
        if (std::int16_t* slot = InputSlot(inputs, name))
            *slot = value;
    }
}

void TFormSimulate::ShowTaskInputs() {
    // What the scene's sensors drive, and the rest the pupil's, until the
    // task fixes some. An input a task fixed before is given back at 0.
    ShowMountedInputs();
    // The pin boxes are re-enabled and their tips reset each time, because a task may have fixed
    // them.
    for (int p = 0; p < SimPortCount; ++p) {
        PinBoxes[std::size_t(p)]->setEnabled(true);
        PinBoxes[std::size_t(p)]->setToolTip(u"PIN%1 读到的值"_s.arg(QChar(u'A' + p)));
    }
    std::vector<QWidget*> inputs(PcSwitches.begin(), PcSwitches.end());
    inputs.push_back(MicSlider);
    inputs.insert(inputs.end(), AdcSliders.begin(), AdcSliders.end());
    inputs.insert(inputs.end(), PinBoxes.begin(), PinBoxes.end());
    for (QWidget* w : inputs) {
        // Only widgets marked as task-fixed are given back, cleared to 0 or unchecked. Other
        // inputs keep the pupil's values.
        if (!w->property(TaskFixedProperty).toBool())
            continue;
        w->setProperty(TaskFixedProperty, false);
        if (auto* box = qobject_cast<QCheckBox*>(w))
            box->setChecked(false);
        else if (auto* slider = qobject_cast<QSlider*>(w))
            slider->setValue(0);
        else if (auto* spin = qobject_cast<QSpinBox*>(w))
            spin->setValue(0);
    }
    if (!TaskActive())
        return;
    for (const auto& [name, value] : TaskPanel->Task()->Inputs) {
        const QString input = QString::fromStdString(name);
        const QString tip = u"任务把 %1 固定为 %2，运行时不能改"_s.arg(input).arg(value);
        QWidget* widget = nullptr;
        // A name starting with PC picks a switch and one starting with PIN a box; any other is
        // taken as MIC or an ADC slider.
        if (name.starts_with("PC")) {
            QCheckBox* box = PcSwitches[std::size_t(name[2] - '0')];
            // The blocker keeps the widget's change signals quiet while the task's value is put
            // in.
            const QSignalBlocker blocker(box);
            box->setChecked(value != 0);
            widget = box;
        } else if (name.starts_with("PIN")) {
            QSpinBox* box = PinBoxes[std::size_t(name[3] - 'A')];
            const QSignalBlocker blocker(box);
            box->setValue(value);
            widget = box;
        } else {
            const bool mic = name == "MIC";
            QSlider* slider = mic ? MicSlider : AdcSliders[std::size_t(name[3] - '0')];
            QLabel* figure = mic ? MicValue : AdcValues[std::size_t(name[3] - '0')];
            QLabel* caption = mic ? MicCaption : AdcCaptions[std::size_t(name[3] - '0')];
            const QSignalBlocker blocker(slider);
            slider->setValue(value);
            figure->setText(QString::number(value));
            // The slider's caption and figure are greyed too and carry the same tip.
            for (QWidget* w : std::initializer_list<QWidget*>{caption, figure}) {
                w->setEnabled(false);
                w->setToolTip(tip);
            }
            widget = slider;
        }
        widget->setEnabled(false);
        widget->setToolTip(tip);
        // The mark lets the next ShowTaskInputs find this widget and give it back.
        widget->setProperty(TaskFixedProperty, true);
    }
}
