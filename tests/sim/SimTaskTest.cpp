// Tasks: every goal kind met, not met and at its edge; every refusal naming
// its item; the goals' states while a run goes on; the written file reading
// back to the same task.

#include "sim/SimTask.h"

#include "sim/SimWorld.h"
#include "SimTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using SimTestSupport::Listing;

namespace {

// A wall across at y = 1000 (the robot's body stops at y = 935), the goal
// from y = 300 to 500 on the way there, a trap off the way to the right
// and a start zone round the start. A bumper on PC0.
const char* const Scene = R"({"scene": 1,
 "walls": [{"points_mm": [[-500, 1000], [500, 1000]], "thickness_mm": 10}],
 "zones": [{"name": "终点", "rect_mm": [-100, 300, 200, 200]},
           {"name": "陷阱", "rect_mm": [300, -50, 100, 100]},
           {"name": "起点", "rect_mm": [-50, -50, 100, 100]}],
 "robot": {"sensors": [{"input": "PC0", "kind": "bumper"}]}})";

std::string TaskText(const std::string& goals, int untilMs = 60000) {
    return std::string(R"({"task": 1, "scene": )") + Scene +
           ", \"until_ms\": " + std::to_string(untilMs) + ", \"goals\": [" + goals + "]}";
}

TTask Read(const std::string& text) {
    std::string error;
    std::optional<TTask> task = ReadTask(text, "", {}, error);
    EXPECT_TRUE(task) << error << "\n" << text;
    return task ? *task : TTask{};
}

TTaskResult RunGoals(const std::string& goals, std::initializer_list<std::string_view> program,
                int untilMs = 60000) {
    return RunTask(Read(TaskText(goals, untilMs)), ReadSimListing(Listing(program)));
}

// The first whole ms the robot, driving straight ahead, is in the goal zone.
std::int64_t EntryMs() {
    TSimulator sim(ReadSimListing(Listing({"FD 400"})));
    sim.SetWorld(std::make_shared<const TSimWorld>(Read(TaskText(R"({"max_bumps": 0})")).Scene));
    sim.RunUntil(60000);
    return sim.ZoneStates()[0].FirstMs.value_or(-1);
}

struct TGoalCase {
    const char* Name;
    std::string Goal;
    std::vector<std::string_view> Program;
    int UntilMs;
    const char* Reason; // "" when the goal is met
};

class GoalKinds : public ::testing::TestWithParam<TGoalCase> {};

TEST_P(GoalKinds, MetOrNotMetInWords) {
    const TGoalCase& c = GetParam();
    const TTaskResult result =
        RunTask(Read(TaskText(c.Goal, c.UntilMs)), ReadSimListing(Listing(c.Program)));
    EXPECT_FALSE(result.Fault);
    EXPECT_EQ(result.Goals, 1u);
    EXPECT_EQ(result.Passed, std::string(c.Reason).empty());
    EXPECT_EQ(result.GoalsMet, result.Passed ? 1u : 0u);
    EXPECT_EQ(result.Reason, c.Reason);
}

// FD 300 stops at y = 314 in the goal zone; FD 500 drives through it to 524.
const TGoalCase GoalCases[] = {
    {"reach_met", R"({"reach": "终点"})", {"FD 300"}, 60000, ""},
    {"reach_short", R"({"reach": "终点"})", {"FD 200"}, 60000, "没有到达“终点”"},
    {"reach_through", R"({"reach": "终点"})", {"FD 500"}, 60000, ""},
    {"reach_too_late", R"({"reach": "终点", "by_ms": 2000})", {"FD 300"}, 60000,
     "没有在 2000 毫秒内到达“终点”"},
    {"reach_time_is_up", R"({"reach": "终点"})", {"WAIT 500", "FD 300"}, 6000,
     "没有到达“终点”"},
    {"stay_met", R"({"stay": "终点"})", {"FD 300"}, 60000, ""},
    {"stay_drove_through", R"({"stay": "终点"})", {"FD 500"}, 60000, "结束时不在“终点”里"},
    {"stay_cut_before", R"({"stay": "终点"})", {"FD 300"}, 2800, "结束时不在“终点”里"},
    {"avoid_met", R"({"avoid": "陷阱"})", {"FD 300"}, 60000, ""},
    {"avoid_entered", R"({"avoid": "陷阱"})", {"RT 90", "FD 400"}, 60000,
     "进入了“陷阱”"},
    {"avoid_start_inside", R"({"avoid": "起点"})", {"FD 300"}, 60000, "进入了“起点”"},
    {"max_bumps_none", R"({"max_bumps": 0})", {"FD 300"}, 60000, ""},
    {"max_bumps_one_of_none", R"({"max_bumps": 0})", {"FD 1000"}, 60000, "碰墙 1 次，最多 0 次"},
    {"max_bumps_one_of_one", R"({"max_bumps": 1})", {"FD 1000"}, 60000, ""},
    {"max_bumps_two_of_one", R"({"max_bumps": 1})", {"FD 1000", "BK 10", "FD 100"}, 60000,
     "碰墙 2 次，最多 1 次"},
    // Pushing on against the wall it already touches is no new bump.
    {"max_bumps_pushing_again", R"({"max_bumps": 1})", {"FD 1000", "WAIT 100", "FD 100"}, 60000,
     ""},
    {"ended_end", R"({"ended": "end"})", {"FD 10", "END"}, 60000, ""},
    {"ended_last_line_not_end", R"({"ended": "end"})", {"FD 10"}, 60000, "程序没有以 END 结束"},
    {"ended_last_line", R"({"ended": "last-line"})", {"FD 10"}, 60000, ""},
    {"ended_end_not_last_line", R"({"ended": "last-line"})", {"END"}, 60000,
     "程序没有在执行完最后一行后结束"},
    {"ended_never", R"({"ended": "end"})", {"A=A+1", "GOTO 20"}, 60000, "程序没有以 END 结束"},
    // WAIT 100 ends at 1001 ms, END takes its 1 ms: it ends at 1002.
    {"ended_just_in_time", R"({"ended": "end"})", {"WAIT 100", "END"}, 1002, ""},
    {"ended_just_too_late", R"({"ended": "end"})", {"WAIT 100", "END"}, 1001,
     "程序没有以 END 结束"},
    {"leds_met", R"({"leds": 6})", {"LED 3", "LED 6"}, 60000, ""},
    {"leds_other", R"({"leds": 5})", {"LED 6"}, 60000, "结束时 LED 是 6，不是 5"},
    {"leds_never_set", R"({"leds": 5})", {"FD 10"}, 60000, "结束时没有设置过 LED，应为 5"},
    {"var_met", R"({"var": "A", "equals": 4})", {"A=2", "A=A*2"}, 60000, ""},
    {"var_other", R"({"var": "a", "equals": 5})", {"A=4"}, 60000, "结束时 A 是 4，不是 5"},
    {"var_never_set_is_zero", R"({"var": "Z", "equals": 0})", {"A=4"}, 60000, ""},
    {"said_met", R"({"said": 3})", {"VOICEX 2", "VOICEX 3"}, 60000, ""},
    {"said_other", R"({"said": 2})", {"VOICEX 3"}, 60000, "没有说第 2 句话"},
    {"said_after_the_time", R"({"said": 3})", {"WAIT 100", "VOICEX 3"}, 1000, "没有说第 3 句话"},
    {"played_met", R"({"played": true})", {"PLAY 1122"}, 60000, ""},
    {"played_only_a_rest", R"({"played": true})", {"PLAY 01"}, 60000, "没有播放乐曲"},
    {"played_nothing", R"({"played": true})", {"LED 6"}, 60000, "没有播放乐曲"},
};

INSTANTIATE_TEST_SUITE_P(Cases, GoalKinds, ::testing::ValuesIn(GoalCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SimTask, ReachByTheMillisecondItEnters) {
    const std::int64_t entry = EntryMs();
    ASSERT_GT(entry, 2800);
    ASSERT_LT(entry, 2900);
    const auto by = [](std::int64_t ms) {
        return R"({"reach": "终点", "by_ms": )" + std::to_string(ms) + "}";
    };
    EXPECT_TRUE(RunGoals(by(entry), {"FD 300"}).Passed);
    const TTaskResult late = RunGoals(by(entry - 1), {"FD 300"});
    EXPECT_FALSE(late.Passed);
    EXPECT_EQ(late.Reason, "没有在 " + std::to_string(entry - 1) + " 毫秒内到达“终点”");
}

TEST(SimTask, TheFirstGoalNotMetIsTheReasonAndTheOthersCount) {
    const TTaskResult result =
        RunGoals(R"({"reach": "终点"}, {"max_bumps": 0}, {"leds": 6}, {"var": "B", "equals": 1})",
            {"FD 1000", "LED 6"});
    EXPECT_FALSE(result.Passed);
    EXPECT_EQ(result.Goals, 4u);
    EXPECT_EQ(result.GoalsMet, 2u);
    EXPECT_EQ(result.Reason, "碰墙 1 次，最多 0 次");
    EXPECT_EQ(result.Bumps, 1u);
    EXPECT_EQ(result.Stop, TSimStop::LastLine);
}

TEST(SimTask, ARuntimeErrorIsNoPassWhateverWasMet) {
    const TTaskResult result = RunGoals(R"({"reach": "终点"})", {"FD 300", "B=12/(A-0)"});
    EXPECT_FALSE(result.Passed);
    EXPECT_EQ(result.GoalsMet, 1u);
    ASSERT_TRUE(result.Fault);
    EXPECT_EQ(result.Fault->Code, TSimErrorCode::DivisionByZero);
    EXPECT_EQ(result.FaultLineNumber, 30);
    EXPECT_EQ(result.FaultStatement, "B=12/(A-0)");
    EXPECT_EQ(result.Stop, TSimStop::Error);
    EXPECT_TRUE(result.Reason.empty());

    // The check a window follows the run with says the same.
    const TTask task = Read(TaskText(R"({"reach": "终点"})"));
    TSimulator sim(ReadSimListing(Listing({"FD 300", "B=12/(A-0)"})), task.Settings);
    sim.SetWorld(std::make_shared<const TSimWorld>(task.Scene));
    TTaskCheck check(task);
    sim.RunUntil(task.UntilMs);
    check.Observe(sim);
    ASSERT_TRUE(check.Finished());
    EXPECT_EQ(check.GoalsMet(), 1u);
    EXPECT_FALSE(check.Passed());
    EXPECT_EQ(check.Reason(), "程序运行出错");
}

TEST(SimTask, FixedInputsReachTheProgram) {
    // PC3 reads 1: the program drives into the goal; without the input it
    // ends at once.
    const std::string goals = R"({"reach": "终点"})";
    std::string text = TaskText(goals);
    text.insert(text.size() - 1, R"(, "inputs": {"pc3": 1})");
    const TTask task = Read(text);
    ASSERT_EQ(task.Inputs.size(), 1u);
    EXPECT_EQ(task.Inputs[0].first, "PC3");
    const auto program = Listing({"IF PC3=0 THEN 40", "FD 300", "REM"});
    EXPECT_TRUE(RunTask(task, ReadSimListing(program)).Passed);
    EXPECT_FALSE(RunTask(Read(TaskText(goals)), ReadSimListing(program)).Passed);
}

TEST(SimTask, ALoopOfStatementsThatTakeNoTimeStillEnds) {
    std::string text = TaskText(R"({"ended": "end"})");
    text.insert(text.size() - 1, R"(, "settings": {"statement_ms": 0})");
    const TTaskResult result = RunTask(Read(text), ReadSimListing(Listing({"A=A+1", "GOTO 20"})));
    EXPECT_EQ(result.Stop, TSimStop::Steps);
    EXPECT_FALSE(result.Passed);
    EXPECT_EQ(result.Reason, "程序没有以 END 结束");
}

// The states a window shows while the robot runs: met and failed as soon as
// the run shows it, the rest at the end; the end as a whole run judges it.
TEST(TaskCheck, GoalsTickWhileTheRobotRuns) {
    const TTask task = Read(TaskText(
        R"({"reach": "终点"}, {"max_bumps": 0}, {"leds": 6}, {"ended": "end"}, {"avoid": "陷阱"}, {"said": 1}, {"played": true})"));
    TSimulator sim(ReadSimListing(Listing({"FD 300", "VOICEX 1", "PLAY 11", "LED 6",
                                           "FD 1000", "END"})),
                   task.Settings);
    sim.SetWorld(std::make_shared<const TSimWorld>(task.Scene));
    TTaskCheck check(task);
    using S = TTaskGoalState;
    const auto states = [&] { return check.States(); };
    const auto step = [&](std::string_view statement) {
        sim.Step();
        ASSERT_EQ(sim.Lines()[sim.CurrentLine()].Statement, statement);
        check.Observe(sim);
    };
    step("DEDEVAV");
    EXPECT_EQ(states(), (std::vector<S>{S::Pending, S::Pending, S::Pending, S::Pending,
                                        S::Pending, S::Pending, S::Pending}));
    EXPECT_EQ(check.Reason(), "没有到达“终点”");
    step("FD 300"); // in the goal zone
    EXPECT_EQ(states()[0], S::Met);
    step("VOICEX 1");
    EXPECT_EQ(states()[5], S::Met);
    EXPECT_EQ(states()[6], S::Pending);
    step("PLAY 11"); // its note sounds
    EXPECT_EQ(states()[6], S::Met);
    step("LED 6"); // judged only at the end
    EXPECT_EQ(states()[2], S::Pending);
    step("FD 1000"); // the wall
    EXPECT_EQ(states()[1], S::Failed);
    EXPECT_EQ(check.Reason(), "碰墙 1 次，最多 0 次");
    EXPECT_FALSE(check.Finished());
    step("END"); // the check ends by itself
    EXPECT_TRUE(check.Finished());
    EXPECT_EQ(states(),
              (std::vector<S>{S::Met, S::Failed, S::Met, S::Met, S::Met, S::Met, S::Met}));
    EXPECT_FALSE(check.Passed());
    EXPECT_EQ(check.GoalsMet(), 6u);

    const TTaskResult whole = RunTask(task, sim.Lines());
    EXPECT_EQ(whole.GoalsMet, 6u);
    EXPECT_EQ(whole.Reason, check.Reason());
}

TEST(TaskCheck, AReachFailsOnceItsTimeHasPassed) {
    const TTask task = Read(TaskText(R"({"reach": "终点", "by_ms": 1000})"));
    TSimulator sim(ReadSimListing(Listing({"WAIT 500", "FD 300"})), task.Settings);
    sim.SetWorld(std::make_shared<const TSimWorld>(task.Scene));
    TTaskCheck check(task);
    sim.RunUntil(1000);
    check.Observe(sim);
    EXPECT_EQ(check.States()[0], TTaskGoalState::Pending);
    sim.RunUntil(1001);
    check.Observe(sim);
    EXPECT_EQ(check.States()[0], TTaskGoalState::Failed);
    EXPECT_FALSE(check.Finished());
}

// A window takes the simulator's events every frame; the check still sees
// each phrase and note, and a melody's later notes when their time comes.
TEST(TaskCheck, SeesEventsAWindowTakesEveryFrame) {
    const TTask task = Read(TaskText(R"({"said": 4}, {"played": true})", 3000));
    TSimulator sim(ReadSimListing(Listing({"PLAY 0811", "VOICEX 4"})), task.Settings);
    sim.SetWorld(std::make_shared<const TSimWorld>(task.Scene));
    TTaskCheck check(task);
    std::vector<TTaskGoalState> playedStates;
    for (std::int64_t t = 20; !check.Finished(); t += 20) {
        sim.RunUntil(t);
        check.Observe(sim);
        sim.TakeEvents();
        check.EventsTaken();
        playedStates.push_back(check.States()[1]);
    }
    EXPECT_TRUE(check.Passed()) << check.Reason();
    // The rest of 8 quarter beats (1000 ms) comes first: no sound before it.
    EXPECT_EQ(playedStates[40], TTaskGoalState::Pending);
    EXPECT_EQ(playedStates.back(), TTaskGoalState::Met);
}

TEST(TaskCheck, ResetStartsTheGoalsAgain) {
    const TTask task = Read(TaskText(R"({"reach": "终点"})"));
    TSimulator sim(ReadSimListing(Listing({"FD 300"})), task.Settings);
    sim.SetWorld(std::make_shared<const TSimWorld>(task.Scene));
    TTaskCheck check(task);
    sim.RunUntil(60000);
    check.Observe(sim);
    ASSERT_TRUE(check.Passed());
    check.Reset();
    sim.Reset();
    check.Observe(sim);
    EXPECT_FALSE(check.Finished());
    EXPECT_EQ(check.States()[0], TTaskGoalState::Pending);
}

// ---- The file ----

struct TRefusal {
    std::string Text;
    std::string Error; // the message's start
};

class TaskRefusals : public ::testing::TestWithParam<TRefusal> {};

TEST_P(TaskRefusals, NameTheItem) {
    std::string error;
    EXPECT_FALSE(ReadTask(GetParam().Text, "", {}, error)) << GetParam().Text;
    EXPECT_TRUE(error.starts_with(GetParam().Error)) << error;
}

std::string WithScene(const std::string& rest) {
    return std::string(R"({"task": 1, "scene": )") + Scene + ", " + rest + "}";
}

const TRefusal Refusals[] = {
    {"not json", "不是 JSON 文件：第 1 行第 1 列"},
    {"[1]", "任务文件应是一个 JSON 对象"},
    {R"({"scene": {"scene": 1}, "goals": [{"max_bumps": 0}]})", "task：缺少任务版本"},
    {R"({"task": 2, "scene": {"scene": 1}, "goals": [{"max_bumps": 0}]})",
     "task：不认识的任务版本 2（只认识 1）"},
    {R"({"task": 1, "name": 5, "scene": {"scene": 1}, "goals": [{"max_bumps": 0}]})",
     "name：应是一个带引号的文字"},
    {R"({"task": 1, "goals": [{"max_bumps": 0}]})", "scene：缺少场景"},
    {R"({"task": 1, "scene": 7, "goals": [{"max_bumps": 0}]})", "scene：应是场景文件的路径"},
    {R"({"task": 1, "scene": "no/such/scene.json", "goals": [{"max_bumps": 0}]})",
     "scene：无法读取场景文件“no/such/scene.json”：找不到文件"},
    {R"({"task": 1, "scene": {"scene": 1, "robot": {"sensors": [{"input": "PC9"}]}}, "goals": [{"max_bumps": 0}]})",
     "scene.robot.sensors[0].input：机器人没有输入“PC9”"},
    {R"({"task": 1, "scene": {"scene": 3}, "goals": [{"max_bumps": 0}]})",
     "scene.scene：不认识的场景版本 3"},
    {WithScene(R"("settings": {"warp": 9}, "goals": [{"max_bumps": 0}])"),
     "settings.warp：不认识的设置（可以设置 time_unit_ms、"},
    {WithScene(R"("settings": {"wheel_base_mm": 0}, "goals": [{"max_bumps": 0}])"),
     "settings.wheel_base_mm：应是 0.1 到 10000 的数，而不是 0"},
    {WithScene(R"("settings": {"drive_speed": "fast"}, "goals": [{"max_bumps": 0}])"),
     "settings.drive_speed：应是 0 到 255 的整数，而不是 “fast”"},
    {WithScene(R"("inputs": {"PC9": 1}, "goals": [{"max_bumps": 0}])"),
     "inputs.PC9：机器人没有输入“PC9”"},
    {WithScene(R"("inputs": {"pc0": 1}, "goals": [{"max_bumps": 0}])"),
     "inputs.pc0：场景中的传感器在读输入 PC0，不能给它固定值"},
    {WithScene(R"("inputs": {"PC3": 1, "pc3": 0}, "goals": [{"max_bumps": 0}])"),
     "inputs.pc3：输入 PC3 给了两次"},
    {WithScene(R"("inputs": {"ADC1": 40000}, "goals": [{"max_bumps": 0}])"),
     "inputs.ADC1：应是 -32768 到 32767 的整数，而不是 40000"},
    {WithScene(R"("until_ms": 0, "goals": [{"max_bumps": 0}])"),
     "until_ms：应是 1 到 3600000 的整数，而不是 0"},
    {WithScene(R"("until_ms": 1.5, "goals": [{"max_bumps": 0}])"), "until_ms：应是 1 到 3600000"},
    {WithScene(R"("name": "x")"), "goals：缺少目标"},
    {WithScene(R"("goals": {"reach": "终点"})"), "goals：应是一个数组"},
    {WithScene(R"("goals": [])"), "goals：至少要有一个目标"},
    {WithScene(R"("goals": ["reach"])"), "goals[0]：应是一个对象"},
    {WithScene(R"("goals": [{"fly": 1}])"), "goals[0]：不认识的目标（目标可以是 reach、stay、"},
    {WithScene(R"("goals": [{"max_bumps": 0}, {"reach": "终 点"}])"),
     "goals[1]：场景中没有区域“终 点”"},
    {WithScene(R"("goals": [{"avoid": ""}])"), "goals[0].avoid：应是场景中一个区域的名称"},
    {WithScene(R"("goals": [{"reach": "终点", "stay": "终点"}])"),
     "goals[0]：一个目标只能是一种（这里有 reach 和 stay）"},
    {WithScene(R"("goals": [{"reach": "终点", "by": 5}])"), "goals[0].by：目标 reach 没有这一项"},
    {WithScene(R"("goals": [{"stay": "终点", "by_ms": 5}])"),
     "goals[0].by_ms：目标 stay 没有这一项"},
    {WithScene(R"("goals": [{"reach": "终点", "by_ms": -1}])"),
     "goals[0].by_ms：应是 0 到 3600000 的整数"},
    {WithScene(R"("goals": [{"max_bumps": -1}])"), "goals[0].max_bumps：应是 0 到 1000000 的整数"},
    {WithScene(R"("goals": [{"ended": "stop"}])"),
     "goals[0].ended：应是 \"end\" 或 \"last-line\"，而不是 “stop”"},
    {WithScene(R"("goals": [{"leds": 70000}])"), "goals[0].leds：应是 -32768 到 32767 的整数"},
    {WithScene(R"("goals": [{"var": "AB", "equals": 1}])"), "goals[0].var：应是变量 A 到 Z 之一"},
    {WithScene(R"("goals": [{"var": "A"}])"), "goals[0].equals：缺少变量结束时应有的值"},
    {WithScene(R"("goals": [{"said": -2}])"), "goals[0].said：应是 0 到 32767 的整数"},
    {WithScene(R"("goals": [{"played": false}])"), "goals[0].played：应是 true，而不是 false"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TaskRefusals, ::testing::ValuesIn(Refusals));

TEST(TaskFile, TheIssuesExampleReadsFieldByField) {
    const std::string text = R"({"task": 1, "name": "开到终点", "text": "让机器人开进绿色区域，不要碰墙。",
 "scene": )" + std::string(Scene) + R"(,
 "settings": {"wheel_base_mm": 120, "time_unit_ms": 20},
 "inputs": {"PC3": 1},
 "until_ms": 30000,
 "goals": [{"reach": "终点", "by_ms": 9000}, {"max_bumps": 0}]})";
    const TTask task = Read(text);
    EXPECT_EQ(task.Name, "开到终点");
    EXPECT_EQ(task.Text, "让机器人开进绿色区域，不要碰墙。");
    EXPECT_TRUE(task.ScenePath.empty());
    EXPECT_EQ(task.Scene.Zones.size(), 3u);
    EXPECT_EQ(task.Settings.TimeUnitMs, 20);
    EXPECT_EQ(task.Settings.WheelBaseMm, 120);
    EXPECT_EQ(task.InputValues().Pc[3], 1);
    EXPECT_EQ(task.UntilMs, 30000);
    ASSERT_EQ(task.Goals.size(), 2u);
    EXPECT_EQ(task.Goals[0].Kind, TTaskGoal::TKind::Reach);
    EXPECT_EQ(task.Goals[0].Zone, "终点");
    EXPECT_EQ(task.Goals[0].ByMs, 9000);
    EXPECT_EQ(task.Goals[1].Kind, TTaskGoal::TKind::MaxBumps);
    EXPECT_EQ(task.Goals[1].Number, 0);
    // Left out: a minute.
    EXPECT_EQ(Read(TaskText(R"({"max_bumps": 0})")).UntilMs, 60000);
}

// A folder of its own for files, removed at the end.
struct TTempFolder {
    std::filesystem::path Path;
    TTempFolder() {
        std::random_device seed;
        Path = std::filesystem::temp_directory_path() /
               ("simtask_" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(Path / "scenes");
    }
    ~TTempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(Path / name, std::ios::binary) << text;
    }
};

TEST(TaskFile, ASceneFileIsReadBesideTheTaskAndItsPictureBesideTheScene) {
    TTempFolder folder;
    folder.Write("scenes/corridor.json",
                 R"({"scene": 1, "floor": {"image": "mat.png"}, "zones": [{"name": "终点"}]})");
    std::vector<std::string> asked;
    const TScenePictureReader pictures = [&asked](const std::string& path, TSceneImage& image,
                                                  std::string&) {
        asked.push_back(path);
        image.Width = image.Height = 1;
        image.Pixels = {0xFFFFFF};
        return true;
    };
    const std::string text =
        R"({"task": 1, "scene": "scenes/corridor.json", "goals": [{"stay": "终点"}]})";
    std::string error;
    const std::optional<TTask> task = ReadTask(text, folder.Path.string(), pictures, error);
    ASSERT_TRUE(task) << error;
    EXPECT_EQ(task->ScenePath, "scenes/corridor.json");
    ASSERT_EQ(asked.size(), 1u);
    // The same file, whichever separators the platform spells it with.
    EXPECT_EQ(std::filesystem::path(asked[0]).lexically_normal(),
              (folder.Path / "scenes" / "mat.png").lexically_normal());
    ASSERT_TRUE(task->Scene.Floor.Picture);

    // The task as written names the scene, which reads back the same.
    const std::string written = WriteTask(*task);
    EXPECT_NE(written.find(R"("scene": "scenes/corridor.json")"), std::string::npos) << written;
    const std::optional<TTask> again = ReadTask(written, folder.Path.string(), pictures, error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(*again, *task);

    // A scene file the scene reader refuses names the file and its item.
    folder.Write("scenes/corridor.json", R"({"scene": 1, "robot": {"radius_mm": 0}})");
    EXPECT_FALSE(ReadTask(text, folder.Path.string(), pictures, error));
    EXPECT_EQ(error, "scene：场景文件“scenes/corridor.json”不能使用：robot.radius_mm：应大于 0");
    std::filesystem::create_directories(folder.Path / "folder.json");
    EXPECT_FALSE(ReadTask(R"({"task": 1, "scene": "folder.json", "goals": [{"max_bumps": 0}]})",
                          folder.Path.string(), pictures, error));
    EXPECT_EQ(error, "scene：无法读取场景文件“folder.json”：不是普通文件");
}

TEST(TaskFile, WrittenReadsBackTheSameTaskInAStableText) {
    const std::string text = std::string(R"({"task": 1, "name": "全部", "text": "引号\"和\\",
 "scene": )") + Scene + R"(,
 "settings": {"full_speed_mm_s": 300, "statement_ms": 0},
 "inputs": {"ADC1": -5, "pinb": 7},
 "until_ms": 12345,
 "goals": [{"reach": "终点", "by_ms": 5000}, {"reach": "终点"}, {"stay": "终点"},
           {"avoid": "陷阱"}, {"max_bumps": 2}, {"ended": "last-line"}, {"ended": "end"},
           {"leds": -1}, {"var": "q", "equals": -7}, {"said": 12}, {"played": true}]})";
    const TTask task = Read(text);
    const std::string written = WriteTask(task);
    const TTask again = Read(written);
    EXPECT_EQ(again, task);
    EXPECT_EQ(WriteTask(again), written);
    EXPECT_NE(written.find(R"(  "settings": {"statement_ms": 0, "full_speed_mm_s": 300},)"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find(R"(  "inputs": {"ADC1": -5, "PINB": 7},)"), std::string::npos);
    EXPECT_NE(written.find("\n    {\"var\": \"Q\", \"equals\": -7},\n"), std::string::npos);

    // The smallest task, whole.
    TTask small;
    small.Scene.Zones.push_back({"终点", {0, 0, 100, 100}, std::nullopt});
    small.Goals.push_back({});
    small.Goals[0].Zone = "终点";
    const std::string smallText = WriteTask(small);
    EXPECT_TRUE(smallText.starts_with("{\n  \"task\": 1,\n  \"name\": \"\",\n  \"text\": \"\",\n"
                                      "  \"scene\": {\n    \"scene\": 1,\n"))
        << smallText;
    EXPECT_TRUE(smallText.ends_with("  },\n  \"settings\": {},\n  \"inputs\": {},\n"
                                    "  \"until_ms\": 60000,\n  \"goals\": [\n"
                                    "    {\"reach\": \"终点\"}\n  ]\n}\n"))
        << smallText;
    EXPECT_EQ(Read(smallText), small);
}

} // namespace
