// A fixed matrix that keeps x and z of a vector and drops y and w, set up before the first scene.
// NoZMatrix() refers to static storage, valid for the run; it holds the right values once Setup has
// run.
#pragma once

#include "host/math.h"

namespace crumble {

struct CustomMathUtilities {
  static const Mat4& NoZMatrix() { return noZMatrix; }
  /// Fills the matrix; the start-up hook before the first scene calls it.
  static void Setup();

 private:
  static Mat4 noZMatrix;
};

}  // namespace crumble
