// Edits, pipeline frames, rebuilds and island searches mixed the way a level mixes them: after every
// frame the quad model must be consistent and the renderable mesh must hold exactly the lists.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "voxels/voxel_mesh.h"
#include "voxels/voxel_test_support.h"

namespace crumble {
namespace {

using voxel_test::Block;
using voxel_test::DrawnMesh;
using voxel_test::ExpectConsistent;
using voxel_test::MakeAsset;
using voxel_test::MeshRig;

// A bare component to start the search routines on. It sits on an object of its own, which the
// test leaves active while the mesh's object is switched off and on.
struct SearchHost : host::Component {};

const Rgba Yellow(1, 1, 0, 1);

/// After the mesh's first hook of a frame has run, what it uploaded is the whole of its lists.
void ExpectMeshHoldsTheLists(VoxelMesh& m, DrawnMesh& drawn) {
  const host::Mesh& mesh = *m.GetMesh();
  std::span<const SideData> quads = m.Quads();
  ASSERT_TRUE(drawn.Take(m));
  // The sizes must agree before memcmp, which reads quads.size_bytes() bytes from both sides.
  ASSERT_EQ(drawn.VertexBytes().size(), quads.size_bytes());
  EXPECT_EQ(std::memcmp(drawn.VertexBytes().data(), quads.data(), quads.size_bytes()), 0) << "vertex data";
  ASSERT_EQ(mesh.IndexCount(), m.IndexCount());
  for (int i = 0; i < m.IndexCount(); ++i) ASSERT_EQ(mesh.Index(i), m.Index(i)) << "index " << i;
  // Visibility bounds contain every drawn vertex.
  Aabb b = mesh.Bounds();
  for (const SideData& q : quads)
    for (int c = 0; c < 4; ++c) {
      Vec4 p = q.Corner(c).Position;
      // A zero w marks the corner of a deleted side, whose data is all zero. Its position would
      // read as the origin, which the bounds need not contain.
      if (p.w == 0.0f) continue;
      for (int k = 0; k < 3; ++k) {
        ASSERT_GE(p[k], b.Min()[k] - 1e-4f);
        ASSERT_LE(p[k], b.Max()[k] + 1e-4f);
      }
    }
}

TEST(VoxelMeshFramesTest, EditsFramesRebuildsAndSearchesKeepTheMeshConsistentAndUploaded) {
  for (bool constantly : {false, true}) {
    SCOPED_TRACE(constantly);
    auto asset = MakeAsset(Block({0, 0, 0}, {6, 5, 6}));
    asset->Durability = 1.0f;  // target 10 at voxel size 0.1: any overhang breaks
    DrawnMesh drawn;
    MeshRig rig(asset, 0.1f, constantly);
    rig.AddCamera(Vec3(0.3f, 0.25f, -10));
    VoxelMesh& m = *rig.mesh;
    SearchHost* searchHost = rig.engine.CreateObject("destruction")->AddComponent<SearchHost>();
    std::mt19937 rng(constantly ? 21 : 5);
    // The block fills 0 to 5 in x and z and 0 to 4 in y, so -1 to 6 also draws cells outside it at
    // both ends of each axis.
    std::uniform_int_distribution<int> coord(-1, 6);
    int searches = 0;

    for (int frame = 0; frame < 160; ++frame) {
      rig.engine.RunFrame();
      // An object switched off by the last round's edits ran this frame inactive. It is woken
      // here, and the checks resume after the next full frame.
      if (!rig.object->ActiveSelf()) {
        rig.object->SetActive(true);
        continue;
      }
      // What the next frame's first hook does: complete the jobs and upload.
      m.FinishGeometryUpdate();
      ExpectConsistent(m);
      if (m.IsVisible() && !m.GeometryIsDirty()) ExpectMeshHoldsTheLists(m, drawn);
      // An ASSERT in a helper returns from that helper alone, so the failure has to be looked up
      // here to stop the run at the first bad frame.
      if (HasFailure()) {
        ADD_FAILURE() << "after frame " << frame;
        return;
      }

      for (int k = 0; k < 6; ++k) {
        Vec3i v(coord(rng), coord(rng), coord(rng));
        bool inAsset = m.GetVoxelMeshAsset()->GetVoxelData().contains(v);
        switch (rng() % 9) {
          case 0: m.DeleteVoxel(v); break;
          case 1:
            if (inAsset || m.IsDeleted(v)) m.DetachVoxel(v);
            break;
          case 2: m.AttachVoxel(v); break;
          case 3:
            // The guard does not ask whether the cell already holds a created voxel, so a repeated
            // draw can create the same one twice.
            if (!inAsset && !m.IsDeleted(v)) m.CreateVoxel(v, Yellow);
            break;
          case 4:
            m.SetVoxelPosition(
                v, Trs(Vec3(0.05f * float(rng() % 40), 1.0f, 0.0f), EulerDegrees(Vec3(0, 30, 0)), Vec3(0.1f)));
            break;
          case 5: m.SetVoxelColor(v, Rgba(float(rng() % 4) / 4.0f, 0.5f, 0.5f, 1.0f)); break;
          case 6:
            if (searches < 10 && rng() % 3 == 0) {
              ++searches;
              searchHost->StartRoutine(m.GetVoxelIslands([&m](std::vector<Vec3i>& items) {
                for (size_t i = 0; i < items.size(); ++i) {
                  if (i % 2)
                    m.DeleteVoxel(items[i]);
                  else
                    m.DetachVoxel(items[i]);
                }
              }));
            }
            break;
          case 7:
            // With one draw in nine landing here and one in six passing, six edits a frame give a
            // rebuild or resize about every ninth frame.
            if (rng() % 6 == 0) {
              switch (rng() % 4) {
                case 0: m.RegerateMesh(); break;
                case 1: m.ResetOverride(); break;
                case 2: m.SetVoxelSize(rng() % 2 ? 0.1f : 0.2f); break;
                default: m.meshAsset->OnUpdated.Raise(); break;
              }
            }
            break;
          default:
            if (rng() % 10 == 0) {
              rig.object->SetActive(false);
              // Ends the round, so no further edit reaches the mesh after its object is switched
              // off.
              k = 6;
            }
            break;
        }
      }
    }
  }
}

}  // namespace
}  // namespace crumble
