// Programmer errors, beside the exceptions that content and callers' input raise: a misuse of an
// API that no player or designer can cause, reported where it happens with how to fix it.
//
//   CRUMBLE_ASSERT(!walking, "SetParent while the object's OnDestroy hooks run: reparent it before destroying it");
//
// On in debug and test builds (NDEBUG unset, or CRUMBLE_ASSERTS defined); a failure prints one
// line, "crumble: programmer error at FILE:LINE: CONDITION does not hold: HOW TO FIX", and aborts,
// so that a test or a debugger stops at the misuse. Release builds compile the checks away.
#pragma once

namespace crumble::host {

[[noreturn]] void AssertionFailed(const char* condition, const char* howToFix, const char* file, int line);

}  // namespace crumble::host

#if !defined(NDEBUG) || defined(CRUMBLE_ASSERTS)
#define CRUMBLE_ASSERT(condition, howToFix) \
  ((condition) ? void(0) : ::crumble::host::AssertionFailed(#condition, howToFix, __FILE__, __LINE__))
#else
#define CRUMBLE_ASSERT(condition, howToFix) void(0)
#endif
