// Image files to textures: DDS containers taken as stored, everything else decoded into its
// own colour type, then levels and compression as the import options ask.
#include <stb_image.h>
#include <tiffio.h>
#include <tinyexr.h>

#include <climits>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "torvu-texture/compress.hpp"
#include "torvu-texture/mip.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu {

namespace decode_cpp {

// Decoded pixels beyond this are refused before anything is decoded.
constexpr u64 kMaxDecodedBytes = u64(512) << 20;
// The limit holds for width, height and volume depth. It also bounds the level count: 16384 allows
// log2 14 plus 1, that is 15 levels.
constexpr u32 kMaxDdsSide = 16384;

// What the TIFF, EXR and stb decoders hand back: tightly packed rows, top row first for the stb
// decoder, with `kind` telling how many bytes a pixel takes.
struct Image {
  std::vector<u8> pixels;
  TexturePixelKind kind = TexturePixelKind::RGBA8;
  u32 width = 0;
  u32 height = 0;
};

// The copy allows any alignment. There is no bounds check, so the caller makes sure that at + 4
// bytes exist; the value is taken in the host's byte order.
u32 read_u32(std::span<const u8> data, usize at) {
  u32 v;
  std::memcpy(&v, data.data() + at, 4);
  return v;
}

// Packs the first character into the lowest byte, as a little-endian read of the file sees it:
// "DXT1" becomes 0x31545844.
constexpr u32 fourcc(const char (&s)[5]) {
  return u32(u8(s[0])) | (u32(u8(s[1])) << 8) | (u32(u8(s[2])) << 16) | (u32(u8(s[3])) << 24);
}

enum class DdsFormat : u8 { G16R16, A8, L8, A8L8, L16, R8G8B8, A8R8G8B8, Dxt1, Dxt3, Dxt5 };

struct DdsHeader {
  u32 width = 0;
  u32 height = 0;
  u32 depth = 0;
  u32 mip_count = 0;
  u32 caps2 = 0;
  std::optional<DdsFormat> format;  // none: not a Direct3D 9 format
  usize data_offset = 0;
};

// None when the data is no DDS container at all (then it is decoded as an ordinary image).
std::optional<DdsHeader> parse_dds(std::span<const u8> data) {
  // 128 is the 4-byte magic plus the 124-byte header. This one check covers all fixed-offset reads
  // below, the last of which ends at byte 116.
  if (data.size() < 128 || std::memcmp(data.data(), "DDS ", 4) != 0) return std::nullopt;
  // Both structures store their own size, 124 for the header and 32 for the pixel format. A
  // mismatch means the data is not treated as DDS, and the caller tries the other decoders.
  if (read_u32(data, 4) != 124 || read_u32(data, 76) != 32) return std::nullopt;
  DdsHeader header;
  header.height = read_u32(data, 12);
  header.width = read_u32(data, 16);
  header.depth = read_u32(data, 24);
  header.mip_count = read_u32(data, 28);
  header.caps2 = read_u32(data, 112);
  header.data_offset = 128;
  const u32 flags = read_u32(data, 80);
  const u32 code = read_u32(data, 84);
  const u32 bits = read_u32(data, 88);
  const u32 r = read_u32(data, 92);
  const u32 g = read_u32(data, 96);
  const u32 b = read_u32(data, 100);
  const u32 a = read_u32(data, 104);
  constexpr u32 kAlphaPixels = 0x1, kAlpha = 0x2, kFourCc = 0x4, kRgb = 0x40, kLuminance = 0x20000;
  if (flags & kFourCc) {
    // The DX10 extension adds 20 bytes, hence 148. `format` stays empty for it, so decode_dds
    // reports an unsupported format instead of the data falling through to the image decoders.
    if (code == fourcc("DX10")) {
      if (data.size() < 148) return std::nullopt;
      header.data_offset = 148;
    } else if (code == fourcc("DXT1")) {
      header.format = DdsFormat::Dxt1;
    } else if (code == fourcc("DXT3")) {
      header.format = DdsFormat::Dxt3;
    } else if (code == fourcc("DXT5")) {
      header.format = DdsFormat::Dxt5;
    } else if (code == 34) {  // the Direct3D 9 format number of G16R16
      header.format = DdsFormat::G16R16;
    }
  } else if ((flags & kRgb) && bits == 32 && r == 0xFFFF && g == 0xFFFF0000) {
    header.format = DdsFormat::G16R16;
  } else if ((flags & kRgb) && bits == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF && (flags & kAlphaPixels) &&
             a == 0xFF000000) {
    header.format = DdsFormat::A8R8G8B8;
  } else if ((flags & kRgb) && bits == 24 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF) {
    header.format = DdsFormat::R8G8B8;
  } else if ((flags & kLuminance) && bits == 16 && (flags & kAlphaPixels) && r == 0xFF && a == 0xFF00) {
    header.format = DdsFormat::A8L8;
  } else if ((flags & kLuminance) && bits == 8 && r == 0xFF) {
    header.format = DdsFormat::L8;
  } else if ((flags & kLuminance) && bits == 16 && r == 0xFFFF) {
    header.format = DdsFormat::L16;
  } else if ((flags & kAlpha) && bits == 8 && a == 0xFF) {
    header.format = DdsFormat::A8;
  }
  return header;
}

TexturePixelKind dds_pixel_kind(DdsFormat format) {
  switch (format) {
    case DdsFormat::G16R16: return TexturePixelKind::RG16;
    case DdsFormat::A8:
    case DdsFormat::L8: return TexturePixelKind::R8;
    case DdsFormat::A8L8: return TexturePixelKind::RG8;
    case DdsFormat::L16: return TexturePixelKind::R16;
    case DdsFormat::R8G8B8: return TexturePixelKind::RGB8;
    case DdsFormat::A8R8G8B8: return TexturePixelKind::RGBA8;
    case DdsFormat::Dxt1: return TexturePixelKind::DXT1RGBA;
    case DdsFormat::Dxt3: return TexturePixelKind::DXT3RGBA;
    case DdsFormat::Dxt5: return TexturePixelKind::DXT5RGBA;
  }
  return TexturePixelKind::RGBA8;
}

// Number of halvings until 1 is reached: 256 gives 8, 300 also gives 8, and both 0 and 1 give 0.
u32 log2_floor(u32 v) {
  u32 n = 0;
  while (v > 1) {
    v >>= 1;
    ++n;
  }
  return n;
}

// A header is trusted only within bounds: sides, a level count that the sides allow, and data
// for every level it declares.
std::expected<Texture, TextureError> decode_dds(std::span<const u8> data, const DdsHeader& header) {
  if (!header.format) return std::unexpected(TextureError::unsupported_format());
  Texture texture;
  texture.pixel_kind = dds_pixel_kind(*header.format);
  // A count of 0 is read as a single level, so at least the base image is expected.
  texture.mip_count = header.mip_count > 0 ? header.mip_count : 1;
  constexpr u32 kCubeMap = 0x200, kVolume = 0x200000;
  u32 largest = std::max(header.width, header.height);
  // The cube flag is tested first, so a header with both flags set is read as a cube, whose side
  // is taken from the width alone.
  if (header.caps2 & kCubeMap) {
    texture.kind = TextureKind::cube(header.width);
    largest = header.width;
  } else if (header.caps2 & kVolume) {
    const u32 depth = std::max<u32>(header.depth, 1);
    texture.kind = TextureKind::volume(header.width, header.height, depth);
    // Depth counts towards the longest side because the levels of a volume may go on until its
    // depth has been halved to 1 as well.
    largest = std::max(largest, depth);
    if (depth > kMaxDdsSide) return std::unexpected(TextureError::unsupported_format());
  } else {
    texture.kind = TextureKind::rectangle(header.width, header.height);
  }
  // Runs before the byte size is computed, so that calculation only sees bounded sides and level
  // counts. With a longest side of 256, nine levels pass and ten are refused.
  if (header.width == 0 || header.height == 0 || header.width > kMaxDdsSide || header.height > kMaxDdsSide ||
      texture.mip_count > log2_floor(largest) + 1) {
    return std::unexpected(TextureError::unsupported_format());
  }
  const std::optional<u64> size = bytes_in_mip_chain(texture.kind, texture.pixel_kind, texture.mip_count);
  // The subtraction cannot wrap, because parse_dds has checked that the data reaches at least to
  // `data_offset`.
  if (!size || data.size() - header.data_offset < *size) return std::unexpected(TextureError::unsupported_format());
  // Exactly the declared levels: trailing bytes would not fit the mip layout.
  texture.bytes.assign(data.begin() + static_cast<std::ptrdiff_t>(header.data_offset),
                       data.begin() + static_cast<std::ptrdiff_t>(header.data_offset + *size));
  if (*header.format == DdsFormat::G16R16) {
    for (usize i = 0; i + 4 <= texture.bytes.size(); i += 4) {
      std::swap(texture.bytes[i], texture.bytes[i + 2]);
      std::swap(texture.bytes[i + 1], texture.bytes[i + 3]);
    }
  }
  return texture;
}

std::string stb_reason() {
  // The reason may be null, and building a std::string from a null pointer is undefined, hence the
  // fallback text.
  const char* reason = stbi_failure_reason();
  return reason != nullptr ? reason : "unknown image format";
}

// `component` is the size of one channel in bytes. Two channels of 2 bytes give LuminanceAlpha16,
// for example; counts outside 1 to 4 are clamped so that the table index stays valid.
TexturePixelKind kind_of_channels(int channels, usize component) {
  static constexpr TexturePixelKind k8[] = {TexturePixelKind::Luminance8, TexturePixelKind::LuminanceAlpha8,
                                           TexturePixelKind::RGB8, TexturePixelKind::RGBA8};
  static constexpr TexturePixelKind k16[] = {TexturePixelKind::Luminance16, TexturePixelKind::LuminanceAlpha16,
                                            TexturePixelKind::RGB16, TexturePixelKind::RGBA16};
  const usize i = static_cast<usize>(std::clamp(channels, 1, 4) - 1);
  // Float pixels exist here with three or four channels only, and fewer than four count as RGB32F.
  // The caller therefore has to bring its channel count to 3 or 4 before it computes sizes.
  if (component == 4) return i == 3 ? TexturePixelKind::RGBA32F : TexturePixelKind::RGB32F;
  return component == 2 ? k16[i] : k8[i];
}

// `with_levels`: the pixels get room for every mip level behind them, so that the chain is
// built in their buffer without another copy.
std::expected<Image, TextureError> decode_stb(std::span<const u8> data, bool with_levels) {
  // stb takes the length as an int, so longer data has to be refused before the cast.
  if (data.size() > static_cast<usize>(INT_MAX)) return std::unexpected(TextureError::image("image too large"));
  const auto* bytes = data.data();
  const int size = static_cast<int>(data.size());
  int width = 0, height = 0, channels = 0;
  // Reads only the header, which gives the dimensions for the size limit before any pixel buffer
  // is allocated.
  if (stbi_info_from_memory(bytes, size, &width, &height, &channels) == 0) {
    return std::unexpected(TextureError::image(stb_reason()));
  }
  const bool hdr = stbi_is_hdr_from_memory(bytes, size) != 0;
  const bool wide = !hdr && stbi_is_16_bit_from_memory(bytes, size) != 0;
  // Float images keep three or four channels.
  if (hdr) channels = channels == 4 || channels == 2 ? 4 : 3;
  const usize component = hdr ? 4 : wide ? 2 : 1;
  // Counted in the decoded format: 8192x8192 RGBA8 is 256 MiB and passes, while the same size with
  // 16-bit channels is exactly 512 MiB and still passes, since only more than the limit is
  // refused.
  if (static_cast<u64>(width) * static_cast<u64>(height) * static_cast<u64>(channels) * component > kMaxDecodedBytes) {
    return std::unexpected(TextureError::image("Image size exceeds the decoding limit"));
  }
  int w = 0, h = 0, c = 0;
  void* pixels = nullptr;
  if (hdr) {
    // The channel count is forced here, whereas the integer loaders below are given 0 and keep the
    // file's own count.
    pixels = stbi_loadf_from_memory(bytes, size, &w, &h, &c, channels);
  } else if (wide) {
    pixels = stbi_load_16_from_memory(bytes, size, &w, &h, &c, 0);
  } else {
    pixels = stbi_load_from_memory(bytes, size, &w, &h, &c, 0);
  }
  if (pixels == nullptr) return std::unexpected(TextureError::image(stb_reason()));
  // For floats `c` reports the channels in the file, not those in the buffer, so only the integer
  // paths may take it over.
  if (!hdr) channels = c;
  Image image;
  image.width = static_cast<u32>(w);
  image.height = static_cast<u32>(h);
  image.kind = kind_of_channels(channels, component);
  const usize byte_count = usize(image.width) * image.height * static_cast<usize>(channels) * component;
  // The levels after the first take less than a third of it.
  if (with_levels) image.pixels.reserve(byte_count + byte_count / 3 + static_cast<usize>(channels) * component);
  image.pixels.assign(static_cast<u8*>(pixels), static_cast<u8*>(pixels) + byte_count);
  // The pixels were copied above; stb's buffer has to go back through its own free function.
  stbi_image_free(pixels);
  return image;
}

// ---- TIFF ------------------------------------------------------------------------------------

struct TiffMemory {
  std::span<const u8> data;
  toff_t at = 0;
};

tsize_t tiff_read(thandle_t handle, tdata_t buffer, tsize_t size) {
  auto* m = static_cast<TiffMemory*>(handle);
  // The position may lie beyond the end after a seek. Returning 0 there also keeps the subtraction
  // below from wrapping.
  if (size < 0 || m->at >= m->data.size()) return 0;
  // A short read at the end of the data returns what is left, and the library notices the missing
  // bytes from the count.
  const usize n = std::min<usize>(static_cast<usize>(size), m->data.size() - m->at);
  std::memcpy(buffer, m->data.data() + m->at, n);
  m->at += n;
  return static_cast<tsize_t>(n);
}
tsize_t tiff_write(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t tiff_seek(thandle_t handle, toff_t offset, int whence) {
  auto* m = static_cast<TiffMemory*>(handle);
  // SEEK_SET is the remaining case and starts from 0. The position is stored without clamping;
  // tiff_read deals with one past the end.
  toff_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->data.size() : 0;
  m->at = base + offset;
  return m->at;
}
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t handle) { return static_cast<TiffMemory*>(handle)->data.size(); }
// Returning 0 tells the library that no mapping is available, so it fetches the data through
// tiff_read.
int tiff_map(thandle_t, tdata_t*, toff_t*) { return 0; }
void tiff_unmap(thandle_t, tdata_t, toff_t) {}

bool is_tiff(std::span<const u8> data) {
  // "II" marks little-endian and "MM" big-endian files; the number 42 follows in that same byte
  // order.
  return data.size() >= 4 && ((data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
                              (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42));
}

std::expected<Image, TextureError> decode_tiff(std::span<const u8> data) {
  // The library keeps a pointer to this object, so it is declared before the closer below and
  // outlives the TIFFClose call.
  TiffMemory memory{data};
  // These handlers are global to the library, not to this file handle. Null silences its messages;
  // failures reach the caller through the returned errors.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TIFF* tiff = TIFFClientOpen("memory", "rm", &memory, tiff_read, tiff_write, tiff_seek, tiff_close, tiff_size,
                              tiff_map, tiff_unmap);
  if (tiff == nullptr) return std::unexpected(TextureError::image("malformed TIFF image"));
  // Closes the handle on every return from here on, including the early error returns.
  struct Closer {
    TIFF* t;
    ~Closer() { TIFFClose(t); }
  } closer{tiff};
  // A missing dimension tag leaves its zero in place, which the check below turns into an error.
  // The defaulted getters fill in the TIFF default when a tag is absent.
  u32 width = 0, height = 0;
  u16 samples = 1, bits = 8, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT, photometric = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  if (width == 0 || height == 0) return std::unexpected(TextureError::image("malformed TIFF image"));
  // Sixteen bytes per pixel is more than either path below stores, the largest being four 16-bit
  // channels, or 8 bytes.
  if (u64(width) * height * 16 > kMaxDecodedBytes) {
    return std::unexpected(TextureError::image("Image size exceeds the decoding limit"));
  }
  Image image;
  image.width = width;
  image.height = height;
  // Only interleaved, unsigned 8- or 16-bit samples whose values can be used directly take the
  // scanline path, which keeps the file's own channel count and depth. Palettes, inverted greys,
  // separate planes and float samples need conversion.
  const bool plain = planar == PLANARCONFIG_CONTIG && format == SAMPLEFORMAT_UINT && samples >= 1 && samples <= 4 &&
                     (bits == 8 || bits == 16) &&
                     (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_RGB);
  if (plain) {
    const usize component = bits / 8;
    const usize row_bytes = usize(width) * samples * component;
    // TIFFReadScanline writes as many bytes as the library thinks a row has. If that differed from
    // the computed row size, rows would overlap or the last one would run past the buffer.
    if (static_cast<u64>(TIFFScanlineSize(tiff)) != row_bytes) {
      return std::unexpected(TextureError::image("malformed TIFF image"));
    }
    image.kind = kind_of_channels(samples, component);
    image.pixels.resize(row_bytes * height);
    // Rows are read in ascending order, as compressed strips can only be decoded from their start
    // onwards.
    for (u32 y = 0; y < height; ++y) {
      if (TIFFReadScanline(tiff, image.pixels.data() + y * row_bytes, y, 0) < 0) {
        return std::unexpected(TextureError::image("malformed TIFF image"));
      }
    }
    return image;
  }
  // Everything else through the library's own conversion to 8-bit RGBA.
  image.kind = TexturePixelKind::RGBA8;
  image.pixels.resize(usize(width) * height * 4);
  // The library packs each pixel into a 32-bit value with red in the lowest byte, which is R, G,
  // B, A in memory on a little-endian host. The requested orientation puts the top row first.
  if (TIFFReadRGBAImageOriented(tiff, width, height, reinterpret_cast<uint32_t*>(image.pixels.data()),
                                ORIENTATION_TOPLEFT, 0) == 0) {
    return std::unexpected(TextureError::image("unsupported TIFF image"));
  }
  return image;
}

// ---- EXR -------------------------------------------------------------------------------------

bool is_exr(std::span<const u8> data) {
  return data.size() >= 4 && data[0] == 0x76 && data[1] == 0x2f && data[2] == 0x31 && data[3] == 0x01;
}

std::expected<Image, TextureError> decode_exr(std::span<const u8> data) {
  EXRVersion version;
  if (ParseEXRVersionFromMemory(&version, data.data(), data.size()) != TINYEXR_SUCCESS) {
    return std::unexpected(TextureError::image("malformed EXR image"));
  }
  EXRHeader header;
  InitEXRHeader(&header);
  const char* error = nullptr;
  // On failure the library may allocate a message. It is copied into a string before being freed,
  // since the returned error outlives it.
  if (ParseEXRHeaderFromMemory(&header, &version, data.data(), data.size(), &error) != TINYEXR_SUCCESS) {
    std::string reason = error != nullptr ? error : "malformed EXR image";
    FreeEXRErrorMessage(error);
    return std::unexpected(TextureError::image(reason));
  }
  // The window's bounds are inclusive, so 0 to 1919 is 1920 wide. 64-bit arithmetic keeps the
  // difference of two extreme 32-bit bounds from overflowing.
  const i64 w = i64(header.data_window.max_x) - header.data_window.min_x + 1;
  const i64 h = i64(header.data_window.max_y) - header.data_window.min_y + 1;
  // The header served only to learn the size. It is released before the check, so neither the
  // error return nor the paths after it have to do so.
  FreeEXRHeader(&header);
  if (w <= 0 || h <= 0 || u64(w) * u64(h) * 16 > kMaxDecodedBytes) {
    return std::unexpected(TextureError::image("Image size exceeds the decoding limit"));
  }
  float* rgba = nullptr;
  int width = 0, height = 0;
  if (LoadEXRFromMemory(&rgba, &width, &height, data.data(), data.size(), &error) != TINYEXR_SUCCESS) {
    std::string reason = error != nullptr ? error : "malformed EXR image";
    FreeEXRErrorMessage(error);
    return std::unexpected(TextureError::image(reason));
  }
  Image image;
  image.width = static_cast<u32>(width);
  image.height = static_cast<u32>(height);
  image.kind = TexturePixelKind::RGBA32F;
  const auto* begin = reinterpret_cast<const u8*>(rgba);
  // The loader always delivers four 32-bit floats per pixel, whatever channels the file has, hence
  // 16 bytes.
  image.pixels.assign(begin, begin + usize(width) * height * 16);
  // tinyexr allocates the pixels with malloc, so they are released with free.
  std::free(rgba);
  return image;
}

// Inverts the second channel in place for kinds with at least three channels; one- and two-channel
// images stay as they are.
void flip_green(Image& image) {
  switch (image.kind) {
    case TexturePixelKind::RGB8:
    case TexturePixelKind::RGBA8: {
      const usize step = pixel_size(image.kind);
      // Starts at byte 1, the first green, and steps by whole pixels: a value of 200 becomes 55.
      for (usize i = 1; i < image.pixels.size(); i += step) image.pixels[i] = static_cast<u8>(255 - image.pixels[i]);
      break;
    }
    case TexturePixelKind::RGB16:
    case TexturePixelKind::RGBA16: {
      const usize step = pixel_size(image.kind);
      // Green begins at byte 2 when channels are 16 bits wide. Values go through a copy because
      // the byte buffer gives no alignment guarantee for wider types.
      for (usize i = 2; i + 1 < image.pixels.size(); i += step) {
        u16 v;
        std::memcpy(&v, image.pixels.data() + i, 2);
        v = static_cast<u16>(65535 - v);
        std::memcpy(image.pixels.data() + i, &v, 2);
      }
      break;
    }
    case TexturePixelKind::RGB32F:
    case TexturePixelKind::RGBA32F: {
      const usize step = pixel_size(image.kind);
      for (usize i = 4; i + 4 <= image.pixels.size(); i += step) {
        f32 v;
        std::memcpy(&v, image.pixels.data() + i, 4);
        v = 1.0f - v;
        std::memcpy(image.pixels.data() + i, &v, 4);
      }
      break;
    }
    default: break;
  }
}

// Filters that never sample smaller levels make a mip chain pointless, so this alone decides
// whether one is built at load time.
bool uses_mip_maps(TextureMinificationFilter filter) {
  return filter == TextureMinificationFilter::NearestMipMapNearest ||
         filter == TextureMinificationFilter::NearestMipMapLinear ||
         filter == TextureMinificationFilter::LinearMipMapNearest ||
         filter == TextureMinificationFilter::LinearMipMapLinear;
}

}  // namespace decode_cpp

std::expected<Texture, TextureError> Texture::load_from_memory(std::span<const u8> data, TextureImportOptions options) {
  using namespace decode_cpp;
  // DDS data keeps its stored levels and format: the green flip, level building and compression
  // further down do not apply to it. A header that was recognised but is unusable ends in an error
  // and is not tried as another image type.
  if (const std::optional<DdsHeader> header = parse_dds(data)) {
    auto texture = decode_dds(data, *header);
    if (texture) texture->apply_import_options(options);
    if (texture) texture->sampler_properties_modifications = 1;
    return texture;
  }
  const bool with_levels = uses_mip_maps(options.minification_filter);
  // TIFF and EXR are recognised by their first bytes because stb reads neither. Only the stb path
  // sets aside room for the levels; for the other two the buffer may be reallocated when the chain
  // grows.
  std::expected<Image, TextureError> image = is_tiff(data)  ? decode_tiff(data)
                                             : is_exr(data) ? decode_exr(data)
                                                            : decode_stb(data, with_levels);
  if (!image) return std::unexpected(std::move(image.error()));
  // Has to happen before levels and compression: the smaller levels are derived from the flipped
  // pixels, and block data no longer has separate green bytes.
  if (options.flip_green_channel) flip_green(*image);

  Texture texture;
  texture.kind = TextureKind::rectangle(image->width, image->height);
  texture.pixel_kind = image->kind;
  if (with_levels) {
    // Moving the pixels lets the chain reuse their buffer, so `image->pixels` must not be read
    // afterwards. The builder may change the pixel kind by compressing, which is why the kind is
    // taken from the chain.
    auto chain =
        build_mip_chain(image->kind, std::move(image->pixels), image->width, image->height, options.mip_filter,
                        options.compression);
    if (!chain) return std::unexpected(std::move(chain.error()));
    texture.bytes = std::move(chain->bytes);
    texture.pixel_kind = chain->pixel_kind;
    texture.mip_count = chain->mip_count;
  } else {
    texture.mip_count = 1;
    std::optional<std::pair<std::vector<u8>, TexturePixelKind>> compressed;
    if (options.compression != CompressionOptions::NoCompression) {
      // Gives nothing for kinds without a block format, such as Luminance8 or RGBA32F. Those keep
      // their decoded pixels, and the setting is no error for them.
      compressed = try_compress(image->kind, image->pixels, image->width, image->height, options.compression);
    }
    if (compressed) {
      texture.bytes = std::move(compressed->first);
      texture.pixel_kind = compressed->second;
    } else {
      texture.bytes = std::move(image->pixels);
    }
  }
  texture.apply_import_options(options);
  // Written after the import options, as in the DDS path, so a successfully loaded texture starts
  // with exactly 1.
  texture.sampler_properties_modifications = 1;
  return texture;
}

}  // namespace torvu
