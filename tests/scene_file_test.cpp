// scene_file_test.cpp: the scene reader on small texts: what each key becomes
// (numbers as the formula language's Real values, colours, styles, layers),
// the start values of what is left out, overrides by key path and the view
// file, and where its faults are placed.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <surfkit/scene/scene.h>
#include <surfkit/scene/toml_parse.h>
#include "support/fixtures.h"

using namespace surfkit;

namespace {

// Compares the first ten bytes of each object instead of using ==, so 0.0 and -0.0 count as
// different and a result off by its last bit fails. Whatever a Real holds beyond those ten bytes
// is left out and cannot fail a test.
bool same_bits(Real a, Real b) { return std::memcmp(&a, &b, 10) == 0; }

// A scene that loads on its own: one surface, no layers. It opens with a header, so tables placed
// before it keep their line numbers. It ends inside [surfaces.s], so appended text must begin with
// a header or its keys would fall into this surface.
const std::string surface_s =
    "[surfaces.s]\n"
    "x = \"u\"\n"
    "y = \"v\"\n"
    "z = \"u*v\"\n"
    "u = [0, 1]\n"
    "v = [0, 1]\n";

// For texts that must load. It uses EXPECT and not ASSERT because gtest's ASSERT macros need a
// function returning void; after a failure the test therefore goes on with whatever the scene
// holds.
Scene load(const std::string& text, const SceneInput& input = {}) {
  Scene scene;
  std::vector<std::string> errors;
  const bool ok = load_scene_text(text, "t.toml", input, scene, errors);
  // The check for an empty list comes first because errors[0] on an empty vector is undefined, and
  // a failed load might report nothing.
  EXPECT_TRUE(ok) << (errors.empty() ? "" : errors[0]);
  EXPECT_TRUE(errors.empty());
  return scene;
}

// For texts that must be refused. Only the refusal is checked here, so callers check the number of
// messages before indexing, or use at(0), which throws on an empty list.
std::vector<std::string> faults(const std::string& text, const SceneInput& input = {}) {
  Scene scene;
  std::vector<std::string> errors;
  EXPECT_FALSE(load_scene_text(text, "t.toml", input, scene, errors));
  return errors;
}

TEST(SceneFileTest, WhatIsLeftOutKeepsTheToolkitsStartValues) {
  const Scene scene = load(surface_s);
  // A default ViewState is the reference, so these checks follow a change of the start values. The
  // centre below is compared with plain numbers and would have to be changed by hand.
  const ViewState start;
  EXPECT_TRUE(same_bits(scene.view.direction.x, start.view_dir.x));
  EXPECT_TRUE(same_bits(scene.view.direction.y, start.view_dir.y));
  EXPECT_TRUE(same_bits(scene.view.direction.z, start.view_dir.z));
  EXPECT_TRUE(same_bits(scene.view.eye_distance, start.eye_distance));
  EXPECT_TRUE(same_bits(scene.view.plane_distance, start.plane_distance));
  EXPECT_TRUE(same_bits(scene.view.scale, start.scale));
  EXPECT_TRUE(same_bits(scene.view.steps_u, start.steps_u));
  EXPECT_TRUE(same_bits(scene.view.steps_v, start.steps_v));
  EXPECT_TRUE(same_bits(scene.view.sample_step, start.sample_step));
  EXPECT_EQ(scene.view.center_x, 320);
  EXPECT_EQ(scene.view.center_y, 240);
  EXPECT_TRUE(scene.layers.empty());
  EXPECT_EQ(scene.output.image, "");
  EXPECT_EQ(scene.output.png, "");
}

// Every number is its double value held as a Real, and a formula string is
// computed in Real as written: "1/3" is Real(1) / Real(3), not the double third.
TEST(SceneFileTest, NumbersAreIntegersFloatsOrConstantFormulas) {
  // The written text goes unchanged after "scale = ", so a formula row carries its own TOML quotes
  // inside the C++ string.
  struct Row {
    const char* written;
    Real expected;
  };
  // Built from the double literal on purpose: the bits match only if the formula's pi is also the
  // double value widened to a Real, not a more precise pi.
  const Real pi = Real(3.141592653589793);
  const Row rows[] = {
      {"25", Real(25)},
      {"-3.14", Real(-3.14)},
      {"0.1", Real(0.1)},
      {"1e-6", Real(1e-6)},
      {"9007199254740993", Real(9007199254740992.0)},  // 2^53 + 1 has no double: the nearest is 2^53
      {"\"1/3\"", Real(1) / Real(3)},
      {"\"2*pi\"", Real(2) * pi},
      {"\"r^2 + 1\"", Real(2.5) * Real(2.5) + Real(1)},
      {"'-0.0'", -Real(0.0)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.written);
    // The constant r is there for the "r^2 + 1" row: 2.5 * 2.5 + 1 = 7.25. The other rows ignore
    // it.
    const Scene scene = load("[constants]\nr = 2.5\n[view]\nscale = " + std::string(row.written) + "\n" + surface_s);
    // With == the '-0.0' row would also pass for a plain zero; comparing bits shows that the sign
    // survives.
    EXPECT_TRUE(same_bits(scene.view.scale, row.expected)) << double(scene.view.scale);
  }
}

TEST(SceneFileTest, ConstantsMayUseEachOtherInAnyOrder) {
  // The file order is the reverse of the order of use: a = 3 must be known before b = 3 * 2 = 6,
  // and both before c = 6 + 3 = 9.
  const Scene scene = load("[constants]\nc = \"b + a\"\nb = \"a * 2\"\na = 3\n" + surface_s);
  ASSERT_EQ(scene.constants.size(), 3u);
  // Values are looked up by name, so the test does not fix the order in which the scene stores its
  // constants.
  for (const FormulaConstant& c : scene.constants) {
    const Real expected = c.name == "a" ? 3 : c.name == "b" ? 6 : 9;
    EXPECT_EQ(c.value, expected) << c.name;
  }
  // A cycle can never be resolved: both are reported.
  const std::vector<std::string> errors = faults("[constants]\np = \"q\"\nq = \"p\"\n" + surface_s);
  ASSERT_EQ(errors.size(), 2u);
  // rfind(prefix, 0) can match only at position 0, so comparing it with 0 means "starts with". In
  // p = "q" the opening quote is column 5 and the q column 6: the fault is placed at the name
  // inside the string.
  EXPECT_EQ(errors[0].rfind("t.toml:2:6:", 0), 0u) << errors[0];
  EXPECT_EQ(errors[1].rfind("t.toml:3:6:", 0), 0u) << errors[1];
}

// A constant is named as formulas name things, and not as a variable, a
// built-in constant or a function: such a name could never be used.
TEST(SceneFileTest, AConstantsNameMustBeUsableInAFormula) {
  // The last three are quoted because the point is a name TOML accepts as a key but a formula
  // cannot read: a leading digit, a hyphen, and a non-ASCII letter given as its two UTF-8 bytes.
  for (const char* name : {"u", "v", "pi", "e", "sin", "atan2", "log10", "max", "\"2a\"", "\"a-b\"", "\"\xc3\xa9\""}) {
    SCOPED_TRACE(name);
    const std::vector<std::string> errors = faults(std::string("[constants]\n") + name + " = 1\n" + surface_s);
    ASSERT_EQ(errors.size(), 1u);
    // Column 1 is the key, not the value: the name is at fault, whatever it is set to.
    EXPECT_EQ(errors[0].rfind("t.toml:2:1: a constant's name must be", 0), 0u) << errors[0];
  }
  // Near misses that must pass: a leading underscore, a name that merely begins with the refused
  // "sin", and E, which differs from the refused e only in case.
  const Scene scene = load("[constants]\n_k = 1\nsinh2 = 2\nE = 3\n" + surface_s);
  EXPECT_EQ(scene.constants.size(), 3u);
}

TEST(SceneFileTest, SurfacesAreFormulasOfUAndV) {
  const Scene scene =
      load("[constants]\nk = 2\n[surfaces.s]\nx = \"k*cos(u)\"\ny = 1.5\nz = 7\nu = [\"-pi\", 3]\nv = [4, -4]\n");
  ASSERT_EQ(scene.surfaces.size(), 1u);
  const SceneSurface& s = scene.surfaces[0];
  EXPECT_EQ(s.name, "s");
  // Both values are exact in binary, so no rounding enters before the formulas run. The plain
  // numbers given for y and z must act as formulas that ignore u and v.
  const Real u = Real(0.25), v = Real(-2);
  // The expected value goes through real_cos, since another cosine could differ in the last bit
  // and fail the bit comparison.
  EXPECT_TRUE(same_bits(evaluate_formula(s.x, u, v), Real(2) * real_cos(u)));
  EXPECT_TRUE(same_bits(evaluate_formula(s.y, u, v), Real(1.5)));
  EXPECT_TRUE(same_bits(evaluate_formula(s.z, u, v), Real(7)));
  EXPECT_TRUE(same_bits(s.u_min, -Real(3.141592653589793)));
  EXPECT_EQ(s.u_max, 3);
  EXPECT_EQ(s.v_min, 4) << "a range may run high end first";
  EXPECT_EQ(s.v_max, -4);
}

TEST(SceneFileTest, LayersOfEveryKind) {
  // One scene holds all the kinds, so each layer is checked beside others that leave its keys out.
  // Surface s is index 0 and t index 1, and t has the wider ranges, which shows whose values a
  // layer took.
  const Scene scene = load(surface_s + "[surfaces.t]\nx = \"v\"\ny = \"u\"\nz = 0\nu = [-1, 1]\nv = [-2, 2]\n" +
                           "[[layers]]\nkind = \"shaded\"\nsurface = \"s\"\nfiles = \"ONE\"\n"
                           "style = { front_ink = \"yellow\", front_pattern = \"shaded\", back_paper = 9 }\n"
                           "[[layers]]\nkind = \"shaded\"\nsurfaces = [\"t\", \"s\"]\nfiles = \"out/TWO\"\n"
                           "frame = \"lightgray\"\nstyles = [{ back_ink = \"red\" }, {}]\n"
                           "[[layers]]\nkind = \"wire\"\nsurface = \"t\"\ncolor = \"lightmagenta\"\n"
                           "center = [10, 20.5]\nsteps = [3, 4]\nsample_step = 0.25\n"
                           "[[layers]]\nkind = \"intersection\"\nsurfaces = [\"t\", \"s\"]\nv = [0, 0.5]\n"
                           "[[layers]]\nkind = \"axes\"\nlength = -4\nlabel_color = 7\n"
                           "[[layers]]\nkind = \"point\"\nx = 1\nz = \"pi\"\ncolor = 12\nhidden = false\n");
  ASSERT_EQ(scene.layers.size(), 6u);
  const SceneLayer& one = scene.layers[0];
  EXPECT_EQ(one.kind, LayerKind::shaded);
  EXPECT_EQ(one.surfaces, std::vector<int>{0});
  EXPECT_EQ(one.files, "ONE");
  EXPECT_EQ(one.frame_color, -1) << "no frame unless one is named";
  // Left out: black edges and papers, white ink, solid fronts, half-toned
  // backs; the back ink follows the front ink.
  const SurfaceStyle s0 = one.styles[0];
  // Yellow is 14 and is given for the front ink only, so the back ink becomes 14 as well. The
  // number 9 is taken as a colour directly, the pattern "shaded" reads as -1, and 85 is the back
  // pattern when none is given.
  EXPECT_EQ((std::vector<int>{s0.front_edge, s0.back_edge, s0.front_ink, s0.front_paper, s0.back_ink, s0.back_paper,
                              s0.front_pattern, s0.back_pattern}),
            (std::vector<int>{0, 0, 14, 0, 14, 9, -1, 85}));
  const SceneLayer& two = scene.layers[1];
  // Indices follow the layer's own list ["t", "s"], not the order of the surfaces in the file.
  EXPECT_EQ(two.surfaces, (std::vector<int>{1, 0}));
  EXPECT_EQ(two.frame_color, 7);
  EXPECT_EQ(two.styles[0].back_ink, 4);
  // The inks follow in one direction only: naming the back ink red leaves the front ink at white,
  // 15.
  EXPECT_EQ(two.styles[0].front_ink, 15);
  EXPECT_EQ(two.files, "out/TWO");
  const SceneLayer& wire = scene.layers[2];
  EXPECT_EQ(wire.color, 13);
  // The flags record that the layer gave its own value, which the number alone could not tell. The
  // first layer, which gives none of the three, must have them all false.
  EXPECT_TRUE(wire.has_center && wire.has_steps && wire.has_sample_step);
  EXPECT_EQ(wire.center_x, 10);
  EXPECT_EQ(wire.center_y, Real(20.5));
  EXPECT_EQ(wire.steps_u, 3);
  EXPECT_EQ(wire.steps_v, 4);
  EXPECT_EQ(wire.sample_step, Real(0.25));
  EXPECT_FALSE(one.has_center || one.has_steps || one.has_sample_step);
  const SceneLayer& meet = scene.layers[3];
  // A colour left out does not mean the same for each kind: here it is current_color, while the
  // axes layer below gets 15.
  EXPECT_EQ(meet.color, current_color);
  // The first surface listed is t, with u = [-1, 1] and v = [-2, 2]. The layer gives only v, so u
  // stays t's; taking it from s would give 0 here.
  EXPECT_EQ(meet.u_min, -1) << "the rectangle starts as the first surface's";
  EXPECT_EQ(meet.u_max, 1);
  EXPECT_EQ(meet.v_min, 0);
  EXPECT_EQ(meet.v_max, Real(0.5));
  EXPECT_EQ(meet.start.x, 1);
  EXPECT_EQ(meet.start.y, 1);
  EXPECT_EQ(meet.start.z, 1);
  const SceneLayer& axes = scene.layers[4];
  // A negative length is kept with its sign, not refused or made positive.
  EXPECT_EQ(axes.axis_length, -4);
  EXPECT_EQ(axes.color, 15);
  EXPECT_EQ(axes.label_color, 7);
  const SceneLayer& point = scene.layers[5];
  EXPECT_EQ(point.point.x, 1);
  EXPECT_EQ(point.point.y, 0);
  EXPECT_TRUE(same_bits(point.point.z, Real(3.141592653589793)));
  EXPECT_EQ(point.color, 12);
  EXPECT_FALSE(point.hidden);
  EXPECT_TRUE(wire.hidden && meet.hidden) << "hidden where covered unless told otherwise";
}

TEST(SceneFileTest, OverridesReplaceValuesByKeyPath) {
  const std::string text = "[constants]\nr = 1\n[view]\nscale = 5\ncamera = \"classic\"\n" + surface_s +
                           "[[layers]]\nkind = \"wire\"\nsurface = \"s\"\ncolor = \"red\"\n"
                           "[[layers]]\nkind = \"point\"\n";
  SceneInput input;
  // A value may be proper TOML, such as the list or the quoted "r", or bare text, such as blue or
  // PIC, which is then taken as a string. Layers are addressed by index, counted from 0.
  input.overrides = {"view.direction=[1, 0, 0]",  // a key the file leaves out
                     "constants.r=2",  "surfaces.s.z=u*v*r",  // a bare formula is a string
                     "layers.0.color=blue", "layers.1.x=\"r\"", "output.image=PIC"};
  const Scene scene = load(text, input);
  EXPECT_EQ(scene.view.direction.x, 1);
  EXPECT_EQ(scene.view.direction.y, 0);
  EXPECT_EQ(scene.view.scale, 5);
  EXPECT_EQ(scene.view.camera, CameraKind::classic) << "a new direction keeps the scene's camera";
  // 3 * 4 * 2 = 24. With the file's r = 1 it would be 12, so overrides have to be in place before
  // the constants and formulas are worked out.
  EXPECT_EQ(evaluate_formula(scene.surfaces[0].z, 3, 4), 24) << "the new constant is used";
  EXPECT_EQ(scene.layers[0].color, 1);
  EXPECT_EQ(scene.layers[1].point.x, 2);
  EXPECT_EQ(scene.output.image, "PIC");
}

TEST(SceneFileTest, AFaultInAnOverrideIsPlacedInItsText) {
  // An empty starts matches any message, so those rows check only the words in says.
  struct Row {
    std::string override_text, starts, says;
  };
  // Columns count from the start of the override's own text: "view.scale" takes 10 characters and
  // the equals sign is 11, so the value begins at 12. In 2*son(1) the unknown name is two
  // characters further, at 14.
  const Row rows[] = {
      {"view.scale=[1]", "--set 'view.scale=[1]', column 12:", "view.scale"},
      {"view.scale=2*son(1)", "--set 'view.scale=2*son(1)', column 14:", "son"},
      {"layers.3.color=1", "", "no element 3"},
      {"view.scale", "--set 'view.scale'", "KEY=VALUE"},
      {"view.steps.u=3", "", "steps"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.override_text);
    SceneInput input;
    input.overrides = {row.override_text};
    const std::vector<std::string> errors = faults(surface_s + "[[layers]]\nkind = \"point\"\n", input);
    // Only the first message is examined; how many follow is left open.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].rfind(row.starts, 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(row.says), std::string::npos) << errors[0];
  }
}

TEST(SceneFileTest, TheViewFilesViewIsLaidOverTheScenesBeforeTheOverrides) {
  surfkit_test::ScratchDir dir;
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before the scene is loaded.
  std::ofstream("v.toml") << "[view]\ndirection = [0, 1, 0]\nscale = 9\n";
  SceneInput input;
  input.view_file = "v.toml";
  input.overrides = {"view.scale=11"};
  const Scene scene = load("[view]\nscale = 5\neye_distance = 500\n" + surface_s, input);
  EXPECT_EQ(scene.view.direction.y, 1);
  // Scale is set three times, 5 in the scene, 9 in the view file and 11 in the override, so the
  // result shows which one is applied last.
  EXPECT_EQ(scene.view.scale, 11);
  EXPECT_EQ(scene.view.eye_distance, 500) << "what the view file leaves out stays";

  // A view file may hold nothing but a view: the table on its third line is refused, and the
  // message names the view file, not the scene. The override from above is still in the input but
  // is valid, so it adds no fault.
  std::ofstream("w.toml") << "[view]\nscale = 9\n[surfaces.x]\n";
  input.view_file = "w.toml";
  const std::vector<std::string> errors = faults(surface_s, input);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("w.toml:3:", 0), 0u) << errors[0];
}

// A formula fault points at its character where the string is written as it
// reads (one line, no escapes), else at the string itself.
TEST(SceneFileTest, AFormulasFaultIsPlacedAtItsCharacter) {
  struct Row {
    std::string written, starts;
  };
  // In x = "u + son(v)" the quote is column 5 and the s of son column 10; triple quotes push it to
  // 12. With an escape or a line break inside, characters no longer map simply to columns, so the
  // fault falls back to column 5, where the string opens.
  const Row rows[] = {
      {"\"u + son(v)\"", "t.toml:2:10:"},
      {"'u + son(v)'", "t.toml:2:10:"},
      {"\"\"\"u + son(v)\"\"\"", "t.toml:2:12:"},
      {"\"u\\t+ son(v)\"", "t.toml:2:5:"},
      {"\"\"\"\nu + son(v)\"\"\"", "t.toml:2:5:"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.written);
    const std::vector<std::string> errors =
        faults("[surfaces.s]\nx = " + row.written + "\ny = \"v\"\nz = 0\nu = [0, 1]\nv = [0, 1]\n");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(row.starts, 0), 0u) << errors[0];
  }
}

// A message quoting text with line breaks or other control characters shows
// them escaped, so it stays one line.
TEST(SceneFileTest, AMessageQuotingControlCharactersIsOneLine) {
  // The key is spelled with TOML escapes, which the parser turns into real control characters;
  // shown is how the message must write them back. Newline and tab keep their short forms, others
  // become \x and two lower-case hex digits.
  struct Row {
    std::string key, shown;
  };
  const Row rows[] = {{"a\\nb", "a\\nb"}, {"a\\tb", "a\\tb"}, {"a\\u0001b", "a\\x01b"}, {"a\\u007Fb", "a\\x7fb"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    const std::vector<std::string> errors = faults("[view]\n\"" + row.key + "\" = 1\n");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("t.toml:2:1:", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("'" + row.shown + "'"), std::string::npos) << errors[0];
    // The cast matters where char is signed: a byte of a non-ASCII character would be negative and
    // wrongly count as a control character.
    for (const char c : errors[0]) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) << errors[0];
  }
  surfkit_test::ScratchDir dir;
  Scene scene;
  std::vector<std::string> errors;
  EXPECT_FALSE(load_scene_file("no\nsuch.toml", {}, scene, errors));
  // The system's text for ENOENT is asked for, not written out, because its wording depends on the
  // platform.
  EXPECT_EQ(errors, std::vector<std::string>{"no\\nsuch.toml: cannot read: " + std::string(std::strerror(ENOENT))});
}

// toml++ 3.3's whitespace test is undefined for some non-ASCII characters; the
// reader parses around it. Each character must read as toml++ reads U+049A,
// an ordinary one: kept in strings and keys, placed and quoted in faults.
std::string utf8(char32_t c) {
  std::string out;
  // There is no one-byte form, so c must be at least 0x80. Each branch writes all bytes but the
  // last, which the return adds. For U+049A, 0x49A >> 6 is 0x12, giving D2, and the low six bits
  // are 0x1A, giving 9A.
  if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  } else {
    // For U+F00A1 this branch gives F3 B0 82, and the return adds A1.
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  return out + static_cast<char>(0x80 | (c & 0x3F));
}

std::string escaped(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "\\u%04X", static_cast<unsigned>(c));
  return text;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains the searched text
  // is not replaced again. The searched text must not be empty, since an empty one is found
  // everywhere and the loop would not end.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// What the reader makes of text with '@' replaced by c: the strings it kept,
// or its messages.
std::string reading(const std::string& text, char32_t c, const std::string& override_text = "") {
  Scene scene;
  std::vector<std::string> errors;
  SceneInput input;
  // The same character goes into the override, so one call can test both ways in.
  if (!override_text.empty()) input.overrides = {replaced(override_text, "@", utf8(c))};
  if (!load_scene_text(replaced(text, "@", utf8(c)), "t.toml", input, scene, errors)) {
    std::string all;
    for (const std::string& e : errors) all += e + "\n";
    return all;
  }
  // at() throws if a surface or layer is missing, so a text meant to be refused but accepted fails
  // here instead of reading past the end.
  return scene.surfaces.at(0).name + "|" + scene.layers.at(0).files + "|" + scene.output.png;
}

TEST(SceneFileTest, CharactersToml3MisjudgesReadAsAnyOther) {
  // The character stands in a comment, a quoted key, a basic and a literal string, and a
  // multi-line string. There the backslash at the line's end drops all whitespace up to the next
  // text, so a character misread as whitespace would vanish from the name.
  const std::string scene =
      "# @\n[surfaces.\"s@\"]\nx = \"u\"\ny = \"v\"\nz = \"u*v\"\nu = [0, 1]\nv = [0, 1]\n"
      "[[layers]]\nkind = \"shaded\"\nsurface = \"s@\"\nfiles = 'F@'\n[output]\npng = \"\"\"a \\\n  @.png\"\"\"\n";
  // Texts meant to be refused, with the character in a bare key, after a value, as a value, after
  // a lone carriage return, and in strings and quoted keys.
  const std::string rows[] = {
      "k@ = 1\n",
      "[view]\nscale = 2 @\n",
      "[view]\nscale = @\n",
      "[view]\nscale = 2\r@\n",
      "[view]\n\"k@\" = 1\n",
      "[[layers]]\nkind = \"@\"\n",
      "[surfaces.'s@']\nx = 1\n",
  };
  const char32_t ordinary = 0x49A;
  // Each faulty range's ends and middle, and the ordinary letters next to them.
  const char32_t characters[] = {0xA1,   0x300,  0x499,  0x2C5D, 0x2C5E, 0x2FFF, 0x3001,
                                 0x3057, 0x3058, 0xFB25, 0xFB26, 0xFD00, 0xFEFE};
  for (const char32_t c : characters) {
    SCOPED_TRACE(escaped(c));
    const std::string as_ordinary = reading(scene, ordinary);
    EXPECT_EQ(as_ordinary, "s" + utf8(ordinary) + "|F" + utf8(ordinary) + "|a " + utf8(ordinary) + ".png");
    EXPECT_EQ(reading(scene, c), replaced(as_ordinary, utf8(ordinary), utf8(c)));
    // Bare in an override, the character must become the whole string, not be trimmed away or
    // refused.
    EXPECT_EQ(reading(scene, c, "output.png=@"), "s" + utf8(c) + "|F" + utf8(c) + "|" + utf8(c));
    for (const std::string& row : rows) {
      SCOPED_TRACE(row);
      const std::string expected =
          replaced(replaced(reading(row, ordinary), utf8(ordinary), utf8(c)), escaped(ordinary), escaped(c));
      EXPECT_EQ(reading(row, c), expected);
    }
  }
  // Comparing two readings would not notice if both were placed wrongly, so two positions are
  // fixed: the character after k in a bare key, and the start of a quoted key.
  EXPECT_EQ(reading(rows[0], 0xA1).rfind("t.toml:1:2:", 0), 0u) << reading(rows[0], 0xA1);
  EXPECT_EQ(reading(rows[4], 0xFEFE).rfind("t.toml:2:1:", 0), 0u) << reading(rows[4], 0xFEFE);

  // The whitespace toml++ knows between them is still whitespace to it.
  for (const char32_t c : {char32_t(0xA0), char32_t(0x3000), char32_t(0xFEFF)}) {
    SCOPED_TRACE(escaped(c));
    // In "scale = 2 @" the 2 is column 9 and the character column 11, where toml++ itself must
    // still complain.
    EXPECT_EQ(reading(rows[1], c).rfind("t.toml:2:11: ", 0), 0u) << reading(rows[1], c);
    EXPECT_NE(reading(rows[1], c).find("expected space or tab, saw '" + escaped(c) + "'"), std::string::npos)
        << reading(rows[1], c);
  }
}

// The reader stands U+F0000 + c for such a character c while parsing, so a text
// holding one, or its \U escape, is refused where it stands.
TEST(SceneFileTest, TheReadersStandInCharactersAreRefused) {
  // Without the shield no characters are reserved, and these texts would load.
  if (!toml_text_shielded()) GTEST_SKIP() << "this toml++ needs no stand-ins";
  const std::string text = "[output]\npng = \"x@\"\n";
  for (const std::string& written : {utf8(0xF00A1), std::string("\\U000F00A1"), std::string("\\U000ffefe")}) {
    SCOPED_TRACE(written);
    Scene scene;
    std::vector<std::string> errors;
    EXPECT_FALSE(load_scene_text("\n" + replaced(text, "@", written), "t.toml", {}, scene, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("t.toml:3:9: the character U+F", 0), 0u) << errors[0];
  }
  SceneInput input;
  input.overrides = {"output.png=" + utf8(0xF3057)};
  EXPECT_EQ(faults(surface_s, input).at(0).rfind("--set 'output.png=", 0), 0u);
  // Plane 15 beyond them is read as it is.
  for (const std::string& written : {utf8(0xF3000), utf8(0xF00A0), std::string("\\U000F3000")}) {
    const Scene scene = load(surface_s + replaced(text, "@", written));
    // The escaped spelling comes back as the character it names, so it is compared with the
    // encoded character and not with the text as written.
    EXPECT_EQ(scene.output.png, written[0] == '\\' ? "x" + utf8(0xF3000) : "x" + written);
  }
}

// Steps that could not advance a parameter, or would sample for hours, are
// refused before anything is drawn.
TEST(SceneFileTest, SteppingThatCannotEndIsRefused) {
  const std::string huge = "[surfaces.s]\nx = \"u\"\ny = \"v\"\nz = 0\nu = [1e30, 2e30]\nv = [0, 1]\n";
  // A step of 1e-12 over a range of length 1 means 10^12 samples for a curve. In the last row the
  // ends are neighbouring doubles about 2.2e-16 apart, and a ten-thousandth of that, 2.2e-20, is
  // too small to move a value near 1.
  const std::string rows[] = {
      huge + "[[layers]]\nkind = \"wire\"\nsurface = \"s\"\n",             // 0.02 lost against 1e30
      surface_s + "[[layers]]\nkind = \"wire\"\nsurface = \"s\"\nsample_step = 1e-12\n",
      surface_s + "[[layers]]\nkind = \"intersection\"\nsurfaces = [\"s\", \"s\"]\nsample_step = 1e-12\n",
      "[surfaces.s]\nx = \"u\"\ny = \"v\"\nz = 0\nu = [1, 1.0000000000000002]\nv = [0, 1]\n"
      "[[layers]]\nkind = \"shaded\"\nsurface = \"s\"\nfiles = \"F\"\nsteps = [10000, 1]\n",
  };
  for (const std::string& text : rows) {
    const std::vector<std::string> errors = faults(text);
    ASSERT_EQ(errors.size(), 1u) << text;
    EXPECT_NE(errors[0].find("layers[0]"), std::string::npos) << errors[0];
  }
  // The same layers over ordinary ranges are fine.
  load(surface_s + "[[layers]]\nkind = \"wire\"\nsurface = \"s\"\nsample_step = 1e-6\n");
}

}  // namespace

TEST(SceneFileTest, GreyAndGrayNameTheSameColours) {
  // Both spellings must give the same number, so a scene may use either.
  const struct {
    const char* name;
    Word colour;
  } cases[] = {{"lightgray", 7}, {"lightgrey", 7}, {"darkgray", 8}, {"darkgrey", 8}};
  for (const auto& c : cases) {
    const Scene scene = load(surface_s + "[[layers]]\nkind = \"wire\"\nsurface = \"s\"\ncolor = \"" + c.name + "\"\n");
    ASSERT_EQ(scene.layers.size(), 1u) << c.name;
    EXPECT_EQ(scene.layers[0].color, c.colour) << c.name;
  }
  // A name must match as a whole: beginning with "grey" is not enough, and the message quotes the
  // name as it was written.
  EXPECT_NE(faults(surface_s + "[[layers]]\nkind = \"wire\"\nsurface = \"s\"\ncolor = \"greyish\"\n").at(0).find(
                "unknown colour 'greyish'"),
            std::string::npos);
}
