// The simulator's settings and inputs as the command line's --set gives them:
// the input is lines of "name=value", applied in order.
//
// Properties:
//   - a setting is taken only within its bounds (an integer where it must
//     be one, finite), and a refused one changes nothing;
//   - a taken setting's text (SimSettingText, what the settings store
//     writes) reads back to the same value;
//   - an input is taken exactly for the names an expression reads;
//   - whatever was taken, a run of a program that drives, turns, waits,
//     plays and speaks keeps a finite pose and a clock that does not go back.

#include "FuzzFail.h"

#include "sim/SimInputs.h"
#include "sim/SimListing.h"
#include "sim/SimSettings.h"
#include "sim/Simulator.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t MaxInput = 4096;

const std::vector<TSimLine>& Program() {
    static const std::vector<TSimLine> lines = [] {
        const std::vector<std::string> listing = {
            "10 REM \"DEDEVAV\"",      "20 REM \"FD 30000\"",    "30 REM \"LT 32767\"",
            "40 REM \"MOTOR 255,-7\"", "50 REM \"WAIT 32767\"",  "60 REM \"PLAY 1828F808\"",
            "70 REM \"VOICEX 3\"",     "80 REM \"MOTOR 3,255\"", "90 REM \"RT 200\"",
            "100 REM \"BK 32767\"",    "110 REM \"FDX\"",        "120 REM \"WAIT 9\"",
            "130 REM \"END\""};
        return ReadSimListing(listing);
    }();
    return lines;
}

void CheckSetting(const TSimSettings& before, const TSimSettings& after, std::string_view name,
                  std::string_view value, bool taken) {
    TSimSettingBounds bounds;
    const bool known = SimSettingBoundsOf(name, bounds);
    if (!taken) {
        FuzzExpect(after == before, "a refused setting changed the settings");
        return;
    }
    FuzzExpect(known, "an unknown setting was taken");
    const std::string text = SimSettingText(after, name);
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    FuzzExpect(error == std::errc() && end == text.data() + text.size(),
               "a setting's text is no number");
    FuzzExpect(std::isfinite(number), "a setting is not finite");
    FuzzExpect(bounds.MinExcluded ? number > bounds.Min : number >= bounds.Min,
               "a setting below its range");
    FuzzExpect(number <= bounds.Max, "a setting above its range");
    if (bounds.Integer)
        FuzzExpect(number == std::floor(number), "an integer setting holds a fraction");
    TSimSettings again = before;
    FuzzExpect(SetSimSetting(again, name, text) && again == after,
               "a setting's text does not read back to its value");
    (void)value;
}

void CheckInput(std::string_view name, std::int16_t value) {
    TSimInputs inputs;
    const bool taken = SetSimInput(inputs, name, value);
    // An input is a name the expressions read: setting it must be seen there.
    TSimExpression expression;
    const bool readable = ParseExpression(name, expression) && expression.Ops.size() == 1 &&
                          expression.Ops[0].Code != TSimOp::TCode::Var &&
                          expression.Ops[0].Code != TSimOp::TCode::BadSensor &&
                          expression.Ops[0].Code != TSimOp::TCode::Const;
    FuzzExpect(taken == readable, "an input is taken exactly when an expression reads it");
    if (!taken) {
        FuzzExpect(inputs == TSimInputs{}, "a refused input changed the inputs");
        return;
    }
    const std::array<std::int16_t, SimVariableCount> vars{};
    std::int16_t read = 0;
    TSimErrorCode error = TSimErrorCode::None;
    FuzzExpect(EvaluateExpression(expression, TSimMachineView{&vars, &inputs}, read, error) &&
                   read == value,
               "an input set is not what the expression reads");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > MaxInput)
        return 0;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    TSimSettings settings;
    while (!text.empty()) {
        const std::size_t lineEnd = text.find('\n');
        const std::string_view line = text.substr(0, lineEnd);
        text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view name = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        const TSimSettings before = settings;
        const bool taken = SetSimSetting(settings, name, value);
        CheckSetting(before, settings, name, value, taken);
        TSimSettingBounds bounds;
        if (!SimSettingBoundsOf(name, bounds)) {
            int number = 0;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), number);
            if (error == std::errc() && number >= -32768 && number <= 32767)
                CheckInput(name, std::int16_t(number));
        }
    }

    TSimulator sim(Program(), settings);
    std::int64_t last = 0;
    while (!sim.Finished()) {
        sim.Step();
        const TSimPose pose = sim.Pose();
        FuzzExpect(std::isfinite(pose.XMm) && std::isfinite(pose.YMm) &&
                       std::isfinite(pose.HeadingDeg),
                   "the pose is not finite");
        FuzzExpect(sim.TimeMs() >= last, "the clock went back");
        last = sim.TimeMs();
    }
    FuzzExpect(sim.FinishReason() == TSimStop::End, "the settings' test program did not end");
    return 0;
}
