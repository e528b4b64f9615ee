// Leak checking with the GL driver loaded. Mesa's drivers keep a few allocations for the life of
// the process and unload themselves when the last context goes, after which a leak report cannot
// say where they came from. Under AddressSanitizer the device therefore keeps the driver's
// libraries resident, and the reports of those libraries alone are suppressed; leaks in the game's
// own code are still reported. Without sanitizers this does nothing.
#pragma once

namespace crumble::host {

/// Marks the already loaded GL driver libraries (Mesa DRI/gallium drivers, LLVM) as never to be
/// unloaded. Call with a context current. No-op unless built with AddressSanitizer.
void KeepGraphicsDriverLoaded();

}  // namespace crumble::host
