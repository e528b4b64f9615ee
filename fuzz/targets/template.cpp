// seeds: content/templates/*.json
// Object templates loaded from a file and instantiated.
#include "fuzz_support.h"
#include "host/asset_store.h"
#include "host/object_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace crumble;
  host::Engine& engine = fuzz::Engine();
  // Instantiate is given a path, so the input is written into the content copy before the scene is
  // made.
  fuzz::WriteContentFile("templates/fuzz.json", data, size);
  fuzz::ExpectOnlyContentErrors([&] {
    engine.SetActiveScene(engine.CreateScene("fuzz"));
    host::Instantiate("templates/fuzz.json");
  });
  // Outside the guarded call, so the scene is unloaded even when Instantiate throws; unloading
  // comes first so that assets held only by its objects can then be released.
  engine.UnloadAllScenes();
  engine.Assets().ReleaseUnused();
  return 0;
}
