// A body's bounding box from its renderers, and the aids that show it.
#include "util/bounding_box.h"

#include <gtest/gtest.h>

#include "host/engine.h"
#include "host/mesh_renderer.h"

namespace crumble {
namespace {

TEST(BoundingBoxTest, SetSizeAndUpdateFromRenderers) {
  host::Engine engine;
  host::SceneObject* o = engine.CreateObject("body");
  o->GetTransform().SetPosition({1, 2, 3});
  auto* box = o->AddComponent<BoundingBox>();
  // The size is the full edge length, so 2 gives extents of 1 on either side of the object's
  // position.
  box->SetSize(2);
  EXPECT_EQ(box->Bounds().center, Vec3(1, 2, 3));
  EXPECT_EQ(box->Bounds().extents, Vec3(1, 1, 1));

  // Updating replaces the size set by hand; it does not grow the earlier box.
  box->UpdateBoundingBox();
  EXPECT_EQ(box->Bounds().center, Vec3(1, 2, 3));
  EXPECT_EQ(box->Bounds().extents, Vec3(0, 0, 0)) << "no renderers: a zero box at the object";

  host::SceneObject* far = engine.CreateObject("far", o);
  far->SetActive(false);  // inactive renderers count too
  far->GetTransform().SetPosition({11, 2, 3});
  // Centre 0 and extents 1 put the mesh at -1 to 1 around its object, so at (11, 2, 3) it spans
  // (10, 1, 2) to (12, 3, 4).
  far->AddComponent<host::MeshFilter>()->GetMesh().SetBounds(Aabb{Vec3(0), Vec3(1)});
  far->AddComponent<host::MeshRenderer>();
  box->UpdateBoundingBox();
  // The box starts at x = 1 and not at 10 because the body's own position is included along with
  // the renderer's bounds.
  EXPECT_EQ(box->Bounds().Min(), Vec3(1, 1, 2));
  EXPECT_EQ(box->Bounds().Max(), Vec3(12, 3, 4));
}

TEST(BoundingBoxTest, InspectionAidsShowTheRendererBounds) {
  host::Engine engine;
  host::SceneObject* o = engine.CreateObject("body");
  o->GetTransform().SetPosition({1, 2, 3});
  auto* visualizer = o->AddComponent<BoundingBoxVisualizer>();
  visualizer->Validate();
  EXPECT_FALSE(visualizer->meshRenderer) << "no renderer to show";
  EXPECT_EQ(visualizer->bounds, Vec3(0.0f));

  host::SceneObject* child = engine.CreateObject("shell", o);
  child->SetActive(false);
  child->AddComponent<host::MeshFilter>()->GetMesh().SetBounds(Aabb{Vec3(0), Vec3(1, 2, 3)});
  auto* renderer = child->AddComponent<host::MeshRenderer>();
  child->AddComponent<BoundsSizeDisplay>();
  // The second call searches again and picks up the renderer that was added since the first.
  visualizer->Validate();
  EXPECT_EQ(visualizer->meshRenderer.Get(), renderer) << "the first renderer below, inactive or not";
  // The shown value is the full size, twice the extents of (1, 2, 3).
  EXPECT_EQ(visualizer->bounds, Vec3(2, 4, 6));
  EXPECT_EQ(child->GetComponent<BoundsSizeDisplay>()->Size(), renderer->WorldBounds());
}

}  // namespace
}  // namespace crumble
