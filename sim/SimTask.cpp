/*
 * Reads a task, written as JSON, into a TTask, writes a TTask back as JSON, and judges a simulator
 * run against the task's goals. TTaskReader walks the JSON tree in a fixed order: version, name,
 * text, scene, settings, inputs, until_ms, goals. Each item gets an error path such as
 * "settings.x", and reading stops at the first refusal. TTaskCheck follows a run through Observe
 * calls and a final Finish. Each goal settles once as Met or Failed, using zone entry times, bump
 * counts, finish state and buffered speech or note events up to until_ms. RunTask runs the
 * simulator once to the end and then lets the check judge it.
 */
#include "sim/SimTask.h"

#include "sim/SimJson.h"
#include "sim/SimJsonPath.h"
#include "sim/SimWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

// Pairs a goal's JSON key with its kind.
struct TGoalKey {
    std::string_view Key;
    TTaskGoal::TKind Kind;
};

// This table serves reading, writing through TaskGoalKindText, and the list of known goals in
// messages, so its order is the order shown to the user.
const TGoalKey GoalKeys[] = {
    {"reach", TTaskGoal::TKind::Reach},       {"stay", TTaskGoal::TKind::Stay},
    {"avoid", TTaskGoal::TKind::Avoid},       {"max_bumps", TTaskGoal::TKind::MaxBumps},
    {"ended", TTaskGoal::TKind::Ended},       {"leds", TTaskGoal::TKind::Leds},
    {"var", TTaskGoal::TKind::Var},           {"said", TTaskGoal::TKind::Said},
    {"played", TTaskGoal::TKind::Played},
};

// Input names are compared after upper-casing, so the table holds only upper-case forms.
const char* const InputNames[] = {"PC0",  "PC1",  "PC2",  "PC3",  "PC4",  "MIC",
                                  "ADC0", "ADC1", "ADC2", "ADC3", "ADC4", "ADC5",
                                  "ADC6", "ADC7", "PINA", "PINB", "PINC", "PIND"};

std::string Upper(std::string_view text) {
    return AsciiUpper(text);
}

std::string Clipped(const std::string& text, std::size_t bytes = 40) {
    return ClippedForMessage(text, bytes);
}

std::string Indexed(const std::string& path, std::size_t index) {
    return JsonItemIndexed(path, index);
}

std::string Member(const std::string& path, std::string_view key) {
    return JsonItemMember(path, key);
}

// A path counts as absolute when it starts with a slash or backslash, or has a drive colon second,
// as in "C:\maze.json".
bool IsAbsolute(const std::string& path) {
    return path.starts_with('/') || path.starts_with('\\') || (path.size() >= 2 && path[1] == ':');
}

// For example, folder "tasks" and "a.json" give "tasks/a.json". A folder already ending in a
// separator is not given a second one. An empty folder or an absolute path returns the path
// unchanged.
std::string Resolved(const std::string& folder, const std::string& path) {
    if (IsAbsolute(path) || folder.empty())
        return path;
    if (folder.ends_with('/') || folder.ends_with('\\'))
        return folder + path;
    return folder + "/" + path;
}

// "a/b/c.json" gives "a/b" and "/c.json" keeps the root "/". A bare name gives an empty folder,
// which Resolved treats as "no base".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// A scene file's text: a regular file of at most SceneFileMaxBytes.
bool ReadSceneText(const std::string& path, std::string& text, std::string& reason) {
    namespace fs = std::filesystem;
    // The path's bytes are handed over as a char8_t string, so std::filesystem reads them as UTF-8
    // and names with non-ASCII characters still open.
    const fs::path file(std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
    std::error_code error;
    // The error_code overload does not throw. A failed status call is reported the same way as a
    // missing file.
    const fs::file_status status = fs::status(file, error);
    if (error || !fs::exists(status)) {
        reason = "找不到文件";
        return false;
    }
    if (!fs::is_regular_file(status)) {
        reason = "不是普通文件";
        return false;
    }
    const std::uintmax_t size = fs::file_size(file, error);
    if (error) {
        reason = "无法读取文件";
        return false;
    }
    // The size is checked before reading so that an oversized file is never loaded whole.
    if (size > SceneFileMaxBytes) {
        // The limit is shown in whole megabytes, using integer division by 1024*1024.
        reason = "文件超过 " + std::to_string(SceneFileMaxBytes / (1024 * 1024)) + " MB";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        reason = "无法打开文件";
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The length is checked again after reading, because the file can change between file_size and
    // the read.
    if (in.bad() || text.size() > SceneFileMaxBytes) {
        reason = "无法读取文件";
        return false;
    }
    return true;
}

// A scene's refusal begins with its item ("robot.at_mm：…") or is a
// sentence about the whole scene.
bool BeginsWithItem(const std::string& message) {
    // The separator is the full-width colon. Only ASCII letters, digits, "_", ".", "[" and "]" may
    // come before it, so a message whose text before the colon contains other bytes counts as a
    // sentence about the whole scene.
    const std::size_t colon = message.find("：");
    if (colon == std::string::npos || colon == 0)
        return false;
    return std::all_of(message.begin(), message.begin() + std::ptrdiff_t(colon), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '.' || c == '[' || c == ']';
    });
}

// Reads a task's JSON tree; the first refusal is kept in Error.
class TTaskReader {
public:
    // Only references to the folder and the picture reader are kept, so the reader must not
    // outlive them; ReadTask keeps it on its own stack.
    TTaskReader(const std::string& folder, const TScenePictureReader& readPicture)
        : Folder(folder), ReadPicture(readPicture) {}

    // Set only by Fail; every reading step returns false right after its Fail, so this holds the
    // first refusal.
    std::string Error;

    // The scene is read before inputs and goals because both check names against it: inputs
    // against the scene's sensors, and goals against its zones.
    bool Read(const TJsonValue& root, TTask& task) {
        if (!root.IsObject())
            return Fail("", "任务文件应是一个 JSON 对象");
        const TJsonValue* version = root.Find("task");
        if (!version)
            return Fail("task", "缺少任务版本（应为 1）");
        // The version must be the number 1; a string "1" or the number 2 is refused.
        if (!version->IsNumber() || version->Number != 1)
            return Fail("task", "不认识的任务版本 " + Shown(*version) + "（只认识 1）");
        if (!OptionalString(root, "name", task.Name) || !OptionalString(root, "text", task.Text))
            return false;
        if (!ReadTaskScene(root, task))
            return false;
        if (const TJsonValue* settings = root.Find("settings")) {
            if (!ReadSettings(*settings, task.Settings))
                return false;
        }
        if (const TJsonValue* inputs = root.Find("inputs")) {
            if (!ReadInputs(*inputs, task))
                return false;
        }
        if (const TJsonValue* until = root.Find("until_ms")) {
            // A missing until_ms leaves the task's existing value in place; a given one must be 1
            // to TaskMaxUntilMs.
            if (!Integer(*until, "until_ms", 1, TaskMaxUntilMs, task.UntilMs))
                return false;
        }
        return ReadGoals(root, task);
    }

private:
    const std::string& Folder;
    const TScenePictureReader& ReadPicture;

    // Joins the path and the reason with the full-width colon, the same shape BeginsWithItem
    // recognises; an empty path gives the reason alone.
    bool Fail(const std::string& path, const std::string& reason) {
        Error = path.empty() ? reason : path + "：" + reason;
        return false;
    }

    // Shows the offending value in messages: strings are clipped to 40 bytes and quoted, and
    // arrays and objects are named by type only.
    static std::string Shown(const TJsonValue& value) {
        switch (value.Kind) {
        case TJsonValue::TKind::Number:
            return JsonNumber(value.Number);
        case TJsonValue::TKind::String:
            return "“" + Clipped(value.String) + "”";
        case TJsonValue::TKind::Bool:
            return value.Bool ? "true" : "false";
        case TJsonValue::TKind::Null:
            return "null";
        case TJsonValue::TKind::Array:
            return "数组";
        case TJsonValue::TKind::Object:
            return "对象";
        }
        return {};
    }

    bool OptionalString(const TJsonValue& object, std::string_view key, std::string& out) {
        const TJsonValue* value = object.Find(key);
        if (!value)
            return true;
        if (!value->IsString())
            return Fail(std::string(key), "应是一个带引号的文字");
        out = value->String;
        return true;
    }

    // An integer from min to max.
    bool Integer(const TJsonValue& value, const std::string& path, std::int64_t min,
                 std::int64_t max, std::int64_t& out) {
        // The value must be integral before its range is compared as a double. For example, with
        // the input range -32768 to 32767, 1.5 fails IsInteger and 40000 fails the range.
        if (!value.IsInteger() || value.Number < double(min) || value.Number > double(max))
            return Fail(path, "应是 " + std::to_string(min) + " 到 " + std::to_string(max) +
                                  " 的整数，而不是 " + Shown(value));
        out = std::int64_t(value.Number);
        return true;
    }

    bool ReadTaskScene(const TJsonValue& root, TTask& task) {
        const TJsonValue* scene = root.Find("scene");
        if (!scene)
            return Fail("scene", "缺少场景（场景文件的路径，或写在这里的场景）");
        std::string error;
        std::optional<TScene> read;
        // An inline scene is read with the task's folder; a scene file is read with its own
        // folder.
        if (scene->IsObject()) {
            read = ReadSceneValue(*scene, Folder, ReadPicture, error);
            // A scene error that already starts with an item path is nested: "robot.at_mm：…"
            // becomes "scene.robot.at_mm：…". Other errors become "scene：…".
            if (!read) {
                // The scene's own item, as part of the task's.
                if (!BeginsWithItem(error))
                    return Fail("scene", error);
                Error = "scene." + error;
                return false;
            }
        } else if (scene->IsString() && !scene->String.empty()) {
            const std::string path = Resolved(Folder, scene->String);
            const std::string shown = "场景文件“" + Clipped(scene->String, 200) + "”";
            std::string text, reason;
            if (!ReadSceneText(path, text, reason))
                return Fail("scene", "无法读取" + shown + "：" + reason);
            read = ReadScene(text, FolderOf(path), ReadPicture, error);
            if (!read)
                return Fail("scene", shown + "不能使用：" + error);
            // The path is kept as written, not resolved, so WriteTask writes the same reference
            // back; an inline scene leaves it empty, which makes WriteTask inline the scene.
            task.ScenePath = scene->String;
        } else {
            return Fail("scene", "应是场景文件的路径，或一个场景对象 {…}");
        }
        task.Scene = std::move(*read);
        return true;
    }

    // Each key must be a known setting name. A number that SetSimSetting rejects, and any value
    // that is not a number, get a message built from the setting's bounds.
    bool ReadSettings(const TJsonValue& settings, TSimSettings& out) {
        if (!settings.IsObject())
            return Fail("settings", "应是一个对象 {…}");
        for (const TJsonMember& member : settings.Members) {
            const std::string path = Member("settings", member.Key);
            TSimSettingBounds bounds;
            if (!SimSettingBoundsOf(member.Key, bounds)) {
                std::string names;
                for (std::string_view name : SimSettingNames())
                    names += (names.empty() ? "" : "、") + std::string(name);
                return Fail(path, "不认识的设置（可以设置 " + names + "）");
            }
            const TJsonValue& value = member.Value;
            if (value.IsNumber() && SetSimSetting(out, member.Key, JsonNumber(value.Number)))
                continue;
            // With MinExcluded the message reads as "greater than Min, at most Max"; otherwise it
            // reads as the inclusive range "Min to Max". A trailing word says whether integers or
            // any numbers are meant.
            std::string range = bounds.MinExcluded ? "大于 " + JsonNumber(bounds.Min) + "、不超过 "
                                                   : JsonNumber(bounds.Min) + " 到 ";
            range += JsonNumber(bounds.Max) + " 的" + (bounds.Integer ? "整数" : "数");
            return Fail(path, "应是 " + range + "，而不是 " + Shown(value));
        }
        return true;
    }

    // Keys are matched without regard to case, so "mic" and "MIC" name the same input and together
    // count as given twice. An input that a scene sensor reads cannot be fixed, and each value
    // must fit in int16.
    bool ReadInputs(const TJsonValue& inputs, TTask& task) {
        if (!inputs.IsObject())
            return Fail("inputs", "应是一个对象 {…}");
        for (const TJsonMember& member : inputs.Members) {
            const std::string path = Member("inputs", member.Key);
            const std::string name = Upper(member.Key);
            if (std::find(std::begin(InputNames), std::end(InputNames), name) ==
                std::end(InputNames))
                return Fail(path, "机器人没有输入“" + Clipped(member.Key) +
                                      "”（可以给 PC0 到 PC4、MIC、ADC0 到 ADC7、PINA 到 PIND）");
            for (const TSceneSensor& sensor : task.Scene.Robot.Sensors) {
                if (sensor.Input == name)
                    return Fail(path, "场景中的传感器在读输入 " + name + "，不能给它固定值");
            }
            for (const auto& given : task.Inputs) {
                if (given.first == name)
                    return Fail(path, "输入 " + name + " 给了两次");
            }
            std::int64_t value = 0;
            if (!Integer(member.Value, path, -32768, 32767, value))
                return false;
            task.Inputs.emplace_back(name, std::int16_t(value));
        }
        return true;
    }

    // Goals are sized first and each is read in place at its indexed path. Reading stops at the
    // first goal that fails.
    bool ReadGoals(const TJsonValue& root, TTask& task) {
        const TJsonValue* goals = root.Find("goals");
        if (!goals)
            return Fail("goals", "缺少目标（至少要有一个）");
        if (!goals->IsArray())
            return Fail("goals", "应是一个数组 […]");
        if (goals->Items.empty())
            return Fail("goals", "至少要有一个目标");
        task.Goals.resize(goals->Items.size());
        for (std::size_t i = 0; i < task.Goals.size(); ++i) {
            if (!ReadGoal(goals->Items[i], Indexed("goals", i), task.Scene, task.Goals[i]))
                return false;
        }
        return true;
    }

    static std::string KnownGoals() {
        std::string keys;
        for (const TGoalKey& key : GoalKeys)
            keys += (keys.empty() ? "" : "、") + std::string(key.Key);
        return keys;
    }

    // Exactly one known key sets the kind; unknown keys are allowed in the first pass so they can
    // be reported by name afterwards.
    bool ReadGoal(const TJsonValue& value, const std::string& path, const TScene& scene,
                  TTaskGoal& goal) {
        if (!value.IsObject())
            return Fail(path, "应是一个对象 {…}，如 {\"reach\": \"终点\"}");
        const TJsonMember* kind = nullptr;
        for (const TJsonMember& member : value.Members) {
            const auto key = std::find_if(std::begin(GoalKeys), std::end(GoalKeys),
                                          [&](const TGoalKey& k) { return k.Key == member.Key; });
            if (key == std::end(GoalKeys))
                continue;
            if (kind)
                return Fail(path, "一个目标只能是一种（这里有 " + kind->Key + " 和 " +
                                      member.Key + "）");
            kind = &member;
            goal.Kind = key->Kind;
        }
        if (!kind)
            return Fail(path, "不认识的目标（目标可以是 " + KnownGoals() + "）");
        // The members a goal of the kind may have besides its own.
        const std::string_view extra = goal.Kind == TTaskGoal::TKind::Reach ? "by_ms"
                                       : goal.Kind == TTaskGoal::TKind::Var ? "equals"
                                                                            : "";
        // Only the kind key and the kind's extra member may appear. For example, {"reach": "x",
        // "by_ms": 5000} is accepted, while {"stay": "x", "by_ms": 5000} is refused at by_ms.
        for (const TJsonMember& member : value.Members) {
            if (&member != kind && member.Key != extra)
                return Fail(Member(path, member.Key),
                            "目标 " + kind->Key + " 没有这一项");
        }
        const std::string at = Member(path, kind->Key);
        const TJsonValue& v = kind->Value;
        switch (goal.Kind) {
        case TTaskGoal::TKind::Reach:
        case TTaskGoal::TKind::Stay:
        // The zone must be named exactly as in the scene. Because the check above refuses by_ms
        // for stay and avoid, a by_ms found here belongs only to reach.
        case TTaskGoal::TKind::Avoid: {
            if (!v.IsString() || v.String.empty())
                return Fail(at, "应是场景中一个区域的名称");
            goal.Zone = v.String;
            const bool known = std::any_of(scene.Zones.begin(), scene.Zones.end(),
                                           [&](const TSceneZone& z) { return z.Name == v.String; });
            if (!known)
                return Fail(path, "场景中没有区域“" + Clipped(v.String) + "”");
            if (const TJsonValue* by = value.Find("by_ms")) {
                std::int64_t ms = 0;
                if (!Integer(*by, Member(path, "by_ms"), 0, TaskMaxUntilMs, ms))
                    return false;
                goal.ByMs = ms;
            }
            return true;
        }
        // The value is the largest number of bumps allowed, from 0 to 1,000,000.
        case TTaskGoal::TKind::MaxBumps:
            return Integer(v, at, 0, 1'000'000, goal.Number);
        // Only "end" and "last-line" are accepted; they select the matching TSimStop.
        case TTaskGoal::TKind::Ended:
            if (v.IsString() && v.String == "end")
                goal.Ending = TSimStop::End;
            else if (v.IsString() && v.String == "last-line")
                goal.Ending = TSimStop::LastLine;
            else
                return Fail(at, "应是 \"end\" 或 \"last-line\"，而不是 " + Shown(v));
            return true;
        case TTaskGoal::TKind::Leds:
            return Integer(v, at, -32768, 32767, goal.Number);
        // The variable letter may be lower case; "b" is stored as 'B'. The equals member is
        // required and must fit in int16.
        case TTaskGoal::TKind::Var: {
            const std::string name = v.IsString() ? Upper(v.String) : std::string();
            if (name.size() != 1 || name[0] < 'A' || name[0] > 'Z')
                return Fail(at, "应是变量 A 到 Z 之一，而不是 " + Shown(v));
            goal.Variable = name[0];
            const TJsonValue* equals = value.Find("equals");
            if (!equals)
                return Fail(Member(path, "equals"), "缺少变量结束时应有的值");
            return Integer(*equals, Member(path, "equals"), -32768, 32767, goal.Number);
        }
        case TTaskGoal::TKind::Said:
            return Integer(v, at, 0, 32767, goal.Number);
        // Only the literal true is accepted, since false would be a goal that asks for nothing.
        case TTaskGoal::TKind::Played:
            if (v.Kind != TJsonValue::TKind::Bool || !v.Bool)
                return Fail(at, "应是 true，而不是 " + Shown(v));
            return true;
        }
        return true;
    }
};

// Writes one goal as single-line JSON in the form ReadGoal accepts, with the key from
// TaskGoalKindText so a written goal reads back as the same kind. by_ms appears only when it is
// set.
std::string GoalText(const TTaskGoal& goal) {
    const std::string key = "{" + JsonQuote(TaskGoalKindText(goal.Kind)) + ": ";
    switch (goal.Kind) {
    case TTaskGoal::TKind::Reach:
        return key + JsonQuote(goal.Zone) +
               (goal.ByMs ? ", \"by_ms\": " + std::to_string(*goal.ByMs) : std::string()) + "}";
    case TTaskGoal::TKind::Stay:
    case TTaskGoal::TKind::Avoid:
        return key + JsonQuote(goal.Zone) + "}";
    case TTaskGoal::TKind::MaxBumps:
    case TTaskGoal::TKind::Leds:
    case TTaskGoal::TKind::Said:
        return key + std::to_string(goal.Number) + "}";
    case TTaskGoal::TKind::Ended:
        return key + JsonQuote(SimStopText(goal.Ending)) + "}";
    case TTaskGoal::TKind::Var:
        return key + JsonQuote(std::string(1, goal.Variable)) +
               ", \"equals\": " + std::to_string(goal.Number) + "}";
    case TTaskGoal::TKind::Played:
        return key + "true}";
    }
    return "{}";
}

} // namespace

// Reverse lookup in GoalKeys; a kind missing from the table gives an empty view.
std::string_view TaskGoalKindText(TTaskGoal::TKind kind) {
    for (const TGoalKey& key : GoalKeys) {
        if (key.Kind == kind)
            return key.Key;
    }
    return {};
}

TSimInputs TTask::InputValues() const {
    TSimInputs inputs;
    for (const auto& [name, value] : Inputs)
        SetSimInput(inputs, name, value);
    return inputs;
}

// The error is cleared first, so an empty error goes with a returned task. Oversized text is
// refused before any parsing.
std::optional<TTask> ReadTask(std::string_view text, const std::string& folder,
                              const TScenePictureReader& readPicture, std::string& error) {
    error.clear();
    if (text.size() > TaskFileMaxBytes) {
        error = "任务文件超过 " + std::to_string(TaskFileMaxBytes / (1024 * 1024)) + " MB";
        return std::nullopt;
    }
    TJsonValue root;
    std::string jsonError;
    if (!ParseJson(text, root, jsonError)) {
        error = "不是 JSON 文件：" + jsonError;
        return std::nullopt;
    }
    TTask task;
    TTaskReader reader(folder, readPicture);
    if (!reader.Read(root, task)) {
        error = reader.Error;
        return std::nullopt;
    }
    return task;
}

// Writes the keys in a fixed order. Settings, inputs and goals are always written, even when
// empty.
std::string WriteTask(const TTask& task) {
    std::string out = "{\n  \"task\": 1,\n";
    out += "  \"name\": " + JsonQuote(task.Name) + ",\n";
    out += "  \"text\": " + JsonQuote(task.Text) + ",\n";
    if (!task.ScenePath.empty()) {
        out += "  \"scene\": " + JsonQuote(task.ScenePath) + ",\n";
    } else {
        // The scene's own text, one level in.
        std::string scene = WriteScene(task.Scene);
        // The scene text's final newline is dropped so that the comma follows its closing brace.
        // Each inner newline gains two spaces so the scene sits one level in.
        if (scene.ends_with('\n'))
            scene.pop_back();
        std::string indented;
        for (const char c : scene) {
            indented += c;
            if (c == '\n')
                indented += "  ";
        }
        out += "  \"scene\": " + indented + ",\n";
    }
    // Only settings whose text differs from a default TSimSettings are written. Each is re-emitted
    // as a JSON number by parsing its text with strtod.
    const TSimSettings defaults;
    std::string settings;
    for (std::string_view name : SimSettingNames()) {
        const std::string value = SimSettingText(task.Settings, name);
        if (value == SimSettingText(defaults, name))
            continue;
        settings += (settings.empty() ? "" : ", ") + JsonQuote(name) + ": " +
                    JsonNumber(std::strtod(value.c_str(), nullptr));
    }
    out += "  \"settings\": {" + settings + "},\n";
    std::string inputs;
    for (const auto& [name, value] : task.Inputs)
        inputs += (inputs.empty() ? "" : ", ") + JsonQuote(name) + ": " + std::to_string(value);
    out += "  \"inputs\": {" + inputs + "},\n";
    out += "  \"until_ms\": " + std::to_string(task.UntilMs) + ",\n";
    out += "  \"goals\": [";
    for (std::size_t i = 0; i < task.Goals.size(); ++i)
        out += (i ? ",\n    " : "\n    ") + GoalText(task.Goals[i]);
    out += task.Goals.empty() ? "]\n" : "\n  ]\n";
    return out + "}\n";
}

// ---- The check of a run ----

TTaskCheck::TTaskCheck(const TTask& task) : Goals(task.Goals), UntilMs(task.UntilMs) {
    // GoalZones[i] lists every scene zone whose name equals goal i's zone, so duplicate names all
    // count. Goals without a zone get an empty list.
    for (const TTaskGoal& goal : Goals) {
        std::vector<std::size_t> zones;
        for (std::size_t z = 0; z < task.Scene.Zones.size(); ++z) {
            if (!goal.Zone.empty() && task.Scene.Zones[z].Name == goal.Zone)
                zones.push_back(z);
        }
        GoalZones.push_back(std::move(zones));
    }
    Reset();
}

// Returns the check to its state before any observation, so the same object can judge another run
// of the same task.
void TTaskCheck::Reset() {
    GoalStates.assign(Goals.size(), TTaskGoalState::Pending);
    Over = false;
    EventsSeen = 0;
    Pending.clear();
    BumpCount = 0;
    LedsAtEnd.reset();
    std::fill(std::begin(VarsAtEnd), std::end(VarsAtEnd), std::int16_t(0));
    VarsSetAtEnd = 0;
    EndedAs = TSimStop::None;
}

// Call after each simulator step. Once the check is over, further calls change nothing. It
// finishes when the run ends or its time reaches UntilMs.
void TTaskCheck::Observe(const TSimulator& sim) {
    if (Over)
        return;
    Judge(sim, false);
    if (sim.Finished() || sim.TimeMs() >= UntilMs)
        Finish(sim);
}

// Runs a last judgement with the end-of-run rules; a second call does nothing.
void TTaskCheck::Finish(const TSimulator& sim) {
    if (Over)
        return;
    Judge(sim, true);
    Over = true;
}

// Only speech events and notes with a nonzero value are buffered in Pending, each with its own
// time. A note scheduled later than the current time waits there until the time reaches it.
void TTaskCheck::Judge(const TSimulator& sim, bool atEnd) {
    // The events since the last look, kept until their time comes (a
    // melody's notes are known when it starts).
    const std::vector<TSimEvent>& events = sim.Events();
    // If the event list has shrunk since the last look, reading restarts from the first event so
    // that none is skipped.
    if (events.size() < EventsSeen)
        EventsSeen = 0; // taken without EventsTaken: look at what is there
    for (std::size_t i = EventsSeen; i < events.size(); ++i) {
        const TSimEvent& e = events[i];
        if (e.Kind == TSimEvent::TKind::Said ||
            (e.Kind == TSimEvent::TKind::Note && e.Value != 0))
            Pending.push_back({e.TimeMs, e.Kind, e.Value});
    }
    EventsSeen = events.size();

    // Nothing after until_ms counts, should the run have gone past it.
    const std::int64_t now = std::min(sim.TimeMs(), UntilMs);
    // Bumps are copied on every pass so that FailureText can report the count.
    BumpCount = sim.Bumps();
    const std::vector<TSimZoneState>& zones = sim.ZoneStates();
    // Gives the earliest first-entry time among the goal's zones, ignoring entries after UntilMs.
    const auto firstEntry = [&](std::size_t goal) {
        std::optional<std::int64_t> first;
        for (const std::size_t z : GoalZones[goal]) {
            if (z < zones.size() && zones[z].FirstMs && *zones[z].FirstMs <= UntilMs)
                first = first ? std::min(*first, *zones[z].FirstMs) : *zones[z].FirstMs;
        }
        return first;
    };
    const auto insideNow = [&](std::size_t goal) {
        return std::any_of(GoalZones[goal].begin(), GoalZones[goal].end(), [&](std::size_t z) {
            return z < zones.size() && zones[z].Inside;
        });
    };
    // "now" is clamped to UntilMs. For example, with UntilMs 5000 and the simulator at 5020, a
    // note at 5010 does not count.
    const auto happened = [&](TSimEvent::TKind kind, std::optional<int> value) {
        return std::any_of(Pending.begin(), Pending.end(), [&](const TSeenEvent& e) {
            return e.Kind == kind && e.TimeMs <= now && (!value || e.Value == *value);
        });
    };
    // A finish after UntilMs does not count as finishing, so EndedAs becomes Time.
    const bool finished = sim.Finished() && sim.TimeMs() <= UntilMs;
    // The end values are stored so FailureText can report them after the run.
    if (atEnd) {
        LedsAtEnd = sim.LedValue();
        for (std::size_t v = 0; v < SimVariableCount; ++v)
            VarsAtEnd[v] = sim.Variable(int(v));
        VarsSetAtEnd = sim.VariablesSet();
        EndedAs = finished ? sim.FinishReason() : TSimStop::Time;
    }

    for (std::size_t i = 0; i < Goals.size(); ++i) {
        TTaskGoalState& state = GoalStates[i];
        // A goal that has settled keeps its state; only pending goals are judged.
        if (state != TTaskGoalState::Pending)
            continue;
        const TTaskGoal& goal = Goals[i];
        const auto settle = [&](bool met) {
            state = met ? TTaskGoalState::Met : TTaskGoalState::Failed;
        };
        switch (goal.Kind) {
        // For example, with by_ms 3000, an entry at 3500 fails the goal, and with no entry yet it
        // fails as soon as now passes 3000.
        case TTaskGoal::TKind::Reach: {
            const std::optional<std::int64_t> entered = firstEntry(i);
            if (entered)
                settle(!goal.ByMs || *entered <= *goal.ByMs);
            else if (atEnd || (goal.ByMs && now > *goal.ByMs))
                settle(false);
            break;
        }
        // Only the position at the end matters.
        case TTaskGoal::TKind::Stay:
            if (atEnd)
                settle(insideNow(i));
            break;
        // The goal fails at the first entry; it passes only if the run ends with no entry before
        // UntilMs.
        case TTaskGoal::TKind::Avoid:
            if (firstEntry(i))
                settle(false);
            else if (atEnd)
                settle(true);
            break;
        // The goal fails as soon as the bump count exceeds the limit, without waiting for the end.
        case TTaskGoal::TKind::MaxBumps:
            if (BumpCount > goal.Number)
                settle(false);
            else if (atEnd)
                settle(true);
            break;
        case TTaskGoal::TKind::Ended:
            if (finished)
                settle(sim.FinishReason() == goal.Ending);
            else if (atEnd)
                settle(false);
            break;
        // An LED that was never set has no value and so fails the goal.
        case TTaskGoal::TKind::Leds:
            if (atEnd)
                settle(sim.LedValue() && *sim.LedValue() == goal.Number);
            break;
        case TTaskGoal::TKind::Var:
            if (atEnd)
                settle(sim.Variable(goal.Variable - 'A') == goal.Number);
            break;
        // The goal is met by a buffered speech event with the goal's number whose time has come.
        case TTaskGoal::TKind::Said:
            if (happened(TSimEvent::TKind::Said, int(goal.Number)))
                settle(true);
            else if (atEnd)
                settle(false);
            break;
        // Any buffered note whose time has come meets the goal.
        case TTaskGoal::TKind::Played:
            if (happened(TSimEvent::TKind::Note, std::nullopt))
                settle(true);
            else if (atEnd)
                settle(false);
            break;
        }
    }
    // The events whose time has come have told what they could.
    std::erase_if(Pending, [now](const TSeenEvent& e) { return e.TimeMs <= now; });
}

// Goals still pending are not counted.
std::size_t TTaskCheck::GoalsMet() const {
    return std::size_t(std::count(GoalStates.begin(), GoalStates.end(), TTaskGoalState::Met));
}

// A run that stopped in error fails even when every goal was met.
bool TTaskCheck::Passed() const {
    return Over && EndedAs != TSimStop::Error && GoalsMet() == Goals.size();
}

// A pending goal counts as unmet, so before Finish this may point at a goal that has not failed
// yet.
std::optional<std::size_t> TTaskCheck::FirstUnmet() const {
    for (std::size_t i = 0; i < GoalStates.size(); ++i) {
        if (GoalStates[i] != TTaskGoalState::Met)
            return i;
    }
    return std::nullopt;
}

// Gives the first unmet goal's text. If every goal was met, it gives the error message only for a
// run that ended in error, and is empty otherwise.
std::string TTaskCheck::Reason() const {
    const std::optional<std::size_t> unmet = FirstUnmet();
    if (unmet)
        return FailureText(*unmet);
    return Over && EndedAs == TSimStop::Error ? "程序运行出错" : std::string();
}

// Messages use the values stored at the end of the run: bump count, LEDs, variables and how the
// run ended. An index out of range gives an empty text.
std::string TTaskCheck::FailureText(std::size_t index) const {
    if (index >= Goals.size())
        return {};
    const TTaskGoal& goal = Goals[index];
    const std::string zone = "“" + Clipped(goal.Zone) + "”";
    switch (goal.Kind) {
    case TTaskGoal::TKind::Reach:
        return goal.ByMs ? "没有在 " + std::to_string(*goal.ByMs) + " 毫秒内到达" + zone
                         : "没有到达" + zone;
    case TTaskGoal::TKind::Stay:
        return "结束时不在" + zone + "里";
    case TTaskGoal::TKind::Avoid:
        return "进入了" + zone;
    case TTaskGoal::TKind::MaxBumps:
        return "碰墙 " + std::to_string(BumpCount) + " 次，最多 " + std::to_string(goal.Number) +
               " 次";
    case TTaskGoal::TKind::Ended:
        if (EndedAs == TSimStop::Error)
            return "程序运行出错，没有正常结束";
        return goal.Ending == TSimStop::End ? "程序没有以 END 结束"
                                            : "程序没有在执行完最后一行后结束";
    case TTaskGoal::TKind::Leds:
        if (!LedsAtEnd)
            return "结束时没有设置过 LED，应为 " + std::to_string(goal.Number);
        return "结束时 LED 是 " + std::to_string(*LedsAtEnd) + "，不是 " +
               std::to_string(goal.Number);
    case TTaskGoal::TKind::Var:
        return std::string("结束时 ") + goal.Variable + " 是 " +
               std::to_string(VarsAtEnd[std::size_t(goal.Variable - 'A')]) + "，不是 " +
               std::to_string(goal.Number);
    case TTaskGoal::TKind::Said:
        return "没有说第 " + std::to_string(goal.Number) + " 句话";
    case TTaskGoal::TKind::Played:
        return "没有播放乐曲";
    }
    return {};
}

// A world built from the task's scene is used only when none is passed in, so callers can share
// one world across runs.
TTaskResult RunTask(const TTask& task, std::vector<TSimLine> lines,
                    std::shared_ptr<const TSimWorld> world) {
    if (!world)
        world = std::make_shared<const TSimWorld>(task.Scene);
    TSimulator sim(std::move(lines), task.Settings);
    sim.SetWorld(std::move(world));
    sim.Inputs() = task.InputValues();
    TTaskCheck check(task);
    TTaskResult result;
    result.Goals = task.Goals.size();
    // The zones, the bumps and the events keep what the check needs, so one
    // run to the end judges as a check after every step would.
    result.Stop = sim.RunUntil(task.UntilMs, TaskMaxSteps);
    // One call to Finish judges the whole run, because zone entry times, the bump count and the
    // event list keep their history.
    check.Finish(sim);
    result.GoalsMet = check.GoalsMet();
    result.TimeMs = sim.TimeMs();
    result.Bumps = sim.Bumps();
    // A run that stopped in error returns fault details and leaves Passed and Reason at their
    // defaults.
    if (result.Stop == TSimStop::Error) {
        result.Fault = sim.Fault();
        const TSimLine& line = sim.Lines()[sim.Fault().Line];
        result.FaultLineNumber = line.Number;
        result.FaultStatement = line.Statement;
        return result;
    }
    result.Passed = check.Passed();
    result.Reason = check.Reason();
    return result;
}
