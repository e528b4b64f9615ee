/*
 * Drives the motors of one game controller through SDL, keeping the opened controller between
 * calls.
 */
#include "host/fx/rumble.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace crumble::host {

bool Rumble(float low, float high, float seconds) {
  // Only runs with a window have SDL's video up; headless runs and tests never touch devices.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  static SDL_GameController* controller = nullptr;
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0 && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
  // A detached controller is closed so that the search below runs again; an attached one skips the
  // search.
  if (controller && !SDL_GameControllerGetAttached(controller)) {
    SDL_GameControllerClose(controller);
    controller = nullptr;
  }
  for (int i = 0; !controller && i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i)) controller = SDL_GameControllerOpen(i);
  if (!controller) return false;
  // Clamping comes before the cast, which could not hold larger values: 0.5 gives 32767, 1.5 gives
  // 65535.
  auto strength = [](float v) { return Uint16(std::clamp(v, 0.0f, 1.0f) * 65535.0f); };
  Uint32 ms = Uint32(std::clamp(seconds, 0.0f, 10.0f) * 1000.0f);
  return SDL_GameControllerRumble(controller, strength(low), strength(high), ms) == 0;
}

}  // namespace crumble::host
