/*
 * Prints a failed check's condition, place and remedy to stderr, then aborts without unwinding or
 * running destructors.
 */
#include "host/assert.h"

#include <cstdio>
#include <cstdlib>

namespace crumble::host {

void AssertionFailed(const char* condition, const char* howToFix, const char* file, int line) {
  std::fprintf(stderr, "crumble: programmer error at %s:%d: %s does not hold: %s\n", file, line, condition, howToFix);
  std::fflush(stderr);
  std::abort();
}

}  // namespace crumble::host
