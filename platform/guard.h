#pragma once

#include <functional>

namespace platform {

// Runs an event handler's body; an error that leaves it ends the handler and
// is shown in the default error box (the application title as caption, the
// error's message, a full stop added when it ends in a letter or digit), and
// the program goes on.
void Guarded(const std::function<void()>& handler);

}  // namespace platform
