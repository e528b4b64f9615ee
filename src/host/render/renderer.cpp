/*
 * Draws a frame into an offscreen colour and depth target, which can then be read back or blitted
 * to the window. Render brings the device copies of the meshes up to date, fits and fills a shadow
 * map, draws the lit meshes and the ground, and adds the cube batches last. Both passes work from
 * the same prepared list and share the fitted shadow projection and the statistics, which Render
 * starts afresh. The code needs a current GL context. Render and Clear end with framebuffer 0
 * bound, so anything drawn on top calls BindTarget first.
 */
#include "host/render/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

#include "host/log.h"
#include "host/render/cube_batch_drawer.h"
#include "host/render/gpu_mesh.h"
#include "host/render/graphics_error.h"
#include "host/render/primitive_meshes.h"
#include "host/render/shaders.h"
#include "host/render/voxel_texture.h"

namespace crumble::host {
namespace {

// The constructor stores these unit numbers in the shader's samplers once, and LitPass binds its
// textures to the same units; the two must agree.
constexpr int VoxelTextureUnit = 0;
constexpr int ShadowMapUnit = 1;

// Checks whatever is bound to GL_FRAMEBUFFER, so it has to be called before the new framebuffer is
// unbound. The buffer is large enough for any 32-bit status: "0x", eight digits and the terminator
// take 11 characters.
void CheckFramebuffer(const char* which) {
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", status);
    throw GraphicsError(std::string("Renderer: the ") + which + " framebuffer is incomplete (status " + code + ")");
  }
}

// Two pointers share an owner when neither orders before the other. This compares control blocks,
// not addresses, and works on an expired weak_ptr without locking it.
bool SameOwner(const std::weak_ptr<Mesh>& a, const std::shared_ptr<Mesh>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

// The shader members are built in the initialiser list, so the context must be current before
// construction starts. The ground mesh has an edge of 1, which lets LitPass scale it directly by
// the ground size.
Renderer::Renderer(ShaderDialect dialect, int width, int height)
    : dialect_(dialect),
      lit_("lit", dialect, shaders::LitVertex, shaders::LitFragment),
      depth_("depth", dialect, shaders::DepthVertex, shaders::DepthFragment),
      groundMesh_(CreatePlaneMesh(1.0f, 1)) {
  SetSize(width, height);
  CreateVoxelTexture();
  CreateShadowMap(settings_.shadows.mapSize);
  lit_.Use();
  // Sampler units are program state and persist, so they need setting only once, while the program
  // is in use.
  lit_.Set("uVoxelTexture", VoxelTextureUnit);
  lit_.Set("uShadowMap", ShadowMapUnit);
  glUseProgram(0);
  ThrowOnGlError("Renderer: set-up");
}

Renderer::~Renderer() = default;

void Renderer::SetSize(int width, int height) {
  if (width <= 0 || height <= 0)
    throw GraphicsError("Renderer::SetSize: " + std::to_string(width) + "x" + std::to_string(height) +
                        " is not a picture size");
  // Calling this with an unchanged size costs nothing and keeps the picture; a new size makes new
  // targets, whose contents are undefined until drawn.
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  CreateTargets();
}

void Renderer::CreateTargets() {
  // Renderbuffers suffice because the picture is never sampled, only blitted or read back.
  colorBuffer_ = GlObject::Create(GlObjectKind::Renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_.Name());
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
  depthBuffer_ = GlObject::Create(GlObjectKind::Renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_.Name());
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  framebuffer_ = GlObject::Create(GlObjectKind::Framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.Name());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_.Name());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_.Name());
  CheckFramebuffer("colour");
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  ThrowOnGlError("Renderer: colour target of " + std::to_string(width_) + "x" + std::to_string(height_));
}

void Renderer::CreateShadowMap(int size) {
  // The clamped size is the one remembered, and Render compares against a clamped setting too.
  // Otherwise a setting of 10000 would never equal the stored 8192 and the map would be rebuilt
  // every frame.
  size = std::clamp(size, 16, 8192);
  shadowMapSize_ = size;
  shadowTexture_ = GlObject::Create(GlObjectKind::Texture);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_.Name());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  // Hardware comparison with linear filtering: each lookup is already a 2 x 2 percentage filter.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  // A lookup compares the surface's depth with the stored one and yields 1 where the surface is no
  // farther from the light, meaning lit.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindTexture(GL_TEXTURE_2D, 0);
  shadowFramebuffer_ = GlObject::Create(GlObjectKind::Framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_.Name());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_.Name(), 0);
  // There is no colour attachment. Left at its default, the draw buffer would name a missing one,
  // which desktop GL may report as incomplete. glDrawBuffers is used because OpenGL ES has no
  // glDrawBuffer.
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  CheckFramebuffer("shadow map");
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  ThrowOnGlError("Renderer: shadow map of " + std::to_string(size) + " texels");
}

void Renderer::CreateVoxelTexture() {
  VoxelTextureLook look;
  Image image = GenerateVoxelTexture(look);
  voxelTexture_ = GlObject::Create(GlObjectKind::Texture);
  glBindTexture(GL_TEXTURE_2D, voxelTexture_.Name());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.pixels.data());
  // Stop the mipmap chain while a face still spans two texels: smaller levels would blend the
  // face with its neighbouring cells.
  int maxLevel = std::max(0, int(std::log2(float(look.cellPixels))) - 2);
  // With cells of 16 pixels, log2 is 4 and the last level is 2: a cell is 4 texels there and its
  // face, the middle half, 2. Cells of 4 pixels or fewer get no smaller level. The limit is set
  // before glGenerateMipmap so that generation stops at it.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, maxLevel);
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  ThrowOnGlError("Renderer: voxel texture");
}

// Returns a pointer to the cached device copy, made on first sight of the mesh. The copy sits
// behind a unique_ptr, so the pointers collected in prepared_ stay valid when the cache grows, as
// it can when LitPass adds the ground mesh.
GpuMesh* Renderer::Synchronise(const std::shared_ptr<Mesh>& mesh) {
  CacheEntry& entry = meshCache_[mesh.get()];
  // A new mesh may live where a dead one did: only the same owner reuses the device copy.
  if (!entry.gpu || entry.owner.expired() || !SameOwner(entry.owner, mesh)) {
    entry.owner = mesh;
    entry.gpu = std::make_unique<GpuMesh>();
  }
  MeshUpload upload = entry.gpu->Synchronise(*mesh);
  if (upload.happened) {
    ++stats_.meshUploads;
    stats_.uploadedBytes += upload.bytes;
    stats_.bufferReallocations += upload.reallocations;
    // Being inside the upload branch, the warning appears once per upload and not on every frame
    // the mesh stays undrawable.
    if (!entry.gpu->Drawable() && !entry.gpu->Problem().empty())
      LogWarning("Renderer: a mesh is not drawn: " + entry.gpu->Problem());
  }
  return entry.gpu.get();
}

void Renderer::DropDeadMeshes() {
  std::erase_if(meshCache_, [](const auto& pair) { return pair.second.owner.expired(); });
}

void Renderer::Render(const CameraView& camera, std::span<const DrawItem> items, std::span<const CubeBatch> cubes) {
  stats_ = {};
  // Has to run before any GpuMesh pointer is collected, since it destroys the device copies of
  // meshes that no longer exist.
  DropDeadMeshes();
  if (std::clamp(settings_.shadows.mapSize, 16, 8192) != shadowMapSize_) CreateShadowMap(settings_.shadows.mapSize);
  prepared_.clear();
  casterBounds_.clear();
  for (const DrawItem& item : items) {
    if (!item.mesh) continue;
    GpuMesh* gpu = Synchronise(item.mesh);
    if (!gpu->Drawable()) {
      // A mesh that is not drawable but reports no problem is skipped without counting as refused.
      if (!gpu->Problem().empty()) ++stats_.refusedItems;
      continue;
    }
    Aabb bounds = item.worldBounds ? *item.worldBounds : TransformAabb(item.localToWorld, item.mesh->Bounds());
    // Casters are collected before any test against the camera's view, because an object outside
    // the picture can still throw its shadow into it.
    if (item.castShadows) casterBounds_.push_back(bounds);
    // Keeps the address of the caller's item, so the entry is good only during this call.
    prepared_.push_back({&item, gpu, bounds});
  }

  // Reset first, so that with shadows off or no valid fit LitPass sees `valid` as false and tells
  // the shader to skip them.
  shadow_ = {};
  if (settings_.shadows.enabled && settings_.shadows.strength > 0.0f) {
    shadow_ = FitShadowProjection(camera, settings_.lightDirection, casterBounds_, settings_.shadows.distance,
                                  shadowMapSize_);
    if (shadow_.valid) ShadowPass(prepared_);
  }
  LitPass(camera, prepared_);
  if (!cubes.empty()) {
    if (!cubeDrawer_) cubeDrawer_ = std::make_unique<CubeBatchDrawer>(dialect_);
    // LitPass unbound the target. Its depth buffer still holds the scene, so cubes and meshes can
    // hide one another. The cubes come after the shadow pass and are not in its list, so they cast
    // no shadow in the map.
    BindTarget();
    stats_.drawCalls += cubeDrawer_->Draw(camera, settings_, cubes, stats_.cubes);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  ThrowOnGlError("Renderer::Render");
}

void Renderer::Clear() {
  stats_ = {};
  shadow_ = {};
  BindTarget();
  const Rgba sky = settings_.skyColor;
  glClearColor(sky.r, sky.g, sky.b, 1.0f);
  // glClear obeys the depth mask, so writes must be on or the old depth values would survive.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  ThrowOnGlError("Renderer::Clear");
}

void Renderer::BindTarget() const {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.Name());
  glViewport(0, 0, width_, height_);
}

void Renderer::ShadowPass(std::span<const Prepared> items) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_.Name());
  glViewport(0, 0, shadowMapSize_, shadowMapSize_);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Both faces cast: a single quad (an outline, an effect) has no back to hide behind.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depths slightly away from the light, more on steep slopes, so that lit
  // surfaces do not shadow themselves through rounding.
  glPolygonOffset(1.5f, 2.0f);
  depth_.Use();
  auto lightPlanes = ViewPlanesOf(shadow_.worldToLightClip);
  for (const Prepared& p : items) {
    if (!p.item->castShadows || !BoxTouchesPlanes(lightPlanes, p.bounds)) continue;
    depth_.Set("uLocalToClip", shadow_.worldToLightClip * p.item->localToWorld);
    // Both passes add to the same totals: a 12-triangle cube that casts a shadow and is in view
    // counts as 24 triangles.
    stats_.triangles += p.gpu->Draw(stats_.drawCalls);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void Renderer::LitPass(const CameraView& camera, std::span<const Prepared> items) {
  BindTarget();
  const Rgba sky = settings_.skyColor;
  glClearColor(sky.r, sky.g, sky.b, 1.0f);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);

  lit_.Use();
  Mat4 worldToClip = camera.WorldToClip();
  lit_.Set("uWorldToClip", worldToClip);
  lit_.Set("uCameraPosition", camera.position);
  Vec3 toLight = -settings_.lightDirection;
  // A light direction of zero length cannot be normalised without giving NaN, so the light then
  // comes from straight above.
  lit_.Set("uToLight", glm::length(toLight) > 0.0f ? glm::normalize(toLight) : Vec3(0.0f, 1.0f, 0.0f));
  lit_.Set("uLightColor", settings_.lightColor);
  lit_.Set("uAmbientSky", settings_.ambientSky);
  lit_.Set("uAmbientGround", settings_.ambientGround);
  lit_.Set("uFogColor", Vec3(sky));
  const FogSettings& fog = settings_.fog;
  lit_.Set("uFogRange", fog.enabled ? Vec2(fog.start, fog.end) : Vec2(0.0f));
  lit_.Set("uShadowsEnabled", shadow_.valid);
  lit_.Set("uWorldToShadow", shadow_.worldToShadowMap);
  lit_.Set("uShadowTexelSize", Vec2(1.0f / float(shadowMapSize_)));
  lit_.Set("uShadowStrength", settings_.shadows.strength);
  // Converts the offset from texels to world units: with texels 0.05 wide and an offset of 1.5
  // texels, the lookup point moves 0.075.
  lit_.Set("uShadowNormalOffset", shadow_.texelWorldSize * settings_.shadows.normalOffsetTexels);
  glActiveTexture(GL_TEXTURE0 + VoxelTextureUnit);
  glBindTexture(GL_TEXTURE_2D, voxelTexture_.Name());
  glActiveTexture(GL_TEXTURE0 + ShadowMapUnit);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_.Name());

  auto planes = ViewPlanesOf(worldToClip);
  for (const Prepared& p : items) {
    // This drops the item from the lit picture only; its shadow is already in the map.
    if (!BoxTouchesPlanes(planes, p.bounds)) {
      ++stats_.culledItems;
      continue;
    }
    DrawLit(p.item->localToWorld, p.item->materialColor, p.item->vertexColors, p.item->voxelTexture, *p.gpu);
  }

  const GroundSettings& ground = settings_.ground;
  if (ground.enabled) {
    // The ground follows the camera across, so its edge stays as far away as the fog's end.
    Vec3 centre(camera.position.x, ground.height, camera.position.z);
    // The scale applies first, then the move: a size of 600 reaches 300 to each side of the
    // camera. The ground is not in the prepared list, so it receives shadows but casts none.
    Mat4 placement = glm::translate(Mat4(1.0f), centre) * glm::scale(Mat4(1.0f), Vec3(ground.size, 1.0f, ground.size));
    GpuMesh* gpu = Synchronise(groundMesh_);
    DrawLit(placement, ground.color, false, false, *gpu);
  }
  glActiveTexture(GL_TEXTURE0 + ShadowMapUnit);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0 + VoxelTextureUnit);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::DrawLit(const Mat4& localToWorld, const Rgba& color, bool vertexColors, bool texture,
                       const GpuMesh& gpu) {
  // Dropping the translation leaves the part that turns and scales. Normals use its inverse
  // transpose to stay perpendicular under uneven scaling: a scale of (2, 1, 1) multiplies them by
  // (0.5, 1, 1). Mirroring one axis, as in (-1, 1, 1), makes the determinant negative.
  glm::mat3 linear(localToWorld);
  float determinant = glm::determinant(linear);
  // A mirroring placement turns the winding round: keep culling the faces seen from inside.
  glFrontFace(determinant < 0.0f ? GL_CCW : GL_CW);
  lit_.Set("uLocalToWorld", localToWorld);
  // A placement flattened to nothing along an axis has no inverse; its normals keep their local
  // direction rather than becoming infinite.
  lit_.Set("uNormalToWorld", std::abs(determinant) > 1e-12f ? glm::transpose(glm::inverse(linear)) : glm::mat3(1.0f));
  lit_.Set("uMaterialColor", color);
  lit_.Set("uUseVertexColor", vertexColors);
  lit_.Set("uUseTexture", texture);
  stats_.triangles += gpu.Draw(stats_.drawCalls);
}

// Reads the renderer's own target, so it works after PresentTo as well, and waits for the GPU to
// finish drawing. At a height of 960, picture row 0 is copied from GL row 959.
Image Renderer::ReadPixels() const {
  Image image(width_, height_);
  std::vector<Rgba8> rows(image.pixels.size());
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.Name());
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  ThrowOnGlError("Renderer::ReadPixels");
  // GL counts rows from the bottom; pictures from the top.
  for (int y = 0; y < height_; ++y)
    std::memcpy(&image.At(0, y), &rows[size_t(height_ - 1 - y) * size_t(width_)], size_t(width_) * sizeof(Rgba8));
  return image;
}

void Renderer::PresentTo(int drawableWidth, int drawableHeight) const {
  if (drawableWidth <= 0 || drawableHeight <= 0) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_.Name());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Equal sizes are copied pixel for pixel; otherwise the picture is stretched to fill the
  // drawable, without keeping its proportions.
  bool sameSize = drawableWidth == width_ && drawableHeight == height_;
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, drawableWidth, drawableHeight, GL_COLOR_BUFFER_BIT,
                    sameSize ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  ThrowOnGlError("Renderer::PresentTo");
}

}  // namespace crumble::host
