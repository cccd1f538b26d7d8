#pragma once

// The simulation window: runs the listing on the virtual robot and shows it
// (the floor with the trail, the lamps, the note and the speech bubble, the
// servo dials, the ports, the variables in use), with the sensor panel in
// which the pupil sets the inputs while it runs, Run, Pause, Step, Reset, the
// speed, and the units, kept in the settings and shown in the window.
//
// A timer paces the run: each frame runs the robot's clock on by the wall
// time since the last frame times the speed (or, at the fastest speed, as
// far as the frame's time allows), through TSimRun, with a statement budget
// and a time limit, so the window answers at once whatever the program does.
// The window tells which listing row is being run and where a run stopped on
// an error; the main window shows those on its listing and chart.
//
// The robot runs in a scene (floor, lines, walls, zones, lights, its start
// and sensors) chosen in the 场景 menu: an example, a file, or the bare
// floor. The scene in use is kept in the settings and opened again next
// time. An input with a sensor on it follows the scene: its switch or
// slider shows what the sensor reads and cannot be set by hand.
//
// The timeline under the floor shows any moment of the run so far (the
// window, the chart and the listing show that moment; the sensor panel its
// inputs, not to be changed there); 从这里继续, 运行 or 单步 go on from
// that moment and drop what came after. Dragging it pauses the run.

#include "sim/SimScene.h"
#include "sim/SimSettings.h"
#include "sim/SimTask.h"
#include "simwindow/SimRun.h"

#include <QElapsedTimer>
#include <QList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;
class TLedLamp;
class TNotePlayer;
class TPlotPanel;
class TSceneEditBar;
class TSceneEditor;
class TFormTask;
class TTaskPanel;
class TServoDial;
class TSimFloor;
class TSimSpeech;
class TStackPanel;
class TWatchPanel;
class TSimTimelineBar;

class TFormSimulate : public QWidget {
    Q_OBJECT

public:
    // The speed box's entries: ×1, ×4 and as fast as possible.
    enum TSpeed { SpeedNormal = 0, SpeedFour = 1, SpeedFastest = 2 };
    // A frame's share of the work: the simulator stops after this much wall
    // time or this many statements, whichever comes first.
    static constexpr qint64 FrameWorkNs = 10'000'000;
    static constexpr std::uint64_t FrameStatementBudget = 500'000;
    // The timer's interval, and the most wall time one frame makes up for.
    static constexpr int FrameIntervalMs = 16;
    static constexpr qint64 MaxFrameMs = 100;
    // The listing and the chart follow the running row at most this often
    // while it runs; a pause, a step and the end show the row at once.
    static constexpr qint64 RowIntervalMs = 100;

    explicit TFormSimulate(QWidget* parent = nullptr);
    ~TFormSimulate() override;

    // The listing to run: asked when a run is loaded and at every Reset, so
    // the run follows the chart.
    std::function<QString()> ListingSource;
    // The text of phrase n for the speech bubble; its number without one.
    std::function<QString(int)> PhraseSource;

    // Breakpoints by index into the run's lines, with hit counts (as
    // TSimulator::SetBreakpoint takes them): asked for after every load,
    // since the lines follow the chart, and by ApplyBreakpoints. A run that
    // stops at one pauses with the row of the statement it stopped before
    // shown as the running row, and says so.
    std::function<std::vector<std::pair<std::size_t, std::uint64_t>>()> BreakpointSource;
    // Sets what BreakpointSource gives on the run, in place of the ones before.
    void ApplyBreakpoints();
    // 运行到此处: runs on (from the start when the run had ended) and pauses
    // before the next start of this line's statement (index into the run's
    // lines). False, and nothing runs, for a line that does not run.
    bool RunToLine(std::size_t line);

    // Loads a listing (the pane's text) and goes back to the start. False
    // when it cannot run (no program line, a character GBK lacks); the
    // window says why.
    bool LoadListing(const QString& listing);
    // Loads what ListingSource gives.
    bool Reload();
    // The run follows the chart as it is now: when what ListingSource gives
    // (compiled afresh if the chart changed) is not the listing loaded, it
    // is loaded, from the start, and the window says so. False when it
    // cannot run.
    bool FollowListing();

    void RunClick();
    void PauseClick();
    void StepClick();
    void ResetClick();
    void SettingsClick();
    // The speed box's entry.
    void SetSpeed(TSpeed speed);

    bool Running() const { return RunningFlag; }
    // One frame, as if `wallMs` had passed since the last; the timer calls it.
    void Frame(qint64 wallMs);
    // Brings the labels, dials and floor up to date with the run.
    void ShowState();

    TSimRun& Run() { return SimRun; }
    const TSimRun& Run() const { return SimRun; }
    const TSimSettings& Settings() const { return SettingsValue; }
    // Uses these units from now on (the run goes back to the start) and
    // keeps them in the settings.
    void ApplySettings(const TSimSettings& settings);

    // The scene in use and where it came from: a file's path, an example's
    // place in the resources (":/scenes/…"), or empty for one never saved.
    const TScene& Scene() const { return SceneValue; }
    const QString& ScenePath() const { return ScenePathValue; }
    // Runs in this scene from now on (the run goes back to the start in
    // it). `path` is where it came from, as ScenePath says; the editor
    // hands each change in with the path it had.
    void SetScene(const TScene& scene, const QString& path);
    // A change to the scene in use (the editor's, the robot dragged to its
    // start): it keeps its path.
    void SetScene(const TScene& scene) { SetScene(scene, ScenePathValue); }

    // The 场景 menu. A scene that cannot be read is refused with a message
    // in the window naming what is wrong, and the scene in use stays.
    bool OpenExampleScene(const QString& title);
    bool OpenSceneFile(const QString& file);
    // 新建场景: the bare floor, the robot with no sensor.
    void NewScene();
    // Writes the scene to the file (a picture's path made relative to its
    // folder) and takes it as the scene's path. False with the reason in
    // the window.
    bool SaveSceneTo(const QString& file);
    void OpenSceneClick();
    // 保存场景: to its file; an example or a new scene asks where.
    void SaveSceneClick();
    void SaveSceneAsClick();
    // 机器人…: the robot dialog; what it keeps becomes the scene.
    void RobotClick();
    // What the window says about the scene now (a refused file); empty when
    // nothing.
    QString SceneMessage() const;

    QMenuBar* MenuBar = nullptr;
    QMenu* SceneMenu = nullptr;
    QList<QAction*> ExampleSceneActions;
    QAction* NewSceneAction = nullptr;
    QAction* OpenSceneAction = nullptr;
    QAction* SaveSceneAction = nullptr;
    QAction* SaveSceneAsAction = nullptr;
    QAction* RobotAction = nullptr;
    QLabel* SceneLabel = nullptr;
    QLabel* SceneMessageLabel = nullptr;

    QPushButton* RunButton = nullptr;
    QPushButton* PauseButton = nullptr;
    QPushButton* StepButton = nullptr;
    QPushButton* ResetButton = nullptr;
    QPushButton* SettingsButton = nullptr;
    QComboBox* SpeedBox = nullptr;
    TSimFloor* Floor = nullptr;
    QLabel* StatusLabel = nullptr;
    QLabel* PoseLabel = nullptr;
    QLabel* LineLabel = nullptr;
    QLabel* UnitsLabel = nullptr;
    QLabel* ErrorLabel = nullptr;
    QLabel* LedStateLabel = nullptr;
    QLabel* NoteLabel = nullptr;
    QLabel* ServoSpeedLabel = nullptr;
    // The variables in use, the last statement's changes lit, editable
    // while paused; and the open FOR loops and GOSUB calls.
    TWatchPanel* Watch = nullptr;
    TStackPanel* Stack = nullptr;
    QPlainTextEdit* NoticeLog = nullptr;
    std::array<TLedLamp*, 3> Lamps{};   // PB1, PB0, PB2, as in the LED dialog
    std::array<TServoDial*, 5> Dials{};
    std::array<QLabel*, 4> DdrLabels{};
    std::array<QLabel*, 4> PortLabels{};
    std::array<QSpinBox*, 4> PinBoxes{};
    std::array<QCheckBox*, 5> PcSwitches{};
    QSlider* MicSlider = nullptr;
    std::array<QSlider*, 8> AdcSliders{};
    QGroupBox* SensorBox = nullptr;
    // Each slider's name and the figure beside it.
    QLabel* MicCaption = nullptr;
    QLabel* MicValue = nullptr;
    std::array<QLabel*, 8> AdcCaptions{};
    std::array<QLabel*, 8> AdcValues{};

    // Editing the scene on the floor (编辑场景): the bar above the floor and
    // the editor; every edit becomes the window's scene.
    QPushButton* EditSceneButton = nullptr;
    TSceneEditor* SceneEditor = nullptr;
    TSceneEditBar* SceneEditBar = nullptr;
    // Starts (a copy of the scene in use) or ends editing the scene.
    void EditScene(bool on);
    // Moves the window left and up as far as it reaches past its screen's
    // free area (a panel that appeared made it wider); no further.
    void KeepOnScreen();

    // The timeline: shows the run at `ms` (pausing it; the end shows the
    // live run again), and 从这里继续 from the moment shown (false when no
    // past moment is shown).
    TSimTimelineBar* TimelineBar = nullptr;
    void SeekTo(qint64 ms);
    bool ContinueHere();
    // The run at the moment shown; only once a listing was loaded.
    const TSimulator& ShownSim() const { return SimRun.Shown(); }
    // The plot of the run (曲线图), a window of its own: its record takes
    // every statement started; a run from the start starts it afresh.
    QPushButton* PlotButton = nullptr;
    TPlotPanel* Plot = nullptr;
    // The task in use (任务 menu, frmSimulateTask.cpp): its scene, its units
    // and its fixed inputs in the window, and the goals panel left of the
    // floor that checks the run; the run stops at the task's time limit.
    // A task that cannot be read is refused with the reason in the window
    // and the task in use stays. The task in use is kept in the settings
    // and opened again next time.
    bool OpenExampleTask(const QString& title);
    bool OpenTaskFile(const QString& file);
    // 关闭任务: the same scene without goals, at the units of the settings.
    void CloseTask();
    void OpenTaskClick();
    // 新建任务… / 编辑任务…: the task dialog, for the scene in use or the
    // task in use; what it saves becomes the task in use.
    void NewTaskClick();
    void EditTaskClick();
    bool TaskActive() const;
    // Where the task came from: a file's path or ":/tasks/…".
    const QString& TaskPath() const { return TaskPathValue; }
    QMenu* TaskMenu = nullptr;
    QList<QAction*> ExampleTaskActions;
    QAction* OpenTaskAction = nullptr;
    QAction* NewTaskAction = nullptr;
    QAction* EditTaskAction = nullptr;
    QAction* CloseTaskAction = nullptr;
    TTaskPanel* TaskPanel = nullptr;
    // The task dialog before it is shown (tests answer it here).
    std::function<void(TFormTask&)> TaskDialogShown;

signals:
    // The listing row (from 0) of the statement being run.
    void CurrentRowChanged(int row);
    // The run stopped on an error at this listing row; `message` says which.
    void RuntimeErrorAtRow(int row, const QString& message);
    // The run went back to the start: what the last one marked is cleared.
    void RunCleared();
    // Another scene is in use, or the scene in use changed.
    void SceneChanged();
    // The moment shown changed (ShownSim), also as it follows the live run.
    void TimelineMoved(qint64 ms);
    // 从这里继续 dropped what the run did after `ms`.
    void RunCutAt(qint64 ms);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* MakeInstruments();
    void MakeSceneMenu();
    QWidget* MakeSceneEditing();
    void FollowSceneInEditor();
    void ReadInputs();
    // The sensor panel: which inputs the scene's sensors set, and their
    // values now.
    void ShowMountedInputs();
    void ShowSensedInputs();
    // Uses a scene just opened (or new) from now on and remembers it.
    void TakeScene(const TScene& scene, const QString& path);
    void ShowSceneMessage(const QString& message);
    // "场景：迷宫（示例，已改动，未保存）" beside the units.
    void ShowSceneName();
    QString SceneFolder() const;
    void RememberScene();
    void ReopenStoredScene();
    void AfterRun(TSimStop stop, bool showRow);
    // Paused by a breakpoint or the line run to: its row is the one shown.
    void PauseAtBreak();
    QString BreakText() const;
    void TakeEvents();
    void ShowRow(bool force);
    void StopRunning();
    void UpdateButtons();
    QString StatementText(std::size_t line) const;
    QWidget* MakeTimeline();
    // The timeline bar and, at a past moment, the pupil's inputs of then.
    void ShowTimeline();
    void MakeTaskMenu();
    QWidget* MakeTaskPanel();
    void TakeTask(const TTask& task, const QString& path);
    void ShowTaskMessage(const QString& message);
    void UpdateTaskActions();
    void RememberTask();
    void ReopenStoredTask();
    // The check of the run: after every step or frame, before and right
    // after the simulator's events are taken.
    void ObserveTask();
    void TaskEventsTaken();
    // The run's time left before the task's limit; without a task, no limit.
    std::int64_t TaskTimeLeft() const;
    // The task's run is over: Run and Step start it again.
    bool TaskOver() const;
    // A step, which stops at the task's time limit should the statement
    // under way end after it.
    TSimStop StepWithinTask();
    // The task's fixed inputs in the run, and on the sensor panel.
    void ApplyTaskInputs(TSimInputs& inputs) const;
    void ShowTaskInputs();
    bool RunTaskDialog(const TTask& task, const QString& taskFile);

    TSimRun SimRun;
    TScene SceneValue;
    TScene OpenedScene; // as it was opened or last saved
    QString ScenePathValue;
    QString LoadedListing; // what the run was loaded from
    TSimSettings SettingsValue;
    bool RunningFlag = false;
    bool CanRun = false;
    QTimer* Ticker = nullptr;
    QElapsedTimer FrameClock;
    QElapsedTimer RowClock;
    int ShownRow = -1;
    TNotePlayer* Player = nullptr;
    TSimSpeech* Speech = nullptr;
    qint64 TimelineShownMs = -1; // as last signalled
    bool PastInputsShown = false;
    QString TaskPathValue;
};
