/*
 * Ties the tiled mesh, the geometry it is built from and the Detour crowd to the engine's frames.
 * Update and Mesh() both lay the mesh out when it is needed and drop it once the scene it was
 * built for is gone; the mesh then calls back into Collect for the triangles of each tile. Sources
 * and agents are held as plain pointers and outlast a Reset, so the next layout picks them up
 * again. The crowd works on the mesh's Detour pointer, so it has to go before that mesh does.
 */
#include "host/nav/navigation.h"

#include <DetourCrowd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "host/engine.h"
#include "host/log.h"
#include "host/nav/nav_mesh_agent.h"
#include "host/nav/nav_mesh_surface.h"
#include "host/nav/navigation_view.h"
#include "host/physics/box_collider.h"
#include "host/physics/rigid_body.h"
#include "host/scene.h"
#include "host/scene_object.h"
#include "host/transform.h"

namespace crumble::host {

namespace {
double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

void Navigation::CrowdDeleter::operator()(dtCrowd* crowd) const { dtFreeCrowd(crowd); }

Navigation::Navigation() = default;
Navigation::~Navigation() {
  // Agents may outlive the crowd their index points into; -1 is what Update reads as not having
  // joined.
  for (NavMeshAgent* agent : agents_) agent->crowdIndex = -1;
}

Navigation& Navigation::Of(Engine& engine) {
  Navigation& nav = engine.Service<Navigation>();
  // A null engine_ marks the first call, so the frame subscription and the view are attached once
  // per engine. The callback holds a bare reference to nav, hence the weak alive_ passed with it.
  if (nav.engine_ == nullptr) {
    nav.engine_ = &engine;
    std::weak_ptr<const void> alive = nav.alive_;
    engine.OnAnimate.Subscribe(alive, [&nav, &engine] { nav.Update(engine.GetClock().DeltaTime()); });
    AttachNavigationView(engine, nav);
  }
  return nav;
}

Navigation& Navigation::Current() { return Of(Engine::Current()); }
Navigation* Navigation::Find(Engine& engine) { return engine.FindService<Navigation>(); }

void Navigation::AddSource(NavGeometrySource* source, Lifetime owner) {
  // Keeps one entry per source: adding it again replaces its owner, and the tiles under it are
  // queued if the mesh exists.
  RemoveSource(source);
  sources_.push_back({source, std::move(owner)});
  if (built_) MarkDirty(source->GeometryBounds());
}

void Navigation::RemoveSource(NavGeometrySource* source) {
  auto it = std::find_if(sources_.begin(), sources_.end(), [&](const Source& s) { return s.source == source; });
  if (it == sources_.end()) return;
  // The source may be destroyed once its owner has expired, so its bounds are asked for only while
  // the owner lives, and before the erase makes the iterator invalid.
  NavBounds bounds = it->owner.expired() ? NavBounds{} : source->GeometryBounds();
  bool live = !it->owner.expired();
  sources_.erase(it);
  if (built_ && live) MarkDirty(bounds);
}

void Navigation::PruneSources() {
  std::erase_if(sources_, [](const Source& s) { return s.owner.expired(); });
}

void Navigation::MarkDirty(const NavBounds& region) {
  if (built_) mesh_.MarkDirty(region);
}

NavTiledMesh& Navigation::Mesh() {
  if (built_ && builtFor_.expired()) Reset();
  if (!built_) LayOut();
  return mesh_;
}

void Navigation::Complete() {
  // Called for its side effect: it replaces a mesh whose scene is gone and lays out a new one if
  // needed.
  Mesh();
  auto start = std::chrono::steady_clock::now();
  mesh_.Complete();
  if (firstBuild_) {
    firstBuildMs_ += MillisecondsSince(start);
    firstBuild_ = false;
  }
}

bool Navigation::SamplePosition(Vec3 position, float maxDistance, Vec3& result) {
  return Mesh().SamplePosition(position, maxDistance, result);
}

void Navigation::CollectGround(uint32_t layers) {
  ground_.clear();
  if (!engine_) return;
  for (BoxCollider* box : engine_->FindObjectsOfType<BoxCollider>()) {
    const SceneObject& object = box->GameObject();
    // The mask has one bit per layer: the default 1 takes layer 0 alone, and layer 3 needs the bit
    // of value 8.
    if (!box->IsActiveAndEnabled() || box->IsTrigger() || !(layers & (1u << uint32_t(object.Layer())))) continue;
    if (box->AttachedRigidBody() != nullptr) continue;  // things that move are no ground
    GroundBox g;
    g.placement = object.GetTransform().LocalToWorldMatrix();
    // The corners stay in the collider's own space, so a rotated box keeps its true shape through
    // placement; only the bounds used for the overlap test are axis-aligned in the world.
    g.lo = box->Center() - box->Size() * 0.5f;
    g.hi = box->Center() + box->Size() * 0.5f;
    g.bounds = NavBounds::Of(TransformAabb(g.placement, Aabb::FromMinMax(g.lo, g.hi)));
    ground_.push_back(g);
  }
}

void Navigation::Collect(const NavBounds& region, NavGeometry& out) {
  // Ground boxes are a snapshot taken by LayOut, while sources are asked afresh for each tile. A
  // moved collider therefore shows up only after a Reset and a new layout.
  for (const GroundBox& g : ground_)
    if (g.bounds.Overlaps(region)) out.AddBox(g.placement, g.lo, g.hi, mesh_.Settings().AgentMaxSlope);
  PruneSources();
  for (const Source& s : sources_)
    if (s.source->GeometryBounds().Overlaps(region)) s.source->CollectGeometry(region, out);
}

void Navigation::LayOut() {
  auto start = std::chrono::steady_clock::now();
  // Set first, and left set when no mesh comes out, so that a failed layout is not tried again on
  // each frame or query.
  built_ = true;
  firstBuildMs_ = 0.0;
  firstBuildFrames_ = 0;
  if (!engine_) return;
  NavMeshSurface* surface = engine_->FindObjectOfType<NavMeshSurface>();
  NavBuildSettings settings = surface ? surface->Build : NavBuildSettings{};
  if (const char* problem = settings.Check()) {
    LogWarning(std::string("navigation: ") + problem + "; building with the default settings");
    settings = NavBuildSettings{};
  }
  CollectGround(surface ? surface->GroundLayers : 1u);
  PruneSources();

  NavBounds area;
  if (surface) {
    // The absolute value keeps min below max for a negative size: centre 5 with size -20 gives
    // half 10 and a range from -5 to 15.
    Vec3 half = glm::abs(surface->Size) * 0.5f;
    area = {surface->Center - half, surface->Center + half};
  } else {
    bool any = false;
    auto grow = [&](const NavBounds& b) {
      // The first box replaces the area instead of being merged with its initial value, which
      // would stretch the result.
      area = any ? NavBounds{glm::min(area.min, b.min), glm::max(area.max, b.max)} : b;
      any = true;
    };
    for (const GroundBox& g : ground_) grow(g.bounds);
    for (const Source& s : sources_) grow(s.source->GeometryBounds());
    // Leaves room for an agent standing on the highest geometry.
    area.max.y += settings.AgentHeight;
  }
  Scene* scene = surface ? surface->GameObject().GetScene() : engine_->ActiveScene();
  builtFor_ = scene ? scene->GetLifetime() : Lifetime{};
  if (mesh_.Prepare(settings, area, [this](const NavBounds& r, NavGeometry& out) { Collect(r, out); })) {
    firstBuild_ = true;
    crowd_.reset(dtAllocCrowd());
    // The crowd starts on a mesh whose tiles are still queued. If init fails it is dropped, and
    // Update then still builds tiles but moves no agents.
    if (crowd_ && !crowd_->init(MaxAgents, MaxAgentRadius, mesh_.Mesh())) crowd_.reset();
  } else if (!ground_.empty() || !sources_.empty()) {
    // A loaded surface is checked for this; the box found without one can still be too large.
    Vec3 size = area.max - area.min;
    LogWarning("navigation: no mesh for the " + std::to_string(size.x) + " x " + std::to_string(size.z) +
               " box it covers (more than " + std::to_string(NavTiledMesh::MaxTiles) +
               " tiles); agents stay where they are");
  }
  // Covers the layout alone; Update and Complete add the time of the tiles.
  firstBuildMs_ = MillisecondsSince(start);
}

void Navigation::Reset() {
  for (NavMeshAgent* agent : agents_) agent->crowdIndex = -1;
  crowd_.reset();
  mesh_.Clear();
  ground_.clear();
  built_ = false;
  firstBuild_ = false;
}

void Navigation::AddAgent(NavMeshAgent* agent) {
  if (std::find(agents_.begin(), agents_.end(), agent) == agents_.end()) agents_.push_back(agent);
}

void Navigation::RemoveAgent(NavMeshAgent* agent) {
  agent->Leave();
  std::erase(agents_, agent);
}

void Navigation::Update(float seconds) {
  if (built_ && builtFor_.expired()) Reset();
  // Cleared before the early returns, so an idle frame reports zeros instead of the last busy
  // frame's numbers.
  lastTilesRebuilt_ = 0;
  lastRebuildMs_ = 0.0;
  lastCrowdMs_ = 0.0;
  if (!built_ && agents_.empty()) return;
  if (!built_) LayOut();
  if (!mesh_.HasMesh()) return;
  if (mesh_.PendingTiles() > 0) {
    auto start = std::chrono::steady_clock::now();
    lastTilesRebuilt_ = mesh_.RebuildDirtyTiles(firstBuild_ ? FirstBuildBudget : RebuildBudget);
    lastRebuildMs_ = MillisecondsSince(start);
    if (firstBuild_) {
      firstBuildMs_ += lastRebuildMs_;
      ++firstBuildFrames_;
      // Ends once each tile has been built at least once, even if rebuilds are still queued; the
      // smaller budget applies from the next frame.
      firstBuild_ = mesh_.UnbuiltTiles() > 0;
    }
  }
  if (!crowd_) return;
  auto start = std::chrono::steady_clock::now();
  for (NavMeshAgent* agent : agents_) {
    // The tolerance absorbs rounding between the position last written and the one read back.
    if (agent->crowdIndex >= 0 && glm::distance(agent->GetTransform().Position(), agent->lastWrittenPosition) > 1e-3f)
      agent->Leave();  // moved from elsewhere: join again where it stands now
    // An agent that can't join is passed over for this frame and tried again on the next.
    if (agent->crowdIndex < 0 && !agent->Join()) continue;
    agent->PushParameters();
  }
  // The crowd steps its agents together, so parameters go in for all of them first and positions
  // are read after. With zero seconds the step is skipped.
  if (seconds > 0.0f) crowd_->update(seconds, nullptr);
  for (NavMeshAgent* agent : agents_)
    if (agent->crowdIndex >= 0) agent->FollowCrowd(seconds);
  lastCrowdMs_ = MillisecondsSince(start);
}

}  // namespace crumble::host
