/*
 * Reads a shader file through the resource IO, decodes its bytes as text and parses them, all in
 * one coroutine; a failed read or parse comes back as a LoadError value.
 */
#include "torvu-material/shader_loader.hpp"

#include "torvu-core/utf8.hpp"

namespace torvu {

namespace shader_loader_cpp {

// Both arguments are taken by value, so the coroutine's frame owns them while the read is
// suspended.
Task<ResourceLoader::LoadResult> load_shader(std::filesystem::path path, SharedResourceIo io) {
  auto bytes = co_await io->load_file(path);
  if (!bytes) co_return std::unexpected(LoadError::from(ShaderError::io(bytes.error())));
  const std::string text =
      utf8::to_lossy(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  auto shader = Shader::from_str(text);
  if (!shader) co_return std::unexpected(LoadError::from(std::move(shader.error())));
  co_return std::make_unique<Shader>(std::move(*shader));
}

}  // namespace shader_loader_cpp

Task<ResourceLoader::LoadResult> ShaderLoader::load(std::filesystem::path path, SharedResourceIo io) const {
  return shader_loader_cpp::load_shader(std::move(path), std::move(io));
}

}  // namespace torvu
