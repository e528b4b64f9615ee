// Edits of a mesh reach the next picture, through uploads of only what changed; 16- and 32-bit
// indices draw alike; data that would read outside the buffers is refused, not drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "host/render/gpu_mesh.h"
#include "render_test_support.h"

namespace crumble::host::render_test {
namespace {

bool Reddish(Rgba8 p) { return p.r > 2 * p.g && p.r > 2 * p.b; }
bool Bluish(Rgba8 p) { return p.b > 2 * p.r && p.b > 2 * p.g; }
bool Greenish(Rgba8 p) { return p.g > 2 * p.r && p.g > 2 * p.b; }
bool Greyish(Rgba8 p) { return std::abs(int(p.r) - int(p.b)) < 40 && p.r > 60; }

// A 4 x 4 x 4 block of white voxels of edge 0.5 seen from -z: its -z side fills the middle.
struct EditScene {
  Offscreen gl;
  VoxelBlock block{4, 0.5f, Rgba(0.9f, 0.9f, 0.9f, 1.0f)};
  CameraView camera = CameraView::LookAt(Vec3(0.75f, 0.75f, -6.0f), Vec3(0.75f), 30.0f, 1.0f, 0.1f, 100.0f);

  EditScene() { gl.renderer.Settings().ground.enabled = false; }

  Image Draw() {
    DrawItem item = VoxelItem(block.mesh);
    gl.renderer.Render(camera, std::span<const DrawItem>(&item, 1));
    return gl.renderer.ReadPixels();
  }
  // The pixel at the middle of voxel v's -z face.
  Rgba8 FrontOf(const Image& picture, Vec3i v) const {
    Vec3 p = v.ToVec3() * block.voxelSize - Vec3(0.0f, 0.0f, block.voxelSize * 0.5f);
    auto pixel = PixelOf(camera, p, picture.width, picture.height);
    return picture.At(pixel->first, pixel->second);
  }
  int FrontSlot(Vec3i v) const { return block.SlotOf(v, 5); }
};

TEST(RenderMeshEdit, AnEditShowsInTheNextPictureThroughOnlyTheChangedBytes) {
  EditScene scene;
  Image before = scene.Draw();
  EXPECT_EQ(scene.gl.renderer.LastFrameStats().meshUploads, 1);
  ASSERT_TRUE(Greyish(scene.FrontOf(before, {1, 1, 0})));

  // Recolour one voxel's face, as the colour job does, and mark the mesh for upload.
  scene.block.WriteSlot(scene.FrontSlot({1, 1, 0}), VoxelQuad({1, 1, 0}, 5, 0.5f, Rgba(1.0f, 0.1f, 0.1f, 1.0f)));
  scene.block.mesh->UploadMeshData();
  Image after = scene.Draw();
  KeepPicture(after, "edit_recoloured");
  EXPECT_TRUE(Reddish(scene.FrontOf(after, {1, 1, 0})));
  EXPECT_TRUE(Greyish(scene.FrontOf(after, {2, 2, 0})));
  const FrameStats& stats = scene.gl.renderer.LastFrameStats();
  EXPECT_EQ(stats.meshUploads, 1);
  EXPECT_GT(stats.uploadedBytes, 0u);
  EXPECT_EQ(stats.uploadedBytes, sizeof(Quad)) << "the one quad written";
  EXPECT_LT(stats.uploadedBytes, scene.block.mesh->VertexBufferBytes());

  // Nothing changed: nothing is sent.
  scene.Draw();
  EXPECT_EQ(scene.gl.renderer.LastFrameStats().meshUploads, 0);
  EXPECT_EQ(scene.gl.renderer.LastFrameStats().uploadedBytes, 0u);
}

TEST(RenderMeshEdit, DataIsShownOnlyOnceMarkedForUpload) {
  EditScene scene;
  scene.Draw();
  scene.block.WriteSlot(scene.FrontSlot({2, 1, 0}), VoxelQuad({2, 1, 0}, 5, 0.5f, Rgba(0.1f, 0.1f, 1.0f, 1.0f)));
  // Half-written geometry must not reach the screen.
  EXPECT_TRUE(Greyish(scene.FrontOf(scene.Draw(), {2, 1, 0})));
  scene.block.mesh->UploadMeshData();
  EXPECT_TRUE(Bluish(scene.FrontOf(scene.Draw(), {2, 1, 0})));
}

TEST(RenderMeshEdit, ADeletedSideLeavesAHole) {
  EditScene scene;
  scene.Draw();
  scene.block.WriteSlot(scene.FrontSlot({2, 2, 0}), DeletedQuad());
  scene.block.mesh->UploadMeshData();
  Image picture = scene.Draw();
  KeepPicture(picture, "edit_hole");
  // Through the hole the block's inner sides are back faces: the sky shows.
  EXPECT_TRUE(Near(scene.FrontOf(picture, {2, 2, 0}), scene.gl.renderer.Settings().skyColor, 2));
  EXPECT_TRUE(Greyish(scene.FrontOf(picture, {1, 2, 0})));
}

// A wall of small quads facing the camera, one per place of a 25 x 25 grid, each coloured by its
// slot and by the generation that wrote it: every quad, and so any quad the device holds wrongly,
// shows in the picture.
struct QuadWall {
  static constexpr float Size = 0.1f;
  Offscreen gl;
  VoxelBlock block{1, Size, Rgba(1.0f)};
  CameraView camera = CameraView::LookAt(Vec3(1.2f, 1.2f, -6.0f), Vec3(1.2f, 1.2f, 0.0f), 30.0f, 1.0f, 0.1f, 100.0f);

  QuadWall() {
    gl.renderer.Settings().ground.enabled = false;
    gl.renderer.Settings().shadows.enabled = false;
    block.mesh->SetBounds(Aabb::FromMinMax(Vec3(-Size), Vec3(25 * Size, 25 * Size, 0.0f)));
    Resize(0, 0);
  }
  static constexpr int Deleted = -1;
  static Quad WallQuad(int slot, int generation) {
    if (generation == Deleted) return DeletedQuad();
    Rgba color(float(slot % 7) / 6.0f, float(generation % 3) / 2.0f, float(slot % 5) / 4.0f, 1.0f);
    return VoxelQuad(Vec3i(slot % 25, slot / 25, 0), 5, Size, color);
  }
  // Sizes the wall to `count` quads; slots from `firstNew` on are written by `generation` (or
  // deleted).
  void Resize(int count, int firstNew, int generation = 0) {
    block.quads.resize(size_t(count));
    block.slots.assign(size_t(count), {Vec3i(), 5});
    for (int s = firstNew; s < count; ++s) block.quads[size_t(s)] = WallQuad(s, generation);
    // Only the rewritten quads are handed over, as the game's meshes do.
    block.RebuildBuffers(std::min(firstNew, count));
    block.mesh->UploadMeshData();
  }
  // The pixel at the middle of a slot's place, or of the place it would have.
  Rgba8 PlaceOf(const Image& picture, int slot) const {
    int column = slot % 25, row = slot / 25;
    Vec3 centre(float(column) * Size, float(row) * Size, -Size * 0.5f);
    auto pixel = PixelOf(camera, centre, picture.width, picture.height);
    return picture.At(pixel->first, pixel->second);
  }
  Image Draw(const std::shared_ptr<Mesh>& mesh) {
    DrawItem item = VoxelItem(mesh);
    gl.renderer.Render(camera, std::span<const DrawItem>(&item, 1));
    return gl.renderer.ReadPixels();
  }
};

TEST(RenderMeshGrowth, AGrowingMeshDrawsAsIfSentWholeAndIsReSentOnlyWhenItOutgrowsItsRoom) {
  QuadWall wall;
  wall.Resize(100, 0);
  wall.Draw(wall.block.mesh);
  struct Step {
    const char* what;
    int count;       // quads after the step
    int firstNew;    // slots rewritten from here on
    int generation;  // colours of the rewritten slots, or QuadWall::Deleted
    IndexFormat format;
    int reallocations;  // device buffers made anew
  };
  // Room grows geometrically: one quad past an exact fit outgrows it, a few more fit, hundreds do not.
  const Step steps[] = {
      {"one quad past the first upload", 101, 100, 0, IndexFormat::UInt16, 2},
      {"a quad within the room", 102, 101, 0, IndexFormat::UInt16, 0},
      {"a few quads within the room", 110, 102, 0, IndexFormat::UInt16, 0},
      {"hundreds of quads past the room", 600, 110, 0, IndexFormat::UInt16, 2},
      {"recoloured and grown within the room", 610, 400, 1, IndexFormat::UInt16, 0},
      {"shrunk", 350, 350, 0, IndexFormat::UInt16, 0},
      {"grown again by deleted quads, all zeros, where drawn ones were", 500, 350, QuadWall::Deleted,
       IndexFormat::UInt16, 0},
      {"shrunk again", 350, 350, 0, IndexFormat::UInt16, 0},
      {"grown again with other quads where the old ones were", 620, 350, 2, IndexFormat::UInt16, 0},
      {"switched to 32-bit indices", 620, 620, 0, IndexFormat::UInt32, 1},
      {"grown with 32-bit indices", 625, 620, 2, IndexFormat::UInt32, 0},
      {"back to 16-bit indices and shrunk", 400, 400, 0, IndexFormat::UInt16, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    Mesh& mesh = *wall.block.mesh;
    if (step.format != mesh.GetIndexFormat()) mesh.SetIndexBufferParams(mesh.IndexCount(), step.format);
    wall.Resize(step.count, step.firstNew, step.generation);
    Image grown = wall.Draw(wall.block.mesh);
    FrameStats stats = wall.gl.renderer.LastFrameStats();
    size_t whole = mesh.VertexBufferBytes() + mesh.IndexBytes().size();
    EXPECT_EQ(stats.meshUploads, 1);
    EXPECT_EQ(stats.bufferReallocations, step.reallocations);
    if (step.reallocations == 0) {
      EXPECT_LT(stats.uploadedBytes, whole / 2);
    }
    // A mesh of the same quads is new to the renderer, so it is sent whole.
    Image sentWhole = wall.Draw(wall.block.CopyOfQuads());
    EXPECT_EQ(wall.gl.renderer.LastFrameStats().bufferReallocations, 2);
    ASSERT_EQ(grown.pixels.size(), sentWhole.pixels.size());
    EXPECT_TRUE(grown.pixels == sentWhole.pixels);
    // The picture shows the wall as it is now: the last quad, and nothing after it.
    Rgba sky = wall.gl.renderer.Settings().skyColor;
    EXPECT_EQ(Near(wall.PlaceOf(grown, step.count - 1), sky, 2), step.generation == QuadWall::Deleted);
    EXPECT_TRUE(Near(wall.PlaceOf(grown, step.count), sky, 2));
  }
}

// The device buffer itself, read back: after any mix of partial writes, growth past the room (the
// old storage copied on the device), shrinking and growing again, it holds exactly what a writer
// handed over, with zeros where nothing was written, though the mesh kept none of it.
TEST(RenderMeshDeviceCopy, HoldsExactlyTheBytesHandedOverThroughGrowthAndPartialWrites) {
  Offscreen gl;
  const VertexAttribute positions[] = {{VertexAttributeKind::Position, 4}};
  std::mt19937 rng(5);
  GpuMesh gpu;
  Mesh mesh;
  std::vector<std::byte> model;
  int reallocations = 0;
  for (int step = 0; step < 300; ++step) {
    int what = int(rng() % 10);
    if (what < 2) {
      int vertices = int(rng() % uint32_t(50 + 15 * step));  // sizes creep up: the room is outgrown again and again
      mesh.SetVertexBufferParams(vertices, positions);
      model.resize(size_t(vertices) * 16, std::byte{0});
    } else if (what < 8 && !model.empty()) {
      int vertices = int(model.size() / 16);
      int first = int(rng() % uint32_t(vertices));
      int count = 1 + int(rng() % uint32_t(std::min(vertices - first, 500)));
      std::vector<std::byte> bytes(size_t(count) * 16);
      for (std::byte& b : bytes) b = std::byte(rng() % 255 + 1);
      mesh.SetVertexBufferData(std::span<const std::byte>(bytes), first);
      std::copy(bytes.begin(), bytes.end(), model.begin() + size_t(first) * 16);
    } else {
      mesh.UploadMeshData();
      reallocations += gpu.Synchronise(mesh).reallocations;
      ASSERT_EQ(mesh.HeldBytes(), mesh.IndexBytes().size()) << "step " << step;
      ASSERT_TRUE(gpu.ReadVertexBytes() == model) << "step " << step;
    }
  }
  EXPECT_GE(reallocations, 2 + 4) << "beside the first two buffers, the vertex buffer outgrew its room now and then";
}

TEST(RenderMeshIndices, SixteenAndThirtyTwoBitIndicesDrawTheSamePicture) {
  Offscreen gl;
  CameraView camera = CameraView::LookAt(Vec3(3.0f, 4.0f, -5.0f), Vec3(0.75f), 35.0f, 1.0f, 0.1f, 100.0f);
  auto draw = [&](IndexFormat format) {
    VoxelBlock block(4, 0.5f, Rgba(0.1f, 0.1f, 1.0f, 1.0f), format);
    DrawItem item = VoxelItem(block.mesh);
    gl.renderer.Render(camera, std::span<const DrawItem>(&item, 1));
    EXPECT_EQ(gl.renderer.LastFrameStats().refusedItems, 0);
    return gl.renderer.ReadPixels();
  };
  Image narrow = draw(IndexFormat::UInt16);
  Image wide = draw(IndexFormat::UInt32);
  EXPECT_GT(Share(narrow, 0, 0, narrow.width, narrow.height, Bluish), 0.1);
  EXPECT_TRUE(narrow.pixels == wide.pixels);
}

TEST(RenderMeshIndices, AnIndexBeyondTheVerticesIsRefusedUntilPutRightAndTheRestIsDrawn) {
  Offscreen gl;
  gl.renderer.Settings().ground.enabled = false;
  CameraView camera = CameraView::LookAt(Vec3(0.75f, 0.75f, -6.0f), Vec3(0.75f), 30.0f, 1.0f, 0.1f, 100.0f);
  VoxelBlock good(4, 0.5f, Rgba(0.1f, 1.0f, 0.1f, 1.0f));
  for (IndexFormat format : {IndexFormat::UInt16, IndexFormat::UInt32}) {
    VoxelBlock bad(4, 0.5f, Rgba(1.0f, 0.1f, 0.1f, 1.0f), format);
    bad.mesh->SetIndexBufferParams(bad.mesh->IndexCount(), format);
    auto setIndex3 = [&](uint32_t value) {
      if (format == IndexFormat::UInt16) {
        uint16_t index = uint16_t(value);
        bad.mesh->SetIndexBufferData(std::span<const uint16_t>(&index, 1), 3);
      } else {
        bad.mesh->SetIndexBufferData(std::span<const uint32_t>(&value, 1), 3);
      }
      bad.mesh->UploadMeshData();
    };
    // The bad block hides the good one unless it is refused.
    DrawItem items[2] = {VoxelItem(bad.mesh, glm::translate(Mat4(1.0f), Vec3(0, 0, -1))), VoxelItem(good.mesh)};
    gl.renderer.Render(camera, items);
    uint32_t original = bad.mesh->Index(3);
    setIndex3(uint32_t(bad.mesh->VertexCount()) + 5);
    gl.renderer.Render(camera, items);
    EXPECT_EQ(gl.renderer.LastFrameStats().refusedItems, 1);
    Image picture = gl.renderer.ReadPixels();
    EXPECT_GT(Share(picture, 100, 100, 156, 156, Greenish), 0.95);
    EXPECT_EQ(Share(picture, 0, 0, picture.width, picture.height, Reddish), 0.0);
    // Put right by an edit, it is drawn again.
    setIndex3(original);
    gl.renderer.Render(camera, items);
    EXPECT_EQ(gl.renderer.LastFrameStats().refusedItems, 0);
    EXPECT_GT(Share(gl.renderer.ReadPixels(), 100, 100, 156, 156, Reddish), 0.95);
  }
}

TEST(RenderMeshIndices, ASubMeshReachingPastTheIndicesDrawsWhatExists) {
  Offscreen gl;
  CameraView camera = CameraView::LookAt(Vec3(0.75f, 0.75f, -6.0f), Vec3(0.75f), 30.0f, 1.0f, 0.1f, 100.0f);
  // Only the lit pass draws, so the triangle count is the block's alone.
  gl.renderer.Settings().ground.enabled = false;
  gl.renderer.Settings().shadows.enabled = false;
  VoxelBlock block(4, 0.5f, Rgba(0.1f, 1.0f, 0.1f, 1.0f));
  block.mesh->SetSubMesh(0, {0, block.mesh->IndexCount() + 600});
  block.mesh->UploadMeshData();
  DrawItem item = VoxelItem(block.mesh);
  gl.renderer.Render(camera, std::span<const DrawItem>(&item, 1));
  EXPECT_EQ(gl.renderer.LastFrameStats().triangles, uint64_t(block.mesh->IndexCount() / 3));
  Image picture = gl.renderer.ReadPixels();
  EXPECT_GT(Share(picture, 100, 100, 156, 156, Greenish), 0.95);
}

TEST(RenderMeshCache, ADeadMeshsDeviceCopyIsFreedAndANewMeshIsNeverMistakenForIt) {
  Offscreen gl;
  CameraView camera = CameraView::LookAt(Vec3(0.75f, 0.75f, -6.0f), Vec3(0.75f), 30.0f, 1.0f, 0.1f, 100.0f);
  auto first = std::make_unique<VoxelBlock>(4, 0.5f, Rgba(1.0f, 0.1f, 0.1f, 1.0f));
  DrawItem item = VoxelItem(first->mesh);
  gl.renderer.Render(camera, std::span<const DrawItem>(&item, 1));
  size_t held = gl.renderer.CachedMeshCount();
  item = {};
  first.reset();
  gl.renderer.Render(camera, {});
  EXPECT_EQ(gl.renderer.CachedMeshCount(), held - 1);
  // A new mesh, whatever address it gets, is uploaded in full.
  VoxelBlock second(4, 0.5f, Rgba(0.1f, 0.1f, 1.0f, 1.0f));
  item = VoxelItem(second.mesh);
  gl.renderer.Render(camera, std::span<const DrawItem>(&item, 1));
  EXPECT_EQ(gl.renderer.LastFrameStats().meshUploads, 1);
  EXPECT_GT(Share(gl.renderer.ReadPixels(), 100, 100, 156, 156, Bluish), 0.95);
}

}  // namespace
}  // namespace crumble::host::render_test
