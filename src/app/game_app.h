#pragma once

namespace crumble::app {

/// Runs the game with a command line; returns the process exit status.
int RunGame(int argc, char** argv);

}  // namespace crumble::app
