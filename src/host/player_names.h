// Plausible display names for computer-controlled opponents, drawn at random.
// PlayerNames() views static storage, valid for the run; RandomPlayerName draws from the current
// engine's generator, so main thread only.
#pragma once

#include <span>
#include <string>

namespace crumble::host {

/// Every name the generator can return.
std::span<const char* const> PlayerNames();

/// A name drawn uniformly from those of PlayerNames() not in `taken`, with the current engine's
/// random numbers (one draw whatever is taken). When every name is taken, any name may come up:
/// a level with more opponents than names still gets names.
std::string RandomPlayerName(std::span<const std::string> taken = {});

}  // namespace crumble::host
