#include "host/name_hash.h"

namespace crumble::host {
namespace {
int32_t Fnv1a(std::string_view name, uint32_t basis) {
  uint32_t h = basis;
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  // Zero means "not computed" to callers that cache identifiers.
  return h == 0 ? 1 : int32_t(h);
}
}  // namespace

int32_t AnimatorStringToHash(std::string_view name) { return Fnv1a(name, 2166136261u); }
int32_t ShaderPropertyToId(std::string_view name) { return Fnv1a(name, 0x811C9DC5u ^ 0x5F3759DFu); }

}  // namespace crumble::host
