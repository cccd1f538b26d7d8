#include "simwindow/SimSettingsStore.h"

#include "files/ProgramSettings.h"
#include "sim/SimCalibration.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString Group = u"simulation"_s;
const QString SceneGroup = u"simulation_scene"_s;

QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// Until the defaults turned LT 90 a right angle, a wheel ran at 300 mm/s at
// speed 255 (LT 90 turned 202 degrees) and the window stored every setting,
// changed or not. A group that holds that full speed with the time unit,
// drive speed and wheel base of those defaults (10 ms, 200, 120 mm) is one
// whose motion was never changed, and its full speed reads as not set. One
// whose motion was changed (the wheel base of 269.6 mm that made the square
// close) keeps its 300 mm/s, so its preview stays as it was. The window no
// longer stores a setting at its default, so nothing it writes now looks
// like that group.
bool HoldsTheOldUnchangedMotion(const TSimSettings& read,
                                const std::vector<std::string_view>& stored) {
    for (const std::string_view name :
         {"time_unit_ms", "drive_speed", "wheel_base_mm", "full_speed_mm_s"}) {
        if (std::find(stored.begin(), stored.end(), name) == stored.end())
            return false;
    }
    return read.FullSpeedMmS == 300 && read.TimeUnitMs == 10 && read.DriveSpeed == 200 &&
           read.WheelBaseMm == 120;
}

// A figure to a tenth, without a trailing ".0", and whether it is the
// figure ("=") or near it ("≈").
QString Figure(double value) {
    QString text = QString::number(value, 'f', 1);
    if (text.endsWith(u".0"_s))
        text.chop(2);
    if (text == u"-0"_s)
        text = u"0"_s;
    return (std::abs(text.toDouble() - value) < 0.01 ? u"= "_s : u"≈ "_s) + text;
}

} // namespace

TSimSettings ReadStoredSimSettings() {
    TSimSettings settings;
    std::vector<std::string_view> stored;
    const std::unique_ptr<QSettings> store = OpenProgramSettings();
    store->beginGroup(Group);
    for (const std::string_view name : SimSettingNames()) {
        const QVariant value = store->value(Latin1(name));
        if (value.isValid() && SetSimSetting(settings, name, value.toString().toStdString()))
            stored.push_back(name);
    }
    if (HoldsTheOldUnchangedMotion(settings, stored))
        settings.FullSpeedMmS = TSimSettings{}.FullSpeedMmS;
    return settings;
}

void StoreSimSettings(const TSimSettings& settings) {
    const TSimSettings defaults;
    const std::unique_ptr<QSettings> store = OpenProgramSettings();
    store->beginGroup(Group);
    for (const std::string_view name : SimSettingNames()) {
        const std::string text = SimSettingText(settings, name);
        if (text == SimSettingText(defaults, name))
            store->remove(Latin1(name));
        else
            store->setValue(Latin1(name), QString::fromStdString(text));
    }
}

TStoredScene ReadStoredScene() {
    const std::unique_ptr<QSettings> store = OpenProgramSettings();
    store->beginGroup(SceneGroup);
    TStoredScene scene;
    if (const QString file = store->value(u"file"_s).toString(); !file.isEmpty())
        scene = {TStoredScene::TKind::File, file};
    else if (const QString title = store->value(u"example"_s).toString(); !title.isEmpty())
        scene = {TStoredScene::TKind::Example, title};
    return scene;
}

void StoreScene(const TStoredScene& scene) {
    const std::unique_ptr<QSettings> store = OpenProgramSettings();
    store->beginGroup(SceneGroup);
    store->remove(u"file"_s);
    store->remove(u"example"_s);
    if (scene.Kind == TStoredScene::TKind::File)
        store->setValue(u"file"_s, scene.Value);
    else if (scene.Kind == TStoredScene::TKind::Example)
        store->setValue(u"example"_s, scene.Value);
}

QString SimUnitsMeaning(const TSimSettings& settings) {
    return u"%1：1 个时间单位 = %2 毫秒；前进 %3 %4 毫米；左转 %5 %6°"_s.arg(
        settings == TSimSettings{} ? u"默认单位"_s : u"自定单位"_s,
        QString::number(settings.TimeUnitMs), QString::number(CalibrationForwardCount),
        Figure(ForwardMmOf(settings, CalibrationForwardCount)),
        QString::number(CalibrationTurnCount), Figure(TurnDegOf(settings, CalibrationTurnCount)));
}

QString SimSettingCaption(std::string_view name) {
    if (name == "time_unit_ms")
        return u"时间单位"_s;
    if (name == "drive_speed")
        return u"行驶速度"_s;
    if (name == "statement_ms")
        return u"每条语句用时"_s;
    if (name == "wheel_base_mm")
        return u"轮距"_s;
    if (name == "full_speed_mm_s")
        return u"轮速（速度 255 时）"_s;
    if (name == "tempo_bpm")
        return u"节拍"_s;
    if (name == "speech_ms")
        return u"说话显示"_s;
    return Latin1(name);
}

QString SimSettingUnit(std::string_view name) {
    if (name == "time_unit_ms" || name == "statement_ms" || name == "speech_ms")
        return u"毫秒"_s;
    if (name == "wheel_base_mm")
        return u"毫米"_s;
    if (name == "full_speed_mm_s")
        return u"毫米/秒"_s;
    if (name == "tempo_bpm")
        return u"拍/分"_s;
    return QString(); // the drive speed is in the statements' own units, 0 to 255
}

QString SimSettingsSummary(const TSimSettings& settings) {
    QStringList parts;
    for (const std::string_view name : SimSettingNames()) {
        // Read back as a number: 269.6 shows as typed, not in all its digits.
        const double value = QString::fromStdString(SimSettingText(settings, name)).toDouble();
        QString part = SimSettingCaption(name) + u' ' + QString::number(value, 'g', 8);
        if (const QString unit = SimSettingUnit(name); !unit.isEmpty())
            part += u' ' + unit;
        parts << part;
    }
    return parts.join(u" · "_s);
}
