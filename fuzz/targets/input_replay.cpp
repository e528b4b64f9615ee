// seeds: fuzz/seeds/input_replay/*.jsonl
// sources: src/app/input_replay.cpp
// Recordings of --record-input, read back; their errors are "FILE:LINE: reason".
#include <stdexcept>
#include <string>

#include "app/input_replay.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    crumble::app::InputReplay::Parse(crumble::fuzz::Text(data, size), "fuzz.jsonl");
  } catch (const std::runtime_error& e) {
    if (std::string(e.what()).rfind("fuzz.jsonl:", 0) != 0) throw;  // an error that names no place
  }
  return 0;
}
