// A parameter name hashed once for the registry it belongs to.
#include "util/hashed_string_parameter.h"

#include <gtest/gtest.h>

namespace crumble {
namespace {

// One name is hashed for two registries and has to give two different numbers, while asking the
// same parameter twice gives the same one.
TEST(HashedStringParameterTest, HashesOnceAndSeparatesRegistries) {
  auto make = [](HashType type) {
    HashedStringParameter p;
    p.ParameterString = "Attack";
    p.Type = type;
    return p;
  };
  HashedStringParameter animator = make(HashType::ANIMATOR);
  HashedStringParameter shader = make(HashType::SHADER);
  EXPECT_NE(animator.ParameterHash(), 0);
  EXPECT_EQ(animator.ParameterHash(), animator.ParameterHash());
  EXPECT_NE(animator.ParameterHash(), shader.ParameterHash());
  // A type that is neither of the two above yields 0, the value ruled out for the animator hash.
  HashedStringParameter unknown = make(static_cast<HashType>(7));
  EXPECT_EQ(unknown.ParameterHash(), 0);
}

}  // namespace
}  // namespace crumble
