// The authoring voxelizer: a model of about 100,000 triangles at 128 voxels, and the converter's
// nearest-surface search (k-d tree) against the direct search over every surface voxel, on the
// same voxels in the same run.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench.h"
#include "host/engine.h"
#include "host/voxelized_group.h"
#include "voxels/nearest_point_tree.h"
#include "voxels/voxelized_mesh_data_converter.h"

namespace crumble {
namespace {

/// A bumpy ball of 160 × 314 quads (100,480 triangles) with texture coordinates and a striped
/// texture, so that the surface is coloured from a picture as a real model's is.
host::VoxelizerMesh BumpyBall() {
  const int rings = 160, segments = 314;
  host::VoxelizerMesh mesh;
  for (int r = 0; r <= rings; ++r)
    for (int s = 0; s <= segments; ++s) {
      double theta = M_PI * r / rings, phi = 2 * M_PI * s / segments;
      double radius = 1.0 + 0.06 * std::sin(6 * theta) * std::sin(8 * phi);
      mesh.Positions.push_back(Vec3(radius * std::sin(theta) * std::cos(phi), radius * std::cos(theta),
                                    radius * std::sin(theta) * std::sin(phi)));
      mesh.Uvs.push_back(Vec2(float(s) / segments, 1.0f - float(r) / rings));
    }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      auto a = uint32_t(r * (segments + 1) + s), b = a + 1;
      uint32_t c = a + uint32_t(segments + 1), d = c + 1;
      mesh.Triangles.push_back({{a, c, d}, 0});
      mesh.Triangles.push_back({{a, d, b}, 0});
    }
  auto texture = std::make_shared<host::TextureImage>();
  texture->Width = texture->Height = 256;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      for (int c = 0; c < 4; ++c) texture->Pixels.push_back(uint8_t(c == 3 ? 255 : ((x / 16 + y / 16 + c) % 3) * 120));
  mesh.Submeshes = {host::VoxelizerMaterial{Rgba(1.0f), texture}};
  return mesh;
}

CRUMBLE_BENCHMARK("voxelizer") {
  host::VoxelizerMesh mesh = BumpyBall();
  host::Engine engine;
  auto* group = engine.CreateObject("model")->AddComponent<host::VoxelizedGroup>();
  double voxelize = bench::MedianSeconds(3, [&] { group->Voxelize(mesh, 128); });
  std::vector<Vec3> surface = *group->Surface().Positions;
  std::vector<Vec3> inner = group->InnerPositions();
  bench::Print("voxelizer/model triangles", double(mesh.Triangles.size()), "triangles");
  bench::Print("voxelizer/surface voxels", double(surface.size()), "voxels");
  bench::Print("voxelizer/inner voxels", double(inner.size()), "voxels");
  bench::Print("voxelizer/Voxelize at 128", voxelize * 1e3, "ms");

  // The whole conversion through the component, as the tool runs it.
  auto* converter = group->GameObject().AddComponent<VoxelizedMeshDataConverter>();
  converter->VoxelMesh = group;
  double convert = bench::MedianSeconds(
      3, [&] { converter->ColorizeCenterAndCombine(); }, [&] { group->Voxelize(mesh, 128); });
  bench::Print("voxelizer/ColorizeCenterAndCombine", convert * 1e3, "ms");

  // Per inner voxel: the tree over every inner voxel, the direct search over a sample of them
  // (all of them would take minutes), checked to give the same answers.
  NearestPointTree tree(surface);
  int32_t previous = -1;
  double treeSeconds = bench::MedianSeconds(3, [&] {
    for (const Vec3& p : inner) previous = tree.Nearest(p, previous);
    bench::KeepAlive(previous);
  });
  const size_t step = std::max<size_t>(1, inner.size() / 1500);
  size_t sampled = 0, mismatches = 0;
  std::vector<int32_t> direct;
  double directSeconds = bench::MedianSeconds(1, [&] {
    direct.clear();
    for (size_t i = 0; i < inner.size(); i += step) direct.push_back(NearestPointDirect(surface, inner[i]));
  });
  for (size_t i = 0, k = 0; i < inner.size(); i += step, ++k, ++sampled)
    if (tree.Nearest(inner[i]) != direct[k]) ++mismatches;
  double treePerVoxel = treeSeconds / double(inner.size()) * 1e6;
  double directPerVoxel = directSeconds / double(sampled) * 1e6;
  bench::PrintAgainst("voxelizer/nearest surface voxel, k-d tree vs direct", treePerVoxel, directPerVoxel,
                      "us per inner voxel");
  bench::PrintAgainst(
      "voxelizer/all inner voxels, k-d tree vs direct (direct projected from " + std::to_string(sampled) + " voxels)",
      treeSeconds, directPerVoxel * 1e-6 * double(inner.size()), "s");
  bench::Print("voxelizer/answers differing from the direct search", double(mismatches), "voxels");
}

}  // namespace
}  // namespace crumble
