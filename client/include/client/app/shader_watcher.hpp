#pragma once

// The watcher of the custom shaders under data/shaders: a thread of its own takes the file
// watcher's events and raises `pending` when a shader definition file is created, changed or
// removed; the update step takes the flag and reloads. Changes coalesce: any number before the
// step takes the flag make one reload.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string_view>
#include <thread>

namespace torvu {
class FileSystemWatcher;
struct FileSystemEvent;
}  // namespace torvu

namespace varlen::client {

// The extension of the custom shader definitions, compared case-sensitively.
inline constexpr std::string_view kShaderDefinitionExtension = "shaderdef";
inline constexpr std::string_view kShaderFolder = "data/shaders";

// Whether the path names a custom shader definition: the text after the last "." of its file
// name is exactly the extension. A name without a "." or with only a leading one has none.
bool is_shader_definition_path(const std::filesystem::path& path);

struct ShaderWatcher {
  std::shared_ptr<std::atomic<bool>> pending = std::make_shared<std::atomic<bool>>(false);

  ShaderWatcher();
  ShaderWatcher(const ShaderWatcher&) = delete;
  ShaderWatcher& operator=(const ShaderWatcher&) = delete;
  // Stops the thread and the watch.
  ~ShaderWatcher();

  // Watches data/shaders of the working directory, recursively; every failure is fatal.
  static std::shared_ptr<ShaderWatcher> start();
  // The same over another folder; `shown` is the name the messages give it.
  static std::shared_ptr<ShaderWatcher> start_at(const std::filesystem::path& folder, std::string_view shown);

  // Takes the flag: its value, leaving it false.
  bool take_pending() { return pending->exchange(false); }

 private:
  std::shared_ptr<torvu::FileSystemWatcher> watcher_;
  std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  std::thread thread_;
};

// What the watch thread does with one event: raises `pending` for a relevant change.
void handle_shader_event(const torvu::FileSystemEvent& event, std::atomic<bool>& pending);

}  // namespace varlen::client
