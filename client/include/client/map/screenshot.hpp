#pragma once

// Debug screenshots: ImageMagick's `import` grabs the game window into a file, and a short-lived
// thread of its own waits for it and logs the outcome, so the main thread never waits.
#include <sys/types.h>

#include <atomic>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace varlen::client::screenshot {

// A running `import`: its process and the reading end of its standard error (its standard input
// is not connected, its standard output goes nowhere).
struct ImportChild {
  pid_t pid = -1;
  int stderr_fd = -1;
};

// Starts `import -silent -window <window_id> <path>` from PATH; the system's error text when it
// cannot be started.
std::expected<ImportChild, std::string> spawn_import(std::string_view window_id, const std::string& path);

// Hands the child to a new detached thread named "screenshot", which reads its standard error to
// the end, waits for it and logs (target "client::game_misc") "Screenshot saved: {path}" when it
// exits with status 0, "import failed: {standard error}" otherwise, or "Failed to wait on import:
// {error}", then clears `in_flight` when given. Nobody joins the thread, and the process may end
// while it runs.
void watch_import(std::string path, ImportChild child, std::shared_ptr<std::atomic<bool>> in_flight = nullptr);

}  // namespace varlen::client::screenshot
