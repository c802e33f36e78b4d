// scene_animation_read.h: private to scene/: the [animation] table's reader.
#ifndef SURFKIT_SCENE_SCENE_ANIMATION_READ_H
#define SURFKIT_SCENE_SCENE_ANIMATION_READ_H

#include <surfkit/scene/scene_values.h>

namespace surfkit {

// Checks table key by key into out; each fault through r. A sweep must name
// one of constants (the scene's, read before).
void read_scene_animation(const SceneReader& r, const toml::table& table, const std::vector<FormulaConstant>& constants,
                          SceneAnimation& out);

}  // namespace surfkit

#endif
