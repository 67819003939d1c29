#pragma once

// Names of the process's threads, for the fatal-error report. Linux threads inherit the process's
// name, so the system cannot tell a named thread from an unnamed one: whoever starts a thread that
// has a name says so here, first thing on that thread.
#include <optional>
#include <string>
#include <string_view>

namespace torvu {

// Names the calling thread; the system's own thread name gets the first 15 bytes, for debuggers.
void set_current_thread_name(std::string_view name);
// The name the calling thread was given; none when it was given none.
std::optional<std::string> registered_thread_name();
bool is_main_thread();

}  // namespace torvu
