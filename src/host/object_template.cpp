/*
 * Turns parsed scene and template JSON into live objects in two passes. A Builder first creates
 * the objects and components recursively and queues each component's fields; Finish then reads
 * those fields and resolves the references, so an object can refer to one that comes later in the
 * file. A template instance runs a nested Builder with its own ids, and then applies the
 * instance's properties on top. BuildObjects brackets this work as a content build, destroys what
 * was made if it fails, and awakes the roots only when no surrounding build is open. The
 * Instantiate functions and InstantiateCopy all end up there.
 */
#include "host/object_template.h"

#include "host/asset_store.h"
#include "host/component_registry.h"
#include "host/engine.h"

namespace crumble::host {
namespace {

// Registration is a side effect of initializing this constant; its value is not read.
const bool templateLoaderRegistered = RegisterAssetLoader<ObjectTemplate>(
    [](const AssetLoadRequest& request) {
      Json json = AssetStore::ReadJsonFile(request.file, request.contentPath);
      // BuildInstance uses the first object as the instance's root without a null check, so an
      // empty array has to be refused here. BuildObjects itself accepts one.
      if (!json.is_object() || !json.contains("objects") || !json["objects"].is_array() || json["objects"].empty())
        throw ContentError(request.contentPath, "/objects", "a template needs a non-empty \"objects\" array");
      return std::make_shared<ObjectTemplate>(request.contentPath, std::move(json));
    },
    LoaderThreads::Any);

/// Components waiting for their fields once every object of the file exists.
struct PendingFields {
  Component* component;
  const ComponentType* type;
  // Borrowed from the file's JSON, which must stay alive and unchanged until Finish has run.
  const Json* json;
  // Saved because the scopes that spelled out the path have closed by the time Finish reads the
  // fields.
  std::string path;
};

// Serves one file, since ctx_ holds that file's ids: call BuildObject for each entry, then Finish
// once.
class Builder {
 public:
  /// `topLevel` collects the objects built directly under `outerParent` (or at a scene's root), so
  /// that a failed build can remove everything it made.
  Builder(Engine& engine, const std::string& contentPath, SceneObject* outerParent, std::vector<SceneObject*>& topLevel)
      : engine_(engine), ctx_(engine, contentPath), outerParent_(outerParent), topLevel_(topLevel) {}

  // `scene` matters only when `parent` is null; otherwise the object goes under its parent.
  SceneObject* BuildObject(const Json& node, Scene* scene, SceneObject* parent) {
    if (!node.is_object()) FailType(node, "an object", ctx_);
    if (node.contains("template")) return BuildInstance(node, scene, parent);

    // The name is read ahead of the loop because Create needs it, so the loop skips that key.
    std::string name = "Object";
    if (node.contains("name")) {
      ReadContext::Scope scope(ctx_, "name");
      FieldCodec<std::string>::Read(name, node["name"], ctx_);
    }
    SceneObject* object = Create(name, scene, parent);
    for (auto it = node.begin(); it != node.end(); ++it) {
      const std::string& key = it.key();
      ReadContext::Scope scope(ctx_, key);
      if (key == "name") continue;
      // A null component in the target makes the id stand for the object itself.
      if (key == "id")
        ctx_.DefineId(ReadId(it.value()), ReferenceTarget{object, nullptr});
      else if (key == "components")
        BuildComponents(*object, it.value());
      else if (key == "children")
        BuildChildren(*object, it.value());
      else if (!ReadObjectProperty(*object, key, it.value()))
        ctx_.Fail("unknown object property \"" + key + "\"");
    }
    return object;
  }

  /// Sets every component's fields, then resolves the references between objects.
  void Finish() {
    for (const PendingFields& p : pending_) {
      ReadContext::At at(ctx_, p.path);
      // The listed keys were already handled by BuildComponents and are not fields of the
      // component.
      p.type->fields.ReadAll(p.type->toOwner(p.component), *p.json, ctx_, {"type", "id", "enabled"});
    }
    pending_.clear();
    ctx_.ResolveReferences();
  }

  ReadContext& Context() { return ctx_; }

 private:
  SceneObject* Create(const std::string& name, Scene* scene, SceneObject* parent) {
    SceneObject* object = nullptr;
    if (parent) {
      object = engine_.CreateObject(name, parent);
    } else {
      // A root object is created in the engine's active scene, so the target is made active for
      // this one call and the earlier scene is put back. If there was none, `scene` stays active.
      Scene* previous = engine_.ActiveScene();
      engine_.SetActiveScene(scene);
      object = engine_.CreateObject(name, nullptr);
      if (previous) engine_.SetActiveScene(previous);
    }
    // Deeper objects have another parent and are left out, because destroying their top-level
    // ancestor takes them along. At a scene's root both pointers are null and match.
    if (parent == outerParent_) topLevel_.push_back(object);
    return object;
  }

  std::string ReadId(const Json& v) {
    if (!v.is_string() || v.get<std::string>().empty()) FailType(v, "a non-empty id string", ctx_);
    return v.get<std::string>();
  }

  // Handles the properties that plain objects and template instances share. It returns false for
  // any other key, so that each caller can word its own error. Positions, rotations and scales are
  // local to the parent.
  bool ReadObjectProperty(SceneObject& object, const std::string& key, const Json& v) {
    Transform& t = object.GetTransform();
    if (key == "active") {
      bool active = true;
      FieldCodec<bool>::Read(active, v, ctx_);
      object.SetActive(active);
    } else if (key == "layer") {
      int layer = 0;
      FieldCodec<int>::Read(layer, v, ctx_);
      if (layer < 0 || layer > 31) ctx_.Fail("a layer is 0..31, found " + DescribeJson(v));
      object.SetLayer(layer);
    } else if (key == "position") {
      Vec3 p;
      FieldCodec<Vec3>::Read(p, v, ctx_);
      t.SetLocalPosition(p);
    } else if (key == "rotation") {
      Quat q;
      FieldCodec<Quat>::Read(q, v, ctx_);
      t.SetLocalRotation(q);
    } else if (key == "scale") {
      Vec3 s;
      FieldCodec<Vec3>::Read(s, v, ctx_);
      t.SetLocalScale(s);
    } else {
      return false;
    }
    return true;
  }

  void BuildComponents(SceneObject& object, const Json& list) {
    if (!list.is_array()) FailType(list, "an array of components", ctx_);
    for (size_t i = 0; i < list.size(); ++i) {
      ReadContext::Scope scope(ctx_, i);
      const Json& c = list[i];
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
        ctx_.Fail("a component needs a \"type\" name");
      std::string typeName = c["type"].get<std::string>();
      const ComponentType* type = FindComponentType(typeName);
      if (!type) {
        ReadContext::Scope typeScope(ctx_, "type");
        ctx_.Fail("unknown component type \"" + typeName + "\"");
      }
      // Added before its id is read, because the id's target needs the component pointer.
      Component* component = type->add(object);
      if (c.contains("id")) {
        ReadContext::Scope idScope(ctx_, "id");
        ctx_.DefineId(ReadId(c["id"]), ReferenceTarget{&object, component});
      }
      // Applied during the first pass, unlike the ordinary fields, so it is settled before the
      // component's fields are read.
      if (c.contains("enabled")) {
        ReadContext::Scope enabledScope(ctx_, "enabled");
        bool enabled = true;
        FieldCodec<bool>::Read(enabled, c["enabled"], ctx_);
        component->SetEnabled(enabled);
      }
      // The path is taken while this item's scope is open, for example objects, 0, components, 1.
      pending_.push_back(PendingFields{component, type, &c, ctx_.Path()});
    }
  }

  void BuildChildren(SceneObject& object, const Json& list) {
    if (!list.is_array()) FailType(list, "an array of objects", ctx_);
    for (size_t i = 0; i < list.size(); ++i) {
      ReadContext::Scope scope(ctx_, i);
      BuildObject(list[i], nullptr, &object);
    }
  }

  // Builds and finishes the whole template first, then applies the instance's keys to its first
  // object. "components" and "children" are refused here as unknown properties, so an instance
  // adjusts existing components through "set".
  SceneObject* BuildInstance(const Json& node, Scene* scene, SceneObject* parent) {
    std::string path;
    {
      ReadContext::Scope scope(ctx_, "template");
      FieldCodec<std::string>::Read(path, node["template"], ctx_);
    }
    std::shared_ptr<ObjectTemplate> objectTemplate;
    {
      ReadContext::Scope scope(ctx_, "template");
      objectTemplate = engine_.Assets().Load<ObjectTemplate>(path, &ctx_);
    }
    // The template is built with its own ids; this file's ids can name its root.
    Builder inner(engine_, objectTemplate->ContentPath(), outerParent_, topLevel_);
    // Refers into the loaded template; the local `objectTemplate` keeps that JSON alive until
    // inner.Finish has used the queued pointers.
    const Json& objects = objectTemplate->GetJson()["objects"];
    SceneObject* root = nullptr;
    {
      ReadContext::Scope scope(inner.ctx_, "objects");
      for (size_t i = 0; i < objects.size(); ++i) {
        ReadContext::Scope item(inner.ctx_, i);
        // Every object of the template gets the same scene and parent, but only the first receives
        // the instance's name, id, properties and overrides.
        SceneObject* built = inner.BuildObject(objects[i], scene, parent);
        if (!root) root = built;
      }
    }
    // Must come before the instance's keys: if the template gives a field one colour and "set"
    // gives another, reading the template's fields later would overwrite the override.
    inner.Finish();
    for (auto it = node.begin(); it != node.end(); ++it) {
      const std::string& key = it.key();
      ReadContext::Scope scope(ctx_, key);
      if (key == "template") continue;
      if (key == "name") {
        std::string name;
        FieldCodec<std::string>::Read(name, it.value(), ctx_);
        root->SetName(name);
      } else if (key == "id")
        ctx_.DefineId(ReadId(it.value()), ReferenceTarget{root, nullptr});
      else if (key == "set")
        ApplyOverrides(*root, it.value());
      else if (!ReadObjectProperty(*root, key, it.value()))
        ctx_.Fail("unknown template instance property \"" + key + "\"");
    }
    // The instance's own few lines are kept, so that the object can be copied (InstantiateCopy).
    auto kept = std::make_shared<const Json>(node);
    // `file` and `node` share one copy of the instance's JSON, so the source does not depend on
    // the enclosing file staying loaded. If the template's first object is itself an instance,
    // this outer call runs last on the same root.
    root->SetSource(std::make_shared<const ObjectSource>(ObjectSource{kept, ctx_.File(), kept.get()}));
    return root;
  }

  /// "set": { "TypeName": { field: value } } applies to the first component of that type in the
  /// instance (the root first, then its children).
  void ApplyOverrides(SceneObject& root, const Json& set) {
    if (!set.is_object()) FailType(set, "an object of component types", ctx_);
    for (auto it = set.begin(); it != set.end(); ++it) {
      ReadContext::Scope scope(ctx_, it.key());
      const ComponentType* type = FindComponentType(it.key());
      if (!type) ctx_.Fail("unknown component type \"" + it.key() + "\"");
      Component* target = FindByTypeName(root, it.key());
      if (!target) ctx_.Fail("the instance has no " + it.key());
      if (!it.value().is_object()) FailType(it.value(), "an object of fields", ctx_);
      // Reads through this file's context, not the template's, so references in an override use
      // the ids of the file that holds the instance and are resolved in its Finish. No keys are
      // exempted here, so "enabled" counts as a field name.
      type->fields.ReadAll(type->toOwner(target), it.value(), ctx_, {});
    }
  }

  // Searches depth first and needs an exact type name: a match in the first child's own children
  // wins over one in the second child.
  static Component* FindByTypeName(SceneObject& o, const std::string& name) {
    for (const auto& c : o.Components())
      if (c->TypeName() == name) return c.get();
    for (const auto& child : o.Children())
      if (Component* c = FindByTypeName(*child, name)) return c;
    return nullptr;
  }

  Engine& engine_;
  ReadContext ctx_;
  SceneObject* outerParent_;
  // Shared with nested Builders, so a failure inside a template still leaves its objects on the
  // list for cleanup.
  std::vector<SceneObject*>& topLevel_;
  std::vector<PendingFields> pending_;
};

/// Wakes the objects a file built. A component that refuses what the file gave it (in Awake or
/// OnEnable) raises its own error, which is told with the file and the object it came from.
void AwakeBuilt(Engine& engine, const std::vector<SceneObject*>& roots, const std::string& contentPath) {
  for (size_t i = 0; i < roots.size(); ++i) {
    try {
      engine.AwakeHierarchy(*roots[i]);
    } catch (const ContentError&) {
      // Such an error already carries its file and path, so it passes through unwrapped.
      throw;
    } catch (const std::exception& e) {
      // `roots` has one entry for each item of "objects", so the index also gives the JSON path.
      throw ContentError(contentPath, "/objects/" + std::to_string(i),
                         std::string("while the object's components awoke: ") + e.what());
    }
  }
}

}  // namespace

std::vector<SceneObject*> BuildObjects(Engine& engine, const Json& file, const std::string& contentPath, Scene* scene,
                                       SceneObject* parent) {
  std::vector<SceneObject*> roots;
  std::vector<SceneObject*> made;  // everything built at the top level, template instances included
  // Closes the content build on both normal exit and exceptions, and before the check below that
  // decides about waking.
  struct BuildGuard {
    Engine& engine;
    explicit BuildGuard(Engine& e) : engine(e) { engine.BeginContentBuild(); }
    ~BuildGuard() { engine.EndContentBuild(); }
  };
  {
    BuildGuard guard(engine);
    Builder builder(engine, contentPath, parent, made);
    ReadContext& ctx = builder.Context();
    try {
      if (!file.is_object()) FailType(file, "an object with \"objects\"", ctx);
      for (auto it = file.begin(); it != file.end(); ++it)
        if (it.key() != "objects") {
          ReadContext::Scope scope(ctx, it.key());
          ctx.Fail("unknown top-level key \"" + it.key() + "\"");
        }
      if (!file.contains("objects") || !file["objects"].is_array()) ctx.Fail("expected an \"objects\" array");
      ReadContext::Scope scope(ctx, "objects");
      const Json& objects = file["objects"];
      for (size_t i = 0; i < objects.size(); ++i) {
        ReadContext::Scope item(ctx, i);
        roots.push_back(builder.BuildObject(objects[i], scene, parent));
      }
      builder.Finish();
    } catch (...) {
      // Leave nothing half-built behind.
      for (SceneObject* object : made) engine.DestroyImmediate(object);
      throw;
    }
  }
  // Still true inside a surrounding build, such as the one opened by the placing Instantiate;
  // waking is then left to that caller.
  if (!engine.IsBuildingContent()) AwakeBuilt(engine, roots, contentPath);
  return roots;
}

SceneObject* Instantiate(const ObjectTemplate& objectTemplate, SceneObject* parent) {
  Engine& engine = Engine::Current();
  auto roots = BuildObjects(engine, objectTemplate.GetJson(), objectTemplate.ContentPath(),
                            parent ? nullptr : engine.ActiveScene(), parent);
  return roots.empty() ? nullptr : roots.front();
}

SceneObject* Instantiate(const ObjectTemplate& objectTemplate, Vec3 position, Quat rotation, SceneObject* parent) {
  Engine& engine = Engine::Current();
  std::vector<SceneObject*> roots;
  {
    // Place the copy before it awakes, as if it had been authored there.
    engine.BeginContentBuild();
    // With the build opened above, BuildObjects sees one still in progress and does not awake the
    // objects itself.
    try {
      roots = BuildObjects(engine, objectTemplate.GetJson(), objectTemplate.ContentPath(),
                           parent ? nullptr : engine.ActiveScene(), parent);
    } catch (...) {
      engine.EndContentBuild();
      throw;
    }
    engine.EndContentBuild();
  }
  if (roots.empty()) return nullptr;
  // Only the first root is placed.
  roots.front()->GetTransform().SetPositionAndRotation(position, rotation);
  if (!engine.IsBuildingContent()) AwakeBuilt(engine, roots, objectTemplate.ContentPath());
  return roots.front();
}

// Rebuilds from the saved instance JSON, not from the original's present state, so changes made to
// it since it was built are not carried over.
SceneObject* InstantiateCopy(const SceneObject& original, SceneObject* parent) {
  const std::shared_ptr<const ObjectSource>& source = original.Source();
  if (!source || source->node == nullptr) return nullptr;
  Json file = Json::object();
  // Wraps the node as a file with one object, so errors name item 0 whatever its index was in the
  // original file.
  file["objects"] = Json::array({*source->node});
  Engine& engine = Engine::Current();
  auto roots = BuildObjects(engine, file, source->contentPath, parent ? nullptr : engine.ActiveScene(), parent);
  return roots.empty() ? nullptr : roots.front();
}

SceneObject* Instantiate(const std::string& templatePath, SceneObject* parent) {
  // The local pointer keeps the template's JSON alive while the objects are built from it.
  auto objectTemplate = Engine::Current().Assets().Load<ObjectTemplate>(templatePath);
  return Instantiate(*objectTemplate, parent);
}

}  // namespace crumble::host
