/*
 * Tests how a voxel mesh keeps its quads, slots and per-voxel records in step through edits and
 * rebuilds. Each visible side of a voxel owns one quad slot. A side that gets covered or removed
 * is blanked and its slot queued, and later quads take queued slots, oldest first, before the list
 * grows. Small tests check exact slots and counts, while random and exhaustive ones lean on
 * ExpectConsistent. Full builds are compared byte for byte with a plain reference worked out here,
 * and batch removal with the same edits made one by one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

#include "host/jobs.h"
#include "voxels/voxel_mesh.h"
#include "voxels/voxel_test_support.h"

namespace crumble {
namespace {

using voxel_test::Block;
using voxel_test::ExpectConsistent;
using voxel_test::IsDeletedSide;
using voxel_test::MakeAsset;
using voxel_test::MeshRig;
using voxel_test::SlotOf;

// MakeAsset gives its voxels this colour, so blue marks voxels that a test adds itself.
const Rgba Red(1, 0, 0, 1);
const Rgba Blue(0, 0, 1, 1);

// Two cubes have 12 sides, and the two that face each other are not drawn, which leaves 10. Side 2
// faces +x and side 3 faces -x; a covered side has slot -1.
TEST(VoxelEditingTest, TwoVoxelsShowTenQuads) {
  MeshRig rig(MakeAsset({{0, 0, 0}, {1, 0, 0}}));
  VoxelMesh& m = *rig.mesh;
  EXPECT_EQ(m.QuadSlotCount(), 10);
  EXPECT_EQ(SlotOf(m, {0, 0, 0}, 2), -1);
  EXPECT_EQ(SlotOf(m, {1, 0, 0}, 3), -1);
  EXPECT_EQ(m.VoxelsCount(), 2);
  ExpectConsistent(m);
  // A placed quad is the template moved to the voxel's centre, in the voxel's colour.
  const SideData& quad = m.Quads()[size_t(SlotOf(m, {1, 0, 0}, 0))];
  // The voxel lies one step along x from the template, and a step is 0.1 in this rig. The added w
  // is 0, so the position's fourth component stays as it was.
  EXPECT_EQ(quad.First.Position, m.CreateSideData(0).First.Position + Vec4(0.1f, 0, 0, 0));
  EXPECT_EQ(quad.Fourth.Color, Red);
  EXPECT_EQ(quad.Second.UV, VoxelMesh::sides[0].UVs[1]);
}

TEST(VoxelEditingTest, DeleteVoxelExposesTheNeighbourAndQueuesSlotsInSideOrder) {
  MeshRig rig(MakeAsset({{0, 0, 0}, {1, 0, 0}}));
  VoxelMesh& m = *rig.mesh;
  std::vector<int> freed;
  // The slots are read before the delete, since the record gives them up with the voxel. Side 3 is
  // left out because the neighbour covers it and it has no slot.
  for (int side : {0, 1, 2, 4, 5}) freed.push_back(SlotOf(m, {1, 0, 0}, side));
  int version = m.GeometryVersion();

  m.DeleteVoxel({1, 0, 0});
  // Slots 0 to 9 were in use, so the neighbour's new quad lands in slot 10. It is placed before
  // the deleted voxel's own slots are queued; in the other order it would take one of those five,
  // and the queue checked below would be one short.
  EXPECT_EQ(SlotOf(m, {0, 0, 0}, 2), 10) << "the queue was empty: appended";
  EXPECT_EQ(m.QuadSlotCount(), 11);
  std::vector<int> queued(m.DeletedIndecies().begin(), m.DeletedIndecies().end());
  EXPECT_EQ(queued, freed);
  for (int s : freed) EXPECT_TRUE(IsDeletedSide(m.Quads()[size_t(s)]));
  EXPECT_EQ(m.VoxelsCount(), 1);
  EXPECT_FALSE(m.HasVoxel({1, 0, 0}));
  EXPECT_TRUE(m.GetVoxelMeshAsset()->GetVoxelData().contains(Vec3i(1, 0, 0))) << "the entry stays";
  EXPECT_EQ(m.GeometryVersion(), version + 1);
  ExpectConsistent(m);

  m.DeleteVoxel({1, 0, 0});
  EXPECT_EQ(m.GeometryVersion(), version + 1) << "a second delete does nothing";
  m.DeleteVoxel({0, 5, 0});  // never existed: marked, nothing drawn changes
  EXPECT_EQ(m.QuadSlotCount(), 11);
  EXPECT_EQ(m.GeometryVersion(), version + 1);
  EXPECT_TRUE(m.IsDeleted({0, 5, 0}));
  ExpectConsistent(m);
}

// The first delete gives voxel 1 a new quad on the side facing the gap. The second must free that
// quad too, and must not draw a side for voxel 0, which is still in the asset but marked deleted.
TEST(VoxelEditingTest, DeletingNeighboursOneAfterAnotherLeavesBothGone) {
  MeshRig rig(MakeAsset(Block({0, 0, 0}, {6, 1, 1})));
  VoxelMesh& m = *rig.mesh;
  m.DeleteVoxel({0, 0, 0});
  m.DeleteVoxel({1, 0, 0});
  EXPECT_EQ(m.VoxelsCount(), 4);
  EXPECT_FALSE(m.HasVoxel({0, 0, 0}));
  EXPECT_FALSE(m.HasVoxel({1, 0, 0}));
  ExpectConsistent(m);
}

TEST(VoxelEditingTest, CreatedVoxelsCoverTheirNeighboursAndFreedSlotsAreReusedOldestFirst) {
  auto authored = MakeAsset({{0, 0, 0}});
  MeshRig rig(authored);
  VoxelMesh& m = *rig.mesh;
  // Kept from before the edit, because the side's record turns to -1 once it is covered.
  int upSlot = SlotOf(m, {0, 0, 0}, 0);
  int version = m.GeometryVersion();

  // Five quads are appended although the covered up side frees a slot, so the new quads are placed
  // before that slot is queued. The list goes from 6 to 11 and one free slot waits for the next
  // voxel.
  m.CreateVoxel({0, 1, 0}, Blue);
  EXPECT_EQ(SlotOf(m, {0, 0, 0}, 0), -1);
  EXPECT_EQ(SlotOf(m, {0, 1, 0}, 1), -1) << "no down quad on top of a voxel";
  EXPECT_EQ(m.QuadSlotCount(), 11) << "five new quads appended";
  EXPECT_EQ(std::vector<uint32_t>(m.DeletedIndecies().begin(), m.DeletedIndecies().end()),
            std::vector<uint32_t>{uint32_t(upSlot)});
  EXPECT_EQ(m.GeometryVersion(), version + 1);
  // The first creation gives the mesh a private copy of its asset. The new voxel is stored there
  // with a side durability of 1.
  EXPECT_EQ(m.GetVoxelMeshAsset()->GetVoxelData().at(Vec3i(0, 1, 0)), VoxelData(Blue, 1.0f));
  EXPECT_EQ(authored->GetVoxelData().size(), 1u) << "the authored asset is never changed";
  ExpectConsistent(m);

  m.CreateVoxel({5, 0, 0}, Red);  // its first quad takes the freed slot
  EXPECT_EQ(SlotOf(m, {5, 0, 0}, 0), upSlot);
  EXPECT_TRUE(m.DeletedIndecies().empty());
  ExpectConsistent(m);
}

// A coordinate is refused when it holds a voxel, whether attached, detached or deleted, and also
// when it is merely marked deleted without ever having held one. A deleted place is thus not
// filled again until the marks are cleared by a rebuild.
TEST(VoxelEditingTest, CreateVoxelRefusesExistingAndDeletedCoordinates) {
  auto authored = MakeAsset({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  MeshRig rig(authored);
  VoxelMesh& m = *rig.mesh;
  m.DetachVoxel({2, 0, 0});
  m.DeleteVoxel({1, 0, 0});
  m.DeleteVoxel({9, 9, 9});  // absent, marked deleted
  for (Vec3i v : {Vec3i(0, 0, 0), Vec3i(1, 0, 0), Vec3i(2, 0, 0), Vec3i(9, 9, 9)}) {
    // Taken anew for each coordinate, so a refusal that still changed something shows up against
    // its own case.
    int slots = m.QuadSlotCount(), version = m.GeometryVersion();
    try {
      m.CreateVoxel(v, Blue);
      ADD_FAILURE() << "created " << v.x << "," << v.y << "," << v.z;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Voxel already exists");
    }
    EXPECT_EQ(m.QuadSlotCount(), slots);
    EXPECT_EQ(m.GeometryVersion(), version);
  }
  EXPECT_FALSE(m.HasVoxel({9, 9, 9}));
  ExpectConsistent(m);

  // Without an asset there is nothing to make the private copy from, which is a different error
  // from a refused coordinate.
  MeshRig empty(nullptr);
  EXPECT_THROW(empty.mesh->CreateVoxel({0, 0, 0}, Red), std::logic_error) << "nothing to copy";
}

// A 3x3x3 block shows 6 times 9 sides, 54 quads. Detaching the hidden centre draws its own six
// sides and the six sides of its neighbours that face it, 12 more.
TEST(VoxelEditingTest, DetachAndAttachInsideASolidBlock) {
  MeshRig rig(MakeAsset(Block({-1, -1, -1}, {3, 3, 3})));
  VoxelMesh& m = *rig.mesh;
  int before = m.LiveQuadCount();
  int version = m.GeometryVersion();
  EXPECT_EQ(before, 54);

  m.DetachVoxel({0, 0, 0});
  EXPECT_EQ(m.LiveQuadCount(), before + 12);
  for (int i = 0; i < 6; ++i) {
    EXPECT_GE(SlotOf(m, {0, 0, 0}, i), 0);
    // The detached voxel is at the origin, so a side's normal is also the coordinate of the
    // neighbour on that side.
    Vec3i n = VoxelMesh::sides[size_t(i)].Normal;
    EXPECT_GE(SlotOf(m, n, VoxelMesh::sides[size_t(i)].OpositeIndex), 0) << "the neighbour shows the side facing it";
  }
  EXPECT_EQ(m.GeometryVersion(), version + 1);
  ExpectConsistent(m);
  // Detaching twice must not draw the sides again, nor raise the version.
  m.DetachVoxel({0, 0, 0});
  EXPECT_EQ(m.LiveQuadCount(), before + 12);
  EXPECT_EQ(m.GeometryVersion(), version + 1);

  m.SetVoxelPosition({0, 0, 0}, Trs(Vec3(3, 0, 0), Quat(1, 0, 0, 0), Vec3(1)));
  EXPECT_EQ(m.PendingPositionCommands(), 1);
  size_t queued = m.DeletedIndecies().size();
  // Attaching blanks the same 12 quads and queues their slots. GeometryVersion stays as it was, so
  // the version cannot be used to notice that a voxel was attached.
  m.AttachVoxel({0, 0, 0});
  EXPECT_EQ(m.LiveQuadCount(), before);
  EXPECT_EQ(m.DeletedIndecies().size(), queued + 12);
  EXPECT_EQ(m.PendingPositionCommands(), 0) << "its placement commands go";
  EXPECT_EQ(m.GeometryVersion(), version + 1);
  ExpectConsistent(m);
  m.AttachVoxel({0, 0, 0});  // not detached: nothing
  EXPECT_EQ(m.LiveQuadCount(), before);
}

// The voxel is looked up before the mark is set, so the exception leaves no trace. AttachVoxel is
// more lenient: a coordinate that is not detached is ignored, even when no voxel was ever there.
TEST(VoxelEditingTest, DetachOfAnAbsentVoxelFailsBeforeMarkingAnything) {
  MeshRig rig(MakeAsset({{0, 0, 0}}));
  VoxelMesh& m = *rig.mesh;
  EXPECT_THROW(m.DetachVoxel({4, 0, 0}), std::out_of_range);
  EXPECT_FALSE(m.IsDetached({4, 0, 0}));
  EXPECT_NO_THROW(m.AttachVoxel({4, 0, 0}));
  ExpectConsistent(m);
}

// Detaching what is already deleted (in the asset or not) is no error and adds no quads.
TEST(VoxelEditingTest, DetachOfADeletedVoxelOnlyMarksIt) {
  MeshRig rig(MakeAsset({{0, 0, 0}, {1, 0, 0}}));
  VoxelMesh& m = *rig.mesh;
  // The first coordinate keeps its entry in the asset after the delete, the second never had one.
  // Detaching the second would throw out_of_range without its deleted mark, so that mark has to be
  // looked at before the asset.
  for (Vec3i v : {Vec3i(1, 0, 0), Vec3i(4, 0, 0)}) {
    m.DeleteVoxel(v);
    int version = m.GeometryVersion(), live = m.LiveQuadCount();
    EXPECT_NO_THROW(m.DetachVoxel(v));
    EXPECT_TRUE(m.IsDetached(v));
    EXPECT_EQ(m.GeometryVersion(), version);
    EXPECT_EQ(m.LiveQuadCount(), live);
    m.AttachVoxel(v);
    EXPECT_FALSE(m.IsDetached(v));
    ExpectConsistent(m);
  }
}

// Attaching normally covers the neighbours' sides again. Here the voxel is gone, and covering them
// would leave openings in the walls of the hole.
TEST(VoxelEditingTest, AttachingAVoxelDeletedWhileDetachedKeepsTheHoleVisible) {
  MeshRig rig(MakeAsset(Block({-1, -1, -1}, {3, 3, 3})));
  VoxelMesh& m = *rig.mesh;
  m.DetachVoxel({0, 0, 0});
  m.DeleteVoxel({0, 0, 0});
  m.AttachVoxel({0, 0, 0});
  for (int i = 0; i < 6; ++i)
    EXPECT_GE(SlotOf(m, VoxelMesh::sides[size_t(i)].Normal, VoxelMesh::sides[size_t(i)].OpositeIndex), 0);
  ExpectConsistent(m);
}

// A detached voxel can be moved away, so it covers nothing and is not covered: both sides between
// the two voxels are drawn. Once it is attached again, both disappear.
TEST(VoxelEditingTest, CreatingNextToADetachedVoxelShowsBothFacingSides) {
  MeshRig rig(MakeAsset({{0, 0, 0}}));
  VoxelMesh& m = *rig.mesh;
  m.DetachVoxel({0, 0, 0});
  m.CreateVoxel({1, 0, 0}, Blue);
  EXPECT_GE(SlotOf(m, {1, 0, 0}, 3), 0);
  EXPECT_GE(SlotOf(m, {0, 0, 0}, 2), 0);
  ExpectConsistent(m);
  m.AttachVoxel({0, 0, 0});
  EXPECT_EQ(SlotOf(m, {1, 0, 0}, 3), -1);
  EXPECT_EQ(SlotOf(m, {0, 0, 0}, 2), -1);
  ExpectConsistent(m);
}

// GetVoxelColor reads the quad of the up side, so a voxel with another on top of it has no colour
// to report although it is present. A deleted or absent voxel gives no value either.
TEST(VoxelEditingTest, QueriesSeeStatesColoursAndOrder) {
  MeshRig rig(MakeAsset({{0, 0, 0}, {0, 1, 0}, {3, 0, 0}, {5, 0, 0}, {7, 0, 0}}));
  VoxelMesh& m = *rig.mesh;
  EXPECT_FALSE(m.GetVoxelColor({0, 0, 0}).has_value()) << "covered up side";
  EXPECT_EQ(m.GetVoxelColor({0, 1, 0}), Red);
  EXPECT_FALSE(m.GetVoxelColor({8, 0, 0}).has_value());
  m.DetachVoxel({3, 0, 0});
  m.DeleteVoxel({5, 0, 0});
  EXPECT_EQ(m.GetVoxelColor({3, 0, 0}), Red);
  EXPECT_FALSE(m.GetVoxelColor({5, 0, 0}).has_value());
  EXPECT_TRUE(m.HasVoxel({3, 0, 0})) << "detached counts as present";
  // The stray entry shows that the call replaces what the vector held instead of adding to it.
  std::vector<Vec3i> statics = {Vec3i(9, 9, 9)};
  m.GetStaticVoxels(statics);
  // Detached and deleted voxels are left out, and the rest come in asset order.
  EXPECT_EQ(statics, (std::vector<Vec3i>{{0, 0, 0}, {0, 1, 0}, {7, 0, 0}}));
  // Five voxels less the deleted one; the detached voxel still counts.
  EXPECT_EQ(m.VoxelsCount(), 4);

  m.SetVoxelPosition({5, 0, 0}, Mat4(1.0f));
  EXPECT_EQ(m.PendingPositionCommands(), 0) << "a deleted voxel is not placed";
  // A second colour for the same voxel replaces the waiting one, so a single command is left.
  m.SetVoxelColor({7, 0, 0}, Blue);
  m.SetVoxelColor({7, 0, 0}, Red);
  EXPECT_EQ(m.PendingColorCommands(), 1);
}

// The durability display draws each voxel with its side durability as red, here 0.5. A normal
// rebuild brings the asset's colours back.
TEST(VoxelEditingTest, DurabilityDisplayColoursByRedChannel) {
  auto asset = MakeAsset({{0, 0, 0}});
  asset->GetVoxelData()[Vec3i(0, 0, 0)].SideDurability = 0.5f;
  MeshRig rig(asset);
  rig.mesh->GenerateDurabilityMesh();
  EXPECT_EQ(rig.mesh->GetVoxelColor({0, 0, 0}), Rgba(0.5f, 0, 0, 1));
  rig.mesh->RegerateMesh();
  EXPECT_EQ(rig.mesh->GetVoxelColor({0, 0, 0}), Red);
}

// The asset's box starts at the origin with size (9, 4, 9), and a voxel is 0.1 wide. Half the box
// gives the centre (0.45, 0.2, 0.45). On x, 9 plus one voxel is 10, times 0.1 is 1, doubled is 2;
// on y, 5 times 0.1 doubled is 1.
TEST(VoxelEditingTest, RenderBoundsComeFromTheAssetBoundsDoubled) {
  MeshRig rig(MakeAsset({{0, 0, 0}, {9, 4, 9}}), 0.1f);
  const Aabb& b = rig.mesh->Bounds();
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(b.center[i], Vec3(0.45f, 0.2f, 0.45f)[i], 1e-6f);
    EXPECT_NEAR(b.Size()[i], Vec3(2, 1, 2)[i], 1e-6f);
  }
  EXPECT_EQ(rig.mesh->GetMesh()->Bounds(), b) << "the drawn voxels lie inside it";
}

// Deleted and detached marks belong to the mesh and end with a rebuild. Created voxels belong to
// the private copy of the asset and survive a rebuild until ResetOverride drops that copy, which
// also builds the mesh anew from the authored asset.
TEST(VoxelEditingTest, ReinitialisingForgetsMarksAndResetDropsTheCopy) {
  auto authored = MakeAsset({{0, 0, 0}, {1, 0, 0}});
  MeshRig rig(authored);
  VoxelMesh& m = *rig.mesh;
  m.CreateVoxel({2, 0, 0}, Blue);
  m.DeleteVoxel({0, 0, 0});
  m.DetachVoxel({1, 0, 0});
  m.RegerateMesh();
  EXPECT_TRUE(m.HasVoxel({0, 0, 0})) << "deleted marks are forgotten";
  EXPECT_FALSE(m.IsDetached({1, 0, 0}));
  EXPECT_TRUE(m.HasVoxel({2, 0, 0})) << "created voxels live in the private copy";
  ExpectConsistent(m);
  m.ResetOverride();
  EXPECT_FALSE(m.HasVoxel({2, 0, 0}));
  EXPECT_EQ(m.GetVoxelMeshAsset(), authored);
  EXPECT_EQ(m.QuadSlotCount(), 10);
}

// A rebuild writes into the previous build's quad list and record grid where they fit: nothing of
// the old build may show through, and a much smaller rebuild does not keep the big list.
TEST(VoxelEditingTest, ARebuildIntoThePreviousStorageShowsNothingOfTheOldBuild) {
  auto authored = MakeAsset({{0, 0, 0}, {2, 0, 0}});
  MeshRig rig(authored);
  VoxelMesh& m = *rig.mesh;
  m.CreateVoxel({1, 0, 0}, Blue);  // inside the grid's box: the reset keeps the same box
  m.DeleteVoxel({0, 0, 0});
  m.ResetOverride();
  VoxelInfo info;
  EXPECT_FALSE(m.TryGetVoxelInfo({1, 0, 0}, info)) << "the created voxel's record is gone";
  EXPECT_FALSE(m.IsDeleted({0, 0, 0}));
  EXPECT_EQ(m.QuadSlotCount(), 12);
  ExpectConsistent(m);

  m.RegerateMesh();
  ExpectConsistent(m);
  // The address of the list is compared, not its content: the same address after a rebuild means
  // that no new list was allocated.
  const SideData* block = m.Quads().data();
  m.RegerateMesh();
  EXPECT_EQ(m.Quads().data(), block) << "an unchanged structure rebuilds into its own list";

  // The shell of a 20x20x20 block has 6 times 400 sides, 2,400 quads, enough to push the capacity
  // past 2,000.
  auto big = MakeAsset(Block({0, 0, 0}, {20, 20, 20}));
  m.meshAsset = big;
  m.RegerateMesh();
  ASSERT_GT(m.QuadSlotCapacity(), 2000);
  m.meshAsset = authored;
  m.RegerateMesh();
  EXPECT_EQ(m.QuadSlotCount(), 12);
  // For 12 quads the bound is 12 + 3 + 64, so 79 slots: a quarter more than needed plus a fixed
  // reserve.
  EXPECT_LE(m.QuadSlotCapacity(), 12 + 12 / 4 + 64) << "a far smaller build takes a list of its own size";
  ExpectConsistent(m);
}

TEST(VoxelEditingTest, DisposeAllFreesEverythingAndIsSafeToRepeat) {
  // Counted before the rig exists and again after its scope has ended, so that what the second
  // initialisation allocates must be freed by the destructor alone.
  int64_t before = host::NativeAllocationCount();
  {
    MeshRig rig(MakeAsset(Block({0, 0, 0}, {4, 4, 4})));
    VoxelMesh& m = *rig.mesh;
    auto* filter = rig.object->GetComponent<host::MeshFilter>();
    // A weak pointer, so that the test itself does not keep the mesh alive past DisposeAll.
    std::weak_ptr<host::Mesh> oldMesh = m.GetMesh();
    EXPECT_EQ(filter->SharedMesh, m.GetMesh());
    m.DisposeAll();
    m.DisposeAll();
    EXPECT_EQ(host::NativeAllocationCount(), before);
    EXPECT_TRUE(oldMesh.expired());
    EXPECT_FALSE(filter->SharedMesh);
    EXPECT_THROW(m.DeleteVoxel({0, 0, 0}), std::logic_error) << "a disposed mesh refuses edits";
    // Initialising again makes a disposed mesh usable: it has a new host mesh, the filter shows
    // it, and edits are accepted.
    m.InitializeWithVoxelData(MeshDisplayType::Default);
    EXPECT_TRUE(m.GetMesh());
    EXPECT_EQ(filter->SharedMesh, m.GetMesh());
    m.DeleteVoxel({0, 0, 0});
    ExpectConsistent(m);
  }
  EXPECT_EQ(host::NativeAllocationCount(), before);
}

// A quad has four vertices. 16,200 slots need 64,800 of them, which 16-bit indices still reach,
// while 21,000 need 84,000, which they do not.
TEST(VoxelEditingTest, MeshesPastSixteenThousandQuadsSwitchToWideIndicesIntact) {
  // Isolated voxels show all six sides: 2,700 of them fill 16,200 slots, 16-bit indices.
  std::vector<Vec3i> voxels;
  voxels.reserve(2700);
  // Steps of two keep the voxels from touching, in layers of 30 by 30 at z 0, 2 and 4. The voxels
  // added later lie at z 6 and cover none of these.
  for (int i = 0; i < 2700; ++i) voxels.push_back({2 * (i % 30), 2 * ((i / 30) % 30), 2 * (i / 900)});
  MeshRig rig(MakeAsset(voxels));
  VoxelMesh& m = *rig.mesh;
  ASSERT_EQ(m.QuadSlotCount(), 16200);
  EXPECT_FALSE(m.UsesWideIndices());
  std::vector<SideData> before(m.Quads().begin(), m.Quads().end());

  // 800 more voxels: 21,000 visible quads in all.
  for (int i = 0; i < 800; ++i) m.CreateVoxel({2 * (i % 30), 2 * ((i / 30) % 30), 6 + 2 * (i / 900)}, Blue);
  EXPECT_TRUE(m.UsesWideIndices());
  EXPECT_EQ(m.LiveQuadCount(), 21000);
  // Only the first 16,200 quads are compared. The queue is empty, so the added voxels append
  // theirs and must leave the earlier slots alone.
  EXPECT_TRUE(std::equal(before.begin(), before.end(), m.Quads().begin(), [](const SideData& a, const SideData& b) {
    // Byte for byte: an untouched quad keeps its very bytes (SideData has no padding, 4 * 52 bytes).
    return std::memcmp(&a, &b, sizeof(SideData)) == 0;  // NOLINT(bugprone-suspicious-memory-comparison)
  })) << "existing quads are untouched";
  VoxelInfo last;
  // The last voxel added, i = 799, at (38, 52, 6). Its sixth side takes the last of the 21,000
  // slots, 20,999.
  ASSERT_TRUE(m.TryGetVoxelInfo({2 * (799 % 30), 2 * ((799 / 30) % 30), 6}, last));
  EXPECT_GT(last.sixth, 20000);
  ExpectConsistent(m);
}

TEST(VoxelEditingTest, RecordsOfSlotsPastSixteenBitsMoveToWideCellsIntact) {
  // 10,900 isolated voxels fill 65,400 slots: the records still take 16-bit slots.
  std::vector<Vec3i> voxels;
  voxels.reserve(10900);
  // These voxels have even coordinates throughout. The ones added below have odd y and z, so they
  // touch none of them and show all six sides.
  for (int i = 0; i < 10900; ++i) voxels.push_back({2 * (i % 50), 2 * ((i / 50) % 50), 2 * (i / 2500)});
  MeshRig rig(MakeAsset(voxels));
  VoxelMesh& m = *rig.mesh;
  ASSERT_EQ(m.QuadSlotCount(), 65400);
  EXPECT_FALSE(m.UsesWideSideRecords());

  // 30 more: slots past 65,533, and every record moves into wide cells as the first one comes.
  for (int i = 0; i < 30; ++i) m.CreateVoxel({2 * i, 1, 1}, Blue);
  EXPECT_TRUE(m.UsesWideSideRecords());
  EXPECT_EQ(m.QuadSlotCount(), 65580);
  VoxelInfo last;
  ASSERT_TRUE(m.TryGetVoxelInfo({58, 1, 1}, last));
  EXPECT_EQ(last.sixth, 65579);
  ExpectConsistent(m);

  // A build with that many sides makes wide cells from the start.
  m.RegerateMesh();
  EXPECT_TRUE(m.UsesWideSideRecords());
  ExpectConsistent(m);
}

// What a full build must give: for each voxel in asset order, each side in index order whose
// neighbour is not in the asset gets the next slot, a template quad moved to the voxel and coloured.
void ExpectBuiltAsAddingEachExposedSide(VoxelMesh& m, MeshDisplayType type) {
  const VoxelDataMap& voxels = m.GetVoxelMeshAsset()->GetVoxelData();
  std::span<const SideData> quads = m.Quads();
  // The next slot expected. It rises by one for each exposed side, so a gap or a repeated slot
  // fails at the first side it affects.
  int slot = 0;
  for (const auto& [v, data] : voxels) {
    VoxelInfo info;
    ASSERT_TRUE(m.TryGetVoxelInfo(v, info));
    ASSERT_EQ(info.Voxel, v);
    Rgba color = type == MeshDisplayType::Durability ? Rgba(data.SideDurability, 0, 0, 1) : data.Color;
    for (int i = 0; i < 6; ++i) {
      // Asks the asset and not the mesh's records, which are what is being checked.
      if (voxels.contains(v + VoxelMesh::sides[size_t(i)].Normal)) {
        ASSERT_EQ(info[i], -1) << "covered side " << i << " of (" << v.x << ", " << v.y << ", " << v.z << ")";
        continue;
      }
      ASSERT_EQ(info[i], slot) << "side " << i << " of (" << v.x << ", " << v.y << ", " << v.z << ")";
      // A copy, so that moving and colouring it leaves the mesh's template as it is.
      SideData expected = m.Prototype()[size_t(i)];
      for (int c = 0; c < 4; ++c) {
        expected.Corner(c).Position += Vec4(m.GetDefaultVoxelLocalPosition(v), 0.0f);
        expected.Corner(c).Color = color;
      }
      ASSERT_LT(size_t(slot), quads.size());
      // Byte for byte, as above: SideData has no padding.
      // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
      ASSERT_EQ(std::memcmp(&quads[size_t(slot)], &expected, sizeof(SideData)), 0) << "quad of slot " << slot;
      ++slot;
    }
  }
  EXPECT_EQ(m.QuadSlotCount(), slot);
  EXPECT_EQ(m.VoxelsCount(), int(voxels.size()));
  EXPECT_TRUE(m.DeletedIndecies().empty());
  EXPECT_EQ(m.UsesWideIndices(), slot > VoxelMesh::MaxSlotsWithShortIndices);
  ExpectConsistent(m);
}

// Random fills with holes, in shuffled order and colours, in boxes that end on either side of the
// 64-voxel words, away from the origin (the record grid then reaches out to it).
TEST(VoxelEditingTest, FullBuildGivesTheQuadsAndSlotsOfAddingEachExposedSideInAssetOrder) {
  // fill is the percentage of cells that get a voxel. The x sizes of 63, 64, 65 and 130 put the
  // end of a row just before, on and after a word's end, and into a third word.
  struct Case {
    Vec3i origin, size;
    int fill;
  } cases[] = {{{0, 0, 0}, {1, 1, 1}, 100},   {{-3, 2, -1}, {63, 4, 3}, 60},   {{5, -7, 2}, {64, 3, 5}, 85},
               {{-65, 0, 0}, {65, 5, 4}, 50}, {{100, 3, -9}, {130, 4, 3}, 90}, {{-2, -2, -2}, {30, 30, 30}, 70}};
  // A fixed seed makes the generator give the same numbers on each run, so a failure can be
  // repeated.
  std::mt19937 rng(9);
  for (const Case& c : cases) {
    std::vector<Vec3i> cells = Block(c.origin, c.size);
    std::shuffle(cells.begin(), cells.end(), rng);
    auto asset = std::make_shared<VoxelMeshAsset>();
    // Voxels enter the asset in shuffled order, which keeps slot order and coordinate order apart.
    // Side durabilities are quarters from 0.25 to 1, which floats hold exactly.
    for (Vec3i v : cells)
      if (int(rng() % 100) < c.fill)
        asset->GetVoxelData()[v] =
            VoxelData(Rgba(float(rng() % 256) / 255.0f, 0.5f, 0.25f, 1), float(1 + rng() % 4) / 4);
    MeshRig rig(asset);
    SCOPED_TRACE("box at (" + std::to_string(c.origin.x) + ", " + std::to_string(c.origin.y) + ", " +
                 std::to_string(c.origin.z) + ") of " + std::to_string(c.size.x) + "x" + std::to_string(c.size.y) +
                 "x" + std::to_string(c.size.z));
    ExpectBuiltAsAddingEachExposedSide(*rig.mesh, MeshDisplayType::Default);
    rig.mesh->GenerateDurabilityMesh();
    ExpectBuiltAsAddingEachExposedSide(*rig.mesh, MeshDisplayType::Durability);
    // Cells of the grid without a voxel have no record.
    VoxelInfo none;
    for (Vec3i v : cells) {
      if (!asset->GetVoxelData().contains(v)) {
        EXPECT_FALSE(rig.mesh->TryGetVoxelInfo(v, none));
      }
    }
    // A failed ASSERT in the helper returns from the helper only, so the loop has to look for it
    // here.
    if (HasFatalFailure()) return;
  }
}

// A build in parts on the job workers: the same bytes of quads, indices and records on one worker
// as on several, and those of adding each side in asset order.
TEST(VoxelEditingTest, AFullBuildInPartsIsTheSameOnAnyNumberOfWorkers) {
  std::vector<Vec3i> cells = Block({-40, 3, 7}, {90, 20, 16});
  std::mt19937 rng(21);
  std::shuffle(cells.begin(), cells.end(), rng);
  auto asset = std::make_shared<VoxelMeshAsset>();
  for (Vec3i v : cells)
    if (rng() % 100 < 75) asset->GetVoxelData()[v] = VoxelData(Rgba(float(rng() % 256) / 255.0f, 0.5f, 0.25f, 1), 1);
  MeshRig rig(asset);
  VoxelMesh& m = *rig.mesh;
  std::vector<SideData> firstQuads;
  std::vector<uint32_t> firstIndices;
  std::vector<VoxelInfo> firstRecords;
  // The first pass, on one worker, becomes the reference for the second, on six. Both passes are
  // also checked against the plain reference, so two equal but wrong builds do not get by.
  for (int workers : {1, 6}) {
    host::SetJobWorkerCount(workers);
    m.RegerateMesh();
    SCOPED_TRACE(std::to_string(workers) + " workers");
    ExpectBuiltAsAddingEachExposedSide(m, MeshDisplayType::Default);
    std::span<const SideData> quads = m.Quads();
    std::vector<uint32_t> indices(size_t(m.IndexCount()));
    // Index gives each value as 32 bits whatever width the mesh stores, so the lists compare
    // directly.
    for (int i = 0; i < m.IndexCount(); ++i) indices[size_t(i)] = m.Index(i);
    std::vector<VoxelInfo> records;
    records.reserve(asset->GetVoxelData().size());
    for (const auto& [v, data] : asset->GetVoxelData()) {
      VoxelInfo info;
      ASSERT_TRUE(m.TryGetVoxelInfo(v, info));
      records.push_back(info);
    }
    if (firstQuads.empty()) {
      firstQuads.assign(quads.begin(), quads.end());
      firstIndices = indices;
      firstRecords = records;
      continue;
    }
    ASSERT_EQ(quads.size(), firstQuads.size());
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    EXPECT_EQ(std::memcmp(quads.data(), firstQuads.data(), quads.size_bytes()), 0);
    EXPECT_EQ(indices, firstIndices);
    ASSERT_EQ(records.size(), firstRecords.size());
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    EXPECT_EQ(std::memcmp(records.data(), firstRecords.data(), records.size() * sizeof(VoxelInfo)), 0);
  }
  // The worker count is set outside the mesh and outlives this test, so it must not stay at six.
  host::SetJobWorkerCount(0);
}

// The quad drawn for each side of each voxel of the asset (empty where none), whatever its slot.
std::vector<std::vector<uint8_t>> DrawnSides(VoxelMesh& m) {
  // Holds six entries for each voxel, in asset order. Slot numbers are left out, since meshes
  // edited in different ways may draw the same quad from different slots.
  std::vector<std::vector<uint8_t>> drawn;
  std::span<const SideData> quads = m.Quads();
  for (const auto& [v, data] : m.GetVoxelMeshAsset()->GetVoxelData())
    for (int side = 0; side < 6; ++side) {
      int slot = SlotOf(m, v, side);
      const auto* bytes = slot < 0 ? nullptr : reinterpret_cast<const uint8_t*>(&quads[size_t(slot)]);
      drawn.push_back(bytes ? std::vector<uint8_t>(bytes, bytes + sizeof(SideData)) : std::vector<uint8_t>{});
    }
  return drawn;
}

// An attack's worth of deletions and detachments at once, against the same edits one by one:
// the same marks, records and drawn sides (only the slots may differ).
TEST(VoxelEditingTest, RemovingVoxelsAtOnceDrawsWhatRemovingThemOneByOneDraws) {
  std::mt19937 rng(21);
  for (int round = 0; round < 12; ++round) {
    auto asset = MakeAsset(Block({-2, 0, -2}, {7, 5, 6}));
    // Lies beyond the range of the random coordinates, so no edit in any round touches it and it
    // must be drawn alike by both meshes.
    asset->GetVoxelData()[Vec3i(9, 9, 9)] = VoxelData(Blue, 1);
    // Both meshes can share one asset because deleting and detaching leave its entries in place.
    MeshRig one(asset), batch(asset);
    std::vector<Vec3i> deleted, detached;
    for (int i = 0; i < 60; ++i) {
      // Reaches one cell past the block on each side: x from -3 to 5 around a block from -2 to 4.
      // Absent coordinates go to the deletions, because detaching one would throw.
      Vec3i v(int(rng() % 9) - 3, int(rng() % 7) - 1, int(rng() % 8) - 3);
      bool inAsset = asset->GetVoxelData().contains(v);
      if (rng() % 3 == 0 && inAsset)
        detached.push_back(v);
      else
        deleted.push_back(v);  // also absent coordinates and repeats
    }
    // Some voxels were loose or gone before.
    for (MeshRig* rig : {&one, &batch}) {
      rig->mesh->DetachVoxel({0, 4, 0});
      rig->mesh->DeleteVoxel({1, 4, 0});
    }
    // Taken from one mesh but used for both, which have had the same two edits by now.
    int versionBefore = one.mesh->GeometryVersion();
    for (Vec3i v : deleted) one.mesh->DeleteVoxel(v);
    for (Vec3i v : detached) one.mesh->DetachVoxel(v);
    // A coordinate may be in both lists. The loops above delete first, so such a voxel is gone and
    // its detachment only adds a mark; the batch must end the same way.
    batch.mesh->RemoveVoxels(deleted, detached);
    for (const auto& [v, data] : asset->GetVoxelData()) {
      ASSERT_EQ(batch.mesh->IsDeleted(v), one.mesh->IsDeleted(v));
      ASSERT_EQ(batch.mesh->IsDetached(v), one.mesh->IsDetached(v));
    }
    EXPECT_EQ(batch.mesh->VoxelsCount(), one.mesh->VoxelsCount());
    EXPECT_EQ(batch.mesh->LiveQuadCount(), one.mesh->LiveQuadCount());
    EXPECT_EQ(batch.mesh->GeometryVersion() - versionBefore, one.mesh->GeometryVersion() - versionBefore);
    EXPECT_TRUE(DrawnSides(*batch.mesh) == DrawnSides(*one.mesh)) << "round " << round;
    ExpectConsistent(*batch.mesh);
    if (HasFailure()) return;
  }
}

// The absent voxel (7, 0, 0) comes last, after a valid deletion and a valid detachment. Neither
// may have been applied when the exception arrives, so the whole input has to be checked before
// the first change.
TEST(VoxelEditingTest, RemovingVoxelsFailsBeforeChangingAnythingForAVoxelNotInTheAsset) {
  MeshRig rig(MakeAsset(Block({0, 0, 0}, {3, 1, 1})));
  VoxelMesh& m = *rig.mesh;
  int quads = m.LiveQuadCount(), version = m.GeometryVersion();
  const Vec3i deleted[] = {{0, 0, 0}};
  const Vec3i detached[] = {{1, 0, 0}, {7, 0, 0}};
  EXPECT_THROW(m.RemoveVoxels(deleted, detached), std::out_of_range);
  EXPECT_FALSE(m.IsDeleted({0, 0, 0}));
  EXPECT_FALSE(m.IsDetached({1, 0, 0}));
  EXPECT_EQ(m.LiveQuadCount(), quads);
  EXPECT_EQ(m.GeometryVersion(), version);
  ExpectConsistent(m);
}

// One edit of the kinds a game makes, at a coordinate; refused edits are skipped, not thrown.
void ApplyEdit(VoxelMesh& m, int kind, Vec3i v) {
  // Looks in the mesh's current asset, which is the private copy once a voxel was created. The
  // result guards the two edits that throw: detaching an absent voxel, and creating one where a
  // voxel or a deleted mark exists.
  bool inAsset = m.GetVoxelMeshAsset()->GetVoxelData().contains(v);
  switch (kind) {
    case 0: m.DeleteVoxel(v); break;
    case 1:
      if (inAsset) m.DetachVoxel(v);
      break;
    case 2: m.AttachVoxel(v); break;
    case 3:
      if (!inAsset && !m.IsDeleted(v)) m.CreateVoxel(v, Blue);
      break;
    default:
      // Queues a placement and runs a whole geometry update at once, so later edits meet a mesh
      // that has been through one.
      m.SetVoxelPosition(v, Mat4(1.0f));
      m.StartGeometryUpdate();
      m.FinishGeometryUpdate();
      break;
  }
}

// Edits of neighbouring voxels share quads, so every pair of edits along a row, including the
// same voxel twice and the row's open ends, must leave the mesh consistent.
TEST(VoxelEditingTest, EveryPairOfEditsAlongARowKeepsEveryInvariant) {
  const int kinds = 5, positions = 8;  // x from -1 to 6 around a row of six
  // One number holds both kind and place: 19 is kind 19 / 8 = 2, an attach, at x = 19 % 8 - 1 = 2.
  // The 40 edits make 1,600 ordered pairs.
  for (int first = 0; first < kinds * positions; ++first) {
    for (int second = 0; second < kinds * positions; ++second) {
      // A fresh mesh for each pair, so a failure comes from these two edits alone.
      MeshRig rig(MakeAsset(Block({0, 0, 0}, {6, 1, 1})));
      VoxelMesh& m = *rig.mesh;
      ApplyEdit(m, first / positions, Vec3i(first % positions - 1, 0, 0));
      ApplyEdit(m, second / positions, Vec3i(second % positions - 1, 0, 0));
      ExpectConsistent(m);
      // Stops at the first bad pair and names it, since the checks themselves do not tell which
      // edits came before.
      if (HasFailure()) {
        ADD_FAILURE() << "edit " << first / positions << " at x=" << first % positions - 1 << ", then edit "
                      << second / positions << " at x=" << second % positions - 1;
        return;
      }
    }
  }
}

// A walk of edits where each one lands next to the one before, as an attack's cuts do.
TEST(VoxelEditingTest, EditsWalkingFromNeighbourToNeighbourKeepEveryInvariant) {
  std::mt19937 rng(11);
  MeshRig rig(MakeAsset(Block({0, 0, 0}, {4, 3, 3})));
  VoxelMesh& m = *rig.mesh;
  Vec3i at(1, 1, 1);
  for (int step = 0; step < 1500; ++step) {
    at = at + VoxelMesh::sides[rng() % 6].Normal;
    // Keeps the walk on the 4x3x3 block and the one layer of cells around it, where edits still
    // share sides with voxels.
    at = Vec3i(std::clamp(at.x, -1, 4), std::clamp(at.y, -1, 3), std::clamp(at.z, -1, 3));
    ApplyEdit(m, int(rng() % 5), at);
    // Checked after each step, so the reported step is the one that broke the mesh.
    ExpectConsistent(m);
    if (HasFailure()) {
      ADD_FAILURE() << "after step " << step;
      return;
    }
  }
}

// Unlike the walk, these edits land anywhere in and just around the block and are checked every 50
// steps and once at the end. They also mix in colour commands, which stay queued because no
// geometry update runs here.
TEST(VoxelEditingTest, RandomEditsKeepEveryInvariant) {
  std::mt19937 rng(3);
  MeshRig rig(MakeAsset(Block({0, 0, 0}, {5, 4, 5})));
  VoxelMesh& m = *rig.mesh;
  std::uniform_int_distribution<int> coord(-1, 5);
  for (int step = 0; step < 600; ++step) {
    Vec3i v(coord(rng), coord(rng), coord(rng));
    switch (rng() % 5) {
      case 0:
        // CreateVoxel throws for these coordinates. Deleted marks pile up during the run, so
        // creations become rarer as it goes on.
        if (!m.GetVoxelMeshAsset()->GetVoxelData().contains(v) && !m.IsDeleted(v)) m.CreateVoxel(v, Blue);
        break;
      case 1: m.DeleteVoxel(v); break;
      case 2:
        if (m.GetVoxelMeshAsset()->GetVoxelData().contains(v)) m.DetachVoxel(v);
        break;
      case 3: m.AttachVoxel(v); break;
      default: m.SetVoxelColor(v, Red); break;
    }
    if (step % 50 == 0) ExpectConsistent(m);
    if (HasFatalFailure()) return;
  }
  ExpectConsistent(m);
}

}  // namespace
}  // namespace crumble
