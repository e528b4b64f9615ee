// The player's profile: money kept in the preferences and announced to listeners.
#include "flow/profile.h"

#include <gtest/gtest.h>

#include "host/engine.h"

namespace crumble {
namespace {

TEST(ProfileTest, MoneyIsStoredAndAnnouncedOnlyToListeners) {
  host::Engine engine;
  Profile profile;
  EXPECT_EQ(profile.Money(), 0);
  profile.SetMoney(5);  // nobody listens: stored, no event
  EXPECT_EQ(profile.Money(), 5);
  int changes = 0;
  profile.OnMoneyChanged.Subscribe([&] { ++changes; });
  profile.SetMoney(9);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(engine.GetPreferences().GetInt("MONEY"), 9);
}

}  // namespace
}  // namespace crumble
