// Multicast events: handlers are called in subscription order, and only when there are listeners.
// A subscription can be tied to a lifetime (a component's, see Component::GetLifetime()), so that no
// event can ever call a listener that has been destroyed.
// Not thread-safe: subscribe and raise on the main thread. An event keeps copies of its handlers;
// it never owns their listeners.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace crumble::host {

/// Something whose expiry ends the subscriptions tied to it.
using Lifetime = std::weak_ptr<const void>;

using SubscriptionId = uint64_t;

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  /// Subscribes `handler`; the caller unsubscribes it with the returned id.
  SubscriptionId Subscribe(Handler handler) { return Add(Lifetime{}, false, std::move(handler)); }

  /// Subscribes `handler` for as long as `owner` lives.
  SubscriptionId Subscribe(Lifetime owner, Handler handler) { return Add(std::move(owner), true, std::move(handler)); }

  /// Removes one subscription; unknown ids are ignored.
  void Unsubscribe(SubscriptionId id) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->id == id) {
        it->slot->removed = true;
        entries_.erase(it);
        return;
      }
    }
  }

  void UnsubscribeAll() {
    for (auto& e : entries_) e.slot->removed = true;
    entries_.clear();
  }

  /// True when at least one live listener is subscribed.
  bool HasListeners() const {
    for (const auto& e : entries_)
      if (e.Live()) return true;
    return false;
  }

  int ListenerCount() const {
    int n = 0;
    for (const auto& e : entries_) n += e.Live() ? 1 : 0;
    return n;
  }

  /// Calls every live handler in subscription order. Handlers may subscribe or unsubscribe while
  /// the event is being raised: new subscriptions are called from the next raise on, removed ones
  /// are not called any more.
  void Raise(Args... args) {
    PruneExpired();
    if (entries_.empty()) return;
    auto snapshot = std::vector<std::shared_ptr<Slot>>();
    snapshot.reserve(entries_.size());
    for (const auto& e : entries_) snapshot.push_back(e.slot);
    for (const auto& slot : snapshot) {
      if (slot->removed) continue;
      if (slot->hasOwner && slot->owner.expired()) continue;
      slot->handler(args...);
    }
  }

 private:
  struct Slot {
    Handler handler;
    Lifetime owner;
    bool hasOwner = false;
    bool removed = false;
  };
  struct Entry {
    SubscriptionId id;
    std::shared_ptr<Slot> slot;
    bool Live() const { return !slot->hasOwner || !slot->owner.expired(); }
  };

  SubscriptionId Add(Lifetime owner, bool hasOwner, Handler handler) {
    auto slot = std::make_shared<Slot>(Slot{std::move(handler), std::move(owner), hasOwner, false});
    SubscriptionId id = ++lastId_;
    entries_.push_back(Entry{id, std::move(slot)});
    return id;
  }

  void PruneExpired() {
    std::erase_if(entries_, [](const Entry& e) { return !e.Live(); });
  }

  std::vector<Entry> entries_;
  SubscriptionId lastId_ = 0;
};

}  // namespace crumble::host
