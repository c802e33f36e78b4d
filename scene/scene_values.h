// scene_values.h: private to scene/: the readers of single values of a scene
// table (numbers, whole numbers, colours, pairs, names), each reporting a fault
// as one line with its place.
#ifndef SURFKIT_SCENE_SCENE_VALUES_H
#define SURFKIT_SCENE_SCENE_VALUES_H

#include <string>
#include <string_view>
#include <vector>

#include <surfkit/scene/scene_toml.h>

namespace surfkit {

struct SceneReader {
  std::string name;                               // the display name of the text
  std::vector<std::string>* errors = nullptr;     // where faults go
  std::vector<FormulaConstant> constants;         // known so far

  std::string place(const toml::node& node) const;
  void fail(const toml::node& node, const std::string& what) const;
  void fail_at(const std::string& place, const std::string& what) const;

  // Reports each key of table not in allowed; false when there was one.
  bool known_keys(const toml::table& table, const std::string& path,
                  const std::vector<std::string_view>& allowed) const;

  // A number: an integer, a float or a constant formula in a string; finite.
  bool number(const toml::node& node, const std::string& path, Real& out) const;
  // A whole number in [low, high].
  bool whole(const toml::node& node, const std::string& path, long low, long high, Real& out) const;
  bool word(const toml::node& node, const std::string& path, long low, long high, Word& out) const;
  // A colour name or 0 .. 15; "none" gives -1 where allow_none.
  bool color(const toml::node& node, const std::string& path, bool allow_none, Word& out) const;
  // A dither pattern: a word, or "shaded" (-1).
  bool pattern(const toml::node& node, const std::string& path, Word& out) const;
  // An array of exactly count numbers.
  bool numbers(const toml::node& node, const std::string& path, int count, Real* out) const;
  bool text(const toml::node& node, const std::string& path, std::string& out) const;

  // A formula of u and v (a string, or a number written as one); the place of a
  // fault inside it is the column of the offending character.
  bool surface_formula(const toml::node& node, const std::string& path, Formula& out) const;
  // Compiles text of the string node at path; constants only unless uses_uv.
  bool formula(const toml::node& node, const std::string& path, std::string_view text, bool uses_uv,
               Formula& out) const;
};

// "" when name can be a scene's file base name (or, joined to the output
// directory, a file's path), else why not, as "'NAME' has ...".
std::string scene_file_name_problem(const std::string& name);

// "" when name, given by a scene for a file it writes, stays inside the output
// directory and can be a file name: no NUL, not absolute, no '..' part. Else
// why not, as "'NAME' is ..." or "holds ...".
std::string scene_output_name_problem(const std::string& name);

// "" when no output is an input, nor the same file as another output (by its
// name, through links, or as two names of one directory); else why. Layers
// may share their files: each is done with its own before the next begins.
std::string output_clash(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs);

// "a string", "an array", ...: what a node is, for messages.
std::string toml_kind(const toml::node& node);

// The name of colour c (its low 4 bits), as the reader takes it.
std::string_view scene_color_name(Word c);

// A value as a message quotes it: TOML-like, one line, at most 40 characters.
std::string toml_value_text(const toml::node& node);

// The known name nearest to name where it is plausibly a misspelling of it, else "".
std::string nearest_name(std::string_view name, const std::vector<std::string_view>& known);

}  // namespace surfkit

#endif
