#include "backend/backend.h"

namespace backend {
const char* version() { return "1"; }
}  // namespace backend
