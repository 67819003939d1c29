#pragma once

// Numbered jobs shared out between the calling thread and a few threads of a task pool.
#include "torvu-core/function_ref.hpp"
#include "torvu-core/types.hpp"

namespace torvu {

class TaskPool;

// Runs `job(0)` to `job(count - 1)`, each once, and returns when all have run. The calling thread
// claims jobs in number order beside up to `max_helpers` threads of `pool` (none without a pool):
// it only ever waits for jobs a running thread has claimed. A helper that starts after the call
// returned finds nothing to claim, so a call from the only thread of its own pool completes, the
// caller running every job itself. Jobs must not throw.
void run_pool_jobs(TaskPool* pool, usize count, FunctionRef<void(usize)> job, usize max_helpers = ~usize(0));

}  // namespace torvu
