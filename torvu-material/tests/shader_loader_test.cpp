/*
 * Runs `ShaderLoader` against real files in a temporary directory, blocking on its asynchronous
 * `load`, and checks the loaded shader, the two kinds of error and the extension and type queries.
 */
#include "torvu-material/shader_loader.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "torvu-resource/fs_resource_io.hpp"

namespace torvu::shader_loader_test {
namespace {

TEST(ShaderLoader, ReplacesInvalidUtf8AndReportsFileAndParseErrors) {
  // The process id keeps test processes running at the same time out of each other's directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("torvu-shader-loader-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto write = [&](const char* name, std::string_view text) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a load opens it.
    std::ofstream(dir / name, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  };
  // The invalid byte sits in a comment: the loader reads it as U+FFFD, the byte reader refuses it.
  const std::string text = "(name: \"x\", passes: [], resources: [] /* \xff */)";
  write("comment.shader", text);
  write("broken.shader", "(name: \"x\"");

  const ShaderLoader loader;
  const SharedResourceIo io = std::make_shared<FsResourceIo>();
  auto loaded = block_on(loader.load(dir / "comment.shader", io));
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  // The cast is unchecked and relies on this loader producing a `Shader`.
  EXPECT_EQ(static_cast<const Shader&>(**loaded).definition.name, "x");
  EXPECT_FALSE(Shader::from_string_bytes(std::span(reinterpret_cast<const u8*>(text.data()), text.size())));

  auto broken = block_on(loader.load(dir / "broken.shader", io));
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().to_string().starts_with("A parsing error has occurred ")) << broken.error().to_string();
  auto missing = block_on(loader.load(dir / "missing.shader", io));
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().to_string().starts_with("A file load error has occurred ")) << missing.error().to_string();

  // Extensions match without regard to case, but as a whole: "shaders" is refused.
  for (const char* extension : {"shader", "SHADER", "Shader"}) EXPECT_TRUE(loader.supports_extension(extension));
  EXPECT_FALSE(loader.supports_extension("shaders"));
  EXPECT_FALSE(loader.is_native_extension("shader"));
  EXPECT_EQ(loader.data_type_uuid(), Shader::kTypeUuid);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace torvu::shader_loader_test
