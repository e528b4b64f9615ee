/*
 * Binds the window and picture fields of a RenderOptions to a CLI11 parser, which writes into them
 * while parsing and leaves the defaults where an option is not given.
 */
#include "host/render/render_options.h"

#include <CLI/CLI.hpp>

#include <string>
#include <utility>

namespace crumble::host {

void AddRenderOptions(CLI::App& cli, RenderOptions& options) {
  cli.add_option("--screenshot", options.screenshotPath, "Write a PNG picture of the last frame to PATH");
  cli.add_option_function<std::pair<double, std::string>>(
         "--screenshot-every",
         [&options](const std::pair<double, std::string>& value) {
           // Written as a negation so that NaN, which fails every ordered comparison, is refused
           // along with 0 and negative numbers.
           if (!(value.first > 0.0)) throw CLI::ValidationError("--screenshot-every", "SECONDS must be greater than 0");
           if (value.second.empty()) throw CLI::ValidationError("--screenshot-every", "DIR must not be empty");
           // Stored only after both checks, so a refused pair changes neither field.
           options.screenshotEverySeconds = value.first;
           options.screenshotFolder = value.second;
         },
         "Write a PNG picture every SECONDS into the folder DIR")
      ->type_name("SECONDS DIR");
  cli.add_option("--width", options.width, "Window and picture width in pixels")->check(CLI::Range(1, 16384));
  cli.add_option("--height", options.height, "Window and picture height in pixels")->check(CLI::Range(1, 16384));
  cli.add_flag("--fullscreen", options.fullscreen, "Fill the screen");
  cli.add_flag("--vsync", options.vsync, "Wait for the display's refresh at every frame");
}

}  // namespace crumble::host
