#include "files/ProgramSettings.h"

using namespace Qt::StringLiterals;

std::unique_ptr<QSettings> OpenProgramSettings() {
    const QString file = qEnvironmentVariable("DEDEVAV_SETTINGS_FILE");
    if (file.isEmpty())
        return std::make_unique<QSettings>(u"dedevav"_s, u"dedevav-flow"_s);
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}
