#pragma once

// How the client process ends once it has started hosting or running: on its own terms, before
// other threads are joined.
#include <chrono>

namespace varlen::client {

// Ends the process: flushes, kills the bots still running, stops the embedded server (waiting
// at most `server_wait` for it and its statistics), then exits without running destructors,
// since other threads may still be running. Only the first call does this: a later one (another
// thread ending the process meanwhile) waits for the first to end it.
[[noreturn]] void end_process(int status, std::chrono::milliseconds server_wait = std::chrono::seconds(5));
// What `end_process` stops, also for tests that run the entry in-process.
void stop_hosted_services(std::chrono::milliseconds server_wait);

// A stop signal (SIGTERM, SIGINT) the main thread has not answered yet: the thread that ends the
// process waits a moment for the game to say goodbye to its server, then ends it.
bool stop_requested();
// The game has done what it does before a stop (sent `Disconnect`); the process may end now.
void answer_stop_request();

}  // namespace varlen::client
