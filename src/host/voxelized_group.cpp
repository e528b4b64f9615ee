#include "host/voxelized_group.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "host/triangle_queries.h"

namespace crumble::host {

namespace {

using glm::dvec2;
using glm::dvec3;

/// The grid: cell (x, y, z) at index (y × depth + z) × width + x, so that walking the indices goes
/// bottom up, row by row.
/// A cell or a count of cells per axis, indexable by axis.
using Cell = std::array<int, 3>;

struct Grid {
  Cell size;
  size_t Cells() const { return size_t(size[0]) * size_t(size[1]) * size_t(size[2]); }
  size_t Index(const Cell& c) const {
    return (size_t(c[1]) * size_t(size[2]) + size_t(c[2])) * size_t(size[0]) + size_t(c[0]);
  }
  Cell CellOf(size_t index) const {
    int x = int(index % size_t(size[0]));
    size_t rest = index / size_t(size[0]);
    return {x, int(rest / size_t(size[2])), int(rest % size_t(size[2]))};
  }
};

/// A triangle in grid units, with the index of the mesh triangle it came from.
struct GridTriangle {
  Triangle3 corners;
  uint32_t source;
};

/// The nearest triangle point found so far for one surface cell.
struct SurfaceRecord {
  double distanceSquared;
  uint32_t triangle;
  dvec3 weights;
};

/// Floors into int range (cell arithmetic only ever needs small values; NaN gives the low end).
int FloorToInt(double v) {
  if (!(v > -1e9)) return -1000000000;
  return v < 1e9 ? int(std::floor(v)) : 1000000000;
}

/// Reads the mesh's valid triangles into grid units and sets the grid's size and placement.
std::vector<GridTriangle> PlaceOnGrid(const VoxelizerMesh& mesh, int size, Cell& gridSize, Vec3& origin,
                                      float& voxelSize) {
  if (!mesh.Uvs.empty() && mesh.Uvs.size() != mesh.Positions.size())
    throw std::invalid_argument("the mesh has " + std::to_string(mesh.Uvs.size()) + " texture coordinates for " +
                                std::to_string(mesh.Positions.size()) + " positions");
  std::vector<uint32_t> used;
  dvec3 lo(INFINITY), hi(-INFINITY);
  for (size_t t = 0; t < mesh.Triangles.size(); ++t) {
    const VoxelizerMesh::Triangle& tri = mesh.Triangles[t];
    if (tri.Submesh < 0 || size_t(tri.Submesh) >= mesh.Submeshes.size())
      throw std::invalid_argument("triangle " + std::to_string(t) + " names sub-mesh " + std::to_string(tri.Submesh) +
                                  " of " + std::to_string(mesh.Submeshes.size()));
    std::array<dvec3, 3> p;
    for (size_t k = 0; k < 3; ++k) {
      if (tri.Corners[k] >= mesh.Positions.size())
        throw std::invalid_argument("triangle " + std::to_string(t) + " names position " +
                                    std::to_string(tri.Corners[k]) + " of " + std::to_string(mesh.Positions.size()));
      p[k] = dvec3(mesh.Positions[tri.Corners[k]]);
      if (!std::isfinite(p[k].x) || !std::isfinite(p[k].y) || !std::isfinite(p[k].z))
        throw std::invalid_argument("triangle " + std::to_string(t) + " has a corner that is not a finite position");
    }
    // A triangle without area makes no surface a player could see.
    if (glm::cross(p[1] - p[0], p[2] - p[0]) == dvec3(0.0)) continue;
    used.push_back(uint32_t(t));
    for (const dvec3& c : p) {
      lo = glm::min(lo, c);
      hi = glm::max(hi, c);
    }
  }
  if (used.empty()) throw std::invalid_argument("the mesh has no triangles");

  dvec3 extent = hi - lo;
  double longest = std::max({extent.x, extent.y, extent.z});
  double scale = double(size) / longest;
  for (int a = 0; a < 3; ++a) gridSize[size_t(a)] = std::clamp(int(std::ceil(extent[a] * scale - 1e-6)), 1, size);
  origin = Vec3(lo);
  voxelSize = float(longest / double(size));

  // Corners are clamped into the grid, which only moves a corner by rounding noise: a face on
  // the far side of the model then still touches the last cell.
  dvec3 top(gridSize[0], gridSize[1], gridSize[2]);
  std::vector<GridTriangle> triangles;
  triangles.reserve(used.size());
  for (uint32_t t : used) {
    GridTriangle g{{}, t};
    for (size_t k = 0; k < 3; ++k)
      g.corners[k] = glm::clamp((dvec3(mesh.Positions[mesh.Triangles[t].Corners[k]]) - lo) * scale, dvec3(0.0), top);
    // A sliver far below a cell's size may lose its area to rounding here; it makes no cell.
    if (glm::cross(g.corners[1] - g.corners[0], g.corners[2] - g.corners[0]) == dvec3(0.0)) continue;
    triangles.push_back(g);
  }
  if (triangles.empty()) throw std::invalid_argument("the mesh has no triangles");
  return triangles;
}

/// Records, for every cell a triangle overlaps, the nearest triangle point to the cell's centre.
void FindSurface(const std::vector<GridTriangle>& triangles, const Grid& grid, std::vector<int32_t>& recordOf,
                 std::vector<SurfaceRecord>& records) {
  const dvec3 half(0.5);
  for (const GridTriangle& t : triangles) {
    dvec3 lo = glm::min(glm::min(t.corners[0], t.corners[1]), t.corners[2]);
    dvec3 hi = glm::max(glm::max(t.corners[0], t.corners[1]), t.corners[2]);
    Cell first, last;
    for (int a = 0; a < 3; ++a) {
      // A corner exactly on a cell boundary touches the cell below it too.
      first[size_t(a)] = std::max(0, int(std::ceil(lo[a])) - 1);
      last[size_t(a)] = std::min(grid.size[size_t(a)] - 1, FloorToInt(hi[a]));
    }
    // Walk the columns across the normal's dominant axis and test only the cells of each column
    // that the triangle's plane passes through, so a large triangle costs its area, not its box.
    dvec3 n = glm::cross(t.corners[1] - t.corners[0], t.corners[2] - t.corners[0]);
    dvec3 an = glm::abs(n);
    int d = an.x >= an.y && an.x >= an.z ? 0 : (an.y >= an.z ? 1 : 2);
    int u = (d + 1) % 3, v = (d + 2) % 3;
    const dvec3& p0 = t.corners[0];
    auto planeAt = [&](double cu, double cv) { return p0[d] - (n[u] * (cu - p0[u]) + n[v] * (cv - p0[v])) / n[d]; };
    for (int i = first[size_t(u)]; i <= last[size_t(u)]; ++i)
      for (int j = first[size_t(v)]; j <= last[size_t(v)]; ++j) {
        double h0 = planeAt(i, j), h1 = planeAt(i + 1, j), h2 = planeAt(i, j + 1), h3 = planeAt(i + 1, j + 1);
        int k0 = std::max(first[size_t(d)], FloorToInt(std::min({h0, h1, h2, h3})) - 1);
        int k1 = std::min(last[size_t(d)], FloorToInt(std::max({h0, h1, h2, h3})) + 1);
        for (int k = k0; k <= k1; ++k) {
          Cell cell;
          cell[size_t(d)] = k;
          cell[size_t(u)] = i;
          cell[size_t(v)] = j;
          dvec3 centre = dvec3(cell[0], cell[1], cell[2]) + half;
          if (!TriangleBoxOverlap(t.corners, centre, half)) continue;
          TrianglePoint nearest = ClosestPointOnTriangle(t.corners, centre);
          dvec3 gap = nearest.Point - centre;
          double distanceSquared = glm::dot(gap, gap);
          int32_t& slot = recordOf[grid.Index(cell)];
          if (slot < 0) {
            slot = int32_t(records.size());
            records.push_back({distanceSquared, t.source, nearest.Weights});
          } else if (distanceSquared < records[size_t(slot)].distanceSquared) {
            records[size_t(slot)] = {distanceSquared, t.source, nearest.Weights};
          }
        }
      }
  }
}

/// The sign of the edge function of p → q at x, and its value. The edge is always evaluated from
/// its lower end, so the two triangles that share it get exactly opposite values; a point on the
/// edge is treated as moved by (ε, ε²), which gives a sign that is again the same for both.
/// Together this makes a scanline through a shared edge or corner cross exactly one triangle.
int EdgeSign(dvec2 p, dvec2 q, dvec2 x, double& value) {
  bool swapped = q.x < p.x || (q.x == p.x && q.y < p.y);
  if (swapped) std::swap(p, q);
  value = (q.x - p.x) * (x.y - p.y) - (q.y - p.y) * (x.x - p.x);
  int sign = value > 0 ? 1 : (value < 0 ? -1 : 0);
  if (sign == 0) {
    double dv = q.y - p.y, du = q.x - p.x;
    sign = dv != 0 ? (dv > 0 ? -1 : 1) : (du > 0 ? 1 : (du < 0 ? -1 : 0));
  }
  if (swapped) {
    value = -value;
    sign = -sign;
  }
  return sign;
}

/// Adds one vote to every cell whose centre the scanlines along `axis` find inside the mesh (an
/// odd number of crossings before it).
void VoteInside(const std::vector<GridTriangle>& triangles, const Grid& grid, int axis, std::vector<uint8_t>& votes) {
  int b = (axis + 1) % 3, c = (axis + 2) % 3;
  int rowsB = grid.size[size_t(b)], rowsC = grid.size[size_t(c)];
  std::vector<std::vector<double>> crossings(size_t(rowsB) * size_t(rowsC));
  for (const GridTriangle& t : triangles) {
    std::array<dvec2, 3> p;
    for (size_t k = 0; k < 3; ++k) p[k] = dvec2(t.corners[k][b], t.corners[k][c]);
    double area = 0.0;
    EdgeSign(p[0], p[1], p[2], area);
    if (area == 0.0) continue;  // seen edge-on: the scanlines pass beside it
    dvec2 lo = glm::min(glm::min(p[0], p[1]), p[2]), hi = glm::max(glm::max(p[0], p[1]), p[2]);
    int j0 = std::max(0, FloorToInt(lo.x - 0.5)), j1 = std::min(rowsB - 1, FloorToInt(hi.x - 0.5) + 1);
    int k0 = std::max(0, FloorToInt(lo.y - 0.5)), k1 = std::min(rowsC - 1, FloorToInt(hi.y - 0.5) + 1);
    for (int j = j0; j <= j1; ++j)
      for (int k = k0; k <= k1; ++k) {
        dvec2 x(j + 0.5, k + 0.5);
        double w0, w1, w2;
        int s0 = EdgeSign(p[1], p[2], x, w0), s1 = EdgeSign(p[2], p[0], x, w1), s2 = EdgeSign(p[0], p[1], x, w2);
        if (s0 != s1 || s1 != s2) continue;
        double sum = w0 + w1 + w2;
        double at = sum != 0.0 ? (w0 * t.corners[0][axis] + w1 * t.corners[1][axis] + w2 * t.corners[2][axis]) / sum
                               : (t.corners[0][axis] + t.corners[1][axis] + t.corners[2][axis]) / 3.0;
        crossings[size_t(j) * size_t(rowsC) + size_t(k)].push_back(at);
      }
  }
  for (int j = 0; j < rowsB; ++j)
    for (int k = 0; k < rowsC; ++k) {
      std::vector<double>& row = crossings[size_t(j) * size_t(rowsC) + size_t(k)];
      if (row.empty()) continue;
      std::sort(row.begin(), row.end());
      size_t passed = 0;
      for (int i = 0; i < grid.size[size_t(axis)]; ++i) {
        double centre = i + 0.5;
        while (passed < row.size() && row[passed] < centre) ++passed;
        if (passed % 2 == 1) {
          Cell cell;
          cell[size_t(axis)] = i;
          cell[size_t(b)] = j;
          cell[size_t(c)] = k;
          ++votes[grid.Index(cell)];
        }
      }
    }
}

}  // namespace

void VoxelizedGroup::Voxelize(const VoxelizerMesh& mesh, int size) {
  if (size < 1 || size > MaxSize)
    throw std::invalid_argument("size " + std::to_string(size) + " is outside 1.." + std::to_string(MaxSize));
  Cell newSize;
  Vec3 newOrigin;
  float newVoxelSize = 0.0f;
  std::vector<GridTriangle> triangles = PlaceOnGrid(mesh, size, newSize, newOrigin, newVoxelSize);
  Grid grid{newSize};

  std::vector<int32_t> recordOf(grid.Cells(), -1);
  std::vector<SurfaceRecord> records;
  FindSurface(triangles, grid, recordOf, records);
  std::vector<uint8_t> votes(grid.Cells(), 0);
  for (int axis = 0; axis < 3; ++axis) VoteInside(triangles, grid, axis, votes);

  SurfaceArrays arrays;
  arrays.Positions->reserve(records.size());
  arrays.Uvs->reserve(records.size());
  arrays.Submeshes->reserve(records.size());
  std::vector<Vec3> inner;
  for (size_t index = 0; index < grid.Cells(); ++index) {
    Cell cell = grid.CellOf(index);
    Vec3 centre = Vec3(float(cell[0]), float(cell[1]), float(cell[2])) + Vec3(0.5f);
    int32_t slot = recordOf[index];
    if (slot < 0) {
      if (votes[index] >= 2) inner.push_back(centre);
      continue;
    }
    const SurfaceRecord& r = records[size_t(slot)];
    const VoxelizerMesh::Triangle& tri = mesh.Triangles[r.triangle];
    Vec2 uv(0.0f);
    if (!mesh.Uvs.empty())
      uv = Vec2(r.weights.x * dvec2(mesh.Uvs[tri.Corners[0]]) + r.weights.y * dvec2(mesh.Uvs[tri.Corners[1]]) +
                r.weights.z * dvec2(mesh.Uvs[tri.Corners[2]]));
    arrays.Positions->push_back(centre);
    arrays.Uvs->push_back(uv);
    arrays.Submeshes->push_back(tri.Submesh);
  }

  gridSize = Vec3i(newSize[0], newSize[1], newSize[2]);
  origin = newOrigin;
  voxelSize = newVoxelSize;
  surface = std::move(arrays);
  innerPositions = std::move(inner);
  materials = mesh.Submeshes;
  RebuildVoxels();
}

void VoxelizedGroup::SetSurface(SurfaceArrays arrays) {
  if (!arrays.Positions || !arrays.Uvs || !arrays.Submeshes)
    throw std::invalid_argument("the surface arrays must all be present");
  if (arrays.Uvs->size() != arrays.Positions->size() || arrays.Submeshes->size() != arrays.Positions->size())
    throw std::invalid_argument("the surface arrays differ in length (" + std::to_string(arrays.Positions->size()) +
                                " positions, " + std::to_string(arrays.Uvs->size()) + " texture coordinates, " +
                                std::to_string(arrays.Submeshes->size()) + " sub-mesh indices)");
  surface = std::move(arrays);
}

void VoxelizedGroup::RebuildVoxels() {
  const VoxelizerMaterial fallback;
  cubes.clear();
  cubes.reserve(surface.Positions->size());
  for (size_t i = 0; i < surface.Positions->size(); ++i) {
    Vec3 p = (*surface.Positions)[i];
    int32_t submesh = (*surface.Submeshes)[i];
    const VoxelizerMaterial& material =
        submesh >= 0 && size_t(submesh) < materials.size() ? materials[size_t(submesh)] : fallback;
    Rgba color = glm::clamp(material.ColorAt((*surface.Uvs)[i]), Rgba(0.0f), Rgba(1.0f));
    color.a = 1.0f;
    cubes.push_back({Vec3i(FloorToInt(p.x), FloorToInt(p.y), FloorToInt(p.z)), color});
  }
}

}  // namespace crumble::host
