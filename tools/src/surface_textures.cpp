#include "varlen-tools/surface_textures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>

#include <glm/common.hpp>
#include <glm/vec3.hpp>

#include "varlen-tools/det_math.hpp"
#include "varlen-tools/map_rules.hpp"
#include "varlen-tools/png.hpp"

namespace varlen::tools {

namespace surface_textures_detail {

using torvu::i32;

// ---- Noise ---------------------------------------------------------------------------------------
// Integer hashing and float arithmetic only (no library transcendental functions), so that
// the pixels are the same on every machine.

u32 mix_bits(u32 h) {
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return h;
}

u32 hash2(i32 x, i32 y, u32 seed) {
  return mix_bits(static_cast<u32>(x) * 0x9e3779b1u + mix_bits(static_cast<u32>(y) ^ (seed * 0x85ebca77u)));
}

// [0, 1) from the top 24 bits.
f32 unit(u32 h) { return static_cast<f32>(h >> 8) * (1.0f / 16777216.0f); }

i32 wrap(i32 i, i32 period) { return ((i % period) + period) % period; }

f32 smooth(f32 edge0, f32 edge1, f32 x) {
  const f32 t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

f32 frac(f32 x) { return x - std::floor(x); }

// Value noise in [0, 1) at (x, y) in lattice units on a lattice of cx × cy points that wraps.
f32 value_noise(f32 x, f32 y, i32 cx, i32 cy, u32 seed) {
  const f32 fx = std::floor(x), fy = std::floor(y);
  const i32 ix = static_cast<i32>(fx), iy = static_cast<i32>(fy);
  const f32 tx = smooth(0.0f, 1.0f, x - fx), ty = smooth(0.0f, 1.0f, y - fy);
  auto at = [&](i32 i, i32 j) { return unit(hash2(wrap(i, cx), wrap(j, cy), seed)); };
  const f32 a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Fractal noise in [0, 1] at (u, v) of the unit square, periodic over it: `cu` × `cv` cells at
// the first octave, twice as many at each further one.
f32 fbm(f32 u, f32 v, i32 cu, i32 cv, int octaves, u32 seed) {
  f32 sum = 0.0f, weight = 0.0f, amplitude = 1.0f;
  for (int o = 0; o < octaves; ++o) {
    const i32 su = cu << o, sv = cv << o;
    sum += amplitude * value_noise(u * static_cast<f32>(su), v * static_cast<f32>(sv), su, sv,
                                   seed + 101u * static_cast<u32>(o));
    weight += amplitude;
    amplitude *= 0.5f;
  }
  return sum / weight;
}

// Cellular noise on `cells` × `cells` cells that wrap: the distances (in cells) to the nearest
// and second nearest feature points, and the nearest one's id.
struct CellSample {
  f32 nearest = 9.0f;
  f32 second = 9.0f;
  u32 id = 0;
};

CellSample cellular(f32 u, f32 v, i32 cells, u32 seed) {
  const f32 x = u * static_cast<f32>(cells), y = v * static_cast<f32>(cells);
  const i32 ix = static_cast<i32>(std::floor(x)), iy = static_cast<i32>(std::floor(y));
  CellSample out;
  for (i32 dj = -1; dj <= 1; ++dj) {
    for (i32 di = -1; di <= 1; ++di) {
      const i32 ci = ix + di, cj = iy + dj;
      const u32 h = hash2(wrap(ci, cells), wrap(cj, cells), seed);
      const f32 px = static_cast<f32>(ci) + unit(h), py = static_cast<f32>(cj) + unit(mix_bits(h));
      const f32 d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
      if (d < out.nearest) {
        out.second = out.nearest;
        out.nearest = d;
        out.id = h;
      } else if (d < out.second) {
        out.second = d;
      }
    }
  }
  return out;
}

// 1 on the lines at multiples of `period` (in texture units), fading out over one pixel beyond
// `half_width`.
f32 grid_line(f32 t, f32 period, f32 half_width, f32 pixel) {
  const f32 d = std::abs(frac(t / period + 0.5f) - 0.5f) * period;
  return 1.0f - smooth(half_width, half_width + pixel, d);
}

f32 cosine(f32 x) { return det::cosf(x); }
constexpr f32 kTwoPi = 6.2831853f;

// ---- Canvas --------------------------------------------------------------------------------------

using Colour = glm::vec3;  // linear

struct Canvas {
  u32 size = 256;
  f32 pixel = 1.0f / 256.0f;  // one pixel in texture units
};

// The texture's pixels from a function of (u, v) at the pixel centres, x and y the pixel.
using Painter = std::function<Colour(f32 u, f32 v, i32 x, i32 y)>;

// Linear to sRGB bytes through a table made with the deterministic pow.
u8 srgb_byte(f32 linear) {
  static const std::array<u8, 4097> table = [] {
    std::array<u8, 4097> t{};
    for (usize i = 0; i < t.size(); ++i) {
      const double l = static_cast<double>(i) / 4096.0;
      const double s = l <= 0.0031308 ? 12.92 * l : 1.055 * det::pow(l, 1.0 / 2.4) - 0.055;
      t[i] = static_cast<u8>(std::clamp(std::lround(s * 255.0), 0L, 255L));
    }
    return t;
  }();
  return table[static_cast<usize>(std::lround(std::clamp(linear, 0.0f, 1.0f) * 4096.0f))];
}

u8 linear_byte(f32 value) { return static_cast<u8>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

std::vector<u8> paint(u32 width, u32 height, bool srgb, const Painter& painter) {
  std::vector<u8> rgb(usize(width) * height * 3);
  for (u32 y = 0; y < height; ++y) {
    for (u32 x = 0; x < width; ++x) {
      const f32 u = (static_cast<f32>(x) + 0.5f) / static_cast<f32>(width);
      const f32 v = (static_cast<f32>(y) + 0.5f) / static_cast<f32>(height);
      const Colour c = painter(u, v, static_cast<i32>(x), static_cast<i32>(y));
      u8* out = &rgb[(usize(y) * width + x) * 3];
      for (int k = 0; k < 3; ++k) out[k] = srgb ? srgb_byte(c[k]) : linear_byte(c[k]);
    }
  }
  return rgb;
}

// Per-pixel grain in [0, 1).
f32 grain(i32 x, i32 y, u32 seed) { return unit(hash2(x, y, seed)); }

// ---- Recipes -------------------------------------------------------------------------------------
// u runs along a wall (or east-west on the ground), v up a wall; one unit is one tile.

// Cast concrete: mottling, grain, rain streaks, formwork seams every 1.2 m and their tie holes.
Colour concrete_wall(f32 u, f32 v, i32 x, i32 y, f32 pixel) {
  Colour c(0.43f, 0.42f, 0.40f);
  c *= 0.80f + 0.40f * fbm(u, v, 4, 4, 5, 11);
  c *= 0.93f + 0.14f * grain(x, y, 12);
  c *= 1.0f - 0.22f * smooth(0.52f, 0.80f, fbm(u, v, 24, 2, 3, 13));
  const f32 seam = std::max(grid_line(u, 1.0f, 0.0f, pixel), grid_line(v, 0.5f, 0.0f, pixel));
  c *= 1.0f - 0.30f * seam;
  // Tie holes: three across and two up in each 2.4 m by 1.2 m panel.
  const f32 hu = (std::floor(u * 3.0f) + 0.5f) / 3.0f, hv = (std::floor(v * 4.0f) + 0.5f) / 4.0f;
  const f32 d = std::sqrt((u - hu) * (u - hu) + (v - hv) * (v - hv));
  c *= 1.0f - 0.6f * (1.0f - smooth(0.008f, 0.008f + pixel, d));
  return c;
}

// A ground slab: broad mottling, dark stains, aggregate, hairline cracks, joints every 4 m.
Colour concrete_ground(f32 u, f32 v, i32 x, i32 y, f32 pixel) {
  Colour c(0.44f, 0.43f, 0.41f);
  c *= 0.80f + 0.36f * fbm(u, v, 3, 3, 6, 21);
  c *= 1.0f - 0.3f * smooth(0.6f, 0.8f, fbm(u, v, 2, 2, 5, 22));
  const f32 g = grain(x, y, 23);
  c *= 0.90f + 0.18f * g;
  if (g > 0.985f) c *= 1.25f;
  // Hairline cracks along some of the edges between cells, broken up by noise.
  const CellSample cell = cellular(u, v, 5, 24);
  const f32 crack =
      (1.0f - smooth(0.0f, 0.02f, cell.second - cell.nearest)) * smooth(0.62f, 0.72f, fbm(u, v, 6, 6, 3, 25));
  c *= 1.0f - 0.3f * crack;
  const f32 joint =
      std::max(grid_line(u, 1.0f, 0.5f * pixel, pixel), grid_line(v, 1.0f, 0.5f * pixel, pixel));
  c *= 1.0f - 0.5f * joint;
  return c;
}

// Concrete with the lower 1 m of every 2.4 m painted in the team's colour, worn through in places.
Colour team_concrete(f32 u, f32 v, i32 x, i32 y, f32 pixel, Colour paint) {
  const Colour wall = concrete_wall(u, v, x, y, pixel);
  const f32 band = 1.0f - smooth(0.41f, 0.41f + pixel, v);
  const f32 worn = smooth(0.62f, 0.72f, fbm(u, v, 8, 8, 4, 31));
  const f32 cover = band * (1.0f - worn);
  const Colour painted = paint * (0.88f + 0.2f * fbm(u, v, 16, 16, 2, 32)) * (0.95f + 0.1f * grain(x, y, 33));
  return wall + (painted - wall) * cover;
}

// Red brick in running bond: 12 courses of 75 mm and 4 bricks of 225 mm per 0.9 m tile.
Colour brick(f32 u, f32 v, i32 x, i32 y, f32) {
  const f32 row_f = v * 12.0f;
  const i32 row = static_cast<i32>(std::floor(row_f));
  const f32 bu = u * 4.0f + (row % 2 == 1 ? 0.5f : 0.0f);
  const i32 col = wrap(static_cast<i32>(std::floor(bu)), 4);
  const f32 fu = frac(bu), fv = frac(row_f);
  const f32 mortar_u = 0.046f, mortar_v = 0.14f;
  const f32 in_brick =
      smooth(0.0f, 0.5f * mortar_u, fu - mortar_u) * smooth(0.0f, 0.5f * mortar_v, fv - mortar_v);
  const u32 h = hash2(col, row, 41);
  Colour b(0.40f, 0.14f, 0.075f);
  b *= 0.72f + 0.5f * unit(h);
  b = b + (Colour(0.22f, 0.10f, 0.08f) - b) * (0.6f * unit(mix_bits(h)));
  b *= 0.85f + 0.3f * fbm(u, v, 16, 16, 3, 42);
  b *= 0.92f + 0.16f * grain(x, y, 43);
  Colour m(0.42f, 0.40f, 0.36f);
  m *= 0.85f + 0.3f * grain(x, y, 44);
  return m + (b - m) * in_brick;
}

// Painted plasterboard with its board seams every 1.2 m, scuffs and hand marks.
Colour drywall(f32 u, f32 v, i32 x, i32 y, f32 pixel) {
  Colour c(0.62f, 0.60f, 0.55f);
  c *= 0.96f + 0.08f * fbm(u, v, 8, 8, 4, 51);
  c *= 0.98f + 0.04f * grain(x, y, 52);
  c *= 1.0f - 0.14f * smooth(0.62f, 0.80f, fbm(u, v, 3, 3, 5, 53));
  c *= 1.0f - 0.25f * grid_line(u, 0.5f, 0.0f, pixel);
  return c;
}

// Ceramic floor tiles of 0.3 m, four by four per tile, each a little different, grey grout.
Colour tile(f32 u, f32 v, i32 x, i32 y, f32 pixel) {
  const i32 tu = static_cast<i32>(std::floor(u * 4.0f)), tv = static_cast<i32>(std::floor(v * 4.0f));
  const f32 grout =
      std::max(grid_line(u, 0.25f, 0.5f * pixel, pixel), grid_line(v, 0.25f, 0.5f * pixel, pixel));
  Colour t(0.50f, 0.45f, 0.36f);
  t *= 0.86f + 0.22f * unit(hash2(tu, tv, 61));
  t *= 0.95f + 0.1f * fbm(u, v, 8, 8, 3, 62);
  Colour g(0.24f, 0.23f, 0.21f);
  g *= 0.9f + 0.2f * grain(x, y, 63);
  return t + (g - t) * grout;
}

// Burgundy carpet: fibre grain, a faint diamond pattern, worn lanes.
Colour carpet(f32 u, f32 v, i32 x, i32 y, f32) {
  Colour c(0.27f, 0.05f, 0.045f);
  c *= 0.78f + 0.44f * grain(x, y, 71);
  c *= 0.85f + 0.3f * fbm(u, v, 8, 8, 3, 72);
  const f32 a = std::abs(frac(4.0f * (u + v)) - 0.5f), b = std::abs(frac(4.0f * (u - v)) - 0.5f);
  const f32 diamond = 1.0f - smooth(0.015f, 0.03f, std::min(a, b));
  c = c + (Colour(0.30f, 0.19f, 0.06f) - c) * (0.55f * diamond);
  c *= 1.0f + 0.15f * smooth(0.6f, 0.8f, fbm(u, v, 2, 2, 4, 73));
  return c;
}

// Wood grain along u: stretched noise, fine rings and a tone of its own per board.
f32 wood_grain(f32 u, f32 v, i32 boards, u32 seed) {
  const f32 stretched = fbm(u, v, 2, 6 * boards, 4, seed);
  const f32 rings =
      std::abs(frac(v * static_cast<f32>(boards) * 5.0f + 3.0f * fbm(u, v, 3, boards, 2, seed + 7)) - 0.5f);
  return 0.75f + 0.3f * stretched - 0.18f * (1.0f - smooth(0.0f, 0.12f, rings));
}

// Boards of 0.15 m along u (eight per 1.2 m tile), each with one end joint.
Colour wood_planks(f32 u, f32 v, i32 x, i32 y, f32 pixel) {
  const f32 bv = v * 8.0f;
  const i32 board = static_cast<i32>(std::floor(bv));
  const f32 joint_at = unit(hash2(board, 0, 81));
  const i32 piece = board * 2 + (u >= joint_at ? 1 : 0);
  Colour c(0.34f, 0.21f, 0.10f);
  c *= 0.72f + 0.5f * unit(hash2(piece, 1, 82));
  c *= wood_grain(u, v, 8, 83);
  c *= 0.96f + 0.08f * grain(x, y, 84);
  const f32 gap = 1.0f - smooth(0.03f, 0.06f, std::min(frac(bv), 1.0f - frac(bv)));
  const f32 end = 1.0f - smooth(0.5f * pixel, 1.5f * pixel, std::abs(u - joint_at));
  return c * (1.0f - 0.7f * std::max(gap, end));
}

// A crate side: a frame of boards round the edge, five boards inside, a diagonal brace, nails.
Colour wood_crate(f32 u, f32 v, i32 x, i32 y, f32) {
  constexpr f32 kFrame = 0.12f;
  const f32 edge = std::min({u, 1.0f - u, v, 1.0f - v});
  const bool frame = edge < kFrame;
  const bool rail = frame && (v < kFrame || v > 1.0f - kFrame);
  const f32 brace = std::abs(u - v);
  Colour c(0.46f, 0.31f, 0.15f);
  f32 shade = 1.0f;
  if (frame) {
    shade = 0.86f * (rail ? wood_grain(u, v, 8, 91) : wood_grain(v, u, 8, 92));
    shade *= 1.0f - 0.5f * (1.0f - smooth(0.0f, 0.012f, std::abs(edge - kFrame)));
  } else if (brace < 0.08f) {
    shade = 0.93f * wood_grain(u + v, u - v, 8, 93) *
            (1.0f - 0.45f * (1.0f - smooth(0.0f, 0.015f, 0.08f - brace)));
  } else {
    const f32 bv = (v - kFrame) / (1.0f - 2.0f * kFrame) * 5.0f;
    shade = (0.8f + 0.3f * unit(hash2(static_cast<i32>(std::floor(bv)), 0, 94))) * wood_grain(u, v, 5, 95);
    shade *= 1.0f - 0.6f * (1.0f - smooth(0.02f, 0.05f, std::min(frac(bv), 1.0f - frac(bv))));
  }
  // Nails near the corners of the frame.
  for (f32 nu : {0.06f, 0.94f})
    for (f32 nv : {0.06f, 0.94f}) {
      const f32 d = std::sqrt((u - nu) * (u - nu) + (v - nv) * (v - nv));
      if (d < 0.012f) shade = 0.25f;
    }
  c *= shade * (0.95f + 0.1f * grain(x, y, 96));
  c *= 1.0f - 0.2f * smooth(0.6f, 0.8f, fbm(u, v, 3, 3, 4, 97));
  return c;
}

// A wooden door: stiles and rails round two sunken panels, vertical grain, a handle.
Colour wood_door(f32 u, f32 v, i32 x, i32 y, f32) {
  Colour c(0.30f, 0.16f, 0.075f);
  f32 shade = wood_grain(v, u, 6, 101);
  auto panel_edge = [&](f32 u0, f32 u1, f32 v0, f32 v1) {
    const f32 inside = std::min({u - u0, u1 - u, v - v0, v1 - v});
    return inside > 0.0f ? 1.0f - smooth(0.0f, 0.03f, inside) : 0.0f;
  };
  const f32 bevel = std::max(panel_edge(0.18f, 0.82f, 0.08f, 0.46f), panel_edge(0.18f, 0.82f, 0.54f, 0.92f));
  shade *= 1.0f - 0.35f * bevel;
  const f32 knob = std::sqrt((u - 0.86f) * (u - 0.86f) + (v - 0.47f) * (v - 0.47f) * 5.76f);
  c *= shade * (0.95f + 0.1f * grain(x, y, 102));
  c *= 1.0f - 0.25f * smooth(0.6f, 0.8f, fbm(u, v, 3, 3, 4, 103));
  if (knob < 0.035f) c = Colour(0.30f, 0.28f, 0.24f) * (1.0f - 0.4f * smooth(0.025f, 0.035f, knob));
  return c;
}

// Plywood sheets of 1.22 m: wavy pale grain, knots, the seam and its screws.
Colour plywood(f32 u, f32 v, i32 x, i32 y, f32 pixel) {
  Colour c(0.52f, 0.38f, 0.20f);
  const f32 warp = fbm(u, v, 4, 4, 3, 111);
  const f32 bands = std::abs(frac(v * 14.0f + 2.5f * warp) - 0.5f);
  c *= 0.86f + 0.22f * fbm(u, v, 3, 24, 3, 112) - 0.12f * (1.0f - smooth(0.0f, 0.18f, bands));
  const CellSample knot = cellular(u, v, 5, 113);
  if (unit(knot.id) > 0.85f) c *= 0.6f + 0.4f * smooth(0.06f, 0.12f, knot.nearest);
  c *= 0.96f + 0.08f * grain(x, y, 114);
  const f32 seam = grid_line(u, 0.5f, 0.5f * pixel, pixel);
  c *= 1.0f - 0.6f * seam;
  const f32 su = std::abs(frac(u * 2.0f + 0.5f) - 0.5f) * 0.5f - 0.012f;
  const f32 sv = std::abs(frac(v * 12.0f) - 0.5f) / 12.0f;
  if (std::sqrt(su * su + sv * sv) < 0.004f) c *= 0.35f;
  return c;
}

// A cardboard box side: kraft brown, fluting, a band of tape, a printed mark, scuffs.
Colour cardboard(f32 u, f32 v, i32 x, i32 y, f32) {
  Colour c(0.40f, 0.26f, 0.13f);
  c *= 0.97f + 0.06f * (0.5f + 0.5f * cosine(kTwoPi * v * 48.0f));
  c *= 0.9f + 0.2f * fbm(u, v, 6, 6, 4, 121);
  c *= 0.96f + 0.08f * grain(x, y, 122);
  if (std::abs(v - 0.5f) < 0.06f)
    c = Colour(0.52f, 0.40f, 0.22f) * (0.94f + 0.12f * fbm(u, v, 16, 2, 2, 123));
  const bool mark = u > 0.12f && u < 0.32f && v > 0.68f && v < 0.86f;
  const bool mark_hole = u > 0.15f && u < 0.29f && v > 0.71f && v < 0.83f;
  if (mark && !mark_hole) c *= 0.35f;
  c *= 1.0f - 0.25f * smooth(0.62f, 0.82f, fbm(u, v, 3, 3, 5, 124));
  return c;
}

// A heavy canvas curtain: vertical folds and the weave.
Colour curtain(f32 u, f32 v, i32 x, i32 y, f32) {
  Colour c(0.13f, 0.14f, 0.075f);
  const f32 fold = 0.5f + 0.5f * cosine(kTwoPi * (5.0f * u + 0.35f * fbm(u, v, 2, 2, 3, 131)));
  c *= 0.62f + 0.55f * fold;
  c *= ((x + y) % 2 == 0) ? 1.04f : 0.96f;
  c *= 0.9f + 0.2f * fbm(u, v, 8, 8, 3, 132);
  return c;
}

// Bare metal: brushed along u, galvanised spangles.
Colour bare_metal(f32 u, f32 v, i32 x, i32 y, f32, Colour base, u32 seed) {
  Colour c = base;
  c *= 0.9f + 0.2f * fbm(u, v, 2, 64, 3, seed);
  c *= 0.94f + 0.12f * unit(cellular(u, v, 10, seed + 1).id);
  c *= 0.97f + 0.06f * grain(x, y, seed + 2);
  c *= 1.0f - 0.2f * smooth(0.6f, 0.8f, fbm(u, v, 3, 3, 4, seed + 3));
  return c;
}

// A painted steel box side: a raised rim, an X of stiffeners, chipped paint, rust.
Colour metal_crate(f32 u, f32 v, i32 x, i32 y, f32) {
  Colour c(0.15f, 0.17f, 0.09f);
  const f32 edge = std::min({u, 1.0f - u, v, 1.0f - v});
  if (edge < 0.07f) c *= 1.2f;
  if (edge > 0.07f && (std::abs(u - v) < 0.035f || std::abs(u + v - 1.0f) < 0.035f)) c *= 1.15f;
  c *= 1.0f - 0.4f * (1.0f - smooth(0.0f, 0.01f, std::abs(edge - 0.07f)));
  c *= 0.9f + 0.2f * fbm(u, v, 6, 6, 3, 141);
  const f32 chip = smooth(0.76f, 0.79f, fbm(u, v, 8, 8, 4, 142));
  c = c + (Colour(0.42f, 0.42f, 0.43f) - c) * chip;
  const f32 rust = smooth(0.68f, 0.8f, fbm(u, v, 4, 4, 4, 143)) * (1.0f - smooth(0.0f, 0.15f, edge));
  c = c + (Colour(0.22f, 0.09f, 0.04f) - c) * rust;
  return c * (0.96f + 0.08f * grain(x, y, 144));
}

// A shipping container's side: corrugations of 0.3 m across u, paint, rust and dirt streaks.
Colour container(f32 u, f32 v, i32 x, i32 y, f32, Colour paint, u32 seed) {
  const f32 p = frac(u * 4.0f);
  // Flat crest, slope, flat trough, slope: lit a little differently as they face different ways.
  const f32 profile = p < 0.3f ? 1.1f : p < 0.5f ? 0.92f : p < 0.8f ? 0.84f : 0.97f;
  Colour c = paint * profile;
  c *= 0.9f + 0.2f * fbm(u, v, 6, 6, 3, seed);
  const f32 streak = fbm(u, v, 24, 2, 3, seed + 1);
  c *= 1.0f - 0.3f * smooth(0.55f, 0.8f, streak);
  const f32 rust = smooth(0.66f, 0.78f, fbm(u, v, 6, 3, 4, seed + 2));
  c = c + (Colour(0.26f, 0.10f, 0.035f) - c) * (0.85f * rust);
  return c * (0.96f + 0.08f * grain(x, y, seed + 3));
}

// Packed earth: clods, damp patches and pebbles.
Colour dirt(f32 u, f32 v, i32 x, i32 y, f32) {
  Colour c(0.15f, 0.10f, 0.055f);
  c *= 0.7f + 0.6f * fbm(u, v, 6, 6, 5, 151);
  c *= 1.0f - 0.3f * smooth(0.55f, 0.72f, fbm(u, v, 2, 2, 4, 152));
  c *= 0.9f + 0.2f * grain(x, y, 153);
  const CellSample stone = cellular(u, v, 24, 154);
  if (unit(stone.id) > 0.8f) {
    const f32 inside = 1.0f - smooth(0.12f, 0.2f, stone.nearest);
    const Colour pebble = Colour(0.20f, 0.17f, 0.13f) * (0.7f + 0.6f * unit(mix_bits(stone.id)));
    c = c + (pebble - c) * inside;
  }
  return c;
}

// Lawn: blades, clumps and dry patches.
Colour grass(f32 u, f32 v, i32 x, i32 y, f32) {
  Colour c(0.06f, 0.125f, 0.03f);
  c *= 0.55f + 0.9f * grain(x, y, 161) * (0.5f + 0.5f * fbm(u, v, 32, 32, 2, 162));
  c *= 0.75f + 0.5f * fbm(u, v, 6, 6, 4, 163);
  const f32 dry = smooth(0.58f, 0.78f, fbm(u, v, 3, 3, 4, 164));
  c = c + (Colour(0.17f, 0.15f, 0.06f) * (0.8f + 0.4f * grain(x, y, 165)) - c) * (0.7f * dry);
  return c;
}

// Wet mud: dark, with standing water where it is lowest.
Colour mud(f32 u, f32 v, i32 x, i32 y, f32) {
  Colour c(0.085f, 0.06f, 0.037f);
  c *= 0.8f + 0.4f * fbm(u, v, 5, 5, 5, 171);
  c *= 1.0f - 0.35f * smooth(0.58f, 0.7f, fbm(u, v, 3, 3, 4, 172));
  return c * (0.94f + 0.12f * grain(x, y, 173));
}

// Sand: fine grain and wind ripples.
Colour sand(f32 u, f32 v, i32 x, i32 y, f32) {
  Colour c(0.45f, 0.36f, 0.22f);
  c *= 0.94f + 0.06f * cosine(kTwoPi * (8.0f * v + 0.8f * fbm(u, v, 3, 3, 3, 181)));
  c *= 0.88f + 0.24f * fbm(u, v, 8, 8, 4, 182);
  return c * (0.9f + 0.2f * grain(x, y, 183));
}

// Leaves: cells of their own shade with dark gaps between them.
Colour foliage(f32 u, f32 v, i32 x, i32 y, f32) {
  const CellSample leaf = cellular(u, v, 14, 191);
  const f32 t = unit(leaf.id);
  Colour c = Colour(0.04f, 0.10f, 0.025f) + (Colour(0.10f, 0.18f, 0.05f) - Colour(0.04f, 0.10f, 0.025f)) * t;
  c *= 0.5f + 0.5f * smooth(0.0f, 0.12f, leaf.second - leaf.nearest);
  return c * (0.9f + 0.2f * grain(x, y, 192));
}

// The sky's light from the zenith (v = 0) to the horizon (v = 1): deep blue overhead, paler
// toward the horizon, most of the change in the lowest 30 degrees that a player sees.
Colour sky(f32, f32 v, i32, i32, f32) {
  const Colour zenith(0.10f, 0.22f, 0.52f), middle(0.22f, 0.38f, 0.70f), horizon(0.58f, 0.68f, 0.80f);
  if (v < 0.65f) return zenith + (middle - zenith) * smooth(0.0f, 0.65f, v);
  return middle + (horizon - middle) * smooth(0.65f, 1.0f, v);
}

// ---- The table -----------------------------------------------------------------------------------

struct Recipe {
  SurfaceKind kind;
  std::string_view name;
  TextureMapping mapping;
  f32 tile_metres;
  f32 metallic, roughness;
  u32 size;
  Colour (*painter)(f32, f32, i32, i32, f32);
};

constexpr Colour kRedPaint(0.42f, 0.045f, 0.035f);
constexpr Colour kBluePaint(0.035f, 0.11f, 0.42f);

constexpr Recipe kRecipes[] = {
    {SurfaceKind::ConcreteWall, "concrete_wall", TextureMapping::World, 2.4f, 0.0f, 0.9f, 256, concrete_wall},
    {SurfaceKind::ConcreteGround, "concrete_ground", TextureMapping::World, 4.0f, 0.0f, 0.85f, 512,
     concrete_ground},
    {SurfaceKind::ConcreteRed, "concrete_red", TextureMapping::World, 2.4f, 0.0f, 0.8f, 256,
     [](f32 u, f32 v, i32 x, i32 y, f32 p) { return team_concrete(u, v, x, y, p, kRedPaint); }},
    {SurfaceKind::ConcreteBlue, "concrete_blue", TextureMapping::World, 2.4f, 0.0f, 0.8f, 256,
     [](f32 u, f32 v, i32 x, i32 y, f32 p) { return team_concrete(u, v, x, y, p, kBluePaint); }},
    {SurfaceKind::Brick, "brick", TextureMapping::World, 0.9f, 0.0f, 0.9f, 256, brick},
    {SurfaceKind::Drywall, "drywall", TextureMapping::World, 2.4f, 0.0f, 0.85f, 256, drywall},
    {SurfaceKind::Tile, "tile", TextureMapping::World, 1.2f, 0.0f, 0.4f, 256, tile},
    {SurfaceKind::Carpet, "carpet", TextureMapping::World, 1.0f, 0.0f, 1.0f, 256, carpet},
    {SurfaceKind::WoodPlanks, "wood_planks", TextureMapping::World, 1.2f, 0.0f, 0.75f, 256, wood_planks},
    {SurfaceKind::WoodCrate, "wood_crate", TextureMapping::Face, 1.0f, 0.0f, 0.8f, 256, wood_crate},
    {SurfaceKind::WoodDoor, "wood_door", TextureMapping::Face, 1.0f, 0.0f, 0.7f, 256, wood_door},
    {SurfaceKind::Plywood, "plywood", TextureMapping::World, 2.44f, 0.0f, 0.8f, 256, plywood},
    {SurfaceKind::Cardboard, "cardboard", TextureMapping::Face, 1.0f, 0.0f, 0.95f, 256, cardboard},
    {SurfaceKind::Curtain, "curtain", TextureMapping::World, 1.0f, 0.0f, 1.0f, 256, curtain},
    {SurfaceKind::Metal, "metal", TextureMapping::World, 1.0f, 0.6f, 0.45f, 256,
     [](f32 u, f32 v, i32 x, i32 y, f32 p) {
       return bare_metal(u, v, x, y, p, Colour(0.52f, 0.53f, 0.55f), 201);
     }},
    {SurfaceKind::Steel, "steel", TextureMapping::World, 1.0f, 0.5f, 0.55f, 256,
     [](f32 u, f32 v, i32 x, i32 y, f32 p) {
       return bare_metal(u, v, x, y, p, Colour(0.36f, 0.37f, 0.39f), 211);
     }},
    {SurfaceKind::MetalCrate, "metal_crate", TextureMapping::Face, 1.0f, 0.2f, 0.6f, 256, metal_crate},
    {SurfaceKind::ContainerRed, "container_red", TextureMapping::World, 1.2f, 0.1f, 0.6f, 256,
     [](f32 u, f32 v, i32 x, i32 y, f32 p) {
       return container(u, v, x, y, p, Colour(0.30f, 0.075f, 0.045f), 221);
     }},
    {SurfaceKind::ContainerBlue, "container_blue", TextureMapping::World, 1.2f, 0.1f, 0.6f, 256,
     [](f32 u, f32 v, i32 x, i32 y, f32 p) {
       return container(u, v, x, y, p, Colour(0.055f, 0.14f, 0.30f), 231);
     }},
    {SurfaceKind::Dirt, "dirt", TextureMapping::World, 2.0f, 0.0f, 1.0f, 256, dirt},
    {SurfaceKind::Grass, "grass", TextureMapping::World, 2.0f, 0.0f, 1.0f, 256, grass},
    {SurfaceKind::Mud, "mud", TextureMapping::World, 2.0f, 0.0f, 0.35f, 256, mud},
    {SurfaceKind::Sand, "sand", TextureMapping::World, 2.0f, 0.0f, 1.0f, 256, sand},
    {SurfaceKind::Foliage, "foliage", TextureMapping::World, 1.0f, 0.0f, 0.9f, 256, foliage},
    // Metallic, so that a renderer lighting it as a surface adds no diffuse light to it: the
    // sky's light is its own (emission, or an unlit draw).
    {SurfaceKind::Sky, "sky", TextureMapping::Dome, 1.0f, 1.0f, 1.0f, 64, sky},
};
static_assert(std::size(kRecipes) == kSurfaceKindCount);

const Recipe& recipe(SurfaceKind kind) { return kRecipes[static_cast<usize>(kind)]; }

std::vector<std::string_view> name_words(std::string_view name, std::string& lowered) {
  lowered.assign(name);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::vector<std::string_view> words;
  std::string_view rest = lowered;
  while (!rest.empty()) {
    const usize at = rest.find('_');
    words.push_back(rest.substr(0, at));
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + 1);
  }
  return words;
}

}  // namespace surface_textures_detail

using namespace surface_textures_detail;

std::string_view surface_kind_name(SurfaceKind kind) { return recipe(kind).name; }

std::optional<SurfaceKind> surface_kind(const MapShape& shape) {
  if (shape.color) return std::nullopt;
  const MeshRole role = mesh_role(shape.name);
  if (role == MeshRole::SkyDome) return SurfaceKind::Sky;
  if (role != MeshRole::Collision && role != MeshRole::VisualOnly && role != MeshRole::CustomShaderVisual)
    return std::nullopt;
  const std::optional<std::string_view> tag = surface_tag(shape.name);
  if (!tag) return std::nullopt;
  std::string lowered;
  const std::vector<std::string_view> words = name_words(strip_copy_suffix(shape.name), lowered);
  auto has = [&](std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
  };
  auto holds = [&](std::string_view part) { return lowered.find(part) != std::string::npos; };
  const std::string_view t = *tag;
  if (t == "concrete") {
    if (holds("brick")) return SurfaceKind::Brick;
    if (has("red")) return SurfaceKind::ConcreteRed;
    if (has("blue")) return SurfaceKind::ConcreteBlue;
    if (has("floor") || has("ground") || has("slab")) return SurfaceKind::ConcreteGround;
    return SurfaceKind::ConcreteWall;
  }
  if (t == "tile") return holds("drywall") || holds("plaster") ? SurfaceKind::Drywall : SurfaceKind::Tile;
  if (t == "wood") {
    if (holds("crate")) return SurfaceKind::WoodCrate;
    if (holds("door")) return SurfaceKind::WoodDoor;
    if (holds("plywood") || holds("boards")) return SurfaceKind::Plywood;
    return SurfaceKind::WoodPlanks;
  }
  if (t == "metal" || t == "steel") {
    if (holds("container")) return t == "metal" ? SurfaceKind::ContainerRed : SurfaceKind::ContainerBlue;
    if (holds("crate")) return SurfaceKind::MetalCrate;
    return t == "metal" ? SurfaceKind::Metal : SurfaceKind::Steel;
  }
  if (t == "cardboard") return holds("curtain") ? SurfaceKind::Curtain : SurfaceKind::Cardboard;
  if (t == "carpet") return SurfaceKind::Carpet;
  if (t == "dirt") return SurfaceKind::Dirt;
  if (t == "grass") return SurfaceKind::Grass;
  if (t == "mud") return SurfaceKind::Mud;
  if (t == "sand") return SurfaceKind::Sand;
  if (t == "foliage") return SurfaceKind::Foliage;
  return std::nullopt;  // glass stays a flat tint
}

SurfaceTexture make_surface_texture(SurfaceKind kind) {
  const Recipe& r = recipe(kind);
  SurfaceTexture out;
  out.kind = kind;
  out.name = r.name;
  out.mapping = r.mapping;
  out.tile_metres = r.tile_metres;
  out.metallic = r.metallic;
  out.roughness = r.roughness;
  const bool is_sky = kind == SurfaceKind::Sky;
  // The sky changes only from top to bottom: a narrow strip holds it.
  out.width = is_sky ? 4 : r.size;
  out.height = r.size;
  const f32 pixel = 1.0f / static_cast<f32>(r.size);
  out.rgb = paint(out.width, out.height, !is_sky,
                  [&](f32 u, f32 v, i32 x, i32 y) { return r.painter(u, v, x, y, pixel); });
  out.png = encode_png(out.width, out.height, 3, out.rgb);
  return out;
}

const SurfaceTexture& surface_texture(SurfaceKind kind) {
  static std::array<std::once_flag, kSurfaceKindCount> made;
  static std::array<SurfaceTexture, kSurfaceKindCount> textures;
  const usize i = static_cast<usize>(kind);
  std::call_once(made[i], [&] { textures[i] = make_surface_texture(kind); });
  return textures[i];
}

}  // namespace varlen::tools
