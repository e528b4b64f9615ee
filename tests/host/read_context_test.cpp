// The state of reading one content file: the path of the value being read, the errors that name it,
// and the "#id" references resolved once every object of the file exists.
#include "host/read_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/engine.h"
#include "host/scene_object.h"

namespace crumble::host {
namespace {

// Fails on purpose and returns the place carried by the error, so a test can compare it with the
// current path. Should Fail return normally, the text "no error" matches no expected path.
std::string ErrorPlace(const ReadContext& ctx) {
  try {
    ctx.Fail("why");
  } catch (const ContentError& e) {
    EXPECT_EQ(e.File(), "levels/a.json");
    EXPECT_EQ(e.Reason(), "why");
    return e.Place();
  }
  return "no error";
}

class ReadContextTest : public ::testing::Test {
 protected:
  // Declared before the context because members are built in this order and the context is given
  // the engine.
  Engine engine;
  ReadContext ctx{engine, "levels/a.json"};
};

TEST_F(ReadContextTest, ScopesBuildThePathAndUnwindIt) {
  EXPECT_EQ(&ctx.GetEngine(), &engine);
  EXPECT_EQ(ctx.File(), "levels/a.json");
  EXPECT_EQ(ErrorPlace(ctx), "");
  {
    ReadContext::Scope objects(ctx, "objects");
    // Each scope adds one part to the path, a name or an index, and takes it off when it is
    // destroyed.
    ReadContext::Scope second(ctx, size_t(1));
    EXPECT_EQ(ctx.Path(), "/objects/1");
    EXPECT_EQ(ErrorPlace(ctx), "/objects/1");
    {
      // At replaces the whole path instead of adding to it, and scopes opened under it extend the
      // replacement.
      ReadContext::At later(ctx, "/scenes/0");
      EXPECT_EQ(ctx.Path(), "/scenes/0");
      ReadContext::Scope inner(ctx, "name");
      EXPECT_EQ(ctx.Path(), "/scenes/0/name");
    }
    EXPECT_EQ(ctx.Path(), "/objects/1") << "At restores the path it replaced";
  }
  EXPECT_EQ(ctx.Path(), "");
}

TEST_F(ReadContextTest, ReferencesResolveOnceTheFileIsBuiltWhateverTheOrder) {
  std::vector<std::string> assigned;
  SceneObject* first = engine.CreateObject("First");
  {
    ReadContext::Scope scope(ctx, "Target");
    // The callback runs only in ResolveReferences, so everything it captures by reference must
    // live until then. The scope closes before that, which means the path has to be stored with
    // the reference and put back around the call.
    ctx.DeferReference("late", [&](const ReferenceTarget& t) {
      EXPECT_EQ(t.object, first);
      EXPECT_EQ(ctx.Path(), "/Target") << "the path where the reference was read";
      assigned.push_back("late");
    });
  }
  // The id is defined after the reference to it was read, as when an object points to a later one
  // in the file.
  ctx.DefineId("late", ReferenceTarget{first, nullptr});
  EXPECT_TRUE(assigned.empty()) << "nothing is assigned before the file is built";
  ctx.ResolveReferences();
  EXPECT_EQ(assigned, std::vector<std::string>{"late"});
  EXPECT_EQ(ctx.Path(), "");
  // A second call must find nothing left to assign, or the callback would add "late" again.
  ctx.ResolveReferences();
  EXPECT_EQ(assigned.size(), 1u) << "each reference is assigned once";
}

TEST_F(ReadContextTest, AnIdUsedTwiceAndADanglingReferenceNameTheirPlace) {
  ctx.DefineId("a", {});
  {
    ReadContext::Scope scope(ctx, "id");
    try {
      // The first definition is accepted. The repeated one throws at once, at the path where it is
      // read.
      ctx.DefineId("a", {});
      ADD_FAILURE() << "defined twice";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.Place(), "/id");
      EXPECT_NE(e.Reason().find("used twice"), std::string::npos) << e.what();
    }
  }
  {
    ReadContext::Scope scope(ctx, "Target");
    // An unknown id is no error yet, since a later object could still define it. Only
    // ResolveReferences can tell that it is dangling, and the error then names "/Target" although
    // that scope has closed.
    ctx.DeferReference("missing", [](const ReferenceTarget&) { ADD_FAILURE() << "assigned"; });
  }
  try {
    ctx.ResolveReferences();
    ADD_FAILURE() << "resolved";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.File(), "levels/a.json");
    EXPECT_EQ(e.Place(), "/Target");
    EXPECT_NE(e.Reason().find("dangling reference"), std::string::npos) << e.what();
    EXPECT_NE(e.Reason().find("\"missing\""), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace crumble::host
