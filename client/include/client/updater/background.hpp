#pragma once

// Threads that talk to the network in the background (the update check and download, the
// official server list). The process waits for them when it ends, after asking them to stop:
// a request aborts within a moment once `stopping()` turns true, so that no thread is inside the
// TLS library while its exit handlers run.
#include <functional>

namespace varlen::client::updater {

// Starts `work` on a thread of its own; false when no thread could be started (nothing runs).
bool spawn_background(std::function<void()> work);
// True once the process has begun to end.
bool background_stopping();
// Makes the transfer library ready on the calling thread (once per process).
void init_transport();

}  // namespace varlen::client::updater
