/*
 * Runs the audio with its device closed and checks what can be seen without hearing: requests are
 * counted, the music is chosen and volumes are kept as preferences. It also checks that a file
 * which is no sound is refused at load, and that the sounds of the content folder load.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/asset_store.h"
#include "host/audio/audio.h"
#include "host/audio/music_player.h"
#include "host/content_error.h"
#include "host/engine.h"
#include "support/temp_folder.h"

namespace crumble::host {
namespace {

TEST(AudioTest, SilentRunsPlayWithoutErrorAndKeepVolumesAsPreferences) {
  EngineOptions options;
  options.contentRoot = CRUMBLE_CONTENT_DIR;
  Engine engine(options);
  Audio& audio = AudioOf(engine);
  ASSERT_FALSE(audio.IsOpen()) << "nothing opens the device unless the app asks";
  auto hit = engine.Assets().Load<SoundClip>("sounds/hit.wav");
  audio.PlaySound(hit, 0.5f);
  audio.PlaySound(nullptr);
  // One of two calls: the null clip is not counted, though the silent one is.
  EXPECT_EQ(audio.SoundsRequested(), 1);

  SceneObject* o = engine.CreateObject("Music");
  auto* player = o->AddComponent<MusicPlayer>();
  player->Music = engine.Assets().Load<SoundClip>("sounds/music_level.wav");
  engine.RunFrame();
  EXPECT_EQ(audio.CurrentMusic(), player->Music.get()) << "the music is chosen also when it cannot be heard";

  EXPECT_EQ(audio.MusicVolume(), 70);
  // Both values lie outside the range: 140 is kept as 100, and -5 becomes 0.
  audio.SetMusicVolume(140);
  audio.SetEffectsVolume(-5);
  EXPECT_EQ(engine.GetPreferences().GetInt(MusicVolumeKey), 100);
  EXPECT_EQ(audio.EffectsVolume(), 0);
}

TEST(AudioTest, ASoundThatIsNoSoundFailsAtLoad) {
  testing::TempFolder folder;
  // An output stream does not create folders, so this one must exist first.
  std::filesystem::create_directories(folder.Path() / "sounds");
  std::ofstream(folder.Path() / "sounds" / "bad.wav") << "this is text";
  EngineOptions options;
  options.contentRoot = folder.Path();
  Engine engine(options);
  try {
    engine.Assets().Load<SoundClip>("sounds/bad.wav");
    FAIL() << "a text file was taken for a sound";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.File(), "sounds/bad.wav");
    EXPECT_NE(std::string(e.what()).find("not a WAV or OGG"), std::string::npos) << e.what();
  }
}

TEST(AudioTest, EveryMadeSoundIsAWaveFile) {
  EngineOptions options;
  options.contentRoot = CRUMBLE_CONTENT_DIR;
  Engine engine(options);
  // A failure names its sound and the loop goes on to the next.
  for (const char* name : {"hit", "crumble", "gather", "stage_up", "death", "click", "music_menu", "music_level"})
    EXPECT_NO_THROW(engine.Assets().Load<SoundClip>(std::string("sounds/") + name + ".wav")) << name;
}

}  // namespace
}  // namespace crumble::host
