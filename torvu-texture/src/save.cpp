// Level 0 of a rectangle texture as an image file. Everything is encoded in memory first, so
// that nothing touches the file system before the format and the colour type are known to work.
#include <stb_image_write.h>
#include <tiffio.h>
#include <tinyexr.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <cstring>

#include <fmt/format.h>

#include "torvu-resource/resource_path.hpp"
#include "torvu-texture/replace_file.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu {

namespace save_cpp {

enum class Format : u8 { Png, Jpeg, Bmp, Tga, Hdr, Tiff, Exr };

// Layout of one pixel as the encoders see it. channels * component is its size in bytes, so Rgb16
// takes 3 * 2 = 6. The name serves only for error messages.
struct ColorType {
  usize channels;
  usize component;  // bytes: 1, 2, or 4 for floats
  std::string_view name;
};

// Maps a pixel kind to the layout its bytes already have; nothing is converted. Two-channel kinds
// count as luminance plus alpha, so the G of RG8 ends up as alpha, and the sRGB kinds share the
// type of their linear twins. Kinds outside the list, such as BGR8, R32F, the half floats and the
// block-compressed ones, give nullopt, which save_image reports as an unsupported format.
std::optional<ColorType> color_type_of(TexturePixelKind kind) {
  switch (kind) {
    case TexturePixelKind::R8:
    case TexturePixelKind::Luminance8: return ColorType{1, 1, "L8"};
    case TexturePixelKind::RG8:
    case TexturePixelKind::LuminanceAlpha8: return ColorType{2, 1, "La8"};
    case TexturePixelKind::RGB8:
    case TexturePixelKind::SRGB8: return ColorType{3, 1, "Rgb8"};
    case TexturePixelKind::RGBA8:
    case TexturePixelKind::SRGBA8: return ColorType{4, 1, "Rgba8"};
    case TexturePixelKind::R16:
    case TexturePixelKind::Luminance16: return ColorType{1, 2, "L16"};
    case TexturePixelKind::RG16:
    case TexturePixelKind::LuminanceAlpha16: return ColorType{2, 2, "La16"};
    case TexturePixelKind::RGB16: return ColorType{3, 2, "Rgb16"};
    case TexturePixelKind::RGBA16: return ColorType{4, 2, "Rgba16"};
    case TexturePixelKind::RGB32F: return ColorType{3, 4, "Rgb32F"};
    case TexturePixelKind::RGBA32F: return ColorType{4, 4, "Rgba32F"};
    default: return std::nullopt;
  }
}

// The format of an extension (any letter case); `known` is set for formats read but not written.
std::optional<Format> format_of(std::string_view extension, bool& known) {
  std::string lower(extension);
  // The cast to u8 matters: std::tolower is undefined for negative values other than EOF, and a
  // plain char from a non-ASCII extension can be negative.
  std::ranges::transform(lower, lower.begin(), [](char c) { return static_cast<char>(std::tolower(u8(c))); });
  // Cleared on each call, so a true value can only come from the list below. Names are compared
  // without a dot: "png" matches, ".png" does not.
  known = false;
  if (lower == "png") return Format::Png;
  if (lower == "jpg" || lower == "jpeg") return Format::Jpeg;
  if (lower == "bmp") return Format::Bmp;
  if (lower == "tga") return Format::Tga;
  if (lower == "hdr") return Format::Hdr;
  if (lower == "tif" || lower == "tiff") return Format::Tiff;
  if (lower == "exr") return Format::Exr;
  for (std::string_view read_only : {"dds", "gif", "ico", "webp", "pnm", "pbm", "pgm", "ppm", "psd", "pic", "qoi"}) {
    if (lower == read_only) known = true;
  }
  return std::nullopt;
}

// Write callback for stb_image_write. It may be called several times for one image, so it appends
// to the vector passed as context instead of replacing what is there.
void append_to(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<u8>*>(context);
  out->insert(out->end(), static_cast<u8*>(data), static_cast<u8*>(data) + size);
}

TextureError unsupported_color(std::string_view format, const ColorType& color) {
  return TextureError::image(fmt::format("The encoder for {} does not support the color type {}", format, color.name));
}

// ---- 16-bit PNG --------------------------------------------------------------------------------

void png_chunk(std::vector<u8>& out, const char* type, std::span<const u8> data) {
  // The length counts the data alone, not the type or the CRC, and is stored high byte first: 13
  // becomes 0, 0, 0, 13.
  const u32 length = static_cast<u32>(data.size());
  const u8 size[4] = {u8(length >> 24), u8(length >> 16), u8(length >> 8), u8(length)};
  out.insert(out.end(), size, size + 4);
  // The CRC covers the type and the data but not the length, so the start is noted after the
  // length has gone in. For the empty IEND chunk it runs over the four type bytes only.
  const usize start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const u32 crc = static_cast<u32>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start)));
  const u8 c[4] = {u8(crc >> 24), u8(crc >> 16), u8(crc >> 8), u8(crc)};
  out.insert(out.end(), c, c + 4);
}

// Builds a 16-bit PNG by hand, since the stb writer used for 8-bit PNG takes one byte per channel.
// The rows are gathered in raw, compressed as one zlib stream and stored as a single IDAT chunk.
// The caller must pass 1 to 4 channels and at least width * channels * 2 * height bytes.
std::expected<std::vector<u8>, TextureError> encode_png16(std::span<const u8> pixels, u32 width, u32 height,
                                                          usize channels) {
  // PNG colour types, indexed by channel count minus one: grey, grey with alpha, RGB, RGBA.
  static constexpr u8 kColorTypes[] = {0, 4, 2, 6};
  std::vector<u8> raw;
  const usize row = usize(width) * channels * 2;
  // One extra byte per row holds the filter type: 2 RGBA pixels make a row of 16 bytes and take 17
  // here.
  raw.reserve((row + 1) * height);
  for (u32 y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    const u8* src = pixels.data() + y * row;
    // Samples are taken as little-endian, so 0x1234 arrives as 34 12 and leaves as 12 34.
    for (usize i = 0; i < row; i += 2) {
      raw.push_back(src[i + 1]);  // big-endian samples
      raw.push_back(src[i]);
    }
  }
  // compressBound gives the largest size the result can need. compress2 then overwrites
  // packed_size with the size really used, and the resize below cuts off the unused tail, which
  // would otherwise end up in the IDAT chunk.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<u8> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) {
    return std::unexpected(TextureError::image("PNG compression failed"));
  }
  packed.resize(packed_size);
  std::vector<u8> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Width and height go high byte first, then come bit depth 16, the colour type, and zeros for
  // deflate, the standard filter set and no interlacing.
  const u8 header[13] = {u8(width >> 24), u8(width >> 16), u8(width >> 8), u8(width), u8(height >> 24),
                         u8(height >> 16), u8(height >> 8), u8(height), 16, kColorTypes[channels - 1], 0, 0, 0};
  png_chunk(out, "IHDR", header);
  png_chunk(out, "IDAT", packed);
  png_chunk(out, "IEND", {});
  return out;
}

// ---- TIFF --------------------------------------------------------------------------------------

struct TiffSink {
  // Grows as libtiff writes, and is the finished file only once the handle has been closed.
  std::vector<u8> bytes;
  // Position of the next read or write, shared by the callbacks below.
  toff_t at = 0;
};

// Reads stop at the end of the buffer: with 10 bytes held and the position at 8, a request for 4
// returns 2.
tsize_t sink_read(thandle_t handle, tdata_t buffer, tsize_t size) {
  auto* s = static_cast<TiffSink*>(handle);
  if (size < 0 || s->at >= s->bytes.size()) return 0;
  const usize n = std::min<usize>(static_cast<usize>(size), s->bytes.size() - s->at);
  std::memcpy(buffer, s->bytes.data() + s->at, n);
  s->at += n;
  return static_cast<tsize_t>(n);
}
// Overwrites what lies at the position and grows the buffer only when the write runs past its end;
// libtiff goes back to fill in offsets in bytes it has already written. After a seek past the end,
// the resize fills the gap with zeros: 8 bytes held, position 10 and a write of 4 give 14 bytes,
// with bytes 8 and 9 zero.
tsize_t sink_write(thandle_t handle, tdata_t buffer, tsize_t size) {
  auto* s = static_cast<TiffSink*>(handle);
  if (size < 0) return 0;
  if (s->at + static_cast<usize>(size) > s->bytes.size()) s->bytes.resize(s->at + static_cast<usize>(size));
  std::memcpy(s->bytes.data() + s->at, buffer, static_cast<usize>(size));
  s->at += static_cast<usize>(size);
  return size;
}
// Moves the position without growing the buffer, which is left to sink_write. Any whence other
// than SEEK_CUR and SEEK_END counts from the start.
toff_t sink_seek(thandle_t handle, toff_t offset, int whence) {
  auto* s = static_cast<TiffSink*>(handle);
  const toff_t base = whence == SEEK_CUR ? s->at : whence == SEEK_END ? s->bytes.size() : 0;
  s->at = base + offset;
  return s->at;
}
// Nothing to release: the sink belongs to encode_tiff, which still needs its bytes after the
// close.
int sink_close(thandle_t) { return 0; }
toff_t sink_size(thandle_t handle) { return static_cast<TiffSink*>(handle)->bytes.size(); }
// Returning 0 tells libtiff that the data cannot be mapped, so it goes through sink_read instead.
int sink_map(thandle_t, tdata_t*, toff_t*) { return 0; }
void sink_unmap(thandle_t, tdata_t, toff_t) {}

std::expected<std::vector<u8>, TextureError> encode_tiff(std::span<const u8> pixels, u32 width, u32 height,
                                                         const ColorType& color) {
  TiffSink sink;
  TIFF* tiff = TIFFClientOpen("memory", "w", &sink, sink_read, sink_write, sink_seek, sink_close, sink_size,
                              sink_map, sink_unmap);
  if (tiff == nullptr) return std::unexpected(TextureError::image("TIFF encoding failed"));
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<u16>(color.channels));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<u16>(color.component * 8));
  // Readers take samples for unsigned integers unless told otherwise, so float data has to be
  // marked.
  TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, color.component == 4 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, color.channels >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  // The photometric tag accounts for one or three channels. The second of two or the fourth of
  // four must be declared as an extra sample, here as alpha that is not multiplied into the
  // colour.
  if (color.channels == 2 || color.channels == 4) {
    const u16 extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
  const usize row = usize(width) * color.channels * color.component;
  std::vector<u8> line(row);
  bool ok = true;
  for (u32 y = 0; y < height && ok; ++y) {
    // TIFFWriteScanline takes a non-const buffer while pixels is read-only, so each row is copied
    // out first.
    std::memcpy(line.data(), pixels.data() + y * row, row);
    ok = TIFFWriteScanline(tiff, line.data(), y, 0) >= 0;
  }
  // Closing flushes the remaining data and the directory into the sink, so it must come before
  // sink.bytes is handed out. It also frees the handle when a row has failed.
  TIFFClose(tiff);
  if (!ok) return std::unexpected(TextureError::image("TIFF encoding failed"));
  // A member of a local variable is not moved implicitly; without std::move the whole file would
  // be copied.
  return std::move(sink.bytes);
}

// ---- EXR ---------------------------------------------------------------------------------------

std::expected<std::vector<u8>, TextureError> encode_exr(std::span<const u8> pixels, u32 width, u32 height,
                                                        usize channels) {
  // Channels are stored by name in alphabetical order.
  const std::array<const char*, 4> names = channels == 4 ? std::array<const char*, 4>{"A", "B", "G", "R"}
                                                         : std::array<const char*, 4>{"B", "G", "R", ""};
  // Place of each named channel within an interleaved pixel, in step with names. In RGB data the B
  // of pixel 1 is float 1 * 3 + 2 = 5, at byte 20. With three channels the fourth entry is
  // padding, and the loops stop before it.
  const std::array<usize, 4> source = channels == 4 ? std::array<usize, 4>{3, 2, 1, 0} : std::array<usize, 4>{2, 1, 0, 0};
  // tinyexr wants one plane per channel, so the interleaved floats are split up. memcpy is used
  // because a span of bytes need not be aligned for floats.
  std::vector<std::vector<f32>> planes(channels, std::vector<f32>(usize(width) * height));
  for (usize i = 0; i < usize(width) * height; ++i) {
    for (usize c = 0; c < channels; ++c) std::memcpy(&planes[c][i], pixels.data() + (i * channels + source[c]) * 4, 4);
  }
  std::vector<unsigned char*> plane_pointers(channels);
  for (usize c = 0; c < channels; ++c) plane_pointers[c] = reinterpret_cast<unsigned char*>(planes[c].data());
  std::vector<EXRChannelInfo> infos(channels);
  std::vector<int> types(channels, TINYEXR_PIXELTYPE_FLOAT);
  for (usize c = 0; c < channels; ++c) {
    std::memset(&infos[c], 0, sizeof(EXRChannelInfo));
    // Copying at most the size minus one keeps the zero left by memset as the terminator.
    std::strncpy(infos[c].name, names[c], sizeof(infos[c].name) - 1);
  }
  EXRImage image;
  InitEXRImage(&image);
  image.num_channels = static_cast<int>(channels);
  image.images = plane_pointers.data();
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  EXRHeader header;
  InitEXRHeader(&header);
  header.num_channels = static_cast<int>(channels);
  // The header and the image only borrow these vectors, which must outlive the save call.
  // FreeEXRHeader and FreeEXRImage would call free on such arrays, so neither is used.
  header.channels = infos.data();
  header.pixel_types = types.data();
  // The type in the file equals the type in memory, so floats are not reduced to halves.
  header.requested_pixel_types = types.data();
  header.compression_type = TINYEXR_COMPRESSIONTYPE_NONE;
  unsigned char* memory = nullptr;
  const char* error = nullptr;
  const usize size = SaveEXRImageToMemory(&image, &header, &memory, &error);
  if (size == 0 || memory == nullptr) {
    // The message is copied before the library's buffer is released.
    std::string reason = error != nullptr ? error : "EXR encoding failed";
    FreeEXRErrorMessage(error);
    return std::unexpected(TextureError::image(reason));
  }
  std::vector<u8> out(memory, memory + size);
  std::free(memory);
  return out;
}

// Picks the encoder and turns down layouts it does not take: JPEG, BMP and TGA need 8-bit
// channels, HDR and EXR need floats, PNG takes 8 or 16 bits, and TIFF takes all of them. The stb
// cases leave their result in ok and out for the shared check at the end; the others return
// directly.
std::expected<std::vector<u8>, TextureError> encode(Format format, std::span<const u8> pixels, u32 width, u32 height,
                                                    const ColorType& color) {
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  const int c = static_cast<int>(color.channels);
  std::vector<u8> out;
  int ok = 0;
  switch (format) {
    case Format::Png:
      if (color.component == 2) return encode_png16(pixels, width, height, color.channels);
      if (color.component != 1) return std::unexpected(unsupported_color("Png", color));
      // The last argument is the distance between rows in bytes. Rows are tightly packed, so 100
      // RGB pixels give 300.
      ok = stbi_write_png_to_func(append_to, &out, w, h, c, pixels.data(), w * c);
      break;
    case Format::Jpeg:
      if (color.component != 1) return std::unexpected(unsupported_color("Jpeg", color));
      ok = stbi_write_jpg_to_func(append_to, &out, w, h, c, pixels.data(), 90);
      break;
    case Format::Bmp:
      if (color.component != 1) return std::unexpected(unsupported_color("Bmp", color));
      ok = stbi_write_bmp_to_func(append_to, &out, w, h, c, pixels.data());
      break;
    case Format::Tga:
      if (color.component != 1) return std::unexpected(unsupported_color("Tga", color));
      ok = stbi_write_tga_to_func(append_to, &out, w, h, c, pixels.data());
      break;
    case Format::Hdr:
      if (color.component != 4) return std::unexpected(unsupported_color("Hdr", color));
      ok = stbi_write_hdr_to_func(append_to, &out, w, h, c, reinterpret_cast<const float*>(pixels.data()));
      break;
    case Format::Tiff: return encode_tiff(pixels, width, height, color);
    case Format::Exr:
      if (color.component != 4) return std::unexpected(unsupported_color("OpenExr", color));
      return encode_exr(pixels, width, height, color.channels);
  }
  if (ok == 0 || out.empty()) return std::unexpected(TextureError::image("The image encoder failed"));
  return out;
}

}  // namespace save_cpp

// The order of the checks decides which error is reported: a cube or a DXT texture gives an
// unsupported format even when the extension is unknown too.
std::expected<void, TextureError> Texture::save_image(const std::filesystem::path& path) const {
  using namespace save_cpp;
  const auto* rectangle = std::get_if<TextureKind::Rectangle>(&kind.value);
  const std::optional<ColorType> color = color_type_of(pixel_kind);
  if (rectangle == nullptr || !color) return std::unexpected(TextureError::unsupported_format());
  const std::optional<std::string> extension = resource_path::extension(path);
  bool known = false;
  const std::optional<Format> format = format_of(extension.value_or(""), known);
  if (!format) {
    // known is set only when a listed name matched, so extension holds a value here.
    if (known) return std::unexpected(TextureError::image(fmt::format("The image format {} is not supported", *extension)));
    return std::unexpected(TextureError::image(fmt::format(
        "The file extension {} was not recognized as an image format", "\"" + extension.value_or("") + "\"")));
  }
  // Level 0 only: the image formats hold one image.
  const usize level0 = usize(rectangle->width) * rectangle->height * color->channels * color->component;
  // first(level0) below requires this many bytes. A 4 by 2 RGB16 texture needs 4 * 2 * 3 * 2 = 48;
  // anything after that, such as smaller mip levels, is left out.
  if (bytes.size() < level0) return std::unexpected(TextureError::image("The texture holds fewer bytes than its size"));
  auto encoded = encode(*format, std::span<const u8>(bytes).first(level0), rectangle->width, rectangle->height, *color);
  if (!encoded) return std::unexpected(std::move(encoded.error()));
  if (auto written = replace_file_contents(path, *encoded); !written) {
    // TextureError::io builds its text from the code alone.
    return std::unexpected(TextureError::io(written.error().code()));
  }
  return {};
}

// Wraps save_image for callers that expect io::FileError, passing the TextureError on as its
// to_string text.
std::expected<void, io::FileError> Texture::save(const std::filesystem::path& path) {
  auto saved = save_image(path);
  if (!saved) return std::unexpected(io::FileError::custom(saved.error().to_string()));
  return {};
}

}  // namespace torvu
