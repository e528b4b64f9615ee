// Presentation figures: the particle work of a frame with 2,000 live particles (simulation and the
// draw data handed to the renderer), and the in-world indicators of a full level (16 pointers, the
// crown and 15 floating labels in flight). Shares are of a 16.7 ms frame.
#include <memory>
#include <string>
#include <vector>

#include "bench.h"
#include "character/voxel_character.h"
#include "character/voxel_character_data.h"
#include "control/character_controller_ai.h"
#include "flow/game_level.h"
#include "host/asset_store.h"
#include "host/camera.h"
#include "host/engine.h"
#include "host/fx/particle_system.h"
#include "host/object_template.h"
#include "host/timeline.h"
#include "host/transform.h"
#include "host/ui/canvas.h"
#include "host/ui/rect_transform.h"
#include "hud/action_labels_controller.h"
#include "hud/crown_effect.h"
#include "hud/pointer_placement.h"

namespace crumble::bench {
namespace {

// Four systems share one effect, and each timed run simulates a step of 1/60 s and then builds the
// draw data, so both halves of the work fall into one figure. The setup keeps the number of live
// particles constant over the runs.
CRUMBLE_BENCHMARK("fx: 2000 live particles, update and draw data per frame") {
  host::Engine engine;
  auto effect = std::make_shared<host::ParticleEffect>();
  effect->Duration = 10.0f;
  // The single burst at time zero matches MaxParticles, so each system fills up at once and 4 ×
  // 500 gives the 2,000 cubes printed below.
  effect->Bursts = {{0.0f, 500}};
  effect->MaxParticles = 500;
  // The lifetime has to outlast the measurement: 200 runs of 1/60 s are about 3.3 s of simulated
  // time, far below 100 s. With a short lifetime the particles would die along the way and later
  // runs would time less work.
  effect->Lifetime = Vec2(100.0f, 100.0f);
  effect->StartSpeed = Vec2(1.0f, 3.0f);
  effect->Gravity = Vec3(0.0f, -9.81f, 0.0f);
  effect->Drag = 0.5f;
  effect->SizeOverLife.keys = {{0.0f, 1.0f}, {0.5f, 0.8f}, {1.0f, 0.0f}};
  effect->ColorOverLife.keys = {{0.0f, Rgba(1.0f)}, {1.0f, Rgba(1.0f, 1.0f, 1.0f, 0.0f)}};
  // Four systems of 500, as a busy moment has: two slams, a stage-up and a death.
  std::vector<host::ParticleSystem*> systems;
  for (int i = 0; i < 4; ++i) {
    auto* s = engine.CreateObject("Effect")->AddComponent<host::ParticleSystem>();
    s->Effect = effect;
    s->Play();
    systems.push_back(s);
  }
  size_t cubes = 0;
  double seconds = MedianSeconds(200, [&] {
    // Reset in each run, so the printed count is that of the last frame and not a sum over all
    // runs.
    cubes = 0;
    for (host::ParticleSystem* s : systems) {
      s->Simulate(1.0f / 60.0f);
      cubes += s->BuildDrawData().size();
    }
    KeepAlive(cubes);
  });
  Print("fx: live particles", double(cubes), "cubes");
  Print("fx: particles update and draw data", seconds * 1000.0, "ms");
  // Seconds become milliseconds, then a percentage of the frame: 0.000167 s is 0.167 ms, or about
  // 1 % of 16.7 ms.
  Print("fx: particles share of a frame", seconds * 1000.0 / FrameMilliseconds * 100.0, "%");
}

CRUMBLE_BENCHMARK("hud: 16 pointers, the crown and 15 labels per frame") {
  host::EngineOptions options;
  options.contentRoot = CRUMBLE_CONTENT_DIR;
  host::Engine engine(options);
  auto* camera = engine.CreateObject("Camera")->AddComponent<host::Camera>();
  camera->GetTransform().SetPosition(Vec3(0.0f, 9.0f, -6.5f));
  camera->GetTransform().SetRotation(EulerDegrees(Vec3(52.0f, 0.0f, 0.0f)));
  engine.CreateObject("Level")->AddComponent<GameLevel>();
  // One stage, its voxels generated once, serves all 16 bodies.
  auto stage = std::make_shared<VoxelCharacterData>();
  stage->GenerateVoxels();
  std::vector<VoxelCharacter*> bodies;
  for (int i = 0; i < 16; ++i) {
    host::SceneObject* root = engine.CreateObject("Opponent " + std::to_string(i));
    int column = i % 4, row = i / 4;
    // A 4 × 4 grid with 6 units between neighbours, centred on the origin: i = 6 is column 2, row
    // 1 and stands at x = 3, z = -3.
    root->GetTransform().SetPosition(Vec3(float(column) * 6.0f - 9.0f, 0.0f, float(row) * 6.0f - 9.0f));
    auto* controller = root->AddComponent<CharacterControllerAi>();
    // The body hangs below the root that carries the position, which is why the code further down
    // goes through Parent() for it.
    host::SceneObject* bodyObject = engine.CreateObject("Body", root);
    host::SceneObject* cube = engine.CreateObject("Inner Cube", bodyObject);
    auto* body = bodyObject->AddComponent<VoxelCharacter>();
    body->innerCube.Reset(&cube->GetTransform());
    body->evolutionStages = {stage};
    // Gives 0, 2, 4, 1, 3 and repeats, so scores tie: bodies 2, 7 and 12 share the highest, 4.
    body->Points = (i * 7) % 5;
    controller->VoxelCharacter.Reset(body);
    bodies.push_back(body);
  }
  auto* crown = engine.CreateObject("Crown")->AddComponent<CrownEffect>();
  // The game's label template in a full-screen panel, the default pool of 15.
  host::SceneObject* canvas = engine.CreateObject("HUD");
  canvas->AddComponent<host::ui::Canvas>();
  auto* panel = engine.CreateObject("Indicators", canvas)->AddComponent<host::ui::RectTransform>();
  panel->AnchorMin = Vec2(0.0f);
  panel->AnchorMax = Vec2(1.0f);
  panel->SizeDelta = Vec2(0.0f);
  auto* labels = engine.CreateObject("Labels")->AddComponent<ActionLabelsController>();
  labels->labelPrototypes = {engine.Assets().Load<host::ObjectTemplate>("templates/ui/action_label.json")};
  labels->indicatorsPanel.Reset(panel);
  // Runs once everything above is wired up, and outside the timing.
  engine.RunFrame();
  host::TimelineRunner& timelines = engine.Service<host::TimelineRunner>();
  // Carries on across calls: the first fill covers bodies 0 to 14, the next label goes to body 15,
  // then round to 0 again.
  size_t next = 0;
  auto showFreeLabels = [&] {
    // Ends only because each label shown leaves the free ones.
    while (labels->FreeLabels() > 0) {
      const VoxelCharacter& b = *bodies[next++ % bodies.size()];
      labels->ShowGatheringIndicator("+1 STAGE", &b.GameObject().Parent()->GetTransform(),
                                     Vec3(0.0f, b.Data()->CharacterSize(), 0.0f), 200.0f, 0.5f);
    }
  };
  showFreeLabels();

  // Sized beforehand, so the timed loop overwrites entries and never grows the vector.
  std::vector<PointerPlacement> placements(bodies.size());
  double pointersAndCrown = MedianSeconds(500, [&] {
    for (size_t i = 0; i < bodies.size(); ++i) {
      const VoxelCharacter& b = *bodies[i];
      placements[i] = PlacePointer(*camera, b.GameObject().Parent()->GetTransform().Position(),
                                   b.Data()->CharacterSize(), b.IsDestroyed());
    }
    crown->LateUpdate();
    KeepAlive(placements);
  });
  // Every label in flight all the time: each frame advances their fades and rises, and a label
  // whose animation ended is shown again at once over the next body.
  int onShow = 0;
  double labelsFrame = MedianSeconds(500, [&] {
    // Advancing comes before refilling: labels that finish in this step are free by the time
    // showFreeLabels looks. The other way round, they would be missing from the count taken below.
    timelines.AdvanceAll(1.0f / 60.0f);
    showFreeLabels();
    onShow = labels->LabelsOnShow();
    KeepAlive(onShow);
  });
  Print("hud: labels in flight", double(onShow), "labels");
  Print("hud: 16 pointers and the crown", pointersAndCrown * 1000.0, "ms");
  // Adds two medians taken in separate loops, not the median of one combined frame.
  Print("hud: 16 pointers, the crown and 15 labels", (pointersAndCrown + labelsFrame) * 1000.0, "ms");
}

}  // namespace
}  // namespace crumble::bench
