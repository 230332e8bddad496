// Linked into every test that draws with the kit (cmake's kv_add_test): it starts without animations, so a closed
// sheet is gone at once; snack durations still hold, as they wait on the injectable clock. A test of an animation
// switches it on itself, through kit::motion().
#include "kit/style.h"

namespace {

const bool kStill = [] {
    kit::motion().scale = 0;
    return true;
}();

}  // namespace
