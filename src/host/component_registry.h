// Component types by name, with their authored fields, so that scenes and templates can build
// them. Register each type once, from a static initialiser in its .cpp:
//
//   static const bool registered = host::RegisterComponent<VoxelMesh>("VoxelMesh", [](auto& type) {
//     type.Field("updatePositionsConstantly", &VoxelMesh::updatePositionsConstantly)
//         .Field("meshAsset", &VoxelMesh::meshAsset);
//   });
//
// Types register from static initialisers and are looked up on the main thread; FindComponentType
// points into the registry (valid for the run), and `add` returns a component owned by the object.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "host/component.h"
#include "host/field_codec.h"
#include "host/scene_object.h"

namespace crumble::host {

struct ComponentType {
  std::string name;
  /// Adds a component of this type to the object.
  std::function<Component*(SceneObject&)> add;
  /// The address of the registered type inside a component of that type (for field readers).
  std::function<void*(Component*)> toOwner;
  TypeFields fields;
};

void AddComponentType(ComponentType type);
/// The type registered under `name`, or null.
const ComponentType* FindComponentType(const std::string& name);

template <class T>
bool RegisterComponent(std::string name, std::function<void(TypeBuilder<T>&)> describe = {}) {
  static_assert(std::is_base_of_v<Component, T>, "only components can be registered as components");
  ComponentType type;
  type.name = name;
  type.fields.typeName = name;
  type.add = [name](SceneObject& object) -> Component* {
    auto component = std::make_unique<T>();
    component->SetTypeName(name);
    return object.AddComponent(std::move(component), HookMaskOf<T>(), ExecutionOrderOf<T>());
  };
  type.toOwner = [](Component* c) -> void* { return static_cast<T*>(c); };
  if (describe) {
    TypeBuilder<T> builder(type.fields);
    describe(builder);
  }
  AddComponentType(std::move(type));
  return true;
}

template <class T>
T* ResolveReference(const ReferenceTarget& target, ReadContext& ctx) {
  if constexpr (std::is_same_v<T, SceneObject>) {
    return target.object;
  } else if constexpr (std::is_same_v<T, Transform>) {
    return &target.object->GetTransform();
  } else {
    static_assert(std::is_base_of_v<Component, T>, "references point at objects, transforms or components");
    if (target.component) {
      if (auto* t = dynamic_cast<T*>(target.component)) return t;
      ctx.Fail("the reference names a " + target.component->TypeName() + ", which is not the expected type");
    }
    if (T* t = target.object->GetComponent<T>()) return t;
    ctx.Fail("the referenced object \"" + target.object->Name() + "\" has no component of the expected type");
  }
}

}  // namespace crumble::host
