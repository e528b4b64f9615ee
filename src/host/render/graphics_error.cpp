/*
 * Turns OpenGL's error flags into exceptions: ThrowOnGlError collects the pending flags, names
 * them through GlErrorName and throws one GraphicsError listing them.
 */
#include "host/render/graphics_error.h"

#include <epoxy/gl.h>

#include <cstdio>

namespace crumble::host {

std::string GlErrorName(unsigned int code) {
  switch (code) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    default: {
      char text[32];
      // Other codes are padded to four hex digits: 0x503 becomes "GL error 0x0503".
      std::snprintf(text, sizeof text, "GL error 0x%04X", code);
      return text;
    }
  }
}

void ThrowOnGlError(std::string_view where) {
  std::string reasons;
  // A context may hold several flags at once; read them all so the next check starts clean.
  for (int guard = 0; guard < 16; ++guard) {
    // Without a usable context glGetError may report errors endlessly, hence the bound of 16
    // reads.
    GLenum code = glGetError();
    if (code == GL_NO_ERROR) break;
    if (!reasons.empty()) reasons += ", ";
    reasons += GlErrorName(code);
  }
  if (!reasons.empty()) throw GraphicsError(std::string(where) + ": " + reasons);
}

}  // namespace crumble::host
