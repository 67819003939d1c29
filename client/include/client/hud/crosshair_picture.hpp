#pragma once

// The crosshair picture: the live values a look is drawn with, the side of its square, the
// software drawing into RGBA8 pixels and the texture made of them. Every look is first bounded to
// the editor's ranges, and the square never exceeds the screen (nor 4096 pixels), so neither a
// hand-edited settings file nor a server's spread tunables can ask for a picture of any size.
#include <optional>
#include <span>
#include <vector>

#include "client/config/crosshair_config.hpp"
#include "client/hud/crosshair.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Texture;
}

namespace varlen::client::crosshair {

inline constexpr u32 kMinSide = 8;
inline constexpr u32 kMaxSide = 4096;

// The movement spread ring as drawn: its radius in pixels and its alpha.
struct SpreadRing {
  f32 radius = 0.0f;
  u8 alpha = 0;
  friend bool operator==(const SpreadRing&, const SpreadRing&) = default;
};

// What a look is drawn with at one moment.
struct LiveValues {
  f32 pulse = 0.0f;  // 0..1 expansion by `dynamic`
  std::optional<SpreadRing> ring;
  f32 centre_alpha = 1.0f;
  friend bool operator==(const LiveValues&, const LiveValues&) = default;
};

LiveValues live_values(const CrosshairConfig& config, const CrosshairRuntime& runtime);

// The largest side for a screen of `width` x `height`: the even number at or above the larger
// side, within [8, 4096].
u32 side_cap(f32 width, f32 height);

// The side of the square that holds the look (after bounding it) with `ring` and `pulse`: twice
// the half-extent of the parts that are on plus the outline and a margin, at least 8 and at most
// `cap` (even). A part whose extent is not finite counts as 0.
u32 image_side(const CrosshairConfig& config, const std::optional<SpreadRing>& ring, f32 pulse, u32 cap);

struct Picture {
  std::vector<u8> pixels;  // side × side × 4, top row first
  u32 side = 0;
};

// Draws the look centred in a square: of `side` when given (at most 4096), else of `image_side`
// under `cap`. Whatever lies outside the square is clipped.
Picture rasterize(const CrosshairConfig& config, const std::optional<SpreadRing>& ring, std::optional<u32> side,
                  f32 pulse, f32 centre_alpha, u32 cap = kMaxSide);
// The same into `out` (side × side × 4 bytes).
void rasterize_into(std::span<u8> out, u32 side, const CrosshairConfig& config,
                    const std::optional<SpreadRing>& ring, f32 pulse, f32 centre_alpha);

// A side × side RGBA8 texture of the pixels, embedded and always loaded.
torvu::Resource<torvu::Texture> make_texture(std::vector<u8> pixels, u32 side);

}  // namespace varlen::client::crosshair
