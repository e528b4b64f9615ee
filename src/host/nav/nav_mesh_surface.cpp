/*
 * Makes the navigation start over when the level's surface settings appear or go away, and
 * registers those settings with the limits that loading checks. The build settings are registered
 * as a struct of their own, which the surface then holds as a field.
 */
#include "host/nav/nav_mesh_surface.h"

#include "host/component_registry.h"
#include "host/engine.h"
#include "host/nav/nav_tiled_mesh.h"
#include "host/nav/navigation.h"

namespace crumble::host {

// The surface decides how the mesh is built: a change of it builds the mesh anew.
void NavMeshSurface::OnEnable() { Navigation::Of(GameObject().GetEngine()).Reset(); }
void NavMeshSurface::OnDisable() {
  if (Navigation* nav = Navigation::Find(GameObject().GetEngine())) nav->Reset();
}

namespace {
const bool registered = [] {
  RegisterStruct<NavBuildSettings>("NavBuildSettings", [](TypeBuilder<NavBuildSettings>& type) {
    type.Field("CellSize", &NavBuildSettings::CellSize, Between(0.01, 1))
        .Field("CellHeight", &NavBuildSettings::CellHeight, Between(0.005, 1))
        .Field("AgentHeight", &NavBuildSettings::AgentHeight, Above(0).AtMost(100))
        .Field("AgentRadius", &NavBuildSettings::AgentRadius, Between(0, 100))
        .Field("AgentMaxClimb", &NavBuildSettings::AgentMaxClimb, Between(0, 100))
        .Field("AgentMaxSlope", &NavBuildSettings::AgentMaxSlope, Between(0, 90))
        .Field("TileSize", &NavBuildSettings::TileSize, Between(8, 1024))
        .Field("MaxEdgeLength", &NavBuildSettings::MaxEdgeLength, Between(0, 1000))
        .Field("MinRegionSize", &NavBuildSettings::MinRegionSize, Between(0, 1000))
        .Check([](const NavBuildSettings& s, ReadContext& ctx) {
          // The field ranges above look at one value at a time; this adds the limits that combine
          // two, such as AgentHeight against CellHeight.
          if (const char* problem = s.Check()) ctx.Fail(problem);
        });
  });
  return RegisterComponent<NavMeshSurface>("NavMeshSurface", [](TypeBuilder<NavMeshSurface>& type) {
    type.Field("Center", &NavMeshSurface::Center)
        .Field("Size", &NavMeshSurface::Size, Above(0).AtMost(NavMeshSurface::MaxEdge))
        .Field("GroundLayers", &NavMeshSurface::GroundLayers)
        .Field("Build", &NavMeshSurface::Build)
        .Check([](const NavMeshSurface& surface, ReadContext& ctx) {
          // Only x and z count, as tiles aren't stacked in height. The count stays a double, so a
          // huge surface with tiny tiles can't overflow before the comparison. With tiles 16 wide,
          // a Size of 40 by 20 needs 3 * 2 = 6.
          double tiles = NavTiledMesh::TilesFor(surface.Build, surface.Size.x, surface.Size.z);
          if (tiles > NavTiledMesh::MaxTiles)
            ctx.Fail("Size covers " + NumberText(tiles) + " navigation tiles, more than " +
                     std::to_string(NavTiledMesh::MaxTiles) + " (make Build.TileSize or Build.CellSize larger)");
        });
  });
}();
}  // namespace

}  // namespace crumble::host
