// Where the game and its tools find the content folder when none is named, and the version they
// all report.
#pragma once

#include <filesystem>

namespace crumble::host {

/// A content folder (one holding build.json) beside the executable or above it (an installed game,
/// a build folder inside the source tree), else the source tree the program was built from, else
/// ./content.
std::filesystem::path DefaultContentFolder();

/// The game's version, "0.1.0".
const char* GameVersion();

}  // namespace crumble::host
