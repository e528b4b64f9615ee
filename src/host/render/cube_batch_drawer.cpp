/*
 * Draws batches of coloured cubes from one fixed cube mesh and one instance buffer that is
 * refilled for each batch. The constructor records the layout of both buffers in a vertex array,
 * so Draw only has to bind it, upload instances and issue the call. Attributes 0 and 1 advance
 * with each vertex, 2 and 3 once per cube. Draw sets the depth, blend and culling state it relies
 * on, and afterwards turns depth writes back on and blending off.
 */
#include "host/render/cube_batch_drawer.h"

#include <epoxy/gl.h>

#include <array>

#include "host/render/graphics_error.h"

namespace crumble::host {
namespace {

// Cubes are scaled and moved but not rotated, so aNormal already is the world-space normal. The
// mesh has edge length 1, which makes w the edge length in the world.
const char* CubeVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aPositionSize;
layout(location = 3) in vec4 aColor;

uniform mat4 uWorldToClip;

out vec3 vWorldPosition;
out vec3 vNormal;
out vec4 vColor;

void main() {
  vec3 world = aPositionSize.xyz + aPosition * aPositionSize.w;
  vWorldPosition = world;
  vNormal = aNormal;
  vColor = aColor;
  gl_Position = uWorldToClip * vec4(world, 1.0);
}
)";

// The ambient light follows the normal's height: a top face (y = 1) takes the sky colour, a side
// face an even mix, a bottom face the ground colour. Fog grows linearly with distance: with a
// range of 10 to 30, a point 20 away is half fogged. Fog changes the colour but leaves alpha
// alone.
const char* CubeFragment = R"(
in vec3 vWorldPosition;
in vec3 vNormal;
in vec4 vColor;

uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec2 uFogRange;

layout(location = 0) out vec4 outColor;

void main() {
  vec3 normal = normalize(vNormal);
  float diffuse = max(dot(normal, uToLight), 0.0);
  vec3 ambient = mix(uAmbientGround, uAmbientSky, normal.y * 0.5 + 0.5);
  // Effects glow a little: their colour is what the designer picked, not only what the sun lights.
  vec3 color = vColor.rgb * (0.35 + ambient + uLightColor * diffuse);
  float fog = 0.0;
  if (uFogRange.y > uFogRange.x) {
    float distance = length(vWorldPosition - uCameraPosition);
    fog = clamp((distance - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
  }
  outColor = vec4(mix(color, uFogColor, fog), vColor.a);
}
)";

// Six packed floats, 24 bytes in all; the normal starts at byte 12, the offset given to attribute
// 1.
struct CubeVertexData {
  float position[3];
  float normal[3];
};

// 36 vertices of a unit cube centred at the origin, clockwise seen from outside (the meshes' winding).
std::array<CubeVertexData, 36> UnitCube() {
  std::array<CubeVertexData, 36> v{};
  const float n[6][3] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
  int k = 0;
  for (int face = 0; face < 6; ++face) {
    glm::vec3 normal(n[face][0], n[face][1], n[face][2]);
    // Two axes across the face, ordered so that (a, b, normal) turns the same way for every face.
    glm::vec3 a = std::abs(normal.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    // With b = normal x a, a x b gives the normal back on every face, so one corner order suits
    // all six. For the top face a is +x and b is -z.
    glm::vec3 b = glm::cross(normal, a);
    glm::vec3 c = normal * 0.5f;
    glm::vec3 corners[4] = {c - a * 0.5f - b * 0.5f, c + a * 0.5f - b * 0.5f, c + a * 0.5f + b * 0.5f,
                            c - a * 0.5f + b * 0.5f};
    // Two triangles sharing the diagonal from corner 0 to corner 2; six faces of six vertices make
    // the 36.
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i : order) {
      v[size_t(k)] = {{corners[i].x, corners[i].y, corners[i].z}, {normal.x, normal.y, normal.z}};
      ++k;
    }
  }
  return v;
}

}  // namespace

CubeBatchDrawer::CubeBatchDrawer(ShaderDialect dialect)
    : program_("cubes", dialect, CubeVertex, CubeFragment),
      vertexArray_(GlObject::Create(GlObjectKind::VertexArray)),
      cubeBuffer_(GlObject::Create(GlObjectKind::Buffer)),
      instanceBuffer_(GlObject::Create(GlObjectKind::Buffer)) {
  auto cube = UnitCube();
  glBindVertexArray(vertexArray_.Name());
  glBindBuffer(GL_ARRAY_BUFFER, cubeBuffer_.Name());
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof cube), cube.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(CubeVertexData), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(CubeVertexData), reinterpret_cast<void*>(12));
  // glVertexAttribPointer captures the buffer bound at the time of the call, so this bind must
  // come before attributes 2 and 3 are described.
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_.Name());
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(CubeInstance), reinterpret_cast<void*>(0));
  glVertexAttribDivisor(2, 1);
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(CubeInstance), reinterpret_cast<void*>(16));
  glVertexAttribDivisor(3, 1);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  ThrowOnGlError("CubeBatchDrawer: set-up");
}

int CubeBatchDrawer::Draw(const CameraView& camera, const RenderSettings& settings, std::span<const CubeBatch> batches,
                          uint64_t& cubes) {
  bool any = false;
  for (const CubeBatch& b : batches) any = any || !b.instances.empty();
  if (!any) return 0;

  program_.Use();
  program_.Set("uWorldToClip", camera.WorldToClip());
  program_.Set("uCameraPosition", camera.position);
  // The shader wants the direction towards the light. A zero vector cannot be normalised, so it
  // falls back to light from straight above.
  Vec3 toLight = -settings.lightDirection;
  program_.Set("uToLight", glm::length(toLight) > 0.0f ? glm::normalize(toLight) : Vec3(0.0f, 1.0f, 0.0f));
  program_.Set("uLightColor", settings.lightColor);
  program_.Set("uAmbientSky", settings.ambientSky);
  program_.Set("uAmbientGround", settings.ambientGround);
  program_.Set("uFogColor", Vec3(settings.skyColor));
  // Equal ends switch the fog off in the shader, which also avoids dividing by zero there.
  program_.Set("uFogRange", settings.fog.enabled ? Vec2(settings.fog.start, settings.fog.end) : Vec2(0.0f));

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Opaque meshes in front still hide cubes, but cubes do not hide one another; they blend in the
  // order they are drawn.
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Must match the winding of UnitCube, or culling would remove the outer faces and show the inner
  // ones.
  glFrontFace(GL_CW);
  glBindVertexArray(vertexArray_.Name());
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_.Name());
  int calls = 0;
  for (const CubeBatch& b : batches) {
    if (b.instances.empty()) continue;
    size_t bytes = b.instances.size_bytes();
    // Orphan the storage each batch: the device may still read the previous batch's instances.
    if (bytes > instanceRoom_) instanceRoom_ = bytes + bytes / 2;
    // The room grows by half again: 100 cubes need 3200 bytes and reserve 4800, enough for 150.
    // The buffer keeps its name, so the vertex array's pointers stay valid.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceRoom_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), b.instances.data());
    glDrawArraysInstanced(GL_TRIANGLES, 0, 36, GLsizei(b.instances.size()));
    ++calls;
    cubes += b.instances.size();
  }
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // The depth mask also governs glClear, so leaving it off would keep a later depth clear from
  // working.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glUseProgram(0);
  ThrowOnGlError("CubeBatchDrawer::Draw");
  return calls;
}

}  // namespace crumble::host
