// The mesh holder and the mesh renderer of a scene object. The renderer draws its holder's mesh
// with the object's placement and a material colour; the engine tells the object's components
// when the renderer enters or leaves the view of every camera (OnBecameVisible/OnBecameInvisible).
// Main thread only; SharedMesh is shared by every holder that shows it, and Filter() returns the
// holder component of the same object (null when it has none).
#pragma once

#include <memory>

#include "host/component.h"
#include "host/math.h"
#include "host/mesh.h"

namespace crumble::host {

class MeshFilter : public Component {
 public:
  /// The mesh drawn by the object's renderer; shared by every holder that shows it.
  std::shared_ptr<Mesh> SharedMesh;

  /// The holder's mesh, made empty on first use when there is none.
  Mesh& GetMesh();
};

class MeshRenderer : public Component {
 public:
  Rgba MaterialColor{1.0f, 1.0f, 1.0f, 1.0f};
  /// Multiply the material colour by the vertices' colours.
  bool UseVertexColors = true;
  /// Use the voxel face texture (bevelled edges) of the renderer.
  bool UseVoxelTexture = true;
  bool CastShadows = true;

  void Awake() override;
  void OnDestroy() override;

  /// The mesh's bounds in world space (a zero box at the object when it has no mesh).
  Aabb WorldBounds() const;
  bool HasSomethingToDraw() const;
  MeshFilter* Filter() const;
  /// Visible to at least one camera in the last visibility pass.
  bool IsVisible() const { return visible_; }
  /// Called by the engine's visibility pass; notifies the object's components on a change.
  void SetVisible(bool visible);

 private:
  bool visible_ = false;
  bool registered_ = false;
};

}  // namespace crumble::host
