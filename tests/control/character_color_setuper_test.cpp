/*
 * Each draw builds a fresh body and palette component, activates the component and reads back the
 * colour the body ended with. Calls to the helper therefore share only the engine, and repeated
 * calls show which palette entries can come up.
 */
#include <gtest/gtest.h>

#include <set>

#include "character/body_test_fixture.h"
#include "control/character_color_setuper.h"

namespace crumble {
namespace {

// The setter runs on creation: built inactive, its fields set, then activated, as a file builds it.
Rgba ColourFrom(host::Engine& engine, const std::vector<Rgba>& palette) {
  testing::BodyParts b = testing::MakeBody(engine, {testing::MakeStage(0, 0)});
  b.body->CharacterColor = Rgba(0.1f, 0.2f, 0.3f, 1.0f);
  host::SceneObject* o = engine.CreateObject("Colour");
  o->SetActive(false);
  auto* setuper = o->AddComponent<CharacterColorSetuper>();
  setuper->PossibleColors = palette;
  setuper->Character.Reset(b.body);
  o->SetActive(true);
  return b.body->CharacterColor;
}

TEST(CharacterColorSetuperTest, EveryPaletteEntryCanBeDrawnAndAPaletteOfOneIsThatColour) {
  host::Engine engine;
  const Rgba red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1);
  EXPECT_EQ(ColourFrom(engine, {green}), green);
  EXPECT_EQ(ColourFrom(engine, {}), Rgba(0.1f, 0.2f, 0.3f, 1.0f)) << "an empty palette keeps the authored colour";
  std::set<float> drawn;
  for (int i = 0; i < 60; ++i) {
    Rgba c = ColourFrom(engine, {red, green, blue});
    // The weights give each palette colour its own sum: red 1, green 2, blue 4. A set of these
    // sums shows which colours came up, and a mixed or authored colour would add another number.
    drawn.insert(c.r * 1 + c.g * 2 + c.b * 4);
  }
  EXPECT_EQ(drawn, (std::set<float>{1, 2, 4})) << "the last colour is drawn too";
}

}  // namespace
}  // namespace crumble
