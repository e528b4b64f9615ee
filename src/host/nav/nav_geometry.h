// The triangles a navigation tile is built from: world-space triangles, each marked walkable (its
// top may be stood on) or not (it only blocks). Sources add boxes; the builder rasterises them.
#pragma once

#include <cstdint>
#include <vector>

#include "host/math.h"

namespace crumble::host {

class NavGeometry {
 public:
  /// Adds the box from `localMin` to `localMax` placed by `placement`: its faces that face upward
  /// (within `maxSlopeDegrees` of up) are walkable, the others only block.
  void AddBox(const Mat4& placement, Vec3 localMin, Vec3 localMax, float maxSlopeDegrees = 45.0f);
  /// Adds one triangle.
  void AddTriangle(Vec3 a, Vec3 b, Vec3 c, bool walkable);
  void Clear();

  const std::vector<float>& Vertices() const { return vertices_; }
  const std::vector<int>& Triangles() const { return triangles_; }
  /// One per triangle: the walkable area (63) or nothing (0).
  const std::vector<uint8_t>& Areas() const { return areas_; }
  int TriangleCount() const { return int(areas_.size()); }
  int VertexCount() const { return int(vertices_.size() / 3); }

 private:
  std::vector<float> vertices_;
  std::vector<int> triangles_;
  std::vector<uint8_t> areas_;
  // The normal matrix of the last placement AddBox saw.
  Mat4 normalPlacement_{1.0f};
  Mat4 normalMatrix_{1.0f};
  bool hasNormalMatrix_ = false;
};

/// A world box as seen from above: the tile rebuilds a change covers.
struct NavBounds {
  Vec3 min{0.0f};
  Vec3 max{0.0f};
  bool Overlaps(const NavBounds& o) const {
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
           max.z >= o.min.z;
  }
  static NavBounds Of(const Aabb& box) { return {box.Min(), box.Max()}; }
};

/// Something that stands in the navigation: the ground, a structure. Its owner registers it with
/// the navigation (see Navigation::AddSource) and tells it when it changed.
class NavGeometrySource {
 public:
  virtual ~NavGeometrySource() = default;
  /// Where the source's geometry lies (world). Tiles outside it never ask for its triangles.
  virtual NavBounds GeometryBounds() const = 0;
  /// Adds the source's triangles that may touch `region` (more is harmless, less is not). Called
  /// from the tile builds, so a source may bring itself up to date here.
  virtual void CollectGeometry(const NavBounds& region, NavGeometry& out) = 0;
};

}  // namespace crumble::host
