// Voxel mesh engine: building, editing, the placement and colour jobs, upload traffic and the
// island search, each against the baseline a simple voxel engine would be.
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench.h"
#include "host/engine.h"
#include "host/jobs.h"
#include "host/mesh_renderer.h"
#include "voxels/vox_file.h"
#include "voxels/voxel_asset_loader.h"
#include "voxels/voxel_mesh.h"

namespace crumble {
namespace {

const Rgba Stone(0.6f, 0.6f, 0.65f, 1.0f);

/// 64 × 64 × 64 voxels with a regular pattern of holes and shafts through them.
std::shared_ptr<VoxelMeshAsset> HoledBlock() {
  auto asset = std::make_shared<VoxelMeshAsset>();
  for (int z = 0; z < 64; ++z)
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        bool shaft = (x % 8 == 3 && z % 8 == 3) || (y % 16 == 7 && x % 12 == 5);
        bool pit = ((x * 7 + y * 13 + z * 29) % 23) == 0;
        if (!shaft && !pit) asset->GetVoxelData()[Vec3i(x, y, z)] = VoxelData(Stone, 1.0f);
      }
  return asset;
}

std::shared_ptr<VoxelMeshAsset> RealModel() {
  return MakeVoxelMeshAsset(ReadVoxFile(std::string(CRUMBLE_SHARED_DIR) + "/vox/mmmm/obj_store01.vox"));
}

/// An engine with one voxel mesh showing `asset`, reported visible.
struct Rig {
  explicit Rig(std::shared_ptr<VoxelMeshAsset> asset, float voxelSize = 0.1f) {
    object = engine.CreateObject("bench");
    object->SetActive(false);
    object->AddComponent<host::MeshFilter>();
    object->AddComponent<host::MeshRenderer>();
    mesh = object->AddComponent<VoxelMesh>();
    mesh->meshAsset = std::move(asset);
    mesh->voxelSize = voxelSize;
    object->SetActive(true);
    mesh->OnBecameVisible();
  }
  host::Engine engine;
  host::SceneObject* object = nullptr;
  VoxelMesh* mesh = nullptr;
};

/// What a simple voxel engine does: walk every voxel and its six neighbours through the asset's
/// hash map and write a fresh quad list.
struct NaiveRebuild {
  std::vector<SideData> quads;
  std::vector<uint32_t> indices;

  void Run(const VoxelDataMap& voxels, const std::array<SideData, 6>& templates, float voxelSize) {
    quads.clear();
    indices.clear();
    for (const auto& [v, data] : voxels)
      for (int side = 0; side < 6; ++side) {
        if (voxels.contains(v + VoxelMesh::sides[size_t(side)].Normal)) continue;
        SideData q = templates[size_t(side)];
        Vec4 offset(v.ToVec3() * voxelSize, 0.0f);
        for (int c = 0; c < 4; ++c) {
          q.Corner(c).Position += offset;
          q.Corner(c).Color = data.Color;
        }
        uint32_t s = uint32_t(quads.size());
        quads.push_back(q);
        for (uint32_t i : {4 * s + 1, 4 * s, 4 * s + 2, 4 * s + 3, 4 * s + 2, 4 * s}) indices.push_back(i);
      }
  }
};

/// What a chunked voxel engine does after an edit: remesh the one 62 × 62 × 62 chunk that holds
/// it, from the chunk's own dense arrays (the cells beyond the chunk's faces count as empty).
struct ChunkRemesh {
  static constexpr int Edge = 62;
  Vec3i origin;
  std::vector<uint8_t> solid;
  std::vector<Rgba> colours;
  std::vector<SideData> quads;
  std::vector<uint32_t> indices;

  static size_t Cell(int x, int y, int z) { return size_t(x) + size_t(Edge) * (size_t(y) + size_t(Edge) * size_t(z)); }

  ChunkRemesh(const VoxelDataMap& voxels, Vec3i chunkOrigin)
      : origin(chunkOrigin), solid(size_t(Edge) * Edge * Edge, 0), colours(solid.size()) {
    for (const auto& [v, data] : voxels) {
      Vec3i c = v - origin;
      if (c.x < 0 || c.y < 0 || c.z < 0 || c.x >= Edge || c.y >= Edge || c.z >= Edge) continue;
      solid[Cell(c.x, c.y, c.z)] = 1;
      colours[Cell(c.x, c.y, c.z)] = data.Color;
    }
  }

  bool Solid(Vec3i c) const {
    if (c.x < 0 || c.y < 0 || c.z < 0 || c.x >= Edge || c.y >= Edge || c.z >= Edge) return false;
    return solid[Cell(c.x, c.y, c.z)] != 0;
  }

  void Run(const std::array<SideData, 6>& templates, float voxelSize) {
    quads.clear();
    indices.clear();
    for (int z = 0; z < Edge; ++z)
      for (int y = 0; y < Edge; ++y)
        for (int x = 0; x < Edge; ++x) {
          if (!solid[Cell(x, y, z)]) continue;
          Vec3i c(x, y, z);
          for (int side = 0; side < 6; ++side) {
            if (Solid(c + VoxelMesh::sides[size_t(side)].Normal)) continue;
            SideData q = templates[size_t(side)];
            Vec4 offset((c + origin).ToVec3() * voxelSize, 0.0f);
            for (int k = 0; k < 4; ++k) {
              q.Corner(k).Position += offset;
              q.Corner(k).Color = colours[Cell(x, y, z)];
            }
            uint32_t s = uint32_t(quads.size());
            quads.push_back(q);
            for (uint32_t i : {4 * s + 1, 4 * s, 4 * s + 2, 4 * s + 3, 4 * s + 2, 4 * s}) indices.push_back(i);
          }
        }
  }
};

std::array<SideData, 6> Templates(const VoxelMesh& mesh) {
  std::array<SideData, 6> t;
  for (int i = 0; i < 6; ++i) t[size_t(i)] = mesh.CreateSideData(i);
  return t;
}

double NaiveRebuildSeconds(const VoxelMesh& mesh, int repetitions) {
  NaiveRebuild naive;
  auto templates = Templates(mesh);
  const VoxelDataMap& voxels = mesh.GetVoxelMeshAsset()->GetVoxelData();
  double seconds = bench::MedianSeconds(repetitions, [&] { naive.Run(voxels, templates, mesh.VoxelSize()); });
  bench::KeepAlive(naive.quads.size());
  return seconds;
}

CRUMBLE_BENCHMARK("voxels/build") {
  struct Case {
    const char* name;
    std::shared_ptr<VoxelMeshAsset> asset;
  } cases[] = {{"voxels/build/block 64 with holes", HoledBlock()}, {"voxels/build/obj_store01.vox", RealModel()}};
  for (Case& c : cases) {
    Rig rig(c.asset);
    auto build = [&] { rig.mesh->InitializeWithVoxelData(MeshDisplayType::Default); };
    // A structure's first build, as a level load makes it, writes into memory the system has not
    // handed out yet; a rebuild (a changed display, a reset) writes into its previous build's.
    double first = bench::MedianSeconds(5, build, [&] { rig.mesh->DisposeAll(); });
    double ours = bench::MedianSeconds(5, build);
    // The same build with its parts on one worker: what splitting it across the workers buys.
    host::SetJobWorkerCount(1);
    double oneWorker = bench::MedianSeconds(5, build);
    host::SetJobWorkerCount(0);
    double naive = NaiveRebuildSeconds(*rig.mesh, 5);
    bench::Print(std::string(c.name) + " voxels", double(c.asset->GetVoxelData().size()), "voxels");
    bench::Print(std::string(c.name) + " quads", double(rig.mesh->LiveQuadCount()), "quads");
    bench::PrintAgainst(c.name, ours * 1e3, naive * 1e3, "ms");
    double faces = double(rig.mesh->LiveQuadCount());
    bench::PrintAgainst(std::string(c.name) + " per visible face", ours * 1e9 / faces, naive * 1e9 / faces, "ns");
    bench::PrintAgainst(std::string(c.name) + " per visible face, first build into fresh memory", first * 1e9 / faces,
                        naive * 1e9 / faces, "ns");
    bench::PrintAgainst(std::string(c.name) + " per visible face on " + std::to_string(host::JobWorkerCount()) +
                            " workers (baseline: the same build on 1 worker)",
                        ours * 1e9 / faces, oneWorker * 1e9 / faces, "ns");
  }
}

CRUMBLE_BENCHMARK("voxels/edit") {
  Rig rig(HoledBlock());
  VoxelMesh& mesh = *rig.mesh;
  // The chunk inside the 64-voxel block, one voxel in from its corner.
  ChunkRemesh chunk(mesh.GetVoxelMeshAsset()->GetVoxelData(), Vec3i(1, 1, 1));
  auto templates = Templates(mesh);
  double rebuildNs = bench::MedianSeconds(5, [&] { chunk.Run(templates, mesh.VoxelSize()); }) * 1e9;
  bench::KeepAlive(chunk.quads.size());

  // Voxels on the top face and inside, picked once.
  std::vector<Vec3i> picks;
  std::mt19937 rng(1);
  while (picks.size() < 2000) {
    Vec3i v(int(rng() % 64), int(rng() % 64), int(rng() % 64));
    if (mesh.HasVoxel(v) && std::find(picks.begin(), picks.end(), v) == picks.end()) picks.push_back(v);
  }
  auto reset = [&] { mesh.ResetOverride(); };
  auto perCall = [&](const std::function<void()>& setUp, const std::function<void()>& work) {
    return bench::MedianSeconds(5, work, setUp) * 1e9 / double(picks.size());
  };
  double deleteNs = perCall(reset, [&] {
    for (Vec3i v : picks) mesh.DeleteVoxel(v);
  });
  double detachNs = perCall(reset, [&] {
    for (Vec3i v : picks) mesh.DetachVoxel(v);
  });
  double attachNs = perCall(
      [&] {
        reset();
        for (Vec3i v : picks) mesh.DetachVoxel(v);
      },
      [&] {
        for (Vec3i v : picks) mesh.AttachVoxel(v);
      });
  // New voxels go into the block's holes and shafts, inside its grid.
  std::vector<Vec3i> holes;
  for (int i = 0; holes.size() < picks.size(); ++i) {
    Vec3i v(i % 64, (i / 64) % 64, (i / 4096) % 64);
    if (!mesh.HasVoxel(v)) holes.push_back(v);
  }
  double createNs = perCall(reset, [&] {
    for (Vec3i v : holes) mesh.CreateVoxel(v, Stone);
  });
  const std::string baseline = " (baseline: remeshing the 62x62x62 chunk around it)";
  bench::PrintAgainst("voxels/edit/DeleteVoxel" + baseline, deleteNs, rebuildNs, "ns per call");
  bench::PrintAgainst("voxels/edit/DetachVoxel" + baseline, detachNs, rebuildNs, "ns per call");
  bench::PrintAgainst("voxels/edit/CreateVoxel" + baseline, createNs, rebuildNs, "ns per call");
  bench::PrintAgainst("voxels/edit/AttachVoxel" + baseline, attachNs, rebuildNs, "ns per call");
}

CRUMBLE_BENCHMARK("voxels/jobs") {
  double iterationNs = 0;
  for (int count : {host::InlineIterationLimit, 2000, 20000}) {
    // A cloud of detached voxels that move and change colour every frame.
    auto asset = std::make_shared<VoxelMeshAsset>();
    for (int i = 0; i < count; ++i) asset->GetVoxelData()[Vec3i(i % 50, (i / 50) % 50, i / 2500)] = VoxelData(Stone, 1);
    Rig rig(asset);
    VoxelMesh& mesh = *rig.mesh;
    std::vector<Vec3i> voxels;
    mesh.GetStaticVoxels(voxels);
    for (Vec3i v : voxels) mesh.DetachVoxel(v);
    int frame = 0;
    auto record = [&] {
      ++frame;
      for (Vec3i v : voxels) {
        mesh.SetVoxelPosition(v, Trs(v.ToVec3() * 0.1f + Vec3(0, 0.01f * float(frame), 0),
                                     EulerDegrees(Vec3(0, float(frame), 0)), Vec3(1)));
        mesh.SetVoxelColor(v, Rgba(0.5f, float(frame % 10) / 10.0f, 0.2f, 1));
      }
      mesh.OnBecameInvisible();  // time the jobs alone, not the upload
    };
    auto jobs = [&] {
      mesh.StartGeometryUpdate();
      mesh.FinishGeometryUpdate();
    };
    host::SetJobWorkerCount(1);
    double one = bench::MedianSeconds(9, jobs, record);
    host::SetJobWorkerCount(0);
    double all = bench::MedianSeconds(9, jobs, record);
    std::string name = "voxels/jobs/" + std::to_string(count) + " moving voxels on " +
                       std::to_string(host::JobWorkerCount()) + " workers";
    bench::PrintAgainst(name + " (baseline: 1 worker)", all * 1e3, one * 1e3, "ms");
    // A job of InlineIterationLimit iterations runs inline: its time is the iterations' own.
    if (count == host::InlineIterationLimit) iterationNs = all * 1e9 / double(count);
  }
  // Where running a job inline stops paying: a worker's round trip (hand over, wake, run, report
  // back) against the placement job's cost per iteration, its heaviest.
  int forced = host::InlineIterationLimit + 1;
  double roundTrip = bench::MedianSeconds(201, [&] {
    host::ScheduleParallelForBatches(forced, forced, [](int begin, int end) {
      bench::KeepAlive(begin + end);
    }).Complete();
  });
  bench::Print("voxels/jobs/a worker's round trip for one job", roundTrip * 1e6, "us");
  bench::Print("voxels/jobs/placement job, one iteration", iterationNs, "ns");
  bench::Print("voxels/jobs/break-even job size (jobs run inline up to " + std::to_string(host::InlineIterationLimit) +
                   " iterations)",
               roundTrip * 1e9 / iterationNs, "iterations");
}

CRUMBLE_BENCHMARK("voxels/upload") {
  Rig rig(HoledBlock());
  VoxelMesh& mesh = *rig.mesh;
  host::Mesh* renderable = mesh.GetMesh().get();
  mesh.StartGeometryUpdate();
  mesh.FinishGeometryUpdate();
  std::mt19937 rng(2);
  auto edits = [&](int frame) {
    // An attack's worth of edits: voxels knocked out, a few loose ones moved and recoloured.
    for (int i = 0; i < 100; ++i) {
      Vec3i v(int(rng() % 64), 40 + int(rng() % 24), int(rng() % 64));
      switch (i % 4) {
        case 0:
        case 1: mesh.DeleteVoxel(v); break;
        case 2: mesh.SetVoxelColor(v, Rgba(1, 0, 0, 1)); break;
        default:
          if (mesh.HasVoxel(v)) mesh.DetachVoxel(v);
          mesh.SetVoxelPosition(v, Trs(v.ToVec3() * 0.1f + Vec3(0, 0.1f * float(frame), 0), Quat(1, 0, 0, 0), Vec3(1)));
      }
    }
  };
  // A few frames first, so that freed slots are there to be reused as in a running level.
  for (int frame = 0; frame < 10; ++frame) {
    edits(frame);
    mesh.StartGeometryUpdate();
    mesh.FinishGeometryUpdate();
  }
  double changed = 0, whole = 0, resized = 0, uploadMs = 0;
  const int frames = 20;
  for (int frame = 0; frame < frames; ++frame) {
    renderable->MarkDeviceSynchronised();
    edits(10 + frame);
    auto begin = std::chrono::steady_clock::now();
    mesh.StartGeometryUpdate();
    mesh.FinishGeometryUpdate();
    uploadMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    for (const host::ByteRange& r : renderable->ChangedVertexRanges()) changed += double(r.Size());
    for (const host::ByteRange& r : renderable->ChangedIndexRanges()) changed += double(r.Size());
    whole += double(renderable->VertexBufferBytes() + renderable->IndexBytes().size());
    resized += renderable->DeviceBuffersResized() ? 1 : 0;
  }
  bench::PrintAgainst("voxels/upload/changed bytes per frame with 100 edits (baseline: whole quad and index lists)",
                      changed / frames / 1024.0, whole / frames / 1024.0, "KiB");
  bench::Print("voxels/upload/frames whose buffers grew", resized, "of 20");
  bench::Print("voxels/upload/jobs and upload per frame with 100 edits (a 60 Hz frame is 16.7 ms)", uploadMs / frames,
               "ms");
}

CRUMBLE_BENCHMARK("voxels/islands") {
  // A 30,000-voxel structure: a slab on two walls, running on past one of them as a cantilever
  // whose far end has to break off.
  auto asset = std::make_shared<VoxelMeshAsset>();
  asset->Durability = 35;
  for (int z = 0; z < 50; ++z)
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 98; ++x)
        if ((y < 26 && (x < 4 || (x >= 46 && x < 50))) || y >= 26)
          asset->GetVoxelData()[Vec3i(x, y, z)] = VoxelData(Stone, 1);
  Rig rig(asset);
  struct Host : host::Component {};
  Host* searcher = rig.engine.CreateObject("searcher")->AddComponent<Host>();
  size_t reported = 0;
  bool done = false;
  host::RoutineHandle handle = searcher->StartRoutine(rig.mesh->GetVoxelIslands([&](std::vector<Vec3i>& items) {
    reported = items.size();
    done = true;
  }));
  int frames = 0;
  double total = 0, worst = 0;
  while (!done && frames < 10000) {
    auto begin = std::chrono::steady_clock::now();
    rig.engine.RunFrame();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    total += ms;
    worst = std::max(worst, ms);
    ++frames;
  }
  bench::Print("voxels/islands/30000 voxels: one pass", total, "ms");
  bench::Print("voxels/islands/30000 voxels: frames per pass", frames, "frames");
  bench::Print("voxels/islands/30000 voxels: voxels reported", double(reported), "voxels");
  bench::Print("voxels/islands/30000 voxels: longest frame (a 60 Hz frame is 16.7 ms)", worst, "ms");
  bench::Print("voxels/islands/30000 voxels: mean frame", total / frames, "ms");
  handle = {};
}

}  // namespace
}  // namespace crumble
