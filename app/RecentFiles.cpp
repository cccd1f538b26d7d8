/*
 * Keeps the recent chart paths as one string list under one settings key; each change reads the
 * list, edits it and writes it back at once.
 */
#include "app/RecentFiles.h"

#include <QFileInfo>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace {

const QString Key = u"recent/files"_s;

QString Canonical(const QString& path) {
    // Absolute paths make relative names of the same file compare equal.
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

QStringList TRecentFiles::Files() const {
    QStringList files = Settings.value(Key).toStringList();
    // Empty entries are dropped and the list is capped at MaxFiles.
    files.removeAll(QString());
    return files.mid(0, MaxFiles);
}

void TRecentFiles::Add(const QString& path) {
    QStringList files = Files();
    const QString added = Canonical(path);
    files.removeAll(added);
    files.prepend(added);
    // A path already listed moves to the front; a ninth file drops off.
    Store(files.mid(0, MaxFiles));
}

void TRecentFiles::Remove(const QString& path) {
    QStringList files = Files();
    files.removeAll(Canonical(path));
    Store(files);
}

void TRecentFiles::Store(const QStringList& files) {
    Settings.setValue(Key, files);
    // Written now, not when QSettings next syncs.
    Settings.sync();
}
