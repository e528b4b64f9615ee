/*
 * Looks up the level once, then each frame derives the label from the time left and deactivates
 * its own object when play begins.
 */
#include "flow/level_start_counter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "flow/game_level.h"
#include "host/clock.h"
#include "host/component_registry.h"
#include "host/engine.h"

namespace crumble {

namespace {
const bool registered = host::RegisterComponent<LevelStartCounter>(
    "LevelStartCounter", [](auto& type) { type.Field("Label", &LevelStartCounter::Label); });
}  // namespace

void LevelStartCounter::Start() { level = host::FindObjectOfType<GameLevel>(); }

void LevelStartCounter::Update() {
  if (!level) return;
  float now = host::GameTime();
  // StartTime is read each frame, so a changed start moves the countdown. From 3.5 s left the
  // label shows 3; at 2.5 it turns to 2, and just below 1.5 to 1, which stays until the end
  // because the clamp lifts a rounded 0.
  float remaining = level->StartTime() - now;
  // Halves round to even (3.5 → 4, 2.5 → 2), then 1 to 3 is what a countdown shows.
  int shown = int(std::clamp(std::nearbyint(remaining), 1.0f, 3.0f));
  if (Label) Label->SetText(std::to_string(shown));
  if (now >= level->StartTime()) GameObject().SetActive(false);
}

}  // namespace crumble
