#include "simwindow/SimSettingsStore.h"

#include "files/ProgramSettings.h"

#include <QSettings>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

const QString Group = u"simulation"_s;

QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

} // namespace

TSimSettings ReadStoredSimSettings() {
    TSimSettings settings;
    const std::unique_ptr<QSettings> store = OpenProgramSettings();
    store->beginGroup(Group);
    for (const std::string_view name : SimSettingNames()) {
        const QVariant value = store->value(Latin1(name));
        if (value.isValid())
            SetSimSetting(settings, name, value.toString().toStdString());
    }
    return settings;
}

void StoreSimSettings(const TSimSettings& settings) {
    const std::unique_ptr<QSettings> store = OpenProgramSettings();
    store->beginGroup(Group);
    for (const std::string_view name : SimSettingNames())
        store->setValue(Latin1(name), QString::fromStdString(SimSettingText(settings, name)));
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
