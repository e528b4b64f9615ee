/*
 * Builds and queries a Detour navigation mesh laid out as a grid of tiles. Prepare sets up an
 * empty mesh and queues each tile; MarkDirty queues tiles again after a change. RebuildDirtyTiles
 * takes tiles off the queue and runs each as a TileJob, a chain of Recast steps that can pause
 * between calls when the work budget is spent. The last step, Publish, swaps the new tile into the
 * mesh, where SamplePosition and FindPath see it; until then queries use the old tile. The queue,
 * its flags and the built flags share one index, z * tilesX_ + x.
 */
#include "host/nav/nav_tiled_mesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "host/nav/nav_build_arena.h"

namespace crumble::host {

namespace {

// Publish sets this flag on walkable polygons and the query filter asks for it; a polygon without
// it can't be found or crossed.
constexpr uint16_t kWalkFlag = 1;
// Sizes the stack arrays in FindPath, so a path through more polygons than this is cut short.
constexpr int kMaxPathPolys = 512;

// Recast's working buffers of one tile build, freed on every way out.
struct TileBuffers {
  rcHeightfield* solid = nullptr;
  rcCompactHeightfield* compact = nullptr;
  rcContourSet* contours = nullptr;
  rcPolyMesh* polys = nullptr;
  rcPolyMeshDetail* detail = nullptr;
  // Recast's free functions accept null, so a job dropped at any step frees just what it has
  // allocated.
  ~TileBuffers() {
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(compact);
    rcFreeContourSet(contours);
    rcFreePolyMesh(polys);
    rcFreePolyMeshDetail(detail);
  }
};

unsigned NextPowerOfTwo(unsigned v) {
  unsigned p = 1;
  while (p < v) p <<= 1;
  return p;
}
int Log2(unsigned v) {
  int r = 0;
  while (v > 1) {
    v >>= 1;
    ++r;
  }
  return r;
}

}  // namespace

// Returns the first problem, or null when the settings are usable. The float tests are written as
// !(in range) so that NaN fails them too. The cell sizes are checked before the divisions further
// down use them.
const char* NavBuildSettings::Check() const {
  if (!(CellSize >= 0.01f && CellSize <= 1.0f)) return "CellSize must lie in 0.01..1";
  if (!(CellHeight >= 0.005f && CellHeight <= 1.0f)) return "CellHeight must lie in 0.005..1";
  if (!(AgentHeight > 0.0f && AgentHeight <= 100.0f)) return "AgentHeight must lie in (0, 100]";
  if (!(AgentRadius >= 0.0f && AgentRadius <= 100.0f)) return "AgentRadius must lie in 0..100";
  if (!(AgentMaxClimb >= 0.0f && AgentMaxClimb <= 100.0f)) return "AgentMaxClimb must lie in 0..100";
  if (!(AgentMaxSlope >= 0.0f && AgentMaxSlope <= 90.0f)) return "AgentMaxSlope must lie in 0..90";
  if (TileSize < 8 || TileSize > 1024) return "TileSize must lie in 8..1024";
  if (!(MaxEdgeLength >= 0.0f && MaxEdgeLength <= 1000.0f)) return "MaxEdgeLength must lie in 0..1000";
  if (MinRegionSize < 0 || MinRegionSize > 1000) return "MinRegionSize must lie in 0..1000";
  // Recast counts the clearance above a floor and the distance to an edge in bytes.
  if (AgentHeight / CellHeight > 255.0f) return "AgentHeight must be at most 255 cells of CellHeight";
  // Recast's erosion compares against twice the radius in a byte, and 2 * 127 = 254 still fits.
  if (AgentRadius / CellSize > 127.0f) return "AgentRadius must be at most 127 cells of CellSize";
  return nullptr;
}

// Part of a tile counts as a whole one, and each axis has at least one. A width that is zero,
// negative or NaN gives infinity, which exceeds any limit the caller compares with.
double NavTiledMesh::TilesFor(const NavBuildSettings& settings, float sizeX, float sizeZ) {
  double tileWidth = double(settings.TileSize) * double(settings.CellSize);
  if (!(tileWidth > 0.0)) return std::numeric_limits<double>::infinity();
  return std::max(1.0, std::ceil(double(sizeX) / tileWidth)) * std::max(1.0, std::ceil(double(sizeZ) / tileWidth));
}

NavTiledMesh::NavTiledMesh() : filter_(std::make_unique<dtQueryFilter>()) {
  filter_->setIncludeFlags(kWalkFlag);
  filter_->setExcludeFlags(0);
}

NavTiledMesh::~NavTiledMesh() { Clear(); }

const dtQueryFilter& NavTiledMesh::Filter() const { return *filter_; }

void NavTiledMesh::Clear() {
  // The query points into the mesh, so it goes first.
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
  query_ = nullptr;
  mesh_ = nullptr;
  tilesX_ = tilesZ_ = 0;
  dirty_.clear();
  isQueued_.clear();
  isBuilt_.clear();
  unbuiltTiles_ = 0;
  // Drops a half-built tile; its indices belong to the old grid.
  job_.reset();
}

// Only sets up and queues; no tile is built yet. The old mesh is gone even when this returns
// false.
bool NavTiledMesh::Prepare(const NavBuildSettings& settings, const NavBounds& area, CollectFunction collect) {
  Clear();
  if (settings.Check() != nullptr) return false;
  Vec3 size = area.max - area.min;
  // NaN fails the comparisons, and an infinite edge fails the isfinite test.
  if (!(size.x > 0.0f && size.y > 0.0f && size.z > 0.0f) || !std::isfinite(size.x + size.y + size.z)) return false;
  settings_ = settings;
  area_ = area;
  collect_ = std::move(collect);
  float tileWidth = float(settings.TileSize) * settings.CellSize;
  // Counted in doubles and compared with the limit before the conversion to int, which a huge area
  // would overflow.
  double tilesX = std::ceil(double(size.x) / tileWidth), tilesZ = std::ceil(double(size.z) / tileWidth);
  if (tilesX * tilesZ > double(MaxTiles)) return false;
  tilesX_ = std::max(1, int(tilesX));
  tilesZ_ = std::max(1, int(tilesZ));

  // A default Detour polygon reference has 32 bits, and Detour wants at least 10 of them for its
  // salt. That leaves 22 for tile and polygon together: 300 tiles round up to 512, which takes 9
  // bits and leaves 13, or 8192 polygons per tile.
  int tileBits = std::max(1, Log2(NextPowerOfTwo(unsigned(tilesX_ * tilesZ_))));
  dtNavMeshParams params{};
  params.orig[0] = area.min.x;
  params.orig[1] = area.min.y;
  params.orig[2] = area.min.z;
  params.tileWidth = tileWidth;
  // Detour's tile height is the edge along z, not the vertical extent.
  params.tileHeight = tileWidth;
  params.maxTiles = 1 << tileBits;
  params.maxPolys = 1 << (22 - tileBits);
  mesh_ = dtAllocNavMesh();
  query_ = dtAllocNavMeshQuery();
  if (!mesh_ || !query_ || dtStatusFailed(mesh_->init(&params)) || dtStatusFailed(query_->init(mesh_, 2048))) {
    Clear();
    return false;
  }
  // The flags must have their size before Queue indexes them.
  isQueued_.assign(size_t(tilesX_) * size_t(tilesZ_), 0);
  isBuilt_.assign(size_t(tilesX_) * size_t(tilesZ_), 0);
  unbuiltTiles_ = tilesX_ * tilesZ_;
  for (int z = 0; z < tilesZ_; ++z)
    for (int x = 0; x < tilesX_; ++x) Queue(x, z);
  return true;
}

bool NavTiledMesh::Build(const NavBuildSettings& settings, const NavBounds& area, CollectFunction collect) {
  if (!Prepare(settings, area, std::move(collect))) return false;
  Complete();
  return true;
}

// An infinite budget doesn't stop a call early, so one call runs until the queue is empty.
void NavTiledMesh::Complete() {
  while (PendingTiles() > 0) RebuildDirtyTiles(std::numeric_limits<double>::infinity());
}

// A flag is set exactly while its index is in dirty_, so a tile waits there at most once however
// often it is marked.
void NavTiledMesh::Queue(int tileX, int tileZ) {
  int index = tileZ * tilesX_ + tileX;
  if (isQueued_[size_t(index)]) return;
  isQueued_[size_t(index)] = 1;
  dirty_.push_back(index);
}

void NavTiledMesh::MarkDirty(const NavBounds& region) {
  if (!mesh_) return;
  // A change reaches the tiles whose borders it lies in too.
  float margin = settings_.AgentRadius + 3.0f * settings_.CellSize;
  float tileWidth = float(settings_.TileSize) * settings_.CellSize;
  // With tiles 16 wide, origin 0 and a margin of 1.05, a change from x = 17 to 18 reaches from
  // 15.95 to 19.05, so tiles 0 and 1 are queued. A region off the grid gives first > last after
  // clamping and queues nothing.
  auto first = [&](float v, float origin) { return int(std::floor((v - margin - origin) / tileWidth)); };
  auto last = [&](float v, float origin) { return int(std::floor((v + margin - origin) / tileWidth)); };
  int x0 = std::max(0, first(region.min.x, area_.min.x)), x1 = std::min(tilesX_ - 1, last(region.max.x, area_.min.x));
  int z0 = std::max(0, first(region.min.z, area_.min.z)), z1 = std::min(tilesZ_ - 1, last(region.max.z, area_.min.z));
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) Queue(x, z);
}

// One tile's build, step by step. It owns its geometry and Recast's working buffers.
struct NavTiledMesh::TileJob {
  // The order matters: PassWeight looks its weights up by these values, so a step added here needs
  // its weight at the same place.
  enum Step { Collect, Rasterize, Filter, Compact, Erode, Regions, Contours, PolyMesh, Detail, Publish, StepCount };

  int tileX = 0, tileZ = 0;
  Step step = Collect;
  rcConfig cfg{};
  NavBounds region;  // the tile with its border
  NavGeometry geometry;
  // The first triangle not rasterised yet.
  int nextTriangle = 0;
  // Rasterising: where each step's triangles end, and its work.
  std::vector<int> stepEnds;
  // Runs parallel to stepEnds; nextRasterStep indexes both.
  std::vector<double> stepCosts;
  size_t nextRasterStep = 0;
  rcContext ctx{false};
  // Declared before the buffers, which are freed (into it) first.
  NavBuildArena arena;
  TileBuffers b;
};

std::unique_ptr<NavTiledMesh::TileJob> NavTiledMesh::StartJob(int tileX, int tileZ) const {
  auto job = std::make_unique<TileJob>();
  job->tileX = tileX;
  job->tileZ = tileZ;
  const NavBuildSettings& s = settings_;
  rcConfig& cfg = job->cfg;
  cfg.cs = s.CellSize;
  cfg.ch = s.CellHeight;
  cfg.walkableSlopeAngle = s.AgentMaxSlope;
  // Rounding goes against the agent: height and radius up, climb down. With cells of 0.1, a height
  // of 0.25 takes 3 cells and a climb of 0.25 allows 2.
  cfg.walkableHeight = std::max(1, int(std::ceil(s.AgentHeight / s.CellHeight)));
  cfg.walkableClimb = int(std::floor(s.AgentMaxClimb / s.CellHeight));
  cfg.walkableRadius = int(std::ceil(s.AgentRadius / s.CellSize));
  cfg.maxEdgeLen = int(s.MaxEdgeLength / s.CellSize);
  cfg.maxSimplificationError = 1.3f;
  // Recast takes areas in cells, so the edge length is squared: 8 becomes 64.
  cfg.minRegionArea = s.MinRegionSize * s.MinRegionSize;
  cfg.mergeRegionArea = 20 * 20;
  // Detour polygons hold at most six vertices.
  cfg.maxVertsPerPoly = 6;
  cfg.tileSize = s.TileSize;
  // The grid reaches past the tile so that erosion and contours at its edge see the neighbouring
  // geometry. A radius of 2 cells gives a border of 5, and a tile of 64 cells is built on a grid
  // of 74 by 74.
  cfg.borderSize = cfg.walkableRadius + 3;
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.tileSize + cfg.borderSize * 2;
  cfg.detailSampleDist = s.CellSize * 6.0f;
  cfg.detailSampleMaxError = s.CellHeight;

  NavBounds tile = TileBounds(tileX, tileZ);
  float border = float(cfg.borderSize) * cfg.cs;
  job->region = {tile.min - Vec3(border, 0.0f, border), tile.max + Vec3(border, 0.0f, border)};
  cfg.bmin[0] = job->region.min.x;
  cfg.bmin[1] = job->region.min.y;
  cfg.bmin[2] = job->region.min.z;
  cfg.bmax[0] = job->region.max.x;
  cfg.bmax[1] = job->region.max.y;
  cfg.bmax[2] = job->region.max.z;
  return job;
}

// Runs one step and returns true while the job has more to do. False means the tile is finished,
// whether published or left empty.
bool NavTiledMesh::RunStep(TileJob& job) {
  NavBuildArena::Use arena(job.arena);
  rcConfig& cfg = job.cfg;
  rcContext* ctx = &job.ctx;
  TileBuffers& b = job.b;
  auto next = [&](TileJob::Step step) {
    job.step = step;
    return true;
  };
  // Nothing walkable came out: the tile is left empty.
  auto nothing = [&] {
    // Also taken when a step fails, so old polygons don't outlive the geometry they came from.
    // With no tile there the reference is 0, which removeTile rejects without harm.
    mesh_->removeTile(mesh_->getTileRefAt(job.tileX, job.tileZ, 0), nullptr, nullptr);
    return false;
  };
  switch (job.step) {
    case TileJob::Collect:
      if (collect_) collect_(job.region, job.geometry);
      if (job.geometry.TriangleCount() == 0) return nothing();
      PlanRasterizing(job);
      b.solid = rcAllocHeightfield();
      if (!b.solid || !rcCreateHeightfield(ctx, *b.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return nothing();
      return next(TileJob::Rasterize);
    case TileJob::Rasterize: {
      const NavGeometry& g = job.geometry;
      // Ends of {40, 100} give 40 triangles, then 60. Triangle indices refer to the whole vertex
      // array, so only the triangle and area pointers move on.
      int count = job.stepEnds[job.nextRasterStep++] - job.nextTriangle;
      if (!rcRasterizeTriangles(ctx, g.Vertices().data(), g.VertexCount(),
                                g.Triangles().data() + ptrdiff_t(3) * job.nextTriangle,
                                g.Areas().data() + job.nextTriangle, count, *b.solid, cfg.walkableClimb))
        return nothing();
      job.nextTriangle += count;
      // While triangles are left the job stays on this step.
      return job.nextTriangle < g.TriangleCount() || next(TileJob::Filter);
    }
    case TileJob::Filter:
      job.geometry = NavGeometry{};  // rasterised: free it
      // Must come before the ledge filter, since it can mark spans walkable again that the ledge
      // filter has ruled out.
      rcFilterLowHangingWalkableObstacles(ctx, cfg.walkableClimb, *b.solid);
      rcFilterLedgeSpans(ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid);
      rcFilterWalkableLowHeightSpans(ctx, cfg.walkableHeight, *b.solid);
      return next(TileJob::Compact);
    case TileJob::Compact:
      b.compact = rcAllocCompactHeightfield();
      if (!b.compact || !rcBuildCompactHeightfield(ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid, *b.compact))
        return nothing();
      rcFreeHeightField(b.solid);
      // Set to null so that the destructor doesn't free it again.
      b.solid = nullptr;
      return next(TileJob::Erode);
    case TileJob::Erode:
      if (!rcErodeWalkableArea(ctx, cfg.walkableRadius, *b.compact)) return nothing();
      return next(TileJob::Regions);
    case TileJob::Regions:
      // Layer regions need no distance field, so none is built. Cells in the border get no region
      // of their own, which ends the polygons at the tile's edge.
      if (!rcBuildLayerRegions(ctx, *b.compact, cfg.borderSize, cfg.minRegionArea)) return nothing();
      return next(TileJob::Contours);
    case TileJob::Contours:
      b.contours = rcAllocContourSet();
      if (!b.contours || !rcBuildContours(ctx, *b.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *b.contours) ||
          b.contours->nconts == 0)
        return nothing();
      return next(TileJob::PolyMesh);
    case TileJob::PolyMesh:
      b.polys = rcAllocPolyMesh();
      if (!b.polys || !rcBuildPolyMesh(ctx, *b.contours, cfg.maxVertsPerPoly, *b.polys)) return nothing();
      return next(TileJob::Detail);
    case TileJob::Detail:
      b.detail = rcAllocPolyMeshDetail();
      if (!b.detail ||
          !rcBuildPolyMeshDetail(ctx, *b.polys, *b.compact, cfg.detailSampleDist, cfg.detailSampleMaxError, *b.detail))
        return nothing();
      return next(TileJob::Publish);
    case TileJob::Publish:
      if (!Publish(job)) return nothing();
      return false;
    case TileJob::StepCount: break;
  }
  return false;
}

bool NavTiledMesh::Publish(TileJob& job) {
  TileBuffers& b = job.b;
  // Detour's vertex indices are 16 bits wide, so a mesh with 0xffff or more vertices can't be
  // stored.
  if (b.polys->npolys == 0 || b.polys->nverts >= 0xffff) return false;
  // Recast leaves the flags at zero, which the query filter would reject.
  for (int i = 0; i < b.polys->npolys; ++i) b.polys->flags[i] = b.polys->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

  const NavBuildSettings& s = settings_;
  dtNavMeshCreateParams params{};
  params.verts = b.polys->verts;
  params.vertCount = b.polys->nverts;
  params.polys = b.polys->polys;
  params.polyAreas = b.polys->areas;
  params.polyFlags = b.polys->flags;
  params.polyCount = b.polys->npolys;
  params.nvp = b.polys->nvp;
  params.detailMeshes = b.detail->meshes;
  params.detailVerts = b.detail->verts;
  params.detailVertsCount = b.detail->nverts;
  params.detailTris = b.detail->tris;
  params.detailTriCount = b.detail->ntris;
  // These three are in world units, unlike the cell counts in rcConfig.
  params.walkableHeight = s.AgentHeight;
  params.walkableRadius = s.AgentRadius;
  params.walkableClimb = s.AgentMaxClimb;
  params.tileX = job.tileX;
  // Detour calls the second grid axis y; here it is z.
  params.tileY = job.tileZ;
  params.tileLayer = 0;
  // Recast has already taken the border off these bounds, so they are the tile's own and not
  // job.region.
  std::memcpy(params.bmin, b.polys->bmin, sizeof(params.bmin));
  std::memcpy(params.bmax, b.polys->bmax, sizeof(params.bmax));
  params.cs = job.cfg.cs;
  params.ch = job.cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int dataSize = 0;
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) return false;
  // addTile refuses a place that is taken, so the old tile goes first.
  mesh_->removeTile(mesh_->getTileRefAt(job.tileX, job.tileZ, 0), nullptr, nullptr);
  // On success the mesh owns the data and frees it with the tile; on failure it is still ours to
  // free.
  if (dtStatusFailed(mesh_->addTile(data, dataSize, DT_TILE_FREE_DATA, 0, nullptr))) {
    dtFree(data);
    return false;
  }
  return true;
}

namespace {
// Work per tile cell of each step, against one cell of rasterising (measured on the first level).
// Collecting also covers a structure re-reading its voxels after a change.
double PassWeight(int step) {
  //                           Collect Rasterize Filter Compact Erode Regions Contours PolyMesh Detail Publish
  static const double weights[] = {4.0, 0.0, 2.4, 1.6, 1.4, 2.0, 1.0, 0.8, 1.6, 0.2};
  return weights[step];
}
// What rasterising a triangle costs beyond the cells under it.
constexpr double kTriangleCost = 8.0;
}  // namespace

double NavTiledMesh::StepCost(const TileJob& job) {
  if (job.step == TileJob::Rasterize) return job.stepCosts[job.nextRasterStep];
  return PassWeight(job.step) * double(job.cfg.width) * double(job.cfg.height);
}

// Splits the triangles, in order, into batches of at most RasterizeStepCost. If that were 100,
// costs of 60, 30 and 50 would give a batch ending at 2 with cost 90 and one ending at 3 with cost
// 50. A triangle over the limit gets a batch to itself.
void NavTiledMesh::PlanRasterizing(TileJob& job) {
  const NavGeometry& g = job.geometry;
  const float* v = g.Vertices().data();
  const int* t = g.Triangles().data();
  const rcConfig& cfg = job.cfg;
  double step = 0.0;
  for (int i = 0; i < g.TriangleCount(); ++i) {
    // Recast walks the rows and cells under the triangle's bounds, clipped to the tile.
    float x0 = 1e30f, x1 = -1e30f, z0 = 1e30f, z1 = -1e30f;
    for (int k = 0; k < 3; ++k) {
      const float* p = v + ptrdiff_t(3) * t[3 * i + k];
      x0 = std::min(x0, p[0]);
      x1 = std::max(x1, p[0]);
      z0 = std::min(z0, p[2]);
      z1 = std::max(z1, p[2]);
    }
    // Negative when the triangle lies outside the grid, which then counts no cells. With cells of
    // 0.25, an overlap of 1.0 by 0.5 counts 5 * 3 = 15.
    float w = std::min(x1, cfg.bmax[0]) - std::max(x0, cfg.bmin[0]);
    float d = std::min(z1, cfg.bmax[2]) - std::max(z0, cfg.bmin[2]);
    double cells =
        w >= 0.0f && d >= 0.0f ? double(std::floor(w / cfg.cs) + 1.0f) * double(std::floor(d / cfg.cs) + 1.0f) : 0.0;
    double cost = kTriangleCost + cells;
    if (step > 0.0 && step + cost > RasterizeStepCost) {
      job.stepEnds.push_back(i);
      job.stepCosts.push_back(step);
      step = 0.0;
    }
    step += cost;
  }
  // The last batch is closed here, so the plan has at least one entry whenever there are
  // triangles.
  job.stepEnds.push_back(g.TriangleCount());
  job.stepCosts.push_back(step);
}

int NavTiledMesh::RebuildDirtyTiles(double budget) {
  int finished = 0;
  lastSteps_ = 0;
  lastWork_ = 0.0;
  while (mesh_) {
    if (!job_) {
      if (dirty_.empty()) break;
      int index = dirty_.front();
      dirty_.pop_front();
      // Cleared at the start of the build, not the end: a change during the build queues the tile
      // again and isn't lost.
      isQueued_[size_t(index)] = 0;
      job_ = StartJob(index % tilesX_, index / tilesX_);
    }
    double cost = StepCost(*job_);
    // The first step of a call runs whatever it costs, so even a tiny budget makes progress. With
    // a budget of 100 and steps of 60, 30 and 40, two run and the third waits for the next call,
    // its job kept in job_.
    if (lastSteps_ > 0 && lastWork_ + cost > budget) break;
    bool more = RunStep(*job_);
    lastWork_ += cost;
    ++lastSteps_;
    if (!more) {
      MarkBuilt(job_->tileX, job_->tileZ);
      job_.reset();
      ++finished;
    }
  }
  return finished;
}

// The tile without its border, over the full height of the area. The last tile may reach past the
// area: 40 units in tiles of 16 end at 48.
NavBounds NavTiledMesh::TileBounds(int tileX, int tileZ) const {
  float tileWidth = float(settings_.TileSize) * settings_.CellSize;
  NavBounds b;
  b.min = Vec3(area_.min.x + float(tileX) * tileWidth, area_.min.y, area_.min.z + float(tileZ) * tileWidth);
  b.max = Vec3(b.min.x + tileWidth, area_.max.y, b.min.z + tileWidth);
  return b;
}

int NavTiledMesh::TileAt(Vec3 position) const {
  if (!mesh_ || !std::isfinite(position.x) || !std::isfinite(position.z)) return -1;
  float tileWidth = float(settings_.TileSize) * settings_.CellSize;
  // Floor and not truncation, so that a point just outside the low edge gives -1 and not tile 0.
  // The range is tested before the conversion to int.
  double x = std::floor(double(position.x - area_.min.x) / double(tileWidth));
  double z = std::floor(double(position.z - area_.min.z) / double(tileWidth));
  if (x < 0.0 || z < 0.0 || x >= double(tilesX_) || z >= double(tilesZ_)) return -1;
  return int(z) * tilesX_ + int(x);
}

void NavTiledMesh::Hurry(Vec3 position) {
  int index = TileAt(position);
  // A set flag means dirty_ isn't empty, so front() is valid here. A job already running is not
  // interrupted.
  if (index < 0 || !isQueued_[size_t(index)] || dirty_.front() == index) return;
  dirty_.erase(std::find(dirty_.begin(), dirty_.end(), index));
  dirty_.push_front(index);
}

void NavTiledMesh::MarkBuilt(int tileX, int tileZ) {
  uint8_t& built = isBuilt_[size_t(tileZ) * size_t(tilesX_) + size_t(tileX)];
  // Counts a tile's first build only; later rebuilds leave unbuiltTiles_ alone. Tiles that came
  // out empty count as built too.
  if (!built) --unbuiltTiles_;
  built = 1;
}

// Builds one tile at once in a job of its own and leaves the queue alone, so a queued tile is
// still built again later. True only when polygons were published.
bool NavTiledMesh::BuildTile(int tileX, int tileZ) {
  if (!mesh_ || tileX < 0 || tileZ < 0 || tileX >= tilesX_ || tileZ >= tilesZ_) return false;
  std::unique_ptr<TileJob> job = StartJob(tileX, tileZ);
  while (true) {
    // Noted before the step runs, to tell a job that got as far as Publish from one that ended
    // earlier.
    TileJob::Step step = job->step;
    if (!RunStep(*job)) {
      MarkBuilt(tileX, tileZ);
      return step == TileJob::Publish && mesh_->getTileAt(tileX, tileZ, 0) != nullptr;
    }
  }
}

bool NavTiledMesh::SamplePosition(Vec3 position, float maxDistance, Vec3& result) const {
  if (!query_ || !(maxDistance >= 0.0f) || !std::isfinite(position.x + position.y + position.z)) return false;
  float extents[3] = {maxDistance, maxDistance, maxDistance};
  dtPolyRef ref = 0;
  float nearest[3];
  if (dtStatusFailed(query_->findNearestPoly(&position.x, extents, filter_.get(), &ref, nearest)) || ref == 0)
    return false;
  Vec3 found(nearest[0], nearest[1], nearest[2]);
  // The search covers a box, whose corners lie farther away than maxDistance: with 1.0, an offset
  // of 0.9 on two axes is inside the box but about 1.27 away. `result` is left as it was on
  // failure.
  if (glm::distance(found, position) > maxDistance) return false;
  result = found;
  return true;
}

// Returns true only for a complete path. When the goal can't be reached, the corners still lead as
// far as the search got, but the result is false.
bool NavTiledMesh::FindPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners, float searchDistance) const {
  corners.clear();
  if (!query_) return false;
  float extents[3] = {searchDistance, searchDistance, searchDistance};
  dtPolyRef startRef = 0, endRef = 0;
  float start[3], end[3];
  query_->findNearestPoly(&from.x, extents, filter_.get(), &startRef, start);
  query_->findNearestPoly(&to.x, extents, filter_.get(), &endRef, end);
  // The refs start at 0 and stay so when nothing is near, so the statuses above needn't be tested.
  if (startRef == 0 || endRef == 0) return false;
  dtPolyRef path[kMaxPathPolys];
  int count = 0;
  dtStatus status = query_->findPath(startRef, endRef, start, end, filter_.get(), path, &count, kMaxPathPolys);
  if (dtStatusFailed(status) || count == 0) return false;
  float straight[kMaxPathPolys * 3];
  int straightCount = 0;
  float target[3] = {end[0], end[1], end[2]};
  // The path stopped short of the goal, so the end moves to the point of the last polygon nearest
  // to it.
  if (path[count - 1] != endRef) query_->closestPointOnPoly(path[count - 1], end, target, nullptr);
  query_->findStraightPath(start, target, path, count, straight, nullptr, nullptr, &straightCount, kMaxPathPolys);
  for (int i = 0; i < straightCount; ++i) {
    const float* at = &straight[ptrdiff_t(3) * i];
    corners.emplace_back(at[0], at[1], at[2]);
  }
  return path[count - 1] == endRef && !dtStatusDetail(status, DT_PARTIAL_RESULT);
}

// The corner array is reused for each polygon, so the callback must copy what it wants to keep.
void NavTiledMesh::ForEachPolygon(const std::function<void(const Vec3* vertices, int count)>& polygon) const {
  if (!mesh_) return;
  const dtNavMesh& mesh = *mesh_;
  Vec3 corners[DT_VERTS_PER_POLYGON];
  for (int t = 0; t < mesh.getMaxTiles(); ++t) {
    const dtMeshTile* tile = mesh.getTile(t);
    // getMaxTiles counts slots, and an empty slot has no header.
    if (!tile || !tile->header) continue;
    for (int p = 0; p < tile->header->polyCount; ++p) {
      const dtPoly& poly = tile->polys[p];
      // Skips off-mesh connections, which are links and not surfaces.
      if (poly.getType() != DT_POLYTYPE_GROUND) continue;
      for (int v = 0; v < poly.vertCount; ++v) {
        const float* at = &tile->verts[ptrdiff_t(poly.verts[v]) * 3];
        corners[v] = Vec3(at[0], at[1], at[2]);
      }
      polygon(corners, poly.vertCount);
    }
  }
}

// Walks the whole mesh on each call; the count isn't stored.
int NavTiledMesh::PolygonCount() const {
  int n = 0;
  ForEachPolygon([&](const Vec3*, int) { ++n; });
  return n;
}

}  // namespace crumble::host
