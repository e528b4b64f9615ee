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
  Vec3 corners[8];
  for (int i = 0; i < 8; ++i) {
    Vec3 local((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    corners[i] = Vec3(placement * Vec4(local, 1.0f));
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
  float minUp = std::cos(glm::radians(maxSlopeDegrees));
  Mat4 normalMatrix = glm::transpose(glm::inverse(placement));
  for (const Face& f : faces) {
    Vec3 n = Vec3(normalMatrix * Vec4(f.normal, 0.0f));
    float length = glm::length(n);
    bool walkable = length > 0.0f && n.y / length >= minUp;
    AddTriangle(corners[f.a], corners[f.b], corners[f.c], walkable);
    AddTriangle(corners[f.a], corners[f.c], corners[f.d], walkable);
  }
}

void NavGeometry::Clear() {
  vertices_.clear();
  triangles_.clear();
  areas_.clear();
}

}  // namespace crumble::host
