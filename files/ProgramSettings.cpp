#include "files/ProgramSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

const QString Organisation = u"dedevav"_s;
const QString Application = u"dedevav-flow"_s;

// The files the toolkit's settings read for the organisation and the
// program: the user's and the system's, the program's own and the
// organisation's.
QStringList DefaultSettingsFiles() {
    QStringList files;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        files << QDir(folder).filePath(Organisation + u'/' + Application + u".conf"_s)
              << QDir(folder).filePath(Organisation + u".conf"_s);
    return files;
}

} // namespace

std::unique_ptr<QSettings> OpenProgramSettings(QString* problem) {
    const QString file = qEnvironmentVariable("DEDEVAV_SETTINGS_FILE");
    const QStringList read = file.isEmpty() ? DefaultSettingsFiles() : QStringList{file};
    for (const QString& path : read) {
        const QFileInfo info(path);
        if (info.exists() && !info.isFile()) {
            if (problem)
                *problem = u"设置文件“%1”不是普通文件，没有读取，这次使用默认设置，设置的改变不会保存"_s.arg(
                    QDir::toNativeSeparators(path));
            // Settings without a file: they start empty and stay in memory.
            return std::make_unique<QSettings>(QString(), QSettings::IniFormat);
        }
    }
    if (problem)
        problem->clear();
    if (file.isEmpty())
        return std::make_unique<QSettings>(Organisation, Application);
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}
