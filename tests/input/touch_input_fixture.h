// An engine with one InputManager and the three gesture detectors listening to it, fed through
// the engine's input as the window feeds it. Headless frames are 1/60 s long.
#pragma once

#include <vector>

#include "host/engine.h"
#include "input/input_manager.h"
#include "input/swipes_detector.h"
#include "input/taps_detector.h"
#include "input/touch_direction_detector.h"

namespace crumble::testing {

struct TouchInput {
  host::Engine engine;
  InputManager* manager = nullptr;
  TouchDirectionDetector* direction = nullptr;
  SwipesDetector* swipes = nullptr;
  TapsDetector* taps = nullptr;
  std::vector<Vec2> swipesSeen;
  int tapsSeen = 0;

  TouchInput() {
    host::SceneObject* object = engine.CreateObject("Input");
    manager = object->AddComponent<InputManager>();
    direction = object->AddComponent<TouchDirectionDetector>();
    direction->manager = manager;
    swipes = object->AddComponent<SwipesDetector>();
    swipes->manager = manager;
    swipes->minSwipeDistance = 60.0f;
    swipes->maxSwipeTime = 0.5f;
    taps = object->AddComponent<TapsDetector>();
    taps->manager = manager;
    swipes->OnDirectionalSwipe.Subscribe([this](Vec2 d) { swipesSeen.push_back(d); });
    taps->OnFastTap.Subscribe([this] { ++tapsSeen; });
    // Past the first frames, so that the swipe detector's "last swipe at 0" lies behind.
    Frames(12);
  }
  host::Input& Pointer() { return engine.GetInput(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame();
  }
  /// Down at `from`, then `steps` frames moving evenly to `to`, then up there.
  void Stroke(Vec2 from, Vec2 to, int steps) {
    Pointer().PressPointer(from);
    Frames(1);
    for (int i = 1; i <= steps; ++i) {
      Pointer().MovePointer(from + (to - from) * (float(i) / float(steps)));
      Frames(1);
    }
    Pointer().ReleasePointer(to);
    Frames(1);
  }
};

}  // namespace crumble::testing
