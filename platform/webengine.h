#pragma once

namespace platform {

// Prepares Qt WebEngine before the application object is made: registers
// the "lab" URL scheme that serves lab pages, shares OpenGL contexts, and
// runs Chromium without its sandbox when the program runs as root (where the
// sandbox cannot start).
void PrepareWebEngine();

// The scheme through which the HTML view serves lab pages and files.
constexpr const char* LabScheme = "lab";

}  // namespace platform
