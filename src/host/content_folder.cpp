/*
 * Searches for content/build.json from the executable's folder upwards, then falls back.
 */
#include "host/content_folder.h"

#include <system_error>

namespace crumble::host {

namespace fs = std::filesystem;

fs::path DefaultContentFolder() {
  std::error_code ec;
  fs::path exe = fs::canonical("/proc/self/exe", ec);
  // For /opt/game/bin/app this tries /opt/game/bin, /opt/game and /opt, not the root; an
  // unresolved path skips the loop.
  for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
    if (fs::exists(dir / "content" / "build.json", ec)) return dir / "content";
#ifdef CRUMBLE_SOURCE_CONTENT_DIR
  if (fs::exists(fs::path(CRUMBLE_SOURCE_CONTENT_DIR) / "build.json", ec)) return CRUMBLE_SOURCE_CONTENT_DIR;
#endif
  return fs::current_path() / "content";
}

const char* GameVersion() { return CRUMBLE_VERSION; }

}  // namespace crumble::host
