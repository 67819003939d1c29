#pragma once

// How the client process ends once it has started hosting or running: on its own terms, before
// other threads are joined. Also its fatal-error hook and its stop signals, which end it too.
#include <chrono>
#include <string>
#include <string_view>

namespace varlen::client {

namespace host_map {
struct Hosted;
}

// Ends the process: flushes, kills the bots still running, stops the embedded server (waiting
// at most `server_wait` for it and its statistics), then exits without running destructors,
// since other threads may still be running. Only the first call does this: a later one (another
// thread ending the process meanwhile) waits for the first to end it.
[[noreturn]] void end_process(int status, std::chrono::milliseconds server_wait = std::chrono::seconds(5));
// What `end_process` stops, also for tests that run the entry in-process.
void stop_hosted_services(std::chrono::milliseconds server_wait);
// Hands the hosting the start-up began to `end_process`, which stops it.
void keep_hosted(host_map::Hosted hosted);
// The bots of the hosting kept, killed and collected; its servers stay for `end_process`.
void release_hosted_bots();

// A stop signal (SIGTERM, SIGINT) the main thread has not answered yet: the thread that ends the
// process waits a moment for the game to say goodbye to its server, then ends it.
bool stop_requested();
// The game has done what it does before a stop (sent `Disconnect`); the process may end now.
void answer_stop_request();
// The first SIGTERM or SIGINT ends the process in order from a thread of its own: the game loop
// is given a moment to send `Disconnect` (`stop_requested`), then `end_process(0, server_wait)`,
// so the embedded server records the players' leave and the open match and the bots end. The signals then
// have their default action again: a second one ends the process at once. Installed once; later calls do
// nothing.
void install_stop_signals(std::chrono::milliseconds server_wait);

// Fatal errors on any thread print "[PANIC] thread="name" loc=file:line:column msg=..." in one
// write and end the process with status 1; so does an exception that nothing caught.
void install_fatal_error_hook();
// The hook's line for a thread name, location and message (without the newline).
std::string fatal_error_line(std::string_view thread, std::string_view location, std::string_view message);
// The engine log keeps its INFO messages only when TORVU_LOG_INFO is exactly "1".
void apply_engine_log_level();

}  // namespace varlen::client
