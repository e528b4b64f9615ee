// The .vox reader (vox_file.h lists the chunks read and the limits).
//
// Index of this file:
//   1. Byte reading           bounds-checked little-endian reads, chunk headers
//   2. Scene graph            nTRN/nGRP/nSHP nodes, translations, packed rotations
//   3. Building the scene     the walk from node 0 to placed models, cell placement, y-up, colours
//   4. The default palette and the reader   DefaultVoxPalette, ParseVox, ReadVoxFile
#include "voxels/vox_file.h"

#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <unordered_set>
#include <vector>

#include "host/content_error.h"

namespace crumble {

namespace {

// --- Byte reading ------------------------------------------------------------------------------

/// Reads little-endian values inside [begin, end) of the file; every read checks the end first.
class ByteReader {
 public:
  // The reader copies neither argument: the span and the reference to `file` must outlive it, as
  // ParseVox's parameters do.
  ByteReader(std::span<const std::byte> bytes, const std::string& file) : bytes_(bytes), file_(file) {}

  // The exception carries the file's name and the offset as "offset N". Since this never returns,
  // callers use it as a guard and read on with the value they checked.
  [[noreturn]] void Fail(size_t offset, const std::string& reason) const {
    throw host::ContentError(file_, "offset " + std::to_string(offset), reason);
  }

  size_t FileSize() const { return bytes_.size(); }

  /// Fails unless `count` bytes at `offset` lie before `end`.
  void Require(size_t offset, size_t count, size_t end, const char* what) const {
    // Testing `offset > end` first keeps the unsigned `end - offset` from wrapping, and comparing
    // by subtraction avoids an `offset + count` that could overflow.
    if (offset > end || end - offset < count)
      Fail(offset, std::string(what) + " needs " + std::to_string(count) + " bytes but only " +
                       std::to_string(offset > end ? 0 : end - offset) + " remain");
  }

  int32_t Int32(size_t offset, size_t end, const char* what) const {
    Require(offset, 4, end, what);
    uint32_t v = 0;
    // Runs from the highest byte down, so the result doesn't depend on the host's byte order:
    // bytes 96 00 00 00 give 0x96, which is 150.
    for (int i = 3; i >= 0; --i) v = (v << 8) | uint32_t(std::to_integer<uint8_t>(bytes_[offset + size_t(i)]));
    return int32_t(v);
  }
  // Byte and Chars don't check the range themselves. The caller must have passed it to Require, as
  // ParseVox does once for a whole palette or voxel list.
  uint8_t Byte(size_t offset) const { return std::to_integer<uint8_t>(bytes_[offset]); }
  std::string Chars(size_t offset, size_t count) const {
    return std::string(reinterpret_cast<const char*>(bytes_.data() + offset), count);
  }

 private:
  std::span<const std::byte> bytes_;
  const std::string& file_;
};

// Offsets are absolute in the file. Children start at `contentEnd`, and the next sibling starts at
// `childrenEnd`. A childless chunk at 20 with 12 content bytes has content 32, contentEnd 44 and
// childrenEnd 44.
struct Chunk {
  std::string id;
  size_t offset = 0;   // of the chunk header
  size_t content = 0;  // first content byte
  size_t contentEnd = 0;
  size_t childrenEnd = 0;
};

/// Reads the chunk header at `offset`, which must fit inside [offset, parentEnd).
Chunk ReadChunk(const ByteReader& in, size_t offset, size_t parentEnd) {
  in.Require(offset, 12, parentEnd, "chunk header");
  Chunk c;
  c.id = in.Chars(offset, 4);
  c.offset = offset;
  int32_t contentBytes = in.Int32(offset + 4, parentEnd, "chunk content size");
  int32_t childBytes = in.Int32(offset + 8, parentEnd, "chunk children size");
  if (contentBytes < 0 || childBytes < 0) in.Fail(offset, "chunk \"" + c.id + "\" has a negative size");
  // Cannot wrap, because the Require above proved that the 12 header bytes fit.
  size_t available = parentEnd - (offset + 12);
  // The sizes are tested one after the other: `available - contentBytes` is evaluated only once
  // the content is known to fit, so it cannot wrap either.
  if (size_t(contentBytes) > available || size_t(childBytes) > available - size_t(contentBytes))
    in.Fail(offset, "chunk \"" + c.id + "\" of " + std::to_string(int64_t(contentBytes) + childBytes) +
                        " bytes runs past the end of its parent (" + std::to_string(available) + " bytes left)");
  c.content = offset + 12;
  c.contentEnd = c.content + size_t(contentBytes);
  c.childrenEnd = c.contentEnd + size_t(childBytes);
  return c;
}

// --- Scene graph -------------------------------------------------------------------------------

using Dictionary = std::map<std::string, std::string>;

// A cursor over one chunk's content. Each read moves `pos` forward, so fields must be read in file
// order, even those whose value is dropped; `end` keeps a damaged length from reaching into the
// next chunk.
struct StringReader {
  const ByteReader& in;
  size_t pos;
  size_t end;

  int32_t Int32(const char* what) {
    int32_t v = in.Int32(pos, end, what);
    pos += 4;
    return v;
  }
  std::string String() {
    size_t at = pos;
    int32_t length = Int32("string length");
    // Checked before the cast below, which would turn -1 into a huge size_t. `at` was saved before
    // the read, so the error names the length field and not the byte after it.
    if (length < 0) in.Fail(at, "negative string length");
    in.Require(pos, size_t(length), end, "string");
    std::string s = in.Chars(pos, size_t(length));
    pos += size_t(length);
    return s;
  }
  Dictionary Dict() {
    size_t at = pos;
    int32_t count = Int32("dictionary size");
    if (count < 0 || count > VoxLimits::MaxDictionaryEntries)
      in.Fail(at, "dictionary of " + std::to_string(count) + " entries (limit " +
                      std::to_string(VoxLimits::MaxDictionaryEntries) + ")");
    Dictionary d;
    for (int32_t i = 0; i < count; ++i) {
      std::string key = String();
      // The key was read in a statement of its own because it precedes the value in the file. A
      // repeated key keeps its last value.
      d[key] = String();
    }
    return d;
  }
};

/// A rotation that permutes and flips axes: row r has `sign[r]` in column `column[r]`.
struct AxisRotation {
  std::array<int, 3> column{0, 1, 2};
  std::array<int, 3> sign{1, 1, 1};

  // With column {1, 0, 2} and sign {-1, 1, 1}, (3, 5, 7) becomes (-5, 3, 7). This overload turns
  // cell centres, which can lie on halves; the integer one turns translations.
  std::array<double, 3> Apply(const std::array<double, 3>& v) const {
    return {sign[0] * v[size_t(column[0])], sign[1] * v[size_t(column[1])], sign[2] * v[size_t(column[2])]};
  }
  std::array<int64_t, 3> Apply(const std::array<int64_t, 3>& v) const {
    return {sign[0] * v[size_t(column[0])], sign[1] * v[size_t(column[1])], sign[2] * v[size_t(column[2])]};
  }
  // The product applies `inner` first and this rotation second, so a parent calls Then with its
  // child's rotation. Swapping the two breaks nested rotations, since axis turns do not commute in
  // general.
  AxisRotation Then(const AxisRotation& inner) const {
    // (this × inner): row r of the product picks inner's row column[r].
    AxisRotation r;
    for (size_t i = 0; i < 3; ++i) {
      r.column[i] = inner.column[size_t(column[i])];
      r.sign[i] = sign[i] * inner.sign[size_t(column[i])];
    }
    return r;
  }
};

enum class NodeKind { Transform, Group, Shape };

// One struct serves all three kinds, and `kind` tells which group of fields was filled. The others
// keep their defaults, where -1 means no node or model.
struct SceneNode {
  NodeKind kind = NodeKind::Transform;
  size_t offset = 0;  // of the chunk, for errors
  // Transform
  int child = -1;
  std::array<int64_t, 3> translation{0, 0, 0};
  AxisRotation rotation;
  // Group
  std::vector<int> children;
  // Shape
  int model = -1;
};

// The voxels are not copied: the model remembers where its records start, and ParseVox reads them
// again from the file's bytes for each placement.
struct Model {
  Vec3i size;
  size_t sizeOffset = 0;
  size_t voxelsOffset = 0;  // first voxel record of XYZI
  int32_t voxelCount = 0;
};

std::array<int64_t, 3> ParseTranslation(const ByteReader& in, size_t offset, const std::string& text) {
  std::array<int64_t, 3> t{0, 0, 0};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (size_t i = 0; i < 3; ++i) {
    while (p < end && *p == ' ') ++p;
    int32_t v = 0;
    // from_chars skips no whitespace, hence the loop before it. It reports a value beyond int32 as
    // an error too. "5 -3 10" gives {5, -3, 10}.
    auto [next, ec] = std::from_chars(p, end, v);
    if (ec != std::errc()) in.Fail(offset, "translation \"" + text + "\" is not three integers");
    t[i] = v;
    p = next;
  }
  while (p < end && *p == ' ') ++p;
  // Only spaces may follow the third number, so "1 2 3 4" is refused.
  if (p != end) in.Fail(offset, "translation \"" + text + "\" is not three integers");
  return t;
}

// Bits 0-1 hold the column of row 0, bits 2-3 that of row 1, and bits 4-6 the signs of rows 0 to
// 2, set meaning negative. The value 17 gives columns {1, 0, 2} and signs {-1, 1, 1}, which turns
// (x, y, z) into (-y, x, z).
AxisRotation ParseRotation(const ByteReader& in, size_t offset, const std::string& text) {
  int value = 0;
  auto [next, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Seven bits are in use, so 127 is the largest value. Comparing `next` with the end refuses
  // trailing characters, as in "4x".
  if (ec != std::errc() || next != text.data() + text.size() || value < 0 || value > 127)
    in.Fail(offset, "rotation \"" + text + "\" is not a packed rotation");
  AxisRotation r;
  r.column[0] = value & 3;
  r.column[1] = (value >> 2) & 3;
  if (r.column[0] > 2 || r.column[1] > 2 || r.column[0] == r.column[1])
    in.Fail(offset, "rotation \"" + text + "\" does not permute the axes");
  // The columns are 0, 1 and 2 in some order and sum to 3, so the third is what the other two
  // leave: 2 and 0 leave 1. The check above must come first, or this could index outside the
  // vector.
  r.column[2] = 3 - r.column[0] - r.column[1];
  for (size_t i = 0; i < 3; ++i) r.sign[i] = (value >> (4 + i)) & 1 ? -1 : 1;
  return r;
}

// The id goes out through `id` because the caller uses it as the map key. `c.id` must already be
// one of the three node types: whatever is not nTRN or nGRP is read as a shape.
SceneNode ReadSceneNode(const ByteReader& in, const Chunk& c, int& id) {
  StringReader r{in, c.content, c.contentEnd};
  id = r.Int32("node id");
  // Still parsed, since the fields after it start where the dictionary ends.
  r.Dict();  // node attributes (name, hidden): not used
  SceneNode node;
  node.offset = c.offset;
  if (c.id == "nTRN") {
    node.kind = NodeKind::Transform;
    node.child = r.Int32("child node id");
    r.Int32("reserved id");
    r.Int32("layer id");
    size_t framesAt = r.pos;
    int32_t frames = r.Int32("frame count");
    // At least one frame is required because frame 0 is read unconditionally below.
    if (frames < 1 || frames > VoxLimits::MaxDictionaryEntries)
      in.Fail(framesAt, "transform with " + std::to_string(frames) + " frames");
    // Frame 0 places the model; the other frames animate it.
    size_t frameAt = r.pos;
    Dictionary frame = r.Dict();
    // A frame without "_t" or "_r" keeps the node's defaults: no shift and the identity rotation.
    if (auto t = frame.find("_t"); t != frame.end()) node.translation = ParseTranslation(in, frameAt, t->second);
    if (auto rot = frame.find("_r"); rot != frame.end()) node.rotation = ParseRotation(in, frameAt, rot->second);
    // Later frames are read only to check that they are well formed; their values are dropped.
    for (int32_t i = 1; i < frames; ++i) r.Dict();
  } else if (c.id == "nGRP") {
    node.kind = NodeKind::Group;
    size_t countAt = r.pos;
    int32_t count = r.Int32("child count");
    if (count < 0 || count > VoxLimits::MaxSceneNodes)
      in.Fail(countAt, "group with " + std::to_string(count) + " children");
    // Checks the whole list before the first child is stored. The cap on `count` above keeps the
    // product small.
    in.Require(r.pos, size_t(count) * 4, c.contentEnd, "group children");
    for (int32_t i = 0; i < count; ++i) node.children.push_back(r.Int32("child node id"));
  } else {
    node.kind = NodeKind::Shape;
    size_t countAt = r.pos;
    int32_t count = r.Int32("model count");
    if (count < 1) in.Fail(countAt, "shape without a model");
    // The first model is the shape's; further ones are animation frames.
    node.model = r.Int32("model id");
    r.Dict();
  }
  return node;
}

// --- Building the scene ------------------------------------------------------------------------

struct Placement {
  int model;
  std::array<int64_t, 3> translation;
  AxisRotation rotation;
};

// Walks the graph depth first and emits one Placement for each visit to a shape, so a model or
// subtree referred to twice is placed twice. It holds references to the reader and the node map,
// which must outlive it.
class SceneWalker {
 public:
  SceneWalker(const ByteReader& in, const std::map<int, SceneNode>& nodes, int modelCount)
      : in_(in), nodes_(nodes), modelCount_(modelCount) {}

  // Good for one walk: the result is moved out and `visits_` is not reset.
  std::vector<Placement> Walk(int root) {
    Visit(root, {0, 0, 0}, AxisRotation{}, 0, 0);
    return std::move(placements_);
  }

 private:
  // `t` and `r` take this node's frame to the scene. `from` is the offset of the node that
  // referred to `id`, which is the place to name when `id` is not in the map.
  void Visit(int id, std::array<int64_t, 3> t, AxisRotation r, int depth, size_t from) {
    auto it = nodes_.find(id);
    if (it == nodes_.end()) in_.Fail(from, "the scene refers to node " + std::to_string(id) + ", which does not exist");
    const SceneNode& node = it->second;
    if (depth > VoxLimits::MaxSceneDepth)
      in_.Fail(node.offset,
               "the scene is nested deeper than " + std::to_string(VoxLimits::MaxSceneDepth) + " nodes (a cycle?)");
    // Counts visits, not distinct nodes. The depth limit stops cycles but not fan-out: twenty
    // nested groups that each list the next one twice would reach the last level 2^20 times.
    if (++visits_ > VoxLimits::MaxSceneNodes)
      in_.Fail(node.offset, "the scene places more than " + std::to_string(VoxLimits::MaxSceneNodes) + " nodes");
    switch (node.kind) {
      case NodeKind::Transform: {
        // The node's translation is given in its parent's frame, so it is turned by the parent's
        // rotation alone, before the node's own rotation is added. If the parent maps (x, y, z) to
        // (-y, x, z), a shift of (3, 0, 0) becomes (0, 3, 0).
        std::array<int64_t, 3> local = r.Apply(node.translation);
        std::array<int64_t, 3> moved{t[0] + local[0], t[1] + local[1], t[2] + local[2]};
        Visit(node.child, moved, r.Then(node.rotation), depth + 1, node.offset);
        break;
      }
      case NodeKind::Group:
        for (int child : node.children) Visit(child, t, r, depth + 1, node.offset);
        break;
      case NodeKind::Shape:
        // Checked here and not while reading, because a shape may come before its model in the
        // file and the count is known only at the end.
        if (node.model < 0 || node.model >= modelCount_)
          in_.Fail(node.offset, "the shape refers to model " + std::to_string(node.model) + " but the file has " +
                                    std::to_string(modelCount_));
        placements_.push_back(Placement{node.model, t, r});
        if (int(placements_.size()) > VoxLimits::MaxModels)
          in_.Fail(node.offset, "the scene places more than " + std::to_string(VoxLimits::MaxModels) + " models");
        break;
    }
  }

  const ByteReader& in_;
  const std::map<int, SceneNode>& nodes_;
  int modelCount_;
  int visits_ = 0;
  std::vector<Placement> placements_;
};

/// Where cell `cell` of a model lands: the model's centre sits at the translation, turned by the
/// rotation; the cell's centre is rotated and the cell containing it taken.
std::array<int64_t, 3> PlaceCell(const Placement& p, Vec3i size, std::array<int64_t, 3> cell) {
  // The 0.5 moves from the cell's corner to its centre, and dividing by 2.0 keeps the half of odd
  // sizes. For size 4, cell 0 gives -1.5 and cell 3 gives 1.5, so a flip swaps them and the model
  // covers the same cells.
  std::array<double, 3> centred{double(cell[0]) + 0.5 - size.x / 2.0, double(cell[1]) + 0.5 - size.y / 2.0,
                                double(cell[2]) + 0.5 - size.z / 2.0};
  std::array<double, 3> turned = p.rotation.Apply(centred);
  // Floor rather than a plain cast, which rounds toward zero: -0.5 and 0.5 would both land in cell
  // 0 and two cells would merge. The coordinates are multiples of 0.5, so the doubles are exact.
  return {p.translation[0] + int64_t(std::floor(turned[0])), p.translation[1] + int64_t(std::floor(turned[1])),
          p.translation[2] + int64_t(std::floor(turned[2]))};
}

/// Editor z-up (x, y, z) → our y-up (x, z, y).
std::array<int64_t, 3> ToYUp(std::array<int64_t, 3> v) { return {v[0], v[2], v[1]}; }

// Red is the lowest byte and alpha the highest: 0xff0000cc gives red 0.8, no green or blue, and
// alpha 1.
Rgba ColorOf(uint32_t abgr) {
  return Rgba(float(abgr & 0xff) / 255.0f, float((abgr >> 8) & 0xff) / 255.0f, float((abgr >> 16) & 0xff) / 255.0f,
              float((abgr >> 24) & 0xff) / 255.0f);
}

}  // namespace

// --- The default palette and the reader --------------------------------------------------------

const std::array<uint32_t, 256>& DefaultVoxPalette() {
  // Built on the first call. C++ makes the initialisation of a local static thread-safe, so later
  // calls only read it.
  static const std::array<uint32_t, 256> palette = [] {
    std::array<uint32_t, 256> p{};
    // A 6 × 6 × 6 colour cube from white down (black left out), then ramps of red, green, blue
    // and grey with ten steps each.
    const uint32_t cube[6] = {0xff, 0xcc, 0x99, 0x66, 0x33, 0x00};
    const uint32_t ramp[10] = {0xee, 0xdd, 0xbb, 0xaa, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
    size_t i = 1;
    for (uint32_t r : cube)
      for (uint32_t g : cube)
        for (uint32_t b : cube) {
          // Leaving black out gives 215 cube entries, and with the 40 ramp entries they fill
          // 1..255 exactly. One more would write past the array.
          if (r == 0 && g == 0 && b == 0) continue;
          // Blue changes fastest and red slowest: entry 1 is 0xffffffff and entry 2 is 0xffccffff.
          p[i++] = 0xff000000u | (b << 16) | (g << 8) | r;
        }
    for (uint32_t v : ramp) p[i++] = 0xff000000u | v;
    for (uint32_t v : ramp) p[i++] = 0xff000000u | (v << 8);
    for (uint32_t v : ramp) p[i++] = 0xff000000u | (v << 16);
    for (uint32_t v : ramp) p[i++] = 0xff000000u | (v << 16) | (v << 8) | v;
    return p;
  }();
  return palette;
}

// One pass over MAIN's children collects models, palette and nodes. Only then are the placements
// worked out, their common box measured and the voxels written, because chunks may come in any
// order except that SIZE precedes its XYZI.
VoxScene ParseVox(std::span<const std::byte> bytes, const std::string& fileName, VoxReadOptions options) {
  ByteReader in(bytes, fileName);
  if (int64_t(bytes.size()) > VoxLimits::MaxFileBytes)
    in.Fail(0, "the file has " + std::to_string(bytes.size()) + " bytes (limit " +
                   std::to_string(VoxLimits::MaxFileBytes) + ")");
  // Covers the magic and the four bytes after it, which must be present but are not examined; MAIN
  // starts at offset 8.
  in.Require(0, 8, bytes.size(), "the file header");
  if (in.Chars(0, 4) != "VOX ") in.Fail(0, "not a .vox file (the magic is not \"VOX \")");
  Chunk main = ReadChunk(in, 8, bytes.size());
  if (main.id != "MAIN") in.Fail(8, "expected the MAIN chunk, found \"" + main.id + "\"");

  std::vector<Model> models;
  // Holds a SIZE until its XYZI arrives. A value here at the next SIZE, or none at an XYZI, means
  // the pairs are broken.
  std::optional<Model> pendingSize;
  std::map<int, SceneNode> nodes;
  VoxScene scene;
  // Filled first so that a file without an RGBA chunk needs no special case; such a chunk
  // overwrites entries 1 to 255.
  for (size_t i = 0; i < 256; ++i) scene.Palette[i] = ColorOf(DefaultVoxPalette()[i]);

  for (size_t at = main.contentEnd; at < main.childrenEnd;) {
    Chunk c = ReadChunk(in, at, main.childrenEnd);
    if (c.id == "SIZE") {
      if (pendingSize) in.Fail(c.offset, "a SIZE chunk follows another without an XYZI chunk");
      Model m;
      m.sizeOffset = c.offset;
      std::array<int32_t, 3> axes{};
      for (size_t a = 0; a < 3; ++a) {
        axes[a] = in.Int32(c.content + 4 * a, c.contentEnd, "model size");
        if (axes[a] < 1 || axes[a] > VoxLimits::MaxModelSize)
          in.Fail(c.content + 4 * a, "model size " + std::to_string(axes[a]) + " is outside 1.." +
                                         std::to_string(VoxLimits::MaxModelSize));
      }
      m.size = Vec3i(axes[0], axes[1], axes[2]);
      pendingSize = m;
    } else if (c.id == "XYZI") {
      if (!pendingSize) in.Fail(c.offset, "an XYZI chunk without a SIZE chunk before it");
      Model m = *pendingSize;
      pendingSize.reset();
      m.voxelCount = in.Int32(c.content, c.contentEnd, "voxel count");
      if (m.voxelCount < 0) in.Fail(c.content, "negative voxel count");
      // Computed in 64 bits, at most 256^3 = 16,777,216. Bounding the voxel count by it also keeps
      // the byte count below small.
      int64_t cells = int64_t(m.size.x) * m.size.y * m.size.z;
      if (m.voxelCount > cells)
        in.Fail(c.content,
                std::to_string(m.voxelCount) + " voxels do not fit a model of " + std::to_string(cells) + " cells");
      m.voxelsOffset = c.content + 4;
      // This one check covers all the voxel records, which the final loop reads through the
      // unchecked Byte.
      in.Require(m.voxelsOffset, size_t(m.voxelCount) * 4, c.contentEnd, "the voxels of XYZI");
      models.push_back(m);
      if (int(models.size()) > VoxLimits::MaxModels)
        in.Fail(c.offset, "more than " + std::to_string(VoxLimits::MaxModels) + " models");
    } else if (c.id == "RGBA") {
      in.Require(c.content, 1024, c.contentEnd, "the RGBA palette");
      // Entry i of the chunk is palette index i + 1.
      for (size_t i = 0; i < 255; ++i) {
        size_t e = c.content + 4 * i;
        uint32_t abgr = uint32_t(in.Byte(e)) | uint32_t(in.Byte(e + 1)) << 8 | uint32_t(in.Byte(e + 2)) << 16 |
                        uint32_t(in.Byte(e + 3)) << 24;
        scene.Palette[i + 1] = ColorOf(abgr);
      }
      scene.HasPaletteChunk = true;
    } else if (c.id == "nTRN" || c.id == "nGRP" || c.id == "nSHP") {
      int id = 0;
      SceneNode node = ReadSceneNode(in, c, id);
      if (!nodes.emplace(id, std::move(node)).second)
        in.Fail(c.offset, "a second scene node with id " + std::to_string(id));
      if (int(nodes.size()) > VoxLimits::MaxSceneNodes)
        in.Fail(c.offset, "more than " + std::to_string(VoxLimits::MaxSceneNodes) + " scene nodes");
    }
    // Skips the chunk's own children and anything left of its content, and passes over unknown ids
    // whole. The step is at least the 12 header bytes, so the loop ends.
    at = c.childrenEnd;
  }
  if (pendingSize) in.Fail(pendingSize->sizeOffset, "a SIZE chunk without its XYZI chunk");
  if (models.empty()) in.Fail(main.offset, "the file holds no model");
  scene.ModelCount = int(models.size());

  std::vector<Placement> placements;
  if (options.mergeModels && !nodes.empty()) {
    if (!nodes.count(0)) in.Fail(main.offset, "the scene graph has no root node 0");
    placements = SceneWalker(in, nodes, int(models.size())).Walk(0);
  }
  // Reached when merging is off, when there are no nodes, and when the graph leads to no shape.
  if (placements.empty()) {
    // The first model on its own, in its own frame: cell (x, y, z) stays where it is.
    Placement first{0, {0, 0, 0}, AxisRotation{}};
    Vec3i s = models[0].size;
    // Undoes the centring in PlaceCell. For size 3, cell 0 lands at floor(-1) + 1 = 0; for size 4,
    // at floor(-1.5) + 2 = 0. The integer division is intended.
    first.translation = {s.x / 2, s.y / 2, s.z / 2};
    placements.push_back(first);
  }
  scene.PlacedModels = int(placements.size());

  // The box of the placed models (y-up), to shift the scene to the origin and check its size.
  std::array<int64_t, 3> lo{INT64_MAX, INT64_MAX, INT64_MAX};
  std::array<int64_t, 3> hi{INT64_MIN, INT64_MIN, INT64_MIN};
  // Measures whole model boxes, not the voxels present, so empty margins count towards Size.
  for (const Placement& p : placements) {
    Vec3i s = models[size_t(p.model)].size;
    // The rotations map axes to axes, so the corner cells give the extremes. Each bit of `corner`
    // picks the far end of one axis: 5 takes the last x, the first y and the last z.
    for (int corner = 0; corner < 8; ++corner) {
      std::array<int64_t, 3> cell{corner & 1 ? s.x - 1 : 0, corner & 2 ? s.y - 1 : 0, corner & 4 ? s.z - 1 : 0};
      std::array<int64_t, 3> v = ToYUp(PlaceCell(p, s, cell));
      for (size_t a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], v[a]);
        hi[a] = std::max(hi[a], v[a]);
      }
    }
  }
  int64_t cells = 1;
  for (size_t a = 0; a < 3; ++a) {
    // Both ends are inclusive: cells -2 to 1 span 4.
    int64_t extent = hi[a] - lo[a] + 1;
    if (extent > VoxLimits::MaxSceneExtent)
      in.Fail(main.offset, "the placed models span " + std::to_string(extent) + " cells on one axis (limit " +
                               std::to_string(VoxLimits::MaxSceneExtent) + ")");
    // Each factor has passed the 2048 limit, so the product is at most 2^33 and cannot overflow.
    cells *= extent;
  }
  if (cells > VoxLimits::MaxSceneCells)
    in.Fail(main.offset, "the placed models span " + std::to_string(cells) + " cells (limit " +
                             std::to_string(VoxLimits::MaxSceneCells) + ")");
  scene.Size = Vec3i(int32_t(hi[0] - lo[0] + 1), int32_t(hi[1] - lo[1] + 1), int32_t(hi[2] - lo[2] + 1));

  int64_t total = 0;
  for (const Placement& p : placements) {
    const Model& m = models[size_t(p.model)];
    // Counted once per placement, so a model placed twice counts twice, and voxels that overwrite
    // each other count as well.
    total += m.voxelCount;
    if (total > VoxLimits::MaxVoxels)
      in.Fail(m.voxelsOffset, "the scene holds more than " + std::to_string(VoxLimits::MaxVoxels) + " voxels");
    for (int32_t i = 0; i < m.voxelCount; ++i) {
      size_t at = m.voxelsOffset + 4 * size_t(i);
      uint8_t x = in.Byte(at), y = in.Byte(at + 1), z = in.Byte(at + 2), color = in.Byte(at + 3);
      // The box above was measured from the model sizes, so a voxel beyond its size could fall
      // outside Size.
      if (x >= m.size.x || y >= m.size.y || z >= m.size.z)
        in.Fail(at, "voxel (" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) +
                        ") lies outside its model of size " + std::to_string(m.size.x) + " × " +
                        std::to_string(m.size.y) + " × " + std::to_string(m.size.z));
      if (color == 0) in.Fail(at, "voxel with palette index 0 (indices start at 1)");
      std::array<int64_t, 3> v = ToYUp(PlaceCell(p, m.size, {x, y, z}));
      // Subtracting `lo` brings each coordinate into 0..Size-1. Where placements overlap, the
      // later colour wins, but the voxel keeps its first position in the map's order.
      scene.Voxels[Vec3i(int32_t(v[0] - lo[0]), int32_t(v[1] - lo[1]), int32_t(v[2] - lo[2]))] = color;
    }
  }
  return scene;
}

VoxScene ReadVoxFile(const std::filesystem::path& file, const std::string& displayName, VoxReadOptions options) {
  std::string name = displayName.empty() ? file.string() : displayName;
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  if (ec) throw host::ContentError(name, "", "cannot read the file: " + ec.message());
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (int64_t(size) > VoxLimits::MaxFileBytes)
    throw host::ContentError(
        name, "offset 0",
        "the file has " + std::to_string(size) + " bytes (limit " + std::to_string(VoxLimits::MaxFileBytes) + ")");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw host::ContentError(name, "", "cannot open the file");
  std::vector<std::byte> bytes(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  // A short read, for instance when the file shrank after its size was taken, is refused instead
  // of parsing a buffer with a zero-filled tail.
  if (in.gcount() != std::streamsize(bytes.size())) throw host::ContentError(name, "", "cannot read the whole file");
  return ParseVox(bytes, name, options);
}

}  // namespace crumble
