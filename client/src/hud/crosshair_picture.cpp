#include "client/hud/crosshair_picture.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "client/hud/hud_values.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-texture/texture.hpp"

namespace varlen::client::crosshair {

namespace crosshair_picture_cpp {

constexpr f32 kHalfSqrt2 = 0.70710677f;

// 0..1, with NaN as 0.
f32 unit(f32 v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; }
f32 finite_or_zero(f32 v) { return std::isfinite(v) ? v : 0.0f; }

// The part of [a, b] inside the unit cell [i, i + 1].
f32 overlap(f32 a, f32 b, f32 i) { return std::max(0.0f, std::min(b, i + 1.0f) - std::max(a, i)); }

// Coverage of the band of half-width `h` around the circle of radius `radius` at distance `r`.
f32 ring_coverage(f32 r, f32 radius, f32 h) {
  return std::clamp(0.5f - std::max(r - (radius + h), (radius - h) - r), 0.0f, 1.0f);
}

// The drawn values of a look at one pulse, worked out once per picture.
struct Shape {
  f32 g = 0.0f;  // the gap in use
  f32 t = 0.5f;  // arm thickness
  f32 L = 0.0f;  // arm length
  f32 o = 0.0f;  // outline radius, 0 without outline
  bool plus = false, x = false, dot = false, ring = false, hide_top = false;
  f32 dot_side = 1.0f;
  f32 ring_radius = 0.0f, ring_half = 0.25f;
  f32 spread_half = 0.25f;
};

Shape shape_of(const CrosshairConfig& b, f32 expand) {
  Shape s;
  s.g = finite_or_zero(expand) * b.expand_max + b.gap;
  s.t = std::max(b.arm_thickness, 0.5f);
  s.L = b.arm_length;
  s.o = b.outline ? std::max(b.outline_thickness, 0.5f) : 0.0f;
  s.plus = b.plus && s.L > 0.0f;
  s.x = b.x && s.L > 0.0f;
  s.dot = b.dot;
  s.ring = b.ring && b.ring_radius > 0.0f;
  s.hide_top = b.hide_top_arm;
  s.dot_side = std::max(b.dot_size, 1.0f);
  s.ring_radius = b.ring_radius;
  s.ring_half = std::max(b.ring_thickness, 0.5f) / 2.0f;
  s.spread_half = std::max(b.spread_ring_thickness, 0.5f) / 2.0f;
  return s;
}

// The half-extent of everything drawn around the centre (before the outline and the margin).
f32 extent_of(const Shape& s, const std::optional<SpreadRing>& spread) {
  f32 e = 2.0f;
  const auto take = [&e](f32 v) {
    if (std::isfinite(v)) e = std::max(e, v);
  };
  if (s.plus) take(std::max(s.t / 2.0f, std::max(s.L + s.g, 2.0f)));
  if (s.x) take(s.t / 2.0f + (s.L + s.g) * kHalfSqrt2);
  if (s.dot) take(s.dot_side / 2.0f);
  if (s.ring) take(s.ring_radius + s.ring_half);
  if (spread) take(spread->radius + s.spread_half);
  return e;
}

// A spread ring that is drawn: of at least half a pixel, not fully transparent, finite.
std::optional<SpreadRing> drawn(const std::optional<SpreadRing>& ring) {
  if (ring && ring->radius >= 0.5f && std::isfinite(ring->radius) && ring->alpha != 0) return ring;
  return std::nullopt;
}

// Shape coverage of pixel (i, j) for a centre at (c, c).
f32 shape_coverage(const Shape& s, f32 c, f32 i, f32 j) {
  f32 cov = 0.0f;
  const f32 px = i + 0.5f, py = j + 0.5f;
  if (s.plus) {
    const f32 half = s.t / 2.0f;
    const f32 across_rows = overlap(c - half, c + half, j);
    const f32 across_cols = overlap(c - half, c + half, i);
    if (across_rows > 0.0f) {
      cov = std::max(cov, overlap(c - s.g - s.L, c - s.g, i) * across_rows);
      cov = std::max(cov, overlap(c + s.g, c + s.g + s.L, i) * across_rows);
    }
    if (across_cols > 0.0f) {
      cov = std::max(cov, across_cols * overlap(c + s.g, c + s.g + s.L, j));
      if (!s.hide_top) cov = std::max(cov, across_cols * overlap(c - s.g - s.L, c - s.g, j));
    }
  }
  if (s.x) {
    static constexpr f32 kDirs[4][2] = {
        {kHalfSqrt2, kHalfSqrt2}, {-kHalfSqrt2, kHalfSqrt2}, {-kHalfSqrt2, -kHalfSqrt2}, {kHalfSqrt2, -kHalfSqrt2}};
    for (const auto& d : kDirs) {
      const f32 ax = c + s.g * d[0], ay = c + s.g * d[1];
      const f32 bx = c + (s.g + s.L) * d[0], by = c + (s.g + s.L) * d[1];
      const f32 vx = bx - ax, vy = by - ay;
      const f32 len2 = std::max(vx * vx + vy * vy, 1e-6f);
      const f32 u = std::clamp(((px - ax) * vx + (py - ay) * vy) / len2, 0.0f, 1.0f);
      const f32 dx = px - (ax + u * vx), dy = py - (ay + u * vy);
      cov = std::max(cov, std::clamp(s.t / 2.0f + 0.5f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f));
    }
  }
  if (s.dot) {
    const f32 half = s.dot_side / 2.0f;
    cov = std::max(cov, overlap(c - half, c + half, i) * overlap(c - half, c + half, j));
  }
  if (s.ring) {
    const f32 dx = px - c, dy = py - c;
    cov = std::max(cov, ring_coverage(std::sqrt(dx * dx + dy * dy), s.ring_radius, s.ring_half));
  }
  return cov;
}

// Scratch planes reused between pictures, so that a redraw allocates nothing once warm.
struct Scratch {
  std::vector<f32> shape, outline;
  std::vector<f32> weights;  // (2n + 1)² outline weights of the offsets
};
Scratch& scratch() {
  thread_local Scratch s;
  return s;
}

// A value 0..1 as a byte, truncated.
u8 channel(f32 v) { return hud_alpha(v); }

}  // namespace crosshair_picture_cpp

LiveValues live_values(const CrosshairConfig& raw, const CrosshairRuntime& runtime, f32 max_ring_radius) {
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
    const f32 k = unit(f * move_t + (1.0f - f));
    const f32 alpha = std::clamp(k * static_cast<f32>(config.spread_ring_color[3]), 0.0f, 255.0f);
    if (const auto a = static_cast<u8>(hud_trunc_in(std::round(alpha), 0, 255)); a != 0) {
      const f32 cap = max_ring_radius >= 0.5f ? max_ring_radius : 0.5f;
      v.ring = SpreadRing{std::min(runtime.spread_ring_radius_px, cap), a};
    }
  }
  const f32 c = unit(config.center_fade_on_move);
  v.centre_alpha = c > 0.0f ? unit(1.0f - move_t * c) : 1.0f;
  return v;
}

f32 ring_radius_cap(f32 width, f32 height) {
  using crosshair_picture_cpp::finite_or_zero;
  const f32 w = finite_or_zero(width), h = finite_or_zero(height);
  return 0.5f * std::sqrt(w * w + h * h);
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
  const Shape s = shape_of(bounded_to_editor_ranges(raw), pulse);
  const f32 half = std::ceil(s.o + extent_of(s, drawn(ring)) + 2.0f);
  const u32 half_cap = std::clamp(cap, kMinSide, kMaxSide) / 2;
  const u32 h = half >= static_cast<f32>(half_cap) ? half_cap : static_cast<u32>(half);
  return 2 * std::max<u32>(h, 4);
}

namespace crosshair_picture_cpp {

// The square of pixels [lo, hi)² around the centre that the look's filled parts reach.
struct Reach {
  i32 lo = 0;
  i32 hi = 0;
};

// Shape coverage, only inside the square the filled parts reach.
void cover_shape(Scratch& sc, const Shape& s, u32 side, Reach reach) {
  const auto c = static_cast<f32>(side / 2);
  for (i32 j = reach.lo; j < reach.hi; ++j)
    for (i32 i = reach.lo; i < reach.hi; ++i)
      sc.shape[usize(j) * side + usize(i)] = shape_coverage(s, c, static_cast<f32>(i), static_cast<f32>(j));
}

// The outline dilates the shape: every covered pixel lends its weighted coverage to the
// (2n + 1)² square around it, which is the maximum over the covered neighbours of each pixel.
void dilate_outline(Scratch& sc, const Shape& s, u32 side, Reach reach) {
  const i32 n = static_cast<i32>(std::ceil(s.o));
  const i32 w = 2 * n + 1;
  sc.weights.resize(usize(w) * usize(w));
  for (i32 dy = -n; dy <= n; ++dy)
    for (i32 dx = -n; dx <= n; ++dx)
      sc.weights[usize(dy + n) * usize(w) + usize(dx + n)] =
          std::clamp(s.o + 0.5f - std::sqrt(static_cast<f32>(dx * dx + dy * dy)), 0.0f, 1.0f);
  const i32 last = static_cast<i32>(side) - 1;
  for (i32 qy = reach.lo; qy < reach.hi; ++qy)
    for (i32 qx = reach.lo; qx < reach.hi; ++qx) {
      const f32 sq = sc.shape[usize(qy) * side + usize(qx)];
      if (sq <= 0.0f) continue;
      for (i32 py = std::max(qy - n, 0); py <= std::min(qy + n, last); ++py) {
        f32* row = &sc.outline[usize(py) * side];
        const f32* wrow = &sc.weights[usize(py - qy + n) * usize(w)];
        for (i32 px = std::max(qx - n, 0); px <= std::min(qx + n, last); ++px)
          row[px] = std::max(row[px], wrow[px - qx + n] * sq);
      }
    }
}

// The shape in the look's colour over its outline, premultiplied, before the spread ring.
// The planes are held by their first elements, which stay in registers while bytes are written.
struct ShapeColour {
  const f32* shape;
  const f32* outline;
  f32 opacity;  // the colour's alpha times the centre's
  f32 rgb[3];

  // Pixel `k`'s red, green, blue and alpha, 0..1.
  std::array<f32, 4> at(usize k) const {
    const f32 sv = shape[k];
    const f32 a = sv * opacity;
    return {rgb[0] * a, rgb[1] * a, rgb[2] * a, a + (1.0f - a) * std::clamp(outline[k] - sv, 0.0f, 1.0f)};
  }
};

// The spread ring lies over the rest; only the rows and columns of its band are visited.
void lay_spread_ring(std::span<u8> out, u32 side, const Shape& s, const CrosshairConfig& b, const SpreadRing& spread,
                     const ShapeColour under) {
  const auto c = static_cast<f32>(side / 2);
  const f32 opacity = static_cast<f32>(spread.alpha) / 255.0f;
  const f32 ring_rgb[3] = {b.spread_ring_color[0] / 255.0f, b.spread_ring_color[1] / 255.0f,
                           b.spread_ring_color[2] / 255.0f};
  const f32 outer = spread.radius + s.spread_half + 1.0f;
  const f32 inner = spread.radius - s.spread_half - 1.0f;
  for (u32 j = 0; j < side; ++j) {
    const f32 dy = static_cast<f32>(j) + 0.5f - c;
    if (std::abs(dy) > outer) continue;
    const f32 x_out = std::sqrt(std::max(outer * outer - dy * dy, 0.0f));
    const f32 x_in = inner > std::abs(dy) ? std::sqrt(inner * inner - dy * dy) : 0.0f;
    // Two runs of columns, left and right of the centre, whose centres lie in [x_in, x_out].
    const f32 runs[2][2] = {{c - x_out - 0.5f, c - x_in - 0.5f}, {c + x_in - 0.5f, c + x_out - 0.5f}};
    i32 done = -1;  // the runs can meet in the middle: no column twice
    for (const auto& run : runs) {
      const auto last = static_cast<f32>(side - 1);
      const i32 from = std::max(static_cast<i32>(std::floor(std::clamp(run[0], -1.0f, last + 1.0f))), done + 1);
      const i32 to = static_cast<i32>(std::ceil(std::clamp(run[1], -1.0f, last)));
      for (i32 i = std::max(from, 0); i <= to; ++i) {
        const f32 dx = static_cast<f32>(i) + 0.5f - c;
        const f32 q = ring_coverage(std::sqrt(dx * dx + dy * dy), spread.radius, s.spread_half) * opacity;
        done = i;
        if (!(q > 0.0f)) continue;
        const usize k = usize{j} * side + usize(i);
        u8* p = &out[k * 4];
        const std::array<f32, 4> prev = under.at(k);
        for (int ch = 0; ch < 3; ++ch) p[ch] = channel(ring_rgb[ch] * q + (1.0f - q) * prev[ch]);
        p[3] = channel(q + (1.0f - q) * prev[3]);
      }
    }
  }
}

}  // namespace crosshair_picture_cpp

void rasterize_into(std::span<u8> out, u32 side, const CrosshairConfig& raw, const std::optional<SpreadRing>& ring,
                    f32 pulse, f32 centre_alpha) {
  using namespace crosshair_picture_cpp;
  if (out.size() != usize{side} * side * 4) torvu::panic("crosshair pixels hold side × side × 4 bytes");
  const CrosshairConfig b = bounded_to_editor_ranges(raw);
  const Shape s = shape_of(b, pulse);
  const usize n_px = usize{side} * side;
  const auto ci = static_cast<i32>(side / 2);

  Scratch& sc = scratch();
  sc.shape.assign(n_px, 0.0f);
  sc.outline.assign(n_px, 0.0f);
  const i32 extent = static_cast<i32>(std::ceil(extent_of(s, std::nullopt))) + 1;
  const Reach reach{std::max(ci - extent, 0), std::min(ci + extent, static_cast<i32>(side))};
  cover_shape(sc, s, side, reach);
  if (s.o > 0.0f) dilate_outline(sc, s, side, reach);

  const ShapeColour colour{sc.shape.data(), sc.outline.data(),
                           unit(centre_alpha) * (static_cast<f32>(b.color[3]) / 255.0f),
                           {b.color[0] / 255.0f, b.color[1] / 255.0f, b.color[2] / 255.0f}};
  for (usize k = 0; k < n_px; ++k) {
    const std::array<f32, 4> v = colour.at(k);
    u8* p = &out[k * 4];
    p[0] = channel(v[0]);
    p[1] = channel(v[1]);
    p[2] = channel(v[2]);
    p[3] = channel(v[3]);
  }
  if (const std::optional<SpreadRing> spread = drawn(ring)) lay_spread_ring(out, side, s, b, *spread, colour);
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
  if (!texture) torvu::panic("crosshair RGBA8 buffer matches Rectangle layout");
  texture->set_minification_filter(torvu::TextureMinificationFilter::Nearest);
  texture->set_magnification_filter(torvu::TextureMagnificationFilter::Nearest);
  return torvu::Resource<torvu::Texture>::new_embedded(std::move(*texture));
}

}  // namespace varlen::client::crosshair
