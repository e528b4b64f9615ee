/*
 * Fills a shared matrix through a start-up hook; until Setup runs, it is all zeros.
 */
#include "util/custom_math_utilities.h"

#include "host/startup.h"

namespace crumble {

Mat4 CustomMathUtilities::noZMatrix{0.0f};

namespace {
const bool setupRegistered =
    host::RegisterStartupHook(host::StartupPhase::BeforeSceneLoad, "CustomMathUtilities", &CustomMathUtilities::Setup);
}  // namespace

void CustomMathUtilities::Setup() {
  // Rows (1,0,0,0), (0,0,0,0), (0,0,1,0), (0,0,0,0); glm stores columns.
  noZMatrix = Mat4(0.0f);
  // With both ones set, (5, 7, 9, 1) becomes (5, 0, 9, 0).
  noZMatrix[0][0] = 1.0f;
  noZMatrix[2][2] = 1.0f;
}

}  // namespace crumble
