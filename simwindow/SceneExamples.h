#pragma once

// The example scenes of the simulation window's 场景 menu, shipped in the
// resources (docs/examples/scenes), each with the example chart written for
// it (帮助 > 示例).

#include <QString>
#include <QStringView>

#include <span>

struct TSceneExample {
    QString Title;   // the menu's entry and the scene's name
    QString Path;    // in the resources, ":/scenes/NAME.json"
    QString Program; // the title of its example chart under 帮助 > 示例
};

// In the menu's order.
std::span<const TSceneExample> SceneExamples();
// The example of that title, or null.
const TSceneExample* FindSceneExample(QStringView title);
