/*
 * Turns a pair of GLSL sources into a linked GL program and sends uniform values to it. The
 * constructor compiles each stage behind the dialect's preamble, links the two and throws with the
 * driver's log if either step fails, so a constructed object holds a linked program. Each setter
 * gets its location through a cache kept per program, then writes to whichever program GL has in
 * use, so Use() must come before Set().
 */
#include "host/render/shader_program.h"

#include <epoxy/gl.h>

#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "host/render/graphics_error.h"

namespace crumble::host {
namespace {

// The reported length counts the terminating zero and is 0 when there is no log. The buffer keeps
// at least one zeroed char, so an absent log comes back as an empty string.
std::string ShaderLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> log(size_t(length > 1 ? length : 1), '\0');
  glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
  return log.data();
}

std::string ProgramLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> log(size_t(length > 1 ? length : 1), '\0');
  glGetProgramInfoLog(program, GLsizei(log.size()), nullptr, log.data());
  return log.data();
}

GlObject CompileStage(const std::string& fileName, GLenum stage, ShaderDialect dialect, std::string_view source) {
  GlObject shader = GlObject::CreateShader(stage);
  std::string_view preamble = ShaderPreamble(dialect);
  // Explicit lengths are passed because a string_view need not end in a zero. The preamble goes
  // first since #version must precede everything else in the shader.
  const char* parts[] = {preamble.data(), source.data()};
  const GLint lengths[] = {GLint(preamble.size()), GLint(source.size())};
  glShaderSource(shader.Name(), 2, parts, lengths);
  glCompileShader(shader.Name());
  GLint ok = GL_FALSE;
  glGetShaderiv(shader.Name(), GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) throw GraphicsError(fileName + ": failed to compile: " + ShaderLog(shader.Name()));
  return shader;
}

}  // namespace

std::string_view ShaderPreamble(ShaderDialect dialect) {
  switch (dialect) {
    case ShaderDialect::Glsl330Core: return "#version 330 core\n";
    // ES fragment shaders have no default precision for float or sampler2DShadow, so they would
    // not compile without these statements.
    case ShaderDialect::GlslEs300:
      return "#version 300 es\n"
             "precision highp float;\n"
             "precision highp int;\n"
             "precision highp sampler2D;\n"
             "precision highp sampler2DShadow;\n";
  }
  return "";
}

ShaderProgram::ShaderProgram(std::string name, ShaderDialect dialect, std::string_view vertexSource,
                             std::string_view fragmentSource)
    : name_(std::move(name)) {
  GlObject vertex = CompileStage(name_ + ".vert", GL_VERTEX_SHADER, dialect, vertexSource);
  GlObject fragment = CompileStage(name_ + ".frag", GL_FRAGMENT_SHADER, dialect, fragmentSource);
  program_ = GlObject::CreateProgram();
  glAttachShader(program_.Name(), vertex.Name());
  glAttachShader(program_.Name(), fragment.Name());
  glLinkProgram(program_.Name());
  GLint ok = GL_FALSE;
  glGetProgramiv(program_.Name(), GL_LINK_STATUS, &ok);
  // The log is fetched before the throw, and the stages are detached on success and failure alike:
  // GL keeps a deleted shader alive while it is attached, and a linked program no longer needs it.
  std::string log = ok == GL_TRUE ? std::string() : ProgramLog(program_.Name());
  glDetachShader(program_.Name(), vertex.Name());
  glDetachShader(program_.Name(), fragment.Name());
  if (ok != GL_TRUE) throw GraphicsError(name_ + ": failed to link: " + log);
}

void ShaderProgram::Use() const { glUseProgram(program_.Name()); }

int ShaderProgram::Location(const char* uniform) {
  auto found = locations_.find(uniform);
  if (found != locations_.end()) return found->second;
  int location = glGetUniformLocation(program_.Name(), uniform);
  // A location of -1 is cached too, so a missing uniform is queried once; glUniform calls ignore
  // -1.
  locations_.emplace(uniform, location);
  return location;
}

void ShaderProgram::Set(const char* uniform, int value) { glUniform1i(Location(uniform), value); }
void ShaderProgram::Set(const char* uniform, float value) { glUniform1f(Location(uniform), value); }
void ShaderProgram::Set(const char* uniform, Vec2 value) { glUniform2fv(Location(uniform), 1, glm::value_ptr(value)); }
void ShaderProgram::Set(const char* uniform, Vec3 value) { glUniform3fv(Location(uniform), 1, glm::value_ptr(value)); }
void ShaderProgram::Set(const char* uniform, Vec4 value) { glUniform4fv(Location(uniform), 1, glm::value_ptr(value)); }
void ShaderProgram::Set(const char* uniform, const glm::mat3& value) {
  // GL_FALSE means no transpose: glm stores matrices by column, as GL expects.
  glUniformMatrix3fv(Location(uniform), 1, GL_FALSE, glm::value_ptr(value));
}
void ShaderProgram::Set(const char* uniform, const Mat4& value) {
  glUniformMatrix4fv(Location(uniform), 1, GL_FALSE, glm::value_ptr(value));
}

}  // namespace crumble::host
