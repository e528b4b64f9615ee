/*
 * Ties a scene object's mesh to the engine. Both components register their fields during static
 * initialisation; the renderer enlists with the engine in Awake and withdraws in OnDestroy. Its
 * queries look the holder up on every call, so a swapped mesh or missing holder shows at once.
 */
#include "host/mesh_renderer.h"

#include "host/component_registry.h"
#include "host/engine.h"

namespace crumble::host {

namespace {
const bool filterRegistered =
    RegisterComponent<MeshFilter>("MeshFilter", [](auto& type) { type.Field("Mesh", &MeshFilter::SharedMesh); });
const bool rendererRegistered = RegisterComponent<MeshRenderer>("MeshRenderer", [](auto& type) {
  type.Field("MaterialColor", &MeshRenderer::MaterialColor, Between(0, 1))
      .Field("UseVertexColors", &MeshRenderer::UseVertexColors)
      .Field("UseVoxelTexture", &MeshRenderer::UseVoxelTexture)
      .Field("CastShadows", &MeshRenderer::CastShadows);
});
}  // namespace

Mesh& MeshFilter::GetMesh() {
  if (!SharedMesh) SharedMesh = std::make_shared<Mesh>();
  return *SharedMesh;
}

void MeshRenderer::Awake() {
  GameObject().GetEngine().RegisterRenderer(this);
  registered_ = true;
}

void MeshRenderer::OnDestroy() {
  // The flag limits withdrawal to a renderer whose Awake ran, and makes a repeated call do
  // nothing.
  if (registered_) GameObject().GetEngine().UnregisterRenderer(this);
  registered_ = false;
}

MeshFilter* MeshRenderer::Filter() const { return GameObject().GetComponent<MeshFilter>(); }

bool MeshRenderer::HasSomethingToDraw() const {
  MeshFilter* f = Filter();
  // An empty mesh still counts; only a missing holder or a null mesh gives false.
  return f && f->SharedMesh;
}

Aabb MeshRenderer::WorldBounds() const {
  MeshFilter* f = Filter();
  const Mat4& m = GetTransform().LocalToWorldMatrix();
  if (!f || !f->SharedMesh) return Aabb{GetTransform().Position(), Vec3(0.0f)};
  return TransformAabb(m, f->SharedMesh->Bounds());
}

void MeshRenderer::SetVisible(bool visible) {
  if (visible == visible_) return;
  // Stored before the handlers run, so IsVisible already gives them the new state.
  visible_ = visible;
  // Notify a copy: a handler may add or remove components.
  std::vector<Component*> listeners;
  // Components that a handler adds are not in this copy and miss the current change.
  for (const auto& c : GameObject().Components()) listeners.push_back(c.get());
  for (Component* c : listeners) {
    if (c->IsDestroyed()) continue;
    if (visible)
      c->OnBecameVisible();
    else
      c->OnBecameInvisible();
  }
}

}  // namespace crumble::host
