// What every fuzz target shares: a private copy of the content folder, one engine over it, and the
// rule that bad input ends in a host::ContentError naming its file. Any other outcome (a crash, a
// sanitizer report, another exception, a hang, an allocation past the limit ./fuzz sets) is a
// finding.
//
// A target is one file in fuzz/targets/ defining LLVMFuzzerTestOneInput; its first line names the
// files that seed its corpus, relative to the repository (../shared/... for the shared models):
//   // seeds: content/scenes/*.json
// and a second line may add sources that live outside the game's libraries (the app's readers):
//   // sources: src/app/input_replay.cpp
#pragma once

#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "host/content_error.h"
#include "host/engine.h"
#include "host/log.h"

namespace crumble::fuzz {

/// A copy of the repository's content, made once per process, that targets may write into; removed
/// when the process ends.
inline const std::filesystem::path& ContentCopy() {
  struct Copy {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("crumble-fuzz-" + std::to_string(::getpid()));
    Copy() {
      std::filesystem::remove_all(folder);
      std::filesystem::create_directories(folder);
      std::filesystem::copy(CRUMBLE_CONTENT_DIR, folder / "content", std::filesystem::copy_options::recursive);
    }
    ~Copy() {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    }
    std::filesystem::path content = folder / "content";
  };
  static const Copy copy;
  return copy.content;
}

/// One engine over the content copy for the whole run, with preferences in memory.
inline host::Engine& Engine() {
  static host::Engine* engine = [] {
    host::EngineOptions options;
    options.contentRoot = ContentCopy();
    return new host::Engine(options);  // lives until the process ends, as the fuzzer's input loop does
  }();
  return *engine;
}

inline std::string Text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

/// Writes an input as a file of the content copy.
inline void WriteContentFile(const std::string& contentPath, const uint8_t* data, size_t size) {
  std::filesystem::path file = ContentCopy() / contentPath;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

/// Runs `read`; a ContentError is the expected answer to bad input, anything else escapes.
template <class Read>
void ExpectOnlyContentErrors(Read&& read) {
  try {
    read();
  } catch (const host::ContentError&) {
  }
}

}  // namespace crumble::fuzz
