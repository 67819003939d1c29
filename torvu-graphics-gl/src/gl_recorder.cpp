/*
 * Lends the server's call table an array of counters, one slot per entry point, and reads the
 * counts back by name, as a sum or as a list of the non-zero ones. Turning forwarding off also
 * raises the server's `recording` flag; destruction undoes both.
 */
#include "torvu-graphics-gl/gl_recorder.hpp"

#include "gl_state.hpp"
#include "torvu-core/panic.hpp"

namespace torvu {

GlCallRecorder::GlCallRecorder(GlGraphicsServer& server) : server_(&server), counters_(gl::kEntryCount, 0) {
  auto& gl = server.internals().gl;
  if (gl.counters() != nullptr) panic("the graphics server already has a call recorder");
  gl.set_counters(counters_.data());
}

GlCallRecorder::~GlCallRecorder() {
  auto& in = server_->internals();
  // The table holds a raw pointer into `counters_`, so it is cleared before the vector frees its
  // storage.
  in.gl.set_counters(nullptr);
  in.gl.set_forwarding(true);
  in.recording = false;
}

usize GlCallRecorder::count(std::string_view entry_point) const {
  for (usize i = 0; i < gl::kEntryCount; ++i) {
    if (gl::entry_name(i) == entry_point) return static_cast<usize>(counters_[i]);
  }
  panic("no such OpenGL entry point in the server's table");
}

usize GlCallRecorder::total() const {
  usize sum = 0;
  for (u64 c : counters_) sum += static_cast<usize>(c);
  return sum;
}

std::vector<std::pair<std::string_view, usize>> GlCallRecorder::calls() const {
  std::vector<std::pair<std::string_view, usize>> out;
  for (usize i = 0; i < gl::kEntryCount; ++i) {
    if (counters_[i] != 0) out.emplace_back(gl::entry_name(i), static_cast<usize>(counters_[i]));
  }
  return out;
}

// Zeroes in place, so the table's pointer stays valid.
void GlCallRecorder::reset() { std::fill(counters_.begin(), counters_.end(), 0); }

void GlCallRecorder::set_forwarding(bool forward) {
  auto& in = server_->internals();
  in.gl.set_forwarding(forward);
  in.recording = !forward;
}

}  // namespace torvu
