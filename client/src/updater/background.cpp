#include "client/updater/background.hpp"

#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace varlen::client::updater {
namespace {

std::atomic<bool> g_stopping{false};

struct BackgroundThreads {
  std::mutex mutex;
  std::vector<std::thread> threads;
  ~BackgroundThreads() {
    g_stopping.store(true);
    std::vector<std::thread> running;
    {
      const std::lock_guard lock(mutex);
      running.swap(threads);
    }
    // A worker that ends the process itself (the installer's relaunch) is not waited for.
    for (std::thread& t : running) {
      if (!t.joinable()) continue;
      if (t.get_id() == std::this_thread::get_id())
        t.detach();
      else
        t.join();
    }
  }
};

BackgroundThreads& threads() {
  // Made after the transfer library is ready, so that it is destroyed (and joins) before that
  // library's own exit handlers run.
  init_transport();
  static BackgroundThreads registry;
  return registry;
}

}  // namespace

void init_transport() {
  static std::once_flag ready;
  std::call_once(ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool background_stopping() { return g_stopping.load(std::memory_order_relaxed); }

bool spawn_background(std::function<void()> work) {
  BackgroundThreads& registry = threads();
  const std::lock_guard lock(registry.mutex);
  if (g_stopping.load()) return false;
  try {
    registry.threads.emplace_back(std::move(work));
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

}  // namespace varlen::client::updater
