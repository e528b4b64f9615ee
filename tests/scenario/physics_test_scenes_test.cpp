// The developers' test scenes, loaded from content and run frame by frame: the destruction test's
// blast, and the voxel test's copies and spawner.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/asset_store.h"
#include "host/camera.h"
#include "host/engine.h"
#include "host/object_template.h"
#include "host/physics/collider.h"
#include "host/physics/physics.h"
#include "host/physics/rigid_body.h"
#include "physics/destruction_test.h"
#include "physics/voxel_collider.h"
#include "physics/voxel_colliders_pool.h"
#include "physics/voxel_mesh_collider.h"
#include "physics/voxels_spawner.h"
#include "physics/voxels_test.h"
#include "voxels/voxel_mesh.h"

namespace crumble {
namespace {

// Loads one content scene into an engine of its own, so each test starts from the scene file. The
// scene is only built here; no frame runs until a test asks for one, which lets it change fields
// first.
class TestSceneRun {
 public:
  explicit TestSceneRun(const std::string& scene) {
    host::EngineOptions options;
    options.contentRoot = CRUMBLE_CONTENT_DIR;
    engine = std::make_unique<host::Engine>(options);
    std::string path = "scenes/" + scene + ".json";
    roots = host::BuildObjects(*engine, host::AssetStore::ReadJsonFile(engine->Assets().Resolve(path), path), path,
                               engine->ActiveScene(), nullptr);
    SingletonVoxelCollidersPool::Init();  // as after the first scene of a run
  }
  // Looks through the roots only, not their children, and gives null when no name matches. The
  // tests use the result unchecked, so each name they ask for must be a root of its scene file.
  host::SceneObject* Find(const std::string& name) const {
    for (host::SceneObject* o : roots)
      if (o->Name() == name) return o;
    return nullptr;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->RunFrame();
  }
  // The key is down for exactly one frame, and whatever that frame does with it is done on return.
  // Releasing it afterwards lets a later call count as a new press.
  void PressSpace() {
    engine->GetInput().PressKey("space");
    engine->RunFrame();
    engine->GetInput().ReleaseKey("space");
  }
  std::unique_ptr<host::Engine> engine;
  // Plain pointers that own nothing: one must not be used after its object is destroyed.
  std::vector<host::SceneObject*> roots;
};

/// The attached voxels whose boxes touch the sphere.
std::vector<Vec3i> AttachedBoxesNear(Vec3 centre, float radius) {
  std::vector<host::ColliderHit> hits;
  host::OverlapSphere(centre, radius, host::AllLayers, hits);
  std::vector<Vec3i> voxels;
  // Hits that give no attached voxel are skipped, so boxes that fell but still lie inside the
  // sphere are not counted.
  for (const host::ColliderHit& hit : hits)
    if (Vec3i voxel; VoxelMeshCollider::AttachedVoxelOf(hit, voxel)) voxels.push_back(voxel);
  return voxels;
}

// World position of the middle of the voxel's first quad, the mean of its four corners. A missing
// voxel or a negative quad index gives a point 1e9 away, so a distance check against it fails
// instead of reading a bad index.
Vec3 UpQuadCentre(VoxelMesh& mesh, Vec3i voxel) {
  VoxelInfo info;
  if (!mesh.TryGetVoxelInfo(voxel, info) || info[0] < 0) return Vec3(1e9f);
  auto quads = mesh.Quads();
  Vec3 c(0.0f);
  for (int k = 0; k < 4; ++k) c += Vec3(quads[size_t(info[0])].Corner(k).Position) / 4.0f;
  return Vec3(mesh.GetTransform().LocalToWorldMatrix() * Vec4(c, 1.0f));
}

TEST(PhysicsTestScenes, DestructionBlastDropsEveryBoxInRangeAndThePiecesExpire) {
  TestSceneRun run("test_destruction");
  auto* test = run.Find("Blast")->GetComponent<DestructionTest>();
  auto* builder = run.Find("House")->GetComponent<VoxelMeshCollider>();
  VoxelMesh& mesh = *builder->GetVoxelMesh();
  // Shortened to keep the run short: the scene's 10 s lifetime, and a blast beside the house that
  // takes a corner of it rather than nearly all of it.
  builder->DetachedVoxelsLifetiem = 1.5f;
  test->GetTransform().SetPosition({2.6f, 1.8f, -0.6f});
  run.Frames(3);
  // Read once, so the check after the blast covers the same sphere the blast was set off in.
  Vec3 centre = test->GetTransform().Position();

  run.PressSpace();
  size_t inRange = test->DetachedVoxels().size();
  ASSERT_GT(inRange, 50u);
  EXPECT_TRUE(AttachedBoxesNear(centre, DestructionTest::BlastRadius).empty()) << "every attached box in range fell";
  EXPECT_GT(builder->AttachedCount(), 0) << "the rest of the house stands";
  EXPECT_EQ(DestructionTest::collidersByMesh.size(), 1u);
  // The blast and the house keep separate lists; equal sizes show that the house lost no more
  // boxes than the blast took.
  EXPECT_EQ(builder->DetachedColliders().size(), inRange);

  // A second later the pieces have dropped, and each voxel's quads follow its box.
  float highestBefore = 0.0f;
  for (VoxelCollider* box : test->DetachedVoxels())
    highestBefore = std::max(highestBefore, box->GetTransform().Position().y);
  run.Frames(60);
  int lower = 0, following = 0;
  for (VoxelCollider* box : builder->DetachedColliders()) {
    lower += box->GetTransform().Position().y < highestBefore ? 1 : 0;
    // The offset is turned with the box, since a tumbled box no longer has its up face on top:
    // rolled a quarter turn, its 0.05 points sideways.
    Vec3 expectedUp = box->GetTransform().Position() + box->GetTransform().Rotation() * Vec3(0, 0.05f, 0);
    following += glm::length(UpQuadCentre(mesh, box->Metadata.VoxelPosition) - expectedUp) < 0.02f ? 1 : 0;
  }
  size_t pieces = builder->DetachedColliders().size();
  EXPECT_EQ(pieces, inRange);
  // Whole-number division: of 55 pieces, 55 * 9 / 10 is 49, so at least 50 must pass.
  EXPECT_GT(lower, int(pieces * 9 / 10));
  EXPECT_GT(following, int(pieces * 9 / 10)) << "the drawn quads lag their box by at most a frame";

  // With the 60 frames above this makes 95, about 1.58 s at 60 frames a second and just over the
  // 1.5 s lifetime. The earlier check, at about 1 s, still found every piece.
  run.Frames(35);  // past the shortened lifetime
  EXPECT_TRUE(builder->DetachedColliders().empty());
  for (VoxelCollider* box : test->DetachedVoxels()) EXPECT_TRUE(mesh.IsDeleted(box->Metadata.VoxelPosition));

  // A blast where no box is left changes nothing.
  int attached = builder->AttachedCount();
  run.PressSpace();
  EXPECT_TRUE(test->DetachedVoxels().empty());
  EXPECT_EQ(builder->AttachedCount(), attached);
}

TEST(PhysicsTestScenes, VoxelTestCopiesEveryVoxelAndDeletesTheVoxelOfADestroyedCopy) {
  TestSceneRun run("test_voxels");
  auto* test = run.Find("Voxel copies")->GetComponent<VoxelsTest>();
  VoxelMesh& mesh = *test->mesh;
  run.Frames(4);
  EXPECT_EQ(mesh.VoxelsCount(), 54 + 64);
  ASSERT_EQ(test->Objects().size(), size_t(54 + 64));
  EXPECT_TRUE(mesh.HasVoxel({3, 18, 3}));
  auto blue = mesh.GetVoxelColor({0, 18, 0});
  ASSERT_TRUE(blue.has_value());
  EXPECT_EQ(*blue, Rgba(0, 0, 1, 1));
  for (const auto& [v, copy] : test->Objects())
    EXPECT_NEAR(glm::length(copy->GetTransform().Position() - mesh.GetDefaultVoxelWorldPosition(v)), 0.0f, 1e-5f);

  host::SceneObject* doomed = test->Objects().at(Vec3i(1, 16, 2)).Get();
  run.engine->Destroy(doomed);
  run.Frames(1);
  EXPECT_TRUE(mesh.HasVoxel({1, 16, 2})) << "destroyed at the end of the frame";
  // The copy is gone only once the previous frame has ended, so its voxel is deleted a frame
  // later, two frames after Destroy.
  run.Frames(1);
  EXPECT_FALSE(mesh.HasVoxel({1, 16, 2}));
  EXPECT_EQ(mesh.VoxelsCount(), 54 + 64 - 1);
}

TEST(PhysicsTestScenes, SpawnerCountsHaveAnExclusiveUpperBound) {
  TestSceneRun run("test_voxels");
  auto* spawner = run.Find("Spawner")->GetComponent<VoxelsSpawner>();
  run.Frames(2);
  std::vector<host::RigidBody*> spawned;
  // Subscribed before the first call, so a body from the empty range would also land in the list
  // and make it longer than three.
  spawner->OnVoxelSpawned.Subscribe([&](host::RigidBody* body) { spawned.push_back(body); });
  spawner->SpawnCount = {3, 3};
  spawner->Spawn();
  EXPECT_EQ(spawner->Spawned, 0);
  // The only whole number from 3 up to but excluding 4 is 3, which makes the count certain.
  spawner->SpawnCount = {3, 4};
  spawner->Spawn();
  EXPECT_EQ(spawner->Spawned, 3);
  ASSERT_EQ(spawned.size(), 3u);
  Vec3 origin = spawner->GetTransform().Position();
  for (host::RigidBody* body : spawned) {
    ASSERT_NE(body, nullptr);
    // Checked before any frame runs, while the bodies are still where they were spawned.
    EXPECT_NEAR(glm::length(body->Position() - origin), 1.0f, 1e-4f) << "one metre out";
  }
  run.Frames(3);
  // Only the sign matters: an offset of (1, 0, 0) and a velocity of (2, -0.5, 0) give 2, so the
  // body moves away even while it falls.
  for (host::RigidBody* body : spawned)
    EXPECT_GT(glm::dot(body->Velocity(), body->Position() - origin), 0.0f) << "pushed outwards";
}

TEST(PhysicsTestScenes, AClickOnTheSpawnerSpawns) {
  TestSceneRun run("test_voxels");
  auto* spawner = run.Find("Spawner")->GetComponent<VoxelsSpawner>();
  run.Frames(2);
  Vec3 screen = host::Camera::Main()->WorldToScreenPoint(spawner->GetTransform().Position());
  host::Input& input = run.engine->GetInput();
  input.PressPointer(Vec2(screen.x + 200, screen.y));  // pressed beside it: no click
  run.Frames(1);
  // The release is on the spawner but the press was 200 pixels to its right; a click needs both on
  // it.
  input.ReleasePointer(Vec2(screen));
  run.Frames(1);
  EXPECT_EQ(spawner->Spawned, 0);
  input.PressPointer(Vec2(screen));
  // A frame between press and release lets the engine see them as two separate steps.
  run.Frames(1);
  input.ReleasePointer(Vec2(screen));
  run.Frames(1);
  // The count range is left as the scene sets it, so the test accepts 3 to 7.
  EXPECT_GE(spawner->Spawned, 3);
  EXPECT_LT(spawner->Spawned, 8);
}

}  // namespace
}  // namespace crumble
