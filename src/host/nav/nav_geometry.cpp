#include "host/nav/nav_geometry.h"

#include <cmath>

namespace crumble::host {

namespace {
constexpr uint8_t kWalkableArea = 63;  // Recast's RC_WALKABLE_AREA
}

void NavGeometry::AddTriangle(Vec3 a, Vec3 b, Vec3 c, bool walkable) {
  int base = VertexCount();
  for (Vec3 v : {a, b, c}) {
    vertices_.push_back(v.x);
    vertices_.push_back(v.y);
    vertices_.push_back(v.z);
  }
  triangles_.insert(triangles_.end(), {base, base + 1, base + 2});
  areas_.push_back(walkable ? kWalkableArea : 0);
}

void NavGeometry::AddBox(const Mat4& placement, Vec3 lo, Vec3 hi, float maxSlopeDegrees) {
  // The eight corners are shared by the box's twelve triangles.
  int base = VertexCount();
  for (int i = 0; i < 8; ++i) {
    Vec3 local((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    Vec3 corner(placement * Vec4(local, 1.0f));
    vertices_.insert(vertices_.end(), {corner.x, corner.y, corner.z});
  }
  // Each face: four corner indices and its outward normal in the box's own space.
  struct Face {
    int a, b, c, d;
    Vec3 normal;
  };
  static const Face faces[6] = {
      {2, 3, 7, 6, {0, 1, 0}},  {0, 1, 5, 4, {0, -1, 0}}, {1, 3, 7, 5, {1, 0, 0}},
      {0, 2, 6, 4, {-1, 0, 0}}, {4, 5, 7, 6, {0, 0, 1}},  {0, 1, 3, 2, {0, 0, -1}},
  };
  // A source adds many boxes with one placement: its normal matrix is worked out once.
  if (!hasNormalMatrix_ || placement != normalPlacement_) {
    normalPlacement_ = placement;
    normalMatrix_ = glm::transpose(glm::inverse(placement));
    hasNormalMatrix_ = true;
  }
  float minUp = std::cos(glm::radians(maxSlopeDegrees));
  for (const Face& f : faces) {
    Vec3 n = Vec3(normalMatrix_ * Vec4(f.normal, 0.0f));
    float length = glm::length(n);
    uint8_t area = length > 0.0f && n.y / length >= minUp ? kWalkableArea : 0;
    triangles_.insert(triangles_.end(), {base + f.a, base + f.b, base + f.c, base + f.a, base + f.c, base + f.d});
    areas_.insert(areas_.end(), {area, area});
  }
}

void NavGeometry::Clear() {
  vertices_.clear();
  triangles_.clear();
  areas_.clear();
}

}  // namespace crumble::host
