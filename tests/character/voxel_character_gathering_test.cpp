/*
 * Follows loose voxels from the ground into a body. Pieces runs one frame to set a structure up
 * and only then knocks its voxels loose, so the frame a test runs next is the first in which they
 * can be eaten. An eaten piece raises OnConsumeVoxel, scores, claims the slots it is worth and
 * flies as an entry of MovingVoxels. When the flight ends, the voxel passes to the shell and fades
 * to the body's colour through ColorChangingVoxels. The tests step the engine frame by frame along
 * that path, so the number of RunFrame calls matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "character/body_test_fixture.h"
#include "host/camera.h"
#include "host/physics/box_collider.h"
#include "physics/voxel_collider.h"
#include "voxels/vertex_data.h"

namespace crumble {
namespace {

using namespace crumble::testing;

// A first-stage body (voxels of 0.125, 56 slots) scanning every frame, and loose pieces knocked out
// of a structure right beside it.
class VoxelCharacterGatheringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakePool(engine);
    host::SceneObject* ground = engine.CreateObject("Ground");
    auto* floor = ground->AddComponent<host::BoxCollider>();
    floor->SetSize(Vec3(20.0f, 1.0f, 20.0f));
    floor->SetCenter(Vec3(0.0f, -0.5f, 0.0f));
    b = MakeBody(engine, {MakeStage(0, 0), MakeStage(1, 0)});
    // A frequency of 1 makes every frame a scan, and a time range with equal ends leaves a single
    // possible duration, so the tests can count frames.
    b.body->SearchMask = DetachedVoxelsMask;
    b.body->ScanFrequency = 1;
    b.body->ConsumeTimeRange = Vec2(0.1f, 0.1f);
    b.body->ColorChangeTimeRange = Vec2(0.1f, 0.1f);
    b.body->SetupColor(Rgba(0.0f, 0.0f, 1.0f, 1.0f));
    b.body->OnConsumeVoxel.Subscribe([this](float size) { consumedSizes.push_back(size); });
    // A camera on the body: meshes apply recolourings only while they are seen.
    host::SceneObject* camera = engine.CreateObject("Camera");
    camera->GetTransform().SetPosition(Vec3(0.0f, 0.5f, -2.0f));
    camera->AddComponent<host::Camera>();
    engine.RunFrame();
  }

  /// Knocks `count` voxels of a fresh row of voxels of `size` loose, `scale` times larger, at 0.4 m.
  std::vector<VoxelCollider*> Pieces(float size, float scale, int count = 1) {
    std::vector<Vec3i> cells;
    cells.reserve(size_t(count));
    for (int i = 0; i < count; ++i) cells.emplace_back(i, 0, 0);
    // Raised by half the enlarged edge, so that a piece stands on the floor, whose top is at y =
    // 0: size 0.125 at scale 2 is centred at y = 0.125.
    TestStructure s =
        MakeStructure(engine, cells, size, Vec3(0.0f, size * scale / 2.0f, 0.4f), 35.0f, Rgba(1.0f, 0.0f, 0.0f, 1.0f));
    engine.RunFrame();
    std::vector<VoxelCollider*> loose;
    s.builder->DetachVoxels(cells, &loose, scale, {});
    return loose;
  }

  host::Engine engine;
  BodyParts b;
  std::vector<float> consumedSizes;
};

TEST_F(VoxelCharacterGatheringTest, PieceIsWorthItsEdgeInBodyVoxelsSquared) {
  struct Case {
    float size, scale;
    int points;
  };
  // t = size × scale / 0.125, truncated; a piece fills t × t slots.
  const std::vector<Case> cases = {{0.125f, 1.0f, 1}, {0.375f, 1.0f, 9}, {0.125f, 2.0f, 4}, {0.0625f, 1.0f, 0}};
  // One body eats all four pieces, so the score runs on: 1, 10, 14, 14, with 55, 46, 42 and 42
  // slots left. The second has t = 0.375 / 0.125 = 3 and adds 9; the last has t = 0.5, cut to 0,
  // and adds nothing.
  int points = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size << " × " << c.scale);
    std::vector<VoxelCollider*> loose = Pieces(c.size, c.scale);
    ASSERT_EQ(loose.size(), 1u);
    size_t consumed = consumedSizes.size();
    engine.RunFrame();
    ASSERT_EQ(consumedSizes.size(), consumed + 1) << "every piece is eaten, also one worth nothing";
    // The event carries the voxel size before scaling: the third piece reports 0.125 although it
    // is worth 4.
    EXPECT_FLOAT_EQ(consumedSizes.back(), c.size);
    points += c.points;
    EXPECT_EQ(b.body->Points, points);
    EXPECT_EQ(b.body->FreeVoxelsPositions(), 56 - points);
    EXPECT_FALSE(loose[0]->GameObject().ActiveSelf()) << "its box went back to the pool";
    EXPECT_TRUE(loose[0]->IsQueuedInPool());
  }
}

TEST_F(VoxelCharacterGatheringTest, LastFreeSlotsTakeWhatFitsAndLaterPiecesWait) {
  b.body->ConsumeVirtually(52);                               // 4 slots left
  std::vector<VoxelCollider*> big = Pieces(0.375f, 1.0f, 2);  // two pieces worth 9 each
  engine.RunFrame();
  // The score grows by the slots filled, not by the piece's worth of 9.
  EXPECT_EQ(b.body->Points, 52 + 4) << "only 4 slots were free";
  EXPECT_EQ(consumedSizes.size(), 1u) << "the second piece is left alone";
  EXPECT_EQ(b.body->FreeVoxelsPositions(), 0);
}

TEST_F(VoxelCharacterGatheringTest, RecentPiecesWaitForTheGatheringDelay) {
  b.body->GatheringDelay = 0.2f;
  std::vector<VoxelCollider*> loose = Pieces(0.125f, 1.0f);
  float fellAt = loose[0]->EnabledAt;
  while (host::GameTime() - fellAt < 0.2f - 1e-4f) {
    engine.RunFrame();
    // Judged only if the frame ended inside the delay; the frame that crosses the limit may eat or
    // not. The 1e-4 leaves room for rounding in the times.
    if (host::GameTime() - fellAt < 0.2f - 1e-4f) {
      ASSERT_TRUE(consumedSizes.empty()) << host::GameTime() - fellAt;
    }
  }
  engine.RunFrame();
  EXPECT_EQ(consumedSizes.size(), 1u);
}

TEST_F(VoxelCharacterGatheringTest, FlightStartsWhereThePieceWasAndArrivesLaterThenFades) {
  std::vector<VoxelCollider*> loose = Pieces(0.125f, 1.0f);
  engine.RunFrame();
  ASSERT_EQ(b.body->MovingVoxels().size(), 1u);
  // Copied, because the entry leaves the list when the flight ends, and its cell and times are
  // still needed then.
  const MovingVoxel flight = b.body->MovingVoxels()[0];
  EXPECT_EQ(flight.StartTime, host::GameTime());
  EXPECT_NEAR(glm::distance(flight.StartPosWorld, loose[0]->GetTransform().Position()), 0.0f, 1e-5f);
  VoxelMesh* flying = b.body->FlyingVoxelsRenderer();
  EXPECT_TRUE(flying->HasVoxel(flight.VoxelPosition));
  EXPECT_TRUE(flying->IsDetached(flight.VoxelPosition));
  EXPECT_EQ(flying->GetVoxelColor(flight.VoxelPosition), Rgba(1.0f, 0.0f, 0.0f, 1.0f)) << "in its colour in the world";
  EXPECT_EQ(b.body->voxelsRenderer->VoxelsCount(), 0) << "a flight does not end in the frame it started";
  // The slot is the free one nearest the piece, claimed at once.
  int slot = -1;
  for (int i = 0; i < 56; ++i)
    if (b.body->Data()->Voxels[size_t(i)].GridPosition == flight.VoxelPosition) slot = i;
  ASSERT_GE(slot, 0);
  // Claiming the slot at the start keeps it from being given to another piece while this one is in
  // the air.
  EXPECT_TRUE(b.body->VoxelsOccupationState()[size_t(slot)]);

  while (!b.body->MovingVoxels().empty()) engine.RunFrame();
  EXPECT_GT(host::GameTime(), flight.StartTime + flight.Duration);
  EXPECT_FALSE(flying->HasVoxel(flight.VoxelPosition));
  VoxelMesh* shell = b.body->voxelsRenderer.Get();
  // Flight mesh and shell use the same cells: the voxel leaves one and appears in the other under
  // the same key, now as an attached voxel.
  EXPECT_TRUE(shell->HasVoxel(flight.VoxelPosition));
  EXPECT_FALSE(shell->IsDetached(flight.VoxelPosition));
  ASSERT_EQ(b.body->ColorChangingVoxels().size(), 1u);
  EXPECT_EQ(b.body->ColorChangingVoxels()[0].InitialColor, Rgba(1.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(b.body->ColorChangingVoxels()[0].TargetColor, Rgba(0.0f, 0.0f, 1.0f, 1.0f));
  while (!b.body->ColorChangingVoxels().empty()) engine.RunFrame();
  engine.RunFrame();  // the last recolouring is applied by the mesh's jobs
  EXPECT_EQ(shell->GetVoxelColor(flight.VoxelPosition), Rgba(0.0f, 0.0f, 1.0f, 1.0f)) << "faded to the body's colour";
}

TEST_F(VoxelCharacterGatheringTest, ANewBodyScansOnItsSixthFrameThenEverySixth) {
  b.body->SearchMask = 0;  // the fixture's body looks away
  std::vector<VoxelCollider*> first = Pieces(0.125f, 1.0f);
  // Made after Pieces has run its frame, so the first RunFrame below is also this body's first.
  BodyParts late = MakeBody(engine, {MakeStage(0, 0)}, false, "Late");
  late.body->SearchMask = DetachedVoxelsMask;
  ASSERT_EQ(late.body->ScanFrequency, 6);
  int frames = 0;
  std::vector<int> scansThatAte;
  late.body->OnConsumeVoxel.Subscribe([&](float) { scansThatAte.push_back(frames); });
  auto step = [&] {
    // Counted before the frame runs, so the handler, called inside it, records the number of the
    // current frame.
    ++frames;
    engine.RunFrame();
  };
  while (frames < 6) step();
  EXPECT_EQ(scansThatAte, std::vector<int>{6});
  // This is frame 7. The new piece is loose from then on but is left lying until frame 12, the
  // second scan.
  ++frames;  // Pieces runs one frame
  std::vector<VoxelCollider*> second = Pieces(0.125f, 1.0f);
  while (frames < 12) step();
  EXPECT_EQ(scansThatAte, (std::vector<int>{6, 12}));
}

TEST_F(VoxelCharacterGatheringTest, APieceIsEatenByOneBodyOnly) {
  BodyParts other = MakeBody(engine, {MakeStage(0, 0)}, false, "Other");
  other.body->SearchMask = DetachedVoxelsMask;
  other.body->ScanFrequency = 1;
  int eatenByOther = 0;
  other.body->OnConsumeVoxel.Subscribe([&](float) { ++eatenByOther; });
  engine.RunFrame();
  std::vector<VoxelCollider*> loose = Pieces(0.125f, 1.0f);
  engine.RunFrame();
  // Both bodies stand at the same place and scan in the same frame. Which one wins is left open;
  // the sum shows that the piece was counted once.
  EXPECT_EQ(int(consumedSizes.size()) + eatenByOther, 1);
  EXPECT_EQ(b.body->Points + other.body->Points, 1);
}

/// Centre of the live quads of a mesh holding one voxel, in world space.
Vec3 DrawnCentre(VoxelMesh& mesh) {
  // A corner counts as live when its w is 1. The mean of a cube's corners is its centre, as long
  // as each side drawn is matched by its opposite.
  Vec3 sum(0.0f);
  int corners = 0;
  for (const SideData& quad : mesh.Quads())
    for (int c = 0; c < 4; ++c)
      if (quad.Corner(c).Position.w == 1.0f) {
        sum += Vec3(quad.Corner(c).Position);
        ++corners;
      }
  // With no live corner, the far-off point makes a distance check fail and avoids a division by
  // zero.
  return corners ? mesh.GetTransform().TransformPoint(sum / float(corners)) : Vec3(1e9f);
}

TEST_F(VoxelCharacterGatheringTest, FlightAndFadeOfNoDurationStillStartWhereTheyBegin) {
  b.body->ConsumeTimeRange = Vec2(0.0f, 0.0f);
  b.body->ColorChangeTimeRange = Vec2(0.0f, 0.0f);
  std::vector<VoxelCollider*> loose = Pieces(0.125f, 1.0f);
  Vec3 piece = loose[0]->GetTransform().Position();
  engine.RunFrame();
  ASSERT_EQ(b.body->MovingVoxels().size(), 1u);
  const Vec3i cell = b.body->MovingVoxels()[0].VoxelPosition;
  EXPECT_NEAR(glm::distance(DrawnCentre(*b.body->FlyingVoxelsRenderer()), piece), 0.0f, 1e-3f)
      << "in the frame it starts a flight is drawn where the piece was";
  engine.RunFrame();
  EXPECT_TRUE(b.body->MovingVoxels().empty()) << "and it arrives in the next one";
  ASSERT_EQ(b.body->ColorChangingVoxels().size(), 1u);
  VoxelMesh* shell = b.body->voxelsRenderer.Get();
  engine.RunFrame();  // the fade ends; the arrival's colour was applied by the jobs meanwhile
  EXPECT_TRUE(b.body->ColorChangingVoxels().empty());
  // After the start, the arrival and the end of the fade, this fourth frame lets the mesh apply
  // the last colour before it is read.
  engine.RunFrame();
  EXPECT_EQ(shell->GetVoxelColor(cell), Rgba(0.0f, 0.0f, 1.0f, 1.0f));
}

}  // namespace
}  // namespace crumble
