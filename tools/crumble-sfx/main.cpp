// crumble-sfx: makes the game's sounds from JSON recipes, so that no recording is needed.
//
//   crumble-sfx content/sounds/recipes/hit.json content/sounds/hit.wav
//   crumble-sfx --all content/sounds/recipes content/sounds     every recipe of a folder
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <CLI/CLI.hpp>

#include "host/audio/sfx_synth.h"
#include "host/content_error.h"
#include "host/engine.h"

namespace fs = std::filesystem;
using namespace crumble::host;

namespace {

// Turns one recipe into one WAV file. Every failure leaves as an exception for main to print, and
// the output path is touched only by the final rename.
void Make(Engine& engine, const fs::path& recipe, const fs::path& output) {
  std::ifstream in(recipe);
  if (!in) throw ContentError(recipe.string(), "", "cannot open the recipe");
  std::stringstream text;
  text << in.rdbuf();
  Json json;
  try {
    json = Json::parse(text.str());
  } catch (const Json::parse_error& e) {
    // Rethrown so that the message names the recipe and the byte where parsing stopped.
    throw ContentError(recipe.string(), "byte " + std::to_string(e.byte), std::string("invalid JSON: ") + e.what());
  }
  ReadContext ctx(engine, recipe.string());
  SfxRecipe r = SfxRecipe::FromJson(json, ctx);
  std::vector<uint8_t> wav = EncodeWav(Synthesize(r), r.sampleRate);
  fs::path temporary = output;
  temporary += ".tmp";
  {
    // Binary mode keeps the platform from translating bytes of the samples as line ends.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    if (!out) throw std::runtime_error("cannot write " + temporary.string());
  }
  // Runs after the block above has closed the stream; this overload throws on failure.
  fs::rename(temporary, output);
  std::printf("crumble-sfx: %s -> %s (%.2f s)\n", recipe.string().c_str(), output.string().c_str(), double(r.duration));
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Makes WAV sounds from JSON synthesis recipes."};
  bool all = false;
  std::string input, output;
  cli.add_flag("--all", all, "Make every *.json recipe of the INPUT folder into OUTPUT/<name>.wav");
  cli.add_option("INPUT", input, "Recipe file (or folder with --all)")->required();
  cli.add_option("OUTPUT", output, "WAV file (or folder with --all)")->required();
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }
  try {
    // Created inside the try so that its errors are reported too, and shared by all recipes of a
    // run.
    Engine engine;
    if (!all) {
      Make(engine, input, output);
      return 0;
    }
    int made = 0;
    // Looks at the folder itself, not its subfolders; hit.json becomes hit.wav in the output
    // folder.
    for (const auto& entry : fs::directory_iterator(input))
      if (entry.path().extension() == ".json") {
        // A failing recipe ends the whole run, but sounds already made stay.
        Make(engine, entry.path(), fs::path(output) / (entry.path().stem().string() + ".wav"));
        ++made;
      }
    // A folder without recipes counts as a failure, so a mistyped path does not pass as success.
    if (made == 0) throw std::runtime_error("no recipe in " + input);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "crumble-sfx: %s\n", e.what());
    return 1;
  }
  return 0;
}
