/*
 * Resamples images and builds mip chains by halving, optionally compressing each level. A request
 * is dispatched by component type and channel count to one template, which filters vertically into
 * a single float line and then horizontally into the output. The weights for both directions are
 * computed beforehand, once per image and axis. Uncompressed chains live in one buffer where each
 * level is made from the one in front of it; compressed chains keep the raw pixels of the current
 * level beside the output. No state is kept between calls.
 */
#include "torvu-texture/mip.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "torvu-texture/compress.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace torvu {

namespace mip_cpp {

// Storage type of one channel; it picks the template instance and with it the value that counts as
// full.
enum class Component : u8 { U8, U16, F32 };

struct Layout {
  usize channels;
  Component component;
  // The last channel weights the others.
  bool alpha;
};

// The gate for everything here: a kind without a layout, block-compressed ones among them, can be
// neither resampled nor given a chain. The channel count and component size must multiply to the
// pixel size, because resample computes its offsets from them.
std::optional<Layout> layout_of(TexturePixelKind kind) {
  switch (kind) {
    case TexturePixelKind::R8:
    case TexturePixelKind::Luminance8:
      return Layout{1, Component::U8, false};
    case TexturePixelKind::LuminanceAlpha8:
    case TexturePixelKind::RG8:
      return Layout{2, Component::U8, true};
    case TexturePixelKind::RGB8:
    case TexturePixelKind::BGR8:
      return Layout{3, Component::U8, false};
    case TexturePixelKind::RGBA8:
    case TexturePixelKind::BGRA8:
      return Layout{4, Component::U8, true};
    case TexturePixelKind::Luminance16:
    case TexturePixelKind::R16:
      return Layout{1, Component::U16, false};
    case TexturePixelKind::LuminanceAlpha16:
    case TexturePixelKind::RG16:
      return Layout{2, Component::U16, true};
    case TexturePixelKind::RGB16:
      return Layout{3, Component::U16, false};
    case TexturePixelKind::RGBA16:
      return Layout{4, Component::U16, true};
    case TexturePixelKind::R32F:
      return Layout{1, Component::F32, false};
    case TexturePixelKind::RGB32F:
      return Layout{3, Component::F32, false};
    case TexturePixelKind::RGBA32F:
      return Layout{4, Component::F32, true};
    default:
      return std::nullopt;
  }
}

f64 sinc(f64 x) {
  // The limit at 0 is 1; the formula itself would divide 0 by 0.
  if (x == 0.0) return 1.0;
  x *= std::numbers::pi;
  return std::sin(x) / x;
}

// `support` is the distance from the centre beyond which `weight` is zero, in input pixels at
// scale 1. A support that is too small would cut off taps that still have weight. The weights need
// not sum to 1, since make_taps normalises them.
struct Filter {
  f64 support;
  f64 (*weight)(f64);
};

Filter filter_of(MipFilter filter) {
  switch (filter) {
    case MipFilter::Nearest:
      // The half-open interval counts a sample lying exactly on the edge once, not twice. When
      // halving, the two inputs sit at -0.25 and 0.25, both weigh 1, and the result is their
      // average.
      return {0.5, [](f64 x) { return (x >= -0.5 && x < 0.5) ? 1.0 : 0.0; }};
    case MipFilter::Bilinear:
      return {1.0, [](f64 x) { return std::max(0.0, 1.0 - std::abs(x)); }};
    case MipFilter::Hamming:
      return {1.0, [](f64 x) {
                x = std::abs(x);
                if (x == 0.0) return 1.0;
                if (x >= 1.0) return 0.0;
                return sinc(x) * (0.46 + 0.54 * std::cos(std::numbers::pi * x));
              }};
    case MipFilter::CatmullRom:
      // A cubic in two pieces that meet at 0 for x = 1. Between 1 and 2 it is negative, for
      // example -0.0625 at 1.5, so results can overshoot the input range and integer outputs need
      // the clamp when stored.
      return {2.0, [](f64 x) {
                constexpr f64 a = -0.5;
                x = std::abs(x);
                if (x < 1.0) return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
                if (x < 2.0) return (((x - 5.0) * x + 8.0) * x - 4.0) * a;
                return 0.0;
              }};
    case MipFilter::Lanczos:
      return {3.0, [](f64 x) { return (x > -3.0 && x < 3.0) ? sinc(x) * sinc(x / 3.0) : 0.0; }};
  }
  // Reached only by a value outside the enumeration, which is then filtered like Bilinear.
  return {1.0, [](f64 x) { return std::max(0.0, 1.0 - std::abs(x)); }};
}

// The taps of each output sample along one axis, normalised to a sum of 1.
struct Taps {
  // Index of the first input sample for each output sample; `count` consecutive samples are read
  // from there.
  std::vector<u32> first;
  std::vector<u32> count;
  std::vector<f32> weights;  // `stride` per output sample
  usize stride = 0;
};

// Both sizes must be at least 1. Worked case, Bilinear from 8 to 4, output 1: the centre is 3, the
// window covers inputs 1 to 4, the raw weights are 0.25, 0.75, 0.75, 0.25, and after dividing by
// their sum of 2 they are 0.125, 0.375, 0.375, 0.125.
Taps make_taps(u32 in, u32 out, const Filter& filter) {
  const f64 scale = static_cast<f64>(in) / out;
  // Shrinking widens the filter so that every input pixel contributes and fine detail does not
  // alias. Enlarging leaves it at its natural width.
  const f64 filter_scale = std::max(scale, 1.0);
  const f64 support = filter.support * filter_scale;
  Taps taps;
  taps.stride = static_cast<usize>(std::ceil(support)) * 2 + 1;
  taps.first.resize(out);
  taps.count.resize(out);
  taps.weights.assign(static_cast<usize>(out) * taps.stride, 0.0f);
  std::vector<f64> w(taps.stride);
  for (u32 x = 0; x < out; ++x) {
    // Pixel centres lie at half positions, so output x maps to (x + 0.5) * scale in input
    // coordinates.
    const f64 center = (x + 0.5) * scale;
    // The window is cut off at the image borders. In the 8 to 4 case output 0 keeps only inputs 0
    // to 2, with raw weights 0.75, 0.75 and 0.25.
    const i64 lo = std::max<i64>(static_cast<i64>(center - support + 0.5), 0);
    const i64 hi = std::min<i64>(static_cast<i64>(center + support + 0.5), in);
    // Keeps the count within the `stride` slots reserved per output sample, both in `w` and in the
    // weight table.
    const usize n = static_cast<usize>(std::clamp<i64>(hi - lo, 0, static_cast<i64>(taps.stride)));
    f64 total = 0.0;
    for (usize k = 0; k < n; ++k) {
      w[k] = filter.weight((static_cast<f64>(lo + static_cast<i64>(k)) - center + 0.5) / filter_scale);
      total += w[k];
    }
    taps.first[x] = static_cast<u32>(lo);
    taps.count[x] = static_cast<u32>(n);
    for (usize k = 0; k < n; ++k) {
      // Dividing by the sum of the taps actually used keeps the borders as bright as the middle. A
      // sum of 0 gives zero weights instead of a division by zero.
      taps.weights[x * taps.stride + k] = static_cast<f32>(total != 0.0 ? w[k] / total : 0.0);
    }
  }
  return taps;
}

// The stored value that stands for 1.0: it scales alpha and is the upper bound when integers are
// stored.
template <class T>
constexpr f32 kMax = std::is_same_v<T, u8>    ? 255.0f
                     : std::is_same_v<T, u16> ? 65535.0f
                                              : 1.0f;

template <class T>
f32 load(const u8* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return static_cast<f32>(v);
}

template <class T>
void store(u8* p, f32 v) {
  if constexpr (std::is_same_v<T, f32>) {
    std::memcpy(p, &v, sizeof(f32));
  } else {
    // Clamping first keeps the cast within the type's range, and adding 0.5 before truncation
    // rounds to nearest: 254.6 becomes 255, -3 becomes 0 and 300 becomes 255. Floats above are
    // stored unclamped.
    const T q = static_cast<T>(std::clamp(v, 0.0f, kMax<T>) + 0.5f);
    std::memcpy(p, &q, sizeof(T));
  }
}

// Four floats, one pixel of three or four channels in one register: the same sums as one
// channel at a time, in the same order, so the levels do not depend on which path made them.
typedef f32 F4 __attribute__((vector_size(16)));

// Reads four floats whatever the channel count, so the caller has to make sure that the fourth one
// exists. The copy permits unaligned addresses.
inline F4 load4(const f32* p) {
  F4 v;
  std::memcpy(&v, p, sizeof(F4));
  return v;
}

// Converts one input row to floats with the colour premultiplied by alpha.
template <class T, usize C, bool Alpha>
void convert_row(const u8* src, usize width, f32* row) {
  const usize n = width * C;
  if constexpr (std::is_same_v<T, u8>) {
    // By hand: -O2 leaves these loops scalar.
    usize i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Interleaving with zero bytes widens 16 values without changing them, first to 16 and then to
    // 32 bits, ready for the float conversion.
    for (; i + 16 <= n; i += 16) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      const __m128i lo = _mm_unpacklo_epi8(b, zero);
      const __m128i hi = _mm_unpackhi_epi8(b, zero);
      _mm_storeu_ps(row + i, _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)));
      _mm_storeu_ps(row + i + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)));
      _mm_storeu_ps(row + i + 8, _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)));
      _mm_storeu_ps(row + i + 12, _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero)));
    }
#endif
    typedef u8 B4 __attribute__((vector_size(4)));
    // Takes up where the 16-wide loop stopped, or starts at 0 without SSE2; the last loop handles
    // the one to three values left over.
    for (; i + 4 <= n; i += 4) {
      B4 b;
      std::memcpy(&b, src + i, sizeof(B4));
      const F4 v = __builtin_convertvector(b, F4);
      std::memcpy(row + i, &v, sizeof(F4));
    }
    for (; i < n; ++i) row[i] = static_cast<f32>(src[i]);
  } else {
    for (usize i = 0; i < n; ++i) row[i] = load<T>(src + i * sizeof(T));
  }
  // Weighting colour by alpha keeps invisible pixels from bleeding into visible ones. Averaging
  // opaque red with a fully transparent green gives red 127.5 at alpha 127.5, and the later
  // division restores pure red at half opacity.
  if constexpr (Alpha) {
    constexpr f32 alpha_scale = 1.0f / kMax<T>;
    if constexpr (C == 4) {
      for (usize x = 0; x < width; ++x) {
        F4 px = load4(row + x * 4);
        const f32 a = px[3] * alpha_scale;
        // The 1.0 in the last lane leaves alpha itself unscaled; it is needed as it is for the
        // division after filtering.
        px *= F4{a, a, a, 1.0f};
        std::memcpy(row + x * 4, &px, sizeof(F4));
      }
    } else {
      for (usize x = 0; x < width; ++x) {
        f32* px = row + x * C;
        const f32 a = px[C - 1] * alpha_scale;
        for (usize c = 0; c + 1 < C; ++c) px[c] *= a;
      }
    }
  }
}

// One output pixel of three or four channels from the filtered line; `line` has one float of
// room after its last pixel, which the fourth lane of a three-channel pixel reads.
template <class T, usize C, bool Alpha>
void horizontal_wide(const Taps& taps, const f32* line, u32 new_width, u8* dst) {
  static_assert(C == 3 || C == 4);
  constexpr f32 alpha_scale = 1.0f / kMax<T>;
  for (u32 x = 0; x < new_width; ++x) {
    const f32* wx = taps.weights.data() + x * taps.stride;
    // `first` counts pixels, so it is multiplied by the channel count to index the float line.
    const f32* in = line + static_cast<usize>(taps.first[x]) * C;
    const u32 count = taps.count[x];
    F4 px = {};
    // With three channels the fourth lane sums values of the following pixel. They are meaningless
    // and never stored, as only C channels are copied out.
    for (u32 k = 0; k < count; ++k) px += wx[k] * load4(in + k * C);
    if constexpr (Alpha) {
      // Undoes the premultiplication with the filtered alpha. Where that is zero, or negative from
      // overshoot, the colour becomes 0 and no division takes place.
      const f32 a = px[C - 1] * alpha_scale;
      const f32 inverse = a > 0.0f ? 1.0f / a : 0.0f;
      px *= F4{inverse, inverse, inverse, 1.0f};
    }
    u8* out = dst + static_cast<usize>(x) * C * sizeof(T);
    if constexpr (std::is_same_v<T, f32>) {
      std::memcpy(out, &px, C * sizeof(f32));
    } else {
      // std::clamp's comparisons, then rounding by truncation of v + 0.5, as `store` does.
      constexpr f32 top = kMax<T>;
      // The comparisons work lane by lane, and the upper bound must be applied before the integer
      // conversion below.
      px = px < 0.0f ? F4{} : px;
      px = top < px ? F4{top, top, top, top} : px;
      px += 0.5f;
      typedef i32 I4 __attribute__((vector_size(16)));
      const I4 q = __builtin_convertvector(px, I4);
#if defined(__SSE2__)
      if constexpr (std::is_same_v<T, u8>) {
        // Every lane is within 0 ..= 255 here: the saturating packs only narrow.
        const __m128i narrow = _mm_packs_epi32(reinterpret_cast<__m128i>(q), reinterpret_cast<__m128i>(q));
        const u32 packed = static_cast<u32>(_mm_cvtsi128_si32(_mm_packus_epi16(narrow, narrow)));
        // Copies C bytes, not four: a three-channel pixel would otherwise overwrite the start of
        // the next one and, at the very end, run past the buffer.
        std::memcpy(out, &packed, C);
        continue;
      }
#endif
      // Used for 16-bit channels, and for 8-bit ones without SSE2. The signed pack above would cap
      // 16-bit values at 32767.
      for (usize c = 0; c < C; ++c) {
        const T v = static_cast<T>(q[c]);
        std::memcpy(out + c * sizeof(T), &v, sizeof(T));
      }
    }
  }
}

// Vertical pass first, over input rows converted once each to floats with the colour
// premultiplied by alpha (a few rows kept in a ring), then the horizontal pass over that one
// line, then the colour divided by alpha again and stored.
template <class T, usize C, bool Alpha>
void resample(std::span<const u8> pixels, u32 width, u32 height, u32 new_width, u32 new_height,
              const Filter& filter, u8* out) {
  const Taps horizontal = make_taps(width, new_width, filter);
  const Taps vertical = make_taps(height, new_height, filter);
  // Counted in channel values, not bytes; byte offsets multiply by sizeof(T) separately.
  const usize in_row = static_cast<usize>(width) * C;
  const usize out_row = static_cast<usize>(new_width) * C;
  const f32 alpha_scale = 1.0f / kMax<T>;
  // Every output row reads at most `stride` consecutive input rows, in increasing order.
  const usize ring_size = vertical.stride + 1;
  std::vector<f32> ring(ring_size * in_row);
  // -1 matches no row number, so each slot is filled on first use.
  std::vector<i64> ring_rows(ring_size, -1);
  const auto input_row = [&](u32 y) -> const f32* {
    const usize slot = y % ring_size;
    f32* row = ring.data() + slot * in_row;
    // Neighbouring output rows share inputs. Halving with Bilinear, output row 1 reads rows 1 to 4
    // and row 2 reads 3 to 6; rows 3 and 4 are still in the ring and are not converted again.
    if (ring_rows[slot] == y) return row;
    ring_rows[slot] = y;
    convert_row<T, C, Alpha>(pixels.data() + static_cast<usize>(y) * in_row * sizeof(T), width, row);
    return row;
  };
  // The extra float is what the last three-channel pixel reads in its fourth lane.
  std::vector<f32> line(in_row + 1, 0.0f);
  for (u32 y = 0; y < new_height; ++y) {
    const f32* w = vertical.weights.data() + y * vertical.stride;
    const u32 count = vertical.count[y];
    f32* acc = line.data();
    if (count == 4) {
      // The mip case (half size, four taps): one pass instead of four, the same sums in order.
      const f32* r0 = input_row(vertical.first[y]);
      const f32* r1 = input_row(vertical.first[y] + 1);
      const f32* r2 = input_row(vertical.first[y] + 2);
      const f32* r3 = input_row(vertical.first[y] + 3);
      const f32 w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
      usize i = 0;
      for (; i + 4 <= in_row; i += 4) {
        // The leading 0.0f and the grouping repeat what the general branch does with its zeroed
        // accumulator. Regrouping the sum could change the rounding and make levels differ between
        // the two branches.
        const F4 v =
            (((0.0f + w0 * load4(r0 + i)) + w1 * load4(r1 + i)) + w2 * load4(r2 + i)) + w3 * load4(r3 + i);
        std::memcpy(acc + i, &v, sizeof(F4));
      }
      for (; i < in_row; ++i) acc[i] = (((0.0f + w0 * r0[i]) + w1 * r1[i]) + w2 * r2[i]) + w3 * r3[i];
    } else {
      // The line still holds the previous output row, and this branch accumulates into it, so it
      // has to be cleared. The four-tap branch overwrites it instead.
      std::fill_n(acc, in_row, 0.0f);
      for (u32 k = 0; k < count; ++k) {
        const f32* in = input_row(vertical.first[y] + k);
        const f32 weight = w[k];
        usize i = 0;
        for (; i + 4 <= in_row; i += 4) {
          const F4 v = load4(acc + i) + weight * load4(in + i);
          std::memcpy(acc + i, &v, sizeof(F4));
        }
        for (; i < in_row; ++i) acc[i] += weight * in[i];
      }
    }
    u8* dst = out + static_cast<usize>(y) * out_row * sizeof(T);
    if constexpr (C >= 3) {
      horizontal_wide<T, C, Alpha>(horizontal, line.data(), new_width, dst);
    } else {
      // One- and two-channel pixels are summed channel by channel, since a four-float load would
      // mostly fetch neighbouring pixels.
      for (u32 x = 0; x < new_width; ++x) {
        f32 px[C] = {};
        const f32* wx = horizontal.weights.data() + x * horizontal.stride;
        const f32* in = line.data() + static_cast<usize>(horizontal.first[x]) * C;
        const u32 taps = horizontal.count[x];
        for (u32 k = 0; k < taps; ++k) {
          for (usize c = 0; c < C; ++c) px[c] += wx[k] * in[k * C + c];
        }
        if constexpr (Alpha) {
          const f32 a = px[C - 1] * alpha_scale;
          const f32 inverse = a > 0.0f ? 1.0f / a : 0.0f;
          for (usize c = 0; c + 1 < C; ++c) px[c] *= inverse;
        }
        // Integer results are clamped and rounded in `store`, which catches the overshoot of
        // filters with negative weights.
        for (usize c = 0; c < C; ++c) store<T>(dst + (x * C + c) * sizeof(T), px[c]);
      }
    }
  }
}

template <class T>
void resample_typed(const Layout& layout, std::span<const u8> pixels, u32 width, u32 height, u32 new_width,
                    u32 new_height, const Filter& filter, u8* out) {
  // The channel count becomes a compile-time constant here, and with it the choice to weight by
  // the last channel, which holds for two and four channels. The default case is reached by four,
  // the only other count layout_of returns.
  switch (layout.channels) {
    case 1:
      return resample<T, 1, false>(pixels, width, height, new_width, new_height, filter, out);
    case 2:
      return resample<T, 2, true>(pixels, width, height, new_width, new_height, filter, out);
    case 3:
      return resample<T, 3, false>(pixels, width, height, new_width, new_height, filter, out);
    default:
      return resample<T, 4, true>(pixels, width, height, new_width, new_height, filter, out);
  }
}

// Writes the resampled image to `out`, which has room for it.
void resample_into(const Layout& layout, std::span<const u8> pixels, u32 width, u32 height, u32 new_width,
                   u32 new_height, MipFilter filter, u8* out) {
  const Filter f = filter_of(filter);
  switch (layout.component) {
    case Component::U8:
      return resample_typed<u8>(layout, pixels, width, height, new_width, new_height, f, out);
    case Component::U16:
      return resample_typed<u16>(layout, pixels, width, height, new_width, new_height, f, out);
    case Component::F32:
      return resample_typed<f32>(layout, pixels, width, height, new_width, new_height, f, out);
  }
}

}  // namespace mip_cpp

bool can_resample(TexturePixelKind kind) { return mip_cpp::layout_of(kind).has_value(); }

std::optional<std::vector<u8>> resample_image(TexturePixelKind kind, std::span<const u8> pixels, u32 width,
                                              u32 height, u32 new_width, u32 new_height, MipFilter filter) {
  using namespace mip_cpp;
  const std::optional<Layout> layout = layout_of(kind);
  if (!layout || pixels.size() != static_cast<u64>(width) * height * pixel_size(kind)) return std::nullopt;
  // Empty images give an empty success, not a failure. They must not reach make_taps, which
  // divides by the output size.
  if (new_width == 0 || new_height == 0 || width == 0 || height == 0) return std::vector<u8>{};
  std::vector<u8> out(static_cast<usize>(new_width) * new_height * pixel_size(kind));
  resample_into(*layout, pixels, width, height, new_width, new_height, filter, out.data());
  return out;
}

namespace mip_cpp {

// `owned`, when given, holds `pixels` and becomes the chain's buffer.
std::expected<MipChain, TextureError> build_chain(TexturePixelKind kind, std::span<const u8> pixels,
                                                  std::vector<u8>* owned, u32 width, u32 height,
                                                  MipFilter filter, CompressionOptions compression) {
  const std::optional<Layout> layout = layout_of(kind);
  const usize pixel = pixel_size(kind);
  // Everything after this relies on the byte count being exact, since rows and levels are
  // addressed without further checks.
  if (!layout || pixels.size() != static_cast<u64>(width) * height * pixel) {
    return std::unexpected(TextureError::unsupported_format());
  }
  MipChain chain;
  chain.pixel_kind = kind;
  if (width == 0 || height == 0) return chain;
  // The sides of every level: down to the one whose smaller side is 1.
  std::vector<std::pair<u32, u32>> sides{{width, height}};
  // Both sides must still be at least 2, so an 8x2 image has the levels 8x2 and 4x1 and stops
  // there. Odd sides round down: 5x5, 2x2, 1x1.
  while (sides.back().first >= 2 && sides.back().second >= 2) {
    sides.emplace_back(sides.back().first / 2, sides.back().second / 2);
  }
  chain.mip_count = static_cast<u32>(sides.size());
  // Uncompressed levels are resampled in place, each from the one before it in the output, so
  // that the chain takes one allocation (page faults dominate otherwise).
  if (compression == CompressionOptions::NoCompression || !compressed_kind(kind, compression)) {
    usize total = 0;
    for (const auto& [w, h] : sides) total += usize(w) * h * pixel;
    // Only the levels after the first are zeroed before they are written.
    if (owned != nullptr) {
      // `pixels` views this same buffer, which now belongs to the chain and may be reallocated by
      // the resize below. From here on only chain.bytes may be read.
      chain.bytes = std::move(*owned);
    } else {
      chain.bytes.reserve(total);
      chain.bytes.assign(pixels.begin(), pixels.end());
    }
    // The size must be final before the loop, because source and destination both point into this
    // buffer and a reallocation would leave them dangling.
    chain.bytes.resize(total);
    usize at = 0;
    for (usize level = 1; level < sides.size(); ++level) {
      const auto [pw, ph] = sides[level - 1];
      const auto [w, h] = sides[level];
      const usize previous = usize(pw) * ph * pixel;
      // The source ends exactly where the destination begins, so the two never overlap. For a 4x4
      // RGBA8 image the levels start at bytes 0, 64 and 80 of 84.
      resample_into(*layout, std::span<const u8>(chain.bytes).subspan(at, previous), pw, ph, w, h, filter,
                    chain.bytes.data() + at + previous);
      at += previous;
    }
    return chain;
  }
  // Smaller levels are resampled from raw pixels, never from compressed blocks, so compression
  // losses do not add up from level to level.
  std::vector<u8> current(pixels.begin(), pixels.end());
  std::vector<u8> next;
  for (usize level = 0; level < sides.size(); ++level) {
    const auto [w, h] = sides[level];
    if (level > 0) {
      const auto [pw, ph] = sides[level - 1];
      next.resize(usize(w) * h * pixel);
      resample_into(*layout, current, pw, ph, w, h, filter, next.data());
      // `current` now holds this level at exactly its own size, as try_compress requires, and the
      // older buffer is reused for the next level.
      std::swap(current, next);
    }
    // Dereferenced without a test: compressed_kind has accepted this kind and the sizes match by
    // construction. The two functions must therefore go on accepting the same kinds.
    auto compressed = try_compress(kind, current, w, h, compression);
    chain.bytes.insert(chain.bytes.end(), compressed->first.begin(), compressed->first.end());
    chain.pixel_kind = compressed->second;
  }
  return chain;
}

}  // namespace mip_cpp

std::expected<MipChain, TextureError> build_mip_chain(TexturePixelKind kind, std::span<const u8> pixels,
                                                      u32 width, u32 height, MipFilter filter,
                                                      CompressionOptions compression) {
  // Without an owned buffer the caller's pixels are copied and stay unchanged.
  return mip_cpp::build_chain(kind, pixels, nullptr, width, height, filter, compression);
}

std::expected<MipChain, TextureError> build_mip_chain(TexturePixelKind kind, std::vector<u8>&& pixels,
                                                      u32 width, u32 height, MipFilter filter,
                                                      CompressionOptions compression) {
  // The vector is emptied only when the chain stays uncompressed; on an error or with compression
  // it keeps its contents. Callers should count it as moved from in either case.
  return mip_cpp::build_chain(kind, pixels, &pixels, width, height, filter, compression);
}

}  // namespace torvu
