// A headless engine (540 x 960 pixels) with one canvas at the reference resolution 1080 x 1920, so
// one canvas unit is half a pixel, and helpers that build UI objects in code.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/engine.h"
#include "host/scene_object.h"
#include "host/ui/canvas.h"
#include "host/ui/rect_transform.h"

namespace crumble::host::ui::testing {

class UiFixture : public ::testing::Test {
 protected:
  UiFixture() {
    root = engine.CreateObject("Canvas");
    canvas = root->AddComponent<Canvas>();
  }

  /// A rectangle under `parent` (the canvas when null) with point anchors.
  RectTransform* Box(const std::string& name, Vec2 anchor, Vec2 position, Vec2 size, SceneObject* parent = nullptr) {
    SceneObject* object = engine.CreateObject(name, parent ? parent : root);
    auto* rect = object->AddComponent<RectTransform>();
    rect->AnchorMin = rect->AnchorMax = anchor;
    rect->AnchoredPosition = position;
    rect->SizeDelta = size;
    return rect;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame();
  }

  Engine engine;
  SceneObject* root = nullptr;
  Canvas* canvas = nullptr;
};

}  // namespace crumble::host::ui::testing
