#include "client/hud/crosshair_picture.hpp"

#include <algorithm>
#include <cmath>

#include "torvu-core/panic.hpp"
#include "torvu-texture/texture.hpp"

namespace varlen::client::crosshair {

namespace crosshair_picture_cpp {

constexpr f32 kHalfSqrt2 = 0.70710677f;

// 0..1, with NaN as 0.
f32 unit(f32 v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; }
f32 finite_or_zero(f32 v) { return std::isfinite(v) ? v : 0.0f; }

// Signed distance from (x, y) to the box centred at (cx, cy) with half sizes (hx, hy).
f32 box_distance(f32 x, f32 y, f32 cx, f32 cy, f32 hx, f32 hy) {
  const f32 qx = std::abs(x - cx) - hx;
  const f32 qy = std::abs(y - cy) - hy;
  const f32 ox = std::max(qx, 0.0f);
  const f32 oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f);
}

// The parts of a look with everything the per-pixel distances need, worked out once.
struct Shape {
  bool plus = false, x = false, dot = false, ring = false, hide_top = false;
  f32 gap = 0.0f, length = 0.0f, half_thickness = 0.0f;
  f32 dot_half = 0.0f;
  f32 ring_radius = 0.0f, ring_half = 0.0f;
  f32 outline = 0.0f;
  std::optional<SpreadRing> spread;
  f32 spread_half = 0.0f;
};

Shape shape_of(const CrosshairConfig& b, const std::optional<SpreadRing>& ring, f32 pulse) {
  Shape s;
  s.gap = b.expand_max * finite_or_zero(pulse) + b.gap;
  s.length = b.arm_length;
  s.half_thickness = 0.5f * std::max(b.arm_thickness, 0.5f);
  s.plus = b.plus && b.arm_length > 0.0f && std::isfinite(s.gap);
  s.x = b.x && b.arm_length > 0.0f && std::isfinite(s.gap);
  s.hide_top = b.hide_top_arm;
  s.dot = b.dot;
  s.dot_half = std::max(b.dot_size, 1.0f) * 0.5f;
  s.ring = b.ring && b.ring_radius > 0.0f;
  s.ring_radius = b.ring_radius;
  s.ring_half = std::max(b.ring_thickness, 0.5f) * 0.5f;
  s.outline = b.outline ? std::max(b.outline_thickness, 0.5f) : 0.0f;
  if (ring && std::isfinite(ring->radius) && ring->alpha != 0) s.spread = ring;
  s.spread_half = std::max(b.spread_ring_thickness, 0.5f) * 0.5f;
  return s;
}

// The four arms along the axes from `gap` to `gap + length`, the top one (toward −y) optional.
f32 arms_distance(const Shape& s, f32 x, f32 y, bool top) {
  const f32 mid = s.gap + 0.5f * s.length;
  const f32 half = 0.5f * s.length;
  f32 d = std::min(box_distance(x, y, mid, 0.0f, half, s.half_thickness),
                   box_distance(x, y, -mid, 0.0f, half, s.half_thickness));
  d = std::min(d, box_distance(x, y, 0.0f, mid, s.half_thickness, half));
  if (top) d = std::min(d, box_distance(x, y, 0.0f, -mid, s.half_thickness, half));
  return d;
}

// Distance to the nearest filled part (not the spread ring); large when nothing is on.
f32 fill_distance(const Shape& s, f32 x, f32 y) {
  f32 d = 1e30f;
  if (s.plus) d = std::min(d, arms_distance(s, x, y, !s.hide_top));
  if (s.x) d = std::min(d, arms_distance(s, (x + y) * kHalfSqrt2, (y - x) * kHalfSqrt2, true));
  if (s.dot) d = std::min(d, box_distance(x, y, 0.0f, 0.0f, s.dot_half, s.dot_half));
  if (s.ring) d = std::min(d, std::abs(std::sqrt(x * x + y * y) - s.ring_radius) - s.ring_half);
  return d;
}

f32 coverage(f32 distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

// `src` (straight alpha) over the straight-alpha pixel `dst`.
void blend_over(f32 dst[4], const f32 rgb[3], f32 alpha) {
  if (alpha <= 0.0f) return;
  const f32 out_a = alpha + dst[3] * (1.0f - alpha);
  for (int i = 0; i < 3; ++i) dst[i] = (rgb[i] * alpha + dst[i] * dst[3] * (1.0f - alpha)) / out_a;
  dst[3] = out_a;
}

u8 to_byte(f32 v) { return static_cast<u8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace crosshair_picture_cpp

LiveValues live_values(const CrosshairConfig& raw, const CrosshairRuntime& runtime) {
  using namespace crosshair_picture_cpp;
  const CrosshairConfig config = bounded_to_editor_ranges(raw);
  LiveValues v;
  switch (config.dynamic) {
    case DynamicMode::Static:
      v.pulse = 0.0f;
      break;
    case DynamicMode::ExpandOnFire:
      v.pulse = runtime.fire_pulse;
      break;
    case DynamicMode::ExpandOnMove:
      v.pulse = runtime.move_pulse;
      break;
    case DynamicMode::ExpandAll:
      v.pulse = std::max(runtime.fire_pulse, runtime.move_pulse);
      break;
  }
  v.pulse = finite_or_zero(v.pulse);
  const f32 move_t = finite_or_zero(runtime.move_t);
  if (config.spread_ring && runtime.spread_ring_radius_px >= 0.5f) {
    const f32 f = unit(config.spread_ring_fade_in);
    const f32 w = unit((1.0f - f) + f * move_t);
    const f32 alpha = std::clamp(static_cast<f32>(config.spread_ring_color[3]) * w, 0.0f, 255.0f);
    if (const auto a = static_cast<u8>(std::lround(alpha)); a != 0)
      v.ring = SpreadRing{runtime.spread_ring_radius_px, a};
  }
  const f32 c = unit(config.center_fade_on_move);
  v.centre_alpha = c > 0.0f ? unit(1.0f - c * move_t) : 1.0f;
  return v;
}

u32 side_cap(f32 width, f32 height) {
  const f32 larger = std::max(width, height);
  if (!(larger > 0.0f)) return kMinSide;
  if (larger >= static_cast<f32>(kMaxSide)) return kMaxSide;
  const auto side = static_cast<u32>(std::ceil(larger));
  return std::clamp(side + (side & 1u), kMinSide, kMaxSide);
}

u32 image_side(const CrosshairConfig& raw, const std::optional<SpreadRing>& ring, f32 pulse, u32 cap) {
  using namespace crosshair_picture_cpp;
  const CrosshairConfig b = bounded_to_editor_ranges(raw);
  const f32 g = b.expand_max * finite_or_zero(pulse) + b.gap;
  const f32 t = std::max(b.arm_thickness, 0.5f);
  const f32 o = b.outline ? std::max(b.outline_thickness, 0.5f) : 0.0f;
  f32 h = 2.0f;
  const auto take = [&h](f32 extent) {
    if (std::isfinite(extent)) h = std::max(h, extent);
  };
  if (b.plus && b.arm_length > 0.0f) {
    take(b.arm_length + g);
    take(0.5f * t);
  }
  if (b.x && b.arm_length > 0.0f) take(0.5f * t + (g + b.arm_length) * kHalfSqrt2);
  if (b.dot) take(std::max(b.dot_size, 1.0f) * 0.5f);
  if (b.ring && b.ring_radius > 0.0f) take(b.ring_radius + std::max(b.ring_thickness, 0.5f) * 0.5f);
  if (ring) take(ring->radius + std::max(b.spread_ring_thickness, 0.5f) * 0.5f);
  const u32 half_cap = std::clamp(cap, kMinSide, kMaxSide) / 2;
  const f32 half = std::ceil(h + o + 2.0f);
  const u32 h_px = half >= static_cast<f32>(half_cap) ? half_cap : static_cast<u32>(half);
  return 2 * std::max<u32>(4, h_px);
}

void rasterize_into(std::span<u8> out, u32 side, const CrosshairConfig& raw, const std::optional<SpreadRing>& ring,
                    f32 pulse, f32 centre_alpha) {
  using namespace crosshair_picture_cpp;
  if (out.size() != usize{side} * side * 4) torvu::panic("crosshair pixels hold side × side × 4 bytes");
  std::fill(out.begin(), out.end(), u8{0});
  const CrosshairConfig b = bounded_to_editor_ranges(raw);
  Shape s = shape_of(b, ring, pulse);
  const f32 centre = 0.5f * static_cast<f32>(side);
  // A ring wider than the square touches none of its pixels: nothing to visit for it.
  if (s.spread && s.spread->radius - s.spread_half - 1.0f > centre * 1.4142136f) s.spread.reset();
  const f32 fade = unit(centre_alpha);
  const f32 fill_rgb[3] = {b.color[0] / 255.0f, b.color[1] / 255.0f, b.color[2] / 255.0f};
  const f32 black[3] = {0.0f, 0.0f, 0.0f};
  const f32 fill_alpha = b.color[3] / 255.0f * fade;
  const f32 ring_rgb[3] = {b.spread_ring_color[0] / 255.0f, b.spread_ring_color[1] / 255.0f,
                           b.spread_ring_color[2] / 255.0f};
  const f32 ring_alpha = s.spread ? s.spread->alpha / 255.0f : 0.0f;

  // Only the square the parts reach is visited; the rest stays clear.
  const u32 reach = image_side(b, s.spread, pulse, kMaxSide) / 2;
  const u32 half = side / 2;
  const u32 lo = half > reach ? half - reach : 0;
  const u32 hi = std::min(side, half + reach);
  for (u32 py = lo; py < hi; ++py) {
    const f32 y = static_cast<f32>(py) + 0.5f - centre;
    for (u32 px = lo; px < hi; ++px) {
      const f32 x = static_cast<f32>(px) + 0.5f - centre;
      f32 pixel[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      if (s.spread) {
        const f32 d = std::abs(std::sqrt(x * x + y * y) - s.spread->radius) - s.spread_half;
        blend_over(pixel, ring_rgb, ring_alpha * coverage(d));
      }
      const f32 d = fill_distance(s, x, y);
      if (s.outline > 0.0f) blend_over(pixel, black, fill_alpha * coverage(d - s.outline));
      blend_over(pixel, fill_rgb, fill_alpha * coverage(d));
      if (pixel[3] <= 0.0f) continue;
      u8* p = &out[(usize{py} * side + px) * 4];
      for (int i = 0; i < 4; ++i) p[i] = to_byte(pixel[i]);
    }
  }
}

Picture rasterize(const CrosshairConfig& config, const std::optional<SpreadRing>& ring, std::optional<u32> side,
                  f32 pulse, f32 centre_alpha, u32 cap) {
  Picture picture;
  picture.side = side ? std::min(*side, kMaxSide) : image_side(config, ring, pulse, cap);
  picture.pixels.resize(usize{picture.side} * picture.side * 4);
  rasterize_into(picture.pixels, picture.side, config, ring, pulse, centre_alpha);
  return picture;
}

torvu::Resource<torvu::Texture> make_texture(std::vector<u8> pixels, u32 side) {
  auto texture = torvu::Texture::from_bytes(torvu::TextureKind::rectangle(side, side), torvu::TexturePixelKind::RGBA8,
                                            std::move(pixels));
  if (!texture) torvu::panic("crosshair pixels hold side × side × 4 bytes");
  texture->set_minification_filter(torvu::TextureMinificationFilter::Linear);
  texture->set_magnification_filter(torvu::TextureMagnificationFilter::Linear);
  texture->set_s_wrap_mode(torvu::TextureWrapMode::ClampToEdge);
  texture->set_t_wrap_mode(torvu::TextureWrapMode::ClampToEdge);
  return torvu::Resource<torvu::Texture>::new_embedded(std::move(*texture));
}

}  // namespace varlen::client::crosshair
