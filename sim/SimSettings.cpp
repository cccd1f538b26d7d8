/*
 * Maps each setting name to a member pointer into TSimSettings (int or double) and its bounds in
 * one table, which setting, reading and bounds queries all search linearly by name. SetSimSetting
 * parses with std::from_chars, so leading spaces, a plus sign or trailing text make it fail, and
 * it writes the field only after every check passes.
 */
#include "sim/SimSettings.h"

#include <charconv>
#include <cstdio>
#include <variant>

namespace {

struct TSettingRow {
    std::string_view Name;
    std::variant<int TSimSettings::*, double TSimSettings::*> Field;
    double Min;
    double Max;
    bool MinExcluded = false;
};

// No row sets MinExcluded, so each minimum here is inclusive; the wheel base's 0.1 is the only
// minimum above 0.
const TSettingRow Rows[] = {
    {"time_unit_ms", &TSimSettings::TimeUnitMs, 0, 60000},
    {"drive_speed", &TSimSettings::DriveSpeed, 0, 255},
    {"statement_ms", &TSimSettings::StatementMs, 0, 60000},
    // The turn rate divides by the wheel base: a base near 0 (a subnormal
    // such as 1e-320 is above 0) would turn it into infinity and the pose
    // into NaN. 0.1 mm is the least the units dialog ever offered.
    {"wheel_base_mm", &TSimSettings::WheelBaseMm, 0.1, 10000},
    {"full_speed_mm_s", &TSimSettings::FullSpeedMmS, 0, 10000},
    {"tempo_bpm", &TSimSettings::TempoBpm, 1, 1000},
    {"speech_ms", &TSimSettings::SpeechMs, 0, 60000},
};

const TSettingRow* RowOf(std::string_view name) {
    for (const TSettingRow& row : Rows) {
        if (row.Name == name)
            return &row;
    }
    return nullptr;
}

std::string NumberText(double value) {
    char text[64];
    // 17 significant digits are enough for any double to parse back to the same value, which
    // SimSettingText promises.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

} // namespace

std::vector<std::string_view> SimSettingNames() {
    std::vector<std::string_view> names;
    for (const TSettingRow& row : Rows)
        names.push_back(row.Name);
    return names;
}

bool SetSimSetting(TSimSettings& settings, std::string_view name, std::string_view value) {
    const TSettingRow* row = RowOf(name);
    if (!row || value.empty())
        return false;
    const char* first = value.data();
    const char* last = value.data() + value.size();
    const auto inRange = [row](double v) {
        return (row->MinExcluded ? v > row->Min : v >= row->Min) && v <= row->Max;
    };
    // An integer field is parsed as int, so "10.5" stops at the dot, end differs from last, and it
    // is refused.
    if (const auto* field = std::get_if<int TSimSettings::*>(&row->Field)) {
        int v = 0;
        const auto [end, error] = std::from_chars(first, last, v);
        if (error != std::errc() || end != last || !inRange(v))
            return false;
        settings.*(*field) = v;
        return true;
    }
    double v = 0;
    const auto [end, error] = std::from_chars(first, last, v);
    // from_chars may accept "nan" or "inf", but NaN fails both comparisons in inRange and infinity
    // exceeds Max, so either still returns false.
    if (error != std::errc() || end != last || !inRange(v))
        return false;
    settings.*std::get<double TSimSettings::*>(row->Field) = v;
    return true;
}

std::string SimSettingText(const TSimSettings& settings, std::string_view name) {
    const TSettingRow* row = RowOf(name);
    if (!row)
        return {};
    if (const auto* field = std::get_if<int TSimSettings::*>(&row->Field))
        return std::to_string(settings.*(*field));
    return NumberText(settings.*std::get<double TSimSettings::*>(row->Field));
}

bool SimSettingBoundsOf(std::string_view name, TSimSettingBounds& bounds) {
    const TSettingRow* row = RowOf(name);
    if (!row)
        return false;
    bounds = TSimSettingBounds{row->Min, row->Max, row->MinExcluded,
                               std::holds_alternative<int TSimSettings::*>(row->Field)};
    return true;
}
