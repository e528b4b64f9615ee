/*
 * Drives the voxel mesh through whole engine frames and compares what reaches the renderable mesh
 * with the quad list. For a visible mesh, jobs are scheduled after drawing, and the mesh's first
 * hook of the next frame completes them and uploads. Hence many tests run two frames after adding
 * a camera, one in which the mesh is seen and one that uploads. A DrawnMesh plays the device and
 * must take the mesh before its vertices can be read. Other tests cover visibility, bounds, the
 * asset subscription, start-up release and the shared index buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "host/camera.h"
#include "voxels/voxel_mesh.h"
#include "voxels/voxel_test_support.h"

namespace crumble {
namespace {

using voxel_test::Block;
using voxel_test::DrawnMesh;
using voxel_test::ExpectConsistent;
using voxel_test::MakeAsset;
using voxel_test::MeshRig;
using voxel_test::SlotOf;

const Rgba Green(0, 1, 0, 1);

void RunFrames(MeshRig& rig, int frames) {
  for (int i = 0; i < frames; ++i) rig.engine.RunFrame();
}

TEST(GeometryPipelineTest, UploadsTheWholeQuadListOnceSeen) {
  // Declared before any frame runs, so the vertices are kept for it. Without one, as in the
  // headless test, the mesh holds none and the first Take fails.
  DrawnMesh drawn;
  MeshRig rig(MakeAsset({{0, 0, 0}, {1, 0, 0}}));
  RunFrames(rig, 3);
  EXPECT_EQ(rig.mesh->GetMesh()->UploadVersion(), 0u) << "nothing before the host reports the mesh visible";
  EXPECT_FALSE(rig.mesh->IsVisible());

  rig.AddCamera();
  RunFrames(rig, 2);
  EXPECT_TRUE(rig.mesh->IsVisible());
  const host::Mesh& mesh = *rig.mesh->GetMesh();
  EXPECT_EQ(mesh.UploadVersion(), 1u);
  // Two touching voxels have 12 sides, less the 2 that face each other: 10 quads, so 40 vertices
  // and 60 indices.
  EXPECT_EQ(mesh.VertexCount(), 40);
  EXPECT_EQ(mesh.VertexStride(), 52);
  EXPECT_EQ(mesh.VertexLayout(),
            std::vector<host::VertexAttribute>(VoxelMesh::VertexAttributes.begin(), VoxelMesh::VertexAttributes.end()));
  ASSERT_TRUE(drawn.Take(*rig.mesh));
  ASSERT_EQ(drawn.VertexBytes().size(), rig.mesh->Quads().size_bytes());
  EXPECT_EQ(std::memcmp(drawn.VertexBytes().data(), rig.mesh->Quads().data(), drawn.VertexBytes().size()), 0);
  EXPECT_EQ(mesh.GetIndexFormat(), host::IndexFormat::UInt16);
  ASSERT_EQ(mesh.IndexCount(), 60);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(mesh.Index(i), rig.mesh->Index(i));
  ASSERT_EQ(mesh.SubMeshes().size(), 1u);
  EXPECT_EQ(mesh.SubMeshes()[0], (host::SubMeshDescriptor{0, 60}));
  EXPECT_FALSE(rig.mesh->GeometryIsDirty());

  RunFrames(rig, 3);
  EXPECT_EQ(mesh.UploadVersion(), 1u) << "no pending work: nothing scheduled, nothing uploaded";
}

TEST(GeometryPipelineTest, HeadlessTheRenderableMeshHoldsNoVerticesAndALateDeviceGetsTheWholeList) {
  MeshRig rig(MakeAsset(Block({0, 0, 0}, {4, 3, 4})));
  rig.AddCamera();
  RunFrames(rig, 2);
  VoxelMesh& m = *rig.mesh;
  const host::Mesh& mesh = *m.GetMesh();
  ASSERT_EQ(mesh.UploadVersion(), 1u);
  EXPECT_EQ(mesh.HeldBytes(), mesh.IndexBytes().size()) << "nothing takes meshes: the vertices are not kept";
  EXPECT_EQ(mesh.VertexCount(), 4 * m.QuadSlotCount());
  EXPECT_EQ(mesh.IndexCount(), m.IndexCount());

  // A device that comes later asks for everything; the next frame hands the whole list over.
  DrawnMesh drawn;
  EXPECT_FALSE(drawn.Take(m));
  RunFrames(rig, 1);
  ASSERT_TRUE(drawn.Take(m));
  ASSERT_EQ(drawn.VertexBytes().size(), m.Quads().size_bytes());
  EXPECT_EQ(std::memcmp(drawn.VertexBytes().data(), m.Quads().data(), drawn.VertexBytes().size()), 0);
  // From then on only the changes are staged, and released once taken.
  m.SetVoxelColor({1, 2, 1}, Green);
  RunFrames(rig, 2);
  // One chunk is 16 quads of 208 bytes, so at most 3,328 bytes may be staged for one recoloured
  // voxel.
  EXPECT_LE(mesh.HeldBytes(), mesh.IndexBytes().size() + 16 * sizeof(SideData));
  ASSERT_TRUE(drawn.Take(m));
  EXPECT_EQ(mesh.HeldBytes(), mesh.IndexBytes().size());
  EXPECT_EQ(drawn.Vertex(SlotOf(m, {1, 2, 1}, 0), 0).Color, Green);
  EXPECT_EQ(std::memcmp(drawn.VertexBytes().data(), m.Quads().data(), drawn.VertexBytes().size()), 0);
}

TEST(GeometryPipelineTest, EditsAreDrawnInTheNextFrame) {
  DrawnMesh drawn;
  MeshRig rig(MakeAsset({{0, 0, 0}, {1, 0, 0}}));
  rig.AddCamera();
  RunFrames(rig, 2);
  const host::Mesh& mesh = *rig.mesh->GetMesh();
  uint64_t uploads = mesh.UploadVersion();
  rig.mesh->DeleteVoxel({1, 0, 0});
  EXPECT_EQ(mesh.UploadVersion(), uploads);
  RunFrames(rig, 1);
  EXPECT_EQ(mesh.UploadVersion(), uploads + 1);
  // Deleted quads keep their slots. The 10 old ones stay and the side uncovered on {0, 0, 0} adds
  // an eleventh, 11 * 4 = 44.
  EXPECT_EQ(mesh.VertexCount(), 44);
  ASSERT_TRUE(drawn.Take(*rig.mesh));
  VertexData exposed = drawn.Vertex(SlotOf(*rig.mesh, {0, 0, 0}, 2), 0);
  EXPECT_EQ(exposed.Position.w, 1.0f);
  EXPECT_EQ(exposed.Normal, Vec3(1, 0, 0));
}

TEST(GeometryPipelineTest, PlacementThenColourOfOneVoxelInOneFrame) {
  DrawnMesh drawn;
  MeshRig rig(MakeAsset({{0, 0, 0}, {1, 0, 0}}), 0.5f);
  rig.AddCamera();
  RunFrames(rig, 2);
  rig.mesh->DetachVoxel({1, 0, 0});
  Mat4 placement = Trs(Vec3(0, 2, 0), EulerDegrees(Vec3(0, 90, 0)), Vec3(1));
  rig.mesh->SetVoxelPosition({1, 0, 0}, placement);
  rig.mesh->SetVoxelColor({1, 0, 0}, Green);
  rig.mesh->SetVoxelColor({0, 0, 0}, Green);
  rig.mesh->DeleteVoxel({0, 0, 0});  // its recolouring finds no voxel and is skipped
  RunFrames(rig, 2);
  ASSERT_TRUE(drawn.Take(*rig.mesh));
  for (int side = 0; side < 6; ++side) {
    // All six sides must have a slot, including the one toward {0, 0, 0} that had none while the
    // two voxels touched.
    int slot = SlotOf(*rig.mesh, {1, 0, 0}, side);
    ASSERT_GE(slot, 0);
    for (int corner = 0; corner < 4; ++corner) {
      VertexData v = drawn.Vertex(slot, corner);
      // The test never moves the object, so the world placement needs no conversion to the
      // object's space. The top side ends at y = 2 + 0.25, as turning about y keeps heights.
      Vec4 expected = placement * rig.mesh->Prototype()[size_t(side)].Corner(corner).Position;
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(v.Position[k], expected[k], 1e-5f);
      EXPECT_EQ(v.Color, Green);
      EXPECT_EQ(v.UV, rig.mesh->Prototype()[size_t(side)].Corner(corner).UV);
    }
  }
  EXPECT_EQ(rig.mesh->PendingColorCommands(), 0);
  EXPECT_EQ(rig.mesh->PendingPositionCommands(), 0);
  ExpectConsistent(*rig.mesh);
}

TEST(GeometryPipelineTest, PlacementsFollowTheObjectUnlessReappliedEveryFrame) {
  for (bool constantly : {false, true}) {
    SCOPED_TRACE(constantly);
    DrawnMesh drawn;
    MeshRig rig(MakeAsset({{0, 0, 0}, {3, 0, 0}}), 1.0f, constantly);
    rig.AddCamera(Vec3(0, 0, -30));
    RunFrames(rig, 2);
    rig.mesh->DetachVoxel({3, 0, 0});
    rig.mesh->SetVoxelPosition({3, 0, 0}, Trs(Vec3(5, 0, 0), Quat(1, 0, 0, 0), Vec3(1)));
    RunFrames(rig, 2);
    int slot = SlotOf(*rig.mesh, {3, 0, 0}, 0);
    ASSERT_TRUE(drawn.Take(*rig.mesh));
    // Corner 0 of the top side lies half a voxel from the centre, so x is 5 + 0.5.
    EXPECT_NEAR(drawn.Vertex(slot, 0).Position.x, 5.5f, 1e-5f);

    rig.object->GetTransform().SetPosition(Vec3(2, 0, 0));
    RunFrames(rig, 2);
    ASSERT_TRUE(drawn.Take(*rig.mesh));
    float local = drawn.Vertex(slot, 0).Position.x;
    // Once applied, the quad stays put in the object's space and moves with it; re-applied every
    // frame, it keeps its world placement.
    EXPECT_NEAR(local, constantly ? 3.5f : 5.5f, 1e-5f);
  }
}

TEST(GeometryPipelineTest, AnInvisibleMeshKeepsItsWorkUntilSeen) {
  DrawnMesh drawn;
  MeshRig rig(MakeAsset(Block({0, 0, 0}, {3, 1, 1})));
  host::Camera* camera = rig.AddCamera();
  RunFrames(rig, 2);
  const host::Mesh& mesh = *rig.mesh->GetMesh();
  uint64_t uploads = mesh.UploadVersion();
  camera->SetEnabled(false);
  RunFrames(rig, 1);
  EXPECT_FALSE(rig.mesh->IsVisible());
  rig.mesh->SetVoxelColor({0, 0, 0}, Green);
  RunFrames(rig, 2);
  // The colour was set frames before this deletion, so work from several hidden frames has to add
  // up until the mesh is seen.
  rig.mesh->DeleteVoxel({2, 0, 0});
  RunFrames(rig, 2);
  EXPECT_EQ(mesh.UploadVersion(), uploads);
  EXPECT_EQ(rig.mesh->ScheduledJobs(), 0) << "no jobs for an invisible mesh";
  EXPECT_TRUE(rig.mesh->GeometryIsDirty());

  camera->SetEnabled(true);
  RunFrames(rig, 2);
  EXPECT_GT(mesh.UploadVersion(), uploads);
  ASSERT_TRUE(drawn.Take(*rig.mesh));
  EXPECT_EQ(drawn.Vertex(SlotOf(*rig.mesh, {0, 0, 0}, 0), 0).Color, Green);
  EXPECT_EQ(mesh.VertexCount(), 4 * rig.mesh->QuadSlotCount());
  EXPECT_FALSE(rig.mesh->GeometryIsDirty());
}

// The jobs take their commands when scheduled; a mesh that is hidden before they are completed
// must still upload what they wrote once it is seen again.
TEST(GeometryPipelineTest, WorkOfJobsCompletedWhileHiddenIsUploadedWhenSeen) {
  DrawnMesh drawn;
  MeshRig rig(MakeAsset(Block({0, 0, 0}, {3, 1, 1})));
  rig.AddCamera();
  RunFrames(rig, 2);
  VoxelMesh& m = *rig.mesh;
  const host::Mesh& mesh = *m.GetMesh();
  ASSERT_FALSE(m.GeometryIsDirty());
  uint64_t uploads = mesh.UploadVersion();
  m.SetVoxelColor({1, 0, 0}, Green);
  // The hooks are called by hand to fix the order: the colour job takes its command, the mesh is
  // hidden, then the job is completed. The command queue no longer shows this work, so the dirty
  // state must.
  m.StartGeometryUpdate();
  m.OnBecameInvisible();
  m.FinishGeometryUpdate();
  EXPECT_EQ(mesh.UploadVersion(), uploads);
  EXPECT_TRUE(m.GeometryIsDirty());
  m.OnBecameVisible();
  m.FinishGeometryUpdate();
  EXPECT_EQ(mesh.UploadVersion(), uploads + 1);
  ASSERT_TRUE(drawn.Take(m));
  EXPECT_EQ(drawn.Vertex(SlotOf(m, {1, 0, 0}, 0), 0).Color, Green);
}

TEST(GeometryPipelineTest, JobsRunBetweenTheEndOfAFrameAndTheMeshsFirstHook) {
  MeshRig rig(MakeAsset(Block({0, 0, 0}, {4, 4, 4})));
  rig.AddCamera();
  RunFrames(rig, 2);
  for (Vec3i v : Block({0, 0, 0}, {4, 4, 4})) rig.mesh->SetVoxelColor(v, Green);
  // A placement beside the colours gives the frame both kinds of queued command, and two jobs are
  // expected below.
  rig.mesh->SetVoxelPosition({0, 0, 0}, Mat4(1.0f));
  RunFrames(rig, 1);
  EXPECT_EQ(rig.mesh->ScheduledJobs(), 2) << "scheduled after drawing, still outstanding";
  // An edit now completes them first rather than racing them.
  rig.mesh->DeleteVoxel({3, 3, 3});
  // Reading the new colour straight after the deletion shows that the colour job was completed by
  // it, without another frame.
  EXPECT_EQ(rig.mesh->GetVoxelColor({0, 3, 0}), Green);
  RunFrames(rig, 1);
  EXPECT_EQ(rig.mesh->ScheduledJobs(), 0);
  ExpectConsistent(*rig.mesh);
}

TEST(GeometryPipelineTest, AnUploadSendsOnlyTheChangedPartsToTheDevice) {
  MeshRig rig(MakeAsset(Block({0, 0, 0}, {16, 16, 16})));
  rig.AddCamera(Vec3(0.8f, 0.8f, -10));
  RunFrames(rig, 2);
  host::Mesh& mesh = *rig.mesh->GetMesh();
  // Sets the baseline: ranges reported from here on are the changes since this point. With
  // BytesReceived noted too, the first full upload stays out of the figures.
  mesh.MarkDeviceSynchronised();
  uint64_t received = mesh.BytesReceived();
  rig.mesh->SetVoxelColor({5, 15, 5}, Green);
  RunFrames(rig, 2);
  // The limit is 16 * 208 = 3,328 bytes. The full list of this cube has 6 * 256 = 1,536 quads, or
  // 319,488 bytes, so a full upload would fail clearly.
  EXPECT_LE(mesh.BytesReceived() - received, 16u * sizeof(SideData)) << "one chunk of quads handed over";
  EXPECT_FALSE(mesh.DeviceBuffersResized());
  size_t changed = 0;
  for (const host::ByteRange& r : mesh.ChangedVertexRanges()) changed += r.Size();
  EXPECT_GT(changed, 0u);
  EXPECT_LE(changed, 16u * sizeof(SideData)) << "only what was handed over";
  // A new colour adds no quad slot, so the indices stay as they were.
  EXPECT_TRUE(mesh.ChangedIndexRanges().empty());
}

TEST(GeometryPipelineTest, AfterManyEditedFramesTheMeshHoldsExactlyTheQuadList) {
  // Uploads after the first hand over only what changed; the device must still hold the lists.
  DrawnMesh drawn;
  MeshRig rig(MakeAsset(Block({0, 0, 0}, {12, 6, 12})), 0.1f);
  rig.AddCamera(Vec3(0.6f, 0.3f, -10));
  RunFrames(rig, 2);
  std::mt19937 rng(9);
  VoxelMesh& m = *rig.mesh;
  for (int frame = 0; frame < 40; ++frame) {
    for (int k = 0; k < 12; ++k) {
      // Draws reach one cell past the block on each side: -1 to 12 in x and z, -1 to 6 in y.
      Vec3i v(int(rng() % 14) - 1, int(rng() % 8) - 1, int(rng() % 14) - 1);
      switch (rng() % 5) {
        case 0: m.DeleteVoxel(v); break;
        case 1:
          if (!m.GetVoxelMeshAsset()->GetVoxelData().contains(v) && !m.IsDeleted(v)) m.CreateVoxel(v, Green);
          break;
        case 2:
          // Cells without a voxel skip the detach but still get a placement, so placements that
          // find no voxel are covered too.
          if (m.HasVoxel(v)) m.DetachVoxel(v);
          m.SetVoxelPosition(v, Trs(v.ToVec3() * 0.1f + Vec3(0, 0.05f * float(frame), 0), Quat(1, 0, 0, 0), Vec3(1)));
          break;
        case 3: m.AttachVoxel(v); break;
        default: m.SetVoxelColor(v, Rgba(float(frame) / 40.0f, 0, 1, 1));
      }
    }
    // A single frame can leave jobs outstanding for the next round, whose edits then have to
    // complete them first.
    RunFrames(rig, 1);
    if (frame == 25) {
      // Past 16,384 slots the indices turn 32-bit in the middle of the run.
      for (int i = 0; i < 2800; ++i) m.CreateVoxel({2 * (i % 40), 20 + 2 * ((i / 40) % 40), 2 * (i / 1600)}, Green);
    }
  }
  // Two frames without edits let the last round's jobs be scheduled, completed and uploaded before
  // the lists are compared.
  RunFrames(rig, 2);
  const host::Mesh& mesh = *m.GetMesh();
  ASSERT_TRUE(m.UsesWideIndices());
  ASSERT_TRUE(drawn.Take(m));
  ASSERT_EQ(drawn.VertexBytes().size(), m.Quads().size_bytes());
  EXPECT_EQ(std::memcmp(drawn.VertexBytes().data(), m.Quads().data(), drawn.VertexBytes().size()), 0);
  ASSERT_EQ(mesh.IndexCount(), m.IndexCount());
  for (int i = 0; i < m.IndexCount(); ++i) ASSERT_EQ(mesh.Index(i), m.Index(i));
  ExpectConsistent(m);
}

TEST(GeometryPipelineTest, VisibilityBoundsContainEveryDrawnQuad) {
  // A body's mesh starts empty; its voxels appear far from the asset's bounds.
  DrawnMesh drawn;
  MeshRig rig(MakeAsset({}), 0.1f);
  rig.AddCamera(Vec3(5, 0, -10));
  rig.object->GetTransform().SetPosition(Vec3(-30, 0, 0));  // the asset's bounds are off screen
  rig.mesh->CreateVoxel({350, 0, 0}, Green);                // but this voxel is at x = 5
  rig.mesh->CreateVoxel({351, 0, 0}, Green);
  rig.mesh->DetachVoxel({351, 0, 0});
  // The placement is in world space: x 5 here is x 35 in the object's space, since the object
  // stands at -30.
  rig.mesh->SetVoxelPosition({351, 0, 0}, Trs(Vec3(5, 1, 0), Quat(1, 0, 0, 0), Vec3(1)));
  RunFrames(rig, 3);
  ASSERT_TRUE(rig.mesh->IsVisible()) << "the drawn quads are on screen";
  const host::Mesh& mesh = *rig.mesh->GetMesh();
  ASSERT_GT(mesh.UploadVersion(), 0u);
  Aabb b = mesh.Bounds();
  ASSERT_TRUE(drawn.Take(*rig.mesh));
  for (int slot = 0; slot < rig.mesh->QuadSlotCount(); ++slot)
    for (int corner = 0; corner < 4; ++corner) {
      Vec4 p = drawn.Vertex(slot, corner).Position;
      if (p.w == 0.0f) continue;
      Vec3 q(p);
      EXPECT_TRUE(glm::all(glm::greaterThanEqual(q, b.Min() - Vec3(1e-4f))) &&
                  glm::all(glm::lessThanEqual(q, b.Max() + Vec3(1e-4f))))
          << "vertex of slot " << slot << " at " << q.x << "," << q.y << "," << q.z;
    }
  // The bounds the Part describes are kept as they were.
  EXPECT_NEAR(rig.mesh->Bounds().Size().x, 0.2f, 1e-6f);
}

TEST(GeometryPipelineTest, OneSubscriptionToTheAssetWhileEnabled) {
  auto asset = MakeAsset({{0, 0, 0}});
  {
    MeshRig rig(asset);
    EXPECT_EQ(asset->OnUpdated.ListenerCount(), 1);
    rig.mesh->CreateVoxel({1, 0, 0}, Green);
    rig.mesh->DeleteVoxel({0, 0, 0});
    asset->OnUpdated.Raise();  // a tool changed the asset: the mesh rebuilds from its current one
    // The rebuild starts again from the asset, so the voxel deleted above is back.
    EXPECT_TRUE(rig.mesh->HasVoxel({0, 0, 0}));
    rig.mesh->SetEnabled(false);
    EXPECT_EQ(asset->OnUpdated.ListenerCount(), 0);
    rig.mesh->SetEnabled(true);
    EXPECT_EQ(asset->OnUpdated.ListenerCount(), 1);
    auto other = MakeAsset({{5, 5, 5}});
    rig.mesh->SetVoxelMeshAsset(other);
    EXPECT_EQ(asset->OnUpdated.ListenerCount(), 0);
    EXPECT_EQ(other->OnUpdated.ListenerCount(), 1);
    // Back to the first asset, so that the destruction below is checked against the listener count
    // of that asset.
    rig.mesh->SetVoxelMeshAsset(asset);
    rig.engine.Destroy(rig.object);
    RunFrames(rig, 1);
  }
  EXPECT_EQ(asset->OnUpdated.ListenerCount(), 0);
  asset->OnUpdated.Raise();  // reaches no destroyed mesh
}

TEST(GeometryPipelineTest, AMeshThatWakesDisabledHoldsItsModel) {
  // Only OnEnable builds the quads of a mesh that wakes enabled; one that wakes disabled builds
  // them when it wakes.
  host::Engine engine;
  host::SceneObject* object = engine.CreateObject("voxels");
  // The object is inactive while it is put together, so the asset and the disabled state are in
  // place before the mesh first wakes.
  object->SetActive(false);
  object->AddComponent<host::MeshFilter>();
  object->AddComponent<host::MeshRenderer>();
  auto* mesh = object->AddComponent<VoxelMesh>();
  mesh->meshAsset = MakeAsset({{0, 0, 0}, {1, 0, 0}}, Green);
  mesh->SetEnabled(false);
  object->SetActive(true);
  EXPECT_EQ(mesh->QuadSlotCount(), 10);
  EXPECT_TRUE(mesh->HasVoxel({1, 0, 0}));
  ASSERT_TRUE(mesh->GetVoxelColor({1, 0, 0}).has_value());
  EXPECT_EQ(*mesh->GetVoxelColor({1, 0, 0}), Green);
  mesh->SetEnabled(true);
  // Enabling must not append a second set of quads to those built on waking.
  EXPECT_EQ(mesh->QuadSlotCount(), 10);
}

TEST(GeometryPipelineTest, AMeshWithoutAnAssetFollowsTheOneItIsGiven) {
  MeshRig rig(nullptr);
  auto asset = MakeAsset({{0, 0, 0}});
  rig.mesh->SetVoxelMeshAsset(asset);
  EXPECT_EQ(asset->OnUpdated.ListenerCount(), 1);
  EXPECT_EQ(rig.mesh->QuadSlotCount(), 6);
}

TEST(GeometryPipelineTest, RebuildingWhileJobsAreOutstandingWaitsForThem) {
  MeshRig rig(MakeAsset(Block({0, 0, 0}, {20, 20, 20})));
  rig.AddCamera(Vec3(1, 1, -10));
  RunFrames(rig, 2);
  for (Vec3i v : Block({0, 0, 0}, {20, 20, 20}))
    rig.mesh->SetVoxelPosition(v, Trs(Vec3(0.1f), Quat(1, 0, 0, 0), Vec3(1)));
  RunFrames(rig, 1);
  // Without outstanding jobs the swap below would have nothing to wait for, and the test would
  // prove nothing.
  ASSERT_GT(rig.mesh->ScheduledJobs(), 0);
  rig.mesh->SetVoxelMeshAsset(MakeAsset({{0, 0, 0}}));  // frees the templates the jobs read
  EXPECT_EQ(rig.mesh->QuadSlotCount(), 6);
  RunFrames(rig, 2);
}

TEST(GeometryPipelineTest, StartUpHookReleasesLiveMeshes) {
  MeshRig rig(MakeAsset({{0, 0, 0}}));
  ASSERT_TRUE(rig.mesh->IsInitialized());
  // The hook is static and is handed no mesh, so it has to find the live ones itself.
  VoxelMesh::OnSubsystemRegistration();
  EXPECT_FALSE(rig.mesh->IsInitialized());
  EXPECT_FALSE(rig.mesh->GetMesh());
  RunFrames(rig, 2);  // a released mesh sits still
  rig.mesh->RegerateMesh();
  EXPECT_TRUE(rig.mesh->IsInitialized());
}

TEST(GeometryPipelineTest, MeshesReadTheirIndicesFromOneSharedBufferThatGrowsWithThem) {
  MeshRig rig(MakeAsset(Block({0, 0, 0}, {4, 3, 4})));
  host::SceneObject* other = rig.engine.CreateObject("more voxels");
  other->SetActive(false);
  other->AddComponent<host::MeshFilter>();
  other->AddComponent<host::MeshRenderer>();
  auto* second = other->AddComponent<VoxelMesh>();
  second->meshAsset = MakeAsset(Block({0, 0, 0}, {2, 2, 2}));
  other->SetActive(true);
  rig.AddCamera();
  RunFrames(rig, 2);
  const host::Mesh& first = *rig.mesh->GetMesh();
  const host::Mesh& small = *second->GetMesh();
  ASSERT_EQ(small.IndexCount(), second->IndexCount());
  // Addresses are compared, not contents: equal indices in two separate buffers would pass a check
  // by value.
  EXPECT_EQ(first.IndexBytes().data(), small.IndexBytes().data()) << "one buffer for both";
  EXPECT_EQ(first.OwnedBytes(), 0u) << "headless, the renderable mesh holds nothing of its own";
  for (int i = 0; i < small.IndexCount(); ++i) ASSERT_EQ(small.Index(i), second->Index(i));

  // Edits that add slots are drawn with the same buffer's further indices.
  int before = rig.mesh->QuadSlotCount();
  // Both cells lie inside the 4 by 3 by 4 block, so taking them out uncovers sides that had no
  // slot before.
  rig.mesh->RemoveVoxels({}, std::vector<Vec3i>{{1, 1, 1}, {2, 1, 1}});
  RunFrames(rig, 2);
  ASSERT_GT(rig.mesh->QuadSlotCount(), before);
  ASSERT_EQ(first.IndexCount(), rig.mesh->IndexCount());
  // Only the first mesh was edited, yet both must still point at the same bytes after its index
  // count has grown.
  EXPECT_EQ(first.IndexBytes().data(), small.IndexBytes().data());
  for (int i = 0; i < first.IndexCount(); ++i) ASSERT_EQ(first.Index(i), rig.mesh->Index(i));
}

TEST(GeometryPipelineTest, WideMeshesUploadThirtyTwoBitIndices) {
  std::vector<Vec3i> voxels;
  voxels.reserve(3500);
  // Every cell coordinate is even, so no voxels touch and all 3,500 * 6 = 21,000 sides are drawn.
  // That makes 84,000 vertices, more than 16-bit indices can address.
  for (int i = 0; i < 3500; ++i) voxels.push_back({2 * (i % 20), 2 * ((i / 20) % 20), 2 * (i / 400)});
  MeshRig rig(MakeAsset(voxels), 0.05f);
  rig.AddCamera(Vec3(1, 1, -10));
  RunFrames(rig, 2);
  const host::Mesh& mesh = *rig.mesh->GetMesh();
  ASSERT_EQ(mesh.GetIndexFormat(), host::IndexFormat::UInt32);
  ASSERT_EQ(mesh.IndexCount(), 21000 * 6);
  // Six indices per quad put position 98300 in slot 16383, whose four vertices end at 65535, the
  // last value that fits in 16 bits.
  for (int i : {0, 5, 98300, 125999}) EXPECT_EQ(mesh.Index(i), rig.mesh->Index(i));
  // The last index of a quad names its corner 0, so the final one is 4 * 20999 = 83996.
  EXPECT_EQ(mesh.Index(125999), 4u * 20999);
}

}  // namespace
}  // namespace crumble
