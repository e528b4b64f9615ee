// The navigation of the engine's current level: one tiled navigation mesh built from the level's
// ground and the registered geometry sources (structures), the crowd that moves every navigation
// agent over it, and the tile rebuilds that follow changes of the sources.
//
// Built on first need (an agent wants to move, a query runs) from the scene's NavMeshSurface, or
// from all the geometry with default settings when there is none; dropped when that scene goes.
// Each frame, after the components' Update: queued tiles are rebuilt within RebuildBudget, then
// the crowd moves the agents and the agents move their objects.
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

  /// The mesh, built now if it is not (empty when there is nothing to build from).
  NavTiledMesh& Mesh();
  /// Drops the mesh and the crowd; the next need builds them again.
  void Reset();
  bool IsBuilt() const { return built_; }
  /// Milliseconds the last full build took.
  double LastBuildMilliseconds() const { return lastBuildMs_; }

  /// The mesh point nearest to `position` within `maxDistance`; false when there is none.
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
  void Build();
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
  double lastBuildMs_ = 0.0;
  int lastTilesRebuilt_ = 0;
  double lastRebuildMs_ = 0.0;
  double lastCrowdMs_ = 0.0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace crumble::host
