// seeds: content/animations/body_idle.json content/animations/body_walk.json content/animations/body_jump_attack.json content/animations/body_ground_attack.json
#include "fuzz_support.h"
#include "host/animator_clip.h"
#include "host/asset_store.h"

// Parses the input as JSON and builds an animation clip from it, all in memory; the path only
// labels the input, and a ContentError from either step counts as a normal end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace crumble;
  host::Engine& engine = fuzz::Engine();
  fuzz::ExpectOnlyContentErrors([&] {
    host::ReadContext ctx(engine, "animations/fuzz.json");
    host::AnimationClip::FromJson(host::AssetStore::ParseJson(fuzz::Text(data, size), "animations/fuzz.json"), ctx);
  });
  return 0;
}
