// A tiled navigation mesh over a box of the world (Recast builds the tiles, Detour holds them).
// Tiles are built from the triangles a collect function returns for their area, so a change of
// the world rebuilds only the tiles it touches: MarkDirty queues them, RebuildDirtyTiles works on
// queued tiles within a work budget. A tile's build goes in short steps (collecting, rasterising a
// batch of triangles, each of Recast's passes, publishing), so a call can stop between any two of
// them and go on at the next call; until its new version is published, a tile keeps its old one.
//
// The work is counted, not timed: a step's cost is the cells it visits (a pass visits the tile's
// cells, a triangle those under its bounds), weighted by how long each kind of visit takes. So the
// frames a rebuild spans are the same on every run, and a seeded game replays the same.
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

  /// Detour addresses tiles and polygons with 22 bits between them (32-bit references): at most
  /// this many tiles, leaving 256 polygons to each.
  static constexpr int MaxTiles = 1 << 14;
  /// Tiles a box of `sizeX` × `sizeZ` needs with `settings`.
  static double TilesFor(const NavBuildSettings& settings, float sizeX, float sizeZ);

  /// The most work a step of rasterising takes (a single triangle may take more). [Units: cell visits]
  static constexpr double RasterizeStepCost = 8000.0;

  NavTiledMesh();
  ~NavTiledMesh();
  NavTiledMesh(const NavTiledMesh&) = delete;
  NavTiledMesh& operator=(const NavTiledMesh&) = delete;

  /// Lays out tiles over `area` and builds them all now. Returns false (and holds no mesh) when
  /// the settings are out of range or the area is empty or too large for the tile grid.
  bool Build(const NavBuildSettings& settings, const NavBounds& area, CollectFunction collect);
  /// Lays out the tiles and queues them all without building any (RebuildDirtyTiles builds them,
  /// row by row from the area's low corner; Hurry takes a tile ahead).
  bool Prepare(const NavBuildSettings& settings, const NavBounds& area, CollectFunction collect);
  /// Builds every queued tile now, and finishes the one under way.
  void Complete();
  bool HasMesh() const { return mesh_ != nullptr; }
  void Clear();

  /// Queues every tile that `region` touches (with the agent's margin) for a rebuild. A tile
  /// whose rebuild is under way is queued again (its build started from the old geometry).
  void MarkDirty(const NavBounds& region);
  /// Works on queued tiles, oldest first: a step starts only while the work done in this call
  /// plus its own fits `budget`, and at least one step runs per call, so that the queue always
  /// drains. Returns the tiles finished. [Units: cell visits]
  int RebuildDirtyTiles(double budget);
  /// Moves the queued tile under `position` to the front of the queue (after the one under way),
  /// so that it is the next one built. Nothing when that tile is not queued or outside the mesh.
  void Hurry(Vec3 position);
  /// Tiles queued or under way.
  int PendingTiles() const { return int(dirty_.size()) + (job_ ? 1 : 0); }
  /// Tiles laid out and not yet built once (each build that finished counts, empty or not).
  int UnbuiltTiles() const { return unbuiltTiles_; }
  /// Steps the last RebuildDirtyTiles ran, and their work. [Units: cell visits]
  int LastRebuildSteps() const { return lastSteps_; }
  double LastRebuildWork() const { return lastWork_; }
  /// Builds one tile now (its old version goes). False when no polygon came out.
  bool BuildTile(int tileX, int tileZ);

  int TilesX() const { return tilesX_; }
  int TilesZ() const { return tilesZ_; }
  int TileCount() const { return tilesX_ * tilesZ_; }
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
  struct TileJob;
  NavBounds TileBounds(int tileX, int tileZ) const;
  /// The index of the tile under `position`, or -1 outside the tile grid.
  int TileAt(Vec3 position) const;
  void Queue(int tileX, int tileZ);
  std::unique_ptr<TileJob> StartJob(int tileX, int tileZ) const;
  /// Runs the job's next step; false once the job is over (published, or nothing to publish).
  bool RunStep(TileJob& job);
  /// The work of the job's next step. [Units: cell visits]
  static double StepCost(const TileJob& job);
  /// Splits the collected triangles into rasterising steps.
  static void PlanRasterizing(TileJob& job);
  /// Puts the job's result in place of the tile's old version (or leaves the tile empty).
  bool Publish(TileJob& job);
  void MarkBuilt(int tileX, int tileZ);

  NavBuildSettings settings_;
  NavBounds area_;
  CollectFunction collect_;
  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  std::unique_ptr<dtQueryFilter> filter_;
  int tilesX_ = 0;
  int tilesZ_ = 0;
  std::deque<int> dirty_;          // tile indices, oldest first
  std::vector<uint8_t> isQueued_;  // per tile
  std::vector<uint8_t> isBuilt_;   // per tile: built at least once since Prepare
  int unbuiltTiles_ = 0;
  std::unique_ptr<TileJob> job_;  // the tile under way in the spread rebuild
  int lastSteps_ = 0;
  double lastWork_ = 0.0;
};

}  // namespace crumble::host
