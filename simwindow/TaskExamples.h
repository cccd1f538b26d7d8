#pragma once

// The example tasks of the simulation window's 任务 menu, shipped in the
// resources (docs/examples/tasks) beside the example scenes they name, each
// solved by the example chart made for its scene; and the task the window
// showed last, opened again next time.

#include "sim/SimTask.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <span>

struct TTaskExample {
    QString Title;   // the menu's entry, the task's name
    QString Path;    // in the resources, ":/tasks/NAME.json"
    QString Program; // the title of the example chart that solves it (帮助 > 示例)
};

// In the menu's order.
std::span<const TTaskExample> TaskExamples();
const TTaskExample* FindTaskExample(QStringView title);

// Reads a task from the resources (":/tasks/…"), its scene from the
// resources too (":/scenes/…", named relative to the task as a file names
// it). The task's ScenePath stays as the file gives it. On a refusal
// returns nothing and sets `error`.
std::optional<TTask> ReadResourceTask(const QString& path, QString& error);
// Where a task's scene is: its path resolved against the task's folder (a
// resource or a file), or empty for a scene written in the task.
QString TaskScenePath(const TTask& task, const QString& taskPath);

// The task the window showed last: an example by its title or a file by
// its path; none when no task was in use. Group "simulation_task", key
// "example" or "file".
struct TStoredTask {
    enum class TKind { None, Example, File };
    TKind Kind = TKind::None;
    QString Value;
    bool operator==(const TStoredTask&) const = default;
};
TStoredTask ReadStoredTask();
void StoreTask(const TStoredTask& task);
