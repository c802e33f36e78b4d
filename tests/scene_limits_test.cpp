// scene_limits_test.cpp: what the scene reader refuses of a hostile text: keys
// and tables nested too deeply, texts and formulas too long (refused before
// they are parsed, so no text exhausts the stack or memory), names of files
// outside the output directory or holding NUL; and constants resolved in
// their order of use, whatever the order of the file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <surfkit/scene/scene.h>
#include "support/fixtures.h"

using namespace surfkit;

namespace {

const std::string surface_s =
    "[surfaces.s]\n"
    "x = \"u\"\n"
    "y = \"v\"\n"
    "z = \"u*v\"\n"
    "u = [0, 1]\n"
    "v = [0, 1]\n";

std::vector<std::string> errors_of(const std::string& text, const SceneInput& input = {}) {
  Scene scene;
  std::vector<std::string> errors;
  EXPECT_FALSE(load_scene_text(text, "t.toml", input, scene, errors));
  return errors;
}

// a.a.a...: parts names joined by dots.
std::string dotted(int parts) {
  std::string key = "a";
  for (int i = 1; i < parts; ++i) key += ".a";
  return key;
}

std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// toml++ recurses once a key part (about 30,000 frames for 40,000 parts): far
// deeper than any scene goes, the text is refused before it is parsed.
TEST(SceneLimitsTest, NestingTooDeepIsOneLineBeforeParsing) {
  const std::string too_deep = "nested too deeply (keys, tables and arrays go at most 64 levels deep)";
  struct Row {
    const char* what;
    std::string text, place;
  };
  const Row rows[] = {
      {"a key of 50000 parts", dotted(50000) + " = 1\n", "t.toml:1:129"},
      {"a header", "[" + dotted(50000) + "]\n", "t.toml:1:130"},
      {"an array-of-tables header one level short", "[[" + dotted(64) + "]]\n", "t.toml:1:130"},
      {"a key under a header", "[" + dotted(40) + "]\n" + dotted(30) + " = 1\n", "t.toml:2:49"},
      {"quoted parts", repeated("\"a\".", 64) + "'a' = 1\n", "t.toml:1:257"},
      {"inline tables", "x = " + repeated("{a = ", 70) + "1" + repeated("}", 70) + "\n", "t.toml:1:321"},
      {"arrays", "x = " + repeated("[", 70) + repeated("]", 70) + "\n", "t.toml:1:68"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::vector<std::string> errors = errors_of(row.text);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(row.place, 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(too_deep), std::string::npos) << errors[0];
  }
  // An override's key, placed in its text as the command shows it.
  SceneInput input;
  input.overrides = {dotted(50000) + "=1"};
  const std::vector<std::string> errors = errors_of(surface_s, input);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("--set 'a.a.a", 0), 0u) << errors[0].substr(0, 80);
  EXPECT_NE(errors[0].find("', column 129: " + too_deep), std::string::npos) << errors[0].substr(errors[0].size() - 120);
}

// The scan must follow TOML where depth is not nesting: dots and brackets in
// strings, comments and numbers, and a table that goes exactly to the limit.
TEST(SceneLimitsTest, WhatOnlyLooksDeepReadsAsBefore) {
  const std::string deep_looking =
      "# " + dotted(100) + " = [[[[\n"
      "[view]\n"
      "scale = 2.5 # " + dotted(100) + "\n"
      "[constants]\n"
      "k = \"" + repeated("(", 5) + "1" + repeated(")", 5) + "\" # ]]]]\n"
      "m = '''\n" + dotted(100) + " = 1\n[" + dotted(100) + "]\n'''\n"
      "n = \"\"\"\n\\\"\"\" " + dotted(100) + " = \"\"\"\n"
      "o = 1979-05-27 07:32:00Z\n";
  Scene scene;
  std::vector<std::string> errors;
  load_scene_text(deep_looking + surface_s, "t.toml", {}, scene, errors);
  for (const std::string& e : errors) EXPECT_EQ(e.find("nested too deeply"), std::string::npos) << e;

  // 64 levels are read: the key is unknown, not too deep.
  const std::vector<std::string> at_limit = errors_of("[view]\n" + dotted(63) + " = 1\n");
  ASSERT_EQ(at_limit.size(), 1u);
  EXPECT_EQ(at_limit[0].rfind("t.toml:2:1: unknown key 'a' in [view]", 0), 0u) << at_limit[0];
}

TEST(SceneLimitsTest, TextsAndFormulasTooLongAreRefused) {
  // A text one byte over 16 MB, of blanks that would parse to nothing.
  const std::vector<std::string> text = errors_of(std::string(scene_max_bytes + 1, ' '));
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0], "t.toml: too large for a scene (16777217 bytes; at most 16 MB)");

  // A 60 MB file is refused by its size, unread (it is sparse: nothing to read but zeros).
  surfkit_test::ScratchDir dir;
  const int fd = open("big.toml", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 60 << 20), 0);
  close(fd);
  Scene scene;
  std::vector<std::string> errors;
  EXPECT_FALSE(load_scene_file("big.toml", {}, scene, errors));
  EXPECT_EQ(errors, std::vector<std::string>{"big.toml: too large for a scene (62914560 bytes; at most 16 MB)"});

  // A formula of 64 KB compiles; one byte more is refused where it stands.
  auto formula_of = [](std::size_t bytes) {
    std::string f = "u";
    while (f.size() + 2 <= bytes) f += "+u";
    if (f.size() < bytes) f += " ";
    return f;
  };
  const std::string longest = formula_of(scene_max_formula_bytes);
  ASSERT_EQ(longest.size(), scene_max_formula_bytes);
  const std::string with_x = "[surfaces.s]\ny = \"v\"\nz = \"u\"\nu = [0, 1]\nv = [0, 1]\nx = \"";
  std::vector<std::string> fine;
  EXPECT_TRUE(load_scene_text(with_x + longest + "\"\n", "t.toml", {}, scene, fine)) << fine.at(0);
  const std::vector<std::string> too_long = errors_of(with_x + longest + "u\"\n");
  EXPECT_EQ(too_long, std::vector<std::string>{"t.toml:6:5: surfaces.s.x: formula too long (65537 bytes; at most 65536)"});
}

// A layer's work is bounded as a whole, not only curve by curve: the mesh of
// 20,002 curves of 8 x 10^6 samples each (hours) is refused, as are two
// surfaces shaded at the grid limit; one surface at the grid limit is within.
TEST(SceneLimitsTest, ALayersWorkIsBoundedAsAWhole) {
  const std::string wire = "[[layers]]\nkind = \"wire\"\nsurface = \"s\"\nsteps = [10000, 10000]\nsample_step = 1.25e-7\n";
  const std::vector<std::string> mesh = errors_of(surface_s + wire);
  ASSERT_EQ(mesh.size(), 1u);
  EXPECT_EQ(mesh[0].rfind("t.toml:7:1: layers[0]: too much work for one layer (16001", 0), 0u) << mesh[0];

  const std::string two = "[surfaces.t]\nx = \"u\"\ny = \"v\"\nz = \"0\"\nu = [0, 1]\nv = [0, 1]\n";
  const std::string shaded = "[[layers]]\nkind = \"shaded\"\nsteps = [10000, 10000]\n";
  const std::vector<std::string> both = errors_of(surface_s + two + shaded + "surfaces = [\"s\", \"t\"]\n");
  ASSERT_EQ(both.size(), 1u);
  EXPECT_NE(both[0].find("too much work for one layer (200000000 samples; at most 100000000)"), std::string::npos)
      << both[0];
  Scene scene;
  std::vector<std::string> errors;
  ASSERT_TRUE(load_scene_text(surface_s + shaded + "surface = \"s\"\n", "t.toml", {}, scene, errors)) << errors.at(0);
  const LayerWork work = layer_work(scene, scene.layers.at(0));
  EXPECT_EQ(work.patches, 1e8);
  EXPECT_EQ(work.file_bytes, 38e8);
  EXPECT_GT(work.file_bytes, layer_warning_bytes);
}

// A scene is often someone else's: the files it names stay inside the output
// directory. What the user types (--set, as -o) is the user's own.
TEST(SceneLimitsTest, NamesASceneGivesStayInTheOutputDirectory) {
  const std::string layer = "[[layers]]\nkind = \"shaded\"\nsurface = \"s\"\nfiles = ";
  struct Row {
    std::string text, message;
  };
  const Row rows[] = {
      {layer + "\"/dev/null\"\n",
       "t.toml:10:9: layers[0].files '/dev/null' is an absolute path: a scene writes only inside the output directory"},
      {layer + "\"A\\u0000B\"\n", "t.toml:10:9: layers[0].files holds a NUL character, which no file name can"},
      {"[output]\nimage = \"/tmp/x\"\n",
       "t.toml:8:9: output.image '/tmp/x' is an absolute path: a scene writes only inside the output directory"},
      {"[output]\npng = \"../x.png\"\n",
       "t.toml:8:7: output.png '../x.png' leads out of the output directory through '..'"},
      {"[output]\npng = \"a/b/../../../x.png\"\n",
       "t.toml:8:7: output.png 'a/b/../../../x.png' leads out of the output directory through '..'"},
      {"[output]\npng = \"a/..\"\n", "t.toml:8:7: output.png 'a/..' leads out of the output directory through '..'"},
      {"[output]\npng = \"P\\u0000Q.png\"\n",
       "t.toml:8:7: output.png holds a NUL character, which no file name can"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(errors_of(surface_s + row.text), std::vector<std::string>{row.message});
  }
  Scene scene;
  std::vector<std::string> errors;
  ASSERT_TRUE(load_scene_text(surface_s + "[output]\npng = \"sub/..x..png\"\n", "t.toml", {}, scene, errors));
  EXPECT_EQ(scene.output.png, "sub/..x..png");
  SceneInput typed;
  typed.overrides = {"output.png=/tmp/x.png", "output.image=/tmp/up"};
  ASSERT_TRUE(load_scene_text(surface_s, "t.toml", typed, scene, errors)) << errors.at(0);
  EXPECT_EQ(scene.output.png, "/tmp/x.png");
  typed.overrides = {"output.png=\"P\\u0000Q.png\""};
  EXPECT_EQ(errors_of(surface_s, typed),
            std::vector<std::string>{"--set 'output.png=\"P\\u0000Q.png\"', column 12: output.png holds a NUL "
                                     "character, which no file name can"});
}

// Each constant names the one after it, the last first in the file: resolved
// in one pass of their order of use, with the values of a worked chain.
TEST(SceneLimitsTest, AChainOfConstantsResolvesInItsOrderOfUse) {
  constexpr int n = 300;
  std::string text = "[constants]\nc" + std::to_string(n) + " = 0.5\n";
  for (int i = 0; i < n; ++i) text += "c" + std::to_string(i) + " = \"c" + std::to_string(i + 1) + " + 1\"\n";
  text += "d = \"1e2 + c0\"\n";  // a number's exponent names nothing
  Scene scene;
  std::vector<std::string> errors;
  ASSERT_TRUE(load_scene_text(text + surface_s, "t.toml", {}, scene, errors)) << errors.at(0);
  ASSERT_EQ(scene.constants.size(), std::size_t{n + 2});
  for (const FormulaConstant& c : scene.constants) {
    const Real want = c.name == "d" ? 100 + (n + 0.5) : n - std::stoi(c.name.substr(1)) + 0.5;
    EXPECT_EQ(c.value, want) << c.name;
  }
  // A fault in the chain is reported where it is, and each constant that
  // needs it as an unknown name.
  const std::vector<std::string> broken =
      errors_of("[constants]\na = \"b + 1\"\nb = \"1 +\"\nc = \"a * 2\"\n" + surface_s);
  ASSERT_EQ(broken.size(), 3u);
  const char* const want[] = {"t.toml:2:6: constants.a: unknown variable 'b'", "t.toml:3:",
                              "t.toml:4:6: constants.c: unknown variable 'a'"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(broken[i].rfind(want[i], 0), 0u) << broken[i];
}

}  // namespace
