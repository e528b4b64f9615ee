// seeds: content/ai/*.xml
#include "fuzz_support.h"
#include "host/bt/behavior_tree_asset.h"

// Hands the raw bytes as text to the behaviour tree parser, with no engine or file involved.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  crumble::fuzz::ExpectOnlyContentErrors(
      [&] { crumble::host::bt::BehaviorTreeAsset::Parse(crumble::fuzz::Text(data, size), "ai/fuzz.xml"); });
  return 0;
}
