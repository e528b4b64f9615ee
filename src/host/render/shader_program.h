// A linked GL program built from one vertex and one fragment source. The sources are written once
// in the common subset of GLSL 3.30 core and GLSL ES 3.00; the dialect adds the version line and,
// for ES, the precision statements, so the same shaders run on desktops and phones.
// Main thread only, with the context it was built in current; the program owns its GL object.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "host/math.h"
#include "host/render/gl_object.h"

namespace crumble::host {

enum class ShaderDialect { Glsl330Core, GlslEs300 };

/// The lines put before every shader source of that dialect.
std::string_view ShaderPreamble(ShaderDialect dialect);

class ShaderProgram {
 public:
  /// Compiles and links; throws GraphicsError naming `name` + ".vert"/".frag" and the driver's log.
  ShaderProgram(std::string name, ShaderDialect dialect, std::string_view vertexSource,
                std::string_view fragmentSource);

  void Use() const;
  const std::string& Name() const { return name_; }

  // Uniform setters for the program in use; a uniform the linker dropped is silently skipped.
  void Set(const char* uniform, int value);
  void Set(const char* uniform, bool value) { Set(uniform, value ? 1 : 0); }
  void Set(const char* uniform, float value);
  void Set(const char* uniform, Vec2 value);
  void Set(const char* uniform, Vec3 value);
  void Set(const char* uniform, Vec4 value);
  void Set(const char* uniform, const glm::mat3& value);
  void Set(const char* uniform, const Mat4& value);

 private:
  int Location(const char* uniform);

  std::string name_;
  GlObject program_;
  std::unordered_map<std::string, int> locations_;
};

}  // namespace crumble::host
