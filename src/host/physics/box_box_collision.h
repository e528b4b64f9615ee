// Contacts between two boxes that start at touching, not only once the boxes overlap.
//
// Bullet's box-box test reports contacts only between boxes that overlap. Voxel pieces knocked
// loose side by side, or on top of each other, touch exactly, and whether float noise puts them a
// hair apart or a hair into each other decides whether they have a contact: a column of packed
// pieces fell freely until each piece had sunk into the one below, a centimetre and more, and split
// impulses then pushed the heap apart again, so it never came to rest. This test runs Bullet's
// box-box test on boxes grown by a thin skin and reports each contact at its true distance: boxes
// closer than twice the skin get contacts at a positive distance, which the solver treats as a gap
// that may close but not as an overlap to push out.
#pragma once

class btCollisionDispatcher;

namespace crumble::host {

/// Routes box-box pairs of the dispatcher to the skinned test.
void RegisterBoxBoxCollisions(btCollisionDispatcher& dispatcher);

}  // namespace crumble::host
