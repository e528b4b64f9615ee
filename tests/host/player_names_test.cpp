// The names the game draws for the opponents: every one of them can come up.
#include "host/player_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/engine.h"

namespace crumble {
namespace {

TEST(PlayerNamesTest, EveryNameCanBeDrawnTheLastOneIncluded) {
  host::Engine engine;
  auto names = host::PlayerNames();
  std::vector<bool> seen(names.size(), false);
  for (int i = 0; i < 20000; ++i) {
    std::string name = host::RandomPlayerName();
    auto it = std::find(names.begin(), names.end(), name);
    ASSERT_NE(it, names.end());
    // The iterator's distance from the start is the name's slot. Find stops at the first match, so
    // a name listed twice would leave its later slot unseen and fail the count below.
    seen[size_t(it - names.begin())] = true;
  }
  // Checked apart from the count because a draw whose upper bound is one too low loses exactly
  // this entry.
  EXPECT_TRUE(seen.back());
  EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
}

TEST(PlayerNamesTest, TakenNamesAreSkippedUntilEveryNameIsTaken) {
  host::Engine engine;
  auto names = host::PlayerNames();
  std::vector<std::string> taken(names.begin(), names.end());
  std::string last = taken.back();
  taken.pop_back();
  // With one name left free the result is forced, whatever the generator draws.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(host::RandomPlayerName(taken), last);
  taken.push_back(last);
  std::string any = host::RandomPlayerName(taken);
  EXPECT_NE(std::find(names.begin(), names.end(), any), names.end()) << "all taken: still a name";
}

TEST(PlayerNamesTest, SkippingTakenNamesDrawsOnceLikeAnyOtherDraw) {
  host::Engine engine;
  host::Rng().Seed(7);
  host::RandomPlayerName(std::vector<std::string>{"Luna", "Pixel"});
  // This number shows how far the stream has moved. Drawing again after hitting a taken name would
  // use up extra numbers, and the value here would then differ from the one after a plain draw
  // from the same seed.
  int afterSkipping = host::Rng().Index(1000);
  host::Rng().Seed(7);
  host::RandomPlayerName();
  EXPECT_EQ(host::Rng().Index(1000), afterSkipping) << "a seeded run stays the same length of stream";
}

}  // namespace
}  // namespace crumble
