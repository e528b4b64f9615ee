// The built-in composites, decorators and leaves, with the behaviour designers know from the
// common editors. Loops (Repeat, RetryUntilSuccessful, KeepRunningUntilFailure) run at most one
// cycle of their child per tick, so that a child that finishes at once can never hold a frame.
#include <vector>

#include "host/bt/bt_registry.h"

namespace crumble::host::bt {

namespace {

// Resumes where it stopped: if the second of three children is running, the next tick starts at
// that child and does not tick the first again. With no children it succeeds at once.
class Sequence : public Node {
 protected:
  Status OnTick() override {
    auto& children = Children();
    for (; current < children.size(); ++current) {
      Status s = children[current]->Tick();
      if (s == Status::Running) return Status::Running;
      if (s == Status::Failure) return Finish(Status::Failure);
    }
    return Finish(Status::Success);
  }
  void OnHalt() override {
    HaltChildren();
    current = 0;
  }

 private:
  Status Finish(Status s) {
    // Children are halted on completion as well as on interruption, and the index goes back so
    // that the next run starts from the first child.
    HaltChildren();
    current = 0;
    return s;
  }
  size_t current = 0;
};

// The mirror of Sequence: it moves on after a failure and stops at the first success, also
// resuming at the running child. With no children it fails.
class Fallback : public Node {
 protected:
  Status OnTick() override {
    auto& children = Children();
    for (; current < children.size(); ++current) {
      Status s = children[current]->Tick();
      if (s == Status::Running) return Status::Running;
      if (s == Status::Success) return Finish(Status::Success);
    }
    return Finish(Status::Failure);
  }
  void OnHalt() override {
    HaltChildren();
    current = 0;
  }

 private:
  Status Finish(Status s) {
    HaltChildren();
    current = 0;
    return s;
  }
  size_t current = 0;
};

/// Every tick from the first child: a child that runs halts the others (an earlier condition
/// that fails halts the running branch).
class ReactiveSequence : public Node {
 protected:
  Status OnTick() override {
    auto& children = Children();
    for (size_t i = 0; i < children.size(); ++i) {
      Status s = children[i]->Tick();
      if (s == Status::Running) {
        // Later children matter here too. If child 2 was running last tick and child 0 now reports
        // Running, the loop never reaches child 2, so it has to be halted from here.
        HaltChildrenExcept(i);
        return Status::Running;
      }
      if (s == Status::Failure) {
        HaltChildren();
        return Status::Failure;
      }
    }
    HaltChildren();
    return Status::Success;
  }
};

// Gives earlier children priority. Since each tick starts again from the first child, one that now
// runs or succeeds takes over from a later child that was running. It keeps no index between
// ticks.
class ReactiveFallback : public Node {
 protected:
  Status OnTick() override {
    auto& children = Children();
    for (size_t i = 0; i < children.size(); ++i) {
      Status s = children[i]->Tick();
      if (s == Status::Running) {
        HaltChildrenExcept(i);
        return Status::Running;
      }
      if (s == Status::Success) {
        HaltChildren();
        return Status::Success;
      }
    }
    HaltChildren();
    return Status::Failure;
  }
};

/// Ticks every child not yet finished; succeeds once success_count children succeeded, fails once
/// failure_count failed (-1: all of them), halting the rest.
class Parallel : public Node {
 public:
  int success_count = -1;
  int failure_count = 1;

 protected:
  Status OnTick() override {
    auto& children = Children();
    int n = int(children.size());
    // Adds Inactive slots on the first tick of a run, because Finish and OnHalt leave the vector
    // empty. On later ticks the size already matches, so stored results survive and finished
    // children are not ticked again.
    finished.resize(children.size(), Status::Inactive);
    int successes = 0, failures = 0;
    for (size_t i = 0; i < children.size(); ++i) {
      if (finished[i] == Status::Inactive) {
        Status s = children[i]->Tick();
        if (s != Status::Running) finished[i] = s;
      }
      // Counts results stored on earlier ticks as well as new ones, so the totals cover the whole
      // run.
      successes += finished[i] == Status::Success;
      failures += finished[i] == Status::Failure;
    }
    // Negative thresholds count back from the number of children: with n = 4, -1 gives 4 + -1 + 1
    // = 4 (all) and -2 gives 3.
    int needSuccess = success_count < 0 ? n + success_count + 1 : success_count;
    int needFailure = failure_count < 0 ? n + failure_count + 1 : failure_count;
    // Success is tested first, so it wins when both thresholds are met in the same tick.
    if (successes >= needSuccess) return Finish(Status::Success);
    // The second test ends a run in which every child has finished without meeting either
    // threshold. Otherwise the node would report Running with no child left to tick.
    if (failures >= needFailure || successes + failures == n) return Finish(Status::Failure);
    return Status::Running;
  }
  void OnHalt() override {
    HaltChildren();
    finished.clear();
  }

 private:
  Status Finish(Status s) {
    HaltChildren();
    finished.clear();
    return s;
  }
  std::vector<Status> finished;
};

// Swaps success and failure; Running passes through unchanged, so a child can take several ticks.
class Inverter : public Node {
 protected:
  Status OnTick() override {
    Status s = Children().front()->Tick();
    if (s == Status::Success) return Status::Failure;
    if (s == Status::Failure) return Status::Success;
    return s;
  }
};

class ForceSuccess : public Node {
 protected:
  Status OnTick() override {
    Status s = Children().front()->Tick();
    return s == Status::Running ? s : Status::Success;
  }
};

class ForceFailure : public Node {
 protected:
  Status OnTick() override {
    Status s = Children().front()->Tick();
    return s == Status::Running ? s : Status::Failure;
  }
};

/// Runs its child num_cycles times (-1: for ever); fails at the child's first failure.
class Repeat : public Node {
 public:
  int num_cycles = 1;

 protected:
  Status OnTick() override {
    Status s = Children().front()->Tick();
    if (s == Status::Running) return s;
    // The finished child is halted before its result is handled, whether or not another cycle
    // follows.
    Children().front()->Halt();
    if (s == Status::Failure) {
      done = 0;
      return Status::Failure;
    }
    ++done;
    // With num_cycles = 3 and a child that succeeds at once, three ticks return Running, Running,
    // Success. The child runs before this test, so 0 acts like 1. A negative count never ends the
    // loop here.
    if (num_cycles >= 0 && done >= num_cycles) {
      done = 0;
      return Status::Success;
    }
    // Running is returned although the child has finished, which leaves the next cycle to the next
    // tick.
    return Status::Running;
  }
  void OnHalt() override {
    HaltChildren();
    done = 0;
  }

 private:
  int done = 0;
};

/// Tries its child up to num_attempts times (-1: for ever) until it succeeds.
class RetryUntilSuccessful : public Node {
 public:
  int num_attempts = 1;

 protected:
  Status OnTick() override {
    Status s = Children().front()->Tick();
    if (s == Status::Running) return s;
    Children().front()->Halt();
    if (s == Status::Success) {
      tries = 0;
      return Status::Success;
    }
    ++tries;
    // Only failures are counted. With num_attempts = 3, a child that fails twice and then succeeds
    // gives Running, Running, Success, and the count returns to 0 for the next run.
    if (num_attempts >= 0 && tries >= num_attempts) {
      tries = 0;
      return Status::Failure;
    }
    return Status::Running;
  }
  void OnHalt() override {
    HaltChildren();
    tries = 0;
  }

 private:
  int tries = 0;
};

// Never reports success: a child that succeeds is halted and ticked again on the next tick, and
// only its failure ends the node.
class KeepRunningUntilFailure : public Node {
 protected:
  Status OnTick() override {
    Status s = Children().front()->Tick();
    if (s == Status::Failure) return s;
    if (s == Status::Success) Children().front()->Halt();
    return Status::Running;
  }
};

class AlwaysSuccess : public Node {
 protected:
  Status OnTick() override { return Status::Success; }
};

class AlwaysFailure : public Node {
 protected:
  Status OnTick() override { return Status::Failure; }
};

// The lambda runs while this constant is initialised, so the node types register themselves
// without a call from elsewhere.
const bool registered = [] {
  RegisterNode<Sequence>("Sequence", NodeKind::Control);
  RegisterNode<Fallback>("Fallback", NodeKind::Control);
  RegisterNode<ReactiveSequence>("ReactiveSequence", NodeKind::Control);
  RegisterNode<ReactiveFallback>("ReactiveFallback", NodeKind::Control);
  RegisterNode<Parallel>("Parallel", NodeKind::Control, [](NodeTypeBuilder<Parallel>& t) {
    // The range reaches well below -1 because negative thresholds count back from the number of
    // children, unlike the loop counts below, where -1 is the lowest value.
    t.Setting("success_count", &Parallel::success_count, Between(-1000, 1000))
        .Setting("failure_count", &Parallel::failure_count, Between(-1000, 1000));
  });
  RegisterNode<Inverter>("Inverter", NodeKind::Decorator);
  RegisterNode<ForceSuccess>("ForceSuccess", NodeKind::Decorator);
  RegisterNode<ForceFailure>("ForceFailure", NodeKind::Decorator);
  RegisterNode<Repeat>("Repeat", NodeKind::Decorator, [](NodeTypeBuilder<Repeat>& t) {
    t.Setting("num_cycles", &Repeat::num_cycles, Between(-1, 1e9));
  });
  RegisterNode<RetryUntilSuccessful>("RetryUntilSuccessful", NodeKind::Decorator,
                                     [](NodeTypeBuilder<RetryUntilSuccessful>& t) {
                                       t.Setting("num_attempts", &RetryUntilSuccessful::num_attempts, Between(-1, 1e9));
                                     });
  RegisterNode<KeepRunningUntilFailure>("KeepRunningUntilFailure", NodeKind::Decorator);
  RegisterTask<AlwaysSuccess>("AlwaysSuccess");
  RegisterTask<AlwaysFailure>("AlwaysFailure");
  return true;
}();

}  // namespace

}  // namespace crumble::host::bt
