#pragma once

// A world for the preview: the floor (a colour, a picture), tape lines,
// walls, named zones, lights, and the robot's start, size and sensors. It is
// read from and written to a small JSON file (UTF-8, "scene": 1); see
// docs/simulation.md for the file and its rules. Here are only the data and
// the file; what the sensors read and where walls stop the robot is
// TSimWorld's.
//
// Coordinates are the simulator's: x right, y up, mm. A sensor's position is
// [to the robot's right, forward] from the point between the wheels, its
// direction relative to the robot's heading. A rectangle is [left, bottom,
// width, height].

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TScenePoint {
    double X = 0;
    double Y = 0;
    bool operator==(const TScenePoint&) const = default;
};

struct TSceneRect {
    double Left = 0;
    double Bottom = 0;
    double Width = 0;
    double Height = 0;
    // Edges included.
    bool Contains(double x, double y) const {
        return x >= Left && x <= Left + Width && y >= Bottom && y <= Bottom + Height;
    }
    bool operator==(const TSceneRect&) const = default;
};

struct TSceneColour {
    std::uint8_t R = 255;
    std::uint8_t G = 255;
    std::uint8_t B = 255;
    bool operator==(const TSceneColour&) const = default;
};

// A decoded picture: Width x Height pixels 0xRRGGBB, row 0 at the top.
struct TSceneImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;
    bool Empty() const { return Width <= 0 || Height <= 0; }
    bool operator==(const TSceneImage&) const = default;
};

struct TSceneFloor {
    TSceneRect RectMm{-1000, -1000, 2000, 2000};
    TSceneColour Colour{255, 255, 255};
    // The picture's path as the file gives it (relative to the scene file's
    // folder, UTF-8); empty for none. Picture holds it decoded.
    std::string Image;
    std::optional<TSceneRect> ImageRectMm; // none: the floor's rectangle
    // Shared, so that copies of a scene (the editor's undo steps, the
    // simulator's copies) do not copy a picture of up to 64 MB.
    std::shared_ptr<const TSceneImage> Picture;
    bool operator==(const TSceneFloor& other) const {
        const bool samePicture = Picture == other.Picture ||
                                 (Picture && other.Picture && *Picture == *other.Picture);
        return samePicture && RectMm == other.RectMm && Colour == other.Colour &&
               Image == other.Image && ImageRectMm == other.ImageRectMm;
    }
};

struct TSceneLine {
    std::vector<TScenePoint> PointsMm; // at least two
    double WidthMm = 25;
    TSceneColour Colour{0, 0, 0};
    bool operator==(const TSceneLine&) const = default;
};

struct TSceneWall {
    std::vector<TScenePoint> PointsMm; // at least two
    double ThicknessMm = 10;
    bool operator==(const TSceneWall&) const = default;
};

struct TSceneZone {
    std::string Name; // UTF-8; may be empty
    TSceneRect RectMm{0, 0, 100, 100};
    std::optional<TSceneColour> Colour; // none: sensors do not see it
    bool operator==(const TSceneZone&) const = default;
};

struct TSceneLight {
    TScenePoint AtMm;
    double Intensity = 1000;
    bool operator==(const TSceneLight&) const = default;
};

enum class TSceneSensorKind : std::uint8_t {
    Bumper,   // PC0-PC4, MIC: `On` when touching a wall
    Obstacle, // PC0-PC4, MIC: `On` when a wall is ahead within RangeMm
    Floor,    // ADC0-ADC7: the brightness of the floor under it
    Light,    // ADC0-ADC7: the light reaching it from its direction
};

// "bumper", "obstacle", "floor", "light".
std::string_view SceneSensorKindText(TSceneSensorKind kind);
// Where a sensor of that kind sits when the file does not say: the file's
// defaults: bumper and obstacle and light [0, 60], floor [-12, 40].
TScenePoint DefaultSensorPosition(TSceneSensorKind kind);

struct TSceneSensor {
    std::string Input; // "PC0".."PC4", "MIC", "ADC0".."ADC7", upper case
    TSceneSensorKind Kind = TSceneSensorKind::Bumper;
    TScenePoint AtMm{0, 60};
    double DirectionDeg = 0; // obstacle, light
    double RangeMm = 200;    // obstacle
    int On = 1;              // bumper, obstacle: 0 or 1 (default 1 bumper, 0 obstacle)
    bool operator==(const TSceneSensor&) const = default;
};

struct TSceneRobot {
    TScenePoint AtMm;
    double HeadingDeg = 0;
    double RadiusMm = 60;
    std::vector<TSceneSensor> Sensors;
    bool operator==(const TSceneRobot&) const = default;
};

struct TScene {
    std::string Name; // UTF-8
    TSceneFloor Floor;
    std::vector<TSceneLine> Lines;
    std::vector<TSceneWall> Walls;
    std::vector<TSceneZone> Zones;
    std::vector<TSceneLight> Lights;
    TSceneRobot Robot;
    bool operator==(const TScene&) const = default;
};

// Limits of what is read.
inline constexpr std::size_t SceneFileMaxBytes = 16u * 1024u * 1024u;
inline constexpr int ScenePictureMaxSide = 4096;
// Every number of a scene (mm, degrees, intensity) lies within
// +-SceneMaxMagnitude: a kilometre is far beyond any classroom, and the
// bound keeps the world's geometry finite.
inline constexpr double SceneMaxMagnitude = 1e6;

// Reads a picture file (its path resolved against the scene's folder,
// UTF-8) into pixels; false with a reason (UTF-8, Chinese) when it cannot.
// The core reads no picture format itself: the window and the command line
// hand in a reader.
using TScenePictureReader =
    std::function<bool(const std::string& path, TSceneImage& image, std::string& reason)>;

// Reads a scene's text. `folder` is the scene file's folder (UTF-8; "" for
// the working folder) against which the picture's path is resolved; without
// a reader a scene with a picture is refused. On a refusal returns nothing
// and sets `error` to a message in Chinese that names the item
// ("robot.sensors[1].input: …"): not JSON, an unknown "scene" version, a
// field of the wrong type, an input the robot lacks, a kind on the wrong
// input, a size that is not positive, two sensors on one input, a start that
// overlaps a wall, a picture that cannot be read or is larger than
// ScenePictureMaxSide, a text larger than SceneFileMaxBytes; also a number
// beyond SceneMaxMagnitude and a light of negative intensity. A sensor
// without a kind is a bumper on a switch input and a floor sensor on an
// analog one.
std::optional<TScene> ReadScene(std::string_view text, const std::string& folder,
                                const TScenePictureReader& readPicture, std::string& error);

// Reads a scene already read as JSON (one written inside another file, such
// as a task): as ReadScene after the text's size and its JSON.
struct TJsonValue;
std::optional<TScene> ReadSceneValue(const TJsonValue& root, const std::string& folder,
                                     const TScenePictureReader& readPicture, std::string& error);

// The scene as a file's text (UTF-8 JSON, "scene": 1 first, two-space
// indentation, a newline at the end). ReadScene of it gives the same scene
// (the picture read again from its path).
std::string WriteScene(const TScene& scene);

// Whether the robot's body at its start overlaps a wall (its disc comes
// within a wall's half thickness of the wall's line).
bool RobotStartOverlapsWall(const TScene& scene);
