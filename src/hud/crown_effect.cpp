/*
 * Keeps its own object above the leading body. Start finds the level, and each LateUpdate asks
 * FindLeader for the best eligible participant, then derives position and scale from that body.
 * The ranking is sorted in a scratch vector owned by the component, so the level's own list keeps
 * its order and the storage is reused between frames.
 */
#include "hud/crown_effect.h"

#include <algorithm>

#include "character/voxel_character.h"
#include "control/character_controller.h"
#include "flow/game_level.h"
#include "host/component_registry.h"
#include "host/engine.h"
#include "host/transform.h"

namespace crumble {
namespace {
const bool registered = host::RegisterComponent<CrownEffect>(
    "CrownEffect", [](auto& type) { type.Field("ScaleFactor", &CrownEffect::ScaleFactor, 0.0f, 100.0f); });

const Vec3 OutOfSight(0.0f, -1000.0f, 0.0f);

// Null participants and those without a body rank as 0, so the sort can compare them too.
int PointsOf(const CharacterController* c) { return c && c->Voxel() ? c->Voxel()->Points : 0; }
}  // namespace

void CrownEffect::Start() { level.Reset(host::FindObjectOfType<GameLevel>()); }

CharacterController* CrownEffect::FindLeader(const std::vector<host::Ref<CharacterController>>& characters,
                                             std::vector<CharacterController*>& scratch) {
  scratch.clear();
  for (const host::Ref<CharacterController>& c : characters) scratch.push_back(c.Get());
  // The sort must be stable to keep list order on a tie: with points 5, 9, 9 the second
  // participant leads.
  std::stable_sort(scratch.begin(), scratch.end(), [](const CharacterController* a, const CharacterController* b) {
    return PointsOf(a) > PointsOf(b);
  });
  for (CharacterController* c : scratch) {
    VoxelCharacter* body = c ? c->Voxel() : nullptr;
    // A destroyed top scorer is passed over for the next in rank. LateUpdate uses Data() and
    // InnerCube() unchecked on the strength of this test.
    if (body && !body->IsDestroyed() && body->Points != 0 && body->Data() && body->InnerCube()) return c;
  }
  return nullptr;
}

void CrownEffect::LateUpdate() {
  host::Transform& t = GetTransform();
  GameLevel* l = level.Get();
  CharacterController* leader = l ? FindLeader(l->Characters(), sorted) : nullptr;
  if (!leader) {
    t.SetPosition(OutOfSight);
    return;
  }
  VoxelCharacter* body = leader->Voxel();
  float size = body->Data()->CharacterSize();
  t.SetPosition(body->InnerCube()->Position() + Vec3(0.0f, 1.0f, 0.0f) * size * 1.5f);
  t.SetLocalScale(Vec3(size * ScaleFactor));
}

}  // namespace crumble
