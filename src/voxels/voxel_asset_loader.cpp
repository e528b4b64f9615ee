// Voxel assets as content (voxel_asset_loader.h shows the descriptor).
//
// Index of this file:
//   1. Reading a descriptor's parts   numbers, coordinates, the grid extent, inline voxels, side
//                             durability by region, voxel and palette index
//   2. Reading in one pass    a descriptor's text, its inline voxels straight into the map
//   3. The asset loader       builtin:empty-voxels, .vox models and JSON descriptors
//   4. Importing a model      MakeVoxelMeshAsset
//   5. Reading a descriptor   ReadVoxelMeshAsset, ReadVoxelMeshAssetText
//   6. What an asset costs    CountExposedFaces, CheckAssetCost
//   7. Writing a descriptor   ColorToJson, ColorToHex, WriteVoxelMeshAsset
#include "voxels/voxel_asset_loader.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <vector>

#include "host/asset_store.h"
#include "host/engine.h"
#include "voxels/exposed_faces.h"

namespace crumble {

namespace {

// --- Reading a descriptor's parts --------------------------------------------------------------

const std::set<std::string> DescriptorKeys = {"type",
                                              "Target",
                                              "Durability",
                                              "SideDurability",
                                              "Source",
                                              "MergeModels",
                                              "PaletteSideDurability",
                                              "Voxels",
                                              "RegionSideDurability",
                                              "VoxelSideDurability",
                                              "Swatches"};

// The bound belongs to the accepted range only when inclusive is true. Durability is read that
// way, so 0 passes; side durabilities are read exclusively, so 0 is refused. The finite check
// comes first because a NaN compares false with every minimum and would otherwise slip through.
float ReadNumberAtLeast(const host::Json& value, float minimum, bool inclusive, host::ReadContext& ctx) {
  float v = host::ReadFloat(value, ctx);
  if (!std::isfinite(v) || (inclusive ? v < minimum : v <= minimum))
    ctx.Fail("expected a number " + std::string(inclusive ? ">= " : "> ") + std::to_string(minimum) + ", found " +
             host::DescribeJson(value));
  return v;
}

Vec3i ReadCoordinate(const host::Json& value, host::ReadContext& ctx) {
  Vec3i v;
  host::FieldCodec<Vec3i>::Read(v, value, ctx);
  return v;
}

/// Fails when the voxels span more cells than a mesh's dense grid may hold. The grid always covers
/// the origin as well, so a model far from it is as large as one reaching out to it.
void CheckExtent(const VoxelDataMap& voxels, host::ReadContext& ctx) {
  if (voxels.empty()) return;
  // Starting both corners at the origin is what makes the box cover it. A single voxel at (9, 0,
  // 0) gives lo (0, 0, 0) and hi (9, 0, 0), so the extents are 10, 1 and 1 and the grid has 10
  // cells.
  Vec3i lo = Vec3i::Zero(), hi = lo;
  for (const auto& [v, data] : voxels) {
    lo = Min(lo, v);
    hi = Max(hi, v);
  }
  int64_t cells = 1;
  // Widen to 64 bits before subtracting: coordinates may lie near both ends of the 32-bit range,
  // where hi - lo + 1 does not fit an int.
  for (int64_t extent : {int64_t(hi.x) - lo.x + 1, int64_t(hi.y) - lo.y + 1, int64_t(hi.z) - lo.z + 1}) {
    if (extent > VoxLimits::MaxSceneExtent)
      ctx.Fail("the voxels (with the origin) span " + std::to_string(extent) + " cells on one axis (limit " +
               std::to_string(VoxLimits::MaxSceneExtent) + ")");
    // An extent has passed the axis limit before it enters the product, so one far-off voxel is
    // reported by its axis and not by a huge cell count.
    cells *= extent;
  }
  if (cells > VoxLimits::MaxSceneCells)
    ctx.Fail("the voxels (with the origin) span " + std::to_string(cells) + " cells (limit " +
             std::to_string(VoxLimits::MaxSceneCells) + ")");
}

// Reads one item of "Voxels" from the document, in the array or the object form. OnePassReader
// takes a subset of the array form by itself, so a rule changed here for arrays must be changed
// there too, or the two paths would accept different files.
void ReadInlineVoxel(const host::Json& item, float defaultSideDurability, VoxelDataMap& voxels,
                     host::ReadContext& ctx) {
  Vec3i position;
  // The default side durability is set up front, so both forms below only overwrite it when the
  // item carries its own value.
  VoxelData data(Rgba(1.0f), defaultSideDurability);
  if (item.is_array()) {
    if (item.size() != 4 && item.size() != 5)
      ctx.Fail("expected [x, y, z, colour] or [x, y, z, colour, side durability], found " +
               std::to_string(item.size()) + " values");
    // The coordinate codec gets an array of just the first three values. Their indices 0 to 2 are
    // the same in the copy as in the item, whereas the colour and the side durability need the
    // explicit scopes 3 and 4 for their errors.
    host::Json xyz = host::Json::array({item[0], item[1], item[2]});
    position = ReadCoordinate(xyz, ctx);
    {
      host::ReadContext::Scope scope(ctx, size_t(3));
      data.Color = host::ReadColor(item[3], ctx);
    }
    if (item.size() == 5) {
      host::ReadContext::Scope scope(ctx, size_t(4));
      data.SideDurability = ReadNumberAtLeast(item[4], 0.0f, false, ctx);
    }
  } else if (item.is_object()) {
    for (const auto& [key, value] : item.items())
      if (key != "Position" && key != "Color" && key != "SideDurability") {
        host::ReadContext::Scope scope(ctx, key);
        ctx.Fail("unknown field \"" + key + "\" (expected Position, Color, SideDurability)");
      }
    // This must precede the lookups below: item is const, and operator[] on a const JSON object
    // requires the key to exist.
    if (!item.contains("Position") || !item.contains("Color")) ctx.Fail("a voxel needs a Position and a Color");
    {
      host::ReadContext::Scope scope(ctx, "Position");
      position = ReadCoordinate(item["Position"], ctx);
    }
    {
      host::ReadContext::Scope scope(ctx, "Color");
      data.Color = host::ReadColor(item["Color"], ctx);
    }
    if (item.contains("SideDurability")) {
      host::ReadContext::Scope scope(ctx, "SideDurability");
      data.SideDurability = ReadNumberAtLeast(item["SideDurability"], 0.0f, false, ctx);
    }
  } else {
    host::FailType(item, "a voxel ([x, y, z, colour] or an object)", ctx);
  }
  // emplace leaves an existing entry alone and reports false, so a repeated position is an error
  // and never a silent overwrite.
  if (!voxels.emplace(position, data).second)
    ctx.Fail("a second voxel at (" + std::to_string(position.x) + ", " + std::to_string(position.y) + ", " +
             std::to_string(position.z) + ")");
}

/// Side durability for the voxels inside boxes, later boxes over earlier ones.
void ApplyRegionSideDurability(const host::Json& list, VoxelDataMap& voxels, host::ReadContext& ctx) {
  if (!list.is_array()) host::FailType(list, "an array of regions", ctx);
  for (size_t i = 0; i < list.size(); ++i) {
    host::ReadContext::Scope item(ctx, i);
    const host::Json& region = list[i];
    if (!region.is_object()) host::FailType(region, "a region {\"Min\", \"Max\", \"SideDurability\"}", ctx);
    for (const auto& [key, value] : region.items())
      if (key != "Min" && key != "Max" && key != "SideDurability") {
        host::ReadContext::Scope scope(ctx, key);
        ctx.Fail("unknown field \"" + key + "\" (expected Min, Max, SideDurability)");
      }
    // All three fields are required before any is read, because the const operator[] used below
    // must not meet a missing key.
    if (!region.contains("Min") || !region.contains("Max") || !region.contains("SideDurability"))
      ctx.Fail("a region needs Min, Max and SideDurability");
    Vec3i lo, hi;
    float durability = 1.0f;
    {
      host::ReadContext::Scope scope(ctx, "Min");
      lo = ReadCoordinate(region["Min"], ctx);
    }
    {
      host::ReadContext::Scope scope(ctx, "Max");
      hi = ReadCoordinate(region["Max"], ctx);
      if (hi.x < lo.x || hi.y < lo.y || hi.z < lo.z) ctx.Fail("Max lies below Min on some axis");
    }
    {
      host::ReadContext::Scope scope(ctx, "SideDurability");
      durability = ReadNumberAtLeast(region["SideDurability"], 0.0f, false, ctx);
    }
    // Each region walks the whole map, so the cost is regions times voxels. Both corners are
    // inclusive: Min [0, 0, 0] with Max [3, 9, 3] covers 4 * 10 * 4 = 160 cells. A box that holds
    // no voxel changes nothing. Only values are written, through it.value(), so the voxels' order
    // stays.
    for (auto it = voxels.begin(); it != voxels.end(); ++it) {
      Vec3i v = it->first;
      if (v.x >= lo.x && v.y >= lo.y && v.z >= lo.z && v.x <= hi.x && v.y <= hi.y && v.z <= hi.z)
        it.value().SideDurability = durability;
    }
  }
}

/// Side durability of single voxels: [[x, y, z, durability], ...]; each voxel must exist.
void ApplyVoxelSideDurability(const host::Json& list, VoxelDataMap& voxels, host::ReadContext& ctx) {
  if (!list.is_array()) host::FailType(list, "an array of [x, y, z, side durability]", ctx);
  for (size_t i = 0; i < list.size(); ++i) {
    host::ReadContext::Scope item(ctx, i);
    const host::Json& entry = list[i];
    if (!entry.is_array() || entry.size() != 4) host::FailType(entry, "[x, y, z, side durability]", ctx);
    Vec3i v = ReadCoordinate(host::Json::array({entry[0], entry[1], entry[2]}), ctx);
    float durability = 1.0f;
    {
      host::ReadContext::Scope scope(ctx, size_t(3));
      durability = ReadNumberAtLeast(entry[3], 0.0f, false, ctx);
    }
    // Unlike a region, an entry that hits no voxel is an error. Two entries for the same voxel are
    // accepted, and the later one wins.
    auto it = voxels.find(v);
    if (it == voxels.end())
      ctx.Fail("there is no voxel at (" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " +
               std::to_string(v.z) + ")");
    it.value().SideDurability = durability;
  }
}

// Keys are JSON strings, so each is parsed as an integer that must use up the whole key: "12" uses
// 2 of 2 characters and passes, "12x" uses 2 of 3 and fails.
std::map<int, float> ReadPaletteSideDurability(const host::Json& value, host::ReadContext& ctx) {
  if (!value.is_object()) host::FailType(value, "an object of palette index → side durability", ctx);
  std::map<int, float> result;
  for (const auto& [key, durability] : value.items()) {
    host::ReadContext::Scope scope(ctx, key);
    int index = 0;
    size_t used = 0;
    try {
      index = std::stoi(key, &used);
    } catch (...) {
      // stoi throws when there are no digits or the number overflows an int. With used at 0 a
      // non-empty key then fails the length comparison; an empty key matches it, but is caught
      // because index is still 0.
      used = 0;
    }
    if (used != key.size() || index < 1 || index > 255) ctx.Fail("\"" + key + "\" is not a palette index (1..255)");
    result[index] = ReadNumberAtLeast(durability, 0.0f, false, ctx);
  }
  return result;
}

// --- Reading in one pass -----------------------------------------------------------------------

/// Reads a descriptor's text in one pass of the JSON parser: the items of its "Voxels" array go
/// straight into a voxel map as the parser meets them, every other value into a document, where
/// "Voxels" stays as an empty array. Items of the array form ([x, y, z, colour(, side durability)])
/// whose values pass every check the document's reader makes are taken this way; at anything else
/// (an object item, a value out of range, a second voxel at one place, malformed JSON) Read gives
/// up, and the caller reads the whole document instead, which reports the mistake as ever.
/// Items without their own side durability get NaN, which no authored value can be, until the
/// descriptor's default is known.
class OnePassReader final : public host::Json::json_sax_t {
 public:
  /// True when the whole text was read; `document` and `voxels` then hold it.
  bool Read(const std::string& text) { return host::Json::sax_parse(text, this) && !gaveUp_; }

  // The descriptor apart from its voxels. This and the map below may be half filled when Read
  // returns false, so they are only to be used after it returns true.
  host::Json document;
  VoxelDataMap voxels;
  // Set once the "Voxels" array opens, even if it turns out to be empty. It also lets a repeated
  // "Voxels" key be noticed.
  bool sawVoxels = false;

  bool null() override { return Scalar(nullptr); }
  bool boolean(bool value) override { return Scalar(value); }
  bool number_integer(number_integer_t value) override {
    return inVoxels_ ? ItemNumber(double(value), true, value) : Scalar(value);
  }
  bool number_unsigned(number_unsigned_t value) override {
    // Non-negative integers arrive here, negative ones in number_integer. A value above the int64
    // maximum cannot be handed on as an integer, so it is marked as not whole, which rules it out
    // as a coordinate.
    bool whole = value <= uint64_t(std::numeric_limits<int64_t>::max());
    return inVoxels_ ? ItemNumber(double(value), whole, whole ? int64_t(value) : 0) : Scalar(value);
  }
  bool number_float(number_float_t value, const string_t&) override {
    // Never whole, so a coordinate written as 1.0 makes the pass give up and leaves the verdict to
    // the document's reader.
    return inVoxels_ ? ItemNumber(value, false, 0) : Scalar(value);
  }
  bool string(string_t& value) override { return inVoxels_ ? ItemHexColor(value) : Scalar(std::move(value)); }
  bool binary(binary_t&) override { return GiveUp(); }
  bool parse_error(std::size_t, const std::string&, const host::Json::exception&) override { return GiveUp(); }

  bool start_object(std::size_t) override {
    if (inVoxels_) return GiveUp();
    return Open(host::Json::object());
  }
  bool key(string_t& name) override {
    // Only a key of the root object counts, which is when exactly one container is open. The
    // "Voxels" of a swatch is met with three open (root, list, swatch) and goes into the document
    // like any other value.
    voxelsNext_ = open_.size() == 1 && name == "Voxels";
    key_ = std::move(name);
    return true;
  }
  bool end_object() override {
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override {
    // Brackets inside "Voxels" are tracked by flags, not by open_. In [[0, 0, 0, [1, 0.5, 0, 1]]]
    // the first sets inVoxels_, the second inItem_ and the third inColor_, which is allowed only
    // once the three coordinates are in.
    if (inVoxels_) {
      if (!inItem_) {
        inItem_ = true;
        item_ = Item{};
        return true;
      }
      if (item_.values != 3 || inColor_) return GiveUp();
      inColor_ = true;
      return true;
    }
    if (voxelsNext_) {
      voxelsNext_ = false;
      if (sawVoxels) return GiveUp();  // the document would keep the last "Voxels" only
      sawVoxels = inVoxels_ = true;
      // The empty array keeps the key present in the document, so ReadDescriptor can still refuse
      // "Voxels" next to "Source". It also replaces an earlier scalar or object under the same
      // key, as the last value wins in a parsed document. The array is not pushed on open_, so its
      // end must not pop anything.
      open_.back()->operator[](key_) = host::Json::array();
      return true;
    }
    return Open(host::Json::array());
  }
  bool end_array() override {
    if (!inVoxels_) {
      open_.pop_back();
      return true;
    }
    // Closes the innermost level first: colour, then item, then "Voxels" itself. Testing the flags
    // in another order would end an item at its colour's bracket.
    if (inColor_) {
      inColor_ = false;
      if (item_.channels != 4) return GiveUp();
      // The whole colour array counts as one value, just as a hex string does, so values goes from
      // 3 to 4 in both spellings.
      ++item_.values;
      return true;
    }
    if (inItem_) {
      inItem_ = false;
      return AddItem();
    }
    inVoxels_ = false;
    return true;
  }

 private:
  /// The values of one item read so far.
  struct Item {
    // Position in the item: 0 to 2 are the coordinates, 3 the colour, 4 the optional side
    // durability. A finished item has 4 or 5.
    int values = 0;
    int channels = 0;
    Vec3i position;
    float color[4] = {0, 0, 0, 0};
    float side = std::numeric_limits<float>::quiet_NaN();
  };

  bool GiveUp() {
    // Returning false makes the parser stop at once, and the flag makes Read report failure
    // whatever the parser itself returns.
    gaveUp_ = true;
    return false;
  }

  /// Where the next value of the document goes: the root, the open array, or the open object's key.
  host::Json& Place(host::Json value) {
    voxelsNext_ = false;
    if (open_.empty()) {
      document = std::move(value);
      return document;
    }
    host::Json& container = *open_.back();
    if (container.is_array()) {
      // Growing an array can move its elements, yet the pointers in open_ stay valid: only the
      // innermost open container is ever added to, and its earlier children have been closed and
      // popped by then.
      container.push_back(std::move(value));
      return container.back();
    }
    // A repeated key overwrites the earlier value, matching what parsing into a document gives.
    host::Json& slot = container[key_];
    slot = std::move(value);
    return slot;
  }
  /// A value for "Voxels" after its array: the document would keep it, not the array.
  bool SecondVoxels() const { return sawVoxels && open_.size() == 1 && open_.back()->is_object() && key_ == "Voxels"; }
  bool Scalar(host::Json value) {
    // Numbers and strings inside "Voxels" are routed elsewhere before this, so the first test
    // stops null, true and false there.
    if (inVoxels_ || SecondVoxels()) return GiveUp();
    Place(std::move(value));
    return true;
  }
  bool Open(host::Json container) {
    if (SecondVoxels()) return GiveUp();
    // The reader of the document walks values recursively: the same bound as every JSON file's.
    if (int(open_.size()) >= host::AssetStore::MaxJsonDepth) return GiveUp();
    open_.push_back(&Place(std::move(container)));
    return true;
  }

  /// A number inside "Voxels": a coordinate (a whole number of 32 bits), a colour channel (0..1)
  /// or the side durability (> 0), each as the document's reader would take it.
  bool ItemNumber(double value, bool whole, int64_t integer) {
    // A bare number directly in the "Voxels" array, outside any item.
    if (!inItem_) return GiveUp();
    if (inColor_) {
      // A fifth channel gives up here; fewer than four are noticed when the colour's bracket
      // closes.
      if (item_.channels == 4 || !FitsFloat(value)) return GiveUp();
      float channel = float(value);
      if (!(channel >= 0.0f && channel <= 1.0f)) return GiveUp();
      item_.color[item_.channels++] = channel;
      return true;
    }
    if (item_.values < 3) {
      if (!whole || integer < std::numeric_limits<int32_t>::min() || integer > std::numeric_limits<int32_t>::max())
        return GiveUp();
      // The count of values read picks the axis: 0 writes x, 1 writes y, 2 writes z, and the
      // increment moves on to the next.
      int32_t* axes[3] = {&item_.position.x, &item_.position.y, &item_.position.z};
      *axes[item_.values++] = int32_t(integer);
      return true;
    }
    // Only the fifth value may be a plain number here. With values at 3 a colour is due, and with
    // 5 the item is already full.
    if (item_.values != 4 || !FitsFloat(value)) return GiveUp();
    float side = float(value);
    // Checked after narrowing, because a tiny positive double such as 1e-60 becomes 0 as a float
    // and must not be stored as a side durability.
    if (!std::isfinite(side) || side <= 0.0f) return GiveUp();
    item_.side = side;
    ++item_.values;
    return true;
  }
  // Converting a double beyond the float range is undefined behaviour, so the range is tested
  // before any cast.
  static bool FitsFloat(double value) {
    return std::isfinite(value) && std::fabs(value) <= double(std::numeric_limits<float>::max());
  }

  /// "#rrggbb" or "#rrggbbaa" as the colour of an item.
  bool ItemHexColor(const std::string& text) {
    if (!inItem_ || inColor_ || item_.values != 3) return GiveUp();
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return GiveUp();
    auto digit = [](char c) {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    // Alpha starts opaque and stays so for the seven-character form, whose loop ends after blue.
    float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Steps over digit pairs: at = 1, 3, 5, 7 fills channels 0, 1, 2, 3. For "#ff8800" that gives
    // 255/255 = 1, 136/255 (about 0.533) and 0, with alpha left at 1.
    for (size_t at = 1; at < text.size(); at += 2) {
      int high = digit(text[at]), low = digit(text[at + 1]);
      if (high < 0 || low < 0) return GiveUp();
      channels[at / 2] = float(high * 16 + low) / 255.0f;
    }
    std::copy(channels, channels + 4, item_.color);
    ++item_.values;
    return true;
  }

  // Stores the finished item. A short item, a voxel beyond the limit and a repeated position all
  // give up without a message; the second read through the document words the error.
  bool AddItem() {
    if (item_.values != 4 && item_.values != 5) return GiveUp();
    if (int64_t(voxels.size()) >= VoxLimits::MaxVoxels) return GiveUp();
    Rgba color(item_.color[0], item_.color[1], item_.color[2], item_.color[3]);
    return voxels.emplace(item_.position, VoxelData(color, item_.side)).second || GiveUp();
  }

  // The open containers from the root inwards, pointing into document. Empty means that the next
  // value is the root.
  std::vector<host::Json*> open_;
  std::string key_;
  bool voxelsNext_ = false;
  bool inVoxels_ = false;
  bool inItem_ = false;
  bool inColor_ = false;
  bool gaveUp_ = false;
  Item item_;
};

// --- The asset loader --------------------------------------------------------------------------

const bool loaderRegistered = host::RegisterAssetLoader<VoxelMeshAsset>(
    [](const host::AssetLoadRequest& request) {
      // Comes before the file test, since a built-in path has no file and would otherwise be
      // rejected as unknown.
      if (request.contentPath == EmptyVoxelMeshAssetPath) {
        auto asset = std::make_shared<VoxelMeshAsset>();
        asset->Name = "Empty";
        return asset;
      }
      if (request.file.empty()) throw host::ContentError(request.contentPath, "", "no such built-in voxel asset");
      if (request.file.extension() == ".vox") {
        auto asset = MakeVoxelMeshAsset(ReadVoxFile(request.file, request.contentPath));
        CheckAssetCost(asset->GetVoxelData(), request.contentPath);
        asset->Name = request.file.stem().string();
        // A bare model records its own content path as the target. For a descriptor, Target is set
        // while reading it, so only Name is filled in below.
        asset->Target = request.contentPath;
        return asset;
      }
      std::string text = host::AssetStore::ReadTextFile(request.file, request.contentPath);
      host::ReadContext ctx(request.engine, request.contentPath);
      // The callback captures ctx and the request by reference, which is fine because it is called
      // only during this read, never kept.
      auto asset = ReadVoxelMeshAssetText(text, ctx, [&](const std::string& source, bool merge) {
        std::filesystem::path file = request.engine.Assets().Resolve(source, &ctx);
        return ReadVoxFile(file, source, VoxReadOptions{merge});
      });
      CheckAssetCost(asset->GetVoxelData(), request.contentPath);
      asset->Name = request.file.stem().string();
      return asset;
    },
    host::LoaderThreads::Any);

}  // namespace

// --- Importing a model -------------------------------------------------------------------------

std::shared_ptr<VoxelMeshAsset> MakeVoxelMeshAsset(const VoxScene& scene, const VoxImportSettings& settings) {
  auto asset = std::make_shared<VoxelMeshAsset>();
  asset->Durability = settings.Durability;
  VoxelDataMap& voxels = asset->GetVoxelData();
  voxels.reserve(scene.Voxels.size());
  for (const auto& [v, index] : scene.Voxels) {
    // An entry for the voxel's palette index beats the general value: with {12: 3} and a default
    // of 1, voxels of index 12 get 3 and the rest get 1.
    auto durability = settings.PaletteSideDurability.find(index);
    float side = durability != settings.PaletteSideDurability.end() ? durability->second : settings.SideDurability;
    voxels.emplace(v, VoxelData(scene.Palette[index], side));
  }
  return asset;
}

// --- Reading a descriptor ----------------------------------------------------------------------

namespace {

/// Reads a descriptor's document; `voxels`, when given, are its "Voxels" read ahead in one pass
/// (where the document holds an empty array), with NaN for the default side durability.
std::shared_ptr<VoxelMeshAsset> ReadDescriptor(
    const host::Json& json, host::ReadContext& ctx,
    const std::function<VoxScene(const std::string& contentPath, bool mergeModels)>& loadSource, VoxelDataMap* voxels) {
  // Keys, type and the choice between "Voxels" and "Source" are settled before any value is used,
  // so a misspelt field is reported instead of being ignored.
  if (!json.is_object()) ctx.Fail("expected a JSON object");
  for (const auto& [key, value] : json.items())
    if (!DescriptorKeys.count(key)) {
      host::ReadContext::Scope scope(ctx, key);
      ctx.Fail("unknown field \"" + key + "\"");
    }
  if (!json.contains("type") || json["type"] != "VoxelMeshAsset") {
    host::ReadContext::Scope scope(ctx, "type");
    ctx.Fail("expected \"type\": \"VoxelMeshAsset\"");
  }
  bool hasSource = json.contains("Source"), hasVoxels = json.contains("Voxels");
  if (hasSource && hasVoxels) ctx.Fail("give either \"Voxels\" or \"Source\", not both");
  if (!hasSource)
    for (const char* key : {"MergeModels", "PaletteSideDurability"})
      if (json.contains(key)) {
        host::ReadContext::Scope scope(ctx, key);
        ctx.Fail("only a \"Source\" model has palette entries and models");
      }

  // Both defaults are read before the branches, because voxels need the side durability as they
  // are created, whichever way they come in.
  VoxImportSettings settings;
  if (json.contains("Durability")) {
    host::ReadContext::Scope scope(ctx, "Durability");
    settings.Durability = ReadNumberAtLeast(json["Durability"], 0.0f, true, ctx);
  }
  if (json.contains("SideDurability")) {
    host::ReadContext::Scope scope(ctx, "SideDurability");
    settings.SideDurability = ReadNumberAtLeast(json["SideDurability"], 0.0f, false, ctx);
  }

  std::shared_ptr<VoxelMeshAsset> asset;
  if (hasSource) {
    std::string source;
    bool merge = true;
    {
      host::ReadContext::Scope scope(ctx, "Source");
      host::FieldCodec<std::string>::Read(source, json["Source"], ctx);
    }
    if (json.contains("MergeModels")) {
      host::ReadContext::Scope scope(ctx, "MergeModels");
      host::FieldCodec<bool>::Read(merge, json["MergeModels"], ctx);
    }
    if (json.contains("PaletteSideDurability")) {
      host::ReadContext::Scope scope(ctx, "PaletteSideDurability");
      settings.PaletteSideDurability = ReadPaletteSideDurability(json["PaletteSideDurability"], ctx);
    }
    VoxScene scene;
    {
      // The scope is entered a second time so that failures while loading the model carry the
      // "Source" path. Loading waits until the model's options have been read, so a mistake in
      // them is reported without opening the model.
      host::ReadContext::Scope scope(ctx, "Source");
      scene = loadSource(source, merge);
    }
    asset = MakeVoxelMeshAsset(scene, settings);
    asset->Target = source;
  } else {
    asset = std::make_shared<VoxelMeshAsset>();
    asset->Durability = settings.Durability;
    if (hasVoxels && voxels) {
      host::ReadContext::Scope scope(ctx, "Voxels");
      // Replaces the NaN placeholders now that the descriptor's default is known; none may remain
      // in the asset. Values authored per voxel are never NaN and are kept.
      for (auto it = voxels->begin(); it != voxels->end(); ++it)
        if (std::isnan(it->second.SideDurability)) it.value().SideDurability = settings.SideDurability;
      asset->GetVoxelData() = std::move(*voxels);
      CheckExtent(asset->GetVoxelData(), ctx);
    } else if (hasVoxels) {
      host::ReadContext::Scope scope(ctx, "Voxels");
      const host::Json& list = json["Voxels"];
      if (!list.is_array()) host::FailType(list, "an array of voxels", ctx);
      // Tested before reserve, so an oversized list is refused before memory is set aside for it.
      if (int64_t(list.size()) > VoxLimits::MaxVoxels)
        ctx.Fail(std::to_string(list.size()) + " voxels (limit " + std::to_string(VoxLimits::MaxVoxels) + ")");
      asset->GetVoxelData().reserve(list.size());
      for (size_t i = 0; i < list.size(); ++i) {
        host::ReadContext::Scope item(ctx, i);
        ReadInlineVoxel(list[i], settings.SideDurability, asset->GetVoxelData(), ctx);
      }
      CheckExtent(asset->GetVoxelData(), ctx);
    }
  }
  // The order of the next two steps is the precedence rule: each overwrites what came before. A
  // voxel with default 1, inside a region of 4 and listed singly with 2.5, ends with 2.5. Both
  // apply to inline voxels and to a "Source" model alike.
  if (json.contains("RegionSideDurability")) {
    host::ReadContext::Scope scope(ctx, "RegionSideDurability");
    ApplyRegionSideDurability(json["RegionSideDurability"], asset->GetVoxelData(), ctx);
  }
  if (json.contains("VoxelSideDurability")) {
    host::ReadContext::Scope scope(ctx, "VoxelSideDurability");
    ApplyVoxelSideDurability(json["VoxelSideDurability"], asset->GetVoxelData(), ctx);
  }
  // Runs after the source branch so that an explicit target replaces the model path stored there.
  if (json.contains("Target")) {
    host::ReadContext::Scope scope(ctx, "Target");
    host::FieldCodec<std::string>::Read(asset->Target, json["Target"], ctx);
  }
  if (json.contains("Swatches")) {
    host::ReadContext::Scope scope(ctx, "Swatches");
    const host::Json& list = json["Swatches"];
    if (!list.is_array()) host::FailType(list, "an array of swatches", ctx);
    for (size_t i = 0; i < list.size(); ++i) {
      host::ReadContext::Scope item(ctx, i);
      const host::Json& s = list[i];
      if (!s.is_object()) host::FailType(s, "a swatch object", ctx);
      VoxelMeshAsset::ColorSwatch swatch;
      for (const auto& [key, value] : s.items()) {
        host::ReadContext::Scope field(ctx, key);
        if (key == "Color")
          swatch.Color = host::ReadColor(value, ctx);
        else if (key == "Voxels")
          host::FieldCodec<std::vector<Vec3i>>::Read(swatch.Voxels, value, ctx);
        else
          ctx.Fail("unknown field \"" + key + "\" (expected Color, Voxels)");
      }
      asset->Swatches().push_back(std::move(swatch));
    }
  }
  return asset;
}

}  // namespace

std::shared_ptr<VoxelMeshAsset> ReadVoxelMeshAsset(
    const host::Json& json, host::ReadContext& ctx,
    const std::function<VoxScene(const std::string& contentPath, bool mergeModels)>& loadSource) {
  return ReadDescriptor(json, ctx, loadSource, nullptr);
}

std::shared_ptr<VoxelMeshAsset> ReadVoxelMeshAssetText(
    const std::string& text, host::ReadContext& ctx,
    const std::function<VoxScene(const std::string& contentPath, bool mergeModels)>& loadSource) {
  // The reader must outlive the ReadDescriptor call, which moves the voxels out of it. If "Voxels"
  // is present but not an array, sawVoxels stays false, the pointer is null and the document
  // branch raises the type error.
  OnePassReader reader;
  if (reader.Read(text))
    return ReadDescriptor(reader.document, ctx, loadSource, reader.sawVoxels ? &reader.voxels : nullptr);
  // Something the one pass does not take: the whole document says what it is.
  return ReadDescriptor(host::AssetStore::ParseJson(text, ctx.File()), ctx, loadSource, nullptr);
}

// --- What an asset costs -----------------------------------------------------------------------

int64_t CountExposedFaces(const VoxelDataMap& voxels) { return ExposedFaces(voxels).Count(); }

void CheckAssetCost(const VoxelDataMap& voxels, const std::string& file) {
  // Reaching the limit of 1048576 faces exactly is still accepted. Voxels without neighbours show
  // 6 faces each, so 174762 of them (1048572 faces) pass and 174763 (1048578) do not.
  int64_t faces = CountExposedFaces(voxels);
  if (faces > VoxelAssetLimits::MaxExposedFaces)
    throw host::ContentError(file, "",
                             "the model shows " + std::to_string(faces) + " voxel faces (limit " +
                                 std::to_string(VoxelAssetLimits::MaxExposedFaces) +
                                 "): fill it in or split it into smaller models");
}

host::Json ColorToJson(Rgba color) {
  bool onGrid = true;
  // The comparison is exact on purpose. A channel of 136/255 rounds to 136 and divides back to the
  // same float, so hex loses nothing; 0.5 rounds to 128, and 128/255 is not 0.5, so that colour is
  // written as four numbers.
  for (int i = 0; i < 4; ++i) onGrid = onGrid && float(std::lround(color[i] * 255.0f)) / 255.0f == color[i];
  if (onGrid) return ColorToHex(color);
  return host::Json::array({color.r, color.g, color.b, color.a});
}

// --- Writing a descriptor ----------------------------------------------------------------------

std::string ColorToHex(Rgba color) {
  auto byte = [](float c) { return int(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); };
  // Room for the longest form: '#', eight digits and the terminating zero.
  char text[10];
  // Opacity is judged after rounding, so an alpha of 0.999 (254.7, rounded to 255) is written in
  // the short form.
  if (byte(color.a) == 255)
    std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(color.r), byte(color.g), byte(color.b));
  else
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", byte(color.r), byte(color.g), byte(color.b), byte(color.a));
  return text;
}

// Palette, region and single-voxel durabilities are already part of each voxel's value, so the
// result needs none of those fields, and a "Source" asset comes out with its voxels inline. Voxels
// are written in map order, which is the order they are read back in.
host::Json WriteVoxelMeshAsset(const VoxelMeshAsset& asset) {
  host::Json json = host::Json::object();
  json["type"] = "VoxelMeshAsset";
  if (!asset.Target.empty()) json["Target"] = asset.Target;
  json["Durability"] = asset.Durability;
  host::Json voxels = host::Json::array();
  for (const auto& [v, data] : asset.GetVoxelData()) {
    host::Json item = host::Json::array({v.x, v.y, v.z, ColorToJson(data.Color)});
    // No descriptor-wide "SideDurability" is written, so the reader falls back to 1 for items
    // without a fifth value. The constant here must therefore match the default in
    // VoxImportSettings.
    if (data.SideDurability != 1.0f) item.push_back(data.SideDurability);
    voxels.push_back(std::move(item));
  }
  json["Voxels"] = std::move(voxels);
  if (!asset.Swatches().empty()) {
    host::Json swatches = host::Json::array();
    for (const auto& s : asset.Swatches()) {
      host::Json list = host::Json::array();
      for (Vec3i v : s.Voxels) list.push_back({v.x, v.y, v.z});
      // A braced list of pairs that each begin with a string becomes a JSON object, while the
      // three integers above become an array.
      swatches.push_back({{"Color", ColorToJson(s.Color)}, {"Voxels", list}});
    }
    json["Swatches"] = std::move(swatches);
  }
  return json;
}

}  // namespace crumble
