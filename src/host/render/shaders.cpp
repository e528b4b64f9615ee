/*
 * Holds the GLSL text of two programs: one shades surfaces with light, shadow and fog, the other
 * writes depth alone. They meet in the shadow map, whose depths the lit fragment stage compares
 * with the position its vertex stage projected through uWorldToShadow. No source has a #version
 * line, so each needs a preamble before it compiles.
 */
#include "host/render/shaders.h"

namespace crumble::host::shaders {

// Dividing by the normal's length keeps the shadow offset a true world distance under scaling:
// with a length of 2 and an offset of 0.1, the normal is multiplied by 0.05 and moves the point
// 0.1. Only the shadow lookup is shifted; gl_Position uses the unmoved point.
const std::string_view LitVertex = R"(
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;

uniform mat4 uLocalToWorld;
uniform mat3 uNormalToWorld;
uniform mat4 uWorldToClip;
uniform mat4 uWorldToShadow;
// World distance a point moves along its normal before the shadow map is looked up: keeps lit
// surfaces from shadowing themselves.
uniform float uShadowNormalOffset;

out vec3 vWorldPosition;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
out vec4 vShadowPosition;

void main() {
  // A hidden voxel side has every field zero, w included: its triangles collapse and are clipped.
  vec4 world = uLocalToWorld * aPosition;
  vec3 normal = uNormalToWorld * aNormal;
  vWorldPosition = world.xyz;
  vNormal = normal;
  vColor = aColor;
  vUv = aUv;
  float normalLength = length(normal);
  vec3 offset = normalLength > 0.0 ? normal * (uShadowNormalOffset / normalLength) : vec3(0.0);
  vShadowPosition = uWorldToShadow * vec4(world.xyz + offset, 1.0);
  gl_Position = uWorldToClip * world;
}
)";

// uToLight must have unit length, or diffuse is scaled by it. Points outside the map count as lit,
// and four lookups summing to 2.0 at strength 0.5 give a visibility of 0.75. Ambient runs from
// ground at normal.y -1 to sky at 1. With a fog range of 10 to 30, a distance of 20 gives half
// fog. The two samplers differ in type, so they need different texture units even while switched
// off, or GL rejects the draw.
const std::string_view LitFragment = R"(
in vec3 vWorldPosition;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
in vec4 vShadowPosition;

uniform vec4 uMaterialColor;
uniform bool uUseVertexColor;
uniform bool uUseTexture;
uniform sampler2D uVoxelTexture;

uniform bool uShadowsEnabled;
uniform sampler2DShadow uShadowMap;
uniform vec2 uShadowTexelSize;
uniform float uShadowStrength;

uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;

uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
// Start and end distance of linear fog; an end not beyond the start turns fog off.
uniform vec2 uFogRange;

layout(location = 0) out vec4 outColor;

float LightVisibility() {
  if (!uShadowsEnabled) return 1.0;
  vec3 p = vShadowPosition.xyz / vShadowPosition.w;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0) return 1.0;
  // Beyond the far plane nothing is recorded: compare against the far plane itself, which only an
  // empty texel passes.
  p.z = min(p.z, 1.0);
  // Four filtered lookups half a texel apart soften the edge over three texels. Explicit level:
  // this runs in non-uniform control flow.
  vec2 d = 0.5 * uShadowTexelSize;
  float sum = textureLod(uShadowMap, vec3(p.xy + vec2(-d.x, -d.y), p.z), 0.0) +
              textureLod(uShadowMap, vec3(p.xy + vec2(d.x, -d.y), p.z), 0.0) +
              textureLod(uShadowMap, vec3(p.xy + vec2(-d.x, d.y), p.z), 0.0) +
              textureLod(uShadowMap, vec3(p.xy + vec2(d.x, d.y), p.z), 0.0);
  return mix(1.0, sum * 0.25, uShadowStrength);
}

void main() {
  vec3 normal = normalize(vNormal);
  vec4 base = uMaterialColor;
  if (uUseVertexColor) base *= vColor;
  if (uUseTexture) base.rgb *= texture(uVoxelTexture, vUv).rgb;

  float diffuse = max(dot(normal, uToLight), 0.0);
  if (diffuse > 0.0) diffuse *= LightVisibility();
  vec3 ambient = mix(uAmbientGround, uAmbientSky, normal.y * 0.5 + 0.5);
  vec3 color = base.rgb * (ambient + uLightColor * diffuse);

  float fog = 0.0;
  if (uFogRange.y > uFogRange.x) {
    float distance = length(vWorldPosition - uCameraPosition);
    fog = clamp((distance - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
  }
  outColor = vec4(mix(color, uFogColor, fog), 1.0);
}
)";

// Reads only the position, at the same location as in the lit shader, so one mesh layout serves
// both. An all-zero vertex stays zero here too and casts nothing.
const std::string_view DepthVertex = R"(
layout(location = 0) in vec4 aPosition;
uniform mat4 uLocalToClip;
void main() {
  gl_Position = uLocalToClip * aPosition;
}
)";

// Empty because the rasteriser supplies the depth; there is no colour output to write.
const std::string_view DepthFragment = R"(
void main() {
}
)";

}  // namespace crumble::host::shaders
