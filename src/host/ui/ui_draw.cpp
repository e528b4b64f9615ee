/*
 * Draws the engine's canvases into ImGui's background draw list each frame. AttachUiDrawing hooks
 * two render host events: the first prepares the font atlas before the GUI frame, the second
 * applies layouts and calls BuildUiDrawList. That walks each canvas and hands its nodes to a
 * Drawer, which flips bottom-left pixels into ImGui's top-left units and emits images and labels.
 * Sprite textures are cached between frames in SpriteTextures, whose calls, destructor included,
 * need the GL context.
 */
#include "host/ui/ui_draw.h"

#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/engine.h"
#include "host/render/render_host.h"
#include "host/ui/canvas.h"
#include "host/ui/image.h"
#include "host/ui/text_label.h"
#include "host/ui/ui_fonts.h"
#include "host/ui/ui_tree.h"

namespace crumble::host::ui {

// --- Sprite textures ---------------------------------------------------------------------------

SpriteTextures::~SpriteTextures() {
  for (auto& [key, entry] : entries) glDeleteTextures(1, &entry.texture);
}

unsigned int SpriteTextures::TextureOf(const std::shared_ptr<SpriteAsset>& sprite) {
  auto it = entries.find(sprite.get());
  // The key is a bare address, which a new sprite can reuse after the old one is freed. The weak
  // pointer tells them apart: if it has expired, the texture belongs to the dead sprite and is
  // replaced.
  if (it != entries.end() && !it->second.sprite.expired()) return it->second.texture;
  if (it != entries.end()) {
    glDeleteTextures(1, &it->second.texture);
    entries.erase(it);
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps, without which the
  // texture would be incomplete. Clamping keeps linear filtering from blending in the opposite
  // edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // The pixels are uploaded once per sprite, so later changes to them do not reach an existing
  // texture.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, sprite->width, sprite->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               sprite->pixels.data());
  entries[sprite.get()] = Entry{sprite, texture};
  return texture;
}

void SpriteTextures::DropUnused() {
  for (auto it = entries.begin(); it != entries.end();) {
    if (it->second.sprite.expired()) {
      glDeleteTextures(1, &it->second.texture);
      // erase returns the next iterator; incrementing the erased one would be undefined.
      it = entries.erase(it);
    } else {
      ++it;
    }
  }
}

// --- Building the draw list ------------------------------------------------------------------

namespace {

ImU32 ToColor(Rgba c, float alpha) {
  // Clamping comes first because the packed colour has eight bits per channel and larger values
  // would spill into neighbours. Alpha 0.5 under a node alpha of 0.5 gives 0.25, stored as 64.
  c = glm::clamp(c, Rgba(0.0f), Rgba(1.0f));
  c.a *= std::clamp(alpha, 0.0f, 1.0f);
  auto channel = [](float v) { return int(std::lround(v * 255.0f)); };
  return IM_COL32(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

/// Draw-list units per drawable pixel on each axis: 1 / ImGui's framebuffer scale (1 unless the
/// window is HiDPI). A scale that is not positive (a minimised window) counts as 1.
Vec2 UnitsPerPixel() {
  ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
  return Vec2(scale.x > 0.0f ? 1.0f / scale.x : 1.0f, scale.y > 0.0f ? 1.0f / scale.y : 1.0f);
}

// Works in drawable pixels and converts only when emitting. With a screen 1600 pixels high and a
// framebuffer scale of 2, Flip sends (100, 1500) to (50, 50).
struct Drawer {
  ImDrawList& list;
  UiFonts& fonts;
  float screenHeight;
  SpriteTextures* textures;
  Vec2 units;

  /// Screen pixels (origin bottom-left) → ImGui's display units (origin top-left).
  ImVec2 Flip(Vec2 p) const { return ImVec2(p.x * units.x, (screenHeight - p.y) * units.y); }
  /// Pixels measured from the top of the screen → display units.
  ImVec2 ToUnits(float x, float yFromTop) const { return ImVec2(x * units.x, yFromTop * units.y); }

  void DrawImage(const Image& image, const UiNode& node) {
    Rgba color = image.DrawnColor();
    ImU32 col = ToColor(color, node.alpha);
    // Tested after rounding to eight bits, so an image too faint to show adds no commands and
    // loads no texture.
    if ((col >> IM_COL32_A_SHIFT) == 0) return;
    Vec2 lo = node.rect.min, hi = node.rect.Max();
    ImVec2 bl = Flip(node.toScreen.Apply(lo)), tl = Flip(node.toScreen.Apply(Vec2(lo.x, hi.y)));
    ImVec2 tr = Flip(node.toScreen.Apply(hi)), br = Flip(node.toScreen.Apply(Vec2(hi.x, lo.y)));
    if (image.Sprite && textures != nullptr && !image.Sprite->pixels.empty()) {
      ImTextureID texture = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(textures->TextureOf(image.Sprite)));
      // Texture row 0 goes to the top edge, so sprite pixels are expected top row first. A quad
      // follows any rotation, but CornerRadius has no effect on sprites.
      list.AddImageQuad(texture, tl, tr, br, bl, ImVec2(0, 0), ImVec2(1, 0), ImVec2(1, 1), ImVec2(0, 1), col);
      return;
    }
    if (!node.toScreen.HasRotation()) {
      // A negative scale can swap the corners, so they are sorted again before being passed as
      // minimum and maximum.
      ImVec2 min(std::min(tl.x, br.x), std::min(tl.y, br.y)), max(std::max(tl.x, br.x), std::max(tl.y, br.y));
      float rounding = image.CornerRadius * node.toScreen.ScaleY() * units.y;
      // Limits the radius to half the shorter side: a 200 x 40 box with radius 50 gets 20.
      rounding = std::min(rounding, 0.5f * std::min(max.x - min.x, max.y - min.y));
      list.AddRectFilled(min, max, col, std::max(0.0f, rounding));
      return;
    }
    list.AddQuadFilled(tl, tr, br, bl, col);
  }

  void DrawLabel(const TextLabel& label, const UiNode& node) {
    const std::vector<TextRun>& runs = label.Runs();
    if (runs.empty()) return;
    Rgba base = label.DrawnColor();
    float pixelSize = label.FontSize * node.toScreen.ScaleY();
    // Written as a negated comparison so that NaN is rejected too.
    if (!(pixelSize >= 1.0f)) return;
    // Both weights are fetched up front because one label can mix them. Get also notes a size that
    // is not baked yet, which leads to a rebuild before a later frame.
    ImFont* regular = fonts.Get(pixelSize, false);
    ImFont* bold = fonts.Get(pixelSize, true);
    if (regular == nullptr || bold == nullptr) return;

    // Lines and their widths.
    struct Line {
      size_t first, end;
      float width;
    };
    std::vector<Line> lines;
    size_t first = 0;
    float width = 0.0f;
    for (size_t i = 0; i < runs.size(); ++i) {
      const TextRun& run = runs[i];
      ImFont* font = (label.Bold || run.bold) ? bold : regular;
      width += font->CalcTextSizeA(pixelSize, 1e9f, 0.0f, run.text.data(), run.text.data() + run.text.size()).x;
      // Each line covers the runs from first up to but not including end. The last run closes its
      // line even without a break.
      if (run.lineBreak || i + 1 == runs.size()) {
        lines.push_back({first, i + 1, width});
        first = i + 1;
        width = 0.0f;
      }
    }

    Vec2 corners[4] = {
        node.toScreen.Apply(node.rect.min), node.toScreen.Apply(Vec2(node.rect.min.x, node.rect.Max().y)),
        node.toScreen.Apply(node.rect.Max()), node.toScreen.Apply(Vec2(node.rect.Max().x, node.rect.min.y))};
    // A rotated label is aligned within the upright box around its four corners.
    Vec2 lo = corners[0], hi = corners[0];
    for (Vec2 c : corners) {
      lo = glm::min(lo, c);
      hi = glm::max(hi, c);
    }
    Vec2 fractions = AlignmentFractions(label.Alignment);
    float lineHeight = pixelSize;
    float blockHeight = lineHeight * float(lines.size());
    // The fraction is inverted because top counts downwards. In a box 200 high, two lines of 48
    // take 96 and leave 104: upper alignment adds 0, middle 52 and lower 104. Text taller than the
    // box makes this negative and overflows, evenly on both sides when centred.
    float top = (screenHeight - hi.y) + ((hi.y - lo.y) - blockHeight) * (1.0f - fractions.y);
    for (size_t l = 0; l < lines.size(); ++l) {
      const Line& line = lines[l];
      float x = lo.x + ((hi.x - lo.x) - line.width) * fractions.x;
      float y = top + lineHeight * float(l);
      for (size_t i = line.first; i < line.end; ++i) {
        const TextRun& run = runs[i];
        if (run.text.empty()) continue;
        ImFont* font = (label.Bold || run.bold) ? bold : regular;
        // A colour tag replaces the label's own colour but is still multiplied by its tint.
        Rgba color = run.hasColor ? run.color * label.Tint() : base;
        const char* begin = run.text.data();
        const char* end = begin + run.text.size();
        // Placed on whole pixels, then drawn at the size that covers pixelSize pixels.
        list.AddText(font, pixelSize * units.y, ToUnits(std::round(x), std::round(y)), ToColor(color, node.alpha),
                     begin, end);
        // x advances unrounded, so rounding errors do not add up across runs.
        x += font->CalcTextSizeA(pixelSize, 1e9f, 0.0f, begin, end).x;
      }
    }
  }

  void Draw(const UiNode& node) {
    // Graphics on the same object are drawn in component order, later ones on top.
    for (const auto& component : node.object->Components()) {
      Component* c = component.get();
      if (!c->Enabled() || c->IsDestroyed()) continue;
      if (const auto* image = dynamic_cast<const Image*>(c))
        DrawImage(*image, node);
      else if (const auto* label = dynamic_cast<const TextLabel*>(c))
        DrawLabel(*label, node);
    }
  }
};

}  // namespace

void BuildUiDrawList(const UiSystem& ui, ImDrawList& list, UiFonts& fonts, float screenHeight,
                     SpriteTextures* textures) {
  // The framebuffer scale is read once here, so the right ImGui context must be current.
  Drawer drawer{list, fonts, screenHeight, textures, UnitsPerPixel()};
  for (Canvas* canvas : ui.CanvasesInDrawOrder())
    WalkCanvas(*canvas, true, [&](const UiNode& node) { drawer.Draw(node); });
}

// --- In the window ---------------------------------------------------------------------------

namespace {

/// The UI's drawing state for an engine with graphics: fonts and sprite textures. Made after the
/// render host, so it goes (and deletes its textures) while the GL context still exists.
struct UiRenderer {
  UiFonts fonts;
  SpriteTextures textures;
  bool fontsReady = false;
  // Subscriptions hold this only weakly, so it expires with the renderer whose raw pointer their
  // handlers capture.
  std::shared_ptr<int> alive = std::make_shared<int>(0);
};

}  // namespace

bool AttachUiDrawing(Engine& engine) {
  RenderHost* host = engine.FindService<RenderHost>();
  // Nothing is subscribed before this point, so a failed call can be repeated. A successful one
  // should not be, as it would subscribe and draw twice.
  if (host == nullptr || !host->HasGraphics()) return false;
  UiRenderer& renderer = engine.Service<UiRenderer>();
  UiRenderer* r = &renderer;
  Engine* e = &engine;
  std::weak_ptr<const void> lifetime = renderer.alive;
  host->OnBeforeGui.Subscribe(lifetime, [r] {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    // After the first setup the atlas is baked again only when drawing has asked for a new size.
    // Baking clears the atlas and its ImFont pointers, so it happens here, before any text of the
    // frame is queued.
    if (r->fontsReady && !r->fonts.NeedsRebuild()) return;
    // A font texture exists once the renderer has drawn a frame; before that it makes one itself.
    bool hadTexture = atlas.TexID != ImTextureID{};
    if (!r->fontsReady)
      r->fonts.Setup(atlas);
    else
      r->fonts.Rebuild(atlas);
    r->fontsReady = true;
    // The existing GL texture still holds the old glyph layout, so it is replaced.
    if (hadTexture) {
      ImGui_ImplOpenGL3_DestroyFontsTexture();
      ImGui_ImplOpenGL3_CreateFontsTexture();
    }
  });
  host->OnGui.Subscribe(lifetime, [r, e] {
    UiSystem* ui = UiSystem::Find(*e);
    if (ui == nullptr) return;
    // What the frame's code changed is laid out before it is drawn.
    ui->ApplyLayouts();
    // Runs before the list is built, so the list never refers to a texture deleted here.
    r->textures.DropUnused();
    BuildUiDrawList(*ui, *ImGui::GetBackgroundDrawList(), r->fonts, float(e->ScreenHeight()), &r->textures);
  });
  return true;
}

}  // namespace crumble::host::ui
