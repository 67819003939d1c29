#pragma once

// The crosshair picture: the live values a look is drawn with, the side of its square, the
// software drawing into RGBA8 pixels and the texture made of them. Every element's coverage of
// each pixel is computed exactly, so the picture is shown one texel per pixel with nearest
// filtering. Every look is first bounded to the editor's ranges, the spread ring to half the
// screen's diagonal, and the square never exceeds the screen (nor 4096 pixels), so neither a
// hand-edited settings file, a pasted share code nor a server's spread tunables can ask for a
// picture of any size.
#include <limits>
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

// Expand, spread ring and centre alpha of the bounded look; the ring's radius is held to
// `max_ring_radius`.
LiveValues live_values(const CrosshairConfig& config, const CrosshairRuntime& runtime,
                       f32 max_ring_radius = std::numeric_limits<f32>::infinity());

// Half the diagonal of a `width` x `height` screen: the largest spread ring worth drawing.
f32 ring_radius_cap(f32 width, f32 height);

// The largest side for a screen of `width` x `height`: the even number at or above the larger
// side, within [8, 4096].
u32 side_cap(f32 width, f32 height);

// The side of the square that holds the look (after bounding it) with `ring` and `pulse`:
// 2 × max(⌈outline + extent + 2⌉, 4), the extent at least 2, at most `cap` (even). A part whose
// extent is not finite counts as nothing.
u32 image_side(const CrosshairConfig& config, const std::optional<SpreadRing>& ring, f32 pulse, u32 cap);

struct Picture {
  std::vector<u8> pixels;  // side × side × 4, top row first
  u32 side = 0;
};

// Draws the look centred on ⌊side / 2⌋ of a square: of `side` when given (at most 4096), else of
// `image_side` under `cap`. Whatever lies outside the square is cut off. Colour channels are
// multiplied by the crosshair's coverage and opacity (not divided by the final alpha) and every
// byte is truncated.
Picture rasterize(const CrosshairConfig& config, const std::optional<SpreadRing>& ring, std::optional<u32> side,
                  f32 pulse, f32 centre_alpha, u32 cap = kMaxSide);
// The same into `out` (side × side × 4 bytes).
void rasterize_into(std::span<u8> out, u32 side, const CrosshairConfig& config,
                    const std::optional<SpreadRing>& ring, f32 pulse, f32 centre_alpha);

// A side × side RGBA8 texture of the pixels with nearest filtering, embedded and always loaded.
torvu::Resource<torvu::Texture> make_texture(std::vector<u8> pixels, u32 side);

}  // namespace varlen::client::crosshair
