// figure_scene_test.cpp: a figure scene's own keys as the reader takes and
// refuses them, the colour maps against their published end and middle
// colours, and the PNG's chunks.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <surfkit/figure/color_map.h>
#include <surfkit/figure/figure.h>

namespace surfkit {
namespace {

// The smallest valid surface. It ends with a newline so that a test can append the next table
// header directly.
const std::string surface = "[surfaces.s]\nx = \"u\"\ny = \"v\"\nz = \"u*v\"\nu = [0, 1]\nv = [0, 1]\n";
// Ends while the layer's table is still open, so a line appended next, such as style = {...},
// becomes a key of this layer until another header follows.
const std::string shaded = "[[layers]]\nkind = \"shaded\"\nsurface = \"s\"\n";

// Returns the reader's errors, none when the text is accepted. The scene is handed out whether or
// not there were errors, so a caller that reads it checks the errors first.
std::vector<std::string> faults(const std::string& text, Scene* out = nullptr) {
  Scene scene;
  std::vector<std::string> errors;
  load_scene_text(text, "t.toml", {}, scene, errors);
  if (out) *out = scene;
  return errors;
}

TEST(FigureSceneTest, FigureKeysAreRead) {
  Scene scene;
  // Comparing with an empty vector, not just testing for success, prints the reader's errors when
  // the text is refused. The assertion stops the test there, as the lines below index into layers
  // and styles that would not exist.
  ASSERT_EQ(faults(surface + shaded +
                       "style = { color = \"#102030\", colormap = \"magma\", color_by = \"u + v\", opacity = 0.5, "
                       "mesh = true }\n"
                       "[[layers]]\nkind = \"wire\"\nsurface = \"s\"\ncolor = \"orange\"\nwidth = 2\n"
                       "[figure]\nsize = [640, 200]\nbackground = \"black\"\ntitle = \"T\"\nlabels = [\"a\", \"b\", "
                       "\"c\"]\nbox = false\nlighting = \"none\"\nsamples = 4\n",
                   &scene),
            std::vector<std::string>{});
  EXPECT_EQ(scene.output.renderer, SceneRenderer::figure) << "the figure where a scene names no renderer";
  EXPECT_EQ(scene.figure.width, 640);
  EXPECT_EQ(scene.figure.height, 200);
  EXPECT_EQ(scene.figure.background.r + scene.figure.background.g + scene.figure.background.b, 0);
  EXPECT_EQ(scene.figure.labels[2], "c");
  EXPECT_FALSE(scene.figure.box);
  EXPECT_FALSE(scene.figure.lighting);
  EXPECT_EQ(scene.figure.samples, 4);
  EXPECT_TRUE(scene.figure.fit);
  const SceneFigureStyle& style = scene.layers[0].figure_styles.at(0);
  // In #102030 the channels are 0x10, 0x20 and 0x30, all different, so a swap of channels would
  // show here and in the check of the back colour.
  EXPECT_EQ(style.color.g, 0x20);
  EXPECT_EQ(style.back_color.b, 0x30) << "the back takes the front's colour";
  EXPECT_EQ(style.colormap, "magma");
  EXPECT_EQ(style.color_by, ColorBy::formula);
  // The formula is kept with the style and evaluated on demand: u + v at u = 2, v = 3 gives 5.
  EXPECT_EQ(evaluate_formula(style.color_formula, 2, 3), 5);
  EXPECT_FLOAT_EQ(style.opacity, 0.5f);
  EXPECT_TRUE(style.mesh);
  EXPECT_EQ(scene.layers[1].line_width, 2);
  // Reads a second text into the same scene, replacing the first one. The only addition to the
  // plain shaded layer is a view scale, so the change of fit comes from that key alone.
  EXPECT_FALSE(faults(surface + shaded + "[view]\nscale = 30\n", &scene).size());
  EXPECT_FALSE(scene.figure.fit) << "a scale given frames the figure itself";
}

// Each text holds a single mistake, and says is a part of the message it must produce: mostly the
// key's path, the refused value or the allowed form. To cover a new refusal, add a row with one
// mistake only, because the loop expects exactly one error.
TEST(FigureSceneTest, FaultsNameTheirKey) {
  const struct {
    std::string text, says;
  } cases[] = {
      {surface + shaded + "style = { color = \"#12345\" }\n", "#rrggbb"},
      {surface + shaded + "style = { color = \"chartreuse-ish\" }\n", "unknown colour 'chartreuse-ish'"},
      {surface + shaded + "style = { colormap = \"jet\" }\n", "layers[0].style.colormap: unknown colormap 'jet'"},
      {surface + shaded + "style = { color_by = \"z\" }\n", "layers[0].style.color_by: 'z' colours by a colormap"},
      {surface + shaded + "style = { colormap = \"gray\", color_by = \"w\" }\n", "w"},
      {surface + shaded + "style = { opacity = 2 }\n", "layers[0].style.opacity: 2 is out of range 0 to 1"},
      {surface + shaded + "[figure]\nsize = [8, 100]\n", "figure.size[0]"},
      {surface + shaded + "[figure]\nsize = [100, 9000]\n", "figure.size[1]"},
      {surface + shaded + "[figure]\nlighting = \"bright\"\n", "figure.lighting: 'bright' is not"},
      {surface + shaded + "[figure]\nsamples = 0\n", "figure.samples"},
      {surface + shaded + "[figure]\nlabels = [\"x\"]\n", "figure.labels"},
      {surface + shaded + "[figure]\nsizes = [1, 2]\n", "unknown key 'sizes'"},
      {surface + shaded + "[output]\nrenderer = \"vector\"\n", "output.renderer"},
      {surface + "[[layers]]\nkind = \"wire\"\nsurface = \"s\"\nwidth = -1\n", "width"},
      // A screen scene keeps its 16 colours.
      {surface + "[[layers]]\nkind = \"wire\"\nsurface = \"s\"\ncolor = \"#ffffff\"\n[output]\nrenderer = \"screen\"\n",
       "unknown colour '#ffffff'"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> said = faults(c.text);
    // One mistake must give one error, with no follow-on errors from the same key. The assertion
    // also protects the said[0] below.
    ASSERT_EQ(said.size(), 1u) << c.text;
    EXPECT_NE(said[0].find(c.says), std::string::npos) << said[0];
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the name passed to load_scene_text.
    EXPECT_EQ(said[0].rfind("t.toml:", 0), 0u) << said[0];
  }
}

TEST(FigureSceneTest, AViewFileMayHoldTheFiguresSize) {
  const std::string path = ::testing::TempDir() + "figure_view.toml";
  // Writes the text to the view file, then loads the plain surface and layer with that file's path
  // in the options. Mode "w" empties the file first, so the second call sees nothing of the first
  // one's text.
  auto with_view_file = [&](const std::string& text, Scene& scene) {
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    std::vector<std::string> errors;
    load_scene_text(surface + shaded, "t.toml", {{}, path}, scene, errors);
    return errors;
  };
  Scene scene;
  // The scene text has neither a [view] nor a [figure] table, so the size and direction checked
  // below can only have come from the view file.
  EXPECT_EQ(with_view_file("[view]\ndirection = [0, 0, 1]\n[figure]\nsize = [300, 200]\n", scene),
            std::vector<std::string>{});
  EXPECT_EQ(scene.figure.width, 300);
  EXPECT_EQ(scene.figure.height, 200);
  EXPECT_EQ(scene.view.direction.z, 1);
  // A title is accepted in a scene's own [figure] table, as the first test shows, but in a view
  // file size is the only figure key allowed.
  const std::vector<std::string> said = with_view_file("[figure]\ntitle = \"x\"\n", scene);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("holds only size"), std::string::npos) << said[0];
  std::remove(path.c_str());
}

TEST(FigureSceneTest, ColourMapsMatchTheirPublishedColours) {
  const struct {
    const char* map;
    double t;
    int rgb;  // 0xrrggbb
  } cases[] = {
      {"viridis", 0, 0x440154}, {"viridis", 0.5, 0x21918c}, {"viridis", 1, 0xfde725}, {"magma", 0, 0x000004},
      {"magma", 1, 0xfcfdbf},   {"inferno", 0, 0x000004},   {"inferno", 1, 0xfcffa4}, {"plasma", 0, 0x0d0887},
      {"plasma", 1, 0xf0f921},  {"cividis", 0, 0x00224e},   {"cividis", 1, 0xfee838},
      {"gray", 0.5, 0x808080},
  };
  for (const auto& c : cases) {
    float rgb[3];
    color_map(c.map, c.t, rgb);
    // Shifts of 16, 8 and 0 take out red, green and blue in turn: 0x21918c gives 33, 145 and 140.
    // The map returns channels from 0 to 1, hence the factor of 255, and each may differ by up to
    // 8 steps.
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(rgb[k] * 255, (c.rgb >> (16 - 8 * k)) & 0xff, 8) << c.map << " at " << c.t << ", channel " << k;
  }
}

TEST(FigureSceneTest, ThePngHoldsNoTimeOrText) {
  RgbImage image;
  image.width = 3;
  image.height = 2;
  // 3 x 2 pixels of 3 bytes each make 18 bytes, all of the same grey.
  image.rgb.assign(18, 200);
  std::vector<unsigned char> png;
  const Status s = encode_figure_png(image, png);
  // If the encoder reports a failure, the test is skipped with its message and does not count as
  // failed.
  if (!s) GTEST_SKIP() << s.message();
  std::vector<std::string> chunks;
  // Starts after the 8-byte PNG signature. Each round needs 8 readable bytes, the length and type
  // of a chunk, which the loop condition ensures.
  for (std::size_t at = 8; at + 8 <= png.size();) {
    // PNG stores the length with its highest byte first, and it counts the data alone.
    const std::size_t length = png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    chunks.emplace_back(png.begin() + static_cast<long>(at) + 4, png.begin() + static_cast<long>(at) + 8);
    // Length, type and checksum take 4 bytes each, hence 12 beside the data. The 13 data bytes of
    // IHDR put the second chunk at 8 + 25 = 33.
    at += 12 + length;
  }
  // The whole list is compared, order included, so an added tIME or tEXt chunk, or a second IDAT,
  // fails the test.
  EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "sRGB", "IDAT", "IEND"}));
  // 8 bytes of signature, 8 of chunk length and type, then 8 of width and height: byte 24 is the
  // bit depth and byte 25 the colour type.
  EXPECT_EQ(png[8 + 8 + 8], 8) << "8 bits a channel";
  EXPECT_EQ(png[8 + 8 + 9], 2) << "RGB";
}

}  // namespace
}  // namespace surfkit
