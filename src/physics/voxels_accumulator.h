// VoxelsAccumulator: an empty component of the developers' voxel test scene. It has no behaviour;
// it exists so that the scene loads.
#pragma once

#include "host/component.h"

namespace crumble {

class VoxelsAccumulator : public host::Component {};

}  // namespace crumble
