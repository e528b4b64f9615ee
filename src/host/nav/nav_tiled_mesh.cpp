#include "host/nav/nav_tiled_mesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace crumble::host {

namespace {

constexpr uint16_t kWalkFlag = 1;
constexpr int kMaxPathPolys = 512;

// Recast's working buffers of one tile build, freed on every way out.
struct TileBuffers {
  rcHeightfield* solid = nullptr;
  rcCompactHeightfield* compact = nullptr;
  rcContourSet* contours = nullptr;
  rcPolyMesh* polys = nullptr;
  rcPolyMeshDetail* detail = nullptr;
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
  return nullptr;
}

NavTiledMesh::NavTiledMesh() : filter_(std::make_unique<dtQueryFilter>()) {
  filter_->setIncludeFlags(kWalkFlag);
  filter_->setExcludeFlags(0);
}

NavTiledMesh::~NavTiledMesh() { Clear(); }

const dtQueryFilter& NavTiledMesh::Filter() const { return *filter_; }

void NavTiledMesh::Clear() {
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
  query_ = nullptr;
  mesh_ = nullptr;
  tilesX_ = tilesZ_ = 0;
  dirty_.clear();
  isQueued_.clear();
}

bool NavTiledMesh::Prepare(const NavBuildSettings& settings, const NavBounds& area, CollectFunction collect) {
  Clear();
  if (settings.Check() != nullptr) return false;
  Vec3 size = area.max - area.min;
  if (!(size.x > 0.0f && size.y > 0.0f && size.z > 0.0f) || !std::isfinite(size.x + size.y + size.z)) return false;
  settings_ = settings;
  area_ = area;
  collect_ = std::move(collect);
  float tileWidth = float(settings.TileSize) * settings.CellSize;
  double tilesX = std::ceil(double(size.x) / tileWidth), tilesZ = std::ceil(double(size.z) / tileWidth);
  // Detour addresses tiles and polygons with 22 bits between them (32-bit references).
  if (tilesX * tilesZ > double(1 << 14)) return false;
  tilesX_ = std::max(1, int(tilesX));
  tilesZ_ = std::max(1, int(tilesZ));

  int tileBits = std::max(1, Log2(NextPowerOfTwo(unsigned(tilesX_ * tilesZ_))));
  dtNavMeshParams params{};
  params.orig[0] = area.min.x;
  params.orig[1] = area.min.y;
  params.orig[2] = area.min.z;
  params.tileWidth = tileWidth;
  params.tileHeight = tileWidth;
  params.maxTiles = 1 << tileBits;
  params.maxPolys = 1 << (22 - tileBits);
  mesh_ = dtAllocNavMesh();
  query_ = dtAllocNavMeshQuery();
  if (!mesh_ || !query_ || dtStatusFailed(mesh_->init(&params)) || dtStatusFailed(query_->init(mesh_, 2048))) {
    Clear();
    return false;
  }
  isQueued_.assign(size_t(tilesX_) * size_t(tilesZ_), 0);
  for (int z = 0; z < tilesZ_; ++z)
    for (int x = 0; x < tilesX_; ++x) Queue(x, z);
  return true;
}

bool NavTiledMesh::Build(const NavBuildSettings& settings, const NavBounds& area, CollectFunction collect) {
  if (!Prepare(settings, area, std::move(collect))) return false;
  while (!dirty_.empty()) {
    int index = dirty_.front();
    dirty_.pop_front();
    isQueued_[size_t(index)] = 0;
    BuildTile(index % tilesX_, index / tilesX_);
  }
  return true;
}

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
  auto first = [&](float v, float origin) { return int(std::floor((v - margin - origin) / tileWidth)); };
  auto last = [&](float v, float origin) { return int(std::floor((v + margin - origin) / tileWidth)); };
  int x0 = std::max(0, first(region.min.x, area_.min.x)), x1 = std::min(tilesX_ - 1, last(region.max.x, area_.min.x));
  int z0 = std::max(0, first(region.min.z, area_.min.z)), z1 = std::min(tilesZ_ - 1, last(region.max.z, area_.min.z));
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) Queue(x, z);
}

int NavTiledMesh::RebuildDirtyTiles(double budgetMilliseconds) {
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  int built = 0;
  while (!dirty_.empty()) {
    double spent = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (built > 0 && spent + slowestTileMs_ > budgetMilliseconds) break;
    int index = dirty_.front();
    dirty_.pop_front();
    isQueued_[size_t(index)] = 0;
    BuildTile(index % tilesX_, index / tilesX_);
    ++built;
  }
  return built;
}

NavBounds NavTiledMesh::TileBounds(int tileX, int tileZ) const {
  float tileWidth = float(settings_.TileSize) * settings_.CellSize;
  NavBounds b;
  b.min = Vec3(area_.min.x + float(tileX) * tileWidth, area_.min.y, area_.min.z + float(tileZ) * tileWidth);
  b.max = Vec3(b.min.x + tileWidth, area_.max.y, b.min.z + tileWidth);
  return b;
}

bool NavTiledMesh::BuildTile(int tileX, int tileZ) {
  if (!mesh_ || tileX < 0 || tileZ < 0 || tileX >= tilesX_ || tileZ >= tilesZ_) return false;
  auto started = std::chrono::steady_clock::now();
  mesh_->removeTile(mesh_->getTileRefAt(tileX, tileZ, 0), nullptr, nullptr);

  const NavBuildSettings& s = settings_;
  rcConfig cfg{};
  cfg.cs = s.CellSize;
  cfg.ch = s.CellHeight;
  cfg.walkableSlopeAngle = s.AgentMaxSlope;
  cfg.walkableHeight = std::max(1, int(std::ceil(s.AgentHeight / s.CellHeight)));
  cfg.walkableClimb = int(std::floor(s.AgentMaxClimb / s.CellHeight));
  cfg.walkableRadius = int(std::ceil(s.AgentRadius / s.CellSize));
  cfg.maxEdgeLen = int(s.MaxEdgeLength / s.CellSize);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = s.MinRegionSize * s.MinRegionSize;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.tileSize = s.TileSize;
  cfg.borderSize = cfg.walkableRadius + 3;
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.tileSize + cfg.borderSize * 2;
  cfg.detailSampleDist = s.CellSize * 6.0f;
  cfg.detailSampleMaxError = s.CellHeight;

  NavBounds tile = TileBounds(tileX, tileZ);
  float border = float(cfg.borderSize) * cfg.cs;
  NavBounds region{tile.min - Vec3(border, 0.0f, border), tile.max + Vec3(border, 0.0f, border)};
  cfg.bmin[0] = region.min.x;
  cfg.bmin[1] = region.min.y;
  cfg.bmin[2] = region.min.z;
  cfg.bmax[0] = region.max.x;
  cfg.bmax[1] = region.max.y;
  cfg.bmax[2] = region.max.z;

  scratch_.Clear();
  if (collect_) collect_(region, scratch_);
  auto finish = [&](bool result) {
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    slowestTileMs_ = std::max(slowestTileMs_, ms);
    return result;
  };
  if (scratch_.TriangleCount() == 0) return finish(false);

  rcContext ctx(false);
  TileBuffers b;
  b.solid = rcAllocHeightfield();
  if (!b.solid || !rcCreateHeightfield(&ctx, *b.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return finish(false);
  if (!rcRasterizeTriangles(&ctx, scratch_.Vertices().data(), scratch_.VertexCount(), scratch_.Triangles().data(),
                            scratch_.Areas().data(), scratch_.TriangleCount(), *b.solid, cfg.walkableClimb))
    return finish(false);
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *b.solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *b.solid);

  b.compact = rcAllocCompactHeightfield();
  if (!b.compact || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid, *b.compact))
    return finish(false);
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *b.compact)) return finish(false);
  if (!rcBuildLayerRegions(&ctx, *b.compact, cfg.borderSize, cfg.minRegionArea)) return finish(false);
  b.contours = rcAllocContourSet();
  if (!b.contours || !rcBuildContours(&ctx, *b.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *b.contours))
    return finish(false);
  if (b.contours->nconts == 0) return finish(false);
  b.polys = rcAllocPolyMesh();
  if (!b.polys || !rcBuildPolyMesh(&ctx, *b.contours, cfg.maxVertsPerPoly, *b.polys)) return finish(false);
  b.detail = rcAllocPolyMeshDetail();
  if (!b.detail ||
      !rcBuildPolyMeshDetail(&ctx, *b.polys, *b.compact, cfg.detailSampleDist, cfg.detailSampleMaxError, *b.detail))
    return finish(false);
  if (b.polys->npolys == 0 || b.polys->nverts >= 0xffff) return finish(false);
  for (int i = 0; i < b.polys->npolys; ++i) b.polys->flags[i] = b.polys->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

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
  params.walkableHeight = s.AgentHeight;
  params.walkableRadius = s.AgentRadius;
  params.walkableClimb = s.AgentMaxClimb;
  params.tileX = tileX;
  params.tileY = tileZ;
  params.tileLayer = 0;
  std::memcpy(params.bmin, b.polys->bmin, sizeof(params.bmin));
  std::memcpy(params.bmax, b.polys->bmax, sizeof(params.bmax));
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int dataSize = 0;
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) return finish(false);
  if (dtStatusFailed(mesh_->addTile(data, dataSize, DT_TILE_FREE_DATA, 0, nullptr))) {
    dtFree(data);
    return finish(false);
  }
  return finish(true);
}

bool NavTiledMesh::SamplePosition(Vec3 position, float maxDistance, Vec3& result) const {
  if (!query_ || !(maxDistance >= 0.0f) || !std::isfinite(position.x + position.y + position.z)) return false;
  float extents[3] = {maxDistance, maxDistance, maxDistance};
  dtPolyRef ref = 0;
  float nearest[3];
  if (dtStatusFailed(query_->findNearestPoly(&position.x, extents, filter_.get(), &ref, nearest)) || ref == 0) return false;
  Vec3 found(nearest[0], nearest[1], nearest[2]);
  if (glm::distance(found, position) > maxDistance) return false;
  result = found;
  return true;
}

bool NavTiledMesh::FindPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners, float searchDistance) const {
  corners.clear();
  if (!query_) return false;
  float extents[3] = {searchDistance, searchDistance, searchDistance};
  dtPolyRef startRef = 0, endRef = 0;
  float start[3], end[3];
  query_->findNearestPoly(&from.x, extents, filter_.get(), &startRef, start);
  query_->findNearestPoly(&to.x, extents, filter_.get(), &endRef, end);
  if (startRef == 0 || endRef == 0) return false;
  dtPolyRef path[kMaxPathPolys];
  int count = 0;
  dtStatus status = query_->findPath(startRef, endRef, start, end, filter_.get(), path, &count, kMaxPathPolys);
  if (dtStatusFailed(status) || count == 0) return false;
  float straight[kMaxPathPolys * 3];
  int straightCount = 0;
  float target[3] = {end[0], end[1], end[2]};
  if (path[count - 1] != endRef) query_->closestPointOnPoly(path[count - 1], end, target, nullptr);
  query_->findStraightPath(start, target, path, count, straight, nullptr, nullptr, &straightCount, kMaxPathPolys);
  for (int i = 0; i < straightCount; ++i) {
    const float* at = &straight[ptrdiff_t(3) * i];
    corners.emplace_back(at[0], at[1], at[2]);
  }
  return path[count - 1] == endRef && !dtStatusDetail(status, DT_PARTIAL_RESULT);
}

void NavTiledMesh::ForEachPolygon(const std::function<void(const Vec3* vertices, int count)>& polygon) const {
  if (!mesh_) return;
  const dtNavMesh& mesh = *mesh_;
  Vec3 corners[DT_VERTS_PER_POLYGON];
  for (int t = 0; t < mesh.getMaxTiles(); ++t) {
    const dtMeshTile* tile = mesh.getTile(t);
    if (!tile || !tile->header) continue;
    for (int p = 0; p < tile->header->polyCount; ++p) {
      const dtPoly& poly = tile->polys[p];
      if (poly.getType() != DT_POLYTYPE_GROUND) continue;
      for (int v = 0; v < poly.vertCount; ++v) {
        const float* at = &tile->verts[ptrdiff_t(poly.verts[v]) * 3];
        corners[v] = Vec3(at[0], at[1], at[2]);
      }
      polygon(corners, poly.vertCount);
    }
  }
}

int NavTiledMesh::PolygonCount() const {
  int n = 0;
  ForEachPolygon([&](const Vec3*, int) { ++n; });
  return n;
}

}  // namespace crumble::host
