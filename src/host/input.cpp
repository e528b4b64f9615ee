/*
 * Turns pointer and key calls into events and applies them to the state the game reads. The calls
 * go through Feed, which drops them during a replay. Apply updates the held state and this frame's
 * edges before it raises OnEvent, so observers see the new state. EndFrame must follow each frame,
 * or the edges stay set.
 */
#include "host/input.h"

#include <array>
#include <utility>

namespace crumble::host {

namespace {
// Both lookups below read this table, so a new kind needs its row here to be written and read
// back.
constexpr std::array<std::pair<InputEvent::Kind, const char*>, 5> KindNames{{
    {InputEvent::Kind::PointerDown, "down"},
    {InputEvent::Kind::PointerMove, "move"},
    {InputEvent::Kind::PointerUp, "up"},
    {InputEvent::Kind::KeyDown, "key-down"},
    {InputEvent::Kind::KeyUp, "key-up"},
}};

InputEvent PointerEvent(InputEvent::Kind kind, Vec2 position) {
  InputEvent event;
  event.kind = kind;
  event.position = position;
  return event;
}

InputEvent KeyEvent(InputEvent::Kind kind, const std::string& key) {
  InputEvent event;
  event.kind = kind;
  event.key = key;
  return event;
}
}  // namespace

const char* InputEventKindName(InputEvent::Kind kind) {
  for (const auto& [k, name] : KindNames)
    if (k == kind) return name;
  return "?";
}

bool InputEventKindFromName(const std::string& name, InputEvent::Kind& kind) {
  for (const auto& [k, n] : KindNames)
    if (name == n) {
      kind = k;
      return true;
    }
  return false;
}

void Input::PressPointer(Vec2 position) { Feed(PointerEvent(InputEvent::Kind::PointerDown, position)); }
void Input::MovePointer(Vec2 position) { Feed(PointerEvent(InputEvent::Kind::PointerMove, position)); }
void Input::ReleasePointer(Vec2 position) { Feed(PointerEvent(InputEvent::Kind::PointerUp, position)); }

void Input::CancelPointer() {
  // Goes through Feed like any release, so observers see it and a replay ignores it.
  if (held_) ReleasePointer(position_);
}

void Input::PressKey(const std::string& key) { Feed(KeyEvent(InputEvent::Kind::KeyDown, key)); }
void Input::ReleaseKey(const std::string& key) { Feed(KeyEvent(InputEvent::Kind::KeyUp, key)); }

void Input::Feed(const InputEvent& event) {
  if (!replaying_) Apply(event);
}

void Input::Apply(const InputEvent& event) {
  switch (event.kind) {
    case InputEvent::Kind::PointerDown:
      position_ = event.position;
      // A second press while held only moves the pointer. Press and release within one frame leave
      // both edges set and held_ false.
      if (!held_) wentDown_ = true;
      held_ = true;
      break;
    case InputEvent::Kind::PointerMove: position_ = event.position; break;
    case InputEvent::Kind::PointerUp:
      position_ = event.position;
      if (held_) wentUp_ = true;
      held_ = false;
      break;
    case InputEvent::Kind::KeyDown:
      // Repeated key-downs of a held key give no new edge.
      if (!keysHeld_.count(event.key)) keysDown_.insert(event.key);
      keysHeld_.insert(event.key);
      break;
    case InputEvent::Kind::KeyUp: keysHeld_.erase(event.key); break;
  }
  OnEvent.Raise(event);
}

// Held keys, the held pointer and its position carry over into the next frame.
void Input::EndFrame() {
  wentDown_ = false;
  wentUp_ = false;
  keysDown_.clear();
  ++frame_;
}

}  // namespace crumble::host
