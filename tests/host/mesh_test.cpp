// What a mesh tells its device copy: the changed byte ranges cover every byte the copy lacks
// (writes in any order, a grown tail, what came back after a shrink), sorted and disjoint, with the
// written bytes staged only until a copy takes them, and not at all while nothing takes meshes.
// A new layout or index format is told apart from a change of size. No GL here.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "host/mesh.h"
#include "host/mesh_copy.h"

namespace crumble::host {
namespace {

constexpr size_t Block = 4096;
const VertexAttribute Positions[] = {{VertexAttributeKind::Position, 4}};  // 16 bytes a vertex
const VertexAttribute PositionsAndNormals[] = {{VertexAttributeKind::Position, 4}, {VertexAttributeKind::Normal, 3}};
constexpr int VerticesPerBlock = int(Block / 16);

// A synchronised mesh of `blocks` blocks of vertices, every byte 7.
Mesh FilledMesh(int blocks) {
  Mesh mesh;
  mesh.SetVertexBufferParams(blocks * VerticesPerBlock, Positions);
  std::vector<std::byte> bytes(mesh.VertexBufferBytes(), std::byte{7});
  mesh.SetVertexBufferData(std::span<const std::byte>(bytes));
  mesh.SetIndexBufferParams(0, IndexFormat::UInt16);
  mesh.MarkDeviceSynchronised();
  return mesh;
}

void WriteBlock(Mesh& mesh, int block, std::byte value) {
  std::vector<std::byte> bytes(Block, value);
  mesh.SetVertexBufferData(std::span<const std::byte>(bytes), block * VerticesPerBlock);
}

using Ranges = std::vector<ByteRange>;

Ranges StagedRanges(const Mesh& mesh) {
  Ranges ranges;
  for (const StagedBytes& piece : mesh.StagedVertexData()) ranges.push_back({piece.begin, piece.End()});
  return ranges;
}

TEST(MeshChangeRanges, WritesInAnyOrderAreStagedAsSortedDisjointPiecesUntilTaken) {
  MeshDataTaker taker;
  Mesh mesh = FilledMesh(6);
  EXPECT_EQ(mesh.HeldBytes(), 0u) << "taken: nothing held";
  WriteBlock(mesh, 4, std::byte{1});
  WriteBlock(mesh, 1, std::byte{1});
  WriteBlock(mesh, 0, std::byte{1});
  EXPECT_EQ(mesh.ChangedVertexRanges(), (Ranges{{0, 2 * Block}, {4 * Block, 5 * Block}}));
  EXPECT_EQ(StagedRanges(mesh), mesh.ChangedVertexRanges());
  // A write joining two pieces merges them; one inside a piece overwrites it.
  WriteBlock(mesh, 3, std::byte{3});
  WriteBlock(mesh, 2, std::byte{2});
  WriteBlock(mesh, 1, std::byte{5});
  EXPECT_EQ(mesh.ChangedVertexRanges(), (Ranges{{0, 5 * Block}}));
  ASSERT_EQ(StagedRanges(mesh), (Ranges{{0, 5 * Block}}));
  const std::vector<std::byte>& staged = mesh.StagedVertexData()[0].bytes;
  const std::byte expected[5] = {std::byte{1}, std::byte{5}, std::byte{2}, std::byte{3}, std::byte{1}};
  for (size_t block = 0; block < 5; ++block) EXPECT_EQ(staged[block * Block + 9], expected[block]) << "block " << block;
  EXPECT_GE(mesh.HeldBytes(), 5 * Block);
  mesh.MarkDeviceSynchronised();
  EXPECT_TRUE(mesh.ChangedVertexRanges().empty());
  EXPECT_TRUE(mesh.StagedVertexData().empty());
  EXPECT_EQ(mesh.HeldBytes(), 0u);
}

TEST(MeshChangeRanges, AResizedBufferCoversItsNewTailAndNothingBeyondItsEnd) {
  MeshDataTaker taker;
  constexpr int V = VerticesPerBlock;
  struct Case {
    const char* what;
    std::vector<int> sizes;  // vertex counts set in turn before the next synchronisation
    int zeroedBlock;         // a block then written with zeros (what a grown buffer holds), or -1
    Ranges expected;
  };
  // Each case starts with blocks 1 and 3 of four changed.
  const Case cases[] = {
      {"grown: the tail, even where it is written with zeros",
       {6 * V},
       5,
       {{Block, 2 * Block}, {3 * Block, 6 * Block}}},
      {"shrunk: what lay beyond the end is dropped", {2 * V}, -1, {{Block, 2 * Block}}},
      {"shrunk into a range: it is cut at the end", {7 * V / 2}, -1, {{Block, 2 * Block}, {3 * Block, 7 * Block / 2}}},
      {"shrunk and grown back: what came back is new", {V, 3 * V}, 2, {{Block, 3 * Block}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mesh mesh = FilledMesh(4);
    WriteBlock(mesh, 1, std::byte{1});
    WriteBlock(mesh, 3, std::byte{1});
    for (int vertices : c.sizes) mesh.SetVertexBufferParams(vertices, Positions);
    if (c.zeroedBlock >= 0) WriteBlock(mesh, c.zeroedBlock, std::byte{0});
    EXPECT_EQ(mesh.ChangedVertexRanges(), c.expected);
    for (const StagedBytes& piece : mesh.StagedVertexData()) EXPECT_LE(piece.End(), mesh.VertexBufferBytes());
    EXPECT_TRUE(mesh.DeviceBuffersResized());
    EXPECT_FALSE(mesh.VertexLayoutChanged()) << "a new size is not a new layout";
  }
}

TEST(MeshChangeRanges, ANewLayoutOrIndexFormatMakesTheWholeBufferNew) {
  MeshDataTaker taker;
  Mesh mesh = FilledMesh(2);
  mesh.SetIndexBufferParams(30, IndexFormat::UInt16);
  mesh.MarkDeviceSynchronised();
  EXPECT_FALSE(mesh.VertexLayoutChanged());
  EXPECT_FALSE(mesh.IndexFormatChanged());
  EXPECT_FALSE(mesh.StagingIsWhole()) << "taken by a device copy: the mesh alone no longer describes its buffer";

  // 28 bytes a vertex now: the same count is a whole new buffer, zeros until written.
  mesh.SetVertexBufferParams(2 * VerticesPerBlock, PositionsAndNormals);
  EXPECT_TRUE(mesh.VertexLayoutChanged());
  EXPECT_TRUE(mesh.StagingIsWhole());
  EXPECT_FALSE(mesh.IndexFormatChanged());
  EXPECT_EQ(mesh.ChangedVertexRanges(), (Ranges{{0, size_t(2 * VerticesPerBlock) * 28}}));

  mesh.SetIndexBufferParams(30, IndexFormat::UInt32);
  EXPECT_TRUE(mesh.IndexFormatChanged());
  EXPECT_EQ(mesh.ChangedIndexRanges(), (Ranges{{0, 120}}));
  EXPECT_EQ(mesh.IndexBytes().size(), 120u);
  mesh.MarkDeviceSynchronised();
  EXPECT_FALSE(mesh.VertexLayoutChanged() || mesh.IndexFormatChanged() || mesh.DeviceBuffersResized());

  // Growing 32-bit indices is a change of size only.
  mesh.SetIndexBufferParams(36, IndexFormat::UInt32);
  EXPECT_FALSE(mesh.IndexFormatChanged());
  EXPECT_EQ(mesh.ChangedIndexRanges(), (Ranges{{120, 144}}));
}

TEST(MeshWithoutTaker, StagesUntilTakenUnlessItsWriterKeepsTheData) {
  ASSERT_FALSE(MeshDataTaker::AnyAlive());
  Mesh plain;
  plain.SetVertexBufferParams(VerticesPerBlock, Positions);
  WriteBlock(plain, 0, std::byte{1});
  EXPECT_EQ(plain.HeldBytes(), Block) << "a device copy made later still gets it";
  MeshCopy late;
  EXPECT_TRUE(late.Synchronise(plain));
  EXPECT_EQ(plain.HeldBytes(), 0u);
}

SharedIndexBytes SharedCounting(int count) {
  auto bytes = std::make_shared<std::vector<std::byte>>(size_t(count) * 2);
  for (int i = 0; i < count; ++i) {
    auto index = uint16_t(i);
    std::memcpy(bytes->data() + size_t(i) * 2, &index, 2);
  }
  return bytes;
}

TEST(MeshSharedIndices, MeshesReadOneBufferWithoutACopyAndChangeOnlyTheirOwnCopy) {
  SharedIndexBytes shared = SharedCounting(60);
  Mesh a, b;
  a.SetIndexBufferParams(6, IndexFormat::UInt16);
  a.MarkDeviceSynchronised();
  a.SetSharedIndexBuffer(shared, 30, IndexFormat::UInt16);
  b.SetSharedIndexBuffer(shared, 60, IndexFormat::UInt16);
  EXPECT_TRUE(a.IndexBufferIsShared());
  EXPECT_EQ(a.IndexBytes().data(), shared->data()) << "no copy";
  EXPECT_EQ(a.IndexBytes().size(), 60u);
  EXPECT_EQ(b.Index(59), 59u);
  EXPECT_EQ(a.OwnedBytes(), 0u);
  EXPECT_EQ(a.HeldBytes(), 60u) << "what the mesh reads, shared or not";
  EXPECT_EQ(a.ChangedIndexRanges(), (Ranges{{0, 60}})) << "another buffer: every index";
  EXPECT_TRUE(a.DeviceBuffersResized());
  EXPECT_FALSE(a.IndexFormatChanged());

  // The same buffer, more indices: only the tail is new; fewer: nothing changed.
  a.MarkDeviceSynchronised();
  a.SetSharedIndexBuffer(shared, 45, IndexFormat::UInt16);
  EXPECT_EQ(a.ChangedIndexRanges(), (Ranges{{60, 90}}));
  a.MarkDeviceSynchronised();
  a.SetSharedIndexBuffer(shared, 45, IndexFormat::UInt16);
  EXPECT_TRUE(a.ChangedIndexRanges().empty());
  EXPECT_FALSE(a.DeviceBuffersResized());
  a.SetSharedIndexBuffer(shared, 40, IndexFormat::UInt16);
  EXPECT_TRUE(a.ChangedIndexRanges().empty());
  EXPECT_TRUE(a.DeviceBuffersResized());

  // Writing works on the mesh's own copy; the buffer and the other mesh keep their indices.
  const uint16_t seven[1] = {7};
  a.SetIndexBufferData(std::span<const uint16_t>(seven), 3);
  EXPECT_FALSE(a.IndexBufferIsShared());
  EXPECT_EQ(a.Index(3), 7u);
  EXPECT_EQ(a.Index(39), 39u);
  EXPECT_EQ(b.Index(3), 3u);
  EXPECT_EQ(a.OwnedBytes(), 80u);

  // A format change makes every index new; a buffer too small is refused, changing nothing.
  auto wide = std::make_shared<const std::vector<std::byte>>(size_t(40) * 4, std::byte{0});
  b.MarkDeviceSynchronised();
  b.SetSharedIndexBuffer(wide, 40, IndexFormat::UInt32);
  EXPECT_TRUE(b.IndexFormatChanged());
  EXPECT_EQ(b.ChangedIndexRanges(), (Ranges{{0, 160}}));
  EXPECT_THROW(b.SetSharedIndexBuffer(wide, 41, IndexFormat::UInt32), std::out_of_range);
  EXPECT_THROW(b.SetSharedIndexBuffer(nullptr, 0, IndexFormat::UInt32), std::invalid_argument);
  EXPECT_EQ(b.IndexCount(), 40);
  b.Clear();
  EXPECT_FALSE(b.IndexBufferIsShared());
  EXPECT_EQ(b.IndexCount(), 0);
}

TEST(MeshWithoutTaker, KeepsNoVerticesOfAWriterThatKeepsThemButAnswersWhatReadersNeed) {
  ASSERT_FALSE(MeshDataTaker::AnyAlive());
  Mesh mesh;
  mesh.SetWriterKeepsData(true);
  mesh.SetVertexBufferParams(4 * VerticesPerBlock, Positions);
  WriteBlock(mesh, 0, std::byte{1});
  WriteBlock(mesh, 2, std::byte{1});
  const uint16_t indices[6] = {1, 0, 2, 3, 2, 0};
  mesh.SetIndexBufferParams(6, IndexFormat::UInt16);
  mesh.SetIndexBufferData(std::span<const uint16_t>(indices));
  mesh.SetBounds(Aabb{Vec3(1.0f), Vec3(2.0f)});
  mesh.UploadMeshData();
  EXPECT_TRUE(mesh.StagedVertexData().empty());
  EXPECT_EQ(mesh.HeldBytes(), mesh.IndexBytes().size()) << "the indices only";
  EXPECT_EQ(mesh.VertexCount(), 4 * VerticesPerBlock);
  EXPECT_EQ(mesh.VertexBufferBytes(), 4 * Block);
  EXPECT_EQ(mesh.Index(2), 2u);
  EXPECT_EQ(mesh.Bounds().extents, Vec3(2.0f));
  EXPECT_EQ(mesh.BytesReceived(), 2 * Block + sizeof indices);
  EXPECT_EQ(mesh.UploadVersion(), 1u);

  // A device copy made now cannot be made from the mesh: it asks for the whole data, and takes the
  // mesh once it is written whole.
  MeshCopy copy;
  EXPECT_FALSE(copy.Synchronise(mesh));
  EXPECT_TRUE(mesh.WholeDataRequested());
  std::vector<std::byte> whole(mesh.VertexBufferBytes(), std::byte{4});
  mesh.SetVertexBufferData(std::span<const std::byte>(whole));
  EXPECT_FALSE(mesh.WholeDataRequested());
  ASSERT_TRUE(copy.Synchronise(mesh));
  EXPECT_TRUE(std::equal(whole.begin(), whole.end(), copy.VertexBytes().begin(), copy.VertexBytes().end()));
}

}  // namespace
}  // namespace crumble::host
