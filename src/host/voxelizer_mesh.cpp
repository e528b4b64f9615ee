#include "host/voxelizer_mesh.h"

#include <algorithm>
#include <cmath>

namespace crumble::host {

Rgba TextureImage::Sample(Vec2 uv) const {
  if (Width <= 0 || Height <= 0 || Pixels.size() < size_t(Width) * size_t(Height) * 4) return Rgba(1.0f);
  // Repeat outside 0..1 (0 and 1 themselves are the picture's edges, not wrapped, so that a
  // point on the border of a texture island reads the island), then pick the texel whose square
  // holds the point; row 0 is the top of the picture.
  auto wrap = [](float t) {
    if (!std::isfinite(t)) return 0.0f;
    return t >= 0.0f && t <= 1.0f ? t : t - std::floor(t);
  };
  int x = std::clamp(int(wrap(uv.x) * float(Width)), 0, Width - 1);
  int y = std::clamp(int((1.0f - wrap(uv.y)) * float(Height)), 0, Height - 1);
  const uint8_t* p = &Pixels[(size_t(y) * size_t(Width) + size_t(x)) * 4];
  return Rgba(float(p[0]) / 255.0f, float(p[1]) / 255.0f, float(p[2]) / 255.0f, float(p[3]) / 255.0f);
}

Rgba VoxelizerMaterial::ColorAt(Vec2 uv) const { return Texture ? Color * Texture->Sample(uv) : Color; }

}  // namespace crumble::host
