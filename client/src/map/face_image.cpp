/*
 * Decodes pictures to tightly packed 8-bit RGB, crops and resamples them, and encodes them as JPEG
 * to a file or to memory. Both JPEG paths hand stb a callback, which either goes through a fixed
 * buffer to a descriptor or appends to a vector. Resizing runs in two passes, rows first and then
 * columns, each driven by weights worked out once per output position. A separate colour helper
 * turns sRGB bytes into linear light through a lazily built table and boosts the bright end.
 */
#include "client/map/face_image.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "torvu-core/io.hpp"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace varlen::client {
namespace face_image_cpp {

using game::u64;
using game::usize;

// Where a JPEG goes: into an 8 KiB buffer, written out whenever it fills; the first failed write
// is kept and ends the writing.
struct BufferedFile {
  int fd = -1;
  std::array<u8, 8192> buffer{};
  usize used = 0;
  int error = 0;

  // A write may take only part of the data, so the loop carries on from the bytes already done.
  // The buffer counts as empty afterwards even on failure, because the stored error stops further
  // output.
  void flush() {
    usize done = 0;
    while (error == 0 && done < used) {
      const ssize_t n = ::write(fd, buffer.data() + done, used - done);
      // An interrupted write has stored nothing, so it is simply tried again.
      if (n < 0 && errno == EINTR) continue;
      // A write that returns zero sets no errno; recording it as EIO also keeps the loop from
      // spinning forever.
      if (n <= 0) error = n < 0 ? errno : EIO;
      else done += static_cast<usize>(n);
    }
    used = 0;
  }
  void append(const u8* data, usize size) {
    while (size > 0 && error == 0) {
      // There is at least one free byte here, since a full buffer is flushed at once, so each
      // round makes progress.
      const usize take = std::min(size, buffer.size() - used);
      std::memcpy(buffer.data() + used, data, take);
      used += take, data += take, size -= take;
      if (used == buffer.size()) flush();
    }
  }
};

void append_to_file(void* context, void* data, int size) {
  static_cast<BufferedFile*>(context)->append(static_cast<const u8*>(data), static_cast<usize>(size));
}

void append_to_vector(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<u8>*>(context);
  const u8* bytes = static_cast<const u8*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// The weight is 1 at distance 0, 0.5625 at 0.5, 0 at 1 and -0.0625 at 1.5. The negative lobe
// sharpens edges but can push sums outside 0 to 255, which is why results are clamped in to_byte.
f32 catmull_rom(f32 x) {
  x = std::abs(x);
  if (x < 1.0f) return (1.5f * x - 2.5f) * x * x + 1.0f;
  if (x < 2.0f) return ((-0.5f * x + 2.5f) * x - 4.0f) * x + 2.0f;
  return 0.0f;
}

// The taps of one output position: the first source index and the normalised weights.
struct Taps {
  usize first = 0;
  std::vector<f32> weights;
};

// Both sizes must be non-zero. Shrinking widens the kernel by the ratio so that every source pixel
// contributes; enlarging keeps it at two pixels each side. For 4 to 2, ratio and scale are 2 and
// support is 4, so output 0 has its centre at 1.0 and uses sources 0 to 3.
std::vector<Taps> resample_taps(u32 source, u32 target) {
  const f32 ratio = static_cast<f32>(source) / static_cast<f32>(target);
  const f32 scale = std::max(ratio, 1.0f);
  const f32 support = 2.0f * scale;
  std::vector<Taps> taps(target);
  for (u32 i = 0; i < target; ++i) {
    const f32 centre = (static_cast<f32>(i) + 0.5f) * ratio;
    // Clamping to the image keeps every tap a valid index, so the resize loops need no bounds
    // checks of their own.
    const long lo = std::max(0L, static_cast<long>(std::floor(centre - support)));
    const long hi = std::min(static_cast<long>(source), static_cast<long>(std::ceil(centre + support)));
    Taps& t = taps[i];
    t.first = static_cast<usize>(lo);
    f32 sum = 0.0f;
    for (long j = lo; j < hi; ++j) {
      const f32 w = catmull_rom((static_cast<f32>(j) + 0.5f - centre) / scale);
      t.weights.push_back(w);
      sum += w;
    }
    // Taps cut off at the border, and the sampled kernel itself, need not add up to 1; dividing by
    // the sum keeps a flat colour flat right up to the edge.
    if (sum != 0.0f)
      for (f32& w : t.weights) w /= sum;
  }
  return taps;
}

// Rounds half up, as lround does for the non-negative values left after the clamp (NaN gives 0).
u8 to_byte(f32 v) { return static_cast<u8>(static_cast<int>((v >= 0.0f ? std::min(v, 255.0f) : 0.0f) + 0.5f)); }

const std::array<f32, 256>& srgb_to_linear_table() {
  // Built on the first call and shared by later ones; the language makes this initialisation
  // happen once even with several threads.
  static const std::array<f32, 256> table = [] {
    std::array<f32, 256> t{};
    for (usize i = 0; i < 256; ++i) {
      const f32 c = static_cast<f32>(i) / 255.0f;
      t[i] = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    }
    return t;
  }();
  return table;
}

}  // namespace face_image_cpp

using namespace face_image_cpp;

std::expected<RgbImage, std::string> decode_rgb_image(std::span<const u8> bytes) {
  // stb takes the length as an int, so a longer input has to be turned away before the cast.
  if (bytes.size() > static_cast<usize>(std::numeric_limits<int>::max()))
    return std::unexpected(std::string("file too large"));
  const int size = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  // Only the header is read here, so the dimensions can be checked before memory for the pixels is
  // allocated.
  if (stbi_info_from_memory(bytes.data(), size, &w, &h, &channels) == 0)
    return std::unexpected(std::string(stbi_failure_reason()));
  // The limit is 2^28 pixels, so 16384 x 16384 just passes. The product is taken in 64 bits
  // because it could overflow an int.
  if (w <= 0 || h <= 0 || static_cast<u64>(w) * static_cast<u64>(h) > (u64(1) << 28))
    return std::unexpected(std::string("image too large"));
  // The final 3 makes stb deliver RGB whatever the file holds; channels receives the file's own
  // count and is not used further.
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), size, &w, &h, &channels, 3);
  if (pixels == nullptr) return std::unexpected(std::string(stbi_failure_reason()));
  RgbImage image{static_cast<u32>(w), static_cast<u32>(h), {}};
  image.pixels.assign(pixels, pixels + static_cast<usize>(w) * static_cast<usize>(h) * 3);
  stbi_image_free(pixels);
  return image;
}

// The error kind tells a file that could not be loaded from one whose contents could not be
// decoded.
std::expected<RgbImage, ImageReadError> read_rgb_image(const std::filesystem::path& path) {
  auto bytes = torvu::io::load_file(path);
  if (!bytes) {
    const torvu::io::FileError& error = bytes.error();
    return std::unexpected(ImageReadError{ImageReadError::Kind::Open,
                                          error.kind() == torvu::io::FileError::Kind::Io
                                              ? torvu::io::io_error_text(error.code())
                                              : error.to_string()});
  }
  auto image = decode_rgb_image(*bytes);
  if (!image) return std::unexpected(ImageReadError{ImageReadError::Kind::Decode, std::move(image.error())});
  return std::move(*image);
}

// Any existing file at the path is truncated on opening, before encoding starts. Encoder refusal
// is reported ahead of a write error, and a write error ahead of a failed close.
std::expected<void, ImageWriteError> write_jpeg(const std::filesystem::path& path, const RgbImage& image,
                                                int quality) {
  BufferedFile file;
  do {
    file.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (file.fd < 0 && errno == EINTR);
  if (file.fd < 0) return std::unexpected(ImageWriteError{ImageWriteError::Kind::Create, std::strerror(errno)});
  const int ok = stbi_write_jpg_to_func(append_to_file, &file, static_cast<int>(image.width),
                                        static_cast<int>(image.height), 3, image.pixels.data(), quality);
  // The encoder's last bytes rarely fill the buffer, so the end of the picture would be lost
  // without this.
  file.flush();
  // Closed before any result is checked, so that every return below has already released the
  // descriptor.
  const int closed = ::close(file.fd);
  if (ok == 0) return std::unexpected(ImageWriteError{ImageWriteError::Kind::Encode, "encoder refused the image"});
  if (file.error != 0)
    return std::unexpected(ImageWriteError{ImageWriteError::Kind::Encode, std::strerror(file.error)});
  if (closed != 0) return std::unexpected(ImageWriteError{ImageWriteError::Kind::Encode, std::strerror(errno)});
  return {};
}

std::vector<u8> encode_jpeg(const RgbImage& image, int quality) {
  std::vector<u8> out;
  stbi_write_jpg_to_func(append_to_vector, &out, static_cast<int>(image.width), static_cast<int>(image.height),
                         3, image.pixels.data(), quality);
  return out;
}

// Expects width * height * 4 bytes and drops the alpha. A 1920x1080 frame gives side 1080, left
// 420 and top 0; an odd surplus leaves its extra column or row on the right or bottom.
RgbImage crop_centred_square(u32 width, u32 height, std::span<const u8> rgba) {
  const u32 side = std::min(width, height);
  const u32 left = (width - side) / 2, top = (height - side) / 2;
  RgbImage out{side, side, std::vector<u8>(static_cast<usize>(side) * side * 3)};
  for (u32 y = 0; y < side; ++y) {
    const u8* src = rgba.data() + (static_cast<usize>(top + y) * width + left) * 4;
    u8* dst = out.pixels.data() + static_cast<usize>(y) * side * 3;
    for (u32 x = 0; x < side; ++x, src += 4, dst += 3) dst[0] = src[0], dst[1] = src[1], dst[2] = src[2];
  }
  return out;
}

// The intermediate picture has the source width and the target height and stays in floats, so
// overshoot and fractions survive until the second pass rounds once.
RgbImage resize_catmull_rom(const RgbImage& image, u32 width, u32 height) {
  RgbImage out{width, height, std::vector<u8>(static_cast<usize>(width) * height * 3)};
  // An empty source or target gives a zero-filled picture of the requested size and avoids a
  // division by zero in the tap computation.
  if (image.width == 0 || image.height == 0 || width == 0 || height == 0) return out;
  const usize row = static_cast<usize>(image.width) * 3;
  // Vertical: every output row a weighted sum of whole source rows.
  std::vector<f32> columns(row * height, 0.0f);
  const std::vector<Taps> vertical = resample_taps(image.height, height);
  // In blocks of eight values summed in registers over the taps: a fixed count the compiler
  // turns into vector code at -O2, and one store per value.
  constexpr usize kBlock = 8;
  for (u32 y = 0; y < height; ++y) {
    f32* acc = columns.data() + row * y;
    const Taps& t = vertical[y];
    const u8* first = image.pixels.data() + row * t.first;
    usize i = 0;
    for (; i + kBlock <= row; i += kBlock) {
      f32 sum[kBlock] = {};
      for (usize k = 0; k < t.weights.size(); ++k) {
        const f32 w = t.weights[k];
        const u8* src = first + row * k + i;
        for (usize j = 0; j < kBlock; ++j) sum[j] += w * static_cast<f32>(src[j]);
      }
      for (usize j = 0; j < kBlock; ++j) acc[i + j] = sum[j];
    }
    // The values left after the last full block: a row 5 pixels wide has 15, of which 8 go through
    // the block and 7 come here. Adding in place works because columns starts at zero.
    for (; i < row; ++i)
      for (usize k = 0; k < t.weights.size(); ++k) acc[i] += t.weights[k] * static_cast<f32>(first[row * k + i]);
  }
  const std::vector<Taps> horizontal = resample_taps(image.width, width);
  for (u32 y = 0; y < height; ++y) {
    const f32* src = columns.data() + row * y;
    u8* dst = out.pixels.data() + static_cast<usize>(y) * width * 3;
    for (u32 x = 0; x < width; ++x) {
      const Taps& t = horizontal[x];
      f32 r = 0.0f, g = 0.0f, b = 0.0f;
      const f32* p = src + t.first * 3;
      for (usize k = 0; k < t.weights.size(); ++k, p += 3) {
        const f32 w = t.weights[k];
        r += w * p[0], g += w * p[1], b += w * p[2];
      }
      dst[3 * x] = to_byte(r), dst[3 * x + 1] = to_byte(g), dst[3 * x + 2] = to_byte(b);
    }
  }
  return out;
}

// Luma is taken from the linear colour. Up to 0.7 the colour is unchanged, then a smooth step
// raises the gain to 15 at 1.0; luma 0.85 gives t = 0.5 and a gain of 8. Scaling all channels
// alike keeps the hue.
glm::vec3 expand_highlights(u8 r, u8 g, u8 b) {
  const auto& table = srgb_to_linear_table();
  const glm::vec3 c(table[r], table[g], table[b]);
  const f32 luma = 0.299f * c.x + 0.587f * c.y + 0.114f * c.z;
  const f32 t = std::clamp((luma - 0.7f) / 0.3f, 0.0f, 1.0f);
  return c * (1.0f + 14.0f * t * t * (3.0f - 2.0f * t));
}

}  // namespace varlen::client
