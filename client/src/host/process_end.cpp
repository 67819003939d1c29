#include "client/host/process_end.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "client/host/host_map.hpp"
#include "game/log.hpp"
#include "server/game_server.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/thread_name.hpp"

namespace varlen::client {

namespace process_end_detail {

// What `end_process` must stop: the hosting the start-up began.
struct HostedServices {
  std::mutex mutex;
  std::vector<host_map::Hosted> hosted;
};
HostedServices& hosted_services() {
  static HostedServices* services = new HostedServices();  // never destroyed: see end_process
  return *services;
}

// Quotes, backslashes and control characters escaped with backslashes, in double quotes.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : game::log::escape(text)) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

[[noreturn]] void write_fatal_line_and_exit(const std::string& line) {
  flockfile(stderr);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  funlockfile(stderr);
  std::_Exit(1);
}

[[noreturn]] void client_panic_handler(const torvu::PanicInfo& info) {
  const std::string location =
      fmt::format("{}:{}:{}", info.location.file_name(), info.location.line(), info.location.column());
  write_fatal_line_and_exit(fatal_error_line(info.thread, location, info.message) + "\n");
}

[[noreturn]] void client_terminate_handler() {
  std::string message = "<non-string panic payload>";
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      message = e.what();
    } catch (...) {
    }
  }
  const std::string thread =
      torvu::registered_thread_name().value_or(torvu::is_main_thread() ? "main" : "unnamed");
  write_fatal_line_and_exit(fatal_error_line(thread, "<unknown>:0:0", message) + "\n");
}

// The stop signals' handler only writes the signal's number into this pipe, which the stopper
// thread reads.
int g_stop_pipe[2] = {-1, -1};

// A stop signal arrived and the game has not yet said goodbye to its server.
std::atomic<bool> g_stop_requested{false};
std::mutex g_stop_mutex;
std::condition_variable g_stop_answered;
// How long the stopping thread waits for the game loop: a loop stuck in a load is not waited for.
constexpr std::chrono::seconds kStopAnswerWait{2};

void on_stop_signal(int signal_number) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  ::sigaction(SIGTERM, &default_action, nullptr);
  ::sigaction(SIGINT, &default_action, nullptr);
  const unsigned char byte = static_cast<unsigned char>(signal_number);
  const int saved = errno;
  (void)!::write(g_stop_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace process_end_detail

std::string fatal_error_line(std::string_view thread, std::string_view location, std::string_view message) {
  return fmt::format("[PANIC] thread={} loc={} msg={}", process_end_detail::quoted(thread), location,
                     message);
}

void install_fatal_error_hook() {
  torvu::set_panic_handler(&process_end_detail::client_panic_handler);
  std::set_terminate(&process_end_detail::client_terminate_handler);
}

void apply_engine_log_level() {
  const char* value = std::getenv("TORVU_LOG_INFO");
  if (value == nullptr || std::string_view(value) != "1")
    torvu::Log::set_level_enabled(torvu::LogLevel::Info, false);
}

void stop_hosted_services(std::chrono::milliseconds server_wait) {
  auto& services = process_end_detail::hosted_services();
  std::vector<host_map::Hosted> hosted;
  {
    std::lock_guard lock(services.mutex);
    hosted.swap(services.hosted);
  }
  for (host_map::Hosted& h : hosted) {
    h.bots.release();
    if (!h.server) continue;
    // Stopping joins the server thread, which commits its statistics; a server that hangs is
    // left behind rather than holding the exit.
    auto stopped = std::make_shared<std::promise<void>>();
    std::future<void> done = stopped->get_future();
    std::thread([server = std::move(h.server), stopped]() mutable {
      server->stop();
      server.reset();
      stopped->set_value();
    }).detach();
    if (done.wait_for(server_wait) != std::future_status::ready)
      VLOG_WARN("client", "The embedded server did not stop within {} ms; exiting anyway",
                server_wait.count());
  }
}

void keep_hosted(host_map::Hosted hosted) {
  std::lock_guard lock(process_end_detail::hosted_services().mutex);
  process_end_detail::hosted_services().hosted.push_back(std::move(hosted));
}

void release_hosted_bots() {
  std::lock_guard lock(process_end_detail::hosted_services().mutex);
  for (host_map::Hosted& hosted : process_end_detail::hosted_services().hosted) hosted.bots.release();
}

bool stop_requested() { return process_end_detail::g_stop_requested.load(std::memory_order_acquire); }

void answer_stop_request() {
  {
    std::lock_guard lock(process_end_detail::g_stop_mutex);
    process_end_detail::g_stop_requested.store(false, std::memory_order_release);
  }
  process_end_detail::g_stop_answered.notify_all();
}

void install_stop_signals(std::chrono::milliseconds server_wait) {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  if (::pipe2(process_end_detail::g_stop_pipe, O_CLOEXEC) != 0) {
    VLOG_WARN("client", "SIGTERM and SIGINT keep their default action: no pipe for them: {}",
              std::strerror(errno));
    return;
  }
  std::thread([server_wait] {
    using namespace process_end_detail;
    torvu::set_current_thread_name("stop-signal");
    unsigned char signal_number = 0;
    while (::read(g_stop_pipe[0], &signal_number, 1) != 1) {
      if (errno != EINTR) return;
    }
    const char* name = signal_number == SIGINT ? "SIGINT" : "SIGTERM";
    bool hosting = false;
    {
      std::lock_guard lock(hosted_services().mutex);
      hosting = !hosted_services().hosted.empty();
    }
    if (hosting)
      VLOG_INFO("client", "Received {}: stopping the embedded server and the bots, then exiting", name);
    else
      VLOG_INFO("client", "Received {}: leaving the server, then exiting", name);
    // The game loop sends `Disconnect` on its next update, so the server sees the leave at once
    // instead of waiting out its time-out.
    {
      std::unique_lock lock(g_stop_mutex);
      g_stop_requested.store(true, std::memory_order_release);
      if (!g_stop_answered.wait_for(lock, kStopAnswerWait, [] { return !g_stop_requested.load(); }))
        VLOG_WARN("client", "The game loop did not answer the stop within {} s; exiting without a goodbye",
                  kStopAnswerWait.count());
    }
    end_process(0, server_wait);
  }).detach();
  struct sigaction action {};
  action.sa_handler = &process_end_detail::on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

void end_process(int status, std::chrono::milliseconds server_wait) {
  // Two ends at once (a stop signal during the auto-exit) would cut the first one's server stop
  // short: the first one ends the process.
  static std::atomic<bool> ending{false};
  if (ending.exchange(true))
    for (;;) ::pause();
  std::fflush(stdout);
  std::fflush(stderr);
  stop_hosted_services(server_wait);
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace varlen::client
