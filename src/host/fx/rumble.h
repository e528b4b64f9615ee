// Rumble of a connected game controller, where the run has a window and the device can rumble.
#pragma once

namespace crumble::host {

/// Rumbles the first game controller with the two motors' strengths (0..1) for `seconds`. False
/// when nothing rumbled (no window, no controller, or one without motors).
bool Rumble(float low, float high, float seconds);

}  // namespace crumble::host
