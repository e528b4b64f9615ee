#include "host/nav/nav_mesh_surface.h"

#include "host/component_registry.h"
#include "host/engine.h"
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
    type.Field("CellSize", &NavBuildSettings::CellSize)
        .Field("CellHeight", &NavBuildSettings::CellHeight)
        .Field("AgentHeight", &NavBuildSettings::AgentHeight)
        .Field("AgentRadius", &NavBuildSettings::AgentRadius)
        .Field("AgentMaxClimb", &NavBuildSettings::AgentMaxClimb)
        .Field("AgentMaxSlope", &NavBuildSettings::AgentMaxSlope)
        .Field("TileSize", &NavBuildSettings::TileSize)
        .Field("MaxEdgeLength", &NavBuildSettings::MaxEdgeLength)
        .Field("MinRegionSize", &NavBuildSettings::MinRegionSize);
  });
  return RegisterComponent<NavMeshSurface>("NavMeshSurface", [](TypeBuilder<NavMeshSurface>& type) {
    type.Field("Center", &NavMeshSurface::Center)
        .Field("Size", &NavMeshSurface::Size)
        .Field("GroundLayers", &NavMeshSurface::GroundLayers)
        .Field("Build", &NavMeshSurface::Build);
  });
}();
}  // namespace

}  // namespace crumble::host
