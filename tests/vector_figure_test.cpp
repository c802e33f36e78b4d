// SVG and PDF figures: rasterised by librsvg (rsvg-convert) and poppler
// (pdftoppm) and compared with the raster figure of the same scene, unlit so
// that every surface is one colour; hidden curves left out of the file; the
// same bytes on every run.
#include <surfkit/vector/vector_figure.h>

#include <gtest/gtest.h>
#if SURFKIT_TEST_DECODE_PNG
#include <png.h>
#endif

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <surfkit/figure/figure.h>
#include <surfkit/scene/scene.h>
#include <surfkit/vector/vector_local.h>
#include "support/fixtures.h"

namespace {

using surfkit::FigureModel;
using surfkit::VectorFormat;

bool have_tool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

surfkit::Scene scene_of(const std::string& text) {
  surfkit::Scene scene;
  std::vector<std::string> errors;
  const bool loaded = surfkit::load_scene_text(text, "test.toml", {}, scene, errors);
  EXPECT_TRUE(loaded) << (errors.empty() ? "" : errors.front());
  return scene;
}

// An RGB PNG file into image; false when it cannot be read.
bool read_png(const std::string& path, surfkit::RgbImage& image) {
#if !SURFKIT_TEST_DECODE_PNG
  (void)path, (void)image;
  return false;
#else
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.assign(PNG_IMAGE_SIZE(png), 0);
  const bool read = png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) != 0;
  png_image_free(&png);
  return read;
#endif
}

// The file rasterised at the figure's size by the viewer a reader would use.
bool rasterise(const std::vector<unsigned char>& file, VectorFormat format, int width, int height,
               surfkit::RgbImage& out) {
  const std::string in = format == VectorFormat::svg ? "fig.svg" : "fig.pdf";
  surfkit_test::write_file(in, file);
  const std::string command =
      format == VectorFormat::svg
          ? "rsvg-convert -w " + std::to_string(width) + " -h " + std::to_string(height) + " fig.svg -o fig.png"
          : "pdftoppm -png -singlefile -scale-to-x " + std::to_string(width) + " -scale-to-y " +
                std::to_string(height) + " fig.pdf fig";
  if (std::system(command.c_str()) != 0) return false;
  return read_png("fig.png", out);
}

// The index of the colour of palette nearest to each pixel.
std::vector<int> classes(const surfkit::RgbImage& image, const std::vector<std::array<int, 3>>& palette) {
  std::vector<int> out(static_cast<std::size_t>(image.width) * image.height);
  for (std::size_t i = 0; i < out.size(); ++i) {
    int best = 0;
    long best_d = -1;
    for (std::size_t k = 0; k < palette.size(); ++k) {
      long d = 0;
      for (int c = 0; c < 3; ++c) {
        const long e = image.rgb[i * 3 + c] - palette[k][c];
        d += e * e;
      }
      if (best_d < 0 || d < best_d) best = static_cast<int>(k), best_d = d;
    }
    out[i] = best;
  }
  return out;
}

struct Agreement {
  long interior = 0;  // reference pixels whose eight neighbours are of their class
  long agreeing = 0;  // of those, where the file's picture has the same class
};

Agreement agree(const std::vector<int>& want, const std::vector<int>& got, int width, int height) {
  Agreement a;
  for (int y = 1; y + 1 < height; ++y)
    for (int x = 1; x + 1 < width; ++x) {
      const int c = want[static_cast<std::size_t>(y) * width + x];
      bool interior = true;
      for (int dy = -1; dy <= 1 && interior; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (want[static_cast<std::size_t>(y + dy) * width + x + dx] != c) interior = false;
      if (!interior) continue;
      ++a.interior;
      a.agreeing += got[static_cast<std::size_t>(y) * width + x] == c;
    }
  return a;
}

const char* const crossing_planes = R"(
[view]
direction = [1, -2, 0.8]
steps = [1, 1]
[figure]
size = [320, 240]
lighting = "none"
box = false
[surfaces.a]
x = "u"
y = "v"
z = "u / 2"
u = [-2, 2]
v = [-2, 2]
[surfaces.b]
x = "u"
y = "v"
z = "-u / 2 + v / 4"
u = [-2, 2]
v = [-2, 2]
[[layers]]
kind = "shaded"
surfaces = ["a", "b"]
styles = [{ color = "#d03030" }, { color = "#3050d0" }]
)";

// Three planks along a triangle's sides seen from above, each rising from its
// end to its start, so each lies over the one before it.
const char* const cyclic_planks = R"(
[view]
direction = [0, 0, 1]
steps = [1, 1]
[figure]
size = [320, 240]
lighting = "none"
box = false
[surfaces.p0]
x = "-3 + 6 * u"
y = "-2 + v"
z = "2 - 2 * u"
u = [-0.15, 1.15]
v = [-0.5, 0.5]
[surfaces.p1]
x = "3 - 3 * u + v * 0.857"
y = "-2 + 5 * u + v * 0.514"
z = "2 - 2 * u"
u = [-0.15, 1.15]
v = [-0.5, 0.5]
[surfaces.p2]
x = "-3 * u - v * 0.857"
y = "3 - 5 * u + v * 0.514"
z = "2 - 2 * u"
u = [-0.15, 1.15]
v = [-0.5, 0.5]
[[layers]]
kind = "shaded"
surface = "p0"
style = { color = "#d03030" }
[[layers]]
kind = "shaded"
surface = "p1"
style = { color = "#30a040" }
[[layers]]
kind = "shaded"
surface = "p2"
style = { color = "#3050d0" }
)";

struct CompareCase {
  const char* name;
  const char* scene;
  std::vector<std::array<int, 3>> palette;  // background first
  double least_share;                        // of interior pixels agreeing
};

class VectorFigureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!surfkit::vector_figures_available()) GTEST_SKIP() << "no cairo in this build";
  }
  surfkit_test::ScratchDir dir;
};

TEST_F(VectorFigureTest, RasterisedFilesAgreeWithTheRasterFigure) {
  if (!have_tool("rsvg-convert") || !have_tool("pdftoppm")) GTEST_SKIP() << "no rsvg-convert or pdftoppm";
  if (!SURFKIT_TEST_DECODE_PNG) GTEST_SKIP() << "no libpng to read the rasterised files";
  const CompareCase cases[] = {
      {"crossing_planes", crossing_planes, {{255, 255, 255}, {0xd0, 0x30, 0x30}, {0x30, 0x50, 0xd0}}, 0.995},
      // Every pixel class right away from edges: a wrong cycle would paint a whole end.
      {"cyclic_planks", cyclic_planks,
       {{255, 255, 255}, {0xd0, 0x30, 0x30}, {0x30, 0xa0, 0x40}, {0x30, 0x50, 0xd0}}, 1.0},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(c.name);
    const surfkit::Scene scene = scene_of(c.scene);
    surfkit::RgbImage raster;
    ASSERT_TRUE(surfkit::render_figure(scene, {}, raster).ok());
    const std::vector<int> want = classes(raster, c.palette);
    for (VectorFormat format : {VectorFormat::svg, VectorFormat::pdf}) {
      SCOPED_TRACE(format == VectorFormat::svg ? "svg" : "pdf");
      std::vector<unsigned char> file;
      ASSERT_TRUE(surfkit::render_vector_figure(scene, {}, format, file).ok());
      surfkit::RgbImage drawn;
      ASSERT_TRUE(rasterise(file, format, raster.width, raster.height, drawn));
      ASSERT_EQ(raster.width, drawn.width);
      ASSERT_EQ(raster.height, drawn.height);
      const Agreement a = agree(want, classes(drawn, c.palette), raster.width, raster.height);
      EXPECT_GT(a.interior, raster.width * raster.height / 2);
      EXPECT_GE(a.agreeing, static_cast<long>(c.least_share * a.interior)) << a.agreeing << " of " << a.interior;
    }
  }
}

// A plane of 40 x 3 patches seen from above, each column of patches a grey
// of its own, dark, on white: where neighbours of two greys meet, a seam
// would let the white through. The halves of the patches are slivers, whose
// sharp tips must not pull their moved edges back.
const char* const grey_columns = R"(
[view]
direction = [0, 0, 1]
steps = [40, 3]
[figure]
size = [320, 240]
lighting = "none"
box = false
vector_detail = 4
[surfaces.plane]
x = "u"
y = "v"
z = "0"
u = [0, 1]
v = [0, 1]
[[layers]]
kind = "shaded"
surface = "plane"
style = { colormap = "gray", color_by = "u", color_range = [0, 3] }
)";

TEST_F(VectorFigureTest, NoSeamsBetweenNeighbours) {
  if (!have_tool("rsvg-convert") || !have_tool("pdftoppm")) GTEST_SKIP() << "no rsvg-convert or pdftoppm";
  if (!SURFKIT_TEST_DECODE_PNG) GTEST_SKIP() << "no libpng to read the rasterised files";
  const surfkit::Scene scene = scene_of(grey_columns);
  surfkit::RgbImage raster;
  ASSERT_TRUE(surfkit::render_figure(scene, {}, raster).ok());
  const int w = raster.width, h = raster.height;
  auto at = [w](const surfkit::RgbImage& image, int x, int y) {
    return static_cast<int>(image.rgb[(static_cast<std::size_t>(y) * w + x) * 3]);
  };
  for (VectorFormat format : {VectorFormat::svg, VectorFormat::pdf}) {
    SCOPED_TRACE(format == VectorFormat::svg ? "svg" : "pdf");
    std::vector<unsigned char> file;
    ASSERT_TRUE(surfkit::render_vector_figure(scene, {}, format, file).ok());
    surfkit::RgbImage drawn;
    ASSERT_TRUE(rasterise(file, format, w, h, drawn));
    long checked = 0, seams = 0;
    for (int y = 3; y + 3 < h; ++y)
      for (int x = 3; x + 3 < w; ++x) {
        bool inside = true;  // the plane all round in the raster figure
        for (int dy = -3; dy <= 3 && inside; ++dy)
          for (int dx = -3; dx <= 3; ++dx)
            if (at(raster, x + dx, y + dy) > 160) inside = false;
        if (!inside) continue;
        ++checked;
        // Lighter than both neighbours across it by more than 2 levels: white let through.
        const int p = at(drawn, x, y);
        seams += p > std::max(at(drawn, x - 1, y), at(drawn, x + 1, y)) + 2 ||
                 p > std::max(at(drawn, x, y - 1), at(drawn, x, y + 1)) + 2;
      }
    EXPECT_GT(checked, w * h / 3);
    EXPECT_EQ(0, seams) << "of " << checked;
  }
}

// A model by hand: a wall of two triangles at depth 5 over x, y in [20, 80]
// of a 100 x 100 picture, and a magenta line at depth 9 at y = 50.
FigureModel wall_and_line(double line_from_x, double line_to_x) {
  FigureModel m;
  m.width = m.height = 100;
  m.annotations.box = false;
  m.annotations.bounds = {0, 1, 0, 1, 0, 1};
  auto vertex = [](double x, double y, double depth) {
    surfkit::FigureVertex v;
    v.x = x, v.y = y, v.depth = depth;
    v.rgb[0] = 0.5f, v.rgb[1] = 0.5f, v.rgb[2] = 0.5f;
    return v;
  };
  surfkit::FigureTriangle a, b;
  a.v[0] = vertex(20, 20, 5), a.v[1] = vertex(80, 20, 5), a.v[2] = vertex(80, 80, 5);
  b.v[0] = vertex(20, 20, 5), b.v[1] = vertex(80, 80, 5), b.v[2] = vertex(20, 80, 5);
  m.triangles = {a, b};
  surfkit::FigureLine line;
  for (int i = 0; i <= 10; ++i) line.points.push_back(vertex(line_from_x + (line_to_x - line_from_x) * i / 10, 50, 9));
  line.rgb[0] = 1, line.rgb[1] = 0, line.rgb[2] = 1;
  line.hidden = true;
  m.lines = {line};
  return m;
}

bool contains(const std::vector<unsigned char>& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

TEST_F(VectorFigureTest, CurveBehindAWallIsNotInTheFile) {
  struct Case {
    const char* name;
    double from_x, to_x;
    int pieces;
  };
  const Case cases[] = {
      {"wholly_behind", 30, 70, 0},
      {"out_on_both_sides", 0, 100, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> svg;
    surfkit::VectorCounts counts;
    ASSERT_TRUE(surfkit::write_vector_figure(wall_and_line(c.from_x, c.to_x), VectorFormat::svg, 1, svg, &counts).ok());
    EXPECT_EQ(c.pieces, counts.line_pieces);
    EXPECT_EQ(c.pieces > 0, contains(svg, "rgb(100%,0%,100%)"));
  }
}

TEST_F(VectorFigureTest, TwoRunsGiveTheSameBytes) {
  // In one process, where cairo's surface counter has moved on, and with text.
  surfkit::Scene scene = scene_of(crossing_planes);
  scene.figure.box = true;
  scene.figure.title = "Two planes";
  for (VectorFormat format : {VectorFormat::svg, VectorFormat::pdf}) {
    std::vector<unsigned char> first, second;
    ASSERT_TRUE(surfkit::render_vector_figure(scene, {}, format, first).ok());
    ASSERT_TRUE(surfkit::render_vector_figure(scene, {}, format, second).ok());
    EXPECT_EQ(first, second);
    EXPECT_FALSE(contains(first, "cairo"));  // no producer name or version
  }
}

TEST_F(VectorFigureTest, PdfTextIsSearchable) {
  if (!have_tool("pdftotext")) GTEST_SKIP() << "no pdftotext";
  surfkit::Scene scene = scene_of(crossing_planes);
  scene.figure.box = true;
  scene.figure.title = "Two planes";
  std::vector<unsigned char> pdf;
  ASSERT_TRUE(surfkit::render_vector_figure(scene, {}, VectorFormat::pdf, pdf).ok());
  surfkit_test::write_file("fig.pdf", pdf);
  ASSERT_EQ(0, std::system("pdftotext fig.pdf fig.txt"));
  const std::vector<unsigned char> text = surfkit_test::read_file("fig.txt");
  EXPECT_TRUE(contains(text, "Two planes"));
}

TEST(VectorSeamTest, SharedEdgesReachUnderTheLaterPolygon) {
  // Two squares side by side sharing x = 10, the first drawn first; and a third
  // alone: only the shared edge of the first moves, out to the right.
  std::vector<surfkit::DepthPolygon> polygons = {
      {{{0, 0, 1}, {0, 10, 1}, {10, 10, 1}, {10, 0, 1}}, 0, {}},
      {{{10, 0, 1}, {10, 10, 1}, {20, 10, 1}, {20, 0, 1}}, 0, {}},
      {{{30, 0, 1}, {30, 10, 1}, {40, 10, 1}, {40, 0, 1}}, 0, {}},
  };
  surfkit::order_back_to_front(polygons, nullptr);  // the same set, counter-clockwise, in some order
  const std::vector<surfkit::DepthPolygon> before = polygons;
  surfkit::overdraw_shared_edges(polygons, 0.25);
  auto left_of = [](const surfkit::DepthPolygon& p) {
    double x = p.points[0].x;
    for (const auto& q : p.points) x = std::min(x, q.x);
    return x;
  };
  int first_of_pair = -1;  // the one of the two neighbours drawn first
  for (int i = 0; i < 3 && first_of_pair < 0; ++i)
    if (left_of(before[i]) < 30) first_of_pair = i;
  const double toward = left_of(before[first_of_pair]) == 0 ? 0.25 : -0.25;
  for (int i = 0; i < 3; ++i)
    for (std::size_t k = 0; k < polygons[i].points.size(); ++k) {
      const bool on_shared_edge = before[i].points[k].x == 10;
      EXPECT_DOUBLE_EQ(on_shared_edge && i == first_of_pair ? toward : 0.0,
                       polygons[i].points[k].x - before[i].points[k].x) << i << " " << k;
      EXPECT_DOUBLE_EQ(before[i].points[k].y, polygons[i].points[k].y);
    }
}

}  // namespace
