// toml_parse.h: private to scene/: TOML text parsed with toml++, shielded from
// a fault of toml++ up to 3.4 (see toml_parse.cpp).
#ifndef SURFKIT_SCENE_TOML_PARSE_H
#define SURFKIT_SCENE_TOML_PARSE_H

#include <string>
#include <string_view>

#include <toml++/toml.h>

#include <surfkit/scene/scene.h>

namespace surfkit {

// Whether text nests keys' parts, tables and arrays at most scene_max_nesting
// deep; where not, at is the first place deeper. Cheap: one pass, no parse.
bool toml_nesting_within_limit(std::string_view text, toml::source_position& at);

// Parses text, whose places are named by source; false with "PLACE: what" in
// message on a fault (one nested too deeply among them, found before parsing).
// Strings and keys hold the text's characters unchanged.
// Whether parse_toml_text shields the text from the toml++ fault: only for the
// versions that have it (up to 3.4). The stand-in characters are then refused.
bool toml_text_shielded();

bool parse_toml_text(std::string_view text, const std::string& source, toml::table& out, std::string& message);

}  // namespace surfkit

#endif
