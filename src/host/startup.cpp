/*
 * Keeps start-up hooks in one shared list and calls those of a requested phase in the order they
 * were added.
 */
#include "host/startup.h"

#include <vector>

namespace crumble::host {
namespace {
struct Hook {
  StartupPhase phase;
  std::string name;
  std::function<void()> run;
};
// Built on first use, so static initialisers in other source files can register whatever order
// they run in.
std::vector<Hook>& Hooks() {
  static std::vector<Hook> hooks;
  return hooks;
}
}  // namespace

bool RegisterStartupHook(StartupPhase phase, std::string name, std::function<void()> hook) {
  Hooks().push_back(Hook{phase, std::move(name), std::move(hook)});
  return true;
}

void RunStartupHooks(StartupPhase phase) {
  for (size_t i = 0; i < Hooks().size(); ++i)
    if (Hooks()[i].phase == phase) Hooks()[i].run();
}

}  // namespace crumble::host
