// The player's money, kept in the preference "MONEY".
// Main thread only: the money lives in the current engine's preferences.
#pragma once

#include "host/event.h"

namespace crumble {

class Profile {
 public:
  static constexpr const char* MoneyKey = "MONEY";

  /// The stored money; 0 when it was never set.
  int Money() const;
  /// Stores the value, then raises OnMoneyChanged.
  void SetMoney(int value);

  host::Event<> OnMoneyChanged;
};

}  // namespace crumble
