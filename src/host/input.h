// Input as the game sees it: one primary pointer (the mouse on desktop, the first finger on a
// phone) in screen pixels with the origin at the bottom-left and y up, and keys by name.
//
// Everything that feeds it (the window, tests, the pilots of headless runs, an input replay) goes
// through the feeding calls below, which are the one seam where input enters the game: each call
// becomes an InputEvent, is applied at once and is shown to the observers (the input recorder).
// While a replay holds the input (SetReplaying(true)) every ordinary feeding call is ignored and
// only FeedReplayed applies events, so the window and the pilots are switched off.
// Main thread only: the engine owns the input (Engine::GetInput), which the window feeds at the
// start of each frame, or tests and the pilots between frames.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "host/event.h"
#include "host/math.h"

namespace crumble::host {

/// One thing fed into the input: a pointer press, move or release at a position, or a key press
/// or release by name.
struct InputEvent {
  enum class Kind : uint8_t { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp };
  Kind kind = Kind::PointerMove;
  /// Pointer events: screen pixels, origin bottom-left, y up.
  Vec2 position{0.0f};
  /// Key events: the key's name ("space").
  std::string key;

  bool operator==(const InputEvent&) const = default;
};

/// The names events are written with ("down", "move", "up", "key-down", "key-up").
const char* InputEventKindName(InputEvent::Kind kind);
/// The kind of a name written by InputEventKindName; false for an unknown name.
bool InputEventKindFromName(const std::string& name, InputEvent::Kind& kind);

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

  // --- Feeding (window, tests, pilots) ----------------------------------------------------------
  void PressPointer(Vec2 position);
  void MovePointer(Vec2 position);
  void ReleasePointer(Vec2 position);
  /// Ends a held gesture with a release at the last position (the window lost focus, the finger
  /// was cancelled), so that no drag stays stuck. Nothing happens when the pointer is up.
  void CancelPointer();
  void PressKey(const std::string& key);
  void ReleaseKey(const std::string& key);
  /// Any of the above as an event. Ignored while a replay holds the input.
  void Feed(const InputEvent& event);

  // --- Recording and replay ---------------------------------------------------------------------
  /// Raised with every event applied, in the order applied, replayed ones included.
  Event<const InputEvent&> OnEvent;
  /// While true, ordinary feeding is ignored and only FeedReplayed applies events.
  void SetReplaying(bool replaying) { replaying_ = replaying; }
  bool IsReplaying() const { return replaying_; }
  void FeedReplayed(const InputEvent& event) { Apply(event); }
  /// Frames ended since the engine started: the index of the frame now being fed and read.
  int64_t Frame() const { return frame_; }

  /// Forgets this frame's edges; the engine calls it when a frame has ended.
  void EndFrame();

 private:
  void Apply(const InputEvent& event);

  bool wentDown_ = false;
  bool held_ = false;
  bool wentUp_ = false;
  bool replaying_ = false;
  bool capturedByUi_ = false;
  int64_t frame_ = 0;
  Vec2 position_{0.0f};
  std::set<std::string> keysDown_;
  std::set<std::string> keysHeld_;
};

}  // namespace crumble::host
