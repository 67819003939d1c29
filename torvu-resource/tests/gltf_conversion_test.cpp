/*
 * Checks which extensions the glTF conversion accepts, and that converting is a byte-for-byte copy
 * which starts only when its task is driven and passes on the copy's error.
 */
#include "torvu-resource/gltf_conversion.hpp"

#include <gtest/gtest.h>

#include "resource_test_support.hpp"
#include "torvu-resource/fs_resource_io.hpp"

namespace torvu {
namespace gltf_conversion_test {

TEST(GltfConversion, SupportedExtensions) {
  struct Case {
    std::string_view extension;
    bool supported;
  };
  // The whole extension has to match, in upper or lower case and without the dot, so a prefix such
  // as "gl" or a longer word such as "gltfx" is refused.
  const Case cases[] = {
      {"gltf", true}, {"glb", true},  {"GLTF", true},   {"gLb", true},   {".gltf", false},
      {"", false},    {"gl", false},  {"gltfx", false}, {"glbb", false}, {"kzs", false},
  };
  for (const auto& c : cases) EXPECT_EQ(gltf_supports_extension(c.extension), c.supported) << c.extension;
  EXPECT_FALSE(gltf_is_native_extension("gltf"));
  EXPECT_FALSE(gltf_is_native_extension("glb"));
}

class GltfConvert : public resource_testing::ScratchDirTest {
 protected:
  SharedResourceIo io_ = std::make_shared<FsResourceIo>();
};

TEST_F(GltfConvert, CopiesTheFileByteForByte) {
  // The length of 24 is spelled out because the data contains zero bytes, at which a plain literal
  // would be cut off.
  const std::string model("glTF\x02\x00\x00\x00\xFF binary \x00 chunk", 24);
  const char* sources[] = {"scene.glb", "scene.GLTF", "scene.Glb"};
  for (const char* source : sources) {
    write(source, model);
    // At 33 characters the old destination is longer than the 24-byte model, so any part left over
    // from it would break the comparison below. Writing it again in each round also resets the
    // result of the round before.
    write("out/scene.glb", "an older, longer destination file");
    auto task = convert_gltf(source, "out/scene.glb", io_);
    EXPECT_EQ(read("out/scene.glb"), "an older, longer destination file") << "nothing happens before it is driven";
    EXPECT_TRUE(block_on(std::move(task)).has_value()) << source;
    EXPECT_EQ(read("out/scene.glb"), model) << source;
  }
}

TEST_F(GltfConvert, MissingSourceYieldsTheCopyError) {
  const auto result = block_on(convert_gltf("missing.gltf", "copy.gltf", io_));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind(), io::FileError::Kind::Io);
  // A failed conversion must not leave an empty destination behind.
  EXPECT_FALSE(std::filesystem::exists("copy.gltf"));
}

}  // namespace gltf_conversion_test
}  // namespace torvu
