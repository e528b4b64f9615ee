#include "host/ui/ui_fonts.h"

#include <imgui.h>

#include <filesystem>
#include <string>

#include "host/log.h"

namespace crumble::host::ui {

namespace {
constexpr int SizeCount = int(std::size(UiFonts::BakeSizes));

int BucketFor(float pixelSize) {
  for (int i = 0; i < SizeCount; ++i)
    if (UiFonts::BakeSizes[i] >= pixelSize) return i;
  return SizeCount - 1;
}

std::string FontPath(const char* file) { return std::string(UiFonts::FontFolder) + "/" + file; }
}  // namespace

bool UiFonts::Setup(ImFontAtlas& atlas) {
  atlas_ = &atlas;
  std::error_code ec;
  trueType = std::filesystem::exists(FontPath(RegularFile), ec) && std::filesystem::exists(FontPath(BoldFile), ec);
  if (!trueType)
    LogError(std::string("UI: the font files are missing from ") + FontFolder + " (install fonts-dejavu-core)");
  // Sizes a phone-sized window uses at once: the first picture already has its text.
  baked = {BucketFor(32.0f), BucketFor(64.0f)};
  wanted.clear();
  Bake(atlas);
  return trueType;
}

void UiFonts::Bake(ImFontAtlas& atlas) {
  atlas.Clear();
  atlas.AddFontDefault();
  if (trueType) {
    for (int index : baked) {
      float size = BakeSizes[index];
      ImFontConfig config;
      // Large glyphs need no horizontal oversampling, which would only grow the atlas.
      config.OversampleH = size >= 48.0f ? 1 : 2;
      config.OversampleV = 1;
      for (const char* file : {RegularFile, BoldFile}) {
        ImFontConfig c = config;
        std::snprintf(c.Name, sizeof(c.Name), "%s %.0fpx", file, double(size));
        atlas.AddFontFromFileTTF(FontPath(file).c_str(), size, &c, atlas.GetGlyphRangesDefault());
      }
    }
  }
  atlas.Build();
}

ImFont* UiFonts::Get(float pixelSize, bool bold) {
  if (atlas_ == nullptr || atlas_->Fonts.empty()) return nullptr;
  if (!trueType) return atlas_->Fonts[0];
  int want = BucketFor(pixelSize);
  if (!baked.count(want)) wanted.insert(want);
  // The best baked size: the smallest at least as large, else the largest.
  int use = -1;
  for (int index : baked)
    if (index >= want) {
      use = index;
      break;
    }
  if (use < 0) use = *baked.rbegin();
  int position = 0;
  for (int index : baked) {
    if (index == use) break;
    ++position;
  }
  // Font 0 is ImGui's own; then regular and bold for each baked size in order.
  int font = 1 + position * 2 + (bold ? 1 : 0);
  return font < atlas_->Fonts.Size ? atlas_->Fonts[font] : atlas_->Fonts[0];
}

void UiFonts::Rebuild(ImFontAtlas& atlas) {
  atlas_ = &atlas;
  baked.insert(wanted.begin(), wanted.end());
  wanted.clear();
  Bake(atlas);
}

}  // namespace crumble::host::ui
