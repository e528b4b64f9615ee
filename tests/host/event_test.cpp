/*
 * Checks the order in which handlers run, their removal in the middle of a raise, and the end of a
 * subscription tied to a component's lifetime.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/engine.h"
#include "host/event.h"

namespace crumble::host {
namespace {

TEST(EventTest, HandlersRunInSubscriptionOrderAndMayUnsubscribeWhileRaised) {
  Event<int> e;
  std::vector<int> seen;
  SubscriptionId second = 0;
  // Captured by reference because `second` gets its id only after this handler is subscribed;
  // Raise(2) unsubscribes the same id again.
  e.Subscribe([&](int v) {
    seen.push_back(v);
    e.Unsubscribe(second);  // removes the next handler before it is called
  });
  second = e.Subscribe([&](int v) { seen.push_back(v * 10); });
  e.Subscribe([&](int v) { seen.push_back(v * 100); });
  e.Raise(1);
  e.Raise(2);
  EXPECT_EQ(seen, (std::vector<int>{1, 100, 2, 200}));
}

TEST(EventTest, NoSubscriptionCanCallADestroyedListener) {
  Engine engine;
  struct Listener : Component {
    int calls = 0;
  };
  Event<> e;
  SceneObject* o = engine.CreateObject("listener");
  auto* listener = o->AddComponent<Listener>();
  e.Subscribe(listener->GetLifetime(), [listener] { ++listener->calls; });
  e.Raise();
  EXPECT_EQ(listener->calls, 1);
  EXPECT_TRUE(e.HasListeners());
  // Destroy only marks the object; the frame must end before its lifetime expires.
  engine.Destroy(o);
  engine.RunFrame();
  EXPECT_FALSE(e.HasListeners());
  e.Raise();  // would touch freed memory if the subscription survived (ASan)
}

}  // namespace
}  // namespace crumble::host
