/*
 * Converts the move and turn counts of a program into millimetres and degrees from the speed,
 * time-unit and wheel-base settings, and solves those same formulas backwards. The backward
 * solution takes a measured distance and angle and gives the full speed and wheel base that would
 * produce them. A calibration is returned only when both values fall within their setting bounds;
 * otherwise the input settings come back with a fault.
 */
#include "sim/SimCalibration.h"

#include <cmath>
#include <numbers>

namespace {

// A wheel's way in mm during one time unit at the drive speed.
double WheelMmPerUnit(const TSimSettings& settings) {
    // Example: a time unit of 100 ms, drive speed 255 and a full speed of 200 mm/s give 0.1 × 1 ×
    // 200 = 20 mm.
    return settings.TimeUnitMs / 1000.0 * settings.DriveSpeed / 255.0 * settings.FullSpeedMmS;
}

bool InSettingRange(const char* name, double value) {
    TSimSettingBounds bounds;
    SimSettingBoundsOf(name, bounds);
    // Applies the named setting's bounds and honours an excluded minimum. Whole-number limits are
    // not checked here.
    return (bounds.MinExcluded ? value > bounds.Min : value >= bounds.Min) && value <= bounds.Max;
}

} // namespace

double ForwardMmOf(const TSimSettings& settings, int count) {
    return count * WheelMmPerUnit(settings);
}

double TurnDegOf(const TSimSettings& settings, int count) {
    // The wheels run apart at twice a wheel's speed.
    return count * 2 * WheelMmPerUnit(settings) / settings.WheelBaseMm * 180 / std::numbers::pi;
}

TCalibration CalibrateSimSettings(const TSimSettings& settings, double forwardMm, double turnDeg) {
    // Written so that NaN fails each test.
    if (!(forwardMm > 0 && forwardMm <= MaxCalibrationForwardMm))
        return {settings, TCalibrationFault::BadForward};
    if (!(turnDeg > 0 && turnDeg <= MaxCalibrationTurnDeg))
        return {settings, TCalibrationFault::BadTurn};
    if (settings.TimeUnitMs == 0 || settings.DriveSpeed == 0)
        return {settings, TCalibrationFault::NoMotion};
    const double wheelMmPerUnit = forwardMm / CalibrationForwardCount;
    TSimSettings calibrated = settings;
    // This is WheelMmPerUnit solved for the full speed. The checks above rule out a zero time unit
    // or a zero drive speed as divisors.
    calibrated.FullSpeedMmS =
        wheelMmPerUnit / (settings.TimeUnitMs / 1000.0) * 255.0 / settings.DriveSpeed;
    // This is TurnDegOf solved for the wheel base, with the measured turn converted to radians.
    calibrated.WheelBaseMm =
        CalibrationTurnCount * 2 * wheelMmPerUnit / (turnDeg * std::numbers::pi / 180);
    if (!InSettingRange("full_speed_mm_s", calibrated.FullSpeedMmS) ||
        !InSettingRange("wheel_base_mm", calibrated.WheelBaseMm))
        return {settings, TCalibrationFault::OutOfRange};
    return {calibrated, TCalibrationFault::None};
}
