#include "torvu-resource/gltf_conversion.hpp"

namespace torvu {

bool gltf_supports_extension(std::string_view extension) {
  for (const std::string_view known : kGltfExtensions) {
    if (cmp_strings_case_insensitive(extension, known)) return true;
  }
  return false;
}

Task<std::expected<void, io::FileError>> convert_gltf(std::filesystem::path source, std::filesystem::path destination,
                                                      SharedResourceIo io) {
  // The general rule converts native object-tree files from text to binary; the glTF loader
  // has no native extension, so every file it is asked to convert is copied.
  auto copied = co_await io->copy_file(std::move(source), std::move(destination));
  io.reset();
  co_return copied;
}

}  // namespace torvu
