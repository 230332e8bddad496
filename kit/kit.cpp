#include "kit/kit.h"

namespace kit {
const char* version() { return "1"; }
}  // namespace kit
