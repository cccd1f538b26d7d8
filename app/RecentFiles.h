#pragma once

// The charts opened or saved last, newest first, kept in the settings: the
// 文件 menu's 最近打开.

#include <QStringList>

class QSettings;

class TRecentFiles {
public:
    static constexpr int MaxFiles = 8;
    // The settings must outlive the list.
    explicit TRecentFiles(QSettings& settings) : Settings(settings) {}

    QStringList Files() const;
    // path goes first; an earlier place of it and the ninth file go.
    void Add(const QString& path);
    void Remove(const QString& path);

private:
    void Store(const QStringList& files);
    QSettings& Settings;
};
