#pragma once

// The watcher of the custom shaders under data/shaders: a thread of its own takes the file
// watcher's events and raises `pending` when a shader definition file is created, changed or
// removed; the update step takes the flag and reloads once the folder has been quiet for a
// moment, so that an editor's truncate-then-write is read whole. Changes coalesce: any number
// before the step takes the flag make one reload.
#include <atomic>
#include <chrono>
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

// How long no definition event may come before a change is reloaded.
inline constexpr std::chrono::milliseconds kShaderQuietTime{150};

struct ShaderWatcher {
  std::shared_ptr<std::atomic<bool>> pending = std::make_shared<std::atomic<bool>>(false);
  // Counts the relevant events; the update step notes when it last saw the count move.
  std::shared_ptr<std::atomic<unsigned long long>> events = std::make_shared<std::atomic<unsigned long long>>(0);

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
  // Takes the flag once no event has come for `quiet` of the caller's clock (`now`), counted
  // from the first call that saw the last event; false until then. Main thread only.
  bool take_settled(std::chrono::steady_clock::time_point now, std::chrono::milliseconds quiet = kShaderQuietTime);

 private:
  unsigned long long seen_events_ = 0;
  std::chrono::steady_clock::time_point seen_at_{};
  std::shared_ptr<torvu::FileSystemWatcher> watcher_;
  std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  std::thread thread_;
};

// What the watch thread does with one event: raises `pending` for a relevant change.
void handle_shader_event(const torvu::FileSystemEvent& event, std::atomic<bool>& pending);

}  // namespace varlen::client
