// Scenes built in C++: the same records, so the same pixels, as the scene file
// that says the same; C++ functions in place of formulas; faults as Status.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <surfkit/surfkit.h>

namespace {

using namespace surfkit;

// Has to agree item by item with built_in_code: the same ranges, steps, colours and order of
// layers. A change made on one side alone breaks the pixel comparisons below.
const std::string sphere_and_plane_text =
    "[view]\ndirection = [3, 1.5, 1.2]\nsteps = [24, 24]\n"
    "[constants]\nr = 3\n"
    "[surfaces.sphere]\nx = \"r*sin(v)*sin(u)\"\ny = \"r*sin(v)*cos(u)\"\nz = \"r*cos(v)\"\n"
    "u = [0, 6.25]\nv = [0, 3.125]\n"
    "[surfaces.plane]\nx = \"u\"\ny = \"v\"\nz = \"1.2\"\nu = [-4, 4]\nv = [-4, 4]\n"
    "[[layers]]\nkind = \"shaded\"\nsurfaces = [\"sphere\", \"plane\"]\n"
    "styles = [{ color = \"#e3b23c\" }, { color = \"#6fae7c\" }]\n"
    "[[layers]]\nkind = \"intersection\"\nsurfaces = [\"sphere\", \"plane\"]\ncolor = 15\n";

// The sphere and the plane as C++ computes them: the formulas' very operations.
Real sphere_x(Real u, Real v) { return Real(3) * real_sin(v) * real_sin(u); }
// The product is grouped from the left, (3 * sin v) * cos u, just as the formula text is written.
// Another grouping may round differently in the last bit, and the tests compare pixels exactly.
Real sphere_y(Real u, Real v) { return Real(3) * real_sin(v) * real_cos(u); }
Real sphere_z(Real, Real v) { return Real(3) * real_cos(v); }
Real plane_x(Real u, Real) { return u; }
Real plane_y(Real, Real v) { return v; }
// The literal is a double converted to Real, so where Real is wider the height is still the double
// nearest to 1.2.
Real plane_z(Real, Real) { return Real(1.2); }

// With functions true the surfaces come from the C++ functions above, otherwise from formula text;
// all the rest is shared. The checks are EXPECT because gtest's ASSERT macros return without a
// value, which a function returning a Scene cannot do.
Scene built_in_code(bool functions) {
  Scene scene;
  scene.view.direction = {3, 1.5, 1.2};
  scene.view.steps_u = scene.view.steps_v = 24;
  // Added before the surfaces because the sphere's formulas name r; the C++ functions carry the 3
  // themselves.
  EXPECT_TRUE(add_constant(scene, "r", 3));
  if (functions) {
    EXPECT_TRUE(add_surface(scene, function_surface("sphere", sphere_x, sphere_y, sphere_z, {0, 6.25}, {0, 3.125})));
    EXPECT_TRUE(add_surface(scene, function_surface("plane", plane_x, plane_y, plane_z, {-4, 4}, {-4, 4})));
  } else {
    EXPECT_TRUE(add_surface(scene, formula_surface("sphere", "r*sin(v)*sin(u)", "r*sin(v)*cos(u)", "r*cos(v)",
                                                   {0, 6.25}, {0, 3.125})));
    EXPECT_TRUE(add_surface(scene, formula_surface("plane", "u", "v", "1.2", {-4, 4}, {-4, 4})));
  }
  // Layers name their surfaces, and an unknown name is refused, so both surfaces must be in the
  // scene by now.
  EXPECT_TRUE(add_shaded(scene, {"sphere", "plane"}, {Style::of("#e3b23c"), Style::of("#6fae7c")}));
  EXPECT_TRUE(add_intersection(scene, "sphere", "plane", 15));
  return scene;
}

Scene from_text() {
  Scene scene;
  std::vector<std::string> errors;
  // errors.at(0) is evaluated only if loading fails, so the empty list of a successful load is not
  // indexed.
  EXPECT_TRUE(load_scene_text(sphere_and_plane_text, "t.toml", {}, scene, errors)) << errors.at(0);
  return scene;
}

TEST(ObjectsTest, AFigureOfASceneBuiltInCodeIsTheSceneFilesFigure) {
  const FigureRenderer renderer(FigureSize{200, 150}, 4, 2);
  RgbImage from_file, from_formulas, from_functions;
  ASSERT_TRUE(renderer.render(from_text(), from_file));
  ASSERT_TRUE(renderer.render(built_in_code(false), from_formulas));
  ASSERT_TRUE(renderer.render(built_in_code(true), from_functions));
  EXPECT_EQ(from_formulas.rgb, from_file.rgb);
  EXPECT_EQ(from_functions.rgb, from_file.rgb);
  // Not a blank picture: the two surfaces' colours are in it.
  std::size_t not_background = 0;
  // Steps one pixel at a time, three bytes each; a pixel counts once if any of its channels
  // differs from 255.
  for (std::size_t i = 0; i < from_file.rgb.size(); i += 3)
    not_background += from_file.rgb[i] != 255 || from_file.rgb[i + 1] != 255 || from_file.rgb[i + 2] != 255;
  // More than a tenth of the pixels: 90000 bytes are 30000 pixels, so over 3000 must be coloured.
  EXPECT_GT(not_background, from_file.rgb.size() / 3 / 10);
}

TEST(ObjectsTest, TheScreenOfASceneBuiltInCodeIsTheSceneFilesScreen) {
  Scene file = from_text();
  Scene formulas = built_in_code(false), functions = built_in_code(true);
  std::vector<std::uint8_t> a, b, c;
  const ScreenRenderer renderer(2);
  ASSERT_TRUE(renderer.render(file, a));
  ASSERT_TRUE(renderer.render(formulas, b));
  ASSERT_TRUE(renderer.render(functions, c));
  ASSERT_EQ(a.size(), 640u * 480u);
  // Three screens of zeros would also be equal, so the first must hold a fair number of non-zero
  // pixels.
  EXPECT_GT(std::count_if(a.begin(), a.end(), [](std::uint8_t p) { return p != 0; }), 2000);
  EXPECT_EQ(b, a);
  EXPECT_EQ(c, a);
}

// The calls in the table run from top to bottom on one scene, before the loop starts. The repeated
// name relies on "s" having been added first, and "t" can be tried several times because each
// attempt is refused.
TEST(ObjectsTest, FaultsAreStatusesAndLeaveTheSceneAsItWas) {
  Scene scene;
  ASSERT_TRUE(add_surface(scene, formula_surface("s", "u", "v", "u*v", {0, 1}, {0, 1})));
  const struct {
    const char* what;
    Status status;
    const char* says;
  } cases[] = {
      {"a formula's fault", add_surface(scene, formula_surface("t", "son(u)", "v", "u", {0, 1}, {0, 1})),
       "unknown function 'son'"},
      {"a name twice", add_surface(scene, formula_surface("s", "u", "v", "u", {0, 1}, {0, 1})), "twice"},
      {"equal ends", add_surface(scene, formula_surface("t", "u", "v", "u", {1, 1}, {0, 1})), "different ends"},
      {"one function missing", add_surface(scene, function_surface("t", plane_x, nullptr, plane_z, {0, 1}, {0, 1})),
       "all three"},
      {"an unknown surface", add_shaded(scene, {"nothing"}), "no surface named 'nothing'"},
      {"an unknown colour", add_shaded(scene, {"s"}, {Style::of("mauvish")}), "mauvish"},
      {"a bad constant name", add_constant(scene, "2x", 1), "'2x'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.status.ok());
    EXPECT_NE(c.status.message().find(c.says), std::string::npos) << c.status.message();
  }
  // Only the first "s" remains, and neither refused add_shaded call left a layer behind.
  EXPECT_EQ(scene.surfaces.size(), 1u);
  EXPECT_TRUE(scene.layers.empty());
}

}  // namespace
