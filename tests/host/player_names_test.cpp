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
    seen[size_t(it - names.begin())] = true;
  }
  EXPECT_TRUE(seen.back());
  EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
}

}  // namespace
}  // namespace crumble
