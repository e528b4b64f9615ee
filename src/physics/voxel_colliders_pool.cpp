#include "physics/voxel_colliders_pool.h"

#include <filesystem>

#include "host/asset_store.h"
#include "host/component_registry.h"
#include "host/engine.h"
#include "host/log.h"
#include "host/object_template.h"
#include "host/physics/box_collider.h"
#include "host/physics/rigid_body.h"
#include "host/startup.h"
#include "physics/voxel_collider.h"

namespace crumble {

void VoxelCollidersPool::Awake() {
  host::AssetStore& assets = GameObject().GetEngine().Assets();
  // A missing template is not an error: the boxes are then built in code.
  if (!assets.Root().empty() && std::filesystem::exists(assets.Root() / TemplatePath))
    colliderTemplate = assets.Load<host::ObjectTemplate>(TemplatePath);
}

void VoxelCollidersPool::Start() { StartRoutine(WarmUp()); }

host::Routine VoxelCollidersPool::WarmUp() {
  for (int i = 0; i < FirstBatch; ++i) CreateNewInstance();
  while (allocatedCount <= WarmUpLimit) {
    for (int i = 0; i < BatchPerFrame; ++i) CreateNewInstance();
    co_await host::NextFrame{};
  }
}

void VoxelCollidersPool::CreateNewInstance() {
  host::SceneObject* object = nullptr;
  VoxelCollider* box = nullptr;
  if (!colliderTemplate) {
    object = GameObject().GetEngine().CreateObject("Collider", &GameObject());
    // Built inactive: it would only enter the physics world to leave it again at once.
    object->SetActive(false);
    auto* body = object->AddComponent<host::RigidBody>();
    auto* collider = object->AddComponent<host::BoxCollider>();
    box = object->AddComponent<VoxelCollider>();
    body->SetIsKinematic(true);
    box->Init(body, collider);
  } else {
    // Built without waking, as the code-built box is: a box that woke inactive would wait for its
    // first frame among the engine's pending components, which every frame and every destruction
    // walks. Its creation hook's work, filling RigidBody and Collider, is done here instead.
    host::Engine& engine = GameObject().GetEngine();
    engine.BeginContentBuild();
    try {
      object = host::Instantiate(*colliderTemplate, &GameObject());
      if (object) object->SetActive(false);
    } catch (...) {
      engine.EndContentBuild();
      throw;
    }
    engine.EndContentBuild();
    box = object ? object->GetComponent<VoxelCollider>() : nullptr;
    if (!box)
      throw std::runtime_error(std::string(TemplatePath) + ": the \"Voxel Collider\" template has no VoxelCollider");
    box->CopySerializedReferences();
  }
  // Only turning about the vertical axis.
  if (host::RigidBody* body = box->RigidBody.Get()) body->SetFreezeRotation(true, body->FreezeRotationY(), true);
  object->SetActive(false);
  box->queuedInPool_ = true;
  voxelColliders.emplace_back(box);
  ++allocatedCount;
}

VoxelCollider& VoxelCollidersPool::Pop() {
  // A box destroyed by someone else leaves the queue with its object, and so does one whose
  // object is about to go at the end of the frame: its taker would be left holding nothing.
  while (!voxelColliders.empty() &&
         (!voxelColliders.front() || voxelColliders.front()->GameObject().IsMarkedForDestroy()))
    voxelColliders.pop_front();
  if (voxelColliders.empty()) CreateNewInstance();
  VoxelCollider* box = voxelColliders.front().Get();
  voxelColliders.pop_front();
  box->queuedInPool_ = false;
  return *box;
}

void VoxelCollidersPool::Release(VoxelCollider* collider) {
  if (!collider || collider->IsDestroyed() || collider->GameObject().IsMarkedForDestroy()) return;
  if (collider->queuedInPool_) {
#ifndef NDEBUG
    host::LogDebug("VoxelCollidersPool::Release: the box \"" + collider->GameObject().Name() +
                   "\" is already in the queue; the second release is ignored (release each box once per use)");
#endif
    return;
  }
  collider->queuedInPool_ = true;
  voxelColliders.emplace_back(collider);
  collider->GameObject().SetActive(false);
}

void SingletonVoxelCollidersPool::Init() {
  host::Engine& engine = host::Engine::Current();
  host::SceneObject* object = engine.CreateObject("Voxels colliders pool");
  engine.DontDestroyOnLoad(object);
  pool.Reset(object->AddComponent<VoxelCollidersPool>());
}

namespace {
const bool registered = [] {
  host::RegisterComponent<VoxelCollidersPool>("VoxelCollidersPool");
  host::RegisterStartupHook(host::StartupPhase::AfterSceneLoad, "SingletonVoxelCollidersPool.Init",
                            &SingletonVoxelCollidersPool::Init);
  return true;
}();
}  // namespace

}  // namespace crumble
