/*
 * Spawns pushed-out copies of a template on a click and draws a running total on screen. Update
 * pairs a press with a release through pressedOnMe, using PointsAtMe for both ends, and then calls
 * Spawn. Spawn raises OnVoxelSpawned and increments Spawned, which the GUI callback subscribed in
 * Start reads each time it draws. Static initialisation registers the component and its range
 * struct with their authored fields.
 */
#include "physics/voxels_spawner.h"

#include <algorithm>
#include <string>

#include <imgui.h>

#include "host/camera.h"
#include "host/component_registry.h"
#include "host/engine.h"
#include "host/object_template.h"
#include "host/physics/collider.h"
#include "host/physics/rigid_body.h"
#include "host/render/render_host.h"

namespace crumble {

void VoxelsSpawner::Spawn() {
  if (!Template) return;
  host::Random& random = GameObject().GetEngine().GetRandom();
  // From x (inclusive) to y (exclusive): an empty range spawns nothing.
  int count = SpawnCount.y > SpawnCount.x ? random.Range(SpawnCount.x, SpawnCount.y) : 0;
  for (int i = 0; i < count; ++i) {
    // One unit vector serves as both offset and push direction, so a copy moves straight away from
    // the spawner.
    Vec3 direction = glm::normalize(random.OnUnitSphere());
    host::SceneObject* copy =
        host::Instantiate(*Template, GetTransform().Position() + direction, Quat(1.0f, 0.0f, 0.0f, 0.0f));
    host::RigidBody* body = copy ? copy->GetComponent<host::RigidBody>() : nullptr;
    if (body) body->AddForce(direction * random.Range(ForceRange.x, ForceRange.y), host::ForceMode::Force);
    // The body is null when the copy carries no rigid body, so listeners must accept null.
    OnVoxelSpawned.Raise(body);
    ++Spawned;
  }
}

void VoxelsSpawner::Start() {
  // The callback captures this, so its subscription is bound to the component's lifetime.
  host::RenderHostOf(GameObject().GetEngine()).OnGui.Subscribe(GetLifetime(), [this] {
    ImGui::SetNextWindowPos(ImVec2(10, 10));
    ImGui::SetNextWindowSize(ImVec2(400, 50));
    ImGui::Begin("Spawned", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoInputs |
                     ImGuiWindowFlags_NoSavedSettings);
    ImGui::TextUnformatted(std::to_string(Spawned).c_str());
    // ImGui requires End after every Begin, whatever Begin returned.
    ImGui::End();
  });
}

void VoxelsSpawner::Update() {
  const host::Input& input = GameObject().GetEngine().GetInput();
  // A click counts when the pointer both went down and came up over the spawner.
  if (input.PointerWentDown()) pressedOnMe = PointsAtMe(input.PointerPosition());
  // Handled after the press, so a press and release within the same frame still count as a click.
  if (input.PointerWentUp()) {
    if (pressedOnMe && PointsAtMe(input.PointerPosition())) Spawn();
    pressedOnMe = false;
  }
}

bool VoxelsSpawner::PointsAtMe(Vec2 screen) const {
  host::Collider* collider = GetComponent<host::Collider>();
  host::Camera* camera = host::Camera::Main();
  if (!collider || !collider->IsInWorld() || !camera) return false;
  Vec3 from = camera->ScreenToWorldPoint(Vec3(screen, camera->NearClipPlane));
  Vec3 to = camera->ScreenToWorldPoint(Vec3(screen, camera->FarClipPlane));
  // The ray against the collider's bounds.
  Aabb bounds = collider->Bounds();
  // The direction is left unnormalised, so the segment runs exactly from the near to the far clip
  // plane.
  return SegmentInBox(from, to - from, bounds.Min(), bounds.Max(), 1e-9f).has_value();
}

namespace {
const bool registered = [] {
  host::RegisterStruct<SpawnCountRange>("SpawnCountRange", [](host::TypeBuilder<SpawnCountRange>& type) {
    type.Field("x", &SpawnCountRange::x, host::Between(0, 10000))
        .Field("y", &SpawnCountRange::y, host::Between(0, 10000));
  });
  host::RegisterComponent<VoxelsSpawner>("VoxelsSpawner", [](host::TypeBuilder<VoxelsSpawner>& type) {
    type.Field("Template", &VoxelsSpawner::Template)
        .Field("ForceRange", &VoxelsSpawner::ForceRange, host::Between(0, 1e6))
        .Field("SpawnCount", &VoxelsSpawner::SpawnCount);
  });
  return true;
}();
}  // namespace

}  // namespace crumble
