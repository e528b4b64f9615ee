// Drawing the UI: every enabled canvas of the engine, in order, into an ImGui draw list, after the
// 3D scene and under ImGui's own windows (the developer overlay stays on top). Images are filled
// rectangles (rounded when asked) or textured quads; labels are runs of text in the UI fonts.
// Labels ignore rotation: their text is placed upright at their rectangle.
#pragma once

#include <map>
#include <memory>

struct ImDrawList;

namespace crumble::host {
class Engine;
}

namespace crumble::host::ui {

class UiSystem;
class UiFonts;
struct SpriteAsset;

/// GL textures of the sprites drawn so far, made on first use, dropped with their sprites.
class SpriteTextures {
 public:
  SpriteTextures() = default;
  ~SpriteTextures();
  SpriteTextures(const SpriteTextures&) = delete;
  SpriteTextures& operator=(const SpriteTextures&) = delete;

  /// The texture of a sprite (needs the GL context current).
  unsigned int TextureOf(const std::shared_ptr<SpriteAsset>& sprite);
  /// Deletes the textures of sprites nothing holds any more.
  void DropUnused();

 private:
  struct Entry {
    std::weak_ptr<SpriteAsset> sprite;
    unsigned int texture = 0;
  };
  std::map<const SpriteAsset*, Entry> entries;
};

/// Adds the draw commands of every canvas of `ui` to `list`, for a screen `screenHeight` pixels
/// high. Without `textures` sprites are drawn as plain rectangles of their colour.
///
/// The UI is laid out and hit in drawable pixels (the framebuffer's), while ImGui's draw lists are
/// in its display units: on a HiDPI window the display is the window's size and each unit covers
/// DisplayFramebufferScale pixels. Positions and text sizes are divided by the current ImGui
/// context's scale here, so the UI lands on the pixels its hit tests use; the fonts stay baked at
/// the drawable size, so text stays sharp.
void BuildUiDrawList(const UiSystem& ui, ImDrawList& list, UiFonts& fonts, float screenHeight,
                     SpriteTextures* textures);

/// Draws the engine's UI in its window and pictures from now on, when it has graphics; false when
/// it has none (yet). The UI system calls it until it succeeds.
bool AttachUiDrawing(Engine& engine);

}  // namespace crumble::host::ui
