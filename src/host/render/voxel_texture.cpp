/*
 * Paints a white texture and shades its first cell as one voxel face in grey. Each pixel centre
 * becomes a pair of face coordinates, the distance to the nearest edge drives a smooth ramp from
 * border shade to full brightness, and the result is rounded to a byte.
 */
#include "host/render/voxel_texture.h"

#include <algorithm>
#include <cmath>

namespace crumble::host {
namespace {

float SmoothStep(float edge0, float edge1, float x) {
  float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

uint8_t ToByte(float value) { return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

float VoxelFaceBrightness(float s, float t, const VoxelTextureLook& look) {
  s = std::clamp(s, 0.0f, 1.0f);
  t = std::clamp(t, 0.0f, 1.0f);
  float toBorder = std::min(std::min(s, 1.0f - s), std::min(t, 1.0f - t));
  // With the default look, a point 0.07 from the border is halfway up the 0.14 ramp, so inside is
  // 0.5 and the brightness 0.85.
  float inside = SmoothStep(0.0f, look.bevelWidth, toBorder);
  return look.borderBrightness + (1.0f - look.borderBrightness) * inside;
}

Image GenerateVoxelTexture(const VoxelTextureLook& look) {
  const int cell = std::max(look.cellPixels, 4);
  const int size = cell * VoxelTextureCells;
  Image image(size, size);
  std::fill(image.pixels.begin(), image.pixels.end(), Rgba8{255, 255, 255, 255});
  // Voxel quads sample [cell/4, 3*cell/4] of cell (0, 0): that span is the face.
  const float faceBegin = float(cell) * 0.25f;
  // For a cell of 32 the face starts at 8 and is 16 wide: pixel 8 maps to 0.03125, pixel 7 to
  // -0.03125, which clamps to 0.
  const float faceSize = float(cell) * 0.5f;
  for (int y = 0; y < cell; ++y) {
    for (int x = 0; x < cell; ++x) {
      // Texel centres, mapped to face coordinates; the margin clamps to the border shade.
      float s = (float(x) + 0.5f - faceBegin) / faceSize;
      float t = (float(y) + 0.5f - faceBegin) / faceSize;
      uint8_t v = ToByte(VoxelFaceBrightness(s, t, look));
      image.At(x, y) = Rgba8{v, v, v, 255};
    }
  }
  return image;
}

}  // namespace crumble::host
