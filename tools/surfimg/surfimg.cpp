// surfimg.cpp: the image tool: converts a saved screen image to a PNG, or shows
// it in the window. Unlike the toolkit it prints: its usage, one line for each
// failure or warning, on standard error, and exits non-zero on failure.
#include <cstdio>
#include <cstring>

#include "tools/picture/picture_actions.h"

namespace {

constexpr const char* program = "surfimg";

using surfimg::max_scale;
using surfimg::min_scale;

// Exit statuses.
using surfimg::exit_done;
using surfimg::exit_failed;
constexpr int exit_usage = 2;  // the command line is wrong

void print_usage(std::FILE* out) {
  std::fprintf(out,
               "usage: surfimg png IMAGE OUT.png [--scale N]\n"
               "       surfimg show IMAGE\n"
               "       surfimg --help\n"
               "\n"
               "IMAGE is a saved screen image: one byte per pixel (the colour index), 640 bytes a\n"
               "row, rows from the top, no header; byte 255 ends the picture. It is opened exactly\n"
               "as given and laid out on a cleared 640x480 screen of 16 colours: bytes past the\n"
               "end mark or the file's end stay black, and only a byte's low 4 bits count. A file\n"
               "shorter than a whole screen (307200 bytes) is shown with a warning.\n"
               "\n"
               "  png   writes the picture as an indexed (palette) PNG. OUT.png appears only when\n"
               "        complete: it is written under a temporary name beside it, then renamed;\n"
               "        a link is saved through and an existing file keeps its mode. '-' writes\n"
               "        to standard output, and a device or FIFO is written into directly. An\n"
               "        OUT.png that is IMAGE itself is refused.\n"
               "  show  shows the picture in a window until a key is pressed; needs a display.\n"
               "\n"
               "  --scale N  enlarges each pixel to N x N, N a whole number from %d to %d (default %d)\n"
               "  --help     prints this text\n"
               "\n"
               "Exit status: %d done, %d a file could not be read or written or no window could\n"
               "be opened, %d a wrong command line.\n",
               min_scale, max_scale, min_scale, exit_done, exit_failed, exit_usage);
}

int usage_error(const char* what, const char* arg) {
  std::fprintf(stderr, "%s: %s%s%s%s (try '%s --help')\n", program, what, arg ? " '" : "", arg ? arg : "",
               arg ? "'" : "", program);
  return exit_usage;
}

int scale_error(const char* value) {
  std::fprintf(stderr, "%s: --scale takes a whole number from %d to %d%s%s%s (try '%s --help')\n", program,
               min_scale, max_scale, value ? ", not '" : "", value ? value : "", value ? "'" : "", program);
  return exit_usage;
}

// A whole decimal number in [min_scale, max_scale], digits only; 0 when it is not one.
int parse_scale(const char* text) {
  int value = 0;
  if (*text == '\0') return 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return 0;
    value = value * 10 + (*c - '0');
    if (value > max_scale) return 0;
  }
  return value >= min_scale ? value : 0;
}

struct Command {
  const char* verb = nullptr;     // "png" or "show"
  const char* operands[3] = {};   // IMAGE, OUT.png; a third one is an error
  int operand_count = 0;
  int scale = 0;                  // 0 when --scale was not given
};

// Reads the command line into command; a status >= 0 when the program must end with it.
int parse_command_line(int argc, char** argv, Command& command) {
  // --help wins wherever it stands before "--", even after a wrong argument.
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      print_usage(stdout);
      return exit_done;
    }
  }
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!options_end && std::strcmp(arg, "--") == 0) {
      options_end = true;
    } else if (!options_end && std::strncmp(arg, "--scale", 7) == 0 && (arg[7] == '\0' || arg[7] == '=')) {
      const char* value = arg[7] == '=' ? arg + 8 : (i + 1 < argc ? argv[++i] : nullptr);
      command.scale = value ? parse_scale(value) : 0;
      if (command.scale == 0) return scale_error(value);
    } else if (!options_end && arg[0] == '-' && arg[1] != '\0') {
      return usage_error("unknown option", arg);
    } else if (!command.verb) {
      command.verb = arg;
    } else if (command.operand_count < 3) {
      command.operands[command.operand_count++] = arg;
    }
  }
  if (!command.verb) return usage_error("no command given", nullptr);
  const bool png = std::strcmp(command.verb, "png") == 0, show = std::strcmp(command.verb, "show") == 0;
  if (!png && !show) return usage_error("unknown command", command.verb);
  if (png && command.operand_count != 2) return usage_error("png takes IMAGE and OUT.png", nullptr);
  if (show && command.operand_count != 1) return usage_error("show takes one IMAGE", nullptr);
  if (show && command.scale != 0) return usage_error("show takes no --scale", nullptr);
  if (command.scale == 0) command.scale = min_scale;
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  Command command;
  const int status = parse_command_line(argc, argv, command);
  if (status >= 0) return status;
  if (std::strcmp(command.verb, "png") == 0)
    return surfimg::picture_to_png(program, command.operands[0], command.operands[1], command.scale);
  return surfimg::show_picture(program, "show", command.operands[0]);
}
