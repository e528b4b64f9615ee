// Scene teardown: unloading a scene of many root objects costs a constant time per object, so
// 80,000 and 800,000 empty roots take about the same nanoseconds each.
#include <string>

#include "bench.h"
#include "host/engine.h"
#include "host/scene.h"

namespace crumble::bench {
namespace {

double SecondsToUnload(int roots) {
  host::Engine engine;
  return MedianSeconds(
      3, [&] { engine.UnloadAllScenes(); },
      [&] {
        engine.SetActiveScene(engine.CreateScene("many"));
        for (int i = 0; i < roots; ++i) engine.CreateObject("o", nullptr);
      });
}

CRUMBLE_BENCHMARK("scene teardown") {
  double small = SecondsToUnload(80000) / 80000.0 * 1e9;
  double large = SecondsToUnload(800000) / 800000.0 * 1e9;
  Print("scene teardown, 80,000 empty roots: per object", small, "ns");
  PrintAgainst("scene teardown, 800,000 empty roots: per object", large, small, "ns");
}

}  // namespace
}  // namespace crumble::bench
