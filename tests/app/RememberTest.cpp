// What the window remembers between runs: the charts used last (最近打开),
// the folders of its file dialogs, its size, place and splitter.

#include "app/RecentFiles.h"
#include "app/Unit1.h"
#include "document/TDocument.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(Remember, RecentFilesKeepTheLastEightNewestFirst) {
    QTemporaryDir dir;
    QSettings settings(dir.filePath(u"s.ini"_s), QSettings::IniFormat);
    TRecentFiles recent(settings);
    for (int i = 1; i <= 10; ++i)
        recent.Add(u"/c/%1.rer"_s.arg(i));
    recent.Add(u"/c/5.rer"_s);
    recent.Remove(u"/c/9.rer"_s);
    EXPECT_EQ(recent.Files(), (QStringList{u"/c/5.rer"_s, u"/c/10.rer"_s, u"/c/8.rer"_s,
                                           u"/c/7.rer"_s, u"/c/6.rer"_s, u"/c/4.rer"_s,
                                           u"/c/3.rer"_s}));
}

TEST(Remember, TheWindowListsOpenedChartsAndDropsOneThatIsGone) {
    QTemporaryDir dir;
    // Put back afterwards: on Windows the run's own settings file is named
    // there (RunFolders.h).
    const QByteArray before = qgetenv("DEDEVAV_SETTINGS_FILE");
    qputenv("DEDEVAV_SETTINGS_FILE", dir.filePath(u"s.ini"_s).toLocal8Bit());
    const QString chart = dir.filePath(u"a.rer"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(DD_SOURCE_DIR "/docs/examples/square.rer"), chart));
    {
        TForm1 form;
        QStringList warnings;
        form.ShowWarning = [&](const QString& text) { warnings << text; };
        form.OpenChart(chart);
        emit form.RecentMenu->aboutToShow();
        ASSERT_EQ(form.RecentMenu->actions().size(), 1);
        EXPECT_TRUE(form.RecentMenu->actions()[0]->text().endsWith(chart));

        form.resize(777, 555);
        form.SaveWindowState();
        ASSERT_TRUE(QFile::remove(chart));
        form.RecentMenu->actions()[0]->trigger();
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].contains(u"已把它从最近打开的文件中去掉"_s));
        emit form.RecentMenu->aboutToShow();
        EXPECT_FALSE(form.RecentMenu->actions()[0]->isEnabled()) << "（没有）";
    }
    // The next window comes back at the size the last one had.
    TForm1 again;
    again.RestoreWindowState();
    EXPECT_EQ(again.size(), QSize(777, 555));
    if (before.isEmpty())
        qunsetenv("DEDEVAV_SETTINGS_FILE");
    else
        qputenv("DEDEVAV_SETTINGS_FILE", before);
}

} // namespace
