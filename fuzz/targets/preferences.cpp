// seeds: fuzz/seeds/preferences/*.json
// A preferences file of any content: read (corrupt means defaults), then written again.
#include "host/preferences.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace crumble;
  static const std::filesystem::path folder = fuzz::ContentCopy().parent_path() / "data";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "preferences.json", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  host::Preferences preferences(folder);
  preferences.SetInt("CURR_LEVEL", preferences.GetInt("CURR_LEVEL") + 1);
  if (host::Preferences(folder).GetInt("CURR_LEVEL") != preferences.GetInt("CURR_LEVEL")) std::abort();
  return 0;
}
