// The opponent's behaviour tasks on real bodies, a real level and a real navigation mesh.
#include "ai/opponent_tasks.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/level_navigation_map.h"
#include "ai/simple_navigation_point.h"
#include "character/body_test_fixture.h"
#include "flow/game_level.h"
#include "host/bt/behavior_tree_asset.h"
#include "host/clock.h"
#include "host/content_error.h"
#include "host/nav/nav_mesh_agent.h"
#include "host/nav/navigation.h"
#include "host/physics/box_collider.h"

namespace crumble {
namespace {

using host::bt::Status;

// Gives each test a new engine with a pool and a floor. Tasks are ticked by hand instead of
// through a tree, so ticks and frames are independent: several ticks without a frame between them
// see the same game time.
class OpponentTasks : public ::testing::Test {
 protected:
  void SetUp() override {
    host::EngineOptions options;
    options.contentRoot = CRUMBLE_CONTENT_DIR;
    engine = std::make_unique<host::Engine>(options);
    testing::MakePool(*engine);
    auto* ground = engine->CreateObject("Ground")->AddComponent<host::BoxCollider>();
    ground->SetSize(Vec3(20.0f, 1.0f, 20.0f));
    // The box is 1 thick, so a centre at -0.5 puts its top at y = 0, the height at which the tests
    // place bodies and points.
    ground->SetCenter(Vec3(0.0f, -0.5f, 0.0f));
  }
  testing::BodyParts Body(Vec3 at, int power = 0, const char* name = "Body") {
    // The single stage takes `power` for both of its arguments, so bodies made with the same
    // number are equal in size and a higher number makes the bigger one.
    testing::BodyParts b = testing::MakeBody(*engine, {testing::MakeStage(power, power)}, false, name);
    b.root->GetTransform().SetPosition(at);
    return b;
  }
  GameLevel* Level() { return engine->CreateObject("Level")->AddComponent<GameLevel>(); }
  /// A task on `owner`, awake.
  template <class T>
  std::unique_ptr<T> Task(host::SceneObject& owner) {
    // Setup gives the task its owner and has to come before OnAwake; only then may a test tick it.
    // Inputs are set by the test afterwards.
    auto task = std::make_unique<T>();
    task->Setup("task", 0, owner);
    task->OnAwake();
    return task;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->RunFrame();
  }

  std::unique_ptr<host::Engine> engine;
};

// Each node is parsed inside a minimal tree, and the error must name the file, the line and the
// offending value. Values appear in the message as parsed numbers, not as written: 1e9 is reported
// as 1000000000.
TEST(OpponentTaskValues, OutOfRangeValuesAreRefusedWhenTheTreeLoadsNamingFileAndLine) {
  struct Case {
    const char* node;
    const char* reason;
  };
  const Case cases[] = {
      {R"(<UpdateCharacterRadius NearRadiusFactor="-1"/>)", "NearRadiusFactor: -1 is out of range"},
      {R"(<UpdateCharacterRadius LongRadiusFactor="1e9"/>)", "LongRadiusFactor: 1000000000 is out of range"},
      {R"(<FindCharacterInRadius Factor="-0.5"/>)", "Factor: -0.5 is out of range"},
      {R"(<FindCharacterInRadius Radius="-1"/>)", "Radius: -1 is out of range"},
      {R"(<CanKillTarget TryToKillSimilarSizeEnemies="maybe"/>)", "is not a bool"},
      {R"(<IsAngry PeaceTimeRange="-1;5"/>)", "PeaceTimeRange: -1 is out of range"},
      {R"(<IsAngry PeaceTimeRange="1;1e7"/>)", "PeaceTimeRange: 10000000 is out of range"},
      {R"(<CollectVoxels Speed="2000"/>)", "Speed: 2000 is out of range (Speed must be 0..1000)"},
      {R"(<CollectVoxels ArriveDistance="-1"/>)", "ArriveDistance: -1 is out of range"},
      {R"(<CollectVoxels ExactDestinationFrequency="-5"/>)", "ExactDestinationFrequency: -5 is out of range"},
      {R"(<CollectVoxels minWanderDistance="-1"/>)", "minWanderDistance: -1 is out of range"},
      {R"(<CollectVoxels maxWanderDistance="1e5"/>)", "maxWanderDistance: 100000 is out of range"},
      {R"(<CollectVoxels wanderRate="-1"/>)", "wanderRate: -1 is out of range"},
      {R"(<CollectVoxels targetRetries="1001"/>)", "targetRetries: 1001 is out of range"},
      {R"(<CollectVoxels targetRetries="-1"/>)", "targetRetries: -1 is out of range"},
      {R"(<CollectVoxels maxTimeWithoutChangingDirection="-1"/>)",
       "maxTimeWithoutChangingDirection: -1 is out of range"},
      {R"(<Chase Speed="-1"/>)", "Speed: -1 is out of range"},
      {R"(<Chase ArriveDistance="-1"/>)", "ArriveDistance: -1 is out of range"},
      {R"(<Flee FleeDistance="-1"/>)", "FleeDistance: -1 is out of range"},
      {R"(<Flee LookAhead="0"/>)", "LookAhead: 0 is out of range (LookAhead must be > 0 and <= 10000)"},
      {R"(<Wait Seconds="-1"/>)", "Seconds: -1 is out of range"},
  };
  for (const Case& c : cases) {
    std::string xml = std::string("<root BTCPP_format=\"4\">\n<BehaviorTree ID=\"Opponent\">\n<Sequence>\n") + c.node +
                      "\n</Sequence>\n</BehaviorTree>\n</root>\n";
    try {
      host::bt::BehaviorTreeAsset::Parse(xml, "ai/opponent.xml");
      ADD_FAILURE() << "no error for " << c.node;
    } catch (const host::ContentError& e) {
      EXPECT_EQ(e.File(), "ai/opponent.xml");
      EXPECT_EQ(e.Place(), "line 4") << e.what();
      EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << e.what();
    }
  }
}

// A and B stand at distance 1 on opposite sides and C at 0.5, so C wins while it is active, and
// without it the two others tie.
TEST_F(OpponentTasks, FindCharacterInRadiusTakesTheNearestAndTheEarlierOnATie) {
  testing::BodyParts self = Body(Vec3(0.0f));
  testing::BodyParts a = Body(Vec3(1.0f, 0.0f, 0.0f), 0, "A");
  testing::BodyParts b = Body(Vec3(-1.0f, 0.0f, 0.0f), 0, "B");
  testing::BodyParts c = Body(Vec3(0.0f, 0.0f, 0.5f), 0, "C");
  Level();
  Frames(1);
  auto find = Task<FindCharacterInRadius>(*self.root);
  find->Radius.SetValue(0.0f);
  EXPECT_EQ(find->Tick(), Status::Failure) << "r = 0 finds nobody";
  EXPECT_FALSE(find->Result.Value());
  find->Radius.SetValue(2.0f);
  EXPECT_EQ(find->Tick(), Status::Success);
  EXPECT_EQ(find->Result.Value().Get(), c.root) << "the nearest";
  // C stays the nearest at 0.5, so finding A next shows that inactive characters are passed over.
  c.root->SetActive(false);
  EXPECT_EQ(find->Tick(), Status::Success);
  EXPECT_EQ(find->Result.Value().Get(), a.root) << "of two at the same distance, the earlier in the level's list";
  // C would be within 0.8, but it is still inactive, and A and B at distance 1 are too far.
  find->Factor = 0.4f;  // 0.8: nobody within reach; Result keeps its value
  EXPECT_EQ(find->Tick(), Status::Failure);
  EXPECT_EQ(find->Result.Value().Get(), a.root);
  (void)b;
}

TEST_F(OpponentTasks, AtEqualSizeOnlyTheSimilarSizeSettingKillsAndFearWins) {
  testing::BodyParts self = Body(Vec3(0.0f));
  testing::BodyParts same = Body(Vec3(1.0f, 0.0f, 0.0f), 0, "Same");
  testing::BodyParts big = Body(Vec3(2.0f, 0.0f, 0.0f), 1, "Big");
  Frames(1);
  auto kill = Task<CanKillTarget>(*self.root);
  auto fear = Task<FearDanger>(*self.root);
  // Both tasks always get the same target, so each pair of checks compares killing and fear for
  // one and the same opponent.
  auto aim = [&](host::SceneObject* target) {
    kill->Target.SetValue(host::Ref<host::SceneObject>(target));
    fear->Target.SetValue(host::Ref<host::SceneObject>(target));
  };
  aim(nullptr);
  EXPECT_EQ(kill->Tick(), Status::Failure);
  EXPECT_EQ(fear->Tick(), Status::Failure);
  aim(same.root);
  // An equal opponent is feared but not attacked by default; the setting below changes only the
  // answer about killing.
  EXPECT_EQ(kill->Tick(), Status::Failure);
  EXPECT_EQ(fear->Tick(), Status::Success);
  kill->TryToKillSimilarSizeEnemies = true;
  EXPECT_EQ(kill->Tick(), Status::Success);
  // The similar size setting is still on here, and it must not stretch to an opponent that is
  // bigger.
  aim(big.root);
  EXPECT_EQ(kill->Tick(), Status::Failure);
  EXPECT_EQ(fear->Tick(), Status::Success);
  big.root->SetActive(false);
  EXPECT_EQ(fear->Tick(), Status::Failure) << "an inactive target is no danger";
  // From the big one's side: it is not afraid and can kill.
  auto bigKill = Task<CanKillTarget>(*big.root);
  big.root->SetActive(true);
  bigKill->Target.SetValue(host::Ref<host::SceneObject>(self.root));
  // This second task keeps the default setting, so its success comes from the difference in size
  // alone, 1 against 0.
  EXPECT_EQ(bigKill->Tick(), Status::Success);
}

TEST_F(OpponentTasks, IsAngryWithNoPeaceFailsInTheFrameOfItsFirstStartOnly) {
  testing::BodyParts self = Body(Vec3(0.0f));
  Frames(1);
  auto angry = Task<IsAngry>(*self.root);
  // With both ends of the range at 0 there is no peace time whatever is drawn, which makes the
  // result predictable.
  angry->PeaceTimeRange.SetValue(Vec2(0.0f, 0.0f));
  EXPECT_EQ(angry->Tick(), Status::Failure);
  // A second tick in the same frame still fails, so the outcome depends on game time passing and
  // not on the number of ticks.
  EXPECT_EQ(angry->Tick(), Status::Failure) << "the game time has not advanced";
  Frames(1);
  EXPECT_EQ(angry->Tick(), Status::Success);
  Frames(1);
  EXPECT_EQ(angry->Tick(), Status::Success) << "once angry, angry";
}

TEST_F(OpponentTasks, WaitForStartRunsUntilTheStartTimeAndSucceedsAtIt) {
  testing::BodyParts self = Body(Vec3(0.0f));
  GameLevel* level = Level();
  Frames(1);
  auto wait = Task<WaitForStart>(*self.root);
  level->SetStartTime(host::GameTime() + 0.05f);
  EXPECT_EQ(wait->Tick(), Status::Running);
  // The start time is set to exactly now, so this checks that equality already counts as started.
  level->SetStartTime(host::GameTime());
  EXPECT_EQ(wait->Tick(), Status::Success);
}

TEST_F(OpponentTasks, RadiusAndDeathFollowTheBody) {
  testing::BodyParts self = Body(Vec3(0.0f), 1);
  Frames(1);
  auto radius = Task<UpdateCharacterRadius>(*self.root);
  // For this body the radius is 0.5, and the default factors then give 0.5 × 3 = 1.5 for the near
  // radius and 0.5 × 6 = 3.0 for the long one.
  EXPECT_EQ(radius->Tick(), Status::Success);
  EXPECT_FLOAT_EQ(radius->Radius.Value(), 0.5f);
  EXPECT_FLOAT_EQ(radius->NearRadius.Value(), 1.5f);
  EXPECT_FLOAT_EQ(radius->LongRadius.Value(), 3.0f);
  auto die = Task<Die>(*self.root);
  EXPECT_EQ(die->Tick(), Status::Failure);
  self.body->DestroyCharacter(0.1f);
  // No frame runs after DestroyCharacter, so the task has to notice the death at once.
  EXPECT_EQ(die->Tick(), Status::Success);
}

// CollectVoxels walks an agent on a 20 × 20 floor.
class CollectVoxelsTest : public OpponentTasks {
 protected:
  // The order matters: the hook needs the engine but must run before any frame, the map has to
  // exist before a test adds points to it, and the mesh is completed before the frame after which
  // the agent is expected to stand on it.
  void SetUp() override {
    OpponentTasks::SetUp();
    BeforeTheFirstFrame();
    map = engine->CreateObject("Map")->AddComponent<LevelNavigationMap>();
    self = Body(Vec3(0.0f));
    agent = self.root->AddComponent<host::NavMeshAgent>();
    agent->Speed = 2.0f;
    host::Navigation::Of(*engine).Complete();  // the whole floor at once, as after a level's countdown
    Frames(1);
    // A fatal failure in SetUp skips the test body, so no test goes on with an agent that cannot
    // walk.
    ASSERT_TRUE(agent->IsOnNavMesh());
    collect = Task<CollectVoxels>(*self.root);
    collect->Speed.SetValue(2.0f);
    // The floor reaches 10 from its centre, so distances of 2 to 3 keep wander targets on it. The
    // defaults of 20 would lead off the edge.
    collect->minWanderDistance.SetValue(2.0f);
    collect->maxWanderDistance.SetValue(3.0f);
  }
  // Lets a derived fixture change the engine once it exists and before its first frame.
  virtual void BeforeTheFirstFrame() {}
  SimpleNavigationPoint* Point(Vec3 at) {
    host::SceneObject* o = engine->CreateObject("Point");
    o->GetTransform().SetPosition(at);
    return o->AddComponent<SimpleNavigationPoint>();
  }
  bool HeadsFor(Vec3 at) const { return agent->HasDestination() && glm::distance(agent->Destination(), at) < 0.1f; }
  /// Ticks once per frame until the run ends; the statuses, the last one first.
  Status RunToTheEnd(int maxFrames, int* frames = nullptr) {
    // Starting from Running lets the loop begin. If the status is still Running after maxFrames,
    // that is what comes back, so a caller expecting Success also catches a run that never ends.
    Status s = Status::Running;
    int n = 0;
    for (; n < maxFrames && s == Status::Running; ++n) {
      Frames(1);
      s = collect->Tick();
    }
    if (frames) *frames = n;
    return s;
  }

  LevelNavigationMap* map = nullptr;
  testing::BodyParts self;
  host::NavMeshAgent* agent = nullptr;
  // Belongs to the derived fixture, so it is destroyed before the engine in the base, which holds
  // the body and agent it works on.
  std::unique_ptr<CollectVoxels> collect;
};

TEST_F(CollectVoxelsTest, WithOnePointGoesThereThenWandersForFifteenSecondsThenGoesThereAgain) {
  Vec3 point(3.0f, 0.0f, 0.0f);
  Point(point);
  EXPECT_EQ(collect->Tick(), Status::Running);
  EXPECT_TRUE(HeadsFor(point)) << "the first destination is the point";
  EXPECT_EQ(collect->Tick(), Status::Running) << "never a success on the tick that set the destination";
  // No frame has run since the first tick, so this is exactly the time at which the point became
  // the destination.
  float firstPointTime = host::GameTime();
  EXPECT_EQ(RunToTheEnd(600), Status::Success);
  // The point is 3 away and the agent moves at 2, so about 1.5 seconds of walking leave plenty of
  // room below 5.
  EXPECT_LT(host::GameTime() - firstPointTime, 5.0f) << "it arrived before the time limit";
  EXPECT_LT(glm::distance(self.root->GetTransform().Position(), point), 0.5f);
  // Every new destination until the point comes back: wander points for the next 15 seconds.
  bool pointAgain = false;
  // Starts as the point itself, so the destination still standing from the first run is not
  // mistaken for a return to it.
  Vec3 previous = agent->Destination();
  while (host::GameTime() < firstPointTime + 20.0f && !pointAgain) {
    Frames(1);
    // The status is ignored on purpose: a finished run is simply followed by the next one, which
    // picks a new destination.
    collect->Tick();
    if (agent->Destination() != previous) {
      previous = agent->Destination();
      pointAgain = HeadsFor(point);
      if (pointAgain) {
        EXPECT_GT(host::GameTime(), firstPointTime + 15.0f);
      }
    }
  }
  EXPECT_TRUE(pointAgain);
}

// Game time stands at 0 (time scale 0): a point destination set then still counts as set.
class CollectVoxelsAtTimeZero : public CollectVoxelsTest {
 protected:
  // Set before the first frame, so the frames that SetUp runs leave the clock at 0.
  void BeforeTheFirstFrame() override { engine->GetClock().SetTimeScale(0.0f); }
};

TEST_F(CollectVoxelsAtTimeZero, APointDestinationSetAtTimeZeroIsNotTakenForNever) {
  Vec3 point(3.0f, 0.0f, 0.0f);
  Point(point);
  ASSERT_EQ(host::GameTime(), 0.0f);
  EXPECT_EQ(collect->Tick(), Status::Running);
  EXPECT_TRUE(HeadsFor(point));
  collect->Halt();  // the next run starts afresh: a wander point, the point only after 15 s
  // Only one tick follows, and a single try may land off the mesh, so more tries make it very
  // likely that a destination is found.
  collect->targetRetries.SetValue(20);
  EXPECT_EQ(collect->Tick(), Status::Running);
  EXPECT_TRUE(agent->HasDestination());
  EXPECT_FALSE(HeadsFor(point)) << "the point again at once, as if it had never been visited";
}

TEST_F(CollectVoxelsTest, DrawsEveryPointTheLastOneToo) {
  Vec3 first(3.0f, 0.0f, 0.0f), last(-3.0f, 0.0f, 0.0f);
  Point(first);
  Point(last);
  collect->ExactDestinationFrequency = 0.0f;  // a point at every target
  bool sawLast = false;
  // The draw is random, hence the many rounds: if both points are equally likely, missing one 40
  // times in a row has a chance of 1 in 2^40.
  for (int i = 0; i < 40 && !sawLast; ++i) {
    collect->Tick();
    sawLast = HeadsFor(last);
    // Without the halt the next tick would carry on with the current walk instead of drawing
    // again.
    collect->Halt();
    Frames(1);
  }
  EXPECT_TRUE(sawLast);
}

TEST_F(CollectVoxelsTest, WithoutPointsWandersAndWithoutRetriesNeverFindsADestination) {
  for (int i = 0; i < 100 && !agent->HasDestination(); ++i) {
    EXPECT_EQ(collect->Tick(), Status::Running);
    Frames(1);
  }
  ASSERT_TRUE(agent->HasDestination()) << "a wander attempt whose point is off the mesh is tried again next tick";
  // The frame after the successful tick may already have moved the agent, so the bounds are wider
  // than the 2 to 3 that was set.
  float away = glm::distance(agent->Destination(), self.root->GetTransform().Position());
  EXPECT_GT(away, 1.0f);
  EXPECT_LT(away, 3.5f);

  collect->Halt();
  // Clears the path left from the first half, so that a destination seen at the end could only
  // come from the ticks below.
  agent->ResetPath();
  collect->targetRetries.SetValue(0);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(collect->Tick(), Status::Running);
    Frames(1);
  }
  EXPECT_FALSE(agent->HasDestination());
}

TEST_F(CollectVoxelsTest, GivesUpADestinationAfterTheTimeLimit) {
  // Equal ends fix the distance at 8. At speed 0.5 that walk takes about 16 seconds, so a success
  // after half a second can only be the time limit and not an arrival.
  collect->minWanderDistance.SetValue(8.0f);
  collect->maxWanderDistance.SetValue(8.0f);
  collect->maxTimeWithoutChangingDirection.SetValue(0.5f);
  agent->Speed = 0.5f;
  collect->Speed.SetValue(0.5f);
  // Retry until a wander target is found, then time the run.
  float set = 0.0f;
  for (int i = 0; i < 100; ++i) {
    collect->Tick();
    // Read after the tick and before the next frame, so when the loop breaks it holds the time at
    // which the destination was set.
    set = host::GameTime();
    if (agent->HasDestination()) break;
    Frames(1);
  }
  ASSERT_TRUE(agent->HasDestination());
  EXPECT_EQ(RunToTheEnd(600), Status::Success);
  EXPECT_GT(host::GameTime(), set + 0.5f);
  // The margin of 0.1 seconds is there because the limit is noticed only at a tick, and those come
  // once per frame.
  EXPECT_LT(host::GameTime(), set + 0.6f);
}

// The fixture has already set the wander distances to 2 and 3, so the 20s expected below show that
// these were restored as well.
TEST_F(CollectVoxelsTest, ResetRestoresTheWanderDefaults) {
  collect->targetRetries.SetValue(7);
  collect->wanderRate.SetValue(0.0f);
  collect->OnReset();
  EXPECT_EQ(collect->targetRetries.Value(), 1);
  EXPECT_FLOAT_EQ(collect->wanderRate.Value(), 2.0f);
  EXPECT_FLOAT_EQ(collect->minWanderDistance.Value(), 20.0f);
  EXPECT_FLOAT_EQ(collect->maxWanderDistance.Value(), 20.0f);
}

}  // namespace
}  // namespace crumble
