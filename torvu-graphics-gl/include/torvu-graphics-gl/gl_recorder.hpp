#pragma once

// Counts the OpenGL calls a server issues, per entry point, while it forwards them to the
// driver; with forwarding off the calls are counted and dropped (for benchmarks of the
// server's own cost). Tests check the state cache with it: "one bind, not two".
#include <string_view>
#include <utility>
#include <vector>

#include "torvu-core/types.hpp"

namespace torvu {

class GlGraphicsServer;

class GlCallRecorder {
 public:
  // Starts counting the server's calls; only one recorder per server at a time.
  explicit GlCallRecorder(GlGraphicsServer& server);
  GlCallRecorder(const GlCallRecorder&) = delete;
  GlCallRecorder& operator=(const GlCallRecorder&) = delete;
  ~GlCallRecorder();

  // Calls of one entry point since the last reset, by its GL name ("glBindTexture").
  usize count(std::string_view entry_point) const;
  usize total() const;
  // The entry points called since the last reset with their counts, in table order.
  std::vector<std::pair<std::string_view, usize>> calls() const;
  void reset();
  // False: calls are counted but not sent to the driver; functions that return a value
  // return zero.
  void set_forwarding(bool forward);

 private:
  GlGraphicsServer* server_;
  std::vector<u64> counters_;
};

}  // namespace torvu
