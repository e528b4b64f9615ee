// seeds: content/animations/body_animator.json
#include "host/animator_controller.h"
#include "fuzz_support.h"
#include "host/asset_store.h"

// Parses the input as JSON and reads an animator controller from it, then has the shared engine
// drop unused assets, which happens after a rejected input too because the ContentError is already
// swallowed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace crumble;
  host::Engine& engine = fuzz::Engine();
  fuzz::ExpectOnlyContentErrors([&] {
    host::ReadContext ctx(engine, "animations/fuzz.json");
    host::AnimatorController::FromJson(host::AssetStore::ParseJson(fuzz::Text(data, size), "animations/fuzz.json"),
                                       ctx);
  });
  engine.Assets().ReleaseUnused();
  return 0;
}
