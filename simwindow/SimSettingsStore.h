#pragma once

// The preview's units as the window keeps them: in the program's settings
// (OpenProgramSettings), group "simulation", one key per setting under the simulator's own names
// (time_unit_ms, ...), so they read as the command line's --set spells them.
// Only a setting that differs from its default is stored, so a default that
// changes reaches everyone who never changed that setting. A key that is
// missing or does not read keeps its default.

#include "sim/SimSettings.h"

#include <QString>

#include <string_view>

TSimSettings ReadStoredSimSettings();
void StoreSimSettings(const TSimSettings& settings);

// The scene the window showed last, opened again next time: one of the
// example scenes by its title, or a file by its path; none for the bare
// floor. Group "simulation_scene", key "example" or "file".
struct TStoredScene {
    enum class TKind { None, Example, File };
    TKind Kind = TKind::None;
    QString Value; // the example's title or the file's path
    bool operator==(const TStoredScene&) const = default;
};
TStoredScene ReadStoredScene();
void StoreScene(const TStoredScene& scene);

// What a setting is called in the window and the unit it is counted in.
QString SimSettingCaption(std::string_view name);
QString SimSettingUnit(std::string_view name);
// What the units make of the statements, for a teacher comparing the preview
// with the robot: "默认单位：1 个时间单位 = 10 毫秒；前进 100 ≈ 104.7 毫米；
// 左转 90 = 90°" ("自定单位" once any setting differs from its default).
QString SimUnitsMeaning(const TSimSettings& settings);
// All of them on one line, "时间单位 10 毫秒 · ...", as the window shows them.
QString SimSettingsSummary(const TSimSettings& settings);
