#include "torvu-core/thread_name.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

namespace torvu {
namespace {

// Fixed size and trivially destructible: readable from a fatal path at any time, even while the
// thread's other thread-locals are being torn down.
struct ThreadNameSlot {
  char text[64] = {};
  bool set = false;
};
thread_local ThreadNameSlot g_thread_name;

}  // namespace

void set_current_thread_name(std::string_view name) {
  const std::size_t kept = std::min(name.size(), sizeof g_thread_name.text - 1);
  name.copy(g_thread_name.text, kept);
  g_thread_name.text[kept] = '\0';
  g_thread_name.set = true;
  char system_name[16] = {};
  name.substr(0, 15).copy(system_name, 15);
  pthread_setname_np(pthread_self(), system_name);
}

std::optional<std::string> registered_thread_name() {
  if (!g_thread_name.set) return std::nullopt;
  return std::string(g_thread_name.text);
}

bool is_main_thread() { return ::getpid() == static_cast<pid_t>(::syscall(SYS_gettid)); }

}  // namespace torvu
