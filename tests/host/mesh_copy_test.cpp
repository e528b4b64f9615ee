// A copy that takes a mesh's staged changes ends up with exactly the bytes written, whatever the
// order of writes, resizes and synchronisations; a copy that missed changes refuses instead of
// holding wrong bytes.
#include "host/mesh_copy.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace crumble::host {
namespace {

const VertexAttribute Positions[] = {{VertexAttributeKind::Position, 4}};  // 16 bytes a vertex

TEST(MeshCopy, HoldsExactlyWhatWasWrittenThroughRandomWritesResizesAndSynchronisations) {
  std::mt19937 rng(17);
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE(run);
    MeshCopy copy;
    Mesh mesh;
    // The buffer as a writer sees it: bytes never written (a grown tail) read as zeros.
    std::vector<std::byte> model;
    for (int step = 0; step < 200; ++step) {
      int what = int(rng() % 10);
      if (what < 2) {
        int vertices = int(rng() % 600);
        mesh.SetVertexBufferParams(vertices, Positions);
        model.resize(size_t(vertices) * 16, std::byte{0});
      } else if (what < 8 && !model.empty()) {
        int vertices = int(model.size() / 16);
        int first = int(rng() % uint32_t(vertices));
        int count = 1 + int(rng() % uint32_t(std::min(vertices - first, rng() % 2 ? 8 : 300)));
        std::vector<std::byte> bytes(size_t(count) * 16);
        for (std::byte& b : bytes) b = std::byte(rng() % 255 + 1);
        mesh.SetVertexBufferData(std::span<const std::byte>(bytes), first);
        std::copy(bytes.begin(), bytes.end(), model.begin() + size_t(first) * 16);
      } else {
        ASSERT_TRUE(copy.Synchronise(mesh));
        ASSERT_EQ(copy.VertexBytes().size(), model.size());
        ASSERT_TRUE(std::equal(model.begin(), model.end(), copy.VertexBytes().begin())) << "step " << step;
        EXPECT_TRUE(mesh.StagedVertexData().empty());
      }
      // Staging never holds more than the buffer.
      size_t staged = 0;
      for (const StagedBytes& piece : mesh.StagedVertexData()) staged += piece.bytes.size();
      ASSERT_LE(staged, model.size());
    }
  }
}

TEST(MeshCopy, ACopyThatMissedChangesRefusesUntilTheMeshIsWrittenWhole) {
  MeshCopy first, second;
  Mesh mesh;
  mesh.SetVertexBufferParams(8, Positions);
  std::vector<std::byte> bytes(size_t(8) * 16, std::byte{3});
  mesh.SetVertexBufferData(std::span<const std::byte>(bytes));
  ASSERT_TRUE(first.Synchronise(mesh));
  // The changes went to the first copy: the second cannot be made from what the mesh still holds.
  mesh.SetVertexBufferData(std::span<const std::byte>(bytes).first(16), 2);
  EXPECT_FALSE(second.Synchronise(mesh));
  EXPECT_TRUE(mesh.WholeDataRequested());
  EXPECT_TRUE(first.Synchronise(mesh)) << "the first copy missed nothing";
  mesh.SetVertexBufferData(std::span<const std::byte>(bytes));
  EXPECT_TRUE(second.Synchronise(mesh));
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), second.VertexBytes().begin(), second.VertexBytes().end()));
}

}  // namespace
}  // namespace crumble::host
