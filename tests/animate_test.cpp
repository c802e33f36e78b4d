// animate_test.cpp: surfkit animate. The frame plan and the palette against
// worked values; the command run as a user runs it, its files decoded with the
// encoders' own libraries and compared with `surfkit render` at the same view.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <surfkit/animate/animate.h>
#include <surfkit/animate/frame_plan.h>
#include <surfkit/animate/median_cut.h>
#include <surfkit/platform/palette.h>
#include <surfkit/scene/scene.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/directory.h"
#include "support/elf_needed.h"
#include "support/fixtures.h"

#ifdef SURFKIT_TEST_GIF
#include <gif_lib.h>
#endif
#ifdef SURFKIT_TEST_MP4
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}
#include <surfkit/animate/ffmpeg_library.h>
#endif
#include <png.h>

using namespace surfkit;
using namespace surfkit_test;

namespace {

// ---- The frame plan -------------------------------------------------------------

TEST(AnimationPlan, GifDelaysRunWithTheFrameTimes) {
  // Worked by hand: the running sums are 100 * k / fps to the nearest hundredth, ties to even.
  const struct {
    double fps;
    std::vector<int> delays;
  } cases[] = {
      {24, {4, 4, 4, 5, 4, 4, 4, 4}},     // 4.17 8.33 12.5 16.67 20.83 25 29.17 33.33
      {30, {3, 4, 3, 3, 4, 3}},           // 3.33 6.67 10 ...
      {7, {14, 15, 14, 14, 14, 15, 14}},  // 14.29 28.57 42.86 57.14 71.43 85.71 100
      {100, {1, 1, 1}},
      {0.5, {200, 200}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(animation_gif_delays(static_cast<int>(c.delays.size()), c.fps), c.delays) << c.fps;
  int sum = 0;
  for (int d : animation_gif_delays(72, 24)) sum += d;
  EXPECT_EQ(sum, 300);  // three seconds, to the hundredth
}

TEST(AnimationPlan, TurnElevationAndZoom) {
  SceneView view;
  view.direction = {3, 1.5, 1.2};
  view.scale = 60;
  view.camera = CameraKind::classic;
  SceneAnimation a;
  a.frames = 8;
  // Frame 0 is the view itself, bit for bit; only the camera becomes the square one.
  const SceneView first = animation_frame_view(view, a, 0);
  EXPECT_EQ(first.direction.x, view.direction.x);
  EXPECT_EQ(first.direction.y, view.direction.y);
  EXPECT_EQ(first.direction.z, view.direction.z);
  EXPECT_EQ(first.camera, CameraKind::square);
  // A quarter of the way round: (x, y) -> (-y, x).
  const SceneView quarter = animation_frame_view(view, a, 2);
  EXPECT_NEAR(static_cast<double>(quarter.direction.x), -1.5, 1e-12);
  EXPECT_NEAR(static_cast<double>(quarter.direction.y), 3, 1e-12);
  EXPECT_EQ(quarter.direction.z, view.direction.z);
  EXPECT_EQ(quarter.scale, view.scale);

  a.has_elevation = true;
  a.elevation_from = 10, a.elevation_to = 80;
  a.has_zoom = true;
  a.zoom_from = 1, a.zoom_to = 2;
  a.turn = 0;
  const double length = std::sqrt(9 + 2.25 + 1.44);
  for (int frame : {0, 7}) {
    const Vec3 d = animation_frame_view(view, a, frame).direction;
    const double flat = std::hypot(static_cast<double>(d.x), static_cast<double>(d.y));
    EXPECT_NEAR(std::atan2(static_cast<double>(d.z), flat) * 180 / M_PI, frame == 0 ? 10 : 80, 1e-9);
    EXPECT_NEAR(std::hypot(flat, static_cast<double>(d.z)), length, 1e-12);  // the eye keeps its distance
    EXPECT_NEAR(std::atan2(static_cast<double>(d.y), static_cast<double>(d.x)), std::atan2(1.5, 3), 1e-12);
  }
  EXPECT_EQ(animation_frame_view(view, a, 7).scale, 120);
}

TEST(AnimationPlan, SweepsReachTheirEnds) {
  SceneAnimation a;
  a.frames = 3;
  a.sweeps = {{"h", -2, 0.1L}};
  EXPECT_EQ(animation_frame_overrides(a, 0), std::vector<std::string>{"constants.h=-2"});
  EXPECT_EQ(animation_frame_overrides(a, 1), std::vector<std::string>{"constants.h=-0.94999999999999996"});
  EXPECT_EQ(animation_frame_overrides(a, 2), std::vector<std::string>{"constants.h=0.10000000000000001"});
}

// ---- The [animation] table ---------------------------------------------------------

const char* animated_scene =
    "[constants]\nh = 1\n"
    "[surfaces.s]\nx = \"u\"\ny = \"v\"\nz = \"h*u*v\"\nu = [0, 1]\nv = [0, 1]\n"
    "[[layers]]\nkind = \"wire\"\nsurface = \"s\"\n";

TEST(AnimationTable, ReadsEveryKey) {
  Scene scene;
  std::vector<std::string> errors;
  const std::string text = std::string(animated_scene) +
                           "[animation]\nframes = 10\nfps = 12.5\nturn = \"-pi\"\nelevation = [-20, 45]\n"
                           "zoom = [1, 0.5]\nsweep = { h = [0, 2] }\n";
  ASSERT_TRUE(load_scene_text(text, "a.toml", {}, scene, errors)) << (errors.empty() ? "" : errors[0]);
  const SceneAnimation& a = scene.animation;
  EXPECT_EQ(a.frames, 10);
  EXPECT_EQ(a.fps, 12.5);
  EXPECT_NEAR(static_cast<double>(a.turn), -M_PI, 1e-15);
  EXPECT_TRUE(a.has_elevation && a.elevation_from == -20 && a.elevation_to == 45);
  EXPECT_TRUE(a.has_zoom && a.zoom_from == 1 && a.zoom_to == 0.5);
  ASSERT_EQ(a.sweeps.size(), 1u);
  EXPECT_TRUE(a.sweeps[0].name == "h" && a.sweeps[0].from == 0 && a.sweeps[0].to == 2);
}

TEST(AnimationTable, RefusesWhatCannotBeAnimated) {
  const struct {
    const char* table;
    const char* message;  // part of the one error
  } cases[] = {
      {"frames = 0", "animation.frames: 0 is out of range 1 to 10000"},
      {"frames = 2.5", "animation.frames: 2.5 is not a whole number"},
      {"fps = 0", "animation.fps: 0 is out of range 0.1 to 100"},
      {"fps = 101", "animation.fps: 101 is out of range 0.1 to 100"},
      {"elevation = [0, 91]", "animation.elevation: [0, 91] is out of range -90 to 90"},
      {"elevation = 30", "animation.elevation: 30 is not an array of 2 numbers"},
      {"zoom = [0, 1]", "animation.zoom: [0, 1] is not two numbers above 0"},
      {"sweep = { q = [0, 1] }", "'q' is not a constant of [constants]"},
      {"sweep = [0, 1]", "animation.sweep: [0, 1] is not a table"},
      {"spin = 1", "spin"},
  };
  for (const auto& c : cases) {
    Scene scene;
    std::vector<std::string> errors;
    EXPECT_FALSE(
        load_scene_text(std::string(animated_scene) + "[animation]\n" + c.table + "\n", "a.toml", {}, scene, errors))
        << c.table;
    ASSERT_EQ(errors.size(), 1u) << c.table;
    EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].rfind("a.toml:", 0), 0u) << errors[0];  // says where
  }
}

// ---- The palette of a figure's GIF --------------------------------------------------

TEST(MedianCut, KeepsFewColoursExactly) {
  const std::vector<std::uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 17, 130, 201, 255, 0, 0, 17, 130, 201};
  ColorHistogram h;
  h.add(rgb.data(), rgb.size() / 3);
  PaletteMapper mapper(median_cut_palette(h, 256));
  EXPECT_EQ(mapper.palette().size(), 4u);
  std::vector<std::uint8_t> indices;
  map_to_palette(rgb.data(), 6, 1, false, mapper, indices);
  for (std::size_t i = 0; i < indices.size(); ++i)
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(mapper.palette()[indices[i]][k], rgb[3 * i + k]) << i;
}

TEST(MedianCut, ManyColoursStayClose) {
  // Every colour of a 64^3 lattice: 256 boxes of a cube of side 256 leave
  // about 40 levels a side, so no pixel may be farther than half a box's diagonal.
  std::vector<std::uint8_t> rgb;
  for (int r = 0; r < 256; r += 4)
    for (int g = 0; g < 256; g += 4)
      for (int b = 0; b < 256; b += 4) rgb.insert(rgb.end(), {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)});
  ColorHistogram h;
  h.add(rgb.data(), rgb.size() / 3);
  PaletteMapper mapper(median_cut_palette(h, 256));
  EXPECT_EQ(mapper.palette().size(), 256u);
  // Plain: every pixel its nearest entry, within a box's reach. Dithered: the
  // colours of a neighbourhood average out, so the picture's mean colour stays.
  for (bool dither : {false, true}) {
    std::vector<std::uint8_t> indices;
    map_to_palette(rgb.data(), 512, static_cast<int>(rgb.size() / 3 / 512), dither, mapper, indices);
    double worst = 0, mean = 0, drift[3] = {0, 0, 0};
    for (std::size_t i = 0; i < indices.size(); ++i) {
      double d2 = 0;
      for (std::size_t k = 0; k < 3; ++k) {
        const double d = mapper.palette()[indices[i]][k] - rgb[3 * i + k];
        d2 += d * d;
        drift[k] += d / static_cast<double>(indices.size());
      }
      worst = std::max(worst, std::sqrt(d2));
      mean += std::sqrt(d2) / static_cast<double>(indices.size());
    }
    if (!dither) {
      EXPECT_LE(worst, 48);
      EXPECT_LE(mean, 24);
    } else {
      for (double d : drift) EXPECT_LE(std::fabs(d), 1.0);
    }
  }
}

// ---- The command -------------------------------------------------------------------

#ifdef SURFKIT_PROGRAM

struct CommandRun {
  int status = -1;  // the exit status; 128 + N after signal N ended it
  std::string err;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// surfkit ARGS in the working directory, headless; signal sent after delay_ms
// when given; files limited to limit_bytes when > 0.
CommandRun surfkit(const std::vector<std::string>& args, int signal = 0, int delay_ms = 0, long limit_bytes = 0) {
  const std::string err_path = "../animate-err-" + std::to_string(getpid());
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const int in = open("/dev/null", O_RDONLY);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0), dup2(err, 1), dup2(err, 2);
    if (limit_bytes > 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      struct rlimit lim = {static_cast<rlim_t>(limit_bytes), static_cast<rlim_t>(limit_bytes)};
      setrlimit(RLIMIT_FSIZE, &lim);
    }
    std::vector<char*> argv = {const_cast<char*>(SURFKIT_PROGRAM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(SURFKIT_PROGRAM, argv.data());
    _exit(127);
  }
  if (signal != 0) {
    usleep(static_cast<useconds_t>(delay_ms) * 1000);
    kill(pid, signal);
  }
  int status = 0;
  CommandRun run;
  if (pid > 0 && waitpid(pid, &status, 0) == pid)
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.err = slurp(err_path);
  unlink(err_path.c_str());
  return run;
}

const std::string scenes = SURFKIT_SCENES;
const std::string twosurf = scenes + "/twosurf.toml";
// The example sphere cut by a plane, drawn on the screen.
std::string screen_sphere() {
  std::ifstream in(scenes + "/sphere.toml");
  std::ostringstream text;
  text << in.rdbuf();
  std::string scene = text.str();
  const std::size_t output = scene.find("[output]");
  return output == std::string::npos ? scene + "\n[output]\nrenderer = \"screen\"\n"
                                     : scene.insert(output + 9, "renderer = \"screen\"\n");
}

// The screen a `surfkit render` of scene with sets draws, from its image file NAME.IMG.
std::vector<unsigned char> rendered_screen(const std::string& scene, std::vector<std::string> sets) {
  std::vector<std::string> args = {"render", scene, "--set", "output.image=\"VIEW\"", "--set", "output.renderer=screen"};
  for (const std::string& s : sets) args.insert(args.end(), {"--set", s});
  const CommandRun run = surfkit(args);
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<unsigned char> screen = read_file("VIEW.IMG");
  EXPECT_EQ(screen.size(), 640u * 480u);
  return screen;
}

#ifdef SURFKIT_TEST_GIF

struct DecodedGif {
  int width = 0, height = 0;
  std::vector<std::vector<unsigned char>> frames;  // each whole, as shown: colour numbers
  std::vector<int> delays;
  std::vector<PaletteColor> palette;
};

// The GIF's frames composited as a viewer shows them (each laid over the one before).
DecodedGif decode_gif(const std::string& path) {
  DecodedGif out;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  EXPECT_NE(gif, nullptr) << GifErrorString(error);
  if (!gif) return out;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK);
  out.width = gif->SWidth, out.height = gif->SHeight;
  if (gif->SColorMap)
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
      const GifColorType& c = gif->SColorMap->Colors[i];
      out.palette.push_back({c.Red, c.Green, c.Blue});
    }
  std::vector<unsigned char> shown(static_cast<std::size_t>(out.width * out.height), 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x)
        shown[static_cast<std::size_t>((d.Top + y) * out.width + d.Left + x)] = image.RasterBits[y * d.Width + x];
    out.frames.push_back(shown);
    GraphicsControlBlock control;
    EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
    out.delays.push_back(control.DelayTime);
  }
  DGifCloseFile(gif, &error);
  return out;
}

class AnimateCommand : public ::testing::Test {
 protected:
  ScratchDir dir;
};

TEST_F(AnimateCommand, ScreenGifFrameZeroIsTheRenderedScreen) {
  // twosurf says camera = "classic": its animation turns with the square camera from frame 0.
  const CommandRun run = surfkit({"animate", twosurf, "-o", "t.gif", "--frames", "4"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");  // no progress bar off a terminal
  const DecodedGif gif = decode_gif("t.gif");
  ASSERT_EQ(gif.frames.size(), 4u);
  EXPECT_EQ(gif.width, 640);
  EXPECT_EQ(gif.height, 480);
  EXPECT_EQ(gif.delays, (std::vector<int>{4, 4, 4, 5}));
  ASSERT_EQ(gif.palette.size(), 16u);
  for (int c = 0; c < 16; ++c)
    EXPECT_TRUE(gif.palette[c].r == default_palette[c].r && gif.palette[c].g == default_palette[c].g &&
                gif.palette[c].b == default_palette[c].b)
        << c;
  // Nothing but the animation is left in the working directory.
  EXPECT_EQ(directory_names("."), std::vector<std::string>{"t.gif"});
  EXPECT_EQ(gif.frames[0], rendered_screen(twosurf, {"view.camera=\"square\""}));
  EXPECT_NE(gif.frames[1], gif.frames[0]);
}

TEST_F(AnimateCommand, SweptConstantMovesTheSurfaces) {
  // Without a turn the last frame is the scene with the constant at its end value.
  const std::string sphere = "sphere.toml";
  const std::string text = screen_sphere();
  write_file(sphere, std::vector<unsigned char>(text.begin(), text.end()));
  const CommandRun run =
      surfkit({"animate", sphere, "-o", "s.gif", "--frames", "3", "--turn", "0", "--sweep", "h=-2:2.5"});
  ASSERT_EQ(run.status, 0) << run.err;
  const DecodedGif gif = decode_gif("s.gif");
  ASSERT_EQ(gif.frames.size(), 3u);
  EXPECT_NE(gif.frames[0], gif.frames[2]);
  EXPECT_EQ(gif.frames[0], rendered_screen(sphere, {"constants.h=-2"}));
  EXPECT_EQ(gif.frames[2], rendered_screen(sphere, {"constants.h=2.5"}));
}

TEST_F(AnimateCommand, ScreenFramesSharingTheirCurvesAndMeshesAreTheFramesDrawnAlone) {
  // twosurf with its cylinder's radius a constant: swept from 3 to 3, every frame
  // is compiled and drawn from nothing. Unswept, the first of three drawing
  // processes traces the curves and samples the meshes once, for frame 0, and
  // it and the others draw every turned view from what it kept.
  std::string text = slurp(twosurf);
  const std::size_t x = text.find("x = \"3*cos(u)\"");
  ASSERT_NE(x, std::string::npos);
  text.replace(x, 14, "x = \"r*cos(u)\"");
  text = "[constants]\nr = 3\n\n" + text;
  write_file("c.toml", std::vector<unsigned char>(text.begin(), text.end()));
  const CommandRun shared = surfkit({"animate", "c.toml", "-o", "s.gif", "--frames", "4", "--threads", "3"});
  ASSERT_EQ(shared.status, 0) << shared.err;
  const CommandRun alone =
      surfkit({"animate", "c.toml", "-o", "a.gif", "--frames", "4", "--threads", "1", "--sweep", "r=3:3"});
  ASSERT_EQ(alone.status, 0) << alone.err;
  const DecodedGif s = decode_gif("s.gif"), a = decode_gif("a.gif");
  ASSERT_EQ(s.frames.size(), 4u);
  ASSERT_EQ(a.frames.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(s.frames[i], a.frames[i]) << "frame " << i;
  EXPECT_NE(s.frames[3], s.frames[1]);
}

TEST_F(AnimateCommand, SameBytesOnEveryRunAndThreadCount) {
  std::vector<const char*> formats = {"gif", "webp"};
#ifdef SURFKIT_TEST_MP4
  formats.push_back("mp4");  // x264 on a fixed count of threads of its own
#endif
  for (const char* format : formats) {
    std::vector<unsigned char> first;
    for (const char* threads : {"1", "3", "0"}) {
      const std::string out = std::string("a.") + format;
      const CommandRun run = surfkit({"animate", twosurf, "-o", out, "--frames", "5", "--threads", threads});
      ASSERT_EQ(run.status, 0) << run.err;
      const std::vector<unsigned char> bytes = read_file(out);
      ASSERT_FALSE(bytes.empty());
      if (first.empty()) first = bytes;
      EXPECT_EQ(bytes, first) << format << " with " << threads << " threads";
    }
  }
}

#endif  // SURFKIT_TEST_GIF

#ifdef SURFKIT_TEST_MP4
// The types of a file's top-level boxes (ISO 14496-12: a 32-bit size, which 1 makes
// a 64-bit one after the type and 0 stretches to the end, then four letters).
std::vector<std::string> top_level_boxes(const std::string& path) {
  const std::string file = slurp(path);
  std::vector<std::string> types;
  auto big_endian = [&](std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<unsigned char>(file[at + static_cast<std::size_t>(i)]);
    return v;
  };
  for (std::size_t at = 0; at + 8 <= file.size();) {
    std::uint64_t size = big_endian(at, 4);
    types.push_back(file.substr(at + 4, 4));
    if (size == 1 && at + 16 <= file.size()) size = big_endian(at + 8, 8);
    if (size == 0) size = file.size() - at;
    if (size < 8) break;
    at += size;
  }
  return types;
}

TEST(AnimateMp4, H264FramesAtTheScreenSize) {
  ScratchDir dir;
  const CommandRun run = surfkit({"animate", twosurf, "-o", "t.mp4", "--frames", "6", "--fps", "12"});
  ASSERT_EQ(run.status, 0) << run.err;
  AVFormatContext* format = nullptr;
  ASSERT_EQ(avformat_open_input(&format, "t.mp4", nullptr, nullptr), 0);
  ASSERT_GE(avformat_find_stream_info(format, nullptr), 0);
  ASSERT_EQ(format->nb_streams, 1u);
  const AVCodecParameters* codec = format->streams[0]->codecpar;
  EXPECT_EQ(codec->codec_id, AV_CODEC_ID_H264);
  EXPECT_EQ(codec->width, 640);
  EXPECT_EQ(codec->height, 480);
  EXPECT_EQ(codec->format, AV_PIX_FMT_YUV420P);
  int packets = 0;
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(format, packet) == 0) {
    packets += packet->stream_index == 0;
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  EXPECT_EQ(packets, 6);
  EXPECT_NEAR(static_cast<double>(format->duration) / AV_TIME_BASE, 0.5, 0.01);  // 6 frames at 12 a second
  avformat_close_input(&format);
  // The index before the frames, so that a browser plays it while it loads.
  const std::vector<std::string> boxes = top_level_boxes("t.mp4");
  const auto moov = std::find(boxes.begin(), boxes.end(), "moov"), mdat = std::find(boxes.begin(), boxes.end(), "mdat");
  ASSERT_NE(mdat, boxes.end()) << ::testing::PrintToString(boxes);
  EXPECT_EQ(boxes.front(), "ftyp");
  EXPECT_LT(moov, mdat) << ::testing::PrintToString(boxes);
}

// FFmpeg's ninety libraries would cost every run of the command ~35 ms before main:
// they are loaded when an MP4 is written, and a library missing then is named.
TEST(AnimateMp4, FfmpegIsLoadedOnlyToWrite) {
  const std::vector<std::string> needed = needed_libraries(SURFKIT_PROGRAM);
  EXPECT_NE(std::find(needed.begin(), needed.end(), "libc.so.6"), needed.end()) << "no dynamic section read";
  for (const std::string& name : needed)
    for (const char* ffmpeg : {"libavutil", "libavcodec", "libavformat", "libswscale"})
      EXPECT_NE(name.rfind(ffmpeg, 0), 0u) << name;

  const char* const names[4] = {"libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), "libswscale-absent.so.0",
                                "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
                                "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)};
  FfmpegLibrary table;
  const Status status = load_ffmpeg_library(names, table);
  ASSERT_FALSE(status);
  EXPECT_NE(status.message().find("libswscale-absent.so.0"), std::string::npos) << status.message();
  EXPECT_EQ(status.message().find('\n'), std::string::npos) << status.message();
  EXPECT_EQ(table.av_strerror, nullptr);  // nothing half filled
}
#endif

// ---- Figure scenes ----------------------------------------------------------------

// A small figure: a sphere cut by a plane, lit.
const char* figure_scene =
    "[view]\ndirection = [3, 1.5, 1.2]\n"
    "[constants]\nh = 1.2\n"
    "[surfaces.sphere]\nx = \"3*sin(v)*sin(u)\"\ny = \"3*sin(v)*cos(u)\"\nz = \"3*cos(v)\"\n"
    "u = [0, \"2*pi\"]\nv = [0, \"pi\"]\n"
    "[surfaces.plane]\nx = \"u\"\ny = \"v\"\nz = \"h\"\nu = [-4, 4]\nv = [-4, 4]\n"
    "[[layers]]\nkind = \"shaded\"\nsurfaces = [\"sphere\", \"plane\"]\n"
    "[figure]\nsize = [320, 240]\nsamples = 4\n";

// Bytes of an 8-bit RGB PNG, decoded with libpng.
std::vector<unsigned char> png_rgb(const std::string& path, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return rgb;
}

double psnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  const double mse = sum / static_cast<double>(a.size());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

class AnimateFigure : public ::testing::Test {
 protected:
  void SetUp() override { write_file("f.toml", std::vector<unsigned char>(figure_scene, figure_scene + std::strlen(figure_scene))); }
  ScratchDir dir;
};

#ifdef SURFKIT_TEST_MP4
// The first frame of an MP4, decoded and converted to RGB.
std::vector<unsigned char> mp4_first_frame(const std::string& path, int& width, int& height) {
  std::vector<unsigned char> rgb;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0) return rgb;
  avformat_find_stream_info(format, nullptr);
  const AVCodecParameters* parameters = format->streams[0]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(decoder, parameters);
  avcodec_open2(decoder, codec, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  bool got = false;
  while (!got && av_read_frame(format, packet) == 0) {
    avcodec_send_packet(decoder, packet);
    av_packet_unref(packet);
    got = avcodec_receive_frame(decoder, frame) == 0;
  }
  if (!got) {
    avcodec_send_packet(decoder, nullptr);
    got = avcodec_receive_frame(decoder, frame) == 0;
  }
  if (got) {
    width = frame->width, height = frame->height;
    rgb.resize(3 * static_cast<std::size_t>(width * height));
    SwsContext* convert = sws_getContext(width, height, static_cast<AVPixelFormat>(frame->format), width, height,
                                         AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    std::uint8_t* planes[1] = {rgb.data()};
    const int strides[1] = {3 * width};
    sws_scale(convert, frame->data, frame->linesize, 0, height, planes, strides);
    sws_freeContext(convert);
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  return rgb;
}

TEST_F(AnimateFigure, Mp4FrameZeroIsTheFigure) {
  const CommandRun drawn = surfkit({"render", "f.toml", "-o", "f.png"});
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  const CommandRun run = surfkit({"animate", "f.toml", "-o", "f.mp4", "--frames", "3"});
  ASSERT_EQ(run.status, 0) << run.err;
  int pw = 0, ph = 0, mw = 0, mh = 0;
  const std::vector<unsigned char> png = png_rgb("f.png", pw, ph);
  const std::vector<unsigned char> mp4 = mp4_first_frame("f.mp4", mw, mh);
  ASSERT_EQ(pw, 320);
  ASSERT_EQ(ph, 240);
  ASSERT_EQ(mw, pw);
  ASSERT_EQ(mh, ph);
  EXPECT_GE(psnr(png, mp4), 35);
}
#endif

#ifdef SURFKIT_TEST_GIF
TEST_F(AnimateFigure, GifHasOnePaletteAndTheSameBytesOnEveryThreadCount) {
  // A size whose width is odd, and a sweep: the plane climbs through the sphere.
  std::vector<unsigned char> first;
  for (const char* threads : {"1", "2", "0"}) {
    const CommandRun run = surfkit({"animate", "f.toml", "-o", "f.gif", "--frames", "4", "--size", "81x60", "--turn",
                                    "0", "--sweep", "h=-2:2", "--threads", threads});
    ASSERT_EQ(run.status, 0) << run.err;
    if (first.empty()) first = read_file("f.gif");
    EXPECT_EQ(read_file("f.gif"), first) << threads;
  }
  int error = 0;
  GifFileType* gif = DGifOpenFileName("f.gif", &error);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  EXPECT_EQ(gif->SWidth, 81);
  EXPECT_EQ(gif->SHeight, 60);
  ASSERT_EQ(gif->ImageCount, 4);
  ASSERT_NE(gif->SColorMap, nullptr);
  for (int i = 0; i < gif->ImageCount; ++i) EXPECT_EQ(gif->SavedImages[i].ImageDesc.ColorMap, nullptr) << i;
  DGifCloseFile(gif, &error);
  // The same animation dithered is another picture, as exact on every run.
  const CommandRun dithered = surfkit({"animate", "f.toml", "-o", "d.gif", "--frames", "4", "--size", "81x60",
                                       "--turn", "0", "--sweep", "h=-2:2", "--dither"});
  ASSERT_EQ(dithered.status, 0) << dithered.err;
  EXPECT_NE(read_file("d.gif"), first);
}

TEST_F(AnimateFigure, FramesSharingTheirSurfacesAreTheFramesDrawnAlone) {
  // A sweep that keeps h where the file has it makes every frame compile and draw
  // its scene from nothing: the turntable over one shared world must match it.
  const CommandRun shared = surfkit({"animate", "f.toml", "-o", "s.gif", "--frames", "4"});
  ASSERT_EQ(shared.status, 0) << shared.err;
  const CommandRun alone = surfkit({"animate", "f.toml", "-o", "a.gif", "--frames", "4", "--sweep", "h=1.2:1.2"});
  ASSERT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(read_file("s.gif"), read_file("a.gif"));
}
#endif

class AnimateInterrupted : public ::testing::TestWithParam<int> {};

TEST_P(AnimateInterrupted, LeavesNothingAndSaysWhich) {
  // Far more frames than can be drawn before the signal, which comes mid-run.
  ScratchDir dir;
  ASSERT_EQ(mkdir("tmp", 0700), 0);
  ScopedTmpdir tmp(dir.path() + "/tmp");
  const CommandRun run =
      surfkit({"animate", twosurf, "-o", "t.gif", "--frames", "2000", "--threads", "2"}, GetParam(), 600);
  EXPECT_EQ(run.status, 128 + GetParam()) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(directory_names("."), std::vector<std::string>{"tmp"});
  EXPECT_TRUE(directory_names("tmp").empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, AnimateInterrupted, ::testing::Values(SIGINT, SIGTERM));

TEST(AnimateFailures, OneLineEachAndNoFile) {
  ScratchDir dir;
  const struct {
    std::vector<std::string> args;
    long limit;
    int status;
    const char* message;
  } cases[] = {
      {{"t.png"}, 0, 2, "must end in .gif, .mp4 or .webp"},
      {{"t.gif", "--elevation", "30"}, 0, 2, "--elevation takes A:B"},
      {{"t.gif", "--sweep", "q=0:1"}, 0, 2, "'q' is not a constant"},
      {{"t.gif", "--fps", "fast"}, 0, 2, "--fps takes a number"},
      {{"missing/t.gif"}, 0, 1, "cannot write 'missing/t.gif'"},
      // The encoder's writes fail part way (the patch files still fit): the limit is the reason.
      {{"t.gif", "--frames", "20"}, 200000, 1, "GIF: cannot write: File too large"},
      {{"t.webp", "--frames", "20"}, 200000, 1, "WebP: cannot write: File too large"},
      {{"t.mp4", "--frames", "20"}, 200000, 1, "MP4: cannot write: File too large"},
  };
  for (const auto& c : cases) {
    // A write failure needs its encoder: a build without it refuses the format instead.
    AnimationFormat format;
    if (c.limit > 0 && animation_format_of(c.args[0], format) && !animation_format_available(format)) continue;
    std::vector<std::string> args = {"animate", twosurf, "-o"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandRun run = surfkit(args, 0, 0, c.limit);
    EXPECT_EQ(run.status, c.status) << c.args[0] << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.rfind("surfkit: ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(directory_names(".").empty()) << c.args[0];
  }
}

#endif  // SURFKIT_PROGRAM

}  // namespace
