#pragma once

// The watcher of the custom shaders under data/shaders: its thread raises `pending` when a shader
// definition file changes, and the update step takes the flag and reloads.
#include <atomic>
#include <memory>

namespace varlen::client {

struct ShaderWatcher {
  std::shared_ptr<std::atomic<bool>> pending = std::make_shared<std::atomic<bool>>(false);

  // Starts watching; every failure is fatal.
  static std::shared_ptr<ShaderWatcher> start();
};

}  // namespace varlen::client
