// The scene file: its defaults, the example read field by field, every
// refusal naming its item, the picture through a reader, the start against
// the walls, and the written text reading back to the same scene.

#include "sim/SimScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// A scene that uses every section. Its floor picture is named relative to the scene folder, its
// sensors cover all four kinds, and some sensors leave fields out so their defaults apply.
const char* const ExampleText = R"({"scene": 1, "name": "巡线跑道",
 "floor": {"rect_mm": [-1000, -1000, 2000, 2000], "color": "#FFFFFF",
           "image": "mat.png", "image_rect_mm": [-1000, -1000, 2000, 2000]},
 "lines": [{"points_mm": [[0, 0], [0, 600], [300, 900]], "width_mm": 25, "color": "#000000"}],
 "walls": [{"points_mm": [[-500, 500], [500, 500]], "thickness_mm": 10}],
 "zones": [{"name": "终点", "rect_mm": [-100, 800, 200, 200], "color": "#C0FFC0"}],
 "lights": [{"at_mm": [0, 1000], "intensity": 1000}],
 "robot": {"at_mm": [0, 0], "heading_deg": 0, "radius_mm": 60,
           "sensors": [{"input": "PC0", "kind": "bumper", "at_mm": [0, 60], "on": 1},
                       {"input": "PC1", "kind": "obstacle", "at_mm": [0, 60], "direction_deg": 0, "range_mm": 200, "on": 0},
                       {"input": "ADC0", "kind": "floor", "at_mm": [-12, 40]},
                       {"input": "ADC3", "kind": "light", "at_mm": [0, 60], "direction_deg": 0}]}})";

// Builds an image whose pixel count matches width times height, multiplied as size_t so large
// sides cannot overflow int.
TSceneImage SmallImage(int width, int height, std::uint32_t pixel) {
    TSceneImage image;
    image.Width = width;
    image.Height = height;
    image.Pixels.assign(std::size_t(width) * std::size_t(height), pixel);
    return image;
}

// A picture reader that knows a few paths and remembers what it was asked.
struct TFakePictures {
    // Keyed by the exact path the reader is asked for, so registering a path also checks how the
    // scene folder and image name were joined.
    std::map<std::string, TSceneImage> Images;
    // Every request in call order, so a test can require exactly one read of one path.
    std::vector<std::string> Asked;
    // The returned reader captures this, so the TFakePictures must outlive every use of it. An
    // unknown path fails with a reason that the scene reader puts into its own message.
    TScenePictureReader Reader() {
        return [this](const std::string& path, TSceneImage& image, std::string& reason) {
            Asked.push_back(path);
            const auto found = Images.find(path);
            if (found == Images.end()) {
                reason = "找不到文件";
                return false;
            }
            image = found->second;
            return true;
        };
    }
};

// Reads with an empty scene folder and, unless one is given, an empty reader, which is enough for
// scenes without a floor picture.
std::optional<TScene> Read(std::string_view text, std::string& error,
                           const TScenePictureReader& reader = {}) {
    return ReadScene(text, "", reader, error);
}

// Only the version key is given, so the result must equal a default-constructed TScene. The checks
// below pin each of those defaults, so a change to any of them shows up here.
TEST(SimScene, AnEmptySceneHasEveryDefault) {
    std::string error;
    const std::optional<TScene> scene = Read(R"({"scene": 1})", error);
    ASSERT_TRUE(scene) << error;
    EXPECT_EQ(*scene, TScene{});
    EXPECT_EQ(scene->Name, "");
    EXPECT_EQ(scene->Floor.RectMm, (TSceneRect{-1000, -1000, 2000, 2000}));
    EXPECT_EQ(scene->Floor.Colour, (TSceneColour{255, 255, 255}));
    EXPECT_TRUE(scene->Floor.Image.empty());
    EXPECT_FALSE(scene->Floor.ImageRectMm);
    EXPECT_FALSE(scene->Floor.Picture);
    EXPECT_TRUE(scene->Lines.empty() && scene->Walls.empty() && scene->Zones.empty() &&
                scene->Lights.empty());
    EXPECT_EQ(scene->Robot.AtMm, (TScenePoint{0, 0}));
    EXPECT_EQ(scene->Robot.HeadingDeg, 0);
    EXPECT_EQ(scene->Robot.RadiusMm, 60);
    EXPECT_TRUE(scene->Robot.Sensors.empty());
}

// The walls sit at x=500, far from the default start at the origin, so the overlap check does not
// refuse the scene. Input names are read in any case and stored in upper case, and kind names also
// take any case.
TEST(SimScene, ItemsLeftEmptyTakeTheirKindsDefaults) {
    std::string error;
    const std::optional<TScene> scene = Read(R"({"scene": 1,
        "lines": [{"points_mm": [[0, 0], [1, 1]]}], "walls": [{"points_mm": [[500, 0], [500, 9]]}],
        "zones": [{}], "lights": [{}],
        "robot": {"sensors": [{"input": "pc2"}, {"input": "Adc7"}, {"input": "MIC", "kind": "obstacle"},
                              {"input": "ADC1", "kind": "LIGHT"}]}})",
                                             error);
    ASSERT_TRUE(scene) << error;
    EXPECT_EQ(scene->Lines[0].WidthMm, 25);
    EXPECT_EQ(scene->Lines[0].Colour, (TSceneColour{0, 0, 0}));
    EXPECT_EQ(scene->Walls[0].ThicknessMm, 10);
    // An empty zone object equals a default zone, and its colour is absent rather than set to some
    // default colour.
    EXPECT_EQ(scene->Zones[0], TSceneZone{});
    EXPECT_FALSE(scene->Zones[0].Colour);
    EXPECT_EQ(scene->Lights[0].AtMm, (TScenePoint{0, 0}));
    EXPECT_EQ(scene->Lights[0].Intensity, 1000);
    const std::vector<TSceneSensor>& sensors = scene->Robot.Sensors;
    ASSERT_EQ(sensors.size(), 4u);
    // A switch carries a bumper unless told, an analog input a floor sensor.
    EXPECT_EQ(sensors[0].Input, "PC2");
    EXPECT_EQ(sensors[0].Kind, TSceneSensorKind::Bumper);
    EXPECT_EQ(sensors[0].AtMm, (TScenePoint{0, 60}));
    EXPECT_EQ(sensors[0].On, 1);
    EXPECT_EQ(sensors[1].Input, "ADC7");
    EXPECT_EQ(sensors[1].Kind, TSceneSensorKind::Floor);
    EXPECT_EQ(sensors[1].AtMm, (TScenePoint{-12, 40}));
    // An obstacle sensor defaults On to 0, where the bumper took 1, with a range of 200 mm and
    // direction 0.
    EXPECT_EQ(sensors[2].Kind, TSceneSensorKind::Obstacle);
    EXPECT_EQ(sensors[2].On, 0);
    EXPECT_EQ(sensors[2].RangeMm, 200);
    EXPECT_EQ(sensors[2].DirectionDeg, 0);
    EXPECT_EQ(sensors[3].Kind, TSceneSensorKind::Light);
    // The expected position comes from DefaultSensorPosition rather than a literal, so this holds
    // whatever that position is.
    EXPECT_EQ(sensors[3].AtMm, DefaultSensorPosition(TSceneSensorKind::Light));
}

// The folder "/class/mats" has no trailing slash, so the reader must insert one; Floor.Image still
// keeps the name exactly as written.
TEST(SimScene, TheExampleReadsFieldByField) {
    TFakePictures pictures;
    pictures.Images["/class/mats/mat.png"] = SmallImage(2, 3, 0x336699);
    std::string error;
    const std::optional<TScene> scene =
        ReadScene(ExampleText, "/class/mats", pictures.Reader(), error);
    ASSERT_TRUE(scene) << error;
    EXPECT_EQ(scene->Name, "巡线跑道");
    EXPECT_EQ(scene->Floor.RectMm, (TSceneRect{-1000, -1000, 2000, 2000}));
    EXPECT_EQ(scene->Floor.Colour, (TSceneColour{255, 255, 255}));
    EXPECT_EQ(scene->Floor.Image, "mat.png");
    EXPECT_EQ(scene->Floor.ImageRectMm, (TSceneRect{-1000, -1000, 2000, 2000}));
    ASSERT_TRUE(scene->Floor.Picture);
    EXPECT_EQ(*scene->Floor.Picture, SmallImage(2, 3, 0x336699));
    // The picture is read once, through the reader, at the joined path.
    EXPECT_EQ(pictures.Asked, std::vector<std::string>{"/class/mats/mat.png"});

    ASSERT_EQ(scene->Lines.size(), 1u);
    EXPECT_EQ(scene->Lines[0].PointsMm,
              (std::vector<TScenePoint>{{0, 0}, {0, 600}, {300, 900}}));
    EXPECT_EQ(scene->Lines[0].WidthMm, 25);
    EXPECT_EQ(scene->Lines[0].Colour, (TSceneColour{0, 0, 0}));
    ASSERT_EQ(scene->Walls.size(), 1u);
    EXPECT_EQ(scene->Walls[0].PointsMm, (std::vector<TScenePoint>{{-500, 500}, {500, 500}}));
    EXPECT_EQ(scene->Walls[0].ThicknessMm, 10);
    ASSERT_EQ(scene->Zones.size(), 1u);
    EXPECT_EQ(scene->Zones[0].Name, "终点");
    EXPECT_EQ(scene->Zones[0].RectMm, (TSceneRect{-100, 800, 200, 200}));
    // Colours are "#" and six hex digits, red first: #C0FFC0 gives 0xC0, 0xFF, 0xC0.
    EXPECT_EQ(scene->Zones[0].Colour, (TSceneColour{0xC0, 0xFF, 0xC0}));
    ASSERT_EQ(scene->Lights.size(), 1u);
    EXPECT_EQ(scene->Lights[0].AtMm, (TScenePoint{0, 1000}));
    EXPECT_EQ(scene->Lights[0].Intensity, 1000);

    const TSceneRobot& robot = scene->Robot;
    EXPECT_EQ(robot.AtMm, (TScenePoint{0, 0}));
    EXPECT_EQ(robot.HeadingDeg, 0);
    EXPECT_EQ(robot.RadiusMm, 60);
    // Aggregate order is input, kind, position, direction, range, on. The floor and light sensors
    // gave no on or range, so they carry the defaults 1 and 200.
    const std::vector<TSceneSensor> sensors = {
        {"PC0", TSceneSensorKind::Bumper, {0, 60}, 0, 200, 1},
        {"PC1", TSceneSensorKind::Obstacle, {0, 60}, 0, 200, 0},
        {"ADC0", TSceneSensorKind::Floor, {-12, 40}, 0, 200, 1},
        {"ADC3", TSceneSensorKind::Light, {0, 60}, 0, 200, 1},
    };
    EXPECT_EQ(robot.Sensors, sensors);
}

// Each refusal begins with the item it is about.
TEST(SimScene, RefusalsNameTheirItem) {
    const struct {
        std::string_view Text;
        std::string_view Item;
    } cases[] = {
        {"scene: 1", "不是 JSON 文件：第 1 行第 1 列："},
        {R"({"scene": 1, "scene": 1})", "不是 JSON 文件：第 1 行第 14 列："},
        {R"({"scene": 1, "name": "a)", "不是 JSON 文件：第 1 行第 24 列："},
        {R"({"scene": 1e999})", "不是 JSON 文件："},
        {R"([{"scene": 1}])", "场景文件应是一个 JSON 对象"},
        {R"({"name": "x"})", "scene："},
        {R"({"scene": 2})", "scene：不认识的场景版本 2"},
        {R"({"scene": "1"})", "scene："},
        {R"({"scene": 1, "name": 5})", "name："},
        {R"({"scene": 1, "floor": []})", "floor："},
        {R"({"scene": 1, "floor": {"rect_mm": [0, 0, 0, 10]}})", "floor.rect_mm："},
        {R"({"scene": 1, "floor": {"rect_mm": [0, 0, 10]}})", "floor.rect_mm："},
        {R"({"scene": 1, "floor": {"rect_mm": [0, 0, "10", 10]}})", "floor.rect_mm[2]："},
        {R"({"scene": 1, "floor": {"color": "#FFF"}})", "floor.color："},
        {R"({"scene": 1, "floor": {"color": "white"}})", "floor.color："},
        {R"({"scene": 1, "floor": {"color": "#GG0000"}})", "floor.color："},
        {R"({"scene": 1, "floor": {"image": 3}})", "floor.image："},
        {R"({"scene": 1, "floor": {"image_rect_mm": [0, 0, 10, -1]}})", "floor.image_rect_mm："},
        {R"({"scene": 1, "lines": {}})", "lines："},
        {R"({"scene": 1, "lines": [5]})", "lines[0]："},
        {R"({"scene": 1, "lines": [{"width_mm": 3}]})", "lines[0].points_mm："},
        {R"({"scene": 1, "lines": [{"points_mm": [[0, 0]]}]})", "lines[0].points_mm："},
        {R"({"scene": 1, "lines": [{"points_mm": [[0, 0], [1, 1]]}, {"points_mm": [[0, 0], [1]]}]})",
         "lines[1].points_mm[1]："},
        {R"({"scene": 1, "lines": [{"points_mm": [[0, 0], [1, 1]], "width_mm": 0}]})",
         "lines[0].width_mm："},
        {R"({"scene": 1, "lines": [{"points_mm": [[0, 0], [1, 1]], "color": "#00000"}]})",
         "lines[0].color："},
        {R"({"scene": 1, "walls": [{"points_mm": [[900, 0], [900, 1]], "thickness_mm": -10}]})",
         "walls[0].thickness_mm："},
        {R"({"scene": 1, "walls": [{"points_mm": "none"}]})", "walls[0].points_mm："},
        {R"({"scene": 1, "zones": [{"rect_mm": [0, 0, -5, 5]}]})", "zones[0].rect_mm："},
        {R"({"scene": 1, "zones": [{"name": ["a"]}]})", "zones[0].name："},
        {R"({"scene": 1, "zones": [{"color": "#12345"}]})", "zones[0].color："},
        {R"({"scene": 1, "lights": [{"intensity": -1}]})", "lights[0].intensity："},
        {R"({"scene": 1, "lights": [{"at_mm": [1, 2, 3]}]})", "lights[0].at_mm："},
        {R"({"scene": 1, "robot": 0})", "robot："},
        {R"({"scene": 1, "robot": {"radius_mm": 0}})", "robot.radius_mm："},
        {R"({"scene": 1, "robot": {"heading_deg": "north"}})", "robot.heading_deg："},
        {R"({"scene": 1, "robot": {"at_mm": [10000000, 0]}})", "robot.at_mm[0]："},
        {R"({"scene": 1, "robot": {"sensors": {}}})", "robot.sensors："},
        {R"({"scene": 1, "robot": {"sensors": [{"input": "PC0"}, {"input": "PC9"}]}})",
         "robot.sensors[1].input：机器人没有输入“PC9”"},
        {R"({"scene": 1, "robot": {"sensors": [{"input": "PINB"}]}})",
         "robot.sensors[0].input：机器人没有输入“PINB”"},
        {R"({"scene": 1, "robot": {"sensors": [{"kind": "bumper"}]}})", "robot.sensors[0].input："},
        {R"({"scene": 1, "robot": {"sensors": [{"input": 0}]}})", "robot.sensors[0].input："},
        {R"({"scene": 1, "robot": {"sensors": [{"input": "PC0", "kind": "floor"}]}})",
         "robot.sensors[0].kind：开关输入“PC0”上不能装 floor 传感器"},
        {R"({"scene": 1, "robot": {"sensors": [{"input": "ADC0", "kind": "bumper"}]}})",
         "robot.sensors[0].kind："},
        {R"({"scene": 1, "robot": {"sensors": [{"input": "MIC", "kind": "camera"}]}})",
         "robot.sensors[0].kind："},
        {R"({"scene": 1, "robot": {"sensors": [{"input": "PC0"}, {"input": "MIC"}, {"input": "pc0"}]}})",
         "robot.sensors[2].input："},
        {R"({"scene": 1, "robot": {"sensors": [{"input": "PC1", "kind": "obstacle", "range_mm": 0}]}})",
         "robot.sensors[0].range_mm："},
        {R"({"scene": 1, "robot": {"sensors": [{"input": "PC1", "on": 2}]}})", "robot.sensors[0].on："},
        {R"({"scene": 1, "robot": {"sensors": [{"input": "PC1", "on": true}]}})", "robot.sensors[0].on："},
        {R"({"scene": 1, "robot": {"sensors": [{"input": "PC1", "on": 0.5}]}})", "robot.sensors[0].on："},
        {R"({"scene": 1, "robot": {"sensors": [{"input": "ADC1", "at_mm": [0]}]}})",
         "robot.sensors[0].at_mm："},
        {R"({"scene": 1, "walls": [{"points_mm": [[-100, 50], [100, 50]]}]})",
         "robot.at_mm：机器人的起点与墙 walls[0] 重叠"},
        {R"({"scene": 1, "walls": [{"points_mm": [[900, 0], [900, 1]]}, {"points_mm": [[0, 500], [0, 0]]}],
            "robot": {"at_mm": [0, 300]}})",
         "robot.at_mm：机器人的起点与墙 walls[1] 重叠"},
    };
    // The cases also fix the rules. A rectangle needs four numbers and positive sides, and a
    // colour needs exactly six hex digits. Widths, thicknesses, radii and ranges must be positive,
    // and a line or wall needs at least two points of two numbers each. On must be the number 0 or
    // 1, not true and not 0.5. A sensor needs an input, its kind must suit that input, and no
    // input may appear twice in any case. The first wall the start overlaps is named.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Read(c.Text, error)) << c.Text;
        EXPECT_TRUE(error.starts_with(c.Item)) << c.Text << "\n -> " << error;
    }
}

// A message quotes what the file said, cut short at a character: the
// message stays UTF-8 for the window to show.
TEST(SimScene, AMessageQuotesALongValueCutAtACharacter) {
    std::string name;
    for (int i = 0; i < 15; ++i)
        name += "传"; // three bytes each: 40 bytes fall inside one
    std::string error;
    EXPECT_FALSE(Read(R"({"scene": 1, "robot": {"sensors": [{"input": ")" + name + R"("}]}})", error));
    // 15 three-byte characters make 45 bytes. The quote keeps only whole characters, 39 bytes or
    // 13 characters, and then adds an ellipsis inside the quotation marks.
    EXPECT_EQ(error, "robot.sensors[0].input：机器人没有输入“" + name.substr(0, 39) + "…”");
}

// Padding with spaces up to exactly SceneFileMaxBytes still reads, because trailing whitespace is
// valid JSON.
TEST(SimScene, ATextOverSixteenMegabytesIsRefusedBeforeItIsRead) {
    std::string text = R"({"scene": 1})";
    text.resize(SceneFileMaxBytes, ' ');
    std::string error;
    EXPECT_TRUE(Read(text, error)) << error;
    text += ' ';
    // One byte more is refused for its size alone, and the message states the limit instead of a
    // JSON place.
    EXPECT_FALSE(Read(text, error));
    EXPECT_EQ(error, "场景文件超过 16 MB");
}

// Unknown keys are skipped at the top level, in the floor, in the robot and on a sensor. Hex
// digits, input names and kind names all take any case.
TEST(SimScene, UnknownKeysAreIgnoredAndCaseIsFree) {
    std::string error;
    const std::optional<TScene> scene = Read(R"({"scene": 1, "author": "王老师",
        "floor": {"color": "#c0fFc0", "texture": 3},
        "robot": {"sensors": [{"input": "mic", "kind": "Obstacle", "colour": "red"}], "wheels": 2}})",
                                             error);
    ASSERT_TRUE(scene) << error;
    EXPECT_EQ(scene->Floor.Colour, (TSceneColour{0xC0, 0xFF, 0xC0}));
    ASSERT_EQ(scene->Robot.Sensors.size(), 1u);
    EXPECT_EQ(scene->Robot.Sensors[0].Input, "MIC");
    EXPECT_EQ(scene->Robot.Sensors[0].Kind, TSceneSensorKind::Obstacle);
}

// An empty folder leaves the name alone, and a separator is added only when the folder lacks one,
// whether slash or backslash. Names starting with / or a drive letter are used as they are, and ..
// is kept rather than resolved. In every case only the joined path is asked for.
TEST(SimScene, ThePictureIsResolvedAgainstTheSceneFolderAndReadThroughTheReader) {
    const struct {
        std::string_view Folder;
        std::string_view Image;
        std::string_view Path;
    } cases[] = {
        {"", "mat.png", "mat.png"},
        {"/home/t", "mat.png", "/home/t/mat.png"},
        {"/home/t/", "pics/mat.png", "/home/t/pics/mat.png"},
        {"C:\\mats\\", "mat.png", "C:\\mats\\mat.png"},
        {"/home/t", "/srv/mat.png", "/srv/mat.png"},
        {"/home/t", "D:/mat.png", "D:/mat.png"},
        {"/home/t", "../地垫.jpg", "/home/t/../地垫.jpg"},
    };
    for (const auto& c : cases) {
        TFakePictures pictures;
        pictures.Images[std::string(c.Path)] = SmallImage(4, 1, 0);
        const std::string text =
            R"({"scene": 1, "floor": {"image": ")" + std::string(c.Image) + R"("}})";
        std::string error;
        const std::optional<TScene> scene =
            ReadScene(text, std::string(c.Folder), pictures.Reader(), error);
        ASSERT_TRUE(scene) << c.Image << ": " << error;
        EXPECT_EQ(scene->Floor.Image, c.Image);
        ASSERT_TRUE(scene->Floor.Picture);
        EXPECT_EQ(scene->Floor.Picture->Width, 4);
        EXPECT_EQ(pictures.Asked, std::vector<std::string>{std::string(c.Path)});
    }
}

TEST(SimScene, APictureTheReaderRefusesOrThatIsTooLargeIsRefused) {
    const std::string text = R"({"scene": 1, "floor": {"image": "mat.png"}})";
    // Eight pixels for a 3×3 image: the reader's result is checked against its own stated size.
    TSceneImage broken = SmallImage(3, 3, 0);
    broken.Pixels.pop_back();
    const struct {
        std::optional<TSceneImage> Image; // none: the reader says no
        bool Taken;
        // Taken cases have an empty Says, which every error starts with, so for them only
        // acceptance is checked. A side of exactly ScenePictureMaxSide passes on either axis, one
        // more is refused with both sides in the message, and 0×0 is refused.
        std::string_view Says;
    } cases[] = {
        {std::nullopt, false, "floor.image：无法读取图片“mat.png”：找不到文件"},
        {SmallImage(ScenePictureMaxSide, 1, 0), true, ""},
        {SmallImage(1, ScenePictureMaxSide, 0), true, ""},
        {SmallImage(ScenePictureMaxSide + 1, 1, 0), false, "floor.image：图片“mat.png”有 4097×1 像素，超过 4096×4096"},
        {SmallImage(1, ScenePictureMaxSide + 1, 0), false, "floor.image："},
        {SmallImage(0, 0, 0), false, "floor.image："},
        {broken, false, "floor.image："},
    };
    for (const auto& c : cases) {
        TFakePictures pictures;
        if (c.Image)
            pictures.Images["mat.png"] = *c.Image;
        std::string error;
        const std::optional<TScene> scene = ReadScene(text, "", pictures.Reader(), error);
        EXPECT_EQ(bool(scene), c.Taken) << error;
        EXPECT_TRUE(error.starts_with(c.Says)) << error;
    }
    // Without a reader a picture cannot be read at all; without a picture
    // no reader is needed.
    std::string error;
    // A non-empty image name with no reader is refused under floor.image; an empty name counts as
    // no picture, so no reader is needed.
    EXPECT_FALSE(ReadScene(text, "", {}, error));
    EXPECT_TRUE(error.starts_with("floor.image：")) << error;
    EXPECT_TRUE(ReadScene(R"({"scene": 1, "floor": {"image": ""}})", "", {}, error)) << error;
}

// The start overlaps only when a wall segment passes strictly nearer than radius plus half the
// thickness, here 60 + 5 = 65 mm. The (45,45) end is about 63.6 mm away. Every segment counts: the
// third case's second segment reaches (30,30), while the fourth case's segments stay over 200 mm
// away.
TEST(SimScene, TheStartOverlapsAWallOnlyWhenNearerThanRadiusAndHalfTheThickness) {
    // The robot at (0, 0), radius 60; walls 10 thick, so 65 mm is touching.
    const struct {
        std::vector<TScenePoint> Points;
        bool Overlaps;
    } cases[] = {
        {{{-100, 65}, {100, 65}}, false},          // touching exactly
        {{{-100, 64.99}, {100, 64.99}}, true},
        {{{-100, -64.99}, {100, -64.99}}, true},   // behind
        {{{65, 0}, {200, 0}}, false},              // an end touching
        {{{64.9, 0}, {200, 0}}, true},             // an end within
        {{{45, 45}, {200, 200}}, true},            // at 63.6 mm
        {{{300, 300}, {300, 100}, {30, 30}}, true}, // its second segment
        {{{300, 300}, {300, 100}, {200, 100}}, false},
        {{{-500, 0}, {500, 0}}, true},             // through the middle
    };
    for (const auto& c : cases) {
        TScene scene;
        scene.Walls.push_back({c.Points, 10});
        EXPECT_EQ(RobotStartOverlapsWall(scene), c.Overlaps) << c.Points[0].X << "," << c.Points[0].Y;
    }
    TScene scene;
    scene.Robot.AtMm = {1000, 1000};
    scene.Walls.push_back({{{1000, 1100}, {1200, 1100}}, 80}); // 40 + 60 = 100: touching
    EXPECT_FALSE(RobotStartOverlapsWall(scene));
    // Half a millimetre more radius makes the reach 100.5 mm against a 100 mm distance.
    scene.Robot.RadiusMm = 60.5;
    EXPECT_TRUE(RobotStartOverlapsWall(scene));
}

// The layout is fixed: two-space indents, keys in a set order, and each line, wall, zone, light
// and sensor on one line. Empty lists are written as [], an empty image as "", and an absent zone
// colour as null, while an absent image_rect_mm is left out. Each sensor writes only the fields
// its kind uses: a bumper no direction or range, a light no range or on, an obstacle all of them.
TEST(SimScene, TheTextIsStableAndReadableWithEveryField) {
    TScene scene;
    scene.Name = "盒子 \"1\"";
    scene.Walls.push_back({{{-200, 200}, {200, 200}, {200, -200}}, 12.5});
    scene.Zones.push_back({"终点", {-50, 100, 100, 50}, std::nullopt});
    scene.Robot.Sensors.push_back({"PC0", TSceneSensorKind::Bumper, {0, 60}, 0, 200, 1});
    scene.Robot.Sensors.push_back({"ADC2", TSceneSensorKind::Light, {10, 55}, -30, 200, 1});
    scene.Robot.Sensors.push_back({"PC3", TSceneSensorKind::Obstacle, {0, 60}, 90, 150, 0});
    const char* const expected = R"({
  "scene": 1,
  "name": "盒子 \"1\"",
  "floor": {
    "rect_mm": [-1000, -1000, 2000, 2000],
    "color": "#FFFFFF",
    "image": ""
  },
  "lines": [],
  "walls": [
    {"points_mm": [[-200, 200], [200, 200], [200, -200]], "thickness_mm": 12.5}
  ],
  "zones": [
    {"name": "终点", "rect_mm": [-50, 100, 100, 50], "color": null}
  ],
  "lights": [],
  "robot": {
    "at_mm": [0, 0],
    "heading_deg": 0,
    "radius_mm": 60,
    "sensors": [
      {"input": "PC0", "kind": "bumper", "at_mm": [0, 60], "on": 1},
      {"input": "ADC2", "kind": "light", "at_mm": [10, 55], "direction_deg": -30},
      {"input": "PC3", "kind": "obstacle", "at_mm": [0, 60], "direction_deg": 90, "range_mm": 150, "on": 0}
    ]
  }
}
)";
    EXPECT_EQ(WriteScene(scene), expected);
}

// Generated scenes: names with quotes, controls and characters beyond the
// basic plane, numbers of every shape, every kind of sensor with fields its
// kind does not use, and pictures.
class TSceneGenerator {
public:
    // A seeded mt19937, so each seed makes the same scene on every run and a failure can be
    // repeated from its seed alone.
    explicit TSceneGenerator(unsigned seed) : Random(seed) {}

    // Builds a random scene that the reader must accept. Lines, walls and zones get zero to three
    // items and lights zero to two, all sizes come from Positive, and the walls are moved off the
    // start at the end.
    TScene Make(TFakePictures& pictures) {
        TScene scene;
        scene.Name = Text();
        scene.Floor.RectMm = Rect();
        scene.Floor.Colour = Colour();
        if (Chance(2)) {
            // The picture is registered under its bare name, matching a read with an empty folder,
            // and the scene holds its own copy of it.
            scene.Floor.Image = "pic" + std::to_string(Below(3)) + ".png";
            TSceneImage image = SmallImage(1 + int(Below(4)), 1 + int(Below(4)),
                                           std::uint32_t(Random() & 0xFFFFFF));
            pictures.Images[scene.Floor.Image] = image;
            scene.Floor.Picture = std::make_shared<TSceneImage>(image);
        }
        if (Chance(2))
            scene.Floor.ImageRectMm = Rect();
        for (std::size_t i = Below(4); i > 0; --i)
            scene.Lines.push_back({Points(), Positive(), Colour()});
        for (std::size_t i = Below(4); i > 0; --i) {
            TSceneWall wall{Points(), Positive()};
            scene.Walls.push_back(wall);
        }
        for (std::size_t i = Below(4); i > 0; --i)
            scene.Zones.push_back(
                {Text(), Rect(), Chance(2) ? std::optional(Colour()) : std::nullopt});
        for (std::size_t i = Below(3); i > 0; --i)
            scene.Lights.push_back({Point(), std::fabs(Number())});
        scene.Robot.AtMm = Point();
        scene.Robot.HeadingDeg = Number();
        scene.Robot.RadiusMm = Positive();
        std::vector<std::string> inputs = {"PC0",  "PC1",  "PC2",  "PC3",  "PC4",  "MIC", "ADC0",
                                           "ADC1", "ADC2", "ADC3", "ADC4", "ADC5", "ADC6", "ADC7"};
        std::shuffle(inputs.begin(), inputs.end(), Random);
        // Shuffling and then keeping 0 to 14 names gives distinct inputs, since the reader refuses
        // an input used twice.
        inputs.resize(Below(inputs.size() + 1));
        for (const std::string& input : inputs) {
            const bool isSwitch = !input.starts_with("ADC");
            TSceneSensor sensor;
            sensor.Input = input;
            // Switch inputs get a bumper or obstacle and ADC inputs a floor or light sensor, the
            // only pairings the reader takes.
            sensor.Kind = isSwitch ? (Chance(2) ? TSceneSensorKind::Bumper
                                                : TSceneSensorKind::Obstacle)
                                   : (Chance(2) ? TSceneSensorKind::Floor : TSceneSensorKind::Light);
            // One sensor in three sits at its kind's default position. Direction and range are set
            // for every kind, although the writer writes them only for the kinds that use them.
            sensor.AtMm = Chance(3) ? DefaultSensorPosition(sensor.Kind) : Point();
            sensor.DirectionDeg = Chance(2) ? 0 : Number();
            sensor.RangeMm = Chance(2) ? 200 : Positive();
            sensor.On = int(Below(2));
            scene.Robot.Sensors.push_back(sensor);
        }
        // Walls the start overlaps move out of its way.
        for (TSceneWall& wall : scene.Walls) {
            TScene alone = scene;
            alone.Walls = {wall};
            while (RobotStartOverlapsWall(alone)) {
                for (TScenePoint& point : wall.PointsMm)
                    point.X = point.X / 2 + 300000;
                alone.Walls = {wall};
            }
        }
        return scene;
    }

private:
    std::mt19937 Random;

    // n must not be 0; the result runs from 0 to n - 1.
    std::size_t Below(std::size_t n) { return std::size_t(Random() % n); }
    bool Chance(unsigned oneIn) { return Random() % oneIn == 0; }

    // Five shapes: integers from -1000 to 1000, and eighths that are exact in binary. Also values
    // up to ±100000 using all their digits, tiny values below about 0.0043, and negative zero,
    // which JsonNumber writes as 0.
    double Number() {
        switch (Below(5)) {
        case 0:
            return double(int(Below(2001)) - 1000);
        case 1:
            return (double(int(Below(2001)) - 1000)) / 8;
        case 2:
            return (double(Random()) / 4294967296.0 - 0.5) * 2e5; // every digit used
        case 3:
            return double(Random()) * 1e-12;
        default:
            return -0.0;
        }
    }
    // Zero, whether 0 or -0, becomes 0.5, because widths, thicknesses, radii, ranges and rectangle
    // sides must be positive.
    double Positive() {
        double value = std::fabs(Number());
        return value > 0 ? value : 0.5;
    }
    TScenePoint Point() { return {Number(), Number()}; }
    TSceneRect Rect() { return {Number(), Number(), Positive(), Positive()}; }
    std::vector<TScenePoint> Points() {
        // Two to five points, since a line or wall needs at least two.
        std::vector<TScenePoint> points(2 + Below(4));
        for (TScenePoint& point : points)
            point = Point();
        return points;
    }
    TSceneColour Colour() {
        // The low three bytes of one draw become red, green and blue in turn.
        const std::uint32_t c = Random();
        return {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16)};
    }
    std::string Text() {
        // Pieces the writer must escape or pass through: quote, backslash, slash, newline, tab,
        // NUL, 0x1F, 0x7F, and multi-byte UTF-8 up to a four-byte character.
        static const std::string_view pieces[] = {
            "a", "Z", " ", "\"", "\\", "/", "\n", "\t", std::string_view("\0", 1), "\x1F",
            "\x7F", "终点", "é", "\xF0\x9F\x98\x80"};
        std::string text;
        for (std::size_t i = Below(8); i > 0; --i)
            text += pieces[Below(std::size(pieces))];
        return text;
    }
};

// For 300 seeds the written text must read without error and compare equal to the scene it came
// from. Writing it again must give identical text.
TEST(SimScene, EveryWrittenSceneReadsBackAsItself) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        TFakePictures pictures;
        const TScene scene = TSceneGenerator(seed).Make(pictures);
        const std::string text = WriteScene(scene);
        std::string error;
        const std::optional<TScene> read = ReadScene(text, "", pictures.Reader(), error);
        ASSERT_TRUE(read) << "seed " << seed << ": " << error << "\n" << text;
        EXPECT_EQ(*read, scene) << "seed " << seed << "\n" << text;
        EXPECT_EQ(WriteScene(*read), text) << "seed " << seed;
    }
    // The example too, and what it writes is written again unchanged.
    TFakePictures pictures;
    // With an empty folder, the example's mat.png is asked for by its bare name.
    pictures.Images["mat.png"] = SmallImage(1, 1, 0);
    std::string error;
    const std::optional<TScene> example = ReadScene(ExampleText, "", pictures.Reader(), error);
    ASSERT_TRUE(example) << error;
    // Reading the written example back must give the example again, field for field.
    const std::optional<TScene> again =
        ReadScene(WriteScene(*example), "", pictures.Reader(), error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(*again, *example);
}

} // namespace
