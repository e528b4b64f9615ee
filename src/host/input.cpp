#include "host/input.h"

namespace crumble::host {

void Input::PressPointer(Vec2 position) {
  position_ = position;
  if (!held_) wentDown_ = true;
  held_ = true;
}

void Input::MovePointer(Vec2 position) { position_ = position; }

void Input::ReleasePointer(Vec2 position) {
  position_ = position;
  if (held_) wentUp_ = true;
  held_ = false;
}

void Input::PressKey(const std::string& key) {
  if (!keysHeld_.count(key)) keysDown_.insert(key);
  keysHeld_.insert(key);
}

void Input::ReleaseKey(const std::string& key) { keysHeld_.erase(key); }

void Input::EndFrame() {
  wentDown_ = false;
  wentUp_ = false;
  keysDown_.clear();
}

}  // namespace crumble::host
