// A coloured rectangle, optionally with rounded corners, or a picture (a PNG sprite) tinted by its
// colour. Sprites are content: "ui/arrow.png", read with stb_image when the scene loads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/ui/graphic.h"

namespace crumble::host::ui {

/// The pixels of a PNG picture, RGBA 8 bits per channel, rows from the top.
struct SpriteAsset {
  /// The largest picture accepted, on each side. [Units: pixels]
  static constexpr int MaxSide = 4096;
  std::string contentPath;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

class Image : public Graphic {
 public:
  std::shared_ptr<SpriteAsset> Sprite;
  /// Radius of the rounded corners (ignored with a sprite). [Units: canvas units] [Limit: >= 0]
  float CornerRadius = 0.0f;
};

}  // namespace crumble::host::ui
