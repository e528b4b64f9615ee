// Scene queries by type: the engine keeps the components of each concrete type in a list of their
// own, and a query visits only the lists whose type is the queried one or derives from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/engine.h"

namespace crumble::host {
namespace {

struct Animal : Component {};
struct Cat : Animal {};
struct Dog : Animal {};
struct Puppy : Dog {};
struct Stone : Component {};

/// A second base beside Component: found by a cross-cast.
struct Named {
  virtual ~Named() = default;
};
struct NamedStone : Stone, Named {};

template <class T>
std::vector<Component*> AsComponents(const std::vector<T*>& found) {
  std::vector<Component*> out;
  out.reserve(found.size());
  for (T* t : found) out.push_back(dynamic_cast<Component*>(t));
  return out;
}

class TypeQueryTest : public ::testing::Test {
 protected:
  Engine engine;
  template <class T>
  T* Add(const std::string& name, bool active = true) {
    SceneObject* o = engine.CreateObject(name);
    o->SetActive(active);
    return o->AddComponent<T>();
  }
};

TEST_F(TypeQueryTest, ABaseTypeFindsEveryDerivedTypeInCreationOrder) {
  Dog* dog = Add<Dog>("dog");
  Cat* cat = Add<Cat>("cat");
  Add<Stone>("stone");
  Puppy* hidden = Add<Puppy>("hidden puppy", false);
  Animal* animal = Add<Animal>("animal");
  Dog* dog2 = Add<Dog>("dog 2");
  NamedStone* named = Add<NamedStone>("named stone");

  EXPECT_EQ(AsComponents(engine.FindObjectsOfType<Animal>()), (std::vector<Component*>{dog, cat, animal, dog2}));
  EXPECT_EQ(AsComponents(engine.FindObjectsOfType<Animal>(true)),
            (std::vector<Component*>{dog, cat, hidden, animal, dog2}));
  EXPECT_EQ(AsComponents(engine.FindObjectsOfType<Dog>(true)), (std::vector<Component*>{dog, hidden, dog2}));
  EXPECT_EQ(engine.FindObjectsOfType<Puppy>(), std::vector<Puppy*>{});
  EXPECT_EQ(engine.FindObjectsOfType<Named>(), std::vector<Named*>{named});
  EXPECT_EQ(engine.FindObjectsOfType<Stone>().size(), 2u);

  // The first of several lists is the earliest made, whichever list it is in.
  EXPECT_EQ(engine.FindObjectOfType<Animal>(), dog);
  EXPECT_EQ(engine.FindObjectOfType<Puppy>(), nullptr);
  EXPECT_EQ(engine.FindObjectOfType<Puppy>(true), hidden);
  dog->GameObject().SetActive(false);
  EXPECT_EQ(engine.FindObjectOfType<Animal>(), cat);
  EXPECT_EQ(engine.FindObjectOfType<Animal>(true), dog);
}

TEST_F(TypeQueryTest, ATypeFirstMadeAfterTheQueryIsFoundByTheNextOne) {
  // The query has seen the cats' list only; a list made later, or one whose members were all gone
  // when it was asked, is judged when it next has a member.
  Cat* cat = Add<Cat>("cat");
  Dog* gone = Add<Dog>("dog");
  engine.DestroyImmediate(&gone->GameObject());
  EXPECT_EQ(AsComponents(engine.FindObjectsOfType<Animal>()), (std::vector<Component*>{cat}));
  engine.RunFrame();  // the empty slot is compacted away
  Dog* dog = Add<Dog>("dog");
  Puppy* puppy = Add<Puppy>("puppy");
  EXPECT_EQ(AsComponents(engine.FindObjectsOfType<Animal>()), (std::vector<Component*>{cat, dog, puppy}));
  EXPECT_EQ(AsComponents(engine.FindObjectsOfType<Dog>()), (std::vector<Component*>{dog, puppy}));
}

TEST_F(TypeQueryTest, ComponentsAddedAndDestroyedWhileWalkingAResult) {
  std::vector<Dog*> dogs;
  dogs.reserve(4);
  for (int i = 0; i < 4; ++i) dogs.push_back(Add<Dog>("dog " + std::to_string(i)));
  std::vector<Component*> added;
  for (Animal* a : engine.FindObjectsOfType<Animal>()) {
    // Every other one goes at the end of the frame, and each gets a cat beside it now.
    if (a == dogs[0] || a == dogs[2]) engine.Destroy(&a->GameObject());
    added.push_back(a->GameObject().AddComponent<Cat>());
  }
  // Marked objects stay found until the frame ends; the new cats are found at once.
  EXPECT_EQ(engine.FindObjectsOfType<Animal>().size(), 8u);
  engine.RunFrame();
  EXPECT_EQ(AsComponents(engine.FindObjectsOfType<Animal>()),
            (std::vector<Component*>{dogs[1], dogs[3], added[1], added[3]}));
  EXPECT_EQ(engine.FindObjectOfType<Cat>(), added[1]);
}

/// Asks the engine what is left of its kind while its scene goes.
struct Census : Animal {
  std::vector<std::vector<Animal*>>* seen = nullptr;
  void OnDestroy() override { seen->push_back(GameObject().GetEngine().FindObjectsOfType<Animal>(true)); }
};

TEST_F(TypeQueryTest, DuringASceneChangeTheQueriesSeeOnlyWhatIsLeft) {
  SceneObject* keeper = engine.CreateObject("keeper");
  Cat* survivor = keeper->AddComponent<Cat>();
  engine.DontDestroyOnLoad(keeper);
  std::vector<std::vector<Animal*>> seen;
  std::vector<Census*> census;
  for (int i = 0; i < 3; ++i) {
    census.push_back(Add<Census>("census " + std::to_string(i)));
    census.back()->seen = &seen;
  }
  Dog* dog = Add<Dog>("dog");

  engine.UnloadAllScenes();

  // The roots go in scene order: each census sees the survivor and the roots not yet destroyed.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], (std::vector<Animal*>{survivor, census[1], census[2], dog}));
  EXPECT_EQ(seen[1], (std::vector<Animal*>{survivor, census[2], dog}));
  EXPECT_EQ(seen[2], (std::vector<Animal*>{survivor, dog}));
  EXPECT_EQ(engine.FindObjectsOfType<Animal>(true), std::vector<Animal*>{survivor});

  // The next scene's components join the same lists, after the survivor.
  engine.CreateScene("next");
  Dog* next = Add<Dog>("next dog");
  EXPECT_EQ(AsComponents(engine.FindObjectsOfType<Animal>()), (std::vector<Component*>{survivor, next}));
  engine.RunFrame();
  EXPECT_EQ(engine.FindObjectOfType<Dog>(), next);
}

}  // namespace
}  // namespace crumble::host
