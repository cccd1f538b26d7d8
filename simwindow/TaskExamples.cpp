/*
 * Keeps the fixed table of example tasks with their resource paths and solving charts, reads an
 * example task out of the resources, and saves or restores which task the window last showed.
 * Reading an example parses the task's JSON, puts each named scene's parsed tree in place of its
 * name, and turns the tree back into text for ReadTask.
 */
#include "simwindow/TaskExamples.h"

#include "files/ProgramSettings.h"
#include "sim/SimJson.h"
#include "simwindow/SceneFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <array>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// FindTaskExample matches titles exactly, and the window stores the title. Renaming an entry
// therefore loses the saved choice of anyone who picked it.
const std::array<TTaskExample, 4> Examples = {{
    {u"开进终点"_s, u":/tasks/walled_box.json"_s, u"碰撞转弯"_s},
    {u"沿线到终点"_s, u":/tasks/line_track.json"_s, u"双传感器巡线"_s},
    {u"走出迷宫"_s, u":/tasks/maze.json"_s, u"走迷宫"_s},
    {u"守住擂台"_s, u":/tasks/sumo_ring.json"_s, u"相扑不出界"_s},
}};

const QString Group = u"simulation_task"_s;

// A JSON tree as text again (numbers that read back exactly).
std::string JsonText(const TJsonValue& value) {
    // Recurses over items and members, keeping their order. The final null covers a kind outside
    // the enumeration.
    switch (value.Kind) {
    case TJsonValue::TKind::Null:
        return "null";
    case TJsonValue::TKind::Bool:
        return value.Bool ? "true" : "false";
    case TJsonValue::TKind::Number:
        return JsonNumber(value.Number);
    case TJsonValue::TKind::String:
        return JsonQuote(value.String);
    case TJsonValue::TKind::Array: {
        std::string text = "[";
        for (std::size_t i = 0; i < value.Items.size(); ++i)
            text += (i ? ", " : "") + JsonText(value.Items[i]);
        return text + "]";
    }
    case TJsonValue::TKind::Object: {
        std::string text = "{";
        for (std::size_t i = 0; i < value.Members.size(); ++i)
            text += (i ? ", " : "") + JsonQuote(value.Members[i].Key) + ": " +
                    JsonText(value.Members[i].Value);
        return text + "}";
    }
    }
    return "null";
}

// Reads a whole file, resource paths included, and fails only when the file cannot be opened.
bool ReadResource(const QString& path, QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return true;
}

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), std::size_t(bytes.size())};
}

} // namespace

std::span<const TTaskExample> TaskExamples() {
    return Examples;
}

const TTaskExample* FindTaskExample(QStringView title) {
    for (const TTaskExample& example : Examples) {
        if (example.Title == title)
            return &example;
    }
    return nullptr;
}

// An empty ScenePath means the scene is written inside the task. A relative path joins the task's
// folder, so task "tasks/t.json" with scene "../s/a.json" gives "s/a.json" after cleanPath.
QString TaskScenePath(const TTask& task, const QString& taskPath) {
    if (task.ScenePath.empty())
        return QString();
    const QString scene = QString::fromStdString(task.ScenePath);
    if (QDir::isAbsolutePath(scene))
        return QDir::cleanPath(scene);
    return QDir::cleanPath(QFileInfo(taskPath).path() + u'/' + scene);
}

std::optional<TTask> ReadResourceTask(const QString& path, QString& error) {
    QByteArray text;
    if (!ReadResource(path, text)) {
        error = u"没有示例任务 %1"_s.arg(path);
        return std::nullopt;
    }
    // The core reads a scene file from the disk: the scene in the resources
    // goes into the task's text in its place.
    TJsonValue root;
    std::string reason;
    if (!ParseJson(View(text), root, reason)) {
        error = u"示例任务 %1 不能使用：%2"_s.arg(path, QString::fromStdString(reason));
        return std::nullopt;
    }
    std::string scenePath;
    // Without a scene member, ReadTask is pointed at the task's own folder.
    QString sceneFolder = QFileInfo(path).path();
    // Each string-valued scene member is replaced by its parsed scene tree, while a non-string
    // scene is left for ReadTask to judge. If several occur, the last one sets scenePath and the
    // folder.
    for (TJsonMember& member : root.Members) {
        if (member.Key != "scene" || !member.Value.IsString())
            continue;
        scenePath = member.Value.String;
        TTask named;
        named.ScenePath = scenePath;
        const QString sceneFile = TaskScenePath(named, path);
        QByteArray sceneText;
        TJsonValue scene;
        if (!ReadResource(sceneFile, sceneText) || !ParseJson(View(sceneText), scene, reason)) {
            error = u"示例任务 %1 的场景 %2 不能使用"_s.arg(path, sceneFile);
            return std::nullopt;
        }
        member.Value = std::move(scene);
        // ReadTask is then given the scene's folder rather than the task's.
        sceneFolder = QFileInfo(sceneFile).path();
    }
    std::optional<TTask> task =
        ReadTask(JsonText(root), sceneFolder.toStdString(), QtScenePictureReader(), reason);
    if (!task) {
        error = u"示例任务 %1 不能使用：%2"_s.arg(path, QString::fromStdString(reason));
        return std::nullopt;
    }
    // The spliced tree no longer names the scene, so the path the file gave is put back on the
    // task.
    task->ScenePath = scenePath;
    return task;
}

TStoredTask ReadStoredTask() {
    const std::unique_ptr<QSettings> store = OpenProgramSettings();
    store->beginGroup(Group);
    // The file key wins if both keys exist. StoreTask clears both before writing, so it leaves at
    // most one.
    if (const QString file = store->value(u"file"_s).toString(); !file.isEmpty())
        return {TStoredTask::TKind::File, file};
    if (const QString title = store->value(u"example"_s).toString(); !title.isEmpty())
        return {TStoredTask::TKind::Example, title};
    return {};
}

void StoreTask(const TStoredTask& task) {
    const std::unique_ptr<QSettings> store = OpenProgramSettings();
    store->beginGroup(Group);
    // Both keys are removed first, so a None task leaves the group empty and a change of kind
    // leaves no stale key.
    store->remove(u"file"_s);
    store->remove(u"example"_s);
    if (task.Kind == TStoredTask::TKind::File)
        store->setValue(u"file"_s, task.Value);
    else if (task.Kind == TStoredTask::TKind::Example)
        store->setValue(u"example"_s, task.Value);
}
