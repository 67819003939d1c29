#pragma once

#include <source_location>
#include <string>
#include <string_view>

namespace torvu {

// A broken invariant. Every fatal path of the engine and the game ends here; the installed
// handler reports the message and ends the process (exit status 1), on any thread.
[[noreturn]] void panic(std::string_view message,
                        std::source_location location = std::source_location::current());

struct PanicInfo {
  // The name the thread was given (thread_name.hpp), else "main" for the main thread and
  // "unnamed" for any other.
  std::string_view thread;
  std::string_view message;
  std::source_location location;
};

// The process-wide fatal-error handler. The default prints
// "[PANIC] thread={} loc={}:{}:{} msg={}" on standard error and exits with status 1.
// A handler must not return normally; tests may install one that throws `PanicError`.
using PanicHandler = void (*)(const PanicInfo&);
PanicHandler set_panic_handler(PanicHandler handler);
[[noreturn]] void default_panic_handler(const PanicInfo& info);

// Formats a panic the way the default handler prints it (without the trailing newline).
std::string format_panic(const PanicInfo& info);

// Thrown by `throwing_panic_handler`, which tests install to observe fatal paths in-process.
struct PanicError {
  std::string message;
};
[[noreturn]] void throwing_panic_handler(const PanicInfo& info);

}  // namespace torvu
