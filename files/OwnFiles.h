#pragma once

// The folders and files the program keeps for itself (the recovery folder
// and what is in it), as opposed to the files a user names (UserFile.h).
// The program reads them without being asked and removes some of them, so
// it trusts nothing it finds there: a folder is used only when it is a real
// folder of this user reached without a symbolic link, and a file is read
// only when it is a small regular file of its own, never through a link,
// never blocking on a pipe. One backend file per platform.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// Why folder cannot hold the program's own files, as a Chinese phrase that
// names the folder; empty when it can. With create, missing folders are made
// (for this user alone); without, a missing folder is fit (nothing in it to
// read or remove). Refused: a path that is not absolute, one that passes
// through a symbolic link below the home folder (or anywhere, for a folder
// outside the home folder), a folder that is a link, belongs to another
// user or cannot be written.
QString OwnFolderProblem(const QString& folder, bool create);

// The content of path when it is a regular file, not a link, of at most
// limit bytes; nullopt otherwise (a missing file included). Never blocks.
std::optional<QByteArray> ReadOwnFile(const QString& path, qint64 limit);

// When path was last written, when it is a regular file and not a link;
// nullopt otherwise.
std::optional<QDateTime> OwnFileTime(const QString& path);
