// The matrix that keeps x and z of a vector and drops y and w.
#include "util/custom_math_utilities.h"

#include <gtest/gtest.h>

namespace crumble {
namespace {

TEST(CustomMathUtilitiesTest, NoZMatrixKeepsXAndZ) {
  CustomMathUtilities::Setup();
  Vec4 v = CustomMathUtilities::NoZMatrix() * Vec4(1, 2, 3, 4);
  EXPECT_EQ(v, Vec4(1, 0, 3, 0));
}

}  // namespace
}  // namespace crumble
