// A window that loses the focus pauses the game clock until the focus returns.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "host/engine.h"
#include "host/render/render_host.h"

namespace crumble::host {
namespace {

void PushFocus(Uint8 change) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = change;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

TEST(WindowFocus, LosingTheFocusStopsGameTimeAndRegainingItRestoresTheTimeScale) {
  Engine engine;
  RenderOptions options;
  options.offscreen = true;  // the same event path as a window, without a real mouse
  options.width = 64;
  options.height = 64;
  RenderHost& host = AttachRenderer(engine, options);
  engine.GetClock().SetTimeScale(0.5f);
  engine.RunFrame();
  engine.RunFrame();
  float before = engine.GetClock().Time();

  PushFocus(SDL_WINDOWEVENT_FOCUS_LOST);
  for (int i = 0; i < 5; ++i) engine.RunFrame();
  EXPECT_TRUE(host.PausedByFocus());
  EXPECT_FLOAT_EQ(engine.GetClock().Time(), before) << "game time stands still";
  float unscaled = engine.GetClock().UnscaledTime();
  PushFocus(SDL_WINDOWEVENT_FOCUS_LOST);  // a second loss changes nothing
  engine.RunFrame();
  EXPECT_GT(engine.GetClock().UnscaledTime(), unscaled) << "the frames themselves go on";

  PushFocus(SDL_WINDOWEVENT_FOCUS_GAINED);
  engine.RunFrame();
  EXPECT_FALSE(host.PausedByFocus());
  EXPECT_FLOAT_EQ(engine.GetClock().TimeScale(), 0.5f);
  engine.RunFrame();
  EXPECT_GT(engine.GetClock().Time(), before);
}

}  // namespace
}  // namespace crumble::host
