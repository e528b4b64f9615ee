/*
 * Keeps one 32-bit row per layer, with a bit for each layer it collides with, and builds those
 * rows from JSON. Load reads the file and hands it to FromJson, which starts from a default
 * matrix, fills in the names, then clears the bits of ignored pairs through SetCollides. Bad
 * content throws before anything is returned, so a caller gets a whole matrix or none.
 */
#include "host/physics/layer_matrix.h"

#include <stdexcept>

#include "host/asset_store.h"
#include "host/content_error.h"

namespace crumble::host {

LayerMatrix::LayerMatrix() {
  rows_.fill(AllLayers);
  names_[0] = "Default";
}

size_t LayerMatrix::Index(int layer) {
  if (layer < 0 || layer >= LayerCount)
    throw std::out_of_range("LayerMatrix: layer " + std::to_string(layer) + " is not in 0..31");
  return size_t(layer);
}

void LayerMatrix::SetCollides(int a, int b, bool collides) {
  // Both indices are checked before either row changes, so a throw leaves the matrix symmetric.
  // With all bits set, ignoring 0 and 5 turns row 0 into 0xFFFFFFDF and row 5 into 0xFFFFFFFE.
  size_t ia = Index(a), ib = Index(b);
  if (collides) {
    rows_[ia] |= LayerBit(b);
    rows_[ib] |= LayerBit(a);
  } else {
    rows_[ia] &= ~LayerBit(b);
    rows_[ib] &= ~LayerBit(a);
  }
}

int LayerMatrix::NameToLayer(const std::string& name) const {
  // An empty name marks an unnamed layer; searching for it would return the first of those.
  if (name.empty()) return -1;
  for (int i = 0; i < LayerCount; ++i)
    if (names_[size_t(i)] == name) return i;
  return -1;
}

LayerMatrix LayerMatrix::Load(const std::filesystem::path& file, const std::string& contentPath) {
  return FromJson(AssetStore::ReadJsonFile(file, contentPath), contentPath);
}

namespace {

int ReadLayer(const LayerMatrix& matrix, const nlohmann::json& value, const std::string& file,
              const std::string& place) {
  if (value.is_string()) {
    int layer = matrix.NameToLayer(value.get<std::string>());
    if (layer < 0) throw ContentError(file, place, "unknown layer " + DescribeJson(value));
    return layer;
  }
  if (value.is_number_integer()) {
    // Compared as a long long: narrowed to int first, 4294967296 would become 0 and pass.
    long long layer = value.get<long long>();
    if (layer < 0 || layer >= LayerCount)
      throw ContentError(file, place, "layer " + DescribeJson(value) + " is not in 0..31");
    return int(layer);
  }
  throw ContentError(file, place, "expected a layer name or index, found " + DescribeJson(value));
}

}  // namespace

LayerMatrix LayerMatrix::FromJson(const nlohmann::json& json, const std::string& file) {
  if (!json.is_object()) throw ContentError(file, "", "expected a JSON object");
  for (auto& [key, value] : json.items())
    if (key != "layers" && key != "ignoreCollisions") throw ContentError(file, "/" + key, "unknown key");

  LayerMatrix matrix;
  if (json.contains("layers")) {
    const auto& layers = json["layers"];
    if (!layers.is_array()) throw ContentError(file, "/layers", "expected an array of layer names");
    if (layers.size() > size_t(LayerCount))
      throw ContentError(file, "/layers", "there are " + std::to_string(layers.size()) + " names for 32 layers");
    // A given list replaces the default name too; otherwise "Default" at another index would count
    // as a duplicate.
    matrix.names_[0].clear();
    for (size_t i = 0; i < layers.size(); ++i) {
      std::string place = "/layers/" + std::to_string(i);
      if (!layers[i].is_string())
        throw ContentError(file, place, "expected a layer name, found " + DescribeJson(layers[i]));
      std::string name = layers[i].get<std::string>();
      // Only lower indices hold names by now, so a match is an earlier entry.
      if (!name.empty() && matrix.NameToLayer(name) >= 0)
        throw ContentError(file, place, "the layer name \"" + name + "\" is used twice");
      matrix.names_[i] = name;
    }
  }
  // Pairs come after the names, which ReadLayer looks up in this matrix.
  if (json.contains("ignoreCollisions")) {
    const auto& pairs = json["ignoreCollisions"];
    if (!pairs.is_array()) throw ContentError(file, "/ignoreCollisions", "expected an array of layer pairs");
    for (size_t i = 0; i < pairs.size(); ++i) {
      std::string place = "/ignoreCollisions/" + std::to_string(i);
      if (!pairs[i].is_array() || pairs[i].size() != 2)
        throw ContentError(file, place, "expected a pair of layers, found " + DescribeJson(pairs[i]));
      int a = ReadLayer(matrix, pairs[i][0], file, place + "/0");
      int b = ReadLayer(matrix, pairs[i][1], file, place + "/1");
      matrix.SetCollides(a, b, false);
    }
  }
  return matrix;
}

}  // namespace crumble::host
