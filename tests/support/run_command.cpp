/*
 * Runs a shell command through a pipe, gathering its output until the stream ends and then
 * collecting its exit status; the game and tool paths both derive from one binary path.
 */
#include "support/run_command.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace crumble::testing {

CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  std::array<char, 512> buffer;
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) result.output.append(buffer.data(), n);
  int raw = pclose(pipe);
  // A command ended by a signal has no exit code and yields -1.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

CommandResult RunGame(const std::string& arguments) {
  return RunCommand(std::string(CRUMBLE_GAME_BINARY) + " " + arguments);
}

std::filesystem::path ToolPath(const std::string& name) {
  // Three parent steps climb from <build>/src/app/crumble to <build>.
  return std::filesystem::path(CRUMBLE_GAME_BINARY).parent_path().parent_path().parent_path() / "tools" / name;
}

}  // namespace crumble::testing
