// Stable identifiers of names, for animator parameters and shader properties. The same name always
// gives the same non-zero identifier, in every run and on every machine.
// Pure functions: safe on any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace crumble::host {

/// Identifier of an animator parameter or state name.
int32_t AnimatorStringToHash(std::string_view name);
/// Identifier of a shader property name.
int32_t ShaderPropertyToId(std::string_view name);

}  // namespace crumble::host
