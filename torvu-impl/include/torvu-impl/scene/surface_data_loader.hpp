#pragma once

// Loads `.surface` files: surface geometry in the object-tree format under "SurfaceData".
#include <array>

#include "torvu-resource/loader.hpp"

namespace torvu {

class SurfaceDataLoader final : public ResourceLoader {
 public:
  static constexpr std::array<std::string_view, 1> kExtensions{"surface"};

  std::span<const std::string_view> extensions() const override { return kExtensions; }
  // "surface" in any letter case.
  bool is_native_extension(std::string_view extension) const override;
  Uuid data_type_uuid() const override;
  // File and object-tree errors end the load; a read surface is checked like one built in code.
  Task<LoadResult> load(std::filesystem::path path, SharedResourceIo io) const override;
};

}  // namespace torvu
