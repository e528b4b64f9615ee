// What a headless run prints as it plays: every scene it loads, and in a level each body that
// reaches a new stage, each death and the level's outcome, one line each with frame and game time.
// Main thread only; the log's subscriptions hold the engine by reference and end with it, or with
// the objects they watch.
#pragma once

namespace crumble::host {
class Engine;
}

namespace crumble::app {

/// Prints the run's events to standard output from now on.
void AttachRunLog(host::Engine& engine);

/// Prints where the level stands: its state and one line per participant.
void PrintLevelSummary(host::Engine& engine);

}  // namespace crumble::app
