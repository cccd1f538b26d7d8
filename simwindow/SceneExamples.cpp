/*
 * A fixed table of five example scenes, each pairing a menu title with a resource path and the
 * title of its example chart, handed out whole in menu order or looked up by title.
 */
#include "simwindow/SceneExamples.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

const std::array<TSceneExample, 5> Examples = {{
    {u"巡线跑道"_s, u":/scenes/line_track.json"_s, u"双传感器巡线"_s},
    {u"围墙盒子"_s, u":/scenes/walled_box.json"_s, u"碰撞转弯"_s},
    {u"迷宫"_s, u":/scenes/maze.json"_s, u"走迷宫"_s},
    {u"相扑场"_s, u":/scenes/sumo_ring.json"_s, u"相扑不出界"_s},
    {u"寻找光源"_s, u":/scenes/light_find.json"_s, u"寻找光源"_s},
}};

} // namespace

std::span<const TSceneExample> SceneExamples() {
    return Examples;
}

// A linear scan with exact comparison; the pointer refers into the static table and stays valid
// for the program's life, or is null when no title matches.
const TSceneExample* FindSceneExample(QStringView title) {
    for (const TSceneExample& example : Examples) {
        if (example.Title == title)
            return &example;
    }
    return nullptr;
}
