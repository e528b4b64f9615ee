// The overlay canvas and the UI system of an engine.
//
// A Canvas is the root of a tree of UI objects drawn over the 3D picture, in screen pixels. Its
// contents are laid out in canvas units of a reference resolution (a phone held upright,
// 1080 x 1920) and scaled to the screen: the scale factor blends the width ratio and the height
// ratio by MatchWidthOrHeight (0: width decides, 1: height decides), geometrically. Canvases draw in
// SortOrder (higher on top), then in the order they were enabled; within one, children draw over
// their parents and later siblings over earlier ones.
//
// The UiSystem (one per engine, made by the first canvas) runs the UI's part of each frame:
//   - after the fixed steps, before Start and Update: layouts are applied, cross-fades advance, and
//     the pointer goes to the UI first. A press that lands on an interactable button or on a group
//     that blocks input is taken: Input::PointerCapturedByUi() says so to the game until the
//     pointer is released, so the game starts no gesture with it. Clicks are raised here too.
//   - when the window draws (also offscreen pictures): the canvases are drawn through ImGui's draw
//     lists (ui_draw.h), after the 3D scene.
#pragma once

#include <memory>
#include <vector>

#include "host/component.h"
#include "host/math.h"
#include "host/ref.h"
#include "host/ui/rect_transform.h"

namespace crumble::host {
class Engine;
}

namespace crumble::host::ui {

class Button;
class ButtonClickSound;
class Graphic;
class UiGroup;

class Canvas : public Component {
 public:
  /// [Units: canvas units] [Limit: > 0]
  Vec2 ReferenceResolution{1080.0f, 1920.0f};
  /// [Limit: 0..1]
  float MatchWidthOrHeight = 0.5f;
  int SortOrder = 0;

  /// Fails with std::invalid_argument unless both sides are positive.
  void SetReferenceResolution(Vec2 resolution);

  /// Screen pixels per canvas unit.
  float ScaleFactor() const;
  /// The canvas's own rectangle in canvas units: the whole screen, origin at the bottom-left.
  Rect CanvasRect() const;

  void OnEnable() override;
  void OnDisable() override;
};

/// What a screen point hits, topmost first: an interactable button, or a group that blocks input.
struct UiHit {
  Button* button = nullptr;
  UiGroup* group = nullptr;
  explicit operator bool() const { return button != nullptr || group != nullptr; }
};

class UiSystem {
 public:
  /// The engine's UI system, made (and tied to the engine's frames) on first use.
  static UiSystem& Of(Engine& engine);
  /// The engine's UI system when one exists.
  static UiSystem* Find(Engine& engine);

  UiSystem() = default;
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  /// Enabled canvases in drawing order (bottom first). Valid until a canvas is enabled or disabled.
  std::vector<Canvas*> CanvasesInDrawOrder() const;
  /// The topmost thing a screen point hits.
  UiHit HitTest(Vec2 screen) const;

  /// The UI's part of a frame before the game's updates (see above); the engine calls it.
  void Update();
  /// Applies every layout group of every enabled canvas.
  void ApplyLayouts();

  void AddCanvas(Canvas& canvas);
  void RemoveCanvas(Canvas& canvas);
  void TrackCrossFade(Graphic& graphic);
  /// A button that went away no longer holds the pointer.
  void Forget(Button& button);
  /// The button the pointer went down on, while it is held.
  Button* PressedButton() const { return pressed.Get(); }

  /// The click sound of every button (the one enabled last is heard).
  void AddClickSound(ButtonClickSound& sound);
  void RemoveClickSound(ButtonClickSound& sound);
  /// Plays the click sound, if one is enabled; buttons call it as they are clicked.
  void PlayClickSound();

 private:
  void Attach(Engine& engine);
  void HandlePointer();

  Engine* engine = nullptr;
  std::vector<Ref<Canvas>> canvases;
  std::vector<Ref<Graphic>> fading;
  std::vector<Ref<ButtonClickSound>> clickSounds;
  Ref<Button> pressed;
  Ref<Button> hovered;
  Ref<Button> selected;
  bool capturing = false;
  bool drawing = false;
  std::shared_ptr<int> alive = std::make_shared<int>(0);
};

}  // namespace crumble::host::ui
