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
  VoxelCollider* box = nullptr;
  if (!colliderTemplate) {
    host::SceneObject* object = GameObject().GetEngine().CreateObject("Collider", &GameObject());
    // Built inactive: it would only enter the physics world to leave it again at once.
    object->SetActive(false);
    auto* body = object->AddComponent<host::RigidBody>();
    auto* collider = object->AddComponent<host::BoxCollider>();
    box = object->AddComponent<VoxelCollider>();
    body->SetIsKinematic(true);
    box->Init(body, collider);
  } else if (readyBox) {
    box = CloneReadyBox();
  } else {
    box = InstantiateTemplate();
    // Read before anyone configures the box for a use.
    if (!readyBoxRead) readyBox = ReadReadyBox(*box);
    readyBoxRead = true;
  }
  // Only turning about the vertical axis.
  if (host::RigidBody* body = box->RigidBody.Get()) body->SetFreezeRotation(true, body->FreezeRotationY(), true);
  box->GameObject().SetActive(false);
  box->queuedInPool_ = true;
  voxelColliders.emplace_back(box);
  ++allocatedCount;
}

VoxelCollider* VoxelCollidersPool::InstantiateTemplate() {
  // Built without waking, as the code-built box is: a box that woke inactive would wait for its
  // first frame among the engine's pending components, which every frame and every destruction
  // walks. Its creation hook's work, filling RigidBody and Collider, is done here instead.
  host::Engine& engine = GameObject().GetEngine();
  host::SceneObject* object = nullptr;
  engine.BeginContentBuild();
  try {
    object = host::Instantiate(*colliderTemplate, &GameObject());
    if (object) object->SetActive(false);
  } catch (...) {
    engine.EndContentBuild();
    throw;
  }
  engine.EndContentBuild();
  VoxelCollider* box = object ? object->GetComponent<VoxelCollider>() : nullptr;
  if (!box)
    throw std::runtime_error(std::string(TemplatePath) + ": the \"Voxel Collider\" template has no VoxelCollider");
  box->CopySerializedReferences();
  return box;
}

std::optional<VoxelCollidersPool::ReadyBox> VoxelCollidersPool::ReadReadyBox(const VoxelCollider& box) {
  const host::SceneObject& object = box.GameObject();
  const host::RigidBody* body = box.RigidBody.Get();
  const auto* collider = dynamic_cast<const host::BoxCollider*>(box.Collider.Get());
  // Cloning reproduces one object carrying exactly a body, a box collider and the VoxelCollider,
  // referring to each other.
  if (!body || !collider || object.ChildCount() != 0 || object.Components().size() != 3 ||
      &body->GameObject() != &object || &collider->GameObject() != &object)
    return std::nullopt;
  ReadyBox ready;
  ready.name = object.Name();
  ready.layer = object.Layer();
  const host::Transform& transform = box.GetTransform();
  ready.localPosition = transform.LocalPosition();
  ready.localRotation = transform.LocalRotation();
  ready.localScale = transform.LocalScale();
  ready.mass = body->Mass();
  ready.kinematic = body->IsKinematic();
  ready.interpolation = body->Interpolation();
  ready.detectCollisions = body->DetectCollisions();
  ready.useGravity = body->UseGravity();
  ready.drag = body->Drag();
  ready.angularDrag = body->AngularDrag();
  ready.freeze[0] = body->FreezeRotationX();
  ready.freeze[1] = body->FreezeRotationY();
  ready.freeze[2] = body->FreezeRotationZ();
  ready.boxSize = collider->Size();
  ready.boxCenter = collider->Center();
  ready.boxIsTrigger = collider->IsTrigger();
  ready.scale = box.Scale;
  ready.size = box.Size;
  return ready;
}

VoxelCollider* VoxelCollidersPool::CloneReadyBox() {
  const ReadyBox& ready = *readyBox;
  host::SceneObject* object = GameObject().GetEngine().CreateObject(ready.name, &GameObject());
  object->SetActive(false);
  object->SetLayer(ready.layer);
  host::Transform& transform = object->GetTransform();
  transform.SetLocalPositionAndRotation(ready.localPosition, ready.localRotation);
  transform.SetLocalScale(ready.localScale);
  auto* body = object->AddComponent<host::RigidBody>();
  body->SetMass(ready.mass);
  body->SetIsKinematic(ready.kinematic);
  body->SetInterpolation(ready.interpolation);
  body->SetDetectCollisions(ready.detectCollisions);
  body->SetUseGravity(ready.useGravity);
  body->SetDrag(ready.drag);
  body->SetAngularDrag(ready.angularDrag);
  body->SetFreezeRotation(ready.freeze[0], ready.freeze[1], ready.freeze[2]);
  auto* collider = object->AddComponent<host::BoxCollider>();
  collider->SetSize(ready.boxSize);
  collider->SetCenter(ready.boxCenter);
  collider->SetIsTrigger(ready.boxIsTrigger);
  auto* box = object->AddComponent<VoxelCollider>();
  box->Scale = ready.scale;
  box->Size = ready.size;
  box->serializedRigidbody.Reset(body);
  box->serializedCollider.Reset(collider);
  box->Init(body, collider);
  return box;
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
