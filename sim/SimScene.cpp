/*
 * Reads a scene from JSON text and writes one back out. ReadScene caps the file size and parses
 * the JSON; ReadSceneValue hands the tree to TSceneReader. The reader fills a default TScene part
 * by part (version, name, floor, lines, walls, zones, lights, robot) and stops at the first
 * refusal with the item's path and a reason. It then refuses a robot that starts inside a wall,
 * and loads the floor picture last through the caller's reader. WriteScene prints the same keys
 * with fixed indentation, leaving out sensor fields that still match DefaultSensor.
 */
#include "sim/SimScene.h"

#include "sim/SimJson.h"
#include "sim/SimJsonPath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Input names as they are stored after upper-casing. The first list takes switch sensors (bumper,
// obstacle); the second takes analog ones (floor, light).
const char* const SwitchInputs[] = {"PC0", "PC1", "PC2", "PC3", "PC4", "MIC"};
const char* const AnalogInputs[] = {"ADC0", "ADC1", "ADC2", "ADC3",
                                    "ADC4", "ADC5", "ADC6", "ADC7"};

bool IsSwitchInput(std::string_view input) {
    return std::find(std::begin(SwitchInputs), std::end(SwitchInputs), input) !=
           std::end(SwitchInputs);
}

bool IsAnalogInput(std::string_view input) {
    return std::find(std::begin(AnalogInputs), std::end(AnalogInputs), input) !=
           std::end(AnalogInputs);
}

bool IsSwitchKind(TSceneSensorKind kind) {
    return kind == TSceneSensorKind::Bumper || kind == TSceneSensorKind::Obstacle;
}

// What a sensor of the kind holds where the file does not say.
TSceneSensor DefaultSensor(TSceneSensorKind kind) {
    // The reader starts each sensor from this and SensorText compares against it, so both sides
    // agree on what an omitted field means.
    TSceneSensor sensor;
    sensor.Kind = kind;
    sensor.AtMm = DefaultSensorPosition(kind);
    sensor.On = kind == TSceneSensorKind::Obstacle ? 0 : 1;
    return sensor;
}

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

// No wall index reaches size_t's maximum, so this value marks "no overlap".
constexpr std::size_t NoWall = std::size_t(-1);

// The first wall the robot's body overlaps at its start: its disc comes
// nearer a segment of the wall's line than its radius and half the wall's
// thickness; touching at exactly that distance is no overlap.
std::size_t OverlappedWall(const TScene& scene) {
    const TScenePoint at = scene.Robot.AtMm;
    // Distance from the robot's start to the segment a–b: the start is projected onto the line,
    // and t clamped to 0..1 picks the nearest point of the segment. For segment (0,0)–(100,0), a
    // start at (50,30) gives t = 0.5 and a distance of 30. A start at (-40,0) clamps t to 0 and
    // gives 40. A zero-length segment leaves t at 0, giving the distance to the point.
    const auto distance = [&at](const TScenePoint& a, const TScenePoint& b) {
        const double dx = b.X - a.X, dy = b.Y - a.Y;
        const double length2 = dx * dx + dy * dy;
        double t = 0;
        if (length2 > 0)
            t = std::clamp(((at.X - a.X) * dx + (at.Y - a.Y) * dy) / length2, 0.0, 1.0);
        return std::hypot(at.X - (a.X + t * dx), at.Y - (a.Y + t * dy));
    };
    for (std::size_t w = 0; w < scene.Walls.size(); ++w) {
        const TSceneWall& wall = scene.Walls[w];
        // Radius 100 and thickness 20 give a reach of 110: a segment exactly 110 away is no
        // overlap, but one 109.9 away is.
        const double reach = scene.Robot.RadiusMm + wall.ThicknessMm / 2;
        const std::vector<TScenePoint>& points = wall.PointsMm;
        // A wall of one point (no file gives one) is a post.
        if (points.size() == 1 && distance(points[0], points[0]) < reach)
            return w;
        // Each pair of neighbouring points is one segment; the first segment in reach names the
        // wall.
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            if (distance(points[i], points[i + 1]) < reach)
                return w;
        }
    }
    return NoWall;
}

// Reads a scene's JSON tree; the first refusal is kept in Error.
class TSceneReader {
public:
    TSceneReader(const std::string& folder, const TScenePictureReader& readPicture)
        : Folder(folder), ReadPicture(readPicture) {}

    std::string Error;

    // The order matters: the robot's start and the walls must be read before the overlap test, and
    // the picture is loaded only once everything else has passed. A key the file leaves out keeps
    // the default of that TScene member.
    bool Read(const TJsonValue& root, TScene& scene) {
        if (!root.IsObject())
            return Fail("", "场景文件应是一个 JSON 对象");
        const TJsonValue* version = root.Find("scene");
        if (!version)
            return Fail("scene", "缺少场景版本（应为 1）");
        // Only the number 1 is accepted; a string "1" or the number 2 is refused, while 1.0 reads
        // as the same double as 1.
        if (!version->IsNumber() || version->Number != 1)
            return Fail("scene", "不认识的场景版本 " + Shown(*version) + "（只认识 1）");
        if (!OptionalString(root, "", "name", scene.Name))
            return false;
        if (const TJsonValue* floor = root.Find("floor")) {
            if (!ReadFloor(*floor, "floor", scene.Floor))
                return false;
        }
        if (!ReadList(root, "lines", scene.Lines, &TSceneReader::ReadLine) ||
            !ReadList(root, "walls", scene.Walls, &TSceneReader::ReadWall) ||
            !ReadList(root, "zones", scene.Zones, &TSceneReader::ReadZone) ||
            !ReadList(root, "lights", scene.Lights, &TSceneReader::ReadLight))
            return false;
        if (const TJsonValue* robot = root.Find("robot")) {
            if (!ReadRobot(*robot, "robot", scene.Robot))
                return false;
        }
        // Runs even when the file has no robot: the robot's default start and radius are then
        // tested against the walls.
        if (const std::size_t wall = OverlappedWall(scene); wall != NoWall)
            return Fail("robot.at_mm", "机器人的起点与墙 walls[" + std::to_string(wall) +
                                           "] 重叠（机器人须整个在墙外）");
        return ReadFloorPicture(scene.Floor);
    }

private:
    // These are references, so the reader must not outlive the folder and picture reader it was
    // built with; ReadSceneValue keeps all three within one call.
    const std::string& Folder;
    const TScenePictureReader& ReadPicture;

    bool Fail(const std::string& path, const std::string& reason) {
        // Each call overwrites Error, but every read stops at its first Fail, so Error holds the
        // first refusal. The item's path comes first, then the reason.
        Error = path.empty() ? reason : path + "：" + reason;
        return false;
    }

    // A short picture of a value for a message.
    static std::string Shown(const TJsonValue& value) {
        // Arrays and objects are named rather than printed, so the message stays one short line;
        // strings are clipped to 40 bytes.
        switch (value.Kind) {
        case TJsonValue::TKind::Number:
            return JsonNumber(value.Number);
        case TJsonValue::TKind::String:
            return "“" + Clipped(value.String, 40) + "”";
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

    bool Object(const TJsonValue& value, const std::string& path) {
        // Fail always returns false, so this is true when the check passes and records an error
        // only when it fails; several checks below end the same way.
        return value.IsObject() || Fail(path, "应是一个对象 {…}");
    }

    bool Number(const TJsonValue& value, const std::string& path, double& out) {
        if (!value.IsNumber())
            return Fail(path, "应是一个数字");
        // Bounds every coordinate and size by SceneMaxMagnitude, whatever its sign.
        if (std::fabs(value.Number) > SceneMaxMagnitude)
            return Fail(path, "数值 " + JsonNumber(value.Number) + " 超出 ±" + JsonNumber(SceneMaxMagnitude));
        out = value.Number;
        return true;
    }

    bool OptionalNumber(const TJsonValue& object, const std::string& path, std::string_view key,
                        double& out) {
        const TJsonValue* value = object.Find(key);
        // A missing key leaves out untouched, so the caller's default stands.
        return !value || Number(*value, Member(path, key), out);
    }

    bool OptionalPositive(const TJsonValue& object, const std::string& path,
                          std::string_view key, double& out) {
        const TJsonValue* value = object.Find(key);
        if (!value)
            return true;
        if (!Number(*value, Member(path, key), out))
            return false;
        // out is already written when zero or a negative number is refused; the read stops there,
        // so that value is never used.
        return out > 0 || Fail(Member(path, key), "应大于 0");
    }

    bool OptionalString(const TJsonValue& object, const std::string& path, std::string_view key,
                        std::string& out) {
        const TJsonValue* value = object.Find(key);
        if (!value)
            return true;
        if (!value->IsString())
            return Fail(Member(path, key), "应是一个带引号的文字");
        out = value->String;
        return true;
    }

    bool Point(const TJsonValue& value, const std::string& path, TScenePoint& point) {
        // Requires exactly two items; each is then checked as a number with its own path, such as
        // "at_mm[1]".
        if (!value.IsArray() || value.Items.size() != 2)
            return Fail(path, "应是两个数字 [x, y]");
        return Number(value.Items[0], Indexed(path, 0), point.X) &&
               Number(value.Items[1], Indexed(path, 1), point.Y);
    }

    bool OptionalPoint(const TJsonValue& object, const std::string& path, std::string_view key,
                       TScenePoint& point) {
        const TJsonValue* value = object.Find(key);
        return !value || Point(*value, Member(path, key), point);
    }

    bool Rect(const TJsonValue& value, const std::string& path, TSceneRect& rect) {
        if (!value.IsArray() || value.Items.size() != 4)
            return Fail(path, "应是四个数字 [左, 下, 宽, 高]");
        // Fields follow the file's order: left, bottom, width, height. Left and bottom may be
        // negative; width and height must be above 0.
        double* fields[] = {&rect.Left, &rect.Bottom, &rect.Width, &rect.Height};
        for (std::size_t i = 0; i < 4; ++i) {
            if (!Number(value.Items[i], Indexed(path, i), *fields[i]))
                return false;
        }
        if (rect.Width <= 0 || rect.Height <= 0)
            return Fail(path, "宽和高应大于 0");
        return true;
    }

    bool Colour(const TJsonValue& value, const std::string& path, TSceneColour& colour) {
        const auto hex = [](char c) {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            return -1;
        };
        const std::string& text = value.String;
        // For a non-string value, text is its empty String, so the size test refuses it. For
        // example, "#0a10Ff" gives R 10, G 16 and B 255; hex digits of either case work.
        bool ok = value.IsString() && text.size() == 7 && text[0] == '#';
        int digits[6] = {};
        for (std::size_t i = 0; ok && i < 6; ++i) {
            digits[i] = hex(text[i + 1]);
            ok = digits[i] >= 0;
        }
        if (!ok)
            return Fail(path, "颜色应写作 \"#RRGGBB\"，如 \"#FF8000\"");
        colour.R = std::uint8_t(digits[0] * 16 + digits[1]);
        colour.G = std::uint8_t(digits[2] * 16 + digits[3]);
        colour.B = std::uint8_t(digits[4] * 16 + digits[5]);
        return true;
    }

    bool Polyline(const TJsonValue& object, const std::string& path,
                  std::vector<TScenePoint>& points) {
        const TJsonValue* value = object.Find("points_mm");
        const std::string at = Member(path, "points_mm");
        if (!value)
            return Fail(at, "缺少折线的点");
        if (!value->IsArray())
            return Fail(at, "应是点的数组 [[x, y], …]");
        // At least two points are required, so every wall from a file has a segment.
        if (value->Items.size() < 2)
            return Fail(at, "折线至少要有两个点");
        points.resize(value->Items.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (!Point(value->Items[i], Indexed(at, i), points[i]))
                return false;
        }
        return true;
    }

    template <class T>
    bool ReadList(const TJsonValue& root, std::string_view key, std::vector<T>& items,
                  bool (TSceneReader::*readItem)(const TJsonValue&, const std::string&, T&)) {
        // A missing list leaves the scene's list as it was. Resizing first lets each item start
        // from its type's defaults, which keys it lacks keep.
        const TJsonValue* list = root.Find(key);
        if (!list)
            return true;
        if (!list->IsArray())
            return Fail(std::string(key), "应是一个数组 […]");
        items.resize(list->Items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Paths read like "walls[2]", and a nested refusal extends them, such as
            // "walls[2].points_mm[0]".
            if (!(this->*readItem)(list->Items[i], Indexed(std::string(key), i), items[i]))
                return false;
        }
        return true;
    }

    bool ReadFloor(const TJsonValue& value, const std::string& path, TSceneFloor& floor) {
        if (!Object(value, path))
            return false;
        if (const TJsonValue* rect = value.Find("rect_mm")) {
            if (!Rect(*rect, Member(path, "rect_mm"), floor.RectMm))
                return false;
        }
        if (const TJsonValue* colour = value.Find("color")) {
            if (!Colour(*colour, Member(path, "color"), floor.Colour))
                return false;
        }
        if (!OptionalString(value, path, "image", floor.Image))
            return false;
        if (const TJsonValue* rect = value.Find("image_rect_mm")) {
            // Read into a local first, so ImageRectMm is set only from a whole, valid rect.
            TSceneRect imageRect;
            if (!Rect(*rect, Member(path, "image_rect_mm"), imageRect))
                return false;
            floor.ImageRectMm = imageRect;
        }
        return true;
    }

    // The points are required; width and colour are optional.
    bool ReadLine(const TJsonValue& value, const std::string& path, TSceneLine& line) {
        if (!Object(value, path) || !Polyline(value, path, line.PointsMm) ||
            !OptionalPositive(value, path, "width_mm", line.WidthMm))
            return false;
        // Without a color key the line keeps its default colour.
        const TJsonValue* colour = value.Find("color");
        return !colour || Colour(*colour, Member(path, "color"), line.Colour);
    }

    // A wall needs its points; thickness is optional but must be above 0.
    bool ReadWall(const TJsonValue& value, const std::string& path, TSceneWall& wall) {
        return Object(value, path) && Polyline(value, path, wall.PointsMm) &&
               OptionalPositive(value, path, "thickness_mm", wall.ThicknessMm);
    }

    bool ReadZone(const TJsonValue& value, const std::string& path, TSceneZone& zone) {
        if (!Object(value, path) || !OptionalString(value, path, "name", zone.Name))
            return false;
        if (const TJsonValue* rect = value.Find("rect_mm")) {
            if (!Rect(*rect, Member(path, "rect_mm"), zone.RectMm))
                return false;
        }
        // A zone without a colour (or with null) is one the sensors do not
        // see: a finish to reach, drawn only as an outline.
        const TJsonValue* colour = value.Find("color");
        // null counts as no colour, so a colourless zone that WriteScene wrote as null reads back
        // the same.
        if (!colour || colour->IsNull())
            return true;
        TSceneColour shown;
        if (!Colour(*colour, Member(path, "color"), shown))
            return false;
        zone.Colour = shown;
        return true;
    }

    bool ReadLight(const TJsonValue& value, const std::string& path, TSceneLight& light) {
        if (!Object(value, path) || !OptionalPoint(value, path, "at_mm", light.AtMm) ||
            !OptionalNumber(value, path, "intensity", light.Intensity))
            return false;
        // A negative light would drive a sensor below 0.
        return light.Intensity >= 0 || Fail(Member(path, "intensity"), "不能小于 0");
    }

    bool ReadSensor(const TJsonValue& value, const std::string& path, TSceneSensor& sensor) {
        if (!Object(value, path))
            return false;
        const TJsonValue* input = value.Find("input");
        const std::string inputPath = Member(path, "input");
        if (!input)
            return Fail(inputPath, "缺少输入（PC0–PC4、MIC 或 ADC0–ADC7）");
        if (!input->IsString())
            return Fail(inputPath, "应是输入的名字，如 \"PC0\"");
        // The upper-cased name is what is stored and compared, so "pc0" and "PC0" are one input.
        const std::string name = Upper(input->String);
        const bool isSwitch = IsSwitchInput(name);
        if (!isSwitch && !IsAnalogInput(name))
            return Fail(inputPath, "机器人没有输入“" + Clipped(input->String, 40) + "”");

        // Without a kind, a switch input gets a bumper and an analog input gets a floor sensor.
        TSceneSensorKind kind = isSwitch ? TSceneSensorKind::Bumper : TSceneSensorKind::Floor;
        const std::string kindPath = Member(path, "kind");
        if (const TJsonValue* kindValue = value.Find("kind")) {
            static const TSceneSensorKind kinds[] = {
                TSceneSensorKind::Bumper, TSceneSensorKind::Obstacle, TSceneSensorKind::Floor,
                TSceneSensorKind::Light};
            // A kind that is not a string matches nothing and is refused, with its value shown.
            const std::string text = kindValue->IsString() ? kindValue->String : std::string();
            const auto found = std::find_if(std::begin(kinds), std::end(kinds), [&](auto k) {
                // Kinds match in any case, so "Light" means light.
                return Upper(SceneSensorKindText(k)) == Upper(text);
            });
            if (found == std::end(kinds))
                return Fail(kindPath, "不认识的传感器 " + Shown(*kindValue) +
                                          "（可用 bumper、obstacle、floor、light）");
            kind = *found;
        }
        // Switch inputs take only switch kinds, and analog inputs only the others: PC0 with light,
        // or ADC1 with obstacle, is refused.
        if (IsSwitchKind(kind) != isSwitch)
            return Fail(kindPath, std::string(isSwitch ? "开关输入" : "模拟输入") + "“" + name +
                                      "”上不能装 " + std::string(SceneSensorKindText(kind)) +
                                      (isSwitch ? " 传感器（可用 bumper、obstacle）"
                                                : " 传感器（可用 floor、light）"));

        // Defaults are applied only once the kind is known, since the default place and on value
        // depend on it; the file's fields then override them.
        sensor = DefaultSensor(kind);
        sensor.Input = name;
        if (!OptionalPoint(value, path, "at_mm", sensor.AtMm) ||
            !OptionalNumber(value, path, "direction_deg", sensor.DirectionDeg) ||
            !OptionalPositive(value, path, "range_mm", sensor.RangeMm))
            return false;
        if (const TJsonValue* on = value.Find("on")) {
            // Only exactly 0 or 1 is accepted; 0.5 or true is refused.
            if (!on->IsNumber() || (on->Number != 0 && on->Number != 1))
                return Fail(Member(path, "on"), "应是 0 或 1");
            sensor.On = on->Number == 1 ? 1 : 0;
        }
        return true;
    }

    bool ReadRobot(const TJsonValue& value, const std::string& path, TSceneRobot& robot) {
        if (!Object(value, path) || !OptionalPoint(value, path, "at_mm", robot.AtMm) ||
            !OptionalNumber(value, path, "heading_deg", robot.HeadingDeg) ||
            !OptionalPositive(value, path, "radius_mm", robot.RadiusMm))
            return false;
        const TJsonValue* sensors = value.Find("sensors");
        if (!sensors)
            return true;
        const std::string at = Member(path, "sensors");
        if (!sensors->IsArray())
            return Fail(at, "应是一个数组 […]");
        robot.Sensors.resize(sensors->Items.size());
        for (std::size_t i = 0; i < robot.Sensors.size(); ++i) {
            if (!ReadSensor(sensors->Items[i], Indexed(at, i), robot.Sensors[i]))
                return false;
            // Each sensor is compared with the earlier ones, so of two sensors on one input the
            // later is refused, and the message names the earlier.
            for (std::size_t j = 0; j < i; ++j) {
                if (robot.Sensors[j].Input == robot.Sensors[i].Input)
                    return Fail(Member(Indexed(at, i), "input"),
                                "输入“" + robot.Sensors[i].Input + "”上已装了传感器（" +
                                    Indexed(at, j) + "）");
            }
        }
        return true;
    }

    std::string PicturePath(const std::string& image) const {
        // A leading slash or backslash, or a drive letter's colon, marks an absolute path, which
        // is used as it is; so is any path when there is no folder. Otherwise the two are joined
        // with one separator: folder "scenes" and "floor.png" give "scenes/floor.png".
        const bool absolute = image.starts_with('/') || image.starts_with('\\') ||
                              (image.size() >= 2 && image[1] == ':');
        if (absolute || Folder.empty())
            return image;
        if (Folder.ends_with('/') || Folder.ends_with('\\'))
            return Folder + image;
        return Folder + "/" + image;
    }

    bool ReadFloorPicture(TSceneFloor& floor) {
        // No image is named, so there is nothing to read and no picture.
        if (floor.Image.empty())
            return true;
        const std::string path = "floor.image";
        const std::string cannot = "无法读取图片“" + floor.Image + "”：";
        // A picture reader that tests false refuses any scene that names an image.
        if (!ReadPicture)
            return Fail(path, cannot + "这里不能读取图片");
        auto picture = std::make_shared<TSceneImage>();
        std::string reason;
        if (!ReadPicture(PicturePath(floor.Image), *picture, reason))
            return Fail(path, cannot + (reason.empty() ? "读取失败" : reason));
        // The size limit is checked before the pixel count, so an oversized picture gets the size
        // message.
        if (picture->Width > ScenePictureMaxSide || picture->Height > ScenePictureMaxSide)
            return Fail(path, "图片“" + floor.Image + "”有 " + std::to_string(picture->Width) +
                                  "×" + std::to_string(picture->Height) + " 像素，超过 " +
                                  std::to_string(ScenePictureMaxSide) + "×" +
                                  std::to_string(ScenePictureMaxSide));
        // The world reads the pixels by row and column: a reader that gives
        // fewer than it says is refused here rather than read past.
        if (picture->Empty() ||
            picture->Pixels.size() != std::size_t(picture->Width) * std::size_t(picture->Height))
            return Fail(path, cannot + "图片是空的或不完整");
        // The picture is moved in only after every check, so a refused picture is never attached.
        floor.Picture = std::move(picture);
        return true;
    }
};

// The writer's pieces.
std::string NumberText(double value) { return JsonNumber(value); }

std::string PointText(const TScenePoint& point) {
    // Numbers go through JsonNumber, so each reads back to the same double.
    return "[" + NumberText(point.X) + ", " + NumberText(point.Y) + "]";
}

std::string RectText(const TSceneRect& rect) {
    return "[" + NumberText(rect.Left) + ", " + NumberText(rect.Bottom) + ", " +
           NumberText(rect.Width) + ", " + NumberText(rect.Height) + "]";
}

std::string ColourText(const TSceneColour& colour) {
    char text[8];
    // Eight bytes hold '#', six uppercase hex digits and the terminator; Colour reads them back to
    // the same bytes.
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.R, colour.G, colour.B);
    return JsonQuote(text);
}

std::string PointsText(const std::vector<TScenePoint>& points) {
    std::string out = "[";
    for (std::size_t i = 0; i < points.size(); ++i)
        out += (i ? ", " : "") + PointText(points[i]);
    return out + "]";
}

// A list of one-line items, one to a line, at the given indentation.
std::string ListText(const std::vector<std::string>& items, const std::string& indent) {
    // An empty list stays on one line.
    if (items.empty())
        return "[]";
    std::string out = "[\n";
    // Items sit two spaces deeper than the bracket, with a comma after every item but the last.
    // With indent "  ", items start at four spaces and the closing bracket at two.
    for (std::size_t i = 0; i < items.size(); ++i)
        out += indent + "  " + items[i] + (i + 1 < items.size() ? ",\n" : "\n");
    return out + indent + "]";
}

std::string SensorText(const TSceneSensor& sensor) {
    // Each kind shows what it uses; a field its kind does not use is
    // written only when it differs from the kind's default, so that nothing
    // in the scene is lost.
    const TSceneSensor defaults = DefaultSensor(sensor.Kind);
    // Obstacle and light sensors always write a direction, obstacles always write a range, and
    // switch kinds always write their on value. A floor sensor with on 0 still writes "on": 0,
    // since its default is 1.
    const bool directed =
        sensor.Kind == TSceneSensorKind::Obstacle || sensor.Kind == TSceneSensorKind::Light;
    std::string out = "{\"input\": " + JsonQuote(sensor.Input) +
                      ", \"kind\": " + JsonQuote(SceneSensorKindText(sensor.Kind)) +
                      ", \"at_mm\": " + PointText(sensor.AtMm);
    if (directed || sensor.DirectionDeg != defaults.DirectionDeg)
        out += ", \"direction_deg\": " + NumberText(sensor.DirectionDeg);
    if (sensor.Kind == TSceneSensorKind::Obstacle || sensor.RangeMm != defaults.RangeMm)
        out += ", \"range_mm\": " + NumberText(sensor.RangeMm);
    if (IsSwitchKind(sensor.Kind) || sensor.On != defaults.On)
        out += ", \"on\": " + std::to_string(sensor.On);
    return out + "}";
}

} // namespace

std::string_view SceneSensorKindText(TSceneSensorKind kind) {
    switch (kind) {
    case TSceneSensorKind::Bumper:
        return "bumper";
    case TSceneSensorKind::Obstacle:
        return "obstacle";
    case TSceneSensorKind::Floor:
        return "floor";
    case TSceneSensorKind::Light:
        return "light";
    }
    // An enum value outside the four falls back to "bumper".
    return "bumper";
}

TScenePoint DefaultSensorPosition(TSceneSensorKind kind) {
    return kind == TSceneSensorKind::Floor ? TScenePoint{-12, 40} : TScenePoint{0, 60};
}

std::optional<TScene> ReadScene(std::string_view text, const std::string& folder,
                                const TScenePictureReader& readPicture, std::string& error) {
    error.clear();
    // The size is checked before parsing; the limit shows in whole MB, rounded down.
    if (text.size() > SceneFileMaxBytes) {
        error = "场景文件超过 " + std::to_string(SceneFileMaxBytes / (1024 * 1024)) + " MB";
        return std::nullopt;
    }
    TJsonValue root;
    std::string jsonError;
    if (!ParseJson(text, root, jsonError)) {
        // The parser's line-and-column message follows the prefix.
        error = "不是 JSON 文件：" + jsonError;
        return std::nullopt;
    }
    return ReadSceneValue(root, folder, readPicture, error);
}

std::optional<TScene> ReadSceneValue(const TJsonValue& root, const std::string& folder,
                                     const TScenePictureReader& readPicture, std::string& error) {
    // Cleared first, so when a scene is returned, error is left empty.
    error.clear();
    TScene scene;
    TSceneReader reader(folder, readPicture);
    if (!reader.Read(root, scene)) {
        error = reader.Error;
        return std::nullopt;
    }
    return scene;
}

std::string WriteScene(const TScene& scene) {
    // Every key is written, including empty lists and an empty image name, with two spaces of
    // indentation per level.
    std::string out = "{\n  \"scene\": 1,\n";
    out += "  \"name\": " + JsonQuote(scene.Name) + ",\n";

    const TSceneFloor& floor = scene.Floor;
    out += "  \"floor\": {\n";
    out += "    \"rect_mm\": " + RectText(floor.RectMm) + ",\n";
    out += "    \"color\": " + ColourText(floor.Colour) + ",\n";
    // An empty image name reads back as no picture, since ReadFloorPicture skips it.
    out += "    \"image\": " + JsonQuote(floor.Image);
    if (floor.ImageRectMm)
        out += ",\n    \"image_rect_mm\": " + RectText(*floor.ImageRectMm);
    out += "\n  },\n";

    std::vector<std::string> items;
    for (const TSceneLine& line : scene.Lines)
        items.push_back("{\"points_mm\": " + PointsText(line.PointsMm) +
                        ", \"width_mm\": " + NumberText(line.WidthMm) +
                        ", \"color\": " + ColourText(line.Colour) + "}");
    out += "  \"lines\": " + ListText(items, "  ") + ",\n";

    items.clear();
    for (const TSceneWall& wall : scene.Walls)
        items.push_back("{\"points_mm\": " + PointsText(wall.PointsMm) +
                        ", \"thickness_mm\": " + NumberText(wall.ThicknessMm) + "}");
    out += "  \"walls\": " + ListText(items, "  ") + ",\n";

    items.clear();
    // A zone without a colour is written as null, which ReadZone reads as no colour.
    for (const TSceneZone& zone : scene.Zones)
        items.push_back("{\"name\": " + JsonQuote(zone.Name) +
                        ", \"rect_mm\": " + RectText(zone.RectMm) + ", \"color\": " +
                        (zone.Colour ? ColourText(*zone.Colour) : std::string("null")) + "}");
    out += "  \"zones\": " + ListText(items, "  ") + ",\n";

    items.clear();
    for (const TSceneLight& light : scene.Lights)
        items.push_back("{\"at_mm\": " + PointText(light.AtMm) +
                        ", \"intensity\": " + NumberText(light.Intensity) + "}");
    out += "  \"lights\": " + ListText(items, "  ") + ",\n";

    const TSceneRobot& robot = scene.Robot;
    out += "  \"robot\": {\n";
    out += "    \"at_mm\": " + PointText(robot.AtMm) + ",\n";
    out += "    \"heading_deg\": " + NumberText(robot.HeadingDeg) + ",\n";
    out += "    \"radius_mm\": " + NumberText(robot.RadiusMm) + ",\n";
    items.clear();
    for (const TSceneSensor& sensor : robot.Sensors)
        items.push_back(SensorText(sensor));
    // The sensors close the robot object, so no comma follows them.
    out += "    \"sensors\": " + ListText(items, "    ") + "\n";
    out += "  }\n}\n";
    return out;
}

// The same test as Read's overlap refusal, run on a scene without reading a file.
bool RobotStartOverlapsWall(const TScene& scene) {
    return OverlappedWall(scene) != NoWall;
}
