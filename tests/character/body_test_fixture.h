// Bodies built in code for the character, control and destruction tests: a participant root with
// its controller, the body (inner cube and shell mesh) and, on request, flight and debris templates.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "character/voxel_character.h"
#include "control/character_controller_ai.h"
#include "control/character_controller_player.h"
#include "control/character_jump_offseter.h"
#include "host/engine.h"
#include "host/mesh_renderer.h"
#include "host/object_template.h"
#include "host/physics/layer_matrix.h"
#include "host/physics/rigid_body.h"
#include "host/physics/sphere_collider.h"
#include "host/scene_object.h"
#include "physics/voxel_colliders_pool.h"
#include "physics/voxel_mesh_collider.h"
#include "voxels/voxel_mesh.h"

namespace crumble::testing {

/// A stage of the given powers over the default initial sizes, with its slots laid out.
inline std::shared_ptr<VoxelCharacterData> MakeStage(int characterPower, int voxelPower) {
  auto stage = std::make_shared<VoxelCharacterData>();
  stage->CharacterSizePower = characterPower;
  stage->VoxelsSizePower = voxelPower;
  stage->GenerateVoxels();
  return stage;
}

/// The flight mesh: a voxel mesh that follows the body.
inline std::shared_ptr<host::ObjectTemplate> FlightTemplate() {
  return std::make_shared<host::ObjectTemplate>("test/flight.json", host::Json::parse(R"({"objects": [{
    "name": "Flight", "components": [
      {"type": "MeshFilter"}, {"type": "MeshRenderer"}, {"type": "VoxelMesh"},
      {"type": "PositionConstraint", "id": "follow"},
      {"type": "PositionConstraintHelper", "Constraint": "#follow"}]}]})"));
}

struct BodyParts {
  CharacterController* controller = nullptr;
  VoxelCharacter* body = nullptr;
  host::SceneObject* root = nullptr;
  CharacterJumpOffseter* jump = nullptr;
};

/// A participant laid out as the body templates are: root (controller) → "Visual" → "Jump" (jump
/// height) → body (VoxelCharacter) → inner cube and shell.
inline BodyParts MakeBody(host::Engine& engine, std::vector<std::shared_ptr<VoxelCharacterData>> stages,
                          bool player = false, const std::string& name = "Body") {
  BodyParts b;
  b.root = engine.CreateObject(name);
  b.controller = player ? static_cast<CharacterController*>(b.root->AddComponent<CharacterControllerPlayer>())
                        : b.root->AddComponent<CharacterControllerAi>();
  host::SceneObject* visual = engine.CreateObject("Visual", b.root);
  host::SceneObject* jump = engine.CreateObject("Jump", visual);
  b.jump = jump->AddComponent<CharacterJumpOffseter>();
  host::SceneObject* bodyObject = engine.CreateObject("Voxel Body", jump);
  host::SceneObject* cube = engine.CreateObject("Inner Cube", bodyObject);
  cube->AddComponent<host::MeshFilter>();
  auto* cubeRenderer = cube->AddComponent<host::MeshRenderer>();
  host::SceneObject* shell = engine.CreateObject("Shell", bodyObject);
  shell->AddComponent<host::MeshFilter>();
  shell->AddComponent<host::MeshRenderer>();
  auto* shellMesh = shell->AddComponent<VoxelMesh>();
  b.body = bodyObject->AddComponent<VoxelCharacter>();
  b.body->innerCube.Reset(&cube->GetTransform());
  b.body->innerCubeRenderer.Reset(cubeRenderer);
  b.body->voxelsRenderer.Reset(shellMesh);
  b.body->flyingVoxelsTemplate = FlightTemplate();
  b.body->evolutionStages = std::move(stages);
  b.controller->VoxelCharacter.Reset(b.body);
  b.jump->VoxelCharacter.Reset(b.body);
  return b;
}

/// The program-wide box pool for this engine.
inline VoxelCollidersPool* MakePool(host::Engine& engine) {
  auto* pool = engine.CreateObject("Voxels colliders pool")->AddComponent<VoxelCollidersPool>();
  SingletonVoxelCollidersPool::SetPool(pool);
  return pool;
}

inline constexpr int CharactersLayer = 8;
inline constexpr host::LayerMask AttachedVoxelsMask = host::LayerBit(6);
inline constexpr host::LayerMask DetachedVoxelsMask = host::LayerBit(7);
inline constexpr host::LayerMask CharactersMask = host::LayerBit(CharactersLayer);

/// Gives a participant its one collider on the characters' layer (kinematic: it stays put).
inline void AddBodyCollider(BodyParts& b, float radius = 0.2f) {
  b.root->SetLayer(CharactersLayer);
  b.root->AddComponent<host::RigidBody>()->SetIsKinematic(true);
  b.root->AddComponent<host::SphereCollider>()->SetRadius(radius);
}

struct TestStructure {
  VoxelMesh* mesh = nullptr;
  VoxelMeshCollider* builder = nullptr;
};

/// A level structure with every voxel's box built before the first frame.
inline TestStructure MakeStructure(host::Engine& engine, const std::vector<Vec3i>& voxels, float voxelSize,
                                   Vec3 position, float durability = 35.0f, Rgba color = Rgba(0.6f, 0.5f, 0.4f, 1.0f)) {
  auto asset = std::make_shared<VoxelMeshAsset>();
  asset->Durability = durability;
  for (Vec3i v : voxels) asset->GetVoxelData().insert({v, VoxelData{color, 1.0f}});
  // Built inactive and then activated, as a scene file builds it: the fields are set when the
  // components awake.
  host::SceneObject* o = engine.CreateObject("Structure");
  o->SetActive(false);
  o->GetTransform().SetPosition(position);
  o->AddComponent<host::MeshFilter>();
  o->AddComponent<host::MeshRenderer>();
  TestStructure s;
  s.mesh = o->AddComponent<VoxelMesh>();
  s.mesh->voxelSize = voxelSize;
  s.mesh->meshAsset = asset;
  s.builder = o->AddComponent<VoxelMeshCollider>();
  s.builder->voxelMesh.Reset(s.mesh);
  s.builder->CollidersGenerationSteps = 1;
  o->SetActive(true);
  return s;
}

/// Every cell of a box of cells from `min` (inclusive) to `max` (exclusive).
inline std::vector<Vec3i> Block(Vec3i min, Vec3i max) {
  std::vector<Vec3i> cells;
  for (int x = min.x; x < max.x; ++x)
    for (int y = min.y; y < max.y; ++y)
      for (int z = min.z; z < max.z; ++z) cells.emplace_back(x, y, z);
  return cells;
}

}  // namespace crumble::testing
