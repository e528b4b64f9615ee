// The one logging facility. Errors always reach stderr (a player's bug report needs them); debug
// messages only in debug builds.
// Safe on any thread: each message is one write to stderr.
#pragma once

#include <string_view>

namespace crumble::host {

void LogError(std::string_view message);
void LogWarning(std::string_view message);
#ifdef NDEBUG
inline void LogDebug(std::string_view) {}
#else
void LogDebug(std::string_view message);
#endif

}  // namespace crumble::host
