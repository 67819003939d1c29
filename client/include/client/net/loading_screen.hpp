#pragma once

// The loading screen's backdrop, as far as it needs no game state: which image files beside a
// map are looked for, which map a hosted path stands for, an image file's size from its header,
// and how the image is scaled to cover the window.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/scalars.hpp"

namespace varlen::client {

using game::f32;
using game::i32;
using game::u32;

// The images looked for beside `map`, in order: the stem with ".jpg", ".png", ".jpeg", then, for a
// stem ending in "_baked", the same three without that suffix. In "." for a path without a
// directory.
std::vector<std::filesystem::path> loading_image_candidates(const std::filesystem::path& map);

// The map a `--host-map` path stands for: the path itself when something exists there, else
// "map_baked.glb" or "map.glb" beside it (the first that exists; "map_baked.glb" when neither
// does); none for a missing path without a directory.
std::optional<std::filesystem::path> resolve_host_map_for_loading(const std::filesystem::path& host_map);

// Width and height from a PNG or JPEG header, the format by the extension (".png"; ".jpg",
// ".jpeg"); the reason when the file cannot be opened or its header read.
std::expected<std::pair<u32, u32>, std::string> read_image_size(const std::filesystem::path& path);

// The rectangle that covers a window with an image of the same aspect: the image's size in
// pixels and its top-left corner (zero or negative). None when a side of either is zero.
struct CoverFit {
  f32 width = 0.0f;
  f32 height = 0.0f;
  f32 x = 0.0f;
  f32 y = 0.0f;
};
std::optional<CoverFit> cover_fit(u32 image_width, u32 image_height, f32 screen_width, f32 screen_height);

// A float shown as a whole number of pixels: unsigned saturating (negative to 0), signed
// saturating.
u32 saturate_u32(f32 value);
i32 saturate_i32(f32 value);

}  // namespace varlen::client
