/*
 * Scales canvases to the screen and runs the UI's share of each engine frame. The first canvas or
 * click sound to be enabled creates the UiSystem, which subscribes its Update to the engine's
 * fixed-steps event. Update applies layouts, advances cross-fades and then handles the pointer, so
 * hits are tested against the rectangles just laid out. Canvases, graphics, sounds and buttons are
 * held through Ref and checked before use, as they may go away between frames.
 */
#include "host/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "host/component_registry.h"
#include "host/engine.h"
#include "host/input.h"
#include "host/ui/button.h"
#include "host/ui/button_click_sound.h"
#include "host/ui/graphic.h"
#include "host/ui/layout_group.h"
#include "host/ui/ui_draw.h"
#include "host/ui/ui_tree.h"

namespace crumble::host::ui {

namespace {
const bool registered = RegisterComponent<Canvas>("Canvas", [](auto& type) {
  type.Setter("ReferenceResolution", &Canvas::SetReferenceResolution)
      .Field("MatchWidthOrHeight", &Canvas::MatchWidthOrHeight, 0.0f, 1.0f)
      .Field("SortOrder", &Canvas::SortOrder);
});
}  // namespace

void Canvas::SetReferenceResolution(Vec2 resolution) {
  // Written as a negated test so that NaN, which fails every comparison, is rejected as well.
  if (!(resolution.x > 0.0f && resolution.y > 0.0f && resolution.x <= 100000.0f && resolution.y <= 100000.0f))
    throw std::invalid_argument("ReferenceResolution must be positive (and at most 100000) on both axes");
  ReferenceResolution = resolution;
}

float Canvas::ScaleFactor() const {
  Engine& engine = GameObject().GetEngine();
  float w = float(std::max(1, engine.ScreenWidth())), h = float(std::max(1, engine.ScreenHeight()));
  // A reference side that is not positive cannot scale anything: such a canvas draws 1:1.
  if (!(ReferenceResolution.x > 0.0f) || !(ReferenceResolution.y > 0.0f)) return 1.0f;
  float match = std::clamp(MatchWidthOrHeight, 0.0f, 1.0f);
  // Blending the logarithms gives a geometric mean. With a 1080 x 1920 reference, a 2160 x 1920
  // screen and a match of 0.5, the logs are 1 and 0, and the scale is 2^0.5, about 1.41, rather
  // than 1.5.
  float logWidth = std::log2(w / ReferenceResolution.x), logHeight = std::log2(h / ReferenceResolution.y);
  return std::exp2(logWidth + (logHeight - logWidth) * match);
}

Rect Canvas::CanvasRect() const {
  Engine& engine = GameObject().GetEngine();
  float s = ScaleFactor();
  return Rect{Vec2(0.0f), Vec2(float(engine.ScreenWidth()), float(engine.ScreenHeight())) / s};
}

void Canvas::OnEnable() { UiSystem::Of(GameObject().GetEngine()).AddCanvas(*this); }

void Canvas::OnDisable() {
  if (UiSystem* ui = UiSystem::Find(GameObject().GetEngine())) ui->RemoveCanvas(*this);
}

// --- UiSystem ------------------------------------------------------------------------------------

UiSystem& UiSystem::Of(Engine& engine) {
  UiSystem& ui = engine.Service<UiSystem>();
  // The service starts out without an engine, so a null pointer marks the first use, and Attach
  // subscribes to the frame event just once.
  if (ui.engine == nullptr) ui.Attach(engine);
  return ui;
}

UiSystem* UiSystem::Find(Engine& engine) { return engine.FindService<UiSystem>(); }

void UiSystem::Attach(Engine& e) {
  engine = &e;
  // The callback captures a bare this, so it is subscribed with a handle that expires when this
  // UiSystem is destroyed.
  std::weak_ptr<const void> lifetime = alive;
  e.OnFixedStepsDone.Subscribe(lifetime, [this] { Update(); });
  drawing = AttachUiDrawing(e);
}

void UiSystem::AddCanvas(Canvas& canvas) {
  // Removing first prevents a duplicate and moves a re-enabled canvas to the end, the order that
  // ties in SortOrder fall back on.
  RemoveCanvas(canvas);
  canvases.emplace_back(&canvas);
}

void UiSystem::RemoveCanvas(Canvas& canvas) {
  // Entries whose canvas is gone are swept out along the way.
  std::erase_if(canvases, [&](const Ref<Canvas>& c) { return !c || c.Get() == &canvas; });
}

std::vector<Canvas*> UiSystem::CanvasesInDrawOrder() const {
  std::vector<Canvas*> order;
  for (const Ref<Canvas>& c : canvases)
    if (Canvas* canvas = c.Get(); canvas && canvas->IsActiveAndEnabled()) order.push_back(canvas);
  std::stable_sort(order.begin(), order.end(),
                   [](const Canvas* a, const Canvas* b) { return a->SortOrder < b->SortOrder; });
  return order;
}

UiHit UiSystem::HitTest(Vec2 screen) const {
  UiHit hit;
  for (Canvas* canvas : CanvasesInDrawOrder()) {
    WalkCanvas(*canvas, false, [&](const UiNode& node) {
      if (!node.reachable) return;
      Button* button = node.object->GetComponent<Button>();
      // A disabled or non-interactable button does not count as a hit, so the point goes to
      // whatever lies beneath it, or to a blocking group on the same node.
      bool takesButton = button && button->Enabled() && button->Interactable();
      bool takesGroup = node.group && node.group->BlocksInput;
      if (!takesButton && !takesGroup) return;
      if (!NodeContains(node, screen)) return;
      // Later in drawing order is on top.
      hit = takesButton ? UiHit{button, nullptr} : UiHit{nullptr, node.group};
    });
  }
  return hit;
}

void UiSystem::ApplyLayouts() {
  for (Canvas* canvas : CanvasesInDrawOrder()) RebuildLayoutImmediate(canvas->GameObject());
}

void UiSystem::TrackCrossFade(Graphic& graphic) {
  // A second entry for the same graphic would advance its fade twice per frame.
  for (const Ref<Graphic>& g : fading)
    if (g.Get() == &graphic) return;
  fading.emplace_back(&graphic);
}

void UiSystem::Forget(Button& button) {
  if (pressed.Get() == &button) pressed.Reset();
  if (hovered.Get() == &button) hovered.Reset();
  if (selected.Get() == &button) selected.Reset();
}

void UiSystem::AddClickSound(ButtonClickSound& sound) {
  RemoveClickSound(sound);
  clickSounds.emplace_back(&sound);
}

void UiSystem::RemoveClickSound(ButtonClickSound& sound) {
  std::erase_if(clickSounds, [&](const Ref<ButtonClickSound>& s) { return !s || s.Get() == &sound; });
}

void UiSystem::PlayClickSound() {
  for (auto it = clickSounds.rbegin(); it != clickSounds.rend(); ++it)
    if (ButtonClickSound* sound = it->Get(); sound && sound->IsActiveAndEnabled()) {
      sound->Play();
      return;
    }
}

void UiSystem::Update() {
  if (engine == nullptr) return;
  // A window or pictures may be asked for after the first canvas appeared.
  if (!drawing) drawing = AttachUiDrawing(*engine);
  ApplyLayouts();
  float dt = engine->GetClock().UnscaledDeltaTime();
  for (const Ref<Graphic>& g : fading)
    if (Graphic* graphic = g.Get()) graphic->AdvanceCrossFade(dt);
  // Finished fades leave the list here; CrossFadeColor adds the graphic again when a new one
  // starts.
  std::erase_if(fading, [](const Ref<Graphic>& g) { return !g || !g->IsCrossFading(); });
  HandlePointer();
}

void UiSystem::HandlePointer() {
  Input& input = engine->GetInput();
  Vec2 at = input.PointerPosition();
  // A press the UI took stays taken until the frame after its release (or a new press).
  if (capturing && (input.PointerWentDown() || (!input.PointerIsHeld() && !input.PointerWentUp()))) {
    capturing = false;
    input.SetPointerCapturedByUi(false);
  }

  // Remembers who held each role before this frame, so that a button losing its role also gets its
  // state worked out again below.
  Button* before[3] = {pressed.Get(), hovered.Get(), selected.Get()};
  UiHit hit = HitTest(at);
  Button* clicked = nullptr;

  if (input.PointerWentDown()) {
    if (hit) {
      capturing = true;
      input.SetPointerCapturedByUi(true);
    }
    // Landing on a blocking group or on nothing stores null here, so a release over a button later
    // is no click.
    pressed.Reset(hit.button);
    if (selected.Get() != hit.button) selected.Reset();
  }
  if (input.PointerWentUp()) {
    // A click needs the release on the button that took the press. Because the press is handled
    // first, a press and release within one frame still count.
    if (Button* b = pressed.Get(); b && hit.button == b) {
      clicked = b;
      selected.Reset(b);
    }
    pressed.Reset();
  }
  // Nothing is highlighted while the pointer is held, so dragging across other buttons leaves them
  // alone.
  hovered.Reset(input.PointerIsHeld() ? nullptr : hit.button);

  auto stateOf = [&](Button* b) {
    // The order sets the priority. A held button shows Pressed while the pointer is over it;
    // dragged off, it falls back to Selected or Normal, and it shows Pressed again if the pointer
    // returns before release.
    if (b == pressed.Get() && hit.button == b) return SelectionState::Pressed;
    if (b == selected.Get()) return SelectionState::Selected;
    if (b == hovered.Get()) return SelectionState::Highlighted;
    return SelectionState::Normal;
  };
  Button* after[3] = {pressed.Get(), hovered.Get(), selected.Get()};
  for (Button* b : before)
    if (b) b->SetState(stateOf(b));
  // A button may appear in both lists; the second SetState asks for the same state and returns
  // early.
  for (Button* b : after)
    if (b) b->SetState(stateOf(b));

  // Last, so that a click handler may hide or destroy anything.
  if (clicked) clicked->Press();
}

}  // namespace crumble::host::ui
