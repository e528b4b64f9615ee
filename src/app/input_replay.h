// Recording and replaying the input of a run, so that a session (played in a window, or steered
// by a pilot) can be run again exactly.
//
// The file is JSON lines:
//   {"crumble-input": 1, "screen": [540, 960]}                      the header
//   {"frame": 0, "dt": 0.0166667, "events": [{"type": "down", "x": 270, "y": 300}, ...]}
//   ...                                                                one line per frame, in order
//   {"end": true, "frames": 3600}                                      the end line
// Event types: "down", "move", "up" (with "x", "y": screen pixels, origin bottom-left) and
// "key-down", "key-up" (with "key"). "dt" is the frame's duration as the clock took it, so a run
// recorded in a window replays with the same game times.
//
// The recorder sees every event that reaches the engine's input, whoever fed it. A replay holds the
// input: the window and the pilots cannot feed it, and each frame gets the events recorded for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/input.h"

namespace crumble::host {
class Engine;
}

namespace crumble::app {

class InputRecorder {
 public:
  /// Opens `file` for writing and records from the next event on. Raises std::runtime_error
  /// naming the file when it cannot be written.
  InputRecorder(host::Engine& engine, std::filesystem::path file);
  InputRecorder(const InputRecorder&) = delete;
  InputRecorder& operator=(const InputRecorder&) = delete;

  /// Writes the end line and closes the file; raises std::runtime_error when writing failed.
  void Finish();

 private:
  void EndFrame();
  void Check();

  host::Engine& engine_;
  std::filesystem::path file_;
  std::ofstream out_;
  std::vector<host::InputEvent> pending_;
  int64_t frames_ = 0;
  bool finished_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

class InputReplay {
 public:
  struct Frame {
    int64_t index = 0;
    float dt = 0.0f;
    std::vector<host::InputEvent> events;
  };

  /// Reads a whole recording. Raises std::runtime_error "FILE:LINE: reason" for a file that cannot
  /// be read, is malformed or ends before its end line.
  static std::unique_ptr<InputReplay> Load(const std::filesystem::path& file);
  /// The same from text (`name` stands for the file in errors).
  static std::unique_ptr<InputReplay> Parse(const std::string& text, const std::string& name);

  /// Takes the engine's input over: from now on only the recording feeds it.
  void Attach(host::Engine& engine);
  /// The recorded duration of frame `index`, when the recording has that frame.
  std::optional<float> FrameDuration(int64_t index) const;
  int64_t FrameCount() const { return int64_t(frames_.size()); }
  const std::vector<Frame>& Frames() const { return frames_; }

 private:
  void FeedFrame(host::Engine& engine);

  std::vector<Frame> frames_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace crumble::app
