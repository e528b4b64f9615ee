// The 32 physics layers of scene objects and which pairs of them collide. Authored in
// content/physics.json:
//
//   { "layers": ["Default", "", "", "", "", "UI", "AttachedVoxels", "DetachedVoxels", ...],
//     "ignoreCollisions": [["AttachedVoxels", "AttachedVoxels"], ["UI", "Default"]] }
//
// "layers" names layers by index (at most 32 names; an empty name leaves a layer unnamed) and
// "ignoreCollisions" lists the pairs that do not collide; every other pair collides. A pair may name
// a layer by its name or by its index. Bullet filter groups and masks are made from this matrix.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace crumble::host {

/// A set of layers, one bit per layer.
using LayerMask = uint32_t;

inline constexpr int LayerCount = 32;
inline constexpr LayerMask AllLayers = 0xFFFFFFFFu;

/// The bit of one layer. [Limit: 0 <= layer < 32]
constexpr LayerMask LayerBit(int layer) { return LayerMask(1) << (uint32_t(layer) & 31u); }

class LayerMatrix {
 public:
  /// Every pair of layers collides; only layer 0 is named ("Default").
  LayerMatrix();

  /// Reads content/physics.json (or any file of that form). Bad content raises a ContentError
  /// naming the file, the place and the reason.
  static LayerMatrix Load(const std::filesystem::path& file, const std::string& contentPath);
  static LayerMatrix FromJson(const nlohmann::json& json, const std::string& contentPath);

  bool Collides(int a, int b) const { return (rows_[Index(a)] & LayerBit(b)) != 0; }
  void SetCollides(int a, int b, bool collides);
  /// Layers that collide with `layer`: the Bullet mask of objects on it.
  LayerMask CollisionMask(int layer) const { return rows_[Index(layer)]; }

  const std::string& LayerName(int layer) const { return names_[Index(layer)]; }
  /// The layer with this name, or -1.
  int NameToLayer(const std::string& name) const;

 private:
  static size_t Index(int layer);

  std::array<LayerMask, LayerCount> rows_;
  std::array<std::string, LayerCount> names_;
};

}  // namespace crumble::host
