#pragma once

// The preview's units against the robot in the classroom: what FD and LT do
// at given settings, and the settings under which they do what the robot
// was seen to do. The turn is the wheels' own: a unit of LT runs each wheel
// as far as a unit of FD, in opposite directions, so FD fixes the wheel
// speed and LT then fixes the wheel base.

#include "sim/SimSettings.h"

// The statements a teacher runs on the robot to calibrate: FD 100 and LT 90.
inline constexpr int CalibrationForwardCount = 100;
inline constexpr int CalibrationTurnCount = 90;

// How far FD count goes, in mm, and how far LT count turns, in degrees
// (not brought into 0..360), at the settings.
double ForwardMmOf(const TSimSettings& settings, int count);
double TurnDegOf(const TSimSettings& settings, int count);

enum class TCalibrationFault {
    None,
    // The measured distance of FD 100 is no number, not above 0 or more than
    // MaxCalibrationForwardMm.
    BadForward,
    // The measured turn of LT 90 is no number, not above 0 or more than
    // MaxCalibrationTurnDeg.
    BadTurn,
    // The time unit or the drive speed is 0: FD does not move the robot,
    // whatever the wheels' speed.
    NoMotion,
    // The full speed or the wheel base it takes is outside its setting's
    // range.
    OutOfRange,
};

inline constexpr double MaxCalibrationForwardMm = 10000;
inline constexpr double MaxCalibrationTurnDeg = 3600;

struct TCalibration {
    TSimSettings Settings;
    TCalibrationFault Fault = TCalibrationFault::None;
};

// The settings with the full speed and the wheel base that make FD 100 go
// forwardMm and LT 90 turn turnDeg, the time unit and the drive speed kept.
// On a fault Settings is the settings unchanged.
TCalibration CalibrateSimSettings(const TSimSettings& settings, double forwardMm, double turnDeg);
