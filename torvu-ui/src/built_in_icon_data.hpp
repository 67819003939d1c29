#pragma once

// The PNG files of the built-in icons, drawn at build time (see torvu-ui/CMakeLists.txt).
#include <cstddef>
#include <span>

#include "torvu-core/types.hpp"

namespace torvu::built_in_icon_data {

extern const unsigned char* const kPngs[8];
extern const std::size_t kPngSizes[8];

inline std::span<const u8> png(usize index) { return {kPngs[index], kPngSizes[index]}; }

}  // namespace torvu::built_in_icon_data
