// The behaviour-tree runtime: each composite's answers, halting by reactive parents, subtrees with
// remapped entries, and the load-time checks that turn a bad tree into an error with its line.
#include "host/bt/behavior_tree_asset.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/content_error.h"
#include "host/engine.h"

namespace crumble::host::bt {
namespace {

// A leaf whose answer the test sets through the blackboard entry it is bound to ("{a}" ...), and
// which counts its starts and ends in entries of its own.
class Scripted : public Task {
 public:
  // Success is the starting answer: RepeatRunsItsCyclesOneATick never sets the entry and still
  // needs its leaf to succeed.
  SharedInt Answer{int(Status::Success)};
  SharedInt Starts;
  SharedInt Ends;
  // Counts runs, not ticks: a leaf that answers Running over two ticks adds one here.
  void OnStart() override { Starts.SetValue(Starts.Value() + 1); }
  Status OnUpdate() override { return Status(Answer.Value()); }
  // Runs as well when a parent halts the leaf while it is still Running, which is how the reactive
  // test sees a halt.
  void OnEnd() override { Ends.SetValue(Ends.Value() + 1); }
};

// Its ports are there for the load checks to refuse: a bounded float, an object that takes no
// literal, and a setting that takes no entry.
class Typed : public Task {
 public:
  SharedFloat Amount;
  SharedObject Thing;
  float Factor = 1.0f;
  Status OnUpdate() override { return Status::Success; }
};

// The initializer runs before a test of this file can, so both names are known when a tree is
// parsed.
const bool registered = [] {
  RegisterTask<Scripted>("Scripted", [](NodeTypeBuilder<Scripted>& t) {
    t.Input("answer", &Scripted::Answer).Output("starts", &Scripted::Starts).Output("ends", &Scripted::Ends);
  });
  RegisterTask<Typed>("Typed", [](NodeTypeBuilder<Typed>& t) {
    // The bounds decide cases of the bad-tree table: an amount of -1 breaks the lower limit of 0,
    // a factor of 11 the upper limit of 10.
    t.Input("amount", &Typed::Amount, AtLeast(0))
        .Input("thing", &Typed::Thing)
        .Setting("factor", &Typed::Factor, Between(0, 10));
  });
  return true;
}();

constexpr int F = int(Status::Failure), S = int(Status::Success), R = int(Status::Running);

std::string Tree(const std::string& body) {
  return "<root BTCPP_format=\"4\">\n<BehaviorTree ID=\"Main\">\n" + body + "\n</BehaviorTree>\n</root>\n";
}
// Leaf("a") answers from entry a and counts in a_starts and a_ends, so leaves of one tree need
// different names.
std::string Leaf(const std::string& n) {
  return "<Scripted answer=\"{" + n + "}\" starts=\"{" + n + "_starts}\" ends=\"{" + n + "_ends}\"/>";
}

// Member order matters: owner is built from engine and tree from owner, and destruction in reverse
// removes the tree before the object it runs on.
struct TreeRun {
  Engine engine;
  SceneObject owner{engine, "Owner"};
  std::unique_ptr<BehaviorTreeInstance> tree;

  explicit TreeRun(const std::string& xml) {
    tree = std::make_unique<BehaviorTreeInstance>(BehaviorTreeAsset::Parse(xml, "test.xml"), owner);
  }
  // The key must name an int entry the tree uses. The result refers to the entry itself, so
  // writing through it changes what a leaf answers at the next tick.
  int& Int(const std::string& key) { return *tree->GetBlackboard().Value<int>(key); }
  void Set(const std::map<std::string, int>& answers) {
    for (auto& [k, v] : answers) Int(k) = v;
  }
  Status Tick() { return tree->Tick(); }
};

TEST(BehaviorTree, CompositesAnswerAsTheirChildren) {
  struct Case {
    const char* composite;
    int a, b;
    Status expected;
    bool bTicked;
  };
  // bTicked records the short cuts: a Sequence stops at a failing or running first child, a
  // Fallback at a succeeding or running one. Parallel goes on past a running child, and in the row
  // R, F the failure of b decides although a is still running.
  const Case cases[] = {
      {"Sequence", S, S, Status::Success, true},         {"Sequence", S, F, Status::Failure, true},
      {"Sequence", F, S, Status::Failure, false},        {"Sequence", R, S, Status::Running, false},
      {"Fallback", F, F, Status::Failure, true},         {"Fallback", F, S, Status::Success, true},
      {"Fallback", S, F, Status::Success, false},        {"Fallback", R, S, Status::Running, false},
      {"ReactiveSequence", S, R, Status::Running, true}, {"ReactiveSequence", F, R, Status::Failure, false},
      {"ReactiveFallback", F, R, Status::Running, true}, {"ReactiveFallback", S, R, Status::Success, false},
      {"Parallel", S, R, Status::Running, true},         {"Parallel", S, S, Status::Success, true},
      {"Parallel", R, F, Status::Failure, true},
  };
  for (const Case& c : cases) {
    TreeRun run(Tree(std::string("<") + c.composite + ">" + Leaf("a") + Leaf("b") + "</" + c.composite + ">"));
    run.Set({{"a", c.a}, {"b", c.b}});
    EXPECT_EQ(run.Tick(), c.expected) << c.composite << " " << c.a << " " << c.b;
    // The single tick can start b at most once, so a count of 1 means it was reached.
    EXPECT_EQ(run.Int("b_starts") == 1, c.bTicked) << c.composite << " " << c.a << " " << c.b;
  }
}

TEST(BehaviorTree, DecoratorsAnswerAsDocumented) {
  struct Case {
    const char* open;
    const char* close;
    int child;
    Status expected;
  };
  // Each row gets one tick. A failure uses up num_attempts 1 and gives Failure, while 3 leaves
  // attempts over and gives Running; num_cycles -1 sets no end, so a success gives Running too.
  const Case cases[] = {
      {"<Inverter>", "</Inverter>", S, Status::Failure},
      {"<Inverter>", "</Inverter>", F, Status::Success},
      {"<Inverter>", "</Inverter>", R, Status::Running},
      {"<ForceSuccess>", "</ForceSuccess>", F, Status::Success},
      {"<ForceFailure>", "</ForceFailure>", S, Status::Failure},
      {"<KeepRunningUntilFailure>", "</KeepRunningUntilFailure>", S, Status::Running},
      {"<KeepRunningUntilFailure>", "</KeepRunningUntilFailure>", F, Status::Failure},
      {"<Repeat num_cycles=\"1\">", "</Repeat>", S, Status::Success},
      {"<Repeat num_cycles=\"-1\">", "</Repeat>", S, Status::Running},
      {"<RetryUntilSuccessful num_attempts=\"1\">", "</RetryUntilSuccessful>", F, Status::Failure},
      {"<RetryUntilSuccessful num_attempts=\"3\">", "</RetryUntilSuccessful>", F, Status::Running},
  };
  for (const Case& c : cases) {
    TreeRun run(Tree(std::string(c.open) + Leaf("a") + c.close));
    run.Set({{"a", c.child}});
    EXPECT_EQ(run.Tick(), c.expected) << c.open << " " << c.child;
  }
}

TEST(BehaviorTree, RepeatRunsItsCyclesOneATick) {
  TreeRun run(Tree("<Repeat num_cycles=\"3\">" + Leaf("a") + "</Repeat>"));
  // The child succeeds in each tick, yet cycles 1 and 2 answer Running because more are due; the
  // third completes the count. Three starts and three ends show that the child is run afresh each
  // cycle.
  EXPECT_EQ(run.Tick(), Status::Running);
  EXPECT_EQ(run.Tick(), Status::Running);
  EXPECT_EQ(run.Tick(), Status::Success);
  EXPECT_EQ(run.Int("a_starts"), 3);
  EXPECT_EQ(run.Int("a_ends"), 3);
}

TEST(BehaviorTree, AReactiveParentHaltsTheRunningBranchWhenAnEarlierOneTakesOver) {
  // Fallback over a condition (a) and a running action (b): once a succeeds, b is halted.
  TreeRun run(Tree("<ReactiveFallback>" + Leaf("a") + Leaf("b") + "</ReactiveFallback>"));
  run.Set({{"a", F}, {"b", R}});
  EXPECT_EQ(run.Tick(), Status::Running);
  EXPECT_EQ(run.Tick(), Status::Running);
  EXPECT_EQ(run.Int("b_starts"), 1) << "a running task starts once per run";
  EXPECT_EQ(run.Int("b_ends"), 0);
  // By its own entry b still answers Running, so b_ends can only go up through the halt.
  run.Set({{"a", S}});
  EXPECT_EQ(run.Tick(), Status::Success);
  EXPECT_EQ(run.Int("b_ends"), 1) << "the running branch was halted";
  // A failing condition in a reactive sequence halts the running action after it.
  TreeRun seq(Tree("<ReactiveSequence>" + Leaf("a") + Leaf("b") + "</ReactiveSequence>"));
  seq.Set({{"a", S}, {"b", R}});
  EXPECT_EQ(seq.Tick(), Status::Running);
  seq.Set({{"a", F}});
  EXPECT_EQ(seq.Tick(), Status::Failure);
  EXPECT_EQ(seq.Int("b_ends"), 1);
  // A plain sequence does not look back: its running child keeps running.
  TreeRun plain(Tree("<Sequence>" + Leaf("a") + Leaf("b") + "</Sequence>"));
  plain.Set({{"a", S}, {"b", R}});
  plain.Tick();
  plain.Set({{"a", F}});
  // The Sequence resumes at b without ticking a again, so the new failure of a goes unnoticed and
  // a_starts stays 1.
  EXPECT_EQ(plain.Tick(), Status::Running);
  EXPECT_EQ(plain.Int("a_starts"), 1);
}

TEST(BehaviorTree, SubtreesShareRemappedEntriesAndTakeLiterals) {
  TreeRun run(R"(<root BTCPP_format="4" main_tree_to_execute="Main">
  <BehaviorTree ID="Main">
    <Sequence>
      <SetBlackboard value="2" output_key="outer"/>
      <SubTree ID="Inner" answer="{outer}" count="{seen}"/>
      <SubTree ID="Inner" answer="1" count="{failures}"/>
    </Sequence>
  </BehaviorTree>
  <BehaviorTree ID="Inner">
    <Scripted answer="{answer}" starts="{count}"/>
  </BehaviorTree>
</root>)");
  // The answers are Status numbers. The first Inner gets 2 and has to succeed for the Sequence to
  // reach the second, whose 1 makes it and the whole tree fail. Each start count leaves through
  // count, remapped to seen or failures.
  EXPECT_EQ(run.Tick(), Status::Failure);
  EXPECT_EQ(run.Int("seen"), 1);
  EXPECT_EQ(run.Int("failures"), 1);
  EXPECT_EQ(run.tree->GetBlackboard().Find("answer"), nullptr) << "the subtree's own entries stay its own";
}

TEST(BehaviorTree, BadTreesFailAtLoadNamingTheLine) {
  struct Case {
    std::string xml;
    std::string reason;
    int line;
  };
  const Case cases[] = {
      {Tree("<Sequence>\n<Nonsense/>\n</Sequence>"), "unknown node type \"Nonsense\"", 4},
      {Tree("<Typed colour=\"red\"/>"), "has no port \"colour\"", 3},
      {Tree("<Typed amount=\"lots\"/>"), "\"lots\" is not a float", 3},
      {Tree("<Typed factor=\"11\"/>"), "out of range", 3},
      {Tree("<Typed factor=\"{f}\"/>"), "is a setting", 3},
      {Tree("<Typed thing=\"Bob\"/>"), "takes a blackboard entry", 3},
      {Tree("<Sequence>\n<Typed amount=\"{x}\"/>\n<Typed thing=\"{x}\"/>\n</Sequence>"), "is a float elsewhere", 5},
      {Tree("<SubTree ID=\"Missing\"/>"), "no tree with the ID \"Missing\"", 3},
      {R"(<root BTCPP_format="4" main_tree_to_execute="A">
<BehaviorTree ID="A"><SubTree ID="B"/></BehaviorTree>
<BehaviorTree ID="B"><SubTree ID="A"/></BehaviorTree>
</root>)",
       "subtree cycle", 3},
      {Tree("<Inverter/>"), "needs exactly one child", 3},
      {Tree("<Sequence/>"), "at least one child", 3},
      {"<root BTCPP_format=\"3\"><BehaviorTree ID=\"M\"><AlwaysSuccess/></BehaviorTree></root>", "BTCPP_format=\"4\"",
       1},
      {"<root BTCPP_format=\"4\">\n<BehaviorTree ID=\"M\">\n<AlwaysSuccess>\n</BehaviorTree></root>", "XML", 4},
      {Tree("<Sequence><SetBlackboard value=\"1\" output_key=\"nobody\"/></Sequence>"), "type is unknown", 3},
      // A number out of its port's range, however it reaches the port.
      {Tree("<Typed amount=\"-1\"/>"), "-1 is out of range (amount must be >= 0)", 3},
      {Tree("<Sequence>\n<SetBlackboard value=\"-2\" output_key=\"x\"/>\n<Typed amount=\"{x}\"/>\n</Sequence>"),
       "SetBlackboard.value: -2 is out of range", 4},
      {R"(<root BTCPP_format="4" main_tree_to_execute="Main">
<BehaviorTree ID="Main"><SubTree ID="Child" a="-3"/></BehaviorTree>
<BehaviorTree ID="Child"><Typed amount="{a}"/></BehaviorTree>
</root>)",
       "SubTree Child.a: -3 is out of range", 2},
      {R"(<root BTCPP_format="4" main_tree_to_execute="Main">
<BehaviorTree ID="Main"><Sequence>
<SetBlackboard value="-4" output_key="p"/>
<SubTree ID="Child" a="{p}"/>
</Sequence></BehaviorTree>
<BehaviorTree ID="Child"><Typed amount="{a}"/></BehaviorTree>
</root>)",
       "SetBlackboard.value: -4 is out of range", 3},
  };
  for (const Case& c : cases) {
    try {
      // Nothing is ticked here: Parse itself has to throw.
      BehaviorTreeAsset::Parse(c.xml, "ai/bad.xml");
      ADD_FAILURE() << "no error for: " << c.reason;
    } catch (const ContentError& e) {
      EXPECT_EQ(e.File(), "ai/bad.xml");
      EXPECT_EQ(e.Place(), "line " + std::to_string(c.line)) << e.what();
      EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST(BehaviorTree, DeepNestingIsRefusedNotRecursedInto) {
  std::string body;
  // Each Inverter has exactly one child and the tags match, so the depth is the only thing to
  // refuse.
  for (int i = 0; i < 200; ++i) body += "<Inverter>";
  body += "<AlwaysSuccess/>";
  for (int i = 0; i < 200; ++i) body += "</Inverter>";
  EXPECT_THROW(BehaviorTreeAsset::Parse(Tree(body), "deep.xml"), ContentError);
}

TEST(BehaviorTree, RunningPathNamesTheBranchDownToTheRunningLeaf) {
  TreeRun run(Tree("<Sequence name=\"Life\">" + Leaf("a") + "<Fallback>" + Leaf("b") + "</Fallback></Sequence>"));
  run.Set({{"a", S}, {"b", R}});
  run.Tick();
  // The path begins with the tree's ID; a node with a name attribute shows that name, the others
  // their type. Leaf a has finished and is left out.
  EXPECT_EQ(run.tree->RunningPath(), "Main/Life/Fallback/Scripted");
}

}  // namespace
}  // namespace crumble::host::bt
