#pragma once

// The goals panel of the simulation window: the task's name and what the
// pupil is asked to do, each goal in words with a mark (a tick when met, a
// cross when failed, a ring while pending) that follows the run, and at the
// end "任务完成！" or the first goal not met, in words. It holds the check
// of the run (TTaskCheck); the window hands it the simulator after every
// step or frame.

#include "sim/SimTask.h"

#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QListWidget;

// A goal in words, as the panel and the task dialog list it: "到达“终点”",
// "碰墙不超过 2 次".
QString TaskGoalCaption(const TTaskGoal& goal);
// "60 秒", "2.5 秒".
QString TaskSecondsText(std::int64_t ms);

class TTaskPanel : public QWidget {
    Q_OBJECT

public:
    explicit TTaskPanel(QWidget* parent = nullptr);

    // The task to show and check; none hides the panel. The check starts
    // again.
    void SetTask(const std::optional<TTask>& task);
    const std::optional<TTask>& Task() const { return TaskValue; }
    // The scene the robot runs in: the goals' zones are found in it by name
    // (the scene may have been edited since the task was opened). The check
    // starts again.
    void SetScene(const TScene& scene);

    // A run from its start.
    void Restart();
    // After every step or frame, before the simulator's events are taken.
    void Observe(const TSimulator& sim);
    // Right after the window took the simulator's events.
    void EventsTaken();
    // The run is over (the program ended, or the time limit).
    bool Over() const;
    // Once over: every goal met and no runtime error.
    bool Passed() const;
    const TTaskCheck* Check() const { return CheckValue ? &*CheckValue : nullptr; }

    QLabel* NameLabel = nullptr;
    QLabel* TextLabel = nullptr;
    QLabel* LimitLabel = nullptr;
    QListWidget* GoalList = nullptr;
    QLabel* ResultLabel = nullptr;

private:
    void ShowGoals();
    void ShowResult();

    std::optional<TTask> TaskValue;
    TScene SceneValue;
    std::optional<TTaskCheck> CheckValue;
    std::vector<TTaskGoalState> Shown;
    bool ShownOver = false;
    bool TimeUp = false;  // the run reached the task's time limit
    bool Errored = false; // the run stopped on a runtime error
};
