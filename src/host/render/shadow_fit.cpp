#include "host/render/shadow_fit.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>

namespace crumble::host {
namespace {

struct Range3 {
  Vec3 min{std::numeric_limits<float>::max()};
  Vec3 max{std::numeric_limits<float>::lowest()};
  void Add(Vec3 p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  bool Empty() const { return min.x > max.x; }
};

}  // namespace

ShadowProjection FitShadowProjection(const CameraView& camera, Vec3 lightDirection, std::span<const Aabb> casters,
                                     float distance, int mapSize) {
  ShadowProjection result;
  float length = glm::length(lightDirection);
  if (casters.empty() || !(length > 0.0f) || mapSize <= 0 || !(distance > 0.0f)) return result;
  Vec3 along = lightDirection / length;
  Vec3 up = std::abs(along.y) > 0.99f ? Vec3(0.0f, 0.0f, 1.0f) : Vec3(0.0f, 1.0f, 0.0f);
  // The light's view space: looking along the light, z grows away from it.
  Mat4 lightView = glm::lookAtLH(Vec3(0.0f), along, up);

  Range3 casterRange;
  for (const Aabb& box : casters) {
    for (int corner = 0; corner < 8; ++corner) {
      Vec3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
      casterRange.Add(Vec3(lightView * Vec4(box.center + sign * box.extents, 1.0f)));
    }
  }
  Range3 viewRange;
  for (Vec3 corner : ViewVolumeCorners(camera, distance)) viewRange.Add(Vec3(lightView * Vec4(corner, 1.0f)));

  // Across the light: only casters over the viewed region matter (a shadow lies straight along the
  // light from its caster). Along the light: from the first caster to the furthest receiver.
  Vec2 lo = glm::max(Vec2(casterRange.min), Vec2(viewRange.min));
  Vec2 hi = glm::min(Vec2(casterRange.max), Vec2(viewRange.max));
  if (lo.x >= hi.x || lo.y >= hi.y) return result;
  float nearZ = casterRange.min.z;
  float farZ = std::max(casterRange.max.z, viewRange.max.z);
  float depthMargin = std::max(0.01f * (farZ - nearZ), 0.05f);
  nearZ -= depthMargin;
  farZ += depthMargin;

  // A little room across the light so that filtering at the rim samples real texels.
  Vec2 size = hi - lo;
  Vec2 pad = size * (2.0f / float(mapSize));
  lo -= pad;
  hi += pad;

  Mat4 lightProjection = glm::orthoLH_NO(lo.x, hi.x, lo.y, hi.y, nearZ, farZ);
  result.valid = true;
  result.worldToLightClip = lightProjection * lightView;
  Mat4 toUnit = glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
  result.worldToShadowMap = toUnit * result.worldToLightClip;
  result.texelWorldSize = std::max(hi.x - lo.x, hi.y - lo.y) / float(mapSize);
  return result;
}

}  // namespace crumble::host
