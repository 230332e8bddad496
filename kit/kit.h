#pragma once

namespace kit {
// The widget kit over Qt Widgets; it knows nothing of the application.
const char* version();
}  // namespace kit
