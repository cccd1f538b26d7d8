// A scene file's text through ReadScene, with a picture reader that knows
// a small picture, one too wide, one that is not whole, and refuses the rest.
//
// Properties:
//   - a refusal says why, in UTF-8;
//   - a scene read holds only what a scene may: positive sizes, polylines
//     of two points or more, numbers finite, inputs the robot has, each
//     once, with a kind that fits, `on` 0 or 1, a start clear of the walls,
//     a whole picture within the limit exactly when there is a path;
//   - its written text reads back to the same scene, and is written again
//     unchanged.

#include "FuzzFail.h"

#include "sim/SimScene.h"

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace {

// Inputs over 64 * 1024 = 65536 bytes are skipped before parsing, so each run's cost stays
// bounded.
constexpr std::size_t MaxInput = 64 * 1024;

// The picture reader handed to ReadScene. Four paths give fixed pictures, each aimed at one check
// in CheckScene. Any other path is refused with a reason, so the refusal branch is reached too.
bool ReadPicture(const std::string& path, TSceneImage& image, std::string& reason) {
    // A relative and an absolute path both give a whole 3-by-2 picture. The pixel value comes from
    // the path length, so the two pictures differ: "f/mat.png" has 9 characters and fills each
    // pixel with 9 * 0x010203 = 0x09121B, while "/abs.png" has 8 and gives 0x081018.
    if (path == "f/mat.png" || path == "/abs.png") {
        image.Width = 3;
        image.Height = 2;
        image.Pixels.assign(6, std::uint32_t(path.size()) * 0x010203u);
        return true;
    }
    if (path == "f/wide.png") {
        // One pixel wider than ScenePictureMaxSide, so a scene that kept this picture would fail
        // the limit check.
        image.Width = ScenePictureMaxSide + 1;
        image.Height = 1;
        image.Pixels.assign(std::size_t(image.Width), 0);
        return true;
    }
    if (path == "f/cut.png") {
        // Declared 2 by 2 but holding only 3 pixels. A scene keeping it fails the check that
        // Pixels.size() equals Width * Height.
        image.Width = 2;
        image.Height = 2;
        image.Pixels.assign(3, 0);
        return true;
    }
    // A reason made of multi-byte characters, so the UTF-8 check on refusals also covers text
    // passed through from the reader.
    reason = "没有这个文件";
    return false;
}

// Checks lead bytes and the count of continuation bytes. 0xC2..0xDF takes one continuation,
// 0xE0..0xEF two and 0xF0..0xF4 three, and any other byte of 0x80 or more is refused as a lead.
// For example "\xC3\xA9" passes, while "\xC0\x80" fails at its lead.
bool ValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                                        : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        // A sequence cut off at the end, such as a lone 0xE4, fails here before any byte past the
        // text is read.
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            // Every following byte must have the bit pattern 10xxxxxx.
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

bool Finite(const TScenePoint& point) { return std::isfinite(point.X) && std::isfinite(point.Y); }

// Left and Bottom only need to be finite, so a rectangle may lie at negative coordinates. Width
// and Height must be finite and strictly above zero, and NaN fails the > 0 test.
bool Positive(const TSceneRect& rect) {
    return std::isfinite(rect.Left) && std::isfinite(rect.Bottom) && rect.Width > 0 &&
           rect.Height > 0 && std::isfinite(rect.Width) && std::isfinite(rect.Height);
}

// A polyline needs at least two points, all finite. An empty list or a single point is refused.
bool Polyline(const std::vector<TScenePoint>& points) {
    if (points.size() < 2)
        return false;
    for (const TScenePoint& point : points) {
        if (!Finite(point))
            return false;
    }
    return true;
}

// Each FuzzExpect here tests one of the properties a read scene must hold; the first one that
// fails ends the run with its message.
void CheckScene(const TScene& scene) {
    FuzzExpect(Positive(scene.Floor.RectMm), "the floor's rectangle is not positive");
    FuzzExpect(!scene.Floor.ImageRectMm || Positive(*scene.Floor.ImageRectMm),
               "the picture's rectangle is not positive");
    // The picture's path is empty exactly when no picture was loaded.
    FuzzExpect(scene.Floor.Image.empty() == !scene.Floor.Picture,
               "a picture without a path or a path without a picture");
    if (const auto& picture = scene.Floor.Picture) {
        FuzzExpect(picture->Width > 0 && picture->Height > 0 &&
                       picture->Width <= ScenePictureMaxSide &&
                       picture->Height <= ScenePictureMaxSide,
                   "a picture beyond the limit");
        FuzzExpect(picture->Pixels.size() ==
                       std::size_t(picture->Width) * std::size_t(picture->Height),
                   "a picture that is not whole");
    }
    for (const TSceneLine& line : scene.Lines)
        FuzzExpect(Polyline(line.PointsMm) && line.WidthMm > 0, "a line that cannot be");
    for (const TSceneWall& wall : scene.Walls)
        FuzzExpect(Polyline(wall.PointsMm) && wall.ThicknessMm > 0, "a wall that cannot be");
    for (const TSceneZone& zone : scene.Zones)
        FuzzExpect(Positive(zone.RectMm), "a zone that is not positive");
    for (const TSceneLight& light : scene.Lights)
        FuzzExpect(Finite(light.AtMm) && light.Intensity >= 0 && std::isfinite(light.Intensity),
                   "a light that cannot be");
    FuzzExpect(Finite(scene.Robot.AtMm) && std::isfinite(scene.Robot.HeadingDeg) &&
                   scene.Robot.RadiusMm > 0 && std::isfinite(scene.Robot.RadiusMm),
               "a robot that cannot be");
    FuzzExpect(!RobotStartOverlapsWall(scene), "the start overlaps a wall");
    // The robot's inputs by name: six switch inputs and eight analog channels. Any sensor input
    // outside both sets fails.
    static const std::set<std::string> switches = {"PC0", "PC1", "PC2", "PC3", "PC4", "MIC"};
    static const std::set<std::string> analog = {"ADC0", "ADC1", "ADC2", "ADC3",
                                                 "ADC4", "ADC5", "ADC6", "ADC7"};
    std::set<std::string> seen;
    for (const TSceneSensor& sensor : scene.Robot.Sensors) {
        const bool isSwitch = switches.count(sensor.Input) > 0;
        FuzzExpect(isSwitch || analog.count(sensor.Input) > 0, "an input the robot lacks");
        // insert returns false for a name already in seen, so a second sensor on the same input
        // fails.
        FuzzExpect(seen.insert(sensor.Input).second, "two sensors on one input");
        // Bumper and Obstacle sensors must sit on switch inputs, and every other kind on an analog
        // input.
        FuzzExpect(isSwitch == (sensor.Kind == TSceneSensorKind::Bumper ||
                                sensor.Kind == TSceneSensorKind::Obstacle),
                   "a kind on the wrong input");
        FuzzExpect(Finite(sensor.AtMm) && std::isfinite(sensor.DirectionDeg) &&
                       sensor.RangeMm > 0 && std::isfinite(sensor.RangeMm),
                   "a sensor that cannot be");
        FuzzExpect(sensor.On == 0 || sensor.On == 1, "on is neither 0 nor 1");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > MaxInput)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    // The folder "f" matches the prefix of the reader's relative paths.
    const std::optional<TScene> scene = ReadScene(text, "f", ReadPicture, error);
    if (!scene) {
        // A refusal must set a non-empty error, in valid UTF-8.
        FuzzExpect(!error.empty(), "a refusal without a reason");
        FuzzExpect(ValidUtf8(error), "a reason that is not UTF-8");
        return 0;
    }
    CheckScene(*scene);
    // Round trip: the written text must be UTF-8, read back to an equal scene, and write again to
    // the identical text, so writing is stable after one read.
    const std::string written = WriteScene(*scene);
    FuzzExpect(ValidUtf8(written), "a written scene that is not UTF-8");
    const std::optional<TScene> again = ReadScene(written, "f", ReadPicture, error);
    FuzzExpect(again.has_value(), "a written scene is refused");
    FuzzExpect(*again == *scene, "a written scene reads back as another");
    FuzzExpect(WriteScene(*again) == written, "a written scene is written differently again");
    return 0;
}
