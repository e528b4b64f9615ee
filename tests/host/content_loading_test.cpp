/*
 * Drives the content loader with JSON and checks the objects it builds and the errors it raises.
 * The first fixture hands inline text to BuildObjects; the scene fixture writes a build list and
 * scene files into a temporary folder and loads them through the engine's scene manager, where a
 * requested load is carried out by the next RunFrame. Components that the JSON names are
 * registered during static initialization, before a test can run. Bad content surfaces as a
 * ContentError holding file, place and reason.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/asset_store.h"
#include "host/component_registry.h"
#include "host/content_error.h"
#include "host/engine.h"
#include "host/object_template.h"
#include "host/scene_manager.h"
#include "support/temp_folder.h"

namespace crumble::host {
namespace {

enum class Mood { Calm = 0, Angry = 1 };

struct Widget : Component {
  int Count = 0;
  float Speed = 1.0f;
  bool Flag = false;
  std::string Label;
  Vec3 Offset{0.0f};
  Rgba Tint{1.0f};
  Mood Feeling = Mood::Calm;
  std::vector<int> Numbers;
  Ref<SceneObject> Target;
  Ref<Widget> Partner;
  // Left out of the registration, so content cannot set it. If Awake ran before the fields were
  // filled, Count would be 0 and Label empty, and this would stay false.
  bool awokeWithFields = false;
  void Awake() override { awokeWithFields = Count != 0 || !Label.empty(); }
};

// Gives the enum its spellings in JSON; a word not listed, such as Sad, is refused.
const bool moodRegistered = RegisterEnum<Mood>({{"Calm", Mood::Calm}, {"Angry", Mood::Angry}});
const bool widgetRegistered = RegisterComponent<Widget>("TestWidget", [](auto& type) {
  type.Field("Count", &Widget::Count)
      .Field("Speed", &Widget::Speed)
      .Field("Flag", &Widget::Flag)
      .Field("Label", &Widget::Label)
      .Field("Offset", &Widget::Offset)
      .Field("Tint", &Widget::Tint)
      .Field("Feeling", &Widget::Feeling)
      .Field("Numbers", &Widget::Numbers)
      .Field("Target", &Widget::Target)
      .Field("Partner", &Widget::Partner);
});

struct Picky : Component {
  int Size = 1;
  void Awake() override {
    // A plain standard exception that knows nothing of files, so the loader has to add the file
    // and the object.
    if (Size > 10) throw std::invalid_argument("Picky: Size above 10 cannot be shown");
  }
};
const bool pickyRegistered =
    RegisterComponent<Picky>("TestPicky", [](auto& type) { type.Field("Size", &Picky::Size); });

class ContentLoadingTest : public ::testing::Test {
 protected:
  EngineOptions Options() {
    EngineOptions o;
    o.contentRoot = content.Path();
    return o;
  }
  // The text must be valid JSON, since it is parsed here, before the loader sees it. The scene
  // path is only the name that errors report; the fixture writes no such file.
  std::vector<SceneObject*> Build(Engine& engine, const std::string& text) {
    return BuildObjects(engine, Json::parse(text), "scenes/test.json", engine.ActiveScene(), nullptr);
  }
  testing::TempFolder content;
};

TEST_F(ContentLoadingTest, FieldsAndReferencesAreSetBeforeAwake) {
  Engine engine(Options());
  // The first widget refers to b and wb, which stand later in the text, so its references can be
  // resolved only once those objects are known.
  auto roots = Build(engine, R"({"objects": [
    {"name": "A", "id": "a", "position": [1, 2, 3], "layer": 6,
     "components": [{"type": "TestWidget", "id": "wa", "Count": 3, "Speed": 2.5, "Flag": true, "Label": "hi",
                     "Offset": [1, 0, 0], "Tint": "#ff000080", "Feeling": "Angry", "Numbers": [1, 2],
                     "Target": "#b", "Partner": "#wb"}],
     "children": [{"name": "B", "id": "b", "active": false, "components": [{"type": "TestWidget", "id": "wb"}]}]}
  ]})");
  ASSERT_EQ(roots.size(), 1u);
  auto* w = roots[0]->GetComponent<Widget>();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->awokeWithFields);
  EXPECT_EQ(w->Count, 3);
  EXPECT_FLOAT_EQ(w->Speed, 2.5f);
  EXPECT_EQ(w->Label, "hi");
  // The last two hex digits are alpha: 80 hex is 128, and 128/255 is about 0.502.
  EXPECT_NEAR(w->Tint.a, 128.0f / 255.0f, 1e-6);
  EXPECT_EQ(w->Feeling, Mood::Angry);
  EXPECT_EQ(w->Numbers, (std::vector<int>{1, 2}));
  EXPECT_EQ(roots[0]->Layer(), 6);
  EXPECT_EQ(roots[0]->GetTransform().Position(), Vec3(1, 2, 3));
  SceneObject* b = roots[0]->Child(0);
  EXPECT_EQ(w->Target.Get(), b);
  EXPECT_EQ(w->Partner.Get(), b->GetComponent<Widget>());
  EXPECT_FALSE(b->ActiveInHierarchy());
}

// place is a JSON pointer with indices from 0 and must match in full, while reason need only be
// part of the message. name becomes part of the test's name, where gtest allows only letters,
// digits and underscores.
struct BadCase {
  const char* name;
  const char* json;
  const char* place;
  const char* reason;
};

class ContentErrorTest : public ContentLoadingTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(ContentErrorTest, NamesTheFileThePlaceAndTheReason) {
  Engine engine(Options());
  const BadCase& c = GetParam();
  try {
    Build(engine, c.json);
    FAIL() << "expected a content error";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.File(), "scenes/test.json");
    EXPECT_EQ(e.Place(), c.place);
    EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << e.what();
  }
  // Loading is all or nothing: in DuplicateId the first object is valid on its own, but must be
  // gone as well.
  EXPECT_TRUE(engine.ActiveScene() == nullptr || engine.ActiveScene()->Roots().empty())
      << "nothing of a failed file stays";
}

// The misspelled keys Cuont and postion are what their cases test. The place points at the spot to
// correct: a reference of the wrong kind is blamed on the referring field in object 1, not on
// object 0 it points to, and a repeated id on its second use.
INSTANTIATE_TEST_SUITE_P(
    BadFiles, ContentErrorTest,
    ::testing::Values(
        BadCase{"UnknownType", R"({"objects": [{"components": [{"type": "Nope"}]}]})", "/objects/0/components/0/type",
                "unknown component type"},
        BadCase{"UnknownField", R"({"objects": [{"components": [{"type": "TestWidget", "Cuont": 1}]}]})",
                "/objects/0/components/0/Cuont", "unknown field"},
        BadCase{"WrongType", R"({"objects": [{"components": [{"type": "TestWidget", "Count": "three"}]}]})",
                "/objects/0/components/0/Count", "expected an integer"},
        BadCase{"FractionForInteger", R"({"objects": [{"components": [{"type": "TestWidget", "Count": 1.5}]}]})",
                "/objects/0/components/0/Count", "expected an integer"},
        BadCase{"ShortVector", R"({"objects": [{"components": [{"type": "TestWidget", "Offset": [1, 2]}]}]})",
                "/objects/0/components/0/Offset", "array of 3 numbers"},
        BadCase{"UnknownEnum", R"({"objects": [{"components": [{"type": "TestWidget", "Feeling": "Sad"}]}]})",
                "/objects/0/components/0/Feeling", "unknown value"},
        BadCase{"DanglingReference", R"({"objects": [{"components": [{"type": "TestWidget", "Target": "#ghost"}]}]})",
                "/objects/0/components/0/Target", "dangling reference"},
        BadCase{"ReferenceToWrongKind",
                R"({"objects": [{"id": "x"}, {"components": [{"type": "TestWidget", "Partner": "#x"}]}]})",
                "/objects/1/components/0/Partner", "no component of the expected type"},
        BadCase{"DuplicateId", R"({"objects": [{"id": "x"}, {"id": "x"}]})", "/objects/1/id", "used twice"},
        BadCase{"LayerOutOfRange", R"({"objects": [{"layer": 40}]})", "/objects/0/layer", "0..31"},
        BadCase{"UnknownObjectProperty", R"({"objects": [{"postion": [0, 0, 0]}]})", "/objects/0/postion",
                "unknown object property"},
        BadCase{"MissingTemplate", R"({"objects": [{"template": "templates/none.json"}]})", "/objects/0/template",
                "missing file"},
        BadCase{"TemplateOutsideContent", R"({"objects": [{"template": "../secret.json"}]})", "/objects/0/template",
                "leaves the content folder"},
        BadCase{"AbsoluteTemplatePath", R"({"objects": [{"template": "/etc/passwd"}]})", "/objects/0/template",
                "absolute"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContentLoadingTest, AComponentRefusingItsFieldsWhenItAwakesNamesTheFileAndTheObject) {
  Engine engine(Options());
  engine.CreateScene("s");
  try {
    // 11 is a valid integer and passes the field checks; it is Awake that refuses it. That
    // exception names no field, so the place stops at the object, B at index 1.
    Build(engine, R"({"objects": [{"name": "A"}, {"name": "B", "components": [{"type": "TestPicky", "Size": 11}]}]})");
    FAIL();
  } catch (const ContentError& e) {
    EXPECT_EQ(e.File(), "scenes/test.json");
    EXPECT_EQ(e.Place(), "/objects/1");
    EXPECT_NE(e.Reason().find("Picky: Size above 10"), std::string::npos) << e.what();
  }
}

TEST_F(ContentLoadingTest, TemplatesAreInstantiatedWithTheirOwnIdsAndOverrides) {
  // Partner refers to an id inside the template. Two copies in one scene do not clash over it,
  // because ids are resolved per copy.
  content.Write("templates/pair.json", R"({"objects": [
    {"name": "Pair", "components": [{"type": "TestWidget", "Count": 1, "Partner": "#other"}],
     "children": [{"name": "Other", "components": [{"type": "TestWidget", "id": "other", "Count": 2}]}]}]})");
  Engine engine(Options());
  engine.CreateScene("s");
  // set is keyed by component type, then by field: the first copy's Count goes from 1 to 7 while
  // the second keeps 1, so an override does not reach the shared template.
  auto roots = Build(engine, R"({"objects": [
    {"template": "templates/pair.json", "name": "First", "position": [4, 0, 0], "set": {"TestWidget": {"Count": 7}}},
    {"template": "templates/pair.json", "name": "Second"}]})");
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0]->Name(), "First");
  EXPECT_EQ(roots[0]->GetComponent<Widget>()->Count, 7);
  EXPECT_EQ(roots[1]->GetComponent<Widget>()->Count, 1);
  EXPECT_EQ(roots[0]->GetTransform().Position().x, 4.0f);
  // Each copy's reference points inside that copy.
  EXPECT_EQ(roots[0]->GetComponent<Widget>()->Partner.Get(), roots[0]->Child(0)->GetComponent<Widget>());
  EXPECT_EQ(roots[1]->GetComponent<Widget>()->Partner.Get(), roots[1]->Child(0)->GetComponent<Widget>());

  auto objectTemplate = engine.Assets().Load<ObjectTemplate>("templates/pair.json");
  SceneObject* third = Instantiate(*objectTemplate, Vec3(0, 5, 0), Quat(1, 0, 0, 0));
  EXPECT_EQ(third->GetTransform().Position().y, 5.0f);
}

class SceneLoadingTest : public ContentLoadingTest {
 protected:
  // The position in the list is the index LoadSceneAsync takes: 0 is first, 1 is second. The test
  // of unreadable scenes calls this again to restore the files between its cases.
  void SetUp() override {
    content.Write("build.json", R"({"scenes": ["first", "second"]})");
    content.Write("scenes/first.json", R"({"objects": [{"name": "F", "components": [{"type": "TestWidget"}]}]})");
    content.Write("scenes/second.json", R"({"objects": [{"name": "S"}, {"name": "S2"}]})");
  }
};

TEST_F(SceneLoadingTest, AsyncLoadsReplaceTheScenesAtTheNextFrameInOrder) {
  Engine engine(Options());
  engine.Startup();
  ASSERT_NE(engine.ActiveScene(), nullptr);
  EXPECT_EQ(engine.ActiveScene()->Name(), "first");
  // Both requests only wait here; the next frame carries out both, in the order they were made.
  auto a = engine.Scenes().LoadSceneAsync("second");
  auto b = engine.Scenes().LoadSceneAsync(0);  // a load while loading
  EXPECT_FALSE(a->IsDone());
  engine.RunFrame();
  EXPECT_TRUE(a->IsDone());
  EXPECT_TRUE(b->IsDone());
  ASSERT_EQ(engine.LoadedScenes().size(), 1u);
  EXPECT_EQ(engine.ActiveScene()->Name(), "first") << "the later load replaced the earlier";
  // This load is done, but its scene has since been replaced by the one b loaded, so there is none
  // to return.
  EXPECT_EQ(a->GetScene(), nullptr);
  // The one Widget belongs to the scene loaded last; a second would mean that the scene from
  // Startup had not been removed.
  EXPECT_EQ(engine.FindObjectsOfType<Widget>().size(), 1u);
}

/// Notes the frames (as the test counts them) in which its hooks ran.
struct FrameNotes : Component {
  // Static, so that all instances write one log in the order their hooks run. It outlives an
  // engine and has to be cleared before a check.
  static inline std::vector<std::string> notes;
  static inline int frame = 0;
  void Note(const char* hook) { notes.push_back(GameObject().Name() + "." + hook + "@" + std::to_string(frame)); }
  void Awake() override { Note("Awake"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
};
const bool frameNotesRegistered = RegisterComponent<FrameNotes>("TestFrameNotes");

/// Adds a FrameNotes object in its every Update, as game code may while a scene loads.
struct Spawner : Component {
  void Update() override {
    // Only the first Update makes an object, so the expected log holds a single one.
    if (Made) return;
    Made = true;
    GameObject().GetEngine().CreateObject("made in update")->AddComponent<FrameNotes>();
  }
  bool Made = false;
};

TEST_F(SceneLoadingTest, ASceneBuiltInAFrameStartsInTheNext) {
  content.Write("scenes/second.json", R"({"objects": [{"name": "A", "components": [{"type": "TestFrameNotes"}]},
                                                        {"name": "B", "components": [{"type": "TestFrameNotes"}]}]})");
  Engine engine(Options());
  engine.Startup();
  SceneObject* survivor = engine.CreateObject("survivor");
  // Without this the load of second would destroy the survivor, and with it the Spawner whose
  // Update must run in the frame of the build.
  engine.DontDestroyOnLoad(survivor);
  engine.RunFrame();
  FrameNotes::notes.clear();
  engine.Scenes().LoadSceneAsync("second");
  survivor->AddComponent<Spawner>();
  const int built = FrameNotes::frame = 1;
  engine.RunFrame();
  // Spells an entry as FrameNotes::Note does: at("A.Start", 2) gives "A.Start@2".
  auto at = [](const char* what, int frame) { return std::string(what) + "@" + std::to_string(frame); };
  // The scene's objects woke in the frame of the build, and nothing started in it: the scene's
  // components wait for the next frame, and what an Update makes starts in the next as always.
  EXPECT_EQ(FrameNotes::notes,
            (std::vector<std::string>{at("A.Awake", built), at("B.Awake", built), at("made in update.Awake", built)}));
  FrameNotes::notes.clear();
  // The scene's components start first in the next frame, in the order they woke; one destroyed
  // before then never starts.
  engine.DestroyImmediate(engine.ActiveScene()->FindRoot("B"));
  FrameNotes::frame = built + 1;
  engine.RunFrame();
  EXPECT_EQ(FrameNotes::notes,
            (std::vector<std::string>{at("A.Start", built + 1), at("made in update.Start", built + 1),
                                      at("A.Update", built + 1), at("made in update.Update", built + 1)}));
}

TEST_F(SceneLoadingTest, OnlyScenesOfTheBuildListCanBeLoaded) {
  Engine engine(Options());
  // Refused at the call, with no frame run. From the scenes folder, ../build would lead to the
  // existing build.json, but only listed names count; index 5 is past the two entries.
  EXPECT_THROW(engine.Scenes().LoadSceneAsync("third"), ContentError);
  EXPECT_THROW(engine.Scenes().LoadSceneAsync("../build"), ContentError);
  EXPECT_THROW(engine.Scenes().LoadSceneAsync(5), ContentError);
  // The list's own entries are checked too: reading a list that holds a path out of the folder
  // throws.
  content.Write("build.json", R"({"scenes": ["first", "../../etc/passwd"]})");
  EXPECT_THROW(engine.Scenes().LoadBuildList(), ContentError);
}

TEST_F(SceneLoadingTest, MalformedSceneFileNamesItsFile) {
  content.Write("scenes/second.json", R"({"objects": [ {"name": "S",, }]})");
  Engine engine(Options());
  engine.Startup();
  // The request is accepted because the name is listed; the double comma is reported only by
  // RunFrame.
  engine.Scenes().LoadSceneAsync("second");
  try {
    engine.RunFrame();
    FAIL();
  } catch (const ContentError& e) {
    EXPECT_EQ(e.File(), "scenes/second.json");
    EXPECT_NE(e.Reason().find("invalid JSON"), std::string::npos);
  }
}

TEST_F(SceneLoadingTest, AListedSceneThatCannotBeReadFailsTheFrameLikeAParseError) {
  testing::TempFolder outside;
  // A valid scene, so only its location can be the reason for refusing the link.
  outside.Write("elsewhere.json", R"({"objects": []})");
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* reason;
  };
  const Case cases[] = {
      {"missing", [&] { std::filesystem::remove(content.Path() / "scenes/second.json"); }, "missing file"},
      {"directory",
       [&] {
         std::filesystem::remove(content.Path() / "scenes/second.json");
         std::filesystem::create_directory(content.Path() / "scenes/second.json");
       },
       "missing file"},
      {"link out of the content folder",
       [&] {
         std::filesystem::remove(content.Path() / "scenes/second.json");
         std::filesystem::create_symlink(outside.Path() / "elsewhere.json", content.Path() / "scenes/second.json");
       },
       "leaves the content folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // gtest has already run SetUp once; this writes the files again, since the case before removed
    // second.json.
    SetUp();
    // Comes before Startup, which still succeeds because the scene it loads is first.
    c.make();
    Engine engine(Options());
    engine.Startup();
    auto op = engine.Scenes().LoadSceneAsync("second");
    try {
      engine.RunFrame();
      ADD_FAILURE() << "expected the frame to fail";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.File(), "scenes/second.json");
      EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << e.what();
    }
    EXPECT_FALSE(op->IsDone());
    // Clears what the case left, be it a directory, a link or nothing. A directory would keep the
    // next SetUp from writing the file; a link is removed itself and its target stays.
    std::filesystem::remove_all(content.Path() / "scenes/second.json");
  }
}

struct DestroyRecorder : Component {
  // Has to be set before the object is destroyed, since OnDestroy writes through it; the vector
  // must outlive the engine.
  std::vector<int>* log = nullptr;
  int id = 0;
  void OnDestroy() override { log->push_back(id); }
};

TEST_F(ContentLoadingTest, UnloadingDestroysRootsInSceneOrder) {
  // Teardown walks the roots from the back of the list (linear in their count): the order the
  // hooks see stays the scene's.
  std::vector<int> log;
  {
    Engine engine(Options());
    engine.CreateScene("s");
    for (int i = 0; i < 5; ++i) {
      auto* r = engine.CreateObject("o", nullptr)->AddComponent<DestroyRecorder>();
      r->log = &log;
      r->id = i;
    }
    engine.UnloadAllScenes();
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 3, 4}));
  }
}

}  // namespace
}  // namespace crumble::host
