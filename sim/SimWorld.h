#pragma once

// A scene made ready for a run: what the floor shows at a point, what each
// mounted sensor reads at a pose, and how far a motion goes before the
// robot's body meets a wall. The walls are kept in a grid index, so a scene
// of thousands of wall segments costs a motion or a sensor only the
// segments near it. Immutable once built: a simulator and its copies share
// one world.
//
// The functions the window and the command line use are Scene,
// FloorColourAt, SensorPoint, SensorValue, ReadSensors and Mounted; the
// motion queries are the simulator's and may change with it.

#include "sim/SimInputs.h"
#include "sim/SimScene.h"

#include <cstdint>
#include <optional>
#include <string_view>

struct TSimPose;

// The inputs a sensor may be mounted on, one bit each: PC0..PC4 bits 0..4,
// MIC bit 5, ADC0..ADC7 bits 6..13. -1 for any other name (any letter case).
inline constexpr int SimInputBitMic = 5;
inline constexpr int SimInputBitAdc0 = 6;
// Where the simulator notes what a statement reads, the port inputs PINA..
// PIND follow as bits 14..17; no sensor drives them.
inline constexpr int SimInputBitPin0 = 14;
int SimInputBit(std::string_view input);

class TSimWorld {
public:
    explicit TSimWorld(TScene scene);
    ~TSimWorld();
    TSimWorld(const TSimWorld&) = delete;
    TSimWorld& operator=(const TSimWorld&) = delete;

    const TScene& Scene() const { return SceneData; }

    // The colour the floor shows at a point: the floor colour, under the
    // picture, under the zones that have a colour, under the lines; later
    // items over earlier ones.
    TSceneColour FloorColourAt(double xMm, double yMm) const;

    // Where a sensor is on the floor at this pose, and which way it looks
    // (degrees, counter-clockwise, 0 = +y; not reduced to [0, 360)).
    TScenePoint SensorPoint(const TSceneSensor& sensor, const TSimPose& pose) const;
    double SensorDirectionDeg(const TSceneSensor& sensor, const TSimPose& pose) const;

    // What one sensor reads at this pose: 0..1023 for floor and light, On or
    // 1 - On for bumper and obstacle.
    std::int16_t SensorValue(const TSceneSensor& sensor, const TSimPose& pose) const;

    // Sets every mounted input from its sensor at this pose; the others stay.
    void ReadSensors(const TSimPose& pose, TSimInputs& inputs) const;
    // Whether an input ("PC0", "MIC", "ADC3"; any letter case) has a sensor.
    bool Mounted(std::string_view input) const;
    // The inputs with a sensor as a mask of SimInputBit, and the bit of the
    // scene's sensor `sensor` (-1 when its input is none the robot has).
    std::uint32_t MountedBits() const;
    int SensorBit(std::size_t sensor) const;

    // The robot's body (a disc of the scene's radius around the pose point)
    // is within `marginMm` of a wall or overlaps one.
    bool Touching(double xMm, double yMm, double marginMm = 0.5) const;

    // A motion from a pose: a straight line (omega 0) or a circular arc,
    // at v mm/s and omega rad/s (counter-clockwise), for `seconds`.
    // Returns the share of `seconds` (0..1) the robot can move before its
    // body meets a wall; 1 when nothing stops it. Turning on the spot is
    // never stopped, nor is a motion away from a wall the body touches.
    double FreeShare(const TSimPose& from, double vMmS, double omegaRadS, double seconds) const;
    // A motion stopped by a wall ends this far short of contact (the gap
    // between the body and the wall's surface), so that the next one starts
    // cleanly outside.
    static constexpr double ContactGapMm = 0.05;

    // How far the body's pose point may go from (x, y), in any way, before
    // the body comes within ContactGapMm of a wall: at most `reachMm`, 0 or
    // less when it is that close already. Lets a caller skip FreeShare for
    // motions that stay inside it.
    double Clearance(double xMm, double yMm, double reachMm) const;

    // The point is inside the zone (index in the scene's order; edges
    // included).
    bool InsideZone(std::size_t zone, double xMm, double yMm) const;
    // The share of `seconds` (0..1) after which the pose point, moving as
    // in FreeShare, is first inside the zone; nothing when it never is.
    std::optional<double> ZoneEntryShare(std::size_t zone, const TSimPose& from, double vMmS,
                                         double omegaRadS, double seconds) const;

private:
    struct TIndex;
    TScene SceneData;
    TIndex* Index = nullptr;
};
