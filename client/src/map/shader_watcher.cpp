#include "client/map/shader_watcher.hpp"

#include <chrono>
#include <string>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "game/log.hpp"
#include "torvu-core/file_system_watcher.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/thread_name.hpp"

namespace varlen::client {

namespace shader_watcher_cpp {
// How often the watch thread looks at its stop flag while no event comes.
constexpr std::chrono::milliseconds kStopPoll{100};

// The watcher reports its own set-up failures (no inotify, no event descriptor) apart from the
// failures to watch the folder.
bool is_setup_failure(const torvu::WatcherError& error) {
  return error.text.starts_with("inotify_init1") || error.text.starts_with("eventfd");
}
}  // namespace shader_watcher_cpp

bool is_shader_definition_path(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  return std::string_view(name).substr(dot + 1) == kShaderDefinitionExtension;
}

void handle_shader_event(const torvu::FileSystemEvent& event, std::atomic<bool>& pending) {
  // Creation, modification and removal are the only kinds the watcher delivers.
  if (is_shader_definition_path(event.path)) pending.store(true);
}

bool ShaderWatcher::take_settled(std::chrono::steady_clock::time_point now, std::chrono::milliseconds quiet) {
  // The flag first: the watch thread counts an event before it raises the flag, so a raised
  // flag's event is in the count read after it.
  const bool raised = pending->load();
  const unsigned long long count = events->load();
  if (count != seen_events_) {
    seen_events_ = count;
    seen_at_ = now;
    return false;
  }
  if (!raised || now - seen_at_ < quiet) return false;
  return take_pending();
}

ShaderWatcher::ShaderWatcher() = default;

ShaderWatcher::~ShaderWatcher() {
  stop_->store(true);
  if (thread_.joinable()) thread_.join();
}

std::shared_ptr<ShaderWatcher> ShaderWatcher::start() {
  std::error_code error;
  const std::filesystem::path cwd = std::filesystem::current_path(error);
  if (error)
    torvu::panic(fmt::format("FATAL: shader watcher could not watch {}: {}", kShaderFolder, error.message()));
  return start_at(cwd / kShaderFolder, kShaderFolder);
}

std::shared_ptr<ShaderWatcher> ShaderWatcher::start_at(const std::filesystem::path& folder,
                                                       std::string_view shown) {
  using namespace shader_watcher_cpp;
  auto watcher = torvu::FileSystemWatcher::create(folder, true);
  if (!watcher) {
    if (is_setup_failure(watcher.error()))
      torvu::panic(fmt::format("FATAL: shader watcher setup failed: {}", watcher.error().text));
    torvu::panic(fmt::format("FATAL: shader watcher could not watch {}: {}", shown, watcher.error().text));
  }
  auto self = std::make_shared<ShaderWatcher>();
  self->watcher_ = std::move(*watcher);
  self->thread_ = std::thread([watcher = self->watcher_, pending = self->pending, count = self->events,
                                stop = self->stop_] {
    torvu::set_current_thread_name("shader-watcher");
    while (!stop->load()) {
      auto event = watcher->recv_timeout(kStopPoll);
      if (!event || !is_shader_definition_path(event->path)) continue;
      count->fetch_add(1);
      handle_shader_event(*event, *pending);
    }
  });
  VLOG_INFO("client::shader_watcher", "SHADER_WATCH: watching {}/ for changes", shown);
  return self;
}

}  // namespace varlen::client
