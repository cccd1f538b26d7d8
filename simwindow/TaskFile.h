#pragma once

// Task files as the window and the command line open and save them: the
// file read as a user's file, its scene's picture decoded with Qt's image
// readers, and the task written safely. No widgets.

#include "sim/SimTask.h"

#include <QString>

#include <optional>

// Reads a task file (its scene file and picture relative to its folder).
// On a refusal returns nothing and sets `error` to the message, which names
// the file and the item.
std::optional<TTask> ReadTaskFile(const QString& path, QString& error);

// Writes the task's text to path. Throws EUserFileError.
void WriteTaskFile(const QString& path, const TTask& task);

// "任务文件" for the file messages.
QString TaskFileWhat();
