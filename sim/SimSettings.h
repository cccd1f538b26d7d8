#pragma once

// The preview's units. The robot's own interpreter is not part of this
// program, so how far a wheel goes and how long a statement takes are
// assumptions; each is a setting with a stated default that the window
// stores and the command line's --set changes.

#include <string>
#include <string_view>
#include <vector>

struct TSimSettings {
    int TimeUnitMs = 10;       // one unit of FD, BK, LT, RT and WAIT
    int DriveSpeed = 200;      // the wheel speed of FD, BK, LT, RT and their X forms, 0..255
    int StatementMs = 1;       // what every statement takes before its own duration
    double WheelBaseMm = 120;  // between the wheels
    // A wheel's speed at wheel speed 255. At drive speed 200 a wheel then
    // runs pi x 120 / 360 mm (1.0472) in a time unit of 10 ms, so a unit of
    // LT or RT turns the 120 mm base one degree (LT 90 is 90.002 degrees)
    // and FD 100 goes 104.72 mm. It is the exact figure rounded to the
    // hundredth that the units dialog shows, so the dialog keeps it as it is.
    double FullSpeedMmS = 133.52;
    int TempoBpm = 120;        // beats a minute; a note length counts quarter beats
    int SpeechMs = 1000;       // how long a phrase stays in its speech bubble
    bool operator==(const TSimSettings&) const = default;
};

// The settings' names, as --set and the settings store spell them:
// time_unit_ms, drive_speed, statement_ms, wheel_base_mm, full_speed_mm_s,
// tempo_bpm, speech_ms.
std::vector<std::string_view> SimSettingNames();

// Sets one setting from its text. False for an unknown name, a value that is
// no number (an integer for the integer settings; NaN and infinity are none)
// or one outside the setting's range; then nothing changes. Every value in
// range keeps the robot's pose finite, however long it runs.
bool SetSimSetting(TSimSettings& settings, std::string_view name, std::string_view value);

// The setting's value as text that SetSimSetting reads back; "" for an
// unknown name.
std::string SimSettingText(const TSimSettings& settings, std::string_view name);

// What SetSimSetting accepts for the name: a number from Min (or above it,
// when MinExcluded) to Max, an integer where Integer. False for an unknown
// name.
struct TSimSettingBounds {
    double Min = 0;
    double Max = 0;
    bool MinExcluded = false;
    bool Integer = true;
};
bool SimSettingBoundsOf(std::string_view name, TSimSettingBounds& bounds);
