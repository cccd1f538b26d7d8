#pragma once

// The command line's grade command: runs every program of a class against a
// task and prints one line per file, "PATH: 通过", "PATH: 未通过：REASON" or
// "PATH: 无法运行：REASON", with --csv a table of the same. One file that
// cannot be read, compiled or run never stops the others.

#include <QString>
#include <QStringList>

struct TGradeOptions {
    QString TaskPath;
    // Charts (.rer), listings (.txt) or folders of them, as the user named
    // them.
    QStringList Paths;
    QString CsvPath; // empty: no table
};

// The files a folder gives: its .rer and .txt files (any letter case; not
// hidden ones), regular files only, not its subfolders', sorted by name.
QStringList GradeFolderFiles(const QString& folder);

// Runs the command: 0 when every file passed, 1 when any did not, 2 when
// the task cannot be used (its message on stderr). Throws EUsageError (from
// CommandLine.h) when the paths give no file or the table would be written
// over the task, its scene file or a graded file, and EUserFileError when
// the table cannot be written.
int RunGrade(const TGradeOptions& options);
