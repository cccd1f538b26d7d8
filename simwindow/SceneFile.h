#pragma once

// Scene files as the window and the command line open and save them: the
// file read as a user's file (regular files only, at most the scene size
// limit), its picture decoded with Qt's image readers, and the scene written
// safely (the old file stays whole on any failure). No widgets.

#include "sim/SimScene.h"

#include <QString>

#include <optional>

// Decodes a picture of a scene's floor: a regular file, at most
// ScenePictureMaxSide on either side (checked before the pixels are
// decoded), in any format Qt reads.
TScenePictureReader QtScenePictureReader();

// Reads a scene file. On a refusal returns nothing and sets `error` to the
// message, which names the file and the item.
std::optional<TScene> ReadSceneFile(const QString& path, QString& error);

// Writes the scene's text to path. Throws EUserFileError.
void WriteSceneFile(const QString& path, const TScene& scene);

// "场景文件" for the file messages.
QString SceneFileWhat();
