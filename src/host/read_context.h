// The state of reading one content file: its name, where in it the reader is, and the references
// to objects of the same file that are resolved once all of its objects exist.
// Main thread only; a context lives for the build of one file, and the pointers in a
// ReferenceTarget belong to the objects being built.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/content_error.h"

namespace crumble::host {

class Engine;
class SceneObject;
class Component;

/// What an "#id" reference in a file names.
struct ReferenceTarget {
  SceneObject* object = nullptr;
  Component* component = nullptr;  // set when the id belongs to a component
};

class ReadContext {
 public:
  ReadContext(Engine& engine, std::string file) : engine_(&engine), file_(std::move(file)) {}

  Engine& GetEngine() const { return *engine_; }
  const std::string& File() const { return file_; }
  /// JSON path of the value being read.
  const std::string& Path() const { return path_; }

  [[noreturn]] void Fail(const std::string& reason) const { throw ContentError(file_, path_, reason); }

  /// Appends a step to the path for the lifetime of the scope.
  class Scope {
   public:
    Scope(ReadContext& ctx, const std::string& step) : ctx_(ctx), length_(ctx.path_.size()) { ctx.path_ += "/" + step; }
    Scope(ReadContext& ctx, size_t index) : Scope(ctx, std::to_string(index)) {}
    ~Scope() { ctx_.path_.resize(length_); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ReadContext& ctx_;
    size_t length_;
  };

  /// Sets the path for the lifetime of the scope (for values read later than they were seen).
  class At {
   public:
    At(ReadContext& ctx, std::string path) : ctx_(ctx), saved_(std::move(ctx.path_)) { ctx.path_ = std::move(path); }
    ~At() { ctx_.path_ = std::move(saved_); }
    At(const At&) = delete;
    At& operator=(const At&) = delete;

   private:
    ReadContext& ctx_;
    std::string saved_;
  };

  // --- References to objects of the same file ---------------------------------------------------
  void DefineId(const std::string& id, ReferenceTarget target);
  /// Queues `assign` to run with the target of `id` once the file is built.
  void DeferReference(const std::string& id, std::function<void(const ReferenceTarget&)> assign);
  /// Runs the queued assignments; a reference to an unknown id fails naming the place it was read.
  void ResolveReferences();

 private:
  struct Pending {
    std::string id;
    std::string path;
    std::function<void(const ReferenceTarget&)> assign;
  };
  Engine* engine_;
  std::string file_;
  std::string path_;
  std::map<std::string, ReferenceTarget> ids_;
  std::vector<Pending> pending_;
};

}  // namespace crumble::host
