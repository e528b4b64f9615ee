// seeds: content/scenes/*.json content/templates/*.json
// Scene files built into a scene (their objects awake), then unloaded.
#include "fuzz_support.h"
#include "host/asset_store.h"
#include "host/object_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace crumble;
  host::Engine& engine = fuzz::Engine();
  fuzz::ExpectOnlyContentErrors([&] {
    host::Json json = host::AssetStore::ParseJson(fuzz::Text(data, size), "scenes/fuzz.json");
    host::Scene* scene = engine.CreateScene("fuzz");
    engine.SetActiveScene(scene);
    host::BuildObjects(engine, json, "scenes/fuzz.json", scene, nullptr);
  });
  engine.UnloadAllScenes();
  engine.Assets().ReleaseUnused();
  return 0;
}
