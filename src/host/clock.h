// Game time. A frame's time advances by its duration; in a headless run every frame lasts exactly
// 1/60 s, so a run with a seed is reproducible. Physics steps are fixed at 0.02 s.
// Main thread only: the engine owns its clock and drives it, and the shorthands read the current
// engine's.
#pragma once

namespace crumble::host {

class Clock {
 public:
  static constexpr float DefaultFixedDeltaTime = 0.02f;
  static constexpr float HeadlessFrameDuration = 1.0f / 60.0f;
  /// The longest frame the game accepts; a slower frame is treated as this long, so that a stall
  /// does not trigger a burst of physics steps.
  static constexpr float MaximumDeltaTime = 1.0f / 3.0f;
  /// The most fixed steps one frame runs. A frame that would need more (it came after a slow one)
  /// runs these and drops the rest of its time: game time then runs slower than the wall clock for
  /// as long as the game is overloaded, instead of each slow frame asking for more steps, each as
  /// slow, until the game freezes. Four steps hold a 12.5 fps frame at full speed; after the worst
  /// moment measured (a 3,500-piece heap knocked loose, one step of about 10 ms) a frame of four
  /// steps still shows within a 30 fps frame.
  static constexpr int MaximumFixedStepsPerFrame = 4;

  /// Seconds of game time at the start of this frame (during a fixed step: of that step).
  float Time() const { return inFixedStep_ ? fixedTime_ : time_; }
  /// Duration of this frame (during a fixed step: the fixed step).
  float DeltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
  /// Time since start-up that ignores the time scale.
  float UnscaledTime() const { return unscaledTime_; }
  float UnscaledDeltaTime() const { return unscaledDeltaTime_; }
  float FixedDeltaTime() const { return fixedDeltaTime_; }
  float FixedTime() const { return fixedTime_; }
  int FrameCount() const { return frameCount_; }
  float TimeScale() const { return timeScale_; }
  void SetTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0f : scale; }

  /// Frames per second the window paces to; -1 for as fast as possible.
  int TargetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

  /// Records a request for a full memory collection (C++ frees memory as it goes; the request is
  /// kept so the moments at which the game asks can be checked).
  void RequestFullCollection() { ++fullCollectionRequests_; }
  int FullCollectionRequests() const { return fullCollectionRequests_; }

  // --- Driven by the engine ------------------------------------------------------------------
  /// Starts a frame that lasted `unscaledSeconds`; returns how many fixed steps it needs, at most
  /// MaximumFixedStepsPerFrame.
  int BeginFrame(float unscaledSeconds);
  void BeginFixedStep();
  void EndFixedStep();

 private:
  float time_ = 0.0f;
  float deltaTime_ = 0.0f;
  float unscaledTime_ = 0.0f;
  float unscaledDeltaTime_ = 0.0f;
  float fixedTime_ = 0.0f;
  float fixedDeltaTime_ = DefaultFixedDeltaTime;
  double fixedAccumulator_ = 0.0;
  float timeScale_ = 1.0f;
  bool inFixedStep_ = false;
  int frameCount_ = 0;
  int targetFrameRate_ = -1;
  int fullCollectionRequests_ = 0;
};

// Shorthands for game code: the clock of the current engine.
float GameTime();
float DeltaTime();
float UnscaledTime();
float FixedDeltaTime();
int FrameCount();
void SetTargetFrameRate(int fps);
void RequestFullCollection();

}  // namespace crumble::host
