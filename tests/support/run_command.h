// Runs the built game or a tool as a script would, and captures what it prints.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>

namespace crumble::testing {

struct CommandResult {
  /// The exit status, or -1 when the command could not start or did not exit normally.
  int status = -1;
  /// Standard output and standard error, interleaved as printed.
  std::string output;
  size_t Lines() const { return size_t(std::count(output.begin(), output.end(), '\n')); }
};

/// Runs `command` through the shell with its standard error joined to its output.
CommandResult RunCommand(const std::string& command);
/// Runs the built game with `arguments`.
CommandResult RunGame(const std::string& arguments);
/// The built tool `name` (the game is at <build>/src/app/crumble, the tools at <build>/tools/<name>).
std::filesystem::path ToolPath(const std::string& name);

}  // namespace crumble::testing
