// The navigation of the engine's current level: one tiled navigation mesh built from the level's
// ground and the registered geometry sources (structures), the crowd that moves every navigation
// agent over it, and the tile rebuilds that follow changes of the sources.
//
// Laid out on first need (an agent wants to move, a query runs) from the scene's NavMeshSurface, or
// from all the geometry with default settings when there is none; dropped when that scene goes.
// Its tiles are then built over the following frames, in counted steps like the rebuilds, so that
// loading a level is no single long frame: the countdown before play is their time. An agent whose
// tile is not built yet waits where it stands, and its tile is built next.
//
// Each frame, after the components' Update: queued tiles are built within FirstBuildBudget until
// the first build is done and within RebuildBudget after it, then the crowd moves the agents and
// the agents move their objects.
#pragma once

#include <memory>
#include <vector>

#include "host/event.h"
#include "host/math.h"
#include "host/nav/nav_geometry.h"
#include "host/nav/nav_tiled_mesh.h"

class dtCrowd;

namespace crumble::host {

class Engine;
class NavMeshAgent;
class NavMeshSurface;

class Navigation {
 public:
  /// The work tile rebuilds may do in one frame: up to about 1.6 ms of a busy desktop core, within
  /// the 2 ms a frame may spend on them (`./bench navigation` measures it). Counted in work, not
  /// time, so that the rebuild's frames are the same in every run. [Units: cell visits]
  static constexpr double RebuildBudget = 40000.0;
  /// The work the first build of a level's tiles may do in one frame: about 3.2 ms of that core.
  /// Nothing moves before play starts, so these frames have time to spare; at this pace the
  /// largest shipped level is built in about a second, well within its countdown. [Units: cell visits]
  static constexpr double FirstBuildBudget = 2.0 * RebuildBudget;
  /// Agents the crowd can hold at once.
  static constexpr int MaxAgents = 128;
  /// The largest radius an agent can have. [Units: world]
  static constexpr float MaxAgentRadius = 4.0f;

  Navigation();
  ~Navigation();
  Navigation(const Navigation&) = delete;
  Navigation& operator=(const Navigation&) = delete;

  /// The engine's navigation, tied to its frames on first use.
  static Navigation& Of(Engine& engine);
  /// The current engine's.
  static Navigation& Current();
  /// The engine's navigation if it has one (asking does not make one).
  static Navigation* Find(Engine& engine);

  // --- Geometry ----------------------------------------------------------------------------------
  /// Adds a source for as long as `owner` lives (or until RemoveSource). Tiles it covers are
  /// rebuilt when the mesh exists already.
  void AddSource(NavGeometrySource* source, Lifetime owner);
  void RemoveSource(NavGeometrySource* source);
  /// Queues the tiles `region` touches for a rebuild (spread over the next frames).
  void MarkDirty(const NavBounds& region);

  /// The mesh, laid out now if it is not (empty when there is nothing to build from). Its tiles
  /// come over the next frames; until a tile is built its part of the world has no mesh.
  NavTiledMesh& Mesh();
  /// Lays the mesh out if it is not, and builds every tile still queued now (for tools, tests and
  /// benchmarks that want the whole mesh at once; the game lets the frames build it).
  void Complete();
  /// Drops the mesh and the crowd; the next need builds them again.
  void Reset();
  /// Laid out (its tiles may still be under way).
  bool IsBuilt() const { return built_; }
  /// Laid out and every tile built at least once (rebuilds may be queued).
  bool IsComplete() const { return built_ && mesh_.UnbuiltTiles() == 0; }
  /// Time the first build of the tiles took, summed over its frames, and the frames it spanned
  /// (so far, while it goes on). [Units: ms, frames]
  double FirstBuildMilliseconds() const { return firstBuildMs_; }
  int FirstBuildFrames() const { return firstBuildFrames_; }

  /// The mesh point nearest to `position` within `maxDistance` on the tiles built so far; false
  /// when there is none.
  bool SamplePosition(Vec3 position, float maxDistance, Vec3& result);

  // --- Agents ------------------------------------------------------------------------------------
  void AddAgent(NavMeshAgent* agent);
  void RemoveAgent(NavMeshAgent* agent);
  const std::vector<NavMeshAgent*>& Agents() const { return agents_; }
  dtCrowd* Crowd() { return crowd_.get(); }

  /// One frame: tile rebuilds within the budget, then the crowd over `seconds`.
  void Update(float seconds);
  /// Tiles built in the last Update, and the time they took. [Units: ms]
  int LastTilesRebuilt() const { return lastTilesRebuilt_; }
  double LastRebuildMilliseconds() const { return lastRebuildMs_; }
  /// Time the last crowd update took. [Units: ms]
  double LastCrowdMilliseconds() const { return lastCrowdMs_; }
  /// Expires with the navigation (for subscriptions that call it).
  Lifetime GetLifetime() const { return alive_; }

 private:
  struct Source {
    NavGeometrySource* source;
    Lifetime owner;
  };
  struct GroundBox {
    Mat4 placement;
    Vec3 lo, hi;
    NavBounds bounds;
  };
  /// Gathers the ground and the sources and lays the tiles out, all queued for the first build.
  void LayOut();
  void Collect(const NavBounds& region, NavGeometry& out);
  void CollectGround(uint32_t layers);
  void PruneSources();

  Engine* engine_ = nullptr;
  NavTiledMesh mesh_;
  struct CrowdDeleter {
    void operator()(dtCrowd* crowd) const;
  };
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd_;
  std::vector<Source> sources_;
  std::vector<GroundBox> ground_;
  std::vector<NavMeshAgent*> agents_;
  Lifetime builtFor_;
  bool built_ = false;
  bool firstBuild_ = false;  // the tiles laid out are still being built for the first time
  double firstBuildMs_ = 0.0;
  int firstBuildFrames_ = 0;
  int lastTilesRebuilt_ = 0;
  double lastRebuildMs_ = 0.0;
  double lastCrowdMs_ = 0.0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace crumble::host
