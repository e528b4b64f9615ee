/*
 * Prints each message behind its level prefix; the precision argument bounds the read, since a
 * string_view need not end in a zero byte.
 */
#include "host/log.h"

#include <cstdio>

namespace crumble::host {

void LogError(std::string_view message) { std::fprintf(stderr, "error: %.*s\n", int(message.size()), message.data()); }
void LogWarning(std::string_view message) {
  std::fprintf(stderr, "warning: %.*s\n", int(message.size()), message.data());
}
#ifndef NDEBUG
void LogDebug(std::string_view message) { std::fprintf(stderr, "debug: %.*s\n", int(message.size()), message.data()); }
#endif

}  // namespace crumble::host
