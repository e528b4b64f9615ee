// Shared by the voxel tests: assets from coordinate lists, a mesh on a scene object of its own
// engine, and a brute-force check of every invariant of the quad model.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/camera.h"
#include "host/engine.h"
#include "host/mesh_copy.h"
#include "host/mesh_renderer.h"
#include "voxels/voxel_mesh.h"
#include "voxels/voxel_mesh_asset.h"

namespace crumble::voxel_test {

inline std::shared_ptr<VoxelMeshAsset> MakeAsset(const std::vector<Vec3i>& voxels, Rgba color = Rgba(1, 0, 0, 1)) {
  auto asset = std::make_shared<VoxelMeshAsset>();
  for (Vec3i v : voxels) asset->GetVoxelData()[v] = VoxelData(color, 1.0f);
  return asset;
}

/// Every coordinate of a box from `min`, `size` cells per axis, x fastest.
inline std::vector<Vec3i> Block(Vec3i min, Vec3i size) {
  std::vector<Vec3i> voxels;
  for (int z = 0; z < size.z; ++z)
    for (int y = 0; y < size.y; ++y)
      for (int x = 0; x < size.x; ++x) voxels.push_back(min + Vec3i(x, y, z));
  return voxels;
}

/// An engine with one object carrying a mesh holder, a renderer and a voxel mesh that shows
/// `asset`. Built inactive and then activated, as content is, so the mesh wakes with its fields set.
struct MeshRig {
  explicit MeshRig(std::shared_ptr<VoxelMeshAsset> asset, float voxelSize = 0.1f, bool constantly = false) {
    object = engine.CreateObject("voxels");
    object->SetActive(false);
    object->AddComponent<host::MeshFilter>();
    object->AddComponent<host::MeshRenderer>();
    mesh = object->AddComponent<VoxelMesh>();
    mesh->meshAsset = std::move(asset);
    mesh->voxelSize = voxelSize;
    mesh->updatePositionsConstantly = constantly;
    object->SetActive(true);
  }

  /// A camera at `position` looking along +z, so that what lies ahead is visible.
  host::Camera* AddCamera(Vec3 position = Vec3(0, 0, -10)) {
    host::SceneObject* cameraObject = engine.CreateObject("camera");
    cameraObject->GetTransform().SetPosition(position);
    return cameraObject->AddComponent<host::Camera>();
  }

  host::Engine engine;
  host::SceneObject* object = nullptr;
  VoxelMesh* mesh = nullptr;
};

/// What a device holds of a voxel mesh's renderable mesh: a CPU copy that takes the staged
/// changes whenever asked, and starts anew when a rebuild gives the voxel mesh a new renderable
/// mesh. Make it before the meshes it follows, so that they stage their data from the start.
struct DrawnMesh {
  /// Takes what the renderable mesh staged since the last call; false when there is no renderable
  /// mesh or the copy could not be made from it.
  bool Take(VoxelMesh& m) {
    const std::shared_ptr<host::Mesh>& mesh = m.GetMesh();
    if (!mesh) return false;
    if (mesh != followed.lock()) {
      copy = std::make_unique<host::MeshCopy>();
      followed = mesh;
    }
    return copy->Synchronise(*mesh);
  }
  std::span<const std::byte> VertexBytes() const { return copy ? copy->VertexBytes() : std::span<const std::byte>(); }
  /// Vertex `corner` of quad `slot` as taken last.
  VertexData Vertex(int slot, int corner) const {
    VertexData v;
    std::memcpy(&v, VertexBytes().data() + (size_t(slot) * 4 + size_t(corner)) * sizeof(VertexData), sizeof v);
    return v;
  }

  host::MeshDataTaker taker;  // meshes stage even before the first copy is made
  std::unique_ptr<host::MeshCopy> copy;
  std::weak_ptr<host::Mesh> followed;
};

inline bool IsDeletedSide(const SideData& q) {
  for (int c = 0; c < 4; ++c) {
    const VertexData& v = q.Corner(c);
    if (v.Position != Vec4(0.0f) || v.Normal != Vec3(0.0f) || v.Color != Rgba(0.0f) || v.UV != Vec2(0.0f)) return false;
  }
  return true;
}

/// Slot of side `side` of `voxel`, or -1 (also when the voxel has no record).
inline int SlotOf(const VoxelMesh& mesh, Vec3i voxel, int side) {
  VoxelInfo info;
  if (!mesh.TryGetVoxelInfo(voxel, info)) return -1;
  return info[side];
}

/// Checks every invariant of the quad model against the current asset, brute force.
inline void ExpectConsistent(VoxelMesh& mesh) {
  const auto& asset = mesh.GetVoxelMeshAsset();
  ASSERT_TRUE(asset);
  std::span<const SideData> quads = mesh.Quads();
  std::vector<int> owners(quads.size(), 0);
  int withInfo = 0;
  for (const auto& [v, data] : asset->GetVoxelData()) {
    VoxelInfo info;
    bool hasInfo = mesh.TryGetVoxelInfo(v, info);
    if (mesh.IsDeleted(v)) {
      EXPECT_FALSE(hasInfo) << "deleted voxel with a record";
      continue;
    }
    ASSERT_TRUE(hasInfo) << "voxel without a record";
    ++withInfo;
    EXPECT_EQ(info.Voxel, v);
    bool detached = mesh.IsDetached(v);
    for (int i = 0; i < 6; ++i) {
      Vec3i n = v + VoxelMesh::sides[size_t(i)].Normal;
      bool shouldShow = detached || !mesh.HasVoxel(n) || mesh.IsDetached(n);
      EXPECT_EQ(info[i] >= 0, shouldShow) << "side " << i << " of (" << v.x << "," << v.y << "," << v.z << ")";
      if (info[i] >= 0) {
        ASSERT_LT(size_t(info[i]), quads.size());
        ++owners[size_t(info[i])];
        EXPECT_FALSE(IsDeletedSide(quads[size_t(info[i])]));
      }
    }
  }
  EXPECT_EQ(mesh.VoxelsCount(), withInfo);
  std::multiset<uint32_t> queued(mesh.DeletedIndecies().begin(), mesh.DeletedIndecies().end());
  for (size_t s = 0; s < quads.size(); ++s) {
    EXPECT_LE(owners[s], 1) << "slot " << s << " shared";
    if (owners[s] == 0) {
      EXPECT_TRUE(IsDeletedSide(quads[s])) << "unreferenced slot " << s << " still draws";
      EXPECT_EQ(queued.count(uint32_t(s)), 1u) << "unreferenced slot " << s << " not queued once";
    } else {
      EXPECT_EQ(queued.count(uint32_t(s)), 0u) << "used slot " << s << " queued";
    }
  }
  ASSERT_EQ(mesh.IndexCount(), int(quads.size()) * 6);
  for (int s = 0; s < int(quads.size()); ++s) {
    const uint32_t expected[6] = {4u * s + 1, 4u * s, 4u * s + 2, 4u * s + 3, 4u * s + 2, 4u * s};
    for (int k = 0; k < 6; ++k) ASSERT_EQ(mesh.Index(6 * s + k), expected[k]) << "index of slot " << s;
  }
}

}  // namespace crumble::voxel_test
