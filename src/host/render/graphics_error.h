// Errors of the graphics layer. Every message names the place and the reason ("voxel_lit.frag:
// failed to compile: 0:12(3): error: ..."), so that a report from a player's machine is enough to
// find the fault.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace crumble::host {

class GraphicsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Throws GraphicsError naming `where` when the GL context holds an error flag; clears every flag.
/// Needs a current GL context.
void ThrowOnGlError(std::string_view where);

/// The GL error code as its name ("GL_INVALID_OPERATION").
std::string GlErrorName(unsigned int code);

}  // namespace crumble::host
