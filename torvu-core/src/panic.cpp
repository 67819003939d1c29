/*
 * Ends the process, or throws, through one replaceable handler kept in an atomic pointer. panic
 * collects the thread name, message and location and calls the current handler; the default one
 * prints a single line to stderr and exits with status 1.
 */
#include "torvu-core/panic.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>

#include "torvu-core/thread_name.hpp"

namespace torvu {
namespace {

std::atomic<PanicHandler> g_panic_handler{&default_panic_handler};

std::string current_thread_name() {
  if (auto name = registered_thread_name()) return std::move(*name);
  return is_main_thread() ? "main" : "unnamed";
}

}  // namespace

std::string format_panic(const PanicInfo& info) {
  return fmt::format("[PANIC] thread={} loc={}:{}:{} msg={}", info.thread, info.location.file_name(),
                     info.location.line(), info.location.column(), info.message);
}

void default_panic_handler(const PanicInfo& info) {
  std::string line = format_panic(info);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  // _Exit need not flush stdio streams, so the line is flushed first.
  std::fflush(stderr);
  std::_Exit(1);
}

void throwing_panic_handler(const PanicInfo& info) { throw PanicError{std::string(info.message)}; }

PanicHandler set_panic_handler(PanicHandler handler) {
  // Null selects the default handler, so the stored pointer is never null and panic can call it
  // unchecked.
  return g_panic_handler.exchange(handler ? handler : &default_panic_handler);
}

void panic(std::string_view message, std::source_location location) {
  const std::string thread = current_thread_name();
  g_panic_handler.load()(PanicInfo{thread, message, location});
  // A handler that returns breaks its contract; end the process the default way.
  default_panic_handler(PanicInfo{thread, message, location});
}

}  // namespace torvu
