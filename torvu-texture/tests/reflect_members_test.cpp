/*
 * Checks reflection over an optional texture handle that comes from a real resource manager. The
 * fixture saves a one-pixel image in a private folder and makes that folder the working directory,
 * so saving and requesting use the same relative path. The test then follows the handle's
 * reference count through a reflected copy, the release of that copy and the replacement of the
 * inner handle, so the expected counts depend on which handles are alive at each point.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "torvu-core/reflect/optional.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-test/reflect_conformance.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-texture/texture_loader.hpp"

namespace torvu::texture_reflect_members_test {
namespace {
using namespace reflect_conformance;

// A texture loaded by the resource manager from an image in a folder of its own.
class OptionalTextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    // The process id keeps test processes that run side by side out of each other's folder.
    root_ = std::filesystem::temp_directory_path() / ("torvu-texture-reflect-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "data");
    std::filesystem::current_path(root_);
    const Texture pixel =
        *Texture::from_bytes(TextureKind::rectangle(1, 1), TexturePixelKind::RGBA8, {1, 2, 3, 4});
    ASSERT_TRUE(pixel.save_image("data/pixel.bmp"));
  }
  void TearDown() override {
    // The working directory moves back first, so the process is not standing in the folder it
    // deletes.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(root_);
  }

  // Blocks until the request ends. A failed load records a test failure and returns a default
  // handle, so the caller still checks `is_ok()`.
  Resource<Texture> load(ResourceManager& manager) {
    manager.add_loader<TextureLoader>(TextureImportOptions{});
    manager.update_or_load_registry();
    auto texture = block_on(manager.request<Texture>("data/pixel.bmp").wait());
    EXPECT_TRUE(texture) << texture.error().to_string();
    return texture ? *texture : Resource<Texture>();
  }

  std::filesystem::path previous_;
  std::filesystem::path root_;
};

TEST_F(OptionalTextureTest, ConformsAndCopiesShareTheLoadedTexture) {
  check_member<std::optional<Resource<Texture>>>(Family::Optional);

  ResourceManager manager(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
  std::optional<Resource<Texture>> value = load(manager);
  ASSERT_TRUE(value->is_ok());
  // The loading task lets go of its handle just after it reports the texture: the count is read
  // once only the value and the manager's index hold it.
  for (int i = 0; i < 2000 && value->untyped.use_count() > 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const usize before = value->untyped.use_count();
  std::optional<ReflectBox> copy = ReflectRef::of(value).try_clone_box();
  ASSERT_TRUE(copy);
  const auto& copied = held<std::optional<Resource<Texture>>>(*copy);
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->untyped.identity(), value->untyped.identity());
  EXPECT_EQ(value->untyped.use_count(), before + 1);
  EXPECT_EQ(copied->data_ref()->bytes, (std::vector<u8>{1, 2, 3, 4}));
  // This also ends the life of what `copied` refers to.
  copy.reset();
  EXPECT_EQ(value->untyped.use_count(), before);

  // Only a texture handle replaces the inner handle; the refusal names the handle's type.
  expect_wrong_value_type(ReflectMut::of(value), "Some@0", make_reflect_box(value->untyped),
                          type_name_v<Resource<Texture>>);
  const Resource<Texture> other = Resource<Texture>::new_embedded(Texture());
  ReflectMut::of(value).set_field("Some@0", make_reflect_box(other), [&](SetFieldResult result) {
    ASSERT_TRUE(result);
    const auto& previous = held<Resource<Texture>>(*result);
    EXPECT_EQ(previous.data_ref()->bytes, (std::vector<u8>{1, 2, 3, 4}));
  });
  EXPECT_EQ(*value, other);
  // The embedded texture was not loaded by the manager, so its two holders are `other` and the
  // optional.
  EXPECT_EQ(value->untyped.use_count(), 2u);
}

}  // namespace
}  // namespace torvu::texture_reflect_members_test
