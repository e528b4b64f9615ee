// The UI's TrueType font (DejaVu Sans, regular and bold) in ImGui's font atlas. Glyphs are baked at
// a few pixel sizes; text is drawn with the smallest baked size at least as large as asked, scaled
// down. A size not baked yet is drawn scaled from the nearest one and baked before the next frame.
#pragma once

#include <set>
#include <string>

struct ImFont;
struct ImFontAtlas;

namespace crumble::host::ui {

class UiFonts {
 public:
  /// The folder the font files are read from (Debian's fonts-dejavu-core).
  static constexpr const char* FontFolder = "/usr/share/fonts/truetype/dejavu";
  static constexpr const char* RegularFile = "DejaVuSans.ttf";
  static constexpr const char* BoldFile = "DejaVuSans-Bold.ttf";
  /// The sizes that can be baked. [Units: pixels]
  static constexpr float BakeSizes[] = {16.0f, 24.0f, 32.0f, 48.0f, 64.0f, 96.0f, 128.0f, 192.0f};

  /// Bakes the first sizes into `atlas` (its own default font stays first, for ImGui's windows).
  /// Returns false when the font files cannot be read; text is then drawn in ImGui's default font.
  bool Setup(ImFontAtlas& atlas);
  /// The font to draw `pixelSize` text with.
  ImFont* Get(float pixelSize, bool bold);
  /// True when a size was asked for that is not baked yet.
  bool NeedsRebuild() const { return !wanted.empty(); }
  /// Bakes the asked-for sizes into `atlas` anew. The caller makes the renderer's font texture again.
  void Rebuild(ImFontAtlas& atlas);
  bool HasTrueType() const { return trueType; }

 private:
  void Bake(ImFontAtlas& atlas);

  ImFontAtlas* atlas_ = nullptr;
  std::set<int> baked;  // indices into BakeSizes
  std::set<int> wanted;
  bool trueType = false;
};

}  // namespace crumble::host::ui
