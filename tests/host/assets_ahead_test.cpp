/*
 * Checks that assets named by a scene can be loaded before the scene is built, also on a worker
 * thread, and that the build then uses them. A walk over the scene's JSON picks out the fields
 * registered as assets and loads those whose loader may run on any thread. The store's Adopt puts
 * the results into its cache, where the build finds them. What cannot be loaded ahead is left to
 * the build, which loads it or reports the error.
 */
#include "host/assets_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/component_registry.h"
#include "host/content_error.h"
#include "host/engine.h"
#include "host/object_template.h"
#include "host/scene_manager.h"
#include "support/temp_folder.h"

namespace crumble::host {
namespace {

/// A small asset whose loader may run on any thread, and records where it ran.
struct AheadNote {
  std::string text;
  // Tells a note loaded on a worker from one loaded by the main thread during the build.
  std::thread::id loadedOn;
};
/// One whose loader must run on the main thread.
struct MainThreadNote {
  std::string text;
};

// Atomic because the loader may add to it on a worker thread. It keeps counting across tests, so
// they compare differences, not totals.
std::atomic<int> aheadNoteLoads{0};

std::string ReadText(const AssetLoadRequest& request) {
  std::ifstream in(request.file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Makes an asset that exists but fails inside its loader.
  if (text == "broken") throw ContentError(request.contentPath, "", "a broken note");
  return text;
}

const bool aheadNoteRegistered = RegisterAssetLoader<AheadNote>(
    [](const AssetLoadRequest& request) {
      // Counted before the text is read, so a load that throws counts too.
      ++aheadNoteLoads;
      auto note = std::make_shared<AheadNote>();
      note->text = ReadText(request);
      note->loadedOn = std::this_thread::get_id();
      return note;
    },
    LoaderThreads::Any);
// Registered without LoaderThreads::Any, and LoadAhead then gives null for this type.
const bool mainNoteRegistered = RegisterAssetLoader<MainThreadNote>([](const AssetLoadRequest& request) {
  auto note = std::make_shared<MainThreadNote>();
  note->text = ReadText(request);
  return note;
});

struct NoteHolder : Component {
  std::shared_ptr<AheadNote> Note;
  std::shared_ptr<const AheadNote> Other;
  std::shared_ptr<MainThreadNote> Main;
  // Not an asset, so a path written into this field must not be loaded.
  int Count = 0;
};
const bool holderRegistered = RegisterComponent<NoteHolder>("TestNoteHolder", [](auto& type) {
  type.Field("Note", &NoteHolder::Note).Field("Other", &NoteHolder::Other).Field("Main", &NoteHolder::Main);
  type.Field("Count", &NoteHolder::Count);
});

/// A data asset; one that names a note needs the main thread's cache for it.
struct NoteData {
  int Size = 0;
  std::shared_ptr<AheadNote> Next;
};
const bool noteDataRegistered = RegisterDataAsset<NoteData>(
    "TestNoteData", [](auto& type) { type.Field("Size", &NoteData::Size).Field("Next", &NoteData::Next); });

struct ListHolder : Component {
  std::vector<std::shared_ptr<AheadNote>> Notes;
  std::vector<std::shared_ptr<NoteData>> Data;
};
const bool listHolderRegistered = RegisterComponent<ListHolder>(
    "TestListHolder", [](auto& type) { type.Field("Notes", &ListHolder::Notes).Field("Data", &ListHolder::Data); });

class AssetsAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A note's text is its own name, so comparing texts shows which file was read.
    for (const char* name : {"a", "b", "c", "t", "m"}) content.Write("notes/" + std::string(name) + ".txt", name);
    content.Write("notes/broken.txt", "broken");
  }
  EngineOptions Options() const {
    EngineOptions o;
    o.contentRoot = content.Path();
    return o;
  }
  testing::TempFolder content;
};

TEST(AssetFieldsTest, OnlyFieldsOfAnAssetAreNotedWithTheAssetsType) {
  const ComponentType* type = FindComponentType("TestNoteHolder");
  ASSERT_NE(type, nullptr);
  const auto& assets = type->fields.assetFields;
  // Three of the four fields: Count holds a number and is left out.
  ASSERT_EQ(assets.size(), 3u);
  EXPECT_EQ(assets.at("Note"), std::type_index(typeid(AheadNote)));
  EXPECT_EQ(assets.at("Other"), std::type_index(typeid(AheadNote))) << "a const asset is the same asset";
  EXPECT_EQ(assets.at("Main"), std::type_index(typeid(MainThreadNote)));
}

TEST_F(AssetsAheadTest, FindsComponentsOverridesChildrenAndTemplatesEachPathOnceAndSkipsWhatCannotLoad) {
  content.Write("templates/t.json", R"({"objects": [{"name": "T",
      "components": [{"type": "TestNoteHolder", "Note": "notes/t.txt"}],
      "children": [{"template": "templates/u.json"}]}]})");
  // u names t again: the walk follows each template once.
  content.Write("templates/u.json", R"({"objects": [{"name": "U",
      "components": [{"type": "TestNoteHolder", "Note": "notes/a.txt"}],
      "children": [{"template": "templates/t.json"}]}]})");
  // Mixes valid entries with odd shapes: a number as a component, an unregistered type, a path in
  // a number field, files that are missing or outside the folder. The walk has to pass over these
  // without throwing and still find the paths around them.
  Json scene = Json::parse(R"({"objects": [
      {"name": "A", "components": [{"type": "TestNoteHolder", "Note": "notes/a.txt", "Main": "notes/m.txt"}],
       "children": [{"name": "B", "components": [{"type": "TestNoteHolder", "Other": "notes/b.txt"}]}]},
      {"template": "templates/t.json", "set": {"TestNoteHolder": {"Note": "notes/c.txt"}}},
      {"template": "templates/t.json"},
      {"name": "odd", "children": "none", "set": [1],
       "components": [7, {"type": 3}, {"type": "TestNoteHolder", "Note": 5, "Count": "notes/a.txt"},
                      {"type": "NoSuchType", "Note": "notes/b.txt"}]},
      {"template": 12},
      {"template": "templates/missing.json"},
      {"components": [{"type": "TestNoteHolder", "Note": "notes/missing.txt"},
                      {"type": "TestNoteHolder", "Note": "notes/broken.txt"},
                      {"type": "TestNoteHolder", "Note": "../outside.txt"},
                      {"type": "TestNoteHolder", "Note": "/etc/hostname"}]},
      "not an object"]})");
  Engine engine(Options());
  int loadsBefore = aheadNoteLoads;
  std::vector<LoadedAhead> loaded = LoadAssetsAhead(engine.Assets(), scene);

  std::vector<std::string> paths;
  for (const LoadedAhead& asset : loaded) {
    ASSERT_NE(asset.asset, nullptr);
    paths.push_back(asset.contentPath);
  }
  // After the templates come a and b from the first object, c from the override on the template,
  // and t from the template's own component. Template u names a again, which adds nothing.
  const std::vector<std::string> expected = {"templates/t.json", "templates/u.json", "notes/a.txt",
                                             "notes/b.txt",      "notes/c.txt",      "notes/t.txt"};
  EXPECT_EQ(paths, expected) << "templates first, then the assets in the order found; the main thread's "
                                "loader, the missing, broken and outside ones are left to the build";
  ASSERT_EQ(loaded.size(), expected.size());
  EXPECT_EQ(loaded[0].type, std::type_index(typeid(ObjectTemplate)));
  EXPECT_EQ(loaded[2].type, std::type_index(typeid(AheadNote)));
  EXPECT_EQ(static_cast<const AheadNote*>(loaded[4].asset.get())->text, "c");
  // One load per path found: a, b, c, t and the broken one.
  EXPECT_EQ(aheadNoteLoads - loadsBefore, 5);

  // Loading ahead passes the cache by: the store still loads the asset itself.
  auto fromStore = engine.Assets().Load<AheadNote>("notes/a.txt");
  // A different object for the same path, because nothing was adopted.
  EXPECT_NE(fromStore.get(), loaded[2].asset.get());
}

TEST_F(AssetsAheadTest, AdoptedAssetsAreWhatTheStoreHandsOutUnlessOneWasCachedAlready) {
  Engine engine(Options());
  // Cached before the load ahead, so two objects exist for a and Adopt has to choose between them,
  // while b has just one.
  auto cached = engine.Assets().Load<AheadNote>("notes/a.txt");
  auto aheadA = engine.Assets().LoadAhead(std::type_index(typeid(AheadNote)), "notes/a.txt");
  auto aheadB = engine.Assets().LoadAhead(std::type_index(typeid(AheadNote)), "notes/b.txt");
  ASSERT_NE(aheadA, nullptr);
  ASSERT_NE(aheadB, nullptr);
  EXPECT_EQ(engine.Assets().LoadAhead(std::type_index(typeid(MainThreadNote)), "notes/m.txt"), nullptr);
  engine.Assets().Adopt({{std::type_index(typeid(AheadNote)), "notes/a.txt", aheadA},
                         {std::type_index(typeid(AheadNote)), "notes/b.txt", aheadB}});
  EXPECT_EQ(engine.Assets().Load<AheadNote>("notes/a.txt"), cached)
      << "what shares the cached asset goes on sharing it";
  // The count must stay as it is: b is in the cache already, put there by Adopt.
  int loadsBefore = aheadNoteLoads;
  EXPECT_EQ(engine.Assets().Load<AheadNote>("notes/b.txt").get(), aheadB.get());
  EXPECT_EQ(aheadNoteLoads, loadsBefore);
}

TEST_F(AssetsAheadTest, ListsOfAssetsAndDataAssetsAreLoadedAheadButNotWhatADataAssetNames) {
  content.Write("data/plain.json", R"({"type": "TestNoteData", "Size": 3})");
  content.Write("data/naming.json", R"({"type": "TestNoteData", "Next": "notes/c.txt"})");
  Json scene = Json::parse(R"({"objects": [{"name": "L", "components": [{"type": "TestListHolder",
      "Notes": ["notes/a.txt", 4, "notes/b.txt", "notes/a.txt"], "Data": ["data/plain.json", "data/naming.json"]}]}]})");
  Engine engine(Options());
  std::vector<LoadedAhead> loaded = LoadAssetsAhead(engine.Assets(), scene);
  std::vector<std::string> paths;
  paths.reserve(loaded.size());
  for (const LoadedAhead& asset : loaded) paths.push_back(asset.contentPath);
  EXPECT_EQ(paths, (std::vector<std::string>{"data/plain.json", "notes/a.txt", "notes/b.txt"}))
      << "each path once, fields in the order of their names; the data asset that names a note is left to "
         "the main thread";
  auto ahead =
      std::find_if(loaded.begin(), loaded.end(), [](const auto& a) { return a.contentPath == "data/plain.json"; });
  ASSERT_NE(ahead, loaded.end());
  EXPECT_EQ(static_cast<const NoteData*>(ahead->asset.get())->Size, 3);

  // The build finds what was loaded ahead and loads the rest itself.
  const void* plain = ahead->asset.get();
  const void* noteA = loaded[1].asset.get();
  engine.Assets().Adopt(std::move(loaded));
  scene["objects"][0]["components"][0]["Notes"].erase(1);  // the number, which the walk skipped
  auto roots = BuildObjects(engine, scene, "scenes/lists.json", engine.CreateScene("lists"), nullptr);
  ASSERT_EQ(roots.size(), 1u);
  auto* holder = roots[0]->GetComponent<ListHolder>();
  ASSERT_EQ(holder->Data.size(), 2u);
  EXPECT_EQ(holder->Data[0].get(), plain);
  ASSERT_NE(holder->Data[1]->Next, nullptr);
  EXPECT_EQ(holder->Data[1]->Next->text, "c");
  // This note was not loaded ahead, so the build loaded it on the test's own thread.
  EXPECT_EQ(holder->Data[1]->Next->loadedOn, std::this_thread::get_id());
  // The list was a, 4, b, a; without the number three entries remain, and the two for a share one
  // object.
  ASSERT_EQ(holder->Notes.size(), 3u);
  EXPECT_EQ(holder->Notes[0].get(), noteA);
  EXPECT_EQ(holder->Notes[0], holder->Notes[2]);
}

// Adds a build list with two scenes. The first is active after Startup, which leaves the second,
// with its single note, for a test to prepare or load.
class PreparedSceneTest : public AssetsAheadTest {
 protected:
  void SetUp() override {
    AssetsAheadTest::SetUp();
    content.Write("build.json", R"({"scenes": ["first", "second"]})");
    content.Write("scenes/first.json", R"({"objects": [{"name": "F"}]})");
    WriteSecond("notes/a.txt");
  }
  // The path goes into the JSON as it is, so it must not hold quotes or backslashes. Call this
  // before the scene is prepared or loaded, or the read may see the earlier text.
  void WriteSecond(const std::string& notePath) {
    content.Write("scenes/second.json", R"({"objects": [{"name": "S", "components": [
        {"type": "TestNoteHolder", "Note": ")" +
                                            notePath + R"("}]}]})");
  }
};

TEST_F(PreparedSceneTest, TheBuildFindsTheSceneAssetsLoadedOnAWorkerWithOrWithoutPreparing) {
  // Both ways must end alike: the note comes from a worker and is loaded once, whether or not
  // PrepareScene ran first.
  for (bool prepare : {true, false}) {
    SCOPED_TRACE(prepare ? "prepared" : "loaded at once");
    Engine engine(Options());
    engine.Startup();
    int loadsBefore = aheadNoteLoads;
    if (prepare) {
      engine.Scenes().PrepareScene("second");
      engine.Scenes().PrepareScene("second");
      EXPECT_EQ(engine.Scenes().PreparedCount(), 1) << "a scene is prepared once";
      engine.RunFrame();
      EXPECT_EQ(engine.ActiveScene()->Name(), "first") << "preparing loads nothing";
    }
    auto op = engine.Scenes().LoadSceneAsync("second");
    EXPECT_EQ(engine.Scenes().PreparedCount(), 0) << "the load takes the prepared read over";
    // The load is still open after LoadSceneAsync; this one frame has to finish it.
    engine.RunFrame();
    ASSERT_TRUE(op->IsDone());
    auto holders = engine.FindObjectsOfType<NoteHolder>();
    ASSERT_EQ(holders.size(), 1u);
    ASSERT_NE(holders[0]->Note, nullptr);
    EXPECT_EQ(holders[0]->Note->text, "a");
    EXPECT_NE(holders[0]->Note->loadedOn, std::this_thread::get_id());
    // Neither the second PrepareScene nor the build loaded the note again. Checked before the Load
    // below, which would add one if the note were not cached.
    EXPECT_EQ(aheadNoteLoads - loadsBefore, 1);
    EXPECT_EQ(engine.Assets().Load<AheadNote>("notes/a.txt"), holders[0]->Note);
  }
}

TEST_F(PreparedSceneTest, AnAssetThatFailsAheadFailsTheBuildAsItAlwaysDid) {
  struct Case {
    const char* note;
    const char* file;
    const char* place;
    const char* reason;
  };
  // A note whose loader throws is reported under its own file with no place. A path that is
  // missing or leaves the folder is reported at the scene field that names it, written as a JSON
  // pointer.
  const Case cases[] = {
      {"notes/broken.txt", "notes/broken.txt", "", "a broken note"},
      {"notes/missing.txt", "scenes/second.json", "/objects/0/components/0/Note", "missing file"},
      {"../outside.txt", "scenes/second.json", "/objects/0/components/0/Note", "leaves the content folder"},
  };
  for (const Case& c : cases) {
    for (bool prepare : {true, false}) {
      SCOPED_TRACE(std::string(c.note) + (prepare ? ", prepared" : ", loaded at once"));
      WriteSecond(c.note);
      Engine engine(Options());
      engine.Startup();
      if (prepare) engine.Scenes().PrepareScene("second");
      // Does not throw for a bad note; the error comes out of RunFrame.
      engine.Scenes().LoadSceneAsync("second");
      try {
        engine.RunFrame();
        ADD_FAILURE() << "expected the frame to fail";
      } catch (const ContentError& e) {
        EXPECT_EQ(e.File(), c.file);
        EXPECT_EQ(e.Place(), c.place);
        EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << e.what();
      }
    }
  }
}

TEST_F(PreparedSceneTest, PreparingASceneOutsideTheBuildListDoesNothing) {
  Engine engine(Options());
  engine.Startup();
  engine.Scenes().PrepareScene("third");
  // Seen from the scenes folder this leads to build.json, which exists; it is still refused
  // because the build list does not name it.
  engine.Scenes().PrepareScene("../build");
  EXPECT_EQ(engine.Scenes().PreparedCount(), 0);
  // Preparing an unknown scene is silent, but loading it throws at the call, before a frame runs.
  EXPECT_THROW(engine.Scenes().LoadSceneAsync("third"), ContentError);
}

TEST_F(PreparedSceneTest, AnEngineGoneBeforeItsPreparedSceneWasLoadedWaitsForTheRead) {
  // The read uses the engine's asset store: an engine that went while it ran would leave it
  // reading freed memory, which the address sanitizer reports.
  int loadsBefore = aheadNoteLoads;
  for (int i = 0; i < 4; ++i) {
    Engine engine(Options());
    engine.Startup();
    // The engine is destroyed at the end of this turn, without having run a frame, while the read
    // may still be going on.
    engine.Scenes().PrepareScene("second");
  }
  // One note per turn; a read dropped along with its engine would leave the count below 4.
  EXPECT_EQ(aheadNoteLoads - loadsBefore, 4) << "each read ran to its end";
}

}  // namespace
}  // namespace crumble::host
