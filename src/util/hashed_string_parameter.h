// A parameter name for the animator or a shader, hashed on first use and cached.
// Main thread only: ParameterHash() writes its cache on first use.
#pragma once

#include <cstdint>
#include <string>

namespace crumble {

enum class HashType : int32_t { SHADER = 0, ANIMATOR = 1 };

struct HashedStringParameter {
  std::string ParameterString;
  HashType Type = HashType::ANIMATOR;

  /// The identifier of ParameterString in the registry named by Type (0 for an unknown type).
  int32_t ParameterHash();

 private:
  int32_t parameterHash = 0;
};

}  // namespace crumble
