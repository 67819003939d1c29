#pragma once

// Background work whose result comes back to a plugin or a node script: a task runs on the
// engine's task pool, its result waits on a channel, and the next pre-update hands it to the
// handler registered under the task's id, at most once.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "torvu-core/task_pool.hpp"
#include "torvu-core/uuid.hpp"
#include "torvu-impl/engine/plugin.hpp"

namespace torvu {

class Scene;
class Node;
class ScriptTrait;
struct ScriptCallContext;

// What a background task may return; the handler downcasts it.
class AsyncTaskResult {
 public:
  virtual ~AsyncTaskResult() = default;
};

struct TaskResult {
  Uuid id;
  std::unique_ptr<AsyncTaskResult> payload;
};

class TaskPoolHandler {
 public:
  using PluginTaskHandler =
      std::function<GameResult(std::unique_ptr<AsyncTaskResult>, PluginList&, PluginContext&)>;
  struct NodeTaskHandler {
    Handle<Scene> scene;
    Handle<Node> node;
    usize script_index = 0;
    std::function<GameResult(std::unique_ptr<AsyncTaskResult>, ScriptTrait&, ScriptCallContext&)> handler;
  };

  explicit TaskPoolHandler(std::shared_ptr<TaskPool> task_pool);

  const std::shared_ptr<TaskPool>& task_pool() const { return task_pool_; }

  Uuid spawn_plugin_task(Task<std::unique_ptr<AsyncTaskResult>> task, PluginTaskHandler handler);
  Uuid spawn_script_task(Handle<Scene> scene, Handle<Node> node, usize script_index,
                         Task<std::unique_ptr<AsyncTaskResult>> task,
                         std::function<GameResult(std::unique_ptr<AsyncTaskResult>, ScriptTrait&, ScriptCallContext&)>
                             handler);
  // Runs `task` on the pool and queues its result under `id` (no handler is registered).
  void spawn_with_id(Uuid id, Task<std::unique_ptr<AsyncTaskResult>> task);

  // The next finished result, without waiting.
  std::optional<TaskResult> next_task_result();

  std::unordered_map<Uuid, PluginTaskHandler> plugin_task_handlers;
  std::unordered_map<Uuid, NodeTaskHandler> node_task_handlers;

  struct ResultQueue {
    std::timed_mutex mutex;
    std::deque<TaskResult> results;
  };

 private:
  std::shared_ptr<TaskPool> task_pool_;
  std::shared_ptr<ResultQueue> results_;
};

}  // namespace torvu
