// library_loading_test.cpp: cairo, FreeType, giflib and libwebp are mapped
// only once a figure or an animation needs them, not at the start of every
// program (this one links the library as the command does).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <surfkit/figure/figure.h>
#include <surfkit/vector/vector_figure.h>

namespace {

bool mapped(const std::string& library) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(library) != std::string::npos) return true;
  return false;
}

TEST(LibraryLoadingTest, MappedOnlyWhenNeeded) {
  for (const char* library : {"libcairo.so", "libfreetype.so", "libgif.so", "libwebp.so", "libwebpmux.so"})
    EXPECT_FALSE(mapped(library)) << library;
  if (!surfkit::vector_figures_available()) GTEST_SKIP() << "this build has no cairo";
  surfkit::FigureModel model;
  model.width = 8;
  model.height = 8;
  std::vector<unsigned char> bytes;
  ASSERT_TRUE(surfkit::write_vector_figure(model, surfkit::VectorFormat::svg, 1.0, bytes, nullptr));
  EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("<svg"), std::string::npos);
  EXPECT_TRUE(mapped("libcairo.so"));
}

}  // namespace
