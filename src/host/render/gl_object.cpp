/*
 * Creates and deletes GL objects behind one handle type, the kind choosing the matching GL call.
 * Name 0 stands for owning nothing: creation throws rather than return it, and Reset skips it, so
 * empty and moved-from handles need no GL call when destroyed.
 */
#include "host/render/gl_object.h"

#include <epoxy/gl.h>

#include "host/render/graphics_error.h"

namespace crumble::host {

GlObject GlObject::Create(GlObjectKind kind) {
  GLuint name = 0;
  switch (kind) {
    case GlObjectKind::Buffer: glGenBuffers(1, &name); break;
    case GlObjectKind::VertexArray: glGenVertexArrays(1, &name); break;
    case GlObjectKind::Texture: glGenTextures(1, &name); break;
    case GlObjectKind::Framebuffer: glGenFramebuffers(1, &name); break;
    case GlObjectKind::Renderbuffer: glGenRenderbuffers(1, &name); break;
    // The kind does not say which shader stage is meant, and glCreateShader needs one.
    case GlObjectKind::Shader: throw GraphicsError("GlObject::Create: use CreateShader for shaders");
    case GlObjectKind::Program: return CreateProgram();
  }
  // The name starts at 0, so it is still 0 here if the call above wrote nothing.
  if (name == 0) throw GraphicsError("GlObject::Create: the GL context gave no object name");
  return GlObject(kind, name);
}

GlObject GlObject::CreateShader(unsigned int stage) {
  GLuint name = glCreateShader(stage);
  if (name == 0) throw GraphicsError("GlObject::CreateShader: glCreateShader failed");
  return GlObject(GlObjectKind::Shader, name);
}

GlObject GlObject::CreateProgram() {
  GLuint name = glCreateProgram();
  if (name == 0) throw GraphicsError("GlObject::CreateProgram: glCreateProgram failed");
  return GlObject(GlObjectKind::Program, name);
}

void GlObject::Reset() {
  if (name_ == 0) return;
  // Clearing name_ before the deletion makes a second Reset do nothing; the copy supplies the
  // address the glDelete calls take.
  GLuint name = name_;
  name_ = 0;
  switch (kind_) {
    case GlObjectKind::Buffer: glDeleteBuffers(1, &name); break;
    case GlObjectKind::VertexArray: glDeleteVertexArrays(1, &name); break;
    case GlObjectKind::Texture: glDeleteTextures(1, &name); break;
    case GlObjectKind::Framebuffer: glDeleteFramebuffers(1, &name); break;
    case GlObjectKind::Renderbuffer: glDeleteRenderbuffers(1, &name); break;
    // GL only marks a shader that is still attached to a program, and frees it once it is
    // detached.
    case GlObjectKind::Shader: glDeleteShader(name); break;
    case GlObjectKind::Program: glDeleteProgram(name); break;
  }
}

}  // namespace crumble::host
