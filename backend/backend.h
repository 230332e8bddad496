#pragma once

namespace backend {
// Client of the hosted backend; it knows nothing of the application.
const char* version();
}  // namespace backend
