// A tiled navigation mesh over a box of the world (Recast builds the tiles, Detour holds them).
// Tiles are built from the triangles a collect function returns for their area, so a change of
// the world rebuilds only the tiles it touches: MarkDirty queues them, RebuildDirtyTiles builds a
// given number of queued tiles (the rest wait for later calls).
//
// Ownership: the mesh owns its Detour mesh and query; both live until the next Build or the
// destructor. Pointers handed out (Mesh(), Query()) are valid that long.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "host/math.h"
#include "host/nav/nav_build_settings.h"
#include "host/nav/nav_geometry.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace crumble::host {

class NavTiledMesh {
 public:
  using CollectFunction = std::function<void(const NavBounds& region, NavGeometry& out)>;

  NavTiledMesh();
  ~NavTiledMesh();
  NavTiledMesh(const NavTiledMesh&) = delete;
  NavTiledMesh& operator=(const NavTiledMesh&) = delete;

  /// Lays out tiles over `area` and builds them all now. Returns false (and holds no mesh) when
  /// the settings are out of range or the area is empty or too large for the tile grid.
  bool Build(const NavBuildSettings& settings, const NavBounds& area, CollectFunction collect);
  /// Lays out the tiles and queues them all without building any.
  bool Prepare(const NavBuildSettings& settings, const NavBounds& area, CollectFunction collect);
  bool HasMesh() const { return mesh_ != nullptr; }
  void Clear();

  /// Queues every tile that `region` touches (with the agent's margin) for a rebuild.
  void MarkDirty(const NavBounds& region);
  /// Builds up to `maxTiles` queued tiles (at least one), oldest first. Returns the tiles built.
  /// The budget is a count, not a time: where the agents can walk must not depend on how fast the
  /// machine is, or a seeded run would play differently on a slower one.
  int RebuildDirtyTiles(int maxTiles);
  int PendingTiles() const { return int(dirty_.size()); }
  /// Builds one tile now (its old version goes). False when no polygon came out.
  bool BuildTile(int tileX, int tileZ);

  int TilesX() const { return tilesX_; }
  int TilesZ() const { return tilesZ_; }
  int TileCount() const { return tilesX_ * tilesZ_; }
  /// Slowest tile build so far. [Units: ms]
  double SlowestTileMilliseconds() const { return slowestTileMs_; }
  const NavBuildSettings& Settings() const { return settings_; }
  const NavBounds& Area() const { return area_; }

  // --- Queries ---------------------------------------------------------------------------------
  /// The mesh point nearest to `position` within `maxDistance` (3D); false when there is none.
  bool SamplePosition(Vec3 position, float maxDistance, Vec3& result) const;
  /// The corners of the straight path from `from` to `to` (both snapped to the mesh within
  /// `searchDistance`). True only for a path that reaches `to`; a partial path fills `corners`
  /// up to the nearest reachable point and answers false.
  bool FindPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners, float searchDistance = 0.5f) const;
  /// Calls `polygon` with each polygon's vertices (world), for drawing.
  void ForEachPolygon(const std::function<void(const Vec3* vertices, int count)>& polygon) const;
  int PolygonCount() const;

  dtNavMesh* Mesh() const { return mesh_; }
  dtNavMeshQuery* Query() const { return query_; }
  const dtQueryFilter& Filter() const;

 private:
  NavBounds TileBounds(int tileX, int tileZ) const;
  void Queue(int tileX, int tileZ);

  NavBuildSettings settings_;
  NavBounds area_;
  CollectFunction collect_;
  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  std::unique_ptr<dtQueryFilter> filter_;
  int tilesX_ = 0;
  int tilesZ_ = 0;
  std::deque<int> dirty_;           // tile indices, oldest first
  std::vector<uint8_t> isQueued_;   // per tile
  double slowestTileMs_ = 0.0;
  NavGeometry scratch_;
};

}  // namespace crumble::host
