// A loaded scene: a name, its build index and the root objects it owns.
// Main thread only; Roots() and FindRoot() point at objects the scene owns, valid until they are
// destroyed or moved to the survivors' scene.
#pragma once

#include <memory>

#include <string>
#include <vector>
#include "host/event.h"

namespace crumble::host {

class SceneObject;

class Scene {
 public:
  Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& Name() const { return name_; }
  /// Position in content/build.json; -1 for scenes made in code and the survivors' scene.
  int BuildIndex() const { return buildIndex_; }
  bool IsLoaded() const { return loaded_; }
  /// Expires when the scene is unloaded.
  Lifetime GetLifetime() const { return lifetime_; }

  const std::vector<std::unique_ptr<SceneObject>>& Roots() const { return roots_; }
  /// The first root object with this name, or null.
  SceneObject* FindRoot(const std::string& name) const;

 private:
  friend class Engine;
  friend class SceneObject;
  std::string name_;
  int buildIndex_;
  bool loaded_ = true;
  std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
  std::vector<std::unique_ptr<SceneObject>> roots_;
};

}  // namespace crumble::host
