#include "host/ui/button_click_sound.h"

#include <gtest/gtest.h>

#include <memory>

#include "host/audio/audio.h"
#include "host/input.h"
#include "host/ui/button.h"
#include "host/ui/image.h"
#include "ui_fixture.h"

namespace crumble::host::ui {
namespace {

// A button at the centre of the 540 x 960 screen (x 220..320, y 455..505) and the UI's click sound
// on the canvas. The engine has no audio device: the sounds are asked for and stay silent.
class ButtonClickSoundTest : public testing::UiFixture {
 protected:
  ButtonClickSoundTest() {
    RectTransform* rect = Box("Button", {0.5f, 0.5f}, {0, 0}, {200, 100});
    rect->GameObject().AddComponent<Image>();
    button = rect->GameObject().AddComponent<Button>();
    button->OnClick.Subscribe([this] {
      ++clicks;
      soundsAtClick = AudioOf(engine).SoundsRequested();
    });
    sound = root->AddComponent<ButtonClickSound>();
    sound->Sound = std::make_shared<SoundClip>();
  }
  void Tap(Vec2 at, Vec2 releaseAt) {
    Input& input = engine.GetInput();
    input.PressPointer(at);
    Frames(1);
    input.MovePointer(releaseAt);
    input.ReleasePointer(releaseAt);
    Frames(1);
  }
  int Sounds() { return AudioOf(engine).SoundsRequested(); }

  Button* button = nullptr;
  ButtonClickSound* sound = nullptr;
  int clicks = 0;
  int soundsAtClick = -1;
};

TEST_F(ButtonClickSoundTest, AClickThroughThePointerAsksForTheSoundBeforeItsHandlersRun) {
  ASSERT_FALSE(AudioOf(engine).IsOpen()) << "a test run has no audio device";
  Tap({270, 480}, {270, 480});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(Sounds(), 1);
  EXPECT_EQ(soundsAtClick, 1) << "heard before the handler, which may unload the button";
  Tap({270, 480}, {270, 480});
  EXPECT_EQ(Sounds(), 2) << "every click";
}

TEST_F(ButtonClickSoundTest, WhatIsNoClickMakesNoSound) {
  Tap({270, 480}, {100, 100});  // released off the button
  Tap({100, 100}, {100, 100});  // beside it
  button->SetInteractable(false);
  Tap({270, 480}, {270, 480});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(Sounds(), 0);
}

TEST_F(ButtonClickSoundTest, WithoutAnEnabledSoundAClickIsSilentAndTheLastEnabledSoundIsHeard) {
  sound->SetEnabled(false);
  Tap({270, 480}, {270, 480});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(Sounds(), 0);

  // Two enabled: the later one plays, once.
  sound->SetEnabled(true);
  auto* other = engine.CreateObject("Level UI")->AddComponent<ButtonClickSound>();
  auto otherClip = std::make_shared<SoundClip>();
  other->Sound = otherClip;
  other->Volume = 0.5f;
  Tap({270, 480}, {270, 480});
  EXPECT_EQ(Sounds(), 1);
  engine.Destroy(&other->GameObject());
  Frames(1);
  Tap({270, 480}, {270, 480});
  EXPECT_EQ(Sounds(), 2) << "back to the first once the later one is gone";
}

}  // namespace
}  // namespace crumble::host::ui
