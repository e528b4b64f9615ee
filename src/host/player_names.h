// Plausible display names for computer-controlled opponents, drawn at random.
// PlayerNames() views static storage, valid for the run; RandomPlayerName draws from the current
// engine's generator, so main thread only.
#pragma once

#include <span>
#include <string>

namespace crumble::host {

/// Every name the generator can return.
std::span<const char* const> PlayerNames();

/// A name drawn uniformly from PlayerNames() with the current engine's random numbers.
std::string RandomPlayerName();

}  // namespace crumble::host
