// command_image.cpp: surfkit png IMAGE OUT.png and surfkit show-image IMAGE,
// the image tool's two actions.
#include "tools/common/command.h"
#include "tools/picture/picture_actions.h"

namespace surfkit_command {

// Registers two subcommands, png and show-image, and returns each paired with its own callable.
// Neither does any work here: the chosen callable passes the parsed paths to the picture actions,
// and what they return becomes the exit status.
std::vector<Subcommand> add_image_commands(CLI::App& surfkit) {
  struct Options {
    std::string image, out;
    int scale = surfimg::min_scale;
  };
  // One Options serves both subcommands, and both bind their image argument to the same field.
  // Each callable holds a share, which keeps the strings behind c_str() alive during the call.
  auto options = std::make_shared<Options>();
  CLI::App* png = surfkit.add_subcommand("png", "Write a saved screen image (.IMG) as a PNG");
  png->add_option("image", options->image, "The image file: one byte per pixel, 640 a row")->required();
  png->add_option("out", options->out, "The PNG to write")->required();
  png->add_option("--scale", options->scale, "Enlarge each pixel to N x N")
      ->check(CLI::Range(surfimg::min_scale, surfimg::max_scale));
  CLI::App* show = surfkit.add_subcommand("show-image", "Show a saved screen image in a window until a key");
  show->add_option("image", options->image, "The image file")->required();
  return {{png,
           [options] {
             return surfimg::picture_to_png("surfkit", options->image.c_str(), options->out.c_str(),
                                            options->scale);
           }},
          {show, [options] { return surfimg::show_picture("surfkit", "show-image", options->image.c_str()); }}};
}

}  // namespace surfkit_command
