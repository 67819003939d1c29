/*
 * Runs asynchronous tasks on the shared pool and pairs each result with its handler through a
 * Uuid. Finished tasks append to a locked queue, which next_task_result empties one entry at a
 * time in order of completion.
 */
#include "torvu-impl/engine/task_pool_handler.hpp"

#include "torvu-core/sync.hpp"

namespace torvu {

namespace {
// The coroutine holds its own shared_ptr to the queue, so a task that finishes after the handler
// is gone still has somewhere to write.
Task<void> run_and_queue_result(std::shared_ptr<TaskPoolHandler::ResultQueue> queue, Uuid id,
                                Task<std::unique_ptr<AsyncTaskResult>> task) {
  std::unique_ptr<AsyncTaskResult> payload = co_await std::move(task);
  // Locked only after the await, so the mutex is never held while the task is suspended.
  const auto lock = safe_lock(queue->mutex);
  queue->results.push_back(TaskResult{id, std::move(payload)});
}
}  // namespace

TaskPoolHandler::TaskPoolHandler(std::shared_ptr<TaskPool> task_pool)
    : task_pool_(std::move(task_pool)), results_(std::make_shared<ResultQueue>()) {}

void TaskPoolHandler::spawn_with_id(Uuid id, Task<std::unique_ptr<AsyncTaskResult>> task) {
  task_pool_->spawn(run_and_queue_result(results_, id, std::move(task)));
}

Uuid TaskPoolHandler::spawn_plugin_task(Task<std::unique_ptr<AsyncTaskResult>> task, PluginTaskHandler handler) {
  const Uuid id = Uuid::new_v4();
  // Stored before the spawn, so that a result which arrives at once already has its handler.
  plugin_task_handlers.emplace(id, std::move(handler));
  spawn_with_id(id, std::move(task));
  return id;
}

Uuid TaskPoolHandler::spawn_script_task(
    Handle<Scene> scene, Handle<Node> node, usize script_index, Task<std::unique_ptr<AsyncTaskResult>> task,
    std::function<GameResult(std::unique_ptr<AsyncTaskResult>, ScriptTrait&, ScriptCallContext&)> handler) {
  const Uuid id = Uuid::new_v4();
  node_task_handlers.emplace(id, NodeTaskHandler{scene, node, script_index, std::move(handler)});
  spawn_with_id(id, std::move(task));
  return id;
}

std::optional<TaskResult> TaskPoolHandler::next_task_result() {
  const auto lock = safe_lock(results_->mutex);
  if (results_->results.empty()) return std::nullopt;
  TaskResult result = std::move(results_->results.front());
  results_->results.pop_front();
  return result;
}

}  // namespace torvu
