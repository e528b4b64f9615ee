/*
 * Plays short matches on a bare engine and checks how the level referees them: who takes part, in
 * what order they die, and when a win or a loss is announced. MakeLevel builds the level and the
 * bodies, subscribes the recorders and runs one frame, so the level has gathered its participants
 * before anyone is killed. Deaths then reach the level from the controllers, and the tests compare
 * the recorded finishes and deaths with the level's own state and death order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "character/voxel_character.h"
#include "control/character_controller_ai.h"
#include "control/character_controller_player.h"
#include "flow/game_level.h"
#include "flow/player_data.h"
#include "flow/run_report.h"
#include "host/engine.h"
#include "host/player_names.h"
#include "support/temp_folder.h"

namespace crumble {
namespace {

// A level with one player and some opponents; bodies have no stages (nothing to draw or gather),
// which is all the referee looks at.
class GameLevelTest : public ::testing::Test {
 protected:
  CharacterController* AddParticipant(bool player, const std::string& name) {
    host::SceneObject* o = engine.CreateObject(name);
    // Both branches of the conditional need a common type; casting the first to the base pointer
    // lets the second convert to it.
    CharacterController* c = player ? static_cast<CharacterController*>(o->AddComponent<CharacterControllerPlayer>())
                                    : o->AddComponent<CharacterControllerAi>();
    if (player)
      o->AddComponent<PlayerDataLive>();
    else
      o->AddComponent<PlayerDataAi>();
    // The controller's reference to its body is filled by hand, as no scene file does it here.
    c->VoxelCharacter.Reset(o->AddComponent<VoxelCharacter>());
    return c;
  }

  // The player is added before the opponents, so it is the first of Characters() and of the
  // report's participants. The recorders subscribe before the first frame, so no announcement is
  // missed.
  void MakeLevel(int opponents) {
    level = engine.CreateObject("Level")->AddComponent<GameLevel>();
    player = AddParticipant(true, "Player");
    for (int i = 0; i < opponents; ++i)
      this->opponents.push_back(AddParticipant(false, "Opponent " + std::to_string(i)));
    level->OnLevelFinished.Subscribe([this](bool won) { finishes.push_back(won); });
    level->OnCharacterDeath.Subscribe([this](CharacterController* c) { deaths.push_back(c); });
    engine.RunFrame();
  }

  /// Kills a participant and runs the frames its break-up takes.
  void KillAndWait(CharacterController* c) {
    c->Kill(0.125f);
    // The death is announced only when the break-up ends, some frames after Kill, so the death
    // order and the verdict can be checked only after these frames.
    for (int i = 0; i < 4; ++i) engine.RunFrame();
  }

  host::Engine engine;
  GameLevel* level = nullptr;
  CharacterController* player = nullptr;
  std::vector<CharacterController*> opponents;
  // One entry for each announcement, true for a win, so that repeated verdicts show up too.
  std::vector<bool> finishes;
  std::vector<CharacterController*> deaths;
};

TEST_F(GameLevelTest, GathersParticipantsAndFixesTheStart) {
  // Frames run before the level exists, so the clock is no longer at its beginning and the start
  // time has to be counted from the level's own first frame.
  for (int i = 0; i < 3; ++i) engine.RunFrame();
  MakeLevel(2);  // its first frame runs here
  ASSERT_EQ(level->Characters().size(), 3u);
  EXPECT_EQ(level->Characters()[0].Get(), player);
  EXPECT_EQ(level->Characters()[2].Get(), opponents[1]);
  EXPECT_TRUE(level->DeathOrder().empty());
  EXPECT_FLOAT_EQ(level->StartTime(), host::GameTime() + 3.5f);
  EXPECT_EQ(level->CurrentState(), GameLevelState::NOT_STARTED);
  while (host::GameTime() < level->StartTime()) engine.RunFrame();
  // The loop stops as soon as the clock reaches the start time; one more frame makes sure the
  // level has updated with that time.
  engine.RunFrame();
  EXPECT_EQ(level->CurrentState(), GameLevelState::PLAYING);
}

TEST_F(GameLevelTest, PlayerDeathLosesAtOnceAndLaterDeathsRepeatTheVerdict) {
  // Four bodies: the player's death announces a loss with three left, the next death leaves two
  // and announces nothing, and the last two deaths leave one and none and announce a loss each,
  // three in all.
  MakeLevel(3);
  KillAndWait(player);
  EXPECT_EQ(finishes, std::vector<bool>{false});
  EXPECT_EQ(level->CurrentState(), GameLevelState::FAILED);
  EXPECT_FALSE(player->GameObject().ActiveSelf()) << "a dead participant is deactivated";
  KillAndWait(opponents[0]);
  EXPECT_EQ(finishes.size(), 1u) << "two opponents are still alive";
  KillAndWait(opponents[1]);
  EXPECT_EQ(finishes, (std::vector<bool>{false, false})) << "one body left alive: finished again, lost";
  KillAndWait(opponents[2]);
  EXPECT_EQ(finishes, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(level->CurrentState(), GameLevelState::FAILED) << "the first outcome stays";
  std::vector<CharacterController*> order;
  for (const auto& c : level->DeathOrder()) order.push_back(c.Get());
  EXPECT_EQ(order, (std::vector<CharacterController*>{player, opponents[0], opponents[1], opponents[2]}));
}

TEST_F(GameLevelTest, LastOpponentDownWinsForALivingPlayer) {
  MakeLevel(2);
  KillAndWait(opponents[1]);
  EXPECT_TRUE(finishes.empty()) << "the player and one opponent are alive";
  KillAndWait(opponents[0]);
  EXPECT_EQ(finishes, std::vector<bool>{true});
  EXPECT_EQ(level->CurrentState(), GameLevelState::WON);
}

TEST_F(GameLevelTest, RepeatedDeathNotificationIsRecordedOnce) {
  MakeLevel(1);
  // Die is called directly, so no frames are needed. The second call announces the death and the
  // finish again, but the death order keeps a single entry; the player lives both times, so both
  // verdicts are wins.
  opponents[0]->Kill(0.125f);
  opponents[0]->Die();
  opponents[0]->Die();
  EXPECT_EQ(level->DeathOrder().size(), 1u);
  EXPECT_EQ(deaths.size(), 2u);
  EXPECT_EQ(finishes, (std::vector<bool>{true, true}));
}

TEST_F(GameLevelTest, DeathIsRecordedWithoutFinishListeners) {
  // Built by hand, because MakeLevel would subscribe to OnLevelFinished and this case needs that
  // event without a listener.
  level = engine.CreateObject("Level")->AddComponent<GameLevel>();
  player = AddParticipant(true, "Player");
  CharacterController* opponent = AddParticipant(false, "Opponent");
  int deathsSeen = 0;
  level->OnCharacterDeath.Subscribe([&](CharacterController*) { ++deathsSeen; });
  engine.RunFrame();
  KillAndWait(opponent);
  EXPECT_EQ(deathsSeen, 1);
  ASSERT_EQ(level->DeathOrder().size(), 1u);
  EXPECT_EQ(level->DeathOrder()[0].Get(), opponent);
  EXPECT_EQ(level->CurrentState(), GameLevelState::WON);
}

TEST_F(GameLevelTest, ALevelWithoutAPlayerRecordsDeathsButAnnouncesNoOutcome) {
  level = engine.CreateObject("Level")->AddComponent<GameLevel>();
  opponents = {AddParticipant(false, "A"), AddParticipant(false, "B")};
  level->OnLevelFinished.Subscribe([this](bool won) { finishes.push_back(won); });
  engine.RunFrame();
  // One body left of two would finish a level that has a player; here the state does not even
  // change.
  KillAndWait(opponents[0]);
  EXPECT_EQ(level->DeathOrder().size(), 1u);
  EXPECT_TRUE(finishes.empty());
  EXPECT_EQ(level->CurrentState(), GameLevelState::NOT_STARTED);
}

TEST_F(GameLevelTest, DieAnnouncesBeforeDeactivatingAndKillIsIgnoredTheSecondTime) {
  MakeLevel(1);
  bool activeWhenAnnounced = false;
  // The flag starts as false, so the test also fails if the listener is never called.
  opponents[0]->OnDeath.Subscribe([&](CharacterController* c) { activeWhenAnnounced = c->GameObject().ActiveSelf(); });
  opponents[0]->Kill(0.125f);
  engine.RunFrame();
  opponents[0]->Kill(0.5f);  // already breaking up: no second break-up, no second death
  for (int i = 0; i < 6; ++i) engine.RunFrame();
  EXPECT_TRUE(activeWhenAnnounced);
  EXPECT_EQ(deaths.size(), 1u);
}

TEST_F(GameLevelTest, PlayerDataNamesTheParticipants) {
  // With forty opponents a name drawn twice is more likely to show. They must all differ and all
  // come from the list, so the list needs at least forty names.
  MakeLevel(40);
  EXPECT_EQ(player->GameObject().GetComponent<PlayerData>()->PlayerName, "YOU");
  auto names = host::PlayerNames();
  for (CharacterController* c : opponents) {
    const PlayerData* data = c->GameObject().GetComponent<PlayerData>();
    EXPECT_EQ(data->PlayerCharacter.Get(), c);
    EXPECT_NE(std::find(names.begin(), names.end(), data->PlayerName), names.end()) << data->PlayerName;
    for (CharacterController* other : opponents) {
      if (other == c) continue;
      EXPECT_NE(other->GameObject().GetComponent<PlayerData>()->PlayerName, data->PlayerName);
    }
  }
}

TEST_F(GameLevelTest, RunReportListsParticipantsAndTheLevel) {
  MakeLevel(1);
  player->Voxel()->Points = 12;
  player->Voxel()->Kills = 1;
  KillAndWait(opponents[0]);
  testing::TempFolder folder;
  WriteRunReport(engine, folder.Path() / "r.json");
  auto report = nlohmann::json::parse(folder.Read("r.json"));
  EXPECT_EQ(report["frames"], engine.GetClock().FrameCount());
  EXPECT_EQ(report["level"]["state"], "WON");
  ASSERT_EQ(report["participants"].size(), 2u);
  EXPECT_EQ(report["participants"][0]["name"], "YOU");
  EXPECT_EQ(report["participants"][0]["kind"], "player");
  EXPECT_EQ(report["participants"][0]["points"], 12);
  EXPECT_EQ(report["participants"][0]["kills"], 1);
  EXPECT_EQ(report["participants"][0]["destroyed"], false);
  EXPECT_EQ(report["participants"][1]["kind"], "opponent");
  EXPECT_EQ(report["participants"][1]["destroyed"], true);
  // The death order is written as names, and the opponent's name is drawn from a list, so it is
  // compared with the name in its own entry.
  EXPECT_EQ(report["level"]["deathOrder"][0], report["participants"][1]["name"]);
}

}  // namespace
}  // namespace crumble
