// The summary of a run, for tests, benchmarks and scripts: the level being played (its scene,
// state, start time and death order) and each participant's name, kind, points, kills, stage and
// whether it is destroyed, with the frames run and the game time.
// Main thread only; the caller owns the JSON returned.
#pragma once

#include <filesystem>

#include <nlohmann/json.hpp>

namespace crumble {

namespace host {
class Engine;
}

/// The summary as JSON:
///   { "frames": 600, "gameTime": 10.0,
///     "level": { "scene": "sandbox", "state": "PLAYING", "startTime": 3.52, "finished": false,
///                "deathOrder": ["Kiwi"] } | null,
///     "participants": [ { "name": "YOU", "kind": "player", "points": 61, "kills": 1, "stage": 1,
///                         "destroyed": false }, ... ] }
/// Participants are the level's, in its order; without a level, every controller in the scenes.
nlohmann::ordered_json MakeRunReport(host::Engine& engine);

/// Writes MakeRunReport to `path` (through a temporary file renamed into place). Raises
/// std::runtime_error when the file cannot be written.
void WriteRunReport(host::Engine& engine, const std::filesystem::path& path);

}  // namespace crumble
