#pragma once

// A fresh temporary folder as the working directory of a test, with a resource manager that
// knows the UI's resource types and loaders and reads its registry over that folder, and log
// capture. Write the files before the manager is first asked for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "torvu-core/log.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-ui/constructor.hpp"
#include "torvu-ui/loader.hpp"
#include "ui_test_resources.hpp"
#include "torvu-test/scratch_folder.hpp"

namespace torvu::ui_test {

class UiScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.emplace("torvu-ui");
    std::filesystem::create_directories("data");
  }
  void TearDown() override {
    manager_.reset();
    scratch_.reset();
  }

  // A manager over the folder with one pool thread; a fresh one has loaded nothing yet.
  static ResourceManager fresh_manager() {
    ResourceManager manager(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
    add_material_constructor(manager);
    register_ui_resources(manager, std::make_shared<WidgetConstructorContainer>(new_widget_constructor_container()),
                          std::make_shared<DynTypeConstructorContainer>());
    manager.update_or_load_registry();
    return manager;
  }
  ResourceManager& manager() {
    if (!manager_) manager_ = std::make_unique<ResourceManager>(fresh_manager());
    return *manager_;
  }

  static void write(const std::filesystem::path& path, std::span<const u8> bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  static void write(const std::filesystem::path& path, std::string_view text) {
    write(path, std::span(reinterpret_cast<const u8*>(text.data()), text.size()));
  }

  // The load's outcome, or a failure when it has not ended within a minute: a load that waits
  // for ever fails the test instead of hanging it (the bound is far above a load on a busy
  // machine, it guards against hangs only).
  template <class T>
  static std::expected<Resource<T>, LoadError> wait_bounded(const Resource<T>& resource) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (resource.is_loading()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the load did not end";
        return std::unexpected(LoadError("timeout"));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return block_on(resource.wait());
  }

 private:
  std::optional<test::ScratchWorkingFolder> scratch_;
  std::unique_ptr<ResourceManager> manager_;
};

// The warnings and errors logged while `f` runs.
template <class F>
std::vector<std::string> problems_during(F&& f) {
  auto log = Log::add_listener();
  f();
  std::vector<std::string> lines;
  while (auto message = log->try_recv()) {
    if (message->level != LogLevel::Info) lines.push_back(message->text);
  }
  return lines;
}

}  // namespace torvu::ui_test
