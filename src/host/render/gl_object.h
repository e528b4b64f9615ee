// Owning handles of GL objects: each deletes its object when it goes, so no GL name outlives the
// renderer that made it. Created and destroyed with the renderer's context current.
// That is the main thread, the one the device made its context current on.
#pragma once

#include <utility>

namespace crumble::host {

enum class GlObjectKind { Buffer, VertexArray, Texture, Framebuffer, Renderbuffer, Shader, Program };

class GlObject {
 public:
  GlObject() = default;
  /// Takes ownership of an existing GL name of that kind.
  GlObject(GlObjectKind kind, unsigned int name) : kind_(kind), name_(name) {}
  /// Makes a new, empty object of that kind (a shader needs CreateShader instead).
  static GlObject Create(GlObjectKind kind);
  /// Makes a shader object of the GL stage `stage` (GL_VERTEX_SHADER, GL_FRAGMENT_SHADER).
  static GlObject CreateShader(unsigned int stage);
  static GlObject CreateProgram();

  ~GlObject() { Reset(); }
  GlObject(const GlObject&) = delete;
  GlObject& operator=(const GlObject&) = delete;
  GlObject(GlObject&& other) noexcept : kind_(other.kind_), name_(std::exchange(other.name_, 0u)) {}
  GlObject& operator=(GlObject&& other) noexcept {
    if (this != &other) {
      Reset();
      kind_ = other.kind_;
      name_ = std::exchange(other.name_, 0u);
    }
    return *this;
  }

  unsigned int Name() const { return name_; }
  explicit operator bool() const { return name_ != 0; }
  void Reset();

 private:
  GlObjectKind kind_ = GlObjectKind::Buffer;
  unsigned int name_ = 0;
};

}  // namespace crumble::host
