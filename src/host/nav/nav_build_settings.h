// How a navigation mesh is built: the voxel grid Recast rasterises into and the smallest agent the
// mesh is made for. Larger agents use the same mesh (they are kept apart by avoidance, not by it).
#pragma once

namespace crumble::host {

struct NavBuildSettings {
  /// Horizontal cell edge. [Units: world] [Limit: 0.01..1]
  float CellSize = 0.05f;
  /// Vertical cell edge. [Units: world] [Limit: 0.005..1]
  float CellHeight = 0.025f;
  /// Clearance an agent needs above the floor. [Units: world] [Limit: > 0, at most 255 CellHeight]
  float AgentHeight = 0.25f;
  /// Distance kept from walls and edges. [Units: world] [Limit: >= 0, at most 127 CellSize]
  float AgentRadius = 0.1f;
  /// Highest step an agent climbs. [Units: world] [Limit: >= 0]
  float AgentMaxClimb = 0.11f;
  /// Steepest walkable slope. [Units: degrees] [Limit: 0..90]
  float AgentMaxSlope = 45.0f;
  /// Cells along a tile's edge. [Limit: 8..1024]
  int TileSize = 48;
  /// Longest polygon edge. [Units: world] [Limit: >= 0, 0 for no limit]
  float MaxEdgeLength = 1.2f;
  /// Walkable islands smaller than this many cells (along an edge) are dropped. [Limit: >= 0]
  int MinRegionSize = 3;

  /// An explanation when a value is out of its range, else empty.
  const char* Check() const;
};

}  // namespace crumble::host
