// A task file's text through ReadTask (its scene written inside it; a scene
// named by a path is looked for in a folder that is not there), and a task
// read run against a short program that moves, speaks, plays and lights.
//
// Properties:
//   - a refusal says why, in UTF-8;
//   - a task read has goals, each zone goal naming a zone of its scene, no
//     fixed input a sensor of the scene drives, until_ms in range;
//   - its written text reads back to the same task, and is written again
//     unchanged;
//   - the run counts no more goals met than there are, passes only with all
//     of them met, and gives a reason exactly when it does not pass.

#include "FuzzFail.h"

#include "sim/SimListing.h"
#include "sim/SimTask.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t MaxInput = 64 * 1024;

bool ValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                                        : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

void CheckTask(const TTask& task) {
    FuzzExpect(!task.Goals.empty(), "a task without goals");
    FuzzExpect(task.UntilMs >= 1 && task.UntilMs <= TaskMaxUntilMs, "until_ms out of range");
    for (const TTaskGoal& goal : task.Goals) {
        const bool zoned = goal.Kind == TTaskGoal::TKind::Reach ||
                           goal.Kind == TTaskGoal::TKind::Stay ||
                           goal.Kind == TTaskGoal::TKind::Avoid;
        if (!zoned)
            continue;
        FuzzExpect(std::any_of(task.Scene.Zones.begin(), task.Scene.Zones.end(),
                               [&](const TSceneZone& z) { return z.Name == goal.Zone; }),
                   "a goal names a zone the scene lacks");
    }
    for (const auto& [name, value] : task.Inputs) {
        for (const TSceneSensor& sensor : task.Scene.Robot.Sensors)
            FuzzExpect(sensor.Input != name, "a fixed input a sensor drives");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > MaxInput)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<TTask> task = ReadTask(text, "no-such-folder", {}, error);
    if (!task) {
        FuzzExpect(!error.empty(), "a refusal without a reason");
        FuzzExpect(ValidUtf8(error), "a reason that is not UTF-8");
        return 0;
    }
    CheckTask(*task);
    const std::string written = WriteTask(*task);
    FuzzExpect(ValidUtf8(written), "a written task that is not UTF-8");
    const std::optional<TTask> again = ReadTask(written, "no-such-folder", {}, error);
    FuzzExpect(again.has_value(), "a written task is refused");
    FuzzExpect(*again == *task, "a written task reads back as another");
    FuzzExpect(WriteTask(*again) == written, "a written task is written differently again");

    static const std::vector<std::string> program = {
        "10 REM \"DEDEVAV\"",  "20 REM \"FD 50\"",   "30 REM \"VOICEX 1\"", "40 REM \"PLAY 11\"",
        "50 REM \"LED 6\"",    "60 REM \"A=A+1\"",   "70 REM \"LT 30\"",    "80 REM \"IF A<3 THEN 20\"",
        "90 REM \"END\""};
    const TTaskResult result = RunTask(*task, ReadSimListing(program));
    FuzzExpect(result.Goals == task->Goals.size(), "a result of another number of goals");
    FuzzExpect(result.GoalsMet <= result.Goals, "more goals met than there are");
    FuzzExpect(!result.Passed || result.GoalsMet == result.Goals, "a pass with a goal not met");
    FuzzExpect(result.Passed == result.Reason.empty(), "a reason and a pass, or neither");
    FuzzExpect(ValidUtf8(result.Reason), "a reason that is not UTF-8");
    return 0;
}
