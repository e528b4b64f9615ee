// seeds: content/stages/*.json
#include "character/voxel_character_data.h"
#include "fuzz_support.h"
#include "host/asset_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace crumble;
  host::Engine& engine = fuzz::Engine();
  // Load takes a content path rather than text, so the input must be on disk under the engine's
  // content root first.
  fuzz::WriteContentFile("stages/fuzz.json", data, size);
  fuzz::ExpectOnlyContentErrors([&] { engine.Assets().Load<VoxelCharacterData>("stages/fuzz.json"); });
  // Every input reuses one path, so a stage still held from this input must not linger into the
  // next.
  engine.Assets().ReleaseUnused();
  return 0;
}
