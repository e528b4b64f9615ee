/*
 * Registers the struct and its enum with the host by field name, and turns the parameter's string
 * into an integer identifier through the lookup that Type selects.
 */
#include "util/hashed_string_parameter.h"

#include "host/field_codec.h"
#include "host/name_hash.h"

namespace crumble {

namespace {
const bool enumRegistered =
    host::RegisterEnum<HashType>({{"SHADER", HashType::SHADER}, {"ANIMATOR", HashType::ANIMATOR}});
const bool registered = host::RegisterStruct<HashedStringParameter>("HashedStringParameter", [](auto& type) {
  type.Field("ParameterString", &HashedStringParameter::ParameterString).Field("Type", &HashedStringParameter::Type);
});
}  // namespace

int32_t HashedStringParameter::ParameterHash() {
  // Zero marks a hash not yet stored; once it is non-zero, ParameterString and Type are no longer
  // consulted.
  if (parameterHash != 0) return parameterHash;
  int32_t hash = 0;
  switch (Type) {
    case HashType::ANIMATOR: hash = host::AnimatorStringToHash(ParameterString); break;
    case HashType::SHADER: hash = host::ShaderPropertyToId(ParameterString); break;
    // Returns without caching, so a later call with a known Type still computes.
    default: return 0;
  }
  parameterHash = hash;
  return hash;
}

}  // namespace crumble
