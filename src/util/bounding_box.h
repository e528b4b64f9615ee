// A box that other code tests against the camera without asking the renderers every time, and two
// inspection aids that expose a renderer's bounds.
// Main thread only; Bounds() refers to the component's own box, valid as long as the component.
#pragma once

#include "host/component.h"
#include "host/math.h"
#include "host/mesh_renderer.h"
#include "host/ref.h"

namespace crumble {

class BoundingBox : public host::Component {
 public:
  /// Authored, then rewritten by SetSize and UpdateBoundingBox. [Units: world]
  Aabb bounds{};

  const Aabb& Bounds() const { return bounds; }
  void SetBounds(const Aabb& b) { bounds = b; }
  /// A cube of edge `size` centred on the object's current world position.
  void SetSize(float size);
  /// The smallest box holding the object's position and the world bounds of every mesh renderer
  /// on the object and its children, inactive ones included.
  void UpdateBoundingBox();
};

/// Inspection aid: the world-bounds size of a renderer (the first one on the object or its
/// children when none is set), refreshed by Validate().
class BoundingBoxVisualizer : public host::Component {
 public:
  host::Ref<host::MeshRenderer> meshRenderer;
  Vec3 bounds{0.0f};

  void Validate();
};

/// Inspection aid: the world bounds of the renderer on the same object.
class BoundsSizeDisplay : public host::Component {
 public:
  Aabb Size() const;
};

}  // namespace crumble
