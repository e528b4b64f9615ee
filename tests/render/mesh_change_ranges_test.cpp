// What a mesh tells its device copy: the changed byte ranges cover every byte the copy lacks
// (writes in any order, a grown tail, what came back after a shrink), sorted and disjoint; a new
// layout or index format is told apart from a change of size. No GL here.
#include <gtest/gtest.h>

#include <vector>

#include "host/mesh.h"

namespace crumble::host {
namespace {

constexpr size_t Block = Mesh::ChangeBlockBytes;
const VertexAttribute Positions[] = {{VertexAttributeKind::Position, 4}};  // 16 bytes a vertex
const VertexAttribute PositionsAndNormals[] = {{VertexAttributeKind::Position, 4}, {VertexAttributeKind::Normal, 3}};
constexpr int VerticesPerBlock = int(Block / 16);

// A synchronised mesh of `blocks` change blocks of vertices, every byte set.
Mesh FilledMesh(int blocks) {
  Mesh mesh;
  mesh.SetVertexBufferParams(blocks * VerticesPerBlock, Positions);
  std::vector<std::byte> bytes(mesh.VertexBytes().size(), std::byte{7});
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

TEST(MeshChangeRanges, WritesInAnyOrderGiveSortedDisjointRanges) {
  Mesh mesh = FilledMesh(6);
  WriteBlock(mesh, 4, std::byte{1});
  WriteBlock(mesh, 1, std::byte{1});
  WriteBlock(mesh, 0, std::byte{1});
  WriteBlock(mesh, 5, std::byte{7});  // unchanged: not recorded
  EXPECT_EQ(mesh.ChangedVertexRanges(), (Ranges{{0, 2 * Block}, {4 * Block, 5 * Block}}));
  // A write joining two ranges merges them; one inside a range changes nothing.
  WriteBlock(mesh, 3, std::byte{1});
  WriteBlock(mesh, 2, std::byte{1});
  WriteBlock(mesh, 1, std::byte{2});
  EXPECT_EQ(mesh.ChangedVertexRanges(), (Ranges{{0, 5 * Block}}));
  mesh.MarkDeviceSynchronised();
  EXPECT_TRUE(mesh.ChangedVertexRanges().empty());
}

TEST(MeshChangeRanges, AResizedBufferCoversItsNewTailAndNothingBeyondItsEnd) {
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
    EXPECT_TRUE(mesh.DeviceBuffersResized());
    EXPECT_FALSE(mesh.VertexLayoutChanged()) << "a new size is not a new layout";
  }
}

TEST(MeshChangeRanges, ANewLayoutOrIndexFormatMakesTheWholeBufferNew) {
  Mesh mesh = FilledMesh(2);
  mesh.SetIndexBufferParams(30, IndexFormat::UInt16);
  mesh.MarkDeviceSynchronised();
  EXPECT_FALSE(mesh.VertexLayoutChanged());
  EXPECT_FALSE(mesh.IndexFormatChanged());

  // 28 bytes a vertex now: the same count is a whole new buffer.
  mesh.SetVertexBufferParams(2 * VerticesPerBlock, PositionsAndNormals);
  EXPECT_TRUE(mesh.VertexLayoutChanged());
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

}  // namespace
}  // namespace crumble::host
