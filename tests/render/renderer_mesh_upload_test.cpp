// Edits of a mesh reach the next picture, through uploads of only what changed; 16- and 32-bit
// indices draw alike; data that would read outside the buffers is refused, not drawn.
#include <gtest/gtest.h>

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
  EXPECT_LE(stats.uploadedBytes, Mesh::ChangeBlockBytes * 2);
  EXPECT_LT(stats.uploadedBytes, scene.block.mesh->VertexBytes().size());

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

TEST(RenderMeshEdit, AGrownMeshIsSentWholeAndShowsItsNewQuads) {
  EditScene scene;
  scene.Draw();
  // A voxel added in front of (1, 1, 0) needs a new quad slot: the buffers grow.
  scene.block.Append(VoxelQuad({1, 1, -1}, 5, 0.5f, Rgba(0.1f, 1.0f, 0.1f, 1.0f)));
  scene.block.mesh->UploadMeshData();
  Image picture = scene.Draw();
  const FrameStats& stats = scene.gl.renderer.LastFrameStats();
  EXPECT_EQ(stats.uploadedBytes, scene.block.mesh->VertexBytes().size() + scene.block.mesh->IndexBytes().size());
  Vec3 face = Vec3(0.5f, 0.5f, -0.75f);
  auto pixel = PixelOf(scene.camera, face, picture.width, picture.height);
  EXPECT_TRUE(Greenish(picture.At(pixel->first, pixel->second)));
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

TEST(RenderMeshIndices, AnIndexBeyondTheVerticesIsRefusedAndTheRestIsDrawn) {
  Offscreen gl;
  gl.renderer.Settings().ground.enabled = false;
  CameraView camera = CameraView::LookAt(Vec3(0.75f, 0.75f, -6.0f), Vec3(0.75f), 30.0f, 1.0f, 0.1f, 100.0f);
  VoxelBlock good(4, 0.5f, Rgba(0.1f, 1.0f, 0.1f, 1.0f));
  for (IndexFormat format : {IndexFormat::UInt16, IndexFormat::UInt32}) {
    VoxelBlock bad(4, 0.5f, Rgba(1.0f, 0.1f, 0.1f, 1.0f), format);
    bad.mesh->SetIndexBufferParams(bad.mesh->IndexCount(), format);
    uint32_t beyond = uint32_t(bad.mesh->VertexCount()) + 5;
    if (format == IndexFormat::UInt16) {
      uint16_t index = uint16_t(beyond);
      bad.mesh->SetIndexBufferData(std::span<const uint16_t>(&index, 1), 3);
    } else {
      bad.mesh->SetIndexBufferData(std::span<const uint32_t>(&beyond, 1), 3);
    }
    bad.mesh->UploadMeshData();
    // The bad block hides the good one unless it is refused.
    DrawItem items[2] = {VoxelItem(bad.mesh, glm::translate(Mat4(1.0f), Vec3(0, 0, -1))), VoxelItem(good.mesh)};
    gl.renderer.Render(camera, items);
    EXPECT_EQ(gl.renderer.LastFrameStats().refusedItems, 1);
    Image picture = gl.renderer.ReadPixels();
    EXPECT_GT(Share(picture, 100, 100, 156, 156, Greenish), 0.95);
    EXPECT_EQ(Share(picture, 0, 0, picture.width, picture.height, Reddish), 0.0);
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
