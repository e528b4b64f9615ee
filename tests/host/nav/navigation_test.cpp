// The engine's navigation: laid out on first need from the ground's fixed boxes and built over the
// next frames (an agent's own tile first), agents put on the mesh when they join (or left where
// they stand when no mesh point is near), and moved by the crowd.
#include "host/nav/navigation.h"

#include <gtest/gtest.h>

#include "host/engine.h"
#include "host/nav/nav_mesh_agent.h"
#include "host/nav/nav_mesh_surface.h"
#include "host/physics/box_collider.h"
#include "host/physics/rigid_body.h"
#include "host/transform.h"

namespace crumble::host {
namespace {

// A shared floor of one fixed box. With height 1 and centre y at -0.5 its top lies at y = 0 and
// spans -4 to 4 in x and z, which the heights and corner positions in the tests rely on.
struct NavRun {
  Engine engine;
  NavRun() {
    auto* ground = engine.CreateObject("Ground")->AddComponent<BoxCollider>();
    ground->SetSize(Vec3(8.0f, 1.0f, 8.0f));
    ground->SetCenter(Vec3(0.0f, -0.5f, 0.0f));
  }
  // The position is set before the component is added, so the agent is already standing at the
  // given point when it first exists.
  NavMeshAgent* Agent(Vec3 at, const char* name = "Agent") {
    SceneObject* o = engine.CreateObject(name);
    o->GetTransform().SetPosition(at);
    return o->AddComponent<NavMeshAgent>();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame();
  }
};

TEST(Navigation, AnAgentSlightlyOffTheMeshIsPutOnItAndOneFarOffStaysWhereItIs) {
  NavRun run;
  NavMeshAgent* near = run.Agent(Vec3(1.0f, 0.3f, 1.0f), "Near");
  NavMeshAgent* far = run.Agent(Vec3(1.0f, 3.0f, 1.0f), "Far");
  // Finishing every tile here leaves only the distance to the mesh to decide who joins; otherwise
  // an agent could be off it merely because its tile was still waiting.
  Navigation::Of(run.engine).Complete();
  run.Frames(2);
  EXPECT_TRUE(near->IsOnNavMesh());
  EXPECT_NEAR(near->GetTransform().Position().y, 0.0f, 0.06f);
  EXPECT_FALSE(far->IsOnNavMesh());
  EXPECT_FLOAT_EQ(far->GetTransform().Position().y, 3.0f);
  EXPECT_FALSE(far->SetDestination(Vec3(0.0f))) << "an agent off the mesh takes no destination";
  far->GetTransform().SetPosition(Vec3(-1.0f, 0.1f, -1.0f));
  run.Frames(1);
  EXPECT_TRUE(far->IsOnNavMesh()) << "it joins once it stands near the mesh";
}

// The floor is 8 / 0.8 = 10 tiles a side. The agent at 3.7 falls in column and row floor((3.7 + 4)
// / 0.8) = 9, the last of 0 to 9, so in plain row order its tile would come hundredth. Joining by
// the second frame therefore shows that its tile was moved forward.
TEST(Navigation, TheFirstBuildIsSpreadOverFramesAndAnAgentWaitsOnlyForItsOwnTile) {
  NavRun run;
  auto* surface = run.engine.CreateObject("Navigation")->AddComponent<NavMeshSurface>();
  surface->Size = Vec3(8.0f, 2.0f, 8.0f);
  surface->Build.TileSize = 16;  // 0.8 m: 100 tiles, several a frame
  // In the last tile of the build's order (rows from the low corner).
  NavMeshAgent* agent = run.Agent(Vec3(3.7f, 0.0f, 3.7f));
  Navigation& nav = Navigation::Of(run.engine);
  run.Frames(1);
  // Built means laid out here: it already holds while most tiles are pending, whereas IsComplete
  // waits for them all.
  ASSERT_TRUE(nav.IsBuilt());
  const NavTiledMesh& mesh = nav.Mesh();
  ASSERT_EQ(mesh.TileCount(), 100);
  EXPECT_GT(mesh.PendingTiles(), 50) << "one frame builds a few tiles only";
  EXPECT_FALSE(agent->IsOnNavMesh());
  EXPECT_FLOAT_EQ(agent->GetTransform().Position().x, 3.7f) << "it waits where it stands";

  // Starts at 1 for the frame already run. The increment comes after the body, so `frames == 1`
  // inside it means the second frame, and on leaving the loop the count equals all frames run, as
  // FirstBuildFrames must.
  int frames = 1;
  for (; !nav.IsComplete() && frames < 1000; ++frames) {
    run.Frames(1);
    EXPECT_LE(mesh.LastRebuildWork(), Navigation::FirstBuildBudget);
    if (frames == 1) {
      EXPECT_TRUE(agent->IsOnNavMesh()) << "its tile came next";
      EXPECT_GT(mesh.PendingTiles(), 50);
    }
  }
  EXPECT_TRUE(nav.IsComplete());
  EXPECT_GT(frames, 5);
  EXPECT_EQ(nav.FirstBuildFrames(), frames);
  EXPECT_GT(nav.FirstBuildMilliseconds(), 0.0);
  ASSERT_TRUE(agent->SetDestination(Vec3(-3.7f, 0.0f, -3.7f))) << "the far corner is there now";

  // Later changes are rebuilt within the smaller budget.
  nav.MarkDirty({Vec3(-4.0f, -1.0f, -4.0f), Vec3(4.0f, 1.0f, 4.0f)});
  // The whole floor is dirty, more than one frame's budget covers, so tiles must remain. The first
  // build's frame count stays as it was.
  run.Frames(1);
  EXPECT_LE(mesh.LastRebuildWork(), Navigation::RebuildBudget);
  EXPECT_GT(mesh.PendingTiles(), 0);
  EXPECT_EQ(nav.FirstBuildFrames(), frames);
}

TEST(Navigation, AnAgentWalksToItsDestinationAndArrives) {
  NavRun run;
  NavMeshAgent* agent = run.Agent(Vec3(-2.0f, 0.0f, 0.0f));
  agent->Speed = 2.0f;
  Navigation::Of(run.engine).Complete();
  run.Frames(1);
  ASSERT_TRUE(agent->SetDestination(Vec3(2.0f, 0.0f, 1.0f)));
  // Asked before any frame has moved the agent, so arrival can't be reported just because a path
  // was only now requested.
  EXPECT_FALSE(agent->HasArrived(0.1f));
  for (int i = 0; i < 300 && !agent->HasArrived(0.1f); ++i) run.Frames(1);
  EXPECT_TRUE(agent->HasArrived(0.1f));
  EXPECT_LT(glm::distance(agent->GetTransform().Position(), Vec3(2.0f, 0.0f, 1.0f)), 0.15f);
  agent->IsStopped = true;
  ASSERT_TRUE(agent->SetDestination(Vec3(-2.0f, 0.0f, 0.0f)));
  EXPECT_FALSE(agent->IsStopped) << "a new destination lets the agent go";
  // Stopped again with a destination about 4 m away, so staying put is due to the flag and not to
  // having nowhere to go.
  agent->IsStopped = true;
  Vec3 at = agent->GetTransform().Position();
  run.Frames(60);
  EXPECT_LT(glm::distance(agent->GetTransform().Position(), at), 0.3f) << "a stopped agent stays (after slowing down)";
  EXPECT_FALSE(agent->SetDestination(Vec3(50.0f, 0.0f, 0.0f))) << "no mesh near the target";
}

// The crate's top is at 2.0 + 0.1 = 2.1, inside the surface's height of -3 to 3, so only its rigid
// body keeps it off the mesh. In x and z the surface reaches 2: 1.5 is inside, while 3.5 is still
// over the ground but beyond the box by more than the 0.3 reach.
TEST(Navigation, ThingsThatMoveAreNoGroundAndTheSurfaceBoundsTheMesh) {
  NavRun run;
  SceneObject* crate = run.engine.CreateObject("Crate");
  crate->GetTransform().SetPosition(Vec3(0.0f, 2.0f, 0.0f));
  crate->AddComponent<BoxCollider>()->SetSize(Vec3(2.0f, 0.2f, 2.0f));
  crate->AddComponent<RigidBody>();
  auto* surface = run.engine.CreateObject("Navigation")->AddComponent<NavMeshSurface>();
  surface->Size = Vec3(4.0f, 6.0f, 4.0f);
  Navigation& nav = Navigation::Of(run.engine);
  nav.Complete();
  Vec3 found;
  EXPECT_FALSE(nav.SamplePosition(Vec3(0.0f, 2.1f, 0.0f), 0.3f, found)) << "a body's top is not walkable";
  EXPECT_TRUE(nav.SamplePosition(Vec3(1.5f, 0.0f, 1.5f), 0.3f, found));
  EXPECT_FALSE(nav.SamplePosition(Vec3(3.5f, 0.0f, 3.5f), 0.3f, found)) << "outside the surface's box";
}

}  // namespace
}  // namespace crumble::host
