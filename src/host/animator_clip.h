// An animation clip: keyed float curves on fields of the animated object's components (or of its
// transform) and events that call a method with an argument at a moment of the clip. Clips are
// JSON files under content/animations/:
//
//   { "type": "AnimationClip", "Length": 0.6, "Loop": false,
//     "Curves": [ { "Path": "Visual", "Component": "CharacterJumpOffseter", "Field": "Offset",
//                   "Interpolation": "Smooth", "Keys": [[0, 0], [0.3, 1], [0.6, 0]] } ],
//     "Events": [ { "Time": 0.3, "Function": "AttackAnimationEvent", "Argument": "JUMP" } ] }
//
// "Path" names a descendant of the animator's object by name ("" or absent: the object itself; "a/b"
// walks children by name). Keys are [time, value] pairs in increasing time. "Length" defaults to the
// last key or event time. Interpolation is "Linear" or "Smooth" (ease in and out between keys).
//
// A clip is shared (shared_ptr) by the asset store and every controller that plays it, and only
// read once loaded; main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/animator_bindings.h"
#include "host/math.h"

namespace crumble::host {

enum class CurveInterpolation { Linear, Smooth };

struct AnimationCurve {
  std::string Path;
  std::string Component;
  std::string Field;
  CurveInterpolation Interpolation = CurveInterpolation::Linear;
  /// (time, value) in increasing time.
  std::vector<Vec2> Keys;

  /// The value at `time`: the first key's before it, the last key's after it.
  float Evaluate(float time) const;
};

struct AnimationEventKey {
  float Time = 0.0f;
  std::string Function;
  /// One prepared call per component type that receives Function.
  std::vector<BoundEventCall> Calls;
};

class AnimationClip {
 public:
  float Length = 0.0f;
  bool Loop = false;
  std::vector<AnimationCurve> Curves;
  /// In increasing time.
  std::vector<AnimationEventKey> Events;

  /// Reads a clip file's JSON; bad content fails through ctx naming the place.
  static std::shared_ptr<AnimationClip> FromJson(const Json& json, ReadContext& ctx);
};

}  // namespace crumble::host
