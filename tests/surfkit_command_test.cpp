// surfkit_command_test.cpp: the surfkit command run as a user runs it, headless,
// in a scratch directory. The bad-input table gives a scene (and arguments), the
// exit status and where the first message points; every row must also print one
// "surfkit: " line per fault, nothing on standard output, and leave no file.
#include <gtest/gtest.h>

#ifdef SURFKIT_PROGRAM

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <string>
#include <vector>

#include <surfkit/scene/scene.h>

#include "support/directory.h"
#include "support/elf_needed.h"
#include "support/fixtures.h"

using namespace surfkit_test;

namespace {

// The two streams are kept apart so that a test can demand silence on one of them. An exit status
// lies in 0 to 255, so a run that crashed keeps -1 and fails whatever status a test expects.
struct CommandRun {
  int status = -1;  // exit status; -1 when the program did not exit normally
  std::string out, err;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs surfkit with args in the working directory, no display, standard input
// from /dev/null; with a file-size limit when limit_bytes > 0 (writes beyond it fail).
// program: another copy of the command.
CommandRun run_surfkit(const std::vector<std::string>& args, long limit_bytes = 0,
                       const std::string& program = SURFKIT_PROGRAM) {
  // The captured streams go to the parent of the working directory, so they do not show up when a
  // test lists its scratch directory. The process id keeps test programs that run at the same time
  // apart.
  const std::string out_path = "../surfkit-out-" + std::to_string(getpid());
  const std::string err_path = "../surfkit-err-" + std::to_string(getpid());
  // Empties the stdio buffers before the fork, so the child starts without a copy of pending test
  // output.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // From here to execv only the child is changed; the test program keeps its own environment,
    // descriptors and limits for the next run.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0), dup2(out, 1), dup2(err, 2);
    if (limit_bytes > 0) {
      // By default SIGXFSZ kills a process that writes past the limit. An ignored signal stays
      // ignored across execv, so the command sees a failed write (EFBIG) and can report it. The
      // limit also covers the two capture files, because the command writes those too.
      std::signal(SIGXFSZ, SIG_IGN);
      struct rlimit lim = {static_cast<rlim_t>(limit_bytes), static_cast<rlim_t>(limit_bytes)};
      setrlimit(RLIMIT_FSIZE, &lim);
    }
    // execv wants char* entries but does not change the strings, so the casts are sound. The
    // pointers refer to program and args, which live until the exec, and the list must end with a
    // null pointer.
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // There is no search of PATH, so a relative program such as "./surfkit" is taken from the
    // working directory. execv returns only when it fails; _exit then ends the child without
    // running the test program's exit handlers, and 127 tells this apart from the command's own 0,
    // 1 and 2.
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  CommandRun run;
  // The status is taken only from a normal exit. A failed fork, a failed wait or death by a signal
  // leaves run.status at -1.
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  // The files are read after the wait, when the command has finished writing, and removed so that
  // nothing is left beside the scratch directory.
  run.out = slurp(out_path);
  run.err = slurp(err_path);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return run;
}

// The newline is dropped and a final one adds no empty line: "a\nb\n" gives two lines and an empty
// text gives none. A blank line in the middle does count, so the tests that count lines would
// notice one.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The temporary stream is closed at the end of the statement, so the whole text is on disk before
// a command is started. An existing file is replaced.
void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A small scene that draws on the screen: one surface, a wire mesh, the image OUT.IMG.
const std::string surface_part =
    "[surfaces.s]\n"  // line 1
    "x = \"u\"\n"     // 2
    "y = \"v\"\n"     // 3
    "z = \"u*v\"\n"   // 4
    "u = [0, 1]\n"    // 5
    "v = [0, 1]\n";   // 6
const std::string layer_part =
    "[[layers]]\n"
    "kind = \"wire\"\n"
    "surface = \"s\"\n";
const std::string output_part =
    "[output]\n"
    "image = \"OUT\"\n"
    "renderer = \"screen\"\n";
// Must stay below its three parts, since constants in one source file are initialized in the order
// they are written. The line numbers expected by the tests count on these 12 lines; a line added
// to a part shifts them.
const std::string good_scene = surface_part + layer_part + output_part;

// Changes the first occurrence only, in a copy. The check is EXPECT because ASSERT cannot be used
// in a function that returns a value; when from is missing, replace then throws std::out_of_range
// and the test fails there.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

// GoogleTest builds a new fixture for each test, so files made by one test are not seen by the
// next. The tests name files by relative paths and rely on the scratch directory being the working
// directory.
class SurfkitCommandTest : public ::testing::Test {
 protected:
  ScratchDir dir;
};

struct BadInput {
  // Shown in the failure trace, but its wording also steers the test: "is a directory" makes a
  // directory named OUT.IMG first, and "output" leaves out the second run with check. Reword a row
  // with that in mind.
  const char* what;
  std::string scene;              // written to bad.toml
  std::vector<std::string> args;  // after "render bad.toml"
  // Empty when the message has no position to point at; then only the "surfkit: " prefix is
  // tested.
  std::string place;              // the start of the first message after "surfkit: "
  // An empty string is found in any message, so it leaves the wording open.
  std::string says;               // a part of the first message
  int status = 2;
};

// A count of 0 or less gives an empty string. "a" followed by 49999 times ".a" is a key of 50000
// parts.
std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Places are line:column, both counted from 1. In scale = [2] the value starts at column 9. A
// fault in a quoted formula is placed inside the quotes, so scale = "big" gives column 10.
std::vector<BadInput> bad_inputs() {
  // The parentheses balance, so the depth alone is what must be refused, with a message instead of
  // an overflowed stack.
  const std::string deep = std::string(5000, '(') + "u" + std::string(5000, ')');
  return {
      {"TOML syntax error", "[view\nscale = 2\n", {}, "bad.toml:1:", ""},
      {"unknown key at the top", "colour = 1\n" + good_scene, {}, "bad.toml:1:1:", "unknown key 'colour'"},
      {"unknown key in [view]", "[view]\nscael = 2\n" + good_scene, {}, "bad.toml:2:1:", "unknown key 'scael'"},
      {"unknown key in a layer", replaced(good_scene, "surface = \"s\"\n", "surface = \"s\"\nwidth = 2\n"), {},
       "bad.toml:10:1:", "unknown key 'width'"},
      {"wrong type of a number", "[view]\nscale = [2]\n" + good_scene, {}, "bad.toml:2:9:",
       "view.scale: [2] is not a number"},
      {"a formula of a key at fault", "[view]\nscale = \"big\"\n" + good_scene, {}, "bad.toml:2:10:",
       "view.scale: unknown variable 'big'"},
      {"a number TOML cannot hold", "[view]\nscale = 1e999\n" + good_scene, {}, "bad.toml:2:9:",
       "view.scale: 1e999 is too large for a number"},
      {"a misspelt key", "[view]\ndirectoin = [1, 2, 3]\n" + good_scene, {}, "bad.toml:2:1:",
       "did you mean 'direction'?"},
      {"wrong type of a name", replaced(good_scene, "kind = \"wire\"", "kind = 3"), {}, "bad.toml:8:8:",
       "kind"},
      {"wrong type of a table", "view = 3\n" + good_scene, {}, "bad.toml:1:8:", "view"},
      {"missing surface name", replaced(good_scene, "surface = \"s\"", "surface = \"t\""), {}, "bad.toml:9:11:",
       "'t'"},
      {"unknown function", replaced(good_scene, "\"u*v\"", "\"u*son(v)\""), {}, "bad.toml:4:8:", "son"},
      {"unknown variable", replaced(good_scene, "\"u*v\"", "\"u*w\""), {}, "bad.toml:4:8:", "w"},
      {"unbalanced parentheses, open", replaced(good_scene, "\"u*v\"", "\"(u*v\""), {}, "bad.toml:4:", ""},
      {"unbalanced parentheses, closed", replaced(good_scene, "\"u*v\"", "\"u*v)\""), {}, "bad.toml:4:", ""},
      {"empty formula", replaced(good_scene, "\"u*v\"", "\"\""), {}, "bad.toml:4:", ""},
      {"formula nested thousands deep", replaced(good_scene, "\"u*v\"", "\"" + deep + "\""), {}, "bad.toml:4:",
       ""},
      {"TOML nested thousands deep", "x = " + std::string(3000, '[') + std::string(3000, ']') + "\n", {},
       "bad.toml:1:", ""},
      {"step count below 1", "[view]\nsteps = [0, 10]\n" + good_scene, {}, "bad.toml:2:10:",
       "view.steps[0]: 0 is out of range 1 to 10000"},
      {"step count not whole", "[view]\nsteps = [10, 2.5]\n" + good_scene, {}, "bad.toml:2:14:",
       "view.steps[1]: 2.5 is not a whole number"},
      {"a layer's step count not whole", replaced(good_scene, "surface = \"s\"\n", "surface = \"s\"\nsteps = [1.5, 2]\n"),
       {}, "bad.toml:10:10:", "whole number"},
      {"range with equal ends", replaced(good_scene, "u = [0, 1]", "u = [1, 1]"), {}, "bad.toml:5:5:",
       "different ends"},
      {"zero view direction", "[view]\ndirection = [0, 0, 0]\n" + good_scene, {}, "bad.toml:2:13:", "direction"},
      {"sample step of zero", "[view]\nsample_step = 0\n" + good_scene, {}, "bad.toml:2:15:", "sample_step"},
      {"hidden that is not true or false", replaced(good_scene, "surface = \"s\"\n", "surface = \"s\"\nhidden = 1\n"),
       {}, "bad.toml:10:10:", "layers[0].hidden: 1 is not true or false"},
      {"styles fewer than the surfaces",
       surface_part + "[[layers]]\nkind = \"shaded\"\nsurfaces = [\"s\", \"s\", \"s\"]\nstyles = [{}, {}]\n", {},
       "bad.toml:10:10:", "layers[0].styles: [{...}, {...}] is not an array of 3 style tables"},
      {"no surfaces in a shaded layer", surface_part + "[[layers]]\nkind = \"shaded\"\nsurfaces = []\n", {},
       "bad.toml:9:12:", "layers[0].surfaces: [] is not an array of 1 to 21 surface names"},
      {"unknown colour", replaced(good_scene, "surface = \"s\"\n", "surface = \"s\"\ncolor = \"purple\"\n"), {},
       "bad.toml:10:9:", "layers[0].color: unknown colour 'purple'"},
      {"a constant's formula at fault", "[constants]\nr = \"2*q\"\n" + good_scene, {}, "bad.toml:2:8:",
       "constants.r: unknown variable 'q'"},
      {"a '.' in a file's directory part", replaced(good_scene, "\"OUT\"", "\"a.b/OUT\""), {}, "bad.toml:11:9:",
       "'.'"},
      {"output directory that does not exist", replaced(good_scene, "\"OUT\"", "\"missing/OUT\""), {}, "", "missing"},
      {"PNG in a directory that does not exist", good_scene, {"-o", "missing/out.png"}, "", "missing"},
      {"unwritable output: the image's name is a directory", good_scene, {}, "", "OUT.IMG"},
      {"override of a key that does not exist", good_scene, {"--set", "view.scael=2"}, "", "unknown key 'scael'"},
      {"override of a value with the wrong type", good_scene, {"--set", "view.scale=[1]"},
       "--set 'view.scale=[1]', column 12:", "view.scale"},
      {"override of a layer that does not exist", good_scene, {"--set", "layers.4.color=1"}, "", "no element 4"},
      {"override without a value", good_scene, {"--set", "view.scale"}, "", "KEY=VALUE"},
      {"view file that does not exist", good_scene, {"--view", "missing.toml"}, "missing.toml:", ""},
      {"--scale with no PNG", good_scene, {"--scale", "2"}, "", "--scale"},
      {"unknown option", good_scene, {"--colour"}, "", "--colour"},
      {"threads not a number", good_scene, {"--threads", "many"}, "", "many"},
      {"a key of 50000 parts", "a" + repeated(".a", 49999) + " = 1\n", {}, "bad.toml:1:129:", "nested too deeply"},
      {"an override's key of 50000 parts", good_scene, {"--set", "a" + repeated(".a", 49999) + "=1"}, "--set 'a.a",
       "', column 129: nested too deeply"},
      {"a scene's PNG outside the directory", good_scene + "png = \"../x.png\"\n", {}, "bad.toml:13:7:",
       "leads out of the output directory"},
      {"the PNG over the scene", good_scene, {"-o", "bad.toml"}, "cannot write 'bad.toml' (the PNG)",
       "it is the scene file 'bad.toml'"},
      {"the scene's output PNG over the scene", good_scene + "png = \"bad.toml\"\n", {}, "cannot write 'bad.toml'",
       "it is the scene file"},
      {"the PNG over the image of the run", good_scene, {"-o", "./OUT.IMG"}, "cannot write './OUT.IMG' (the PNG)",
       "it is also 'OUT.IMG' (the image)"},
  };
}

// The rows share one scratch directory: bad.toml is overwritten by each row, and whatever else a
// row sets up has to be gone before the next.
TEST_F(SurfkitCommandTest, BadInputGivesItsMessagesExitStatusAndNoFile) {
  for (const BadInput& row : bad_inputs()) {
    SCOPED_TRACE(row.what);
    write_text("bad.toml", row.scene);
    // A directory in the image's place cannot be opened for writing whoever runs the test. It is
    // made before the listing is taken, so it counts as already there.
    if (std::string(row.what).find("is a directory") != std::string::npos) mkdir("OUT.IMG", 0755);
    const std::vector<std::string> before = directory_names();
    std::vector<std::string> args = {"render", "bad.toml"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const CommandRun run = run_surfkit(args);
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> said = lines(run.err);
    // The lines below read said[0], so an empty answer must stop the test here.
    ASSERT_FALSE(said.empty());
    // rfind with position 0 looks at the start of the string only: it gives 0 when the line begins
    // with the text and npos otherwise. The tests below use the same form.
    for (const std::string& line : said) EXPECT_EQ(line.rfind("surfkit: ", 0), 0u) << line;
    EXPECT_EQ(said[0].rfind("surfkit: " + row.place, 0), 0u) << said[0];
    EXPECT_NE(said[0].find(row.says), std::string::npos) << said[0];
    EXPECT_EQ(said.size(), 1u) << "one fault, one line, no follow-on: " << run.err;
    EXPECT_EQ(directory_names(), before) << "no file written";
    // check finds the same faults in the scene itself.
    if (row.args.empty() && std::string(row.what).find("output") == std::string::npos) {
      // Only rows without extra arguments come here, since those arguments belong to render. The
      // messages must agree word for word, so a new fault has to be reported alike by both
      // commands.
      const CommandRun checked = run_surfkit({"check", "bad.toml"});
      EXPECT_EQ(checked.status, 2);
      EXPECT_EQ(lines(checked.err), said);
    }
    // Fails without effect in the rows that made no directory.
    rmdir("OUT.IMG");
  }
}

TEST_F(SurfkitCommandTest, CheckReportsEveryErrorInFileOrder) {
  write_text("bad.toml", "[view]\nscale = \"1/\"\nsteps = [0, 1]\n" +
                             replaced(good_scene, "surface = \"s\"", "surface = \"nope\""));
  const CommandRun run = run_surfkit({"check", "bad.toml"});
  EXPECT_EQ(run.status, 2);
  const std::vector<std::string> said = lines(run.err);
  // Guards the three indexed reads that follow.
  ASSERT_EQ(said.size(), 3u) << run.err;
  EXPECT_EQ(said[0].rfind("surfkit: bad.toml:2:", 0), 0u) << said[0];
  EXPECT_EQ(said[1].rfind("surfkit: bad.toml:3:10:", 0), 0u) << said[1];
  EXPECT_EQ(said[2].rfind("surfkit: bad.toml:12:11:", 0), 0u) << said[2];
}

TEST_F(SurfkitCommandTest, UsageErrorsAreOneLineWithStatusTwo) {
  const std::vector<std::vector<std::string>> command_lines = {
      {}, {"draw", "x.toml"}, {"render"}, {"render", "a.toml", "b.toml"}, {"png", "x.IMG"}, {"render", "--scale", "99", "a.toml"}};
  for (const auto& args : command_lines) {
    // The empty command line is one of the cases, and args[0] must not be read for it.
    SCOPED_TRACE(args.empty() ? "(nothing)" : args[0] + " ...");
    const CommandRun run = run_surfkit(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(lines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("surfkit: ", 0), 0u) << run.err;
  }
}

// Help that was asked for is a success: it goes to standard output with status 0, while a wrong
// command line speaks on standard error with status 2.
TEST_F(SurfkitCommandTest, HelpOnEveryLevel) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"render", "--help"}, {"show", "--help"}, {"check", "--help"}, {"png", "--help"},
           {"show-image", "--help"}, {"serve", "--help"}}) {
    SCOPED_TRACE(args[0]);
    const CommandRun run = run_surfkit(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Usage:"), std::string::npos) << run.out;
    // Help for one command must name that command; the plain --help has none to name.
    if (args.size() > 1) {
      EXPECT_NE(run.out.find(args[0]), std::string::npos);
    }
    EXPECT_EQ(run.err, "");
  }
}

// The web server's libraries (cpp-httplib, and through it OpenSSL and brotli)
// would cost every run milliseconds at start: only surfkit-serve, beside the
// command, links them, and serve becomes that program.
TEST_F(SurfkitCommandTest, ServeIsTheOnlyCommandThatLoadsTheWebServer) {
  const std::vector<std::string> needed = needed_libraries(SURFKIT_PROGRAM);
  // Without this an empty list would pass the loop below without testing anything.
  EXPECT_NE(std::find(needed.begin(), needed.end(), "libc.so.6"), needed.end()) << "no dynamic section read";
  for (const std::string& name : needed)
    for (const char* web : {"libcpp-httplib", "libssl", "libcrypto", "libbrotli"}) EXPECT_NE(name.rfind(web, 0), 0u) << name;

  // The scene's own message: it came from the server program, which read the command line.
  const CommandRun missing = run_surfkit({"serve", "--port", "0", "missing.toml"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
  // The whole line is compared, including the system's text for a missing file, and it must be the
  // only one.
  EXPECT_EQ(lines(missing.err), std::vector<std::string>{"surfkit: missing.toml: cannot read: No such file or directory"});

  // A command copied without its server program says which file it needs; the
  // command line is still checked first.
  std::filesystem::copy_file(SURFKIT_PROGRAM, "surfkit");
  // The copy stands alone in the scratch directory, so the server program is looked for there and
  // not where the original was built. The command line is correct, hence status 1 and not 2.
  const CommandRun alone = run_surfkit({"serve", "missing.toml"}, 0, "./surfkit");
  EXPECT_EQ(alone.status, 1);
  EXPECT_EQ(lines(alone.err), std::vector<std::string>{"surfkit: serve needs its server program " +
                                                       std::filesystem::current_path().string() +
                                                       "/surfkit-serve: No such file or directory"});
  // The server program is missing here too, yet the bad port decides the status: 2 shows that the
  // arguments were judged first.
  EXPECT_EQ(run_surfkit({"serve", "--port", "x", "missing.toml"}, 0, "./surfkit").status, 2);
}

TEST_F(SurfkitCommandTest, RenderWritesTheNamedFilesQuietly) {
  write_text("scene.toml", good_scene);
  const CommandRun run = run_surfkit({"render", "scene.toml", "-o", "shot.png", "--scale", "2", "--threads", "1"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out + run.err, "");
  // The names are expected in byte order, capitals before small letters.
  EXPECT_EQ(directory_names(), (std::vector<std::string>{"OUT.IMG", "scene.toml", "shot.png"}));
  // One byte a pixel at the plain screen size: --scale 2 enlarges the PNG and leaves the image
  // alone.
  EXPECT_EQ(file_size("OUT.IMG"), 640 * 480);
  // A PNG of the doubled screen: the signature, then IHDR's width and height.
  const std::vector<unsigned char> png = read_file("shot.png");
  // The height ends at byte 23, so the reads below need at least 24 bytes.
  ASSERT_GT(png.size(), 24u);
  // Byte 0 of the signature is not a letter; the three letters follow it.
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  // PNG stores its numbers with the high byte first. The signature takes 8 bytes, then the chunk's
  // length and type take 4 each, so the width is at 16 and the height at 20. A width of 1280 is
  // the bytes 0, 0, 5, 0.
  auto be32 = [&](std::size_t at) { return png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]; };
  EXPECT_EQ(be32(16), 1280);
  EXPECT_EQ(be32(20), 960);
}

TEST_F(SurfkitCommandTest, TheScaleReachesItsLimitAndNoFurther) {
  write_text("scene.toml", good_scene);
  // The limit is taken from the library's header, so the test follows when that constant changes.
  const std::string limit = std::to_string(surfkit::png_scale_limit);
  const CommandRun at_limit = run_surfkit({"render", "scene.toml", "-o", "big.png", "--scale", limit});
  EXPECT_EQ(at_limit.status, 0) << at_limit.err;
  const std::vector<unsigned char> png = read_file("big.png");
  ASSERT_GT(png.size(), 24u);
  auto be32 = [&](std::size_t at) { return png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]; };
  EXPECT_EQ(be32(16), 640 * surfkit::png_scale_limit);
  EXPECT_EQ(be32(20), 480 * surfkit::png_scale_limit);
  // One step past the limit is a usage error: status 2, the option named, and no PNG begun.
  const CommandRun beyond =
      run_surfkit({"render", "scene.toml", "-o", "over.png", "--scale", std::to_string(surfkit::png_scale_limit + 1)});
  EXPECT_EQ(beyond.status, 2);
  EXPECT_NE(beyond.err.find("--scale"), std::string::npos) << beyond.err;
  EXPECT_FALSE(std::filesystem::exists("over.png"));
}

// A shaded layer that names no files draws its patch and settings files in a
// private directory of TMPDIR, removed at the end: asked only for a PNG, the
// render leaves only the PNG.
TEST_F(SurfkitCommandTest, AShadedLayerWithoutFilesLeavesOnlyThePng) {
  const std::string scene = surface_part + "[[layers]]\nkind = \"shaded\"\nsurface = \"s\"\n" + layer_part;
  // The temporary directory lies inside the scratch directory, so the test can list what the
  // command left in it.
  ASSERT_EQ(mkdir("tmp", 0755), 0);
  // The command inherits TMPDIR from the test program; run_surfkit removes only the display
  // variables.
  const ScopedTmpdir tmp(dir.path() + "/tmp");
  // The second round has no [output] table at all, so the PNG comes from the other renderer, and
  // the same cleaning up is expected of it.
  for (const std::string output : {"[output]\nrenderer = \"screen\"\n", ""}) {
    SCOPED_TRACE(output.empty() ? "figure" : "screen");
    write_text("scene.toml", scene + output);
    const CommandRun run = run_surfkit({"render", "scene.toml", "-o", "picture.png"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(directory_names(), (std::vector<std::string>{"picture.png", "scene.toml", "tmp"}));
    EXPECT_EQ(directory_names("tmp"), std::vector<std::string>{});
    EXPECT_GT(file_size("picture.png"), 0);
    // Removed so that the second round cannot pass on the first round's picture.
    std::remove("picture.png");
  }
}

// The image is read back pixel by pixel, which shows that the overrides and the view file reached
// the drawing and were not just accepted.
TEST_F(SurfkitCommandTest, OverridesAndTheViewFileChangeTheScene) {
  write_text("scene.toml", good_scene);
  write_text("view.toml", "[view]\ndirection = [0, 0, 1]\n");
  // A bare value is a string: the image is renamed, and a formula sets the scale.
  const CommandRun run = run_surfkit({"render", "scene.toml", "--set", "output.image=OTHER", "--set",
                               "view.scale=2*pi", "--view", "view.toml"});
  EXPECT_EQ(run.status, 0) << run.err;
  // OTHER.IMG stands in place of OUT.IMG, not beside it.
  EXPECT_EQ(directory_names(), (std::vector<std::string>{"OTHER.IMG", "scene.toml", "view.toml"}));
  // Seen from above (the view file's direction (0, 0, 1)), x runs up the screen
  // and y to the right; x = 1 lies 0.8 * 2 pi = 5 pixels above the centre (the
  // perspective's factor at z = 0 is (10000 - 2000) / 10000).
  const std::vector<unsigned char> image = read_file("OTHER.IMG");
  ASSERT_EQ(image.size(), 640u * 480u);
  // The centre is column 320, row 240, and pixels are stored row by row, so (x, y) is at y * 640 +
  // x. The edge from x = 0 to x = 1 runs up from row 240 to about row 235.
  for (int y = 236; y <= 240; ++y) EXPECT_NE(image[y * 640 + 320], 0) << "the edge y = 0 at screen row " << y;
  // At scale 20 the edge would be 0.8 * 20 = 16 pixels long and reach row 224, crossing row 228. A
  // dark pixel there proves that the scale of 2 pi was used, and so that the view file did not
  // undo it.
  EXPECT_EQ(image[228 * 640 + 320], 0) << "x = 1 would reach here at the start scale, 20";
}

// An output reached through a link, or the view file, is still an input: the
// run is refused before it draws and every file is left as it was.
TEST_F(SurfkitCommandTest, AnOutputThatIsAnInputIsRefusedThroughLinks) {
  write_text("scene.toml", good_scene);
  write_text("view.toml", "[view]\nscale = 30\n");
  ASSERT_EQ(symlink("scene.toml", "picture.png"), 0);
  // The target does not exist when the command starts, so there is no file to compare; the clash
  // can be found only by following the link to its name.
  ASSERT_EQ(symlink("OUT.IMG", "later.png"), 0);  // to the image, not yet made
  // args come after "render scene.toml"; message is the start of the one line expected, so the
  // text after it is left open.
  struct Row {
    std::vector<std::string> args;
    std::string message;
  };
  const Row rows[] = {
      {{"-o", "picture.png"}, "surfkit: cannot write 'picture.png' (the PNG): it is the scene file 'scene.toml'"},
      {{"--view", "view.toml", "-o", "view.toml"}, "surfkit: cannot write 'view.toml' (the PNG): it is the view file"},
      {{"-o", "later.png"}, "surfkit: cannot write 'later.png' (the PNG): it is also 'OUT.IMG' (the image)"},
  };
  for (const Row& row : rows) {
    // The last argument is the output's name in all three rows.
    SCOPED_TRACE(row.args.back());
    std::vector<std::string> args = {"render", "scene.toml"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const CommandRun run = run_surfkit(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind(row.message, 0), 0u) << run.err;
    EXPECT_EQ(lines(run.err).size(), 1u) << run.err;
    // No OUT.IMG in the list: the refusal came before the image was saved.
    EXPECT_EQ(directory_names(), (std::vector<std::string>{"later.png", "picture.png", "scene.toml", "view.toml"}));
    // The picture.png row would have written through the link into the scene, so its text is
    // compared as well.
    EXPECT_EQ(slurp("scene.toml"), good_scene);
  }
}

// The scene names an image, yet neither command may write it. show runs here without a display and
// must still end with status 0 and say nothing.
TEST_F(SurfkitCommandTest, CheckAndShowWriteNothing) {
  write_text("scene.toml", good_scene);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"check", "scene.toml"}, {"show", "scene.toml"}}) {
    SCOPED_TRACE(args[0]);
    const CommandRun run = run_surfkit(args);
    EXPECT_EQ(run.status, 0) << run.err;
    // check tells each layer's work: the mesh's 2 x 41 curves (steps 40) of 51 samples (0.02 over [0, 1]).
    EXPECT_EQ(run.out + run.err, args[0] == "check" ? "surfkit: layers[0] at scene.toml:7:1, wire: 4182 samples\n" : "");
    EXPECT_EQ(directory_names(), std::vector<std::string>{"scene.toml"});
  }
}

// A layer that would write a patch file of gigabytes is drawn, but check warns.
TEST_F(SurfkitCommandTest, CheckWarnsOfAPatchFileOverAGigabyte) {
  // 6000 * 5000 steps make 30000000 patches; at 38 bytes each that is 1140000000 bytes. The
  // warning rounds this to 1.1 GB, with 1 GB taken as 10^9 bytes.
  write_text("scene.toml", surface_part + "[[layers]]\nkind = \"shaded\"\nsurface = \"s\"\nfiles = \"BIG\"\n"
                                          "steps = [6000, 5000]\n");
  const CommandRun run = run_surfkit({"check", "scene.toml"});
  // A warning does not change the status.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(lines(run.err), (std::vector<std::string>{
                                "surfkit: layers[0] at scene.toml:7:1, shaded: 30000000 patches, a patch file of "
                                "1140000000 bytes, 30000000 samples",
                                "surfkit: warning: layers[0] writes a patch file of 1.1 GB (more than 1 GB)"}));
}

TEST_F(SurfkitCommandTest, AFailedWriteWhileDrawingIsStatusOne) {
  // Room for the scene file but not for the image: the save fails and keeps nothing.
  write_text("scene.toml", good_scene);
  // The image needs 640 * 480 = 307200 bytes, so its write breaks off at 100000. The limit holds
  // for the command only, not for the test program that wrote the scene.
  const CommandRun run = run_surfkit({"render", "scene.toml"}, 100000);
  // Status 1 is for work that failed on the way; input refused beforehand gives 2.
  EXPECT_EQ(run.status, 1);
  ASSERT_EQ(lines(run.err).size(), 1u) << run.err;
  EXPECT_NE(run.err.find("OUT.IMG"), std::string::npos) << run.err;
  // The part already written must be gone too.
  EXPECT_EQ(directory_names(), std::vector<std::string>{"scene.toml"});
}

TEST_F(SurfkitCommandTest, PngAndShowImageAreTheImageToolsActions) {
  // A raw image of one colour: one byte a pixel and no header.
  std::vector<unsigned char> image(640 * 480, 4);
  write_file("pic.IMG", image);
  CommandRun run = run_surfkit({"png", "pic.IMG", "pic.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_GT(file_size("pic.png"), 0);
  // A missing image is status 1 here, unlike a missing scene, which gives 2.
  run = run_surfkit({"png", "missing.IMG", "x.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("surfkit: ", 0), 0u) << run.err;
  // run_surfkit has taken the display variables away, so opening a window must fail, and with a
  // message.
  run = run_surfkit({"show-image", "pic.IMG"});  // no display here
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("show-image: no window"), std::string::npos) << run.err;
}

// ---- Intersection layers without a start: the account, the curve's files, the check ----

// A sphere of radius 3 cut by the plane z = 1.2, each over its own rectangle: the
// circle of radius sqrt(9 - 1.44).
const std::string sphere_cut =
    "[surfaces.sphere]\nx = \"3*sin(v)*sin(u)\"\ny = \"3*sin(v)*cos(u)\"\nz = \"3*cos(v)\"\n"
    "u = [0, \"2*pi\"]\nv = [0, \"pi\"]\n"
    "[surfaces.plane]\nx = \"u\"\ny = \"v\"\nz = 1.2\nu = [-4, 4]\nv = [-4, 4]\n"
    "[[layers]]\nkind = \"wire\"\nsurface = \"plane\"\n"
    "[[layers]]\nkind = \"intersection\"\nsurfaces = [\"sphere\", \"plane\"]\nsample_step = 0.01\n";

// The rows of a CSV text, each split at its commas.
std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  // Plain splitting, without quoted fields: enough for rows of numbers. An empty field at the end
  // of a line is dropped, so "a,b," gives two fields.
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : lines(text)) {
    rows.emplace_back();
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');) rows.back().push_back(field);
  }
  return rows;
}

TEST_F(SurfkitCommandTest, RenderAndCurveGiveEachSearchedLayerOneLine) {
  write_text("scene.toml", sphere_cut);
  CommandRun run = run_surfkit({"render", "scene.toml"});
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(lines(run.err).size(), 1u) << run.err;
  EXPECT_EQ(run.err.rfind("surfkit: scene.toml:", 0), 0u) << run.err;
  // Intersections are numbered among themselves: this is number 0 although it is the second
  // [[layers]] entry, after the wire layer.
  EXPECT_NE(run.err.find("intersection 0 of sphere and plane: 1 branch (closed), "), std::string::npos) << run.err;
  // Only the leading digits are compared, which leaves room for a length measured along short
  // straight pieces.
  EXPECT_NE(run.err.find(", length 17.27"), std::string::npos) << "2 pi sqrt(7.56) = 17.2759: " << run.err;
  run = run_surfkit({"render", "scene.toml", "--quiet"});
  EXPECT_EQ(run.status, 0);
  // --quiet takes away the account as well, which is the only thing a good render says.
  EXPECT_EQ(run.out + run.err, "");
  run = run_surfkit({"curve", "scene.toml", "-o", "circle.csv"});
  EXPECT_EQ(run.status, 0);
  // The account goes to standard error, so it cannot mix with curve data sent to standard output.
  EXPECT_EQ(lines(run.err).size(), 1u) << run.err;
  EXPECT_EQ(run.out, "");
}

TEST_F(SurfkitCommandTest, CurveWritesTheBranchesAsCsvToAFileOrStandardOutput) {
  write_text("scene.toml", sphere_cut);
  const CommandRun to_file = run_surfkit({"curve", "scene.toml", "--layer", "0", "-o", "circle.csv", "-q"});
  ASSERT_EQ(to_file.status, 0) << to_file.err;
  EXPECT_EQ(to_file.err, "");
  // No --layer here: with a single intersection the result must be the same as for --layer 0. The
  // name "-" means standard output, and the directory listing below shows that no file of that
  // name was made.
  const CommandRun to_stdout = run_surfkit({"curve", "scene.toml", "-o", "-", "-q"});
  ASSERT_EQ(to_stdout.status, 0) << to_stdout.err;
  EXPECT_EQ(to_stdout.out, slurp("circle.csv"));
  EXPECT_EQ(directory_names(), (std::vector<std::string>{"circle.csv", "scene.toml"}));

  const std::vector<std::vector<std::string>> rows = csv_rows(to_stdout.out);
  // Makes sure the loop has points to test; a header alone would pass it.
  ASSERT_GT(rows.size(), 100u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"branch", "x", "y", "z", "u1", "v1", "u2", "v2"}));
  // The plane cuts the sphere at z = 1.2, so x^2 + y^2 = 9 - 1.44 = 7.56 and the radius is about
  // 2.7495.
  const double radius = std::sqrt(9 - 1.2 * 1.2);
  // Row 0 is the header. The checks on the numbers are ASSERTs, so one bad point ends the test and
  // does not repeat itself for the whole curve.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 8u);
    EXPECT_EQ(rows[i][0], "0");
    const double x = std::stod(rows[i][1]), y = std::stod(rows[i][2]), z = std::stod(rows[i][3]);
    // The tolerance also tests the text: numbers printed with few digits would miss 1e-12 after
    // being read back.
    ASSERT_NEAR(std::hypot(x, y), radius, 1e-12);
    ASSERT_NEAR(z, 1.2, 1e-12);
    // The plane's parameters are the point's x and y.
    ASSERT_NEAR(std::stod(rows[i][6]), x, 1e-12);
    // Fields 6 and 7 are u2 and v2, the parameters on the second surface named by the layer, here
    // the plane with x = u and y = v.
    ASSERT_NEAR(std::stod(rows[i][7]), y, 1e-12);
  }
}

TEST_F(SurfkitCommandTest, CurveRefusesAMissingLayerAndAnUnknownFormat) {
  write_text("scene.toml", sphere_cut);
  // Four refusals, each with status 2 and no file: --layer 1 although the scene has two layers,
  // since only intersections count; a file name whose ending gives no known format; a missing
  // directory; and no output named, which does not fall back to standard output.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } rows[] = {
      {{"curve", "scene.toml", "--layer", "1", "-o", "c.csv"}, "no intersection layer 1"},
      {{"curve", "scene.toml", "-o", "c.txt"}, ".csv or .json"},
      {{"curve", "scene.toml", "-o", "missing/c.csv"}, "missing"},
      {{"curve", "scene.toml"}, "--output"},
  };
  for (const auto& row : rows) {
    const CommandRun run = run_surfkit(row.args);
    EXPECT_EQ(run.status, 2) << row.says;
    ASSERT_EQ(lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
    EXPECT_EQ(directory_names(), std::vector<std::string>{"scene.toml"});
  }
}

// examples/scenes/sphere.toml traces its circle from a start chosen near it; from
// [2, 1, 0] the tracer's passes find only part of it.
TEST_F(SurfkitCommandTest, CheckWarnsWhereAStartMissesWhatTheSearchFinds) {
  // The scene is read from the examples directory, not copied, so the scratch directory must still
  // be empty at the end.
  const std::string scene = std::string(SURFKIT_EXAMPLE_SCENES) + "/sphere.toml";
  // Beside each layer's work ("surfkit: layers[N] at ..."), the curves' account.
  const auto curve_lines = [](const std::string& err) {
    std::vector<std::string> out;
    for (const std::string& line : lines(err))
      if (line.rfind("surfkit: layers[", 0) != 0) out.push_back(line);
    return out;
  };
  CommandRun run = run_surfkit({"check", scene});
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(curve_lines(run.err).size(), 1u) << run.err;
  EXPECT_NE(run.err.find("intersection 0 of sphere and plane: "), std::string::npos) << run.err;
  // In an override the number is the place in the layers array, counted from 0, so layers.1 is the
  // second layer even though the messages call its curve intersection 0.
  run = run_surfkit({"check", scene, "--set", "layers.1.start=[2, 1, 0]"});
  EXPECT_EQ(run.status, 0) << "a warning informs; the scene is not at fault";
  const std::vector<std::string> said = curve_lines(run.err);
  // One line more than in the run before: the account first, then the warning.
  ASSERT_EQ(said.size(), 2u) << run.err;
  // The message begins with the scene's path, which varies, so the text is searched for and not
  // compared from the start. 39:1 is a place in sphere.toml: adding or removing lines above it
  // there means changing the number here.
  EXPECT_NE(said[1].find("sphere.toml:39:1: warning: the start [2, 1, 0] draws "), std::string::npos) << said[1];
  EXPECT_NE(said[1].find("leave 'start' out"), std::string::npos) << said[1];
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(directory_names(), std::vector<std::string>{});
}

}  // namespace

#endif
