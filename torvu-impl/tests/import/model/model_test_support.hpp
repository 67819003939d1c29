#pragma once

// Shared by the model and glTF material tests: a scratch working folder with a resource manager
// over it, image files made in memory, and log capture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "scene/scene_test_support.hpp"
#include "torvu-core/log.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-core/io.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-texture/texture_loader.hpp"
#include "torvu-test/scratch_folder.hpp"

namespace torvu::model_testing {

// Makes a fresh folder the working directory for the test, with a manager whose registry is
// loaded over it; the folder is removed afterwards.
class ScratchFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.emplace("torvu-model");
    std::filesystem::create_directories("data");
  }
  void TearDown() override {
    manager_.reset();
    pool_.reset();
    scratch_.reset();
  }

  // A manager over the folder with `threads` pool threads and the texture loader; its registry
  // is read when this is first called, so write the files before.
  ResourceManager& manager(usize threads = 1) {
    if (!manager_) {
      pool_ = std::make_shared<TaskPool>(threads);
      manager_ = std::make_unique<ResourceManager>(std::make_shared<FsResourceIo>(), pool_);
      manager_->add_loader<TextureLoader>();
      prepare(*manager_);
      manager_->update_or_load_registry();
    }
    return *manager_;
  }
  // Loaders and built-ins a test adds before the registry is read.
  virtual void prepare(ResourceManager&) {}

  static void write(const std::filesystem::path& path, std::span<const u8> bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  static void write(const std::filesystem::path& path, std::string_view text) {
    write(path, std::span(reinterpret_cast<const u8*>(text.data()), text.size()));
  }

 private:
  std::optional<test::ScratchWorkingFolder> scratch_;
  std::shared_ptr<TaskPool> pool_;
  std::unique_ptr<ResourceManager> manager_;
};

// A BMP file of `width` x `height` pixels of one colour, as the texture saver writes it.
inline std::vector<u8> bmp_image(u32 width, u32 height, std::array<u8, 4> rgba = {10, 20, 30, 255}) {
  std::vector<u8> pixels;
  for (u32 i = 0; i < width * height; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
  const std::optional<Texture> texture =
      Texture::from_bytes(TextureKind::rectangle(width, height), TexturePixelKind::RGBA8, std::move(pixels));
  static std::atomic<u32> count{0};
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("torvu-bmp-image-" + std::to_string(::getpid()) + "-" + std::to_string(count++) + ".bmp");
  EXPECT_TRUE(texture && texture->save_image(path));
  auto bytes = io::load_file(path);
  std::filesystem::remove(path);
  EXPECT_TRUE(bytes);
  return bytes ? std::move(*bytes) : std::vector<u8>{};
}

using LoggedLine = scene_testing::Logged;
using scene_testing::texts_at;

// Everything logged while `f` runs, without the final line feeds.
template <class F>
std::vector<LoggedLine> log_of(F&& f) {
  return scene_testing::logged_during(std::forward<F>(f));
}

inline std::vector<std::string> lines_at(const std::vector<LoggedLine>& logged, LogLevel level) {
  return texts_at(logged, level);
}

}  // namespace torvu::model_testing
