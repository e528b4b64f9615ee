#include "voxels/voxel_side_info.h"

#include <cmath>

#include <glm/gtx/quaternion.hpp>

namespace crumble {

namespace {

Quat ShortestArcFromUp(Vec3 to) {
  const Vec3 up(0.0f, 1.0f, 0.0f);
  float cosine = glm::dot(up, to);
  // Opposite vectors have no unique shortest arc: take the half turn about x.
  if (cosine < -0.999999f) return Quat(0.0f, 1.0f, 0.0f, 0.0f);
  return glm::rotation(up, to);
}

}  // namespace

VoxelSideInfo::VoxelSideInfo(Vec3i normal, int opositeIndex, float distanceCost, bool isSide,
                             const std::array<Vec2, 4>& uvs, float uvRotation)
    : OpositeIndex(opositeIndex),
      Normal(normal),
      Rotation(ShortestArcFromUp(normal.ToVec3())),
      DistanceCost(distanceCost),
      IsSide(isSide) {
  Vec2 centre(0.0f);
  for (const Vec2& uv : uvs) centre += uv;
  centre /= 4.0f;
  // In double precision the quarter turns come out exact.
  double radians = double(uvRotation) * 3.14159265358979323846 / 180.0;
  double c = std::cos(radians), s = std::sin(radians);
  for (size_t j = 0; j < 4; ++j) {
    double x = double(uvs[j].x - centre.x), y = double(uvs[j].y - centre.y);
    double rx = x * c - y * s + centre.x, ry = x * s + y * c + centre.y;
    UVs[j] = Vec2(float(rx * 0.0625), float(ry * 0.0625));
  }
}

}  // namespace crumble
