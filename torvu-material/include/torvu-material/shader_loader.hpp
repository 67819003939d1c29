#pragma once

// The loader of ".shader" files. Invalid UTF-8 in a file is replaced by U+FFFD rather than
// refused, so it only fails where the notation does not accept the replacement character.
#include <array>
#include <string_view>

#include "torvu-material/shader.hpp"
#include "torvu-resource/loader.hpp"

namespace torvu {

class ShaderLoader final : public ResourceLoader {
 public:
  static constexpr std::array<std::string_view, 1> kExtensions{"shader"};

  std::span<const std::string_view> extensions() const override { return kExtensions; }
  Uuid data_type_uuid() const override { return Shader::kTypeUuid; }
  // Fails with the `ShaderError` (Io or ParseError) as the load error.
  Task<LoadResult> load(std::filesystem::path path, SharedResourceIo io) const override;
};

}  // namespace torvu
