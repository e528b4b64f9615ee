/*
 * Keeps no copy of the money; both methods go straight to the current engine's preferences.
 */
#include "flow/profile.h"

#include "host/engine.h"

namespace crumble {

int Profile::Money() const { return host::Engine::Current().GetPreferences().GetInt(MoneyKey, 0); }

void Profile::SetMoney(int value) {
  host::Engine::Current().GetPreferences().SetInt(MoneyKey, value);
  // Raised after storing, so a listener that calls Money reads the new value; setting an equal
  // value raises it too.
  OnMoneyChanged.Raise();
}

}  // namespace crumble
