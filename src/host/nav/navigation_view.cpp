/*
 * Draws the navigation state for developers through ImGui: mesh edges, each agent's path corners
 * and destination, and a line of figures. AttachNavigationView hooks both callbacks to the render
 * host under the navigation's lifetime, so they end with it. Both check IsBuilt before calling
 * Mesh(), because that call would otherwise lay the mesh out just to show it.
 */
#include "host/nav/navigation_view.h"

#include <imgui.h>

#include <vector>

#include "host/camera.h"
#include "host/engine.h"
#include "host/nav/nav_mesh_agent.h"
#include "host/nav/navigation.h"
#include "host/render/render_host.h"
#include "host/transform.h"

namespace crumble::host {

namespace {

/// World to ImGui's screen pixels (origin top-left); false behind the camera.
bool ToScreen(const Mat4& viewProjection, Vec3 world, ImVec2& out) {
  Vec4 clip = viewProjection * Vec4(world, 1.0f);
  // Dividing by a w near zero or below would blow up or mirror the point.
  if (clip.w <= 1e-4f) return false;
  Vec2 ndc(clip.x / clip.w, clip.y / clip.w);
  ImVec2 size = ImGui::GetIO().DisplaySize;
  // Y is flipped because clip space points up and the screen down: on 1920 x 1080, (0.5, 0.5)
  // lands at (1440, 270).
  out = ImVec2((ndc.x * 0.5f + 0.5f) * size.x, (0.5f - ndc.y * 0.5f) * size.y);
  return true;
}

void DrawLine(ImDrawList& list, const Mat4& vp, Vec3 a, Vec3 b, ImU32 colour, float thickness) {
  ImVec2 sa, sb;
  // A line with one end behind the camera is dropped whole, not clipped, so long edges can vanish
  // close up.
  if (ToScreen(vp, a, sa) && ToScreen(vp, b, sb)) list.AddLine(sa, sb, colour, thickness);
}

void Draw(Navigation& navigation) {
  Camera* camera = Camera::Main();
  if (!camera || !navigation.IsBuilt()) return;
  Mat4 vp = camera->ViewProjectionMatrix();
  ImDrawList& list = *ImGui::GetBackgroundDrawList();
  const Vec3 lift(0.0f, 0.01f, 0.0f);
  navigation.Mesh().ForEachPolygon([&](const Vec3* v, int count) {
    // The modulo joins the last vertex back to the first.
    for (int i = 0; i < count; ++i)
      DrawLine(list, vp, v[i] + lift, v[(i + 1) % count] + lift, IM_COL32(40, 200, 255, 160), 1.0f);
  });
  std::vector<Vec3> corners;
  for (NavMeshAgent* agent : navigation.Agents()) {
    Vec3 at = agent->GetTransform().Position() + lift;
    agent->PathCorners(corners);
    for (const Vec3& corner : corners) {
      DrawLine(list, vp, at, corner + lift, IM_COL32(255, 220, 40, 230), 2.0f);
      // Each segment starts where the last one ended, so the corners form one line from the agent
      // onward.
      at = corner + lift;
    }
    if (agent->HasDestination())
      DrawLine(list, vp, agent->Destination(), agent->Destination() + Vec3(0, 0.3f, 0), IM_COL32(255, 80, 40, 255),
               3.0f);
  }
}

}  // namespace

void AttachNavigationView(Engine& engine, Navigation& navigation) {
  RenderHost* host = engine.FindService<RenderHost>();
  // Without a render host there is nothing to draw on, and the navigation runs without a view.
  if (!host) return;
  Navigation* nav = &navigation;
  host->OnDeveloperView.Subscribe(navigation.GetLifetime(), [nav] { Draw(*nav); });
  host->OnDeveloperOverlay.Subscribe(navigation.GetLifetime(), [nav] {
    if (!nav->IsBuilt()) return;
    const NavTiledMesh& mesh = nav->Mesh();
    ImGui::Text(
        "navigation: %d tiles (%d queued), first built in %.1f ms over %d frames; this frame %d tiles %.2f ms, "
        "crowd of %zu %.3f ms",
        mesh.TileCount(), mesh.PendingTiles(), nav->FirstBuildMilliseconds(), nav->FirstBuildFrames(),
        nav->LastTilesRebuilt(), nav->LastRebuildMilliseconds(), nav->Agents().size(), nav->LastCrowdMilliseconds());
  });
}

}  // namespace crumble::host
