// Input as the game sees it: one primary pointer (the mouse on desktop, the first finger on a
// phone) in screen pixels with the origin at the bottom-left and y up, and keys by name.
// The window feeds it from SDL events; tests and the autoplay pilot feed it the same way.
// Main thread only: the engine owns the input (Engine::GetInput), which the window feeds at the
// start of each frame, or tests and the pilot between frames.
#pragma once

#include <set>
#include <string>

#include "host/math.h"

namespace crumble::host {

class Input {
 public:
  // --- Reading (game code) --------------------------------------------------------------------
  bool PointerWentDown() const { return wentDown_; }
  bool PointerIsHeld() const { return held_; }
  bool PointerWentUp() const { return wentUp_; }
  Vec2 PointerPosition() const { return position_; }
  /// True in the frame a key went down. Keys are named as SDL names them, lower case ("space", "f1").
  bool KeyWentDown(const std::string& key) const { return keysDown_.count(key) > 0; }
  bool KeyIsHeld(const std::string& key) const { return keysHeld_.count(key) > 0; }
  /// True while the current press belongs to the UI (it went down on a button or a group that
  /// blocks input): the game starts no gesture with it. Set by the UI before Start and Update run,
  /// kept until the frame after the release.
  bool PointerCapturedByUi() const { return capturedByUi_; }
  void SetPointerCapturedByUi(bool captured) { capturedByUi_ = captured; }

  // --- Feeding (window, tests, pilot) -------------------------------------------------------
  void PressPointer(Vec2 position);
  void MovePointer(Vec2 position);
  void ReleasePointer(Vec2 position);
  void PressKey(const std::string& key);
  void ReleaseKey(const std::string& key);
  /// Forgets this frame's edges; the engine calls it when a frame has ended.
  void EndFrame();

 private:
  bool wentDown_ = false;
  bool held_ = false;
  bool wentUp_ = false;
  bool capturedByUi_ = false;
  Vec2 position_{0.0f};
  std::set<std::string> keysDown_;
  std::set<std::string> keysHeld_;
};

}  // namespace crumble::host
