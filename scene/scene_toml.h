// scene_toml.h: private to scene/: the scene reader's entry points on a parsed
// TOML table, for the scene's own sources and for bindings that build the
// table themselves. Public headers never show toml++.
#ifndef SURFKIT_SCENE_SCENE_TOML_H
#define SURFKIT_SCENE_SCENE_TOML_H

#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

#include <surfkit/scene/scene.h>

namespace surfkit {

// "FILE:LINE:COLUMN" of a place in a parsed text; "FILE" alone where the
// region is empty (a node made in memory). An override's text (its source path
// begins with "--set ") is named as "--set 'TEXT', column N".
std::string scene_place(const toml::source_region& region, const std::string& fallback_name);
std::string scene_place(const toml::source_position& position, const toml::source_path_ptr& path,
                        const std::string& fallback_name);

// Parses text as TOML; on a syntax error appends "PLACE: what" to errors.
bool parse_scene_toml(std::string_view text, const std::string& display_name, toml::table& out,
                      std::vector<std::string>& errors);

// Lays input (view file, then overrides) over table; appends an error per fault.
bool apply_scene_input(toml::table& table, const SceneInput& input, std::vector<std::string>& errors);

// Compiles the table into scene, appending every error found (scene.name is
// display_name, the name of messages for nodes without a place).
bool compile_scene_table(const toml::table& table, const std::string& display_name, Scene& scene,
                         std::vector<std::string>& errors);

// compile_scene_table as the reader reports: the errors in the text's order,
// each on one line; true only when there was none.
bool load_scene_table(const toml::table& table, const std::string& display_name, Scene& scene,
                      std::vector<std::string>& errors);

}  // namespace surfkit

#endif
