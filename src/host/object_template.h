// Object templates and the builder of scene and template files.
//
// A scene or template file is JSON:
//   { "objects": [ OBJECT, ... ] }
// OBJECT:
//   { "name": "Crate", "id": "crate", "active": true, "layer": 0,
//     "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//     "components": [ { "type": "VoxelMesh", "id": "mesh", "meshAsset": "voxels/crate.json" } ],
//     "children": [ OBJECT, ... ] }
// or an instance of a template, placed and optionally adjusted:
//   { "template": "templates/body.json", "name": "Opponent 1", "position": [3, 0, 2],
//     "set": { "VoxelCharacter": { "CharacterColor": "#ff4040" } } }
// "#id" references name objects and components of the same file (a template has its own ids).
//
// Main thread only; built objects are owned by their scene or parent (the returned pointers are
// valid until destroyed), and an ObjectSource keeps alive the file its node points into.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/field_codec.h"
#include "host/math.h"

namespace crumble::host {

class Engine;
class Scene;
class SceneObject;

/// A parsed template file; instantiated any number of times.
class ObjectTemplate {
 public:
  ObjectTemplate(std::string contentPath, Json json) : contentPath_(std::move(contentPath)), json_(std::move(json)) {}
  const std::string& ContentPath() const { return contentPath_; }
  const Json& GetJson() const { return json_; }

 private:
  std::string contentPath_;
  Json json_;
};

/// Where an object was built from (kept so that an object can be copied).
struct ObjectSource {
  std::shared_ptr<const Json> file;
  std::string contentPath;
  const Json* node = nullptr;
};

/// Builds every object of a file into `scene` (at its root) or under `parent`; awakes them once
/// all exist and their fields and references are set. Fails with a ContentError naming the file
/// and the JSON path; nothing of a file that failed stays in the scene.
std::vector<SceneObject*> BuildObjects(Engine& engine, const Json& file, const std::string& contentPath, Scene* scene,
                                       SceneObject* parent);

/// Builds the objects of a template under `parent` (or at the root of the active scene) and
/// returns its first root object.
SceneObject* Instantiate(const ObjectTemplate& objectTemplate, SceneObject* parent = nullptr);
SceneObject* Instantiate(const ObjectTemplate& objectTemplate, Vec3 position, Quat rotation,
                         SceneObject* parent = nullptr);
/// A new copy of an object that was built as a template instance, with the instance's own
/// properties and overrides, under `parent` (or at the root of the active scene). Null for an
/// object that was not built from a template. Fails like BuildObjects.
SceneObject* InstantiateCopy(const SceneObject& original, SceneObject* parent = nullptr);
/// Loads a template by content path ("templates/flight.json") and instantiates it.
SceneObject* Instantiate(const std::string& templatePath, SceneObject* parent = nullptr);

}  // namespace crumble::host
