// Decoding image files that the tests write themselves: PNG (8 and 16 bits), JPEG, BMP, TGA,
// GIF, HDR, TIFF, EXR and DDS (a small writer below).
#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <tiffio.h>
#include <tinyexr.h>

#include <cstring>

#include "torvu-texture/texture.hpp"

namespace torvu::texture_decode_test {
namespace {

// Callback for the stb writers, which may deliver one image in several pieces. It only adds to the
// vector, so a vector used for another image must be cleared first.
void append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<u8>*>(context);
  out->insert(out->end(), static_cast<u8*>(data), static_cast<u8*>(data) + size);
}

// The last argument is the row stride: rows are packed with no padding, so `pixels` needs width *
// height * channels bytes.
std::vector<u8> png_of(int width, int height, int channels, const std::vector<u8>& pixels) {
  std::vector<u8> out;
  stbi_write_png_to_func(append, &out, width, height, channels, pixels.data(), width * channels);
  return out;
}

// Bytes step by 37 and wrap at 256: 0, 37, 74, 111, 148, 185, 222, 3. As 37 is odd, no value
// repeats within 256 bytes, which makes shifted or swapped data show up.
std::vector<u8> pattern(usize count, u8 seed = 0) {
  std::vector<u8> bytes(count);
  for (usize i = 0; i < count; ++i) bytes[i] = static_cast<u8>(i * 37 + seed);
  return bytes;
}

// A plain linear filter reads no mip levels, so only level 0 is produced and a test can compare
// the whole byte list with its source pixels.
TextureImportOptions without_levels() {
  TextureImportOptions options;
  options.minification_filter = TextureMinificationFilter::Linear;
  return options;
}

TEST(TextureDecoding, PngsGiveTheirColourTypeAndLevelsUnderTheDefaultOptions) {
  const std::vector<u8> rgba = pattern(256 * 256 * 4);
  auto texture = Texture::load_from_memory(png_of(256, 256, 4, rgba), {});
  ASSERT_TRUE(texture) << texture.error().to_string();
  EXPECT_EQ(texture->pixel_kind, TexturePixelKind::RGBA8);
  // Halving 256 down to 1 gives 9 levels. Together they hold 65536 + 16384 + ... + 4 + 1 = 87381
  // pixels, at 4 bytes each 349524 bytes.
  EXPECT_EQ(texture->mip_count, 9u);
  EXPECT_EQ(texture->bytes.size(), 349524u);
  EXPECT_TRUE(std::equal(rgba.begin(), rgba.end(), texture->bytes.begin()));  // level 0 as decoded
  EXPECT_EQ(texture->minification_filter, TextureMinificationFilter::LinearMipMapLinear);
  EXPECT_EQ(texture->anisotropy, 16.0f);
  EXPECT_EQ(texture->sampler_properties_modifications, 1u);

  auto flat = Texture::load_from_memory(png_of(256, 256, 4, rgba), without_levels());
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->mip_count, 1u);
  EXPECT_EQ(flat->bytes, rgba);

  struct Case {
    int channels;
    TexturePixelKind kind;
  };
  for (const Case& c : {Case{1, TexturePixelKind::Luminance8}, Case{2, TexturePixelKind::LuminanceAlpha8},
                        Case{3, TexturePixelKind::RGB8}, Case{4, TexturePixelKind::RGBA8}}) {
    auto decoded = Texture::load_from_memory(png_of(5, 3, c.channels, pattern(15 * c.channels)), {});
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixel_kind, c.kind);
    // The chain ends once the shorter side is 1, so 2x1 is not halved again. The 15 + 2 pixels
    // take 17 bytes with one channel and 68 with four.
    EXPECT_EQ(decoded->mip_count, 2u);  // 5x3 and 2x1
    EXPECT_EQ(decoded->bytes.size(), (15u + 2u) * c.channels);
  }
  // A 1x1 image has nothing to halve, so the level count is 1 whether or not the filter asks for
  // mip levels.
  for (const auto filter :
       {TextureMinificationFilter::Nearest, TextureMinificationFilter::LinearMipMapNearest}) {
    TextureImportOptions options;
    options.minification_filter = filter;
    auto one = Texture::load_from_memory(png_of(1, 1, 3, {1, 2, 3}), options);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->mip_count, 1u);
  }
}

// A 16-bit PNG written by hand: stb's writer has only 8 bits.
std::vector<u8> png16_rgb(u32 width, u32 height, const std::vector<u16>& samples);

TEST(TextureDecoding, SixteenBitAndFloatImagesKeepTheirDepth) {
  const std::vector<u16> samples{1000, 2000, 65535, 0, 30000, 40000};
  auto wide = Texture::load_from_memory(png16_rgb(2, 1, samples), without_levels());
  ASSERT_TRUE(wide) << wide.error().to_string();
  EXPECT_EQ(wide->pixel_kind, TexturePixelKind::RGB16);
  ASSERT_EQ(wide->bytes.size(), 12u);
  // PNG stores the high byte first. Reading 1000 (0x03E8) through a native `u16` shows that the
  // samples were turned to host order; on a little-endian machine unswapped bytes would read as
  // 59395.
  u16 first;
  std::memcpy(&first, wide->bytes.data(), 2);
  EXPECT_EQ(first, 1000);

  // HDR: 32-bit float RGB, with a float mip chain under the default options.
  std::vector<f32> hdr_pixels(4 * 4 * 3, 0.5f);
  // A value above 1 only fits a float kind. It sits in the red channel of one pixel, so green
  // stays 0.5 throughout.
  hdr_pixels[0] = 4.0f;
  std::vector<u8> hdr;
  stbi_write_hdr_to_func(append, &hdr, 4, 4, 3, hdr_pixels.data());
  auto hdr_texture = Texture::load_from_memory(hdr, {});
  ASSERT_TRUE(hdr_texture) << hdr_texture.error().to_string();
  EXPECT_EQ(hdr_texture->pixel_kind, TexturePixelKind::RGB32F);
  EXPECT_EQ(hdr_texture->mip_count, 3u);
  EXPECT_EQ(hdr_texture->bytes.size(), (16u + 4u + 1u) * 12u);
  f32 level2_green;
  // Skips levels 0 and 1, (16 + 4) * 12 = 240 bytes, then the 4-byte red of the 1x1 level.
  // Averaging equal greens must give 0.5 again, apart from rounding.
  std::memcpy(&level2_green, hdr_texture->bytes.data() + (16 + 4) * 12 + 4, 4);
  EXPECT_NEAR(level2_green, 0.5f, 0.01f);

  // EXR: float RGBA.
  std::vector<f32> exr_pixels(2 * 2 * 4, 0.25f);
  const char* error = nullptr;
  const std::string exr_path = ::testing::TempDir() + "torvu_decode_test.exr";
  // The 4 is the channel count; the 0 after it asks for full 32-bit floats instead of half floats,
  // so 0.25 is stored exactly.
  ASSERT_EQ(SaveEXR(exr_pixels.data(), 2, 2, 4, 0, exr_path.c_str(), &error), TINYEXR_SUCCESS);
  std::FILE* file = std::fopen(exr_path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::vector<u8> exr(4096);
  // The buffer is cut to the bytes really read, so the decoder sees no zero padding after the
  // file.
  exr.resize(std::fread(exr.data(), 1, exr.size(), file));
  std::fclose(file);
  std::remove(exr_path.c_str());
  auto exr_texture = Texture::load_from_memory(exr, {});
  ASSERT_TRUE(exr_texture) << exr_texture.error().to_string();
  EXPECT_EQ(exr_texture->pixel_kind, TexturePixelKind::RGBA32F);
  EXPECT_EQ(exr_texture->mip_count, 2u);
  f32 red;
  std::memcpy(&red, exr_texture->bytes.data(), 4);
  EXPECT_EQ(red, 0.25f);
}

// Goes through a temporary file because the TIFF is opened by path. At most 65536 bytes are read
// back, so this suits small images only; `pixels` must hold height rows of width * samples bytes.
std::vector<u8> tiff_of(u32 width, u32 height, u16 samples, const std::vector<u8>& pixels) {
  const std::string path = ::testing::TempDir() + "torvu_decode_test.tif";
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  for (u32 y = 0; y < height; ++y) {
    // The scanline writer takes a non-const buffer, so each row is copied out of the const input.
    std::vector<u8> row(pixels.begin() + y * width * samples, pixels.begin() + (y + 1) * width * samples);
    TIFFWriteScanline(tiff, row.data(), y, 0);
  }
  // Closing writes the directory and any buffered data, so it must come before the file is read
  // back.
  TIFFClose(tiff);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  std::vector<u8> bytes(1 << 16);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
  std::remove(path.c_str());
  return bytes;
}

// A one-frame GIF with a four-colour palette, LZW-coded with a clear code after every two
// pixels so that the code width stays at 3 bits.
std::vector<u8> gif_of(u16 width, u16 height, const std::vector<u8>& indices) {
  // In 0x81 the top bit announces a global palette and the low bits give its size, 2^(1+1) = 4
  // entries.
  std::vector<u8> out{'G',  'I', 'F', '8', '9', 'a', u8(width), u8(width >> 8), u8(height), u8(height >> 8),
                      0x81, 0,   0};
  // Black, red, green and blue, three bytes each.
  out.insert(out.end(), {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
  // The image descriptor, ending with the minimum code size 2. That makes 4 the clear code and 5
  // the end code, with codes starting at 3 bits.
  out.insert(out.end(), {0x2C, 0, 0, 0, 0, u8(width), u8(width >> 8), u8(height), u8(height >> 8), 0, 2});
  std::vector<u8> packed;
  u32 bits = 0, count = 0;
  // Packs 3-bit codes from the low bit up. Clear, 0, 1 gives 4 | 0 << 3 | 1 << 6 = 0x44 as the
  // first byte, and one bit stays in `bits` for the next code.
  const auto emit = [&](u32 code) {
    bits |= code << count;
    count += 3;
    while (count >= 8) {
      packed.push_back(static_cast<u8>(bits));
      bits >>= 8;
      count -= 8;
    }
  };
  for (usize i = 0; i < indices.size(); ++i) {
    if (i % 2 == 0) emit(4);
    emit(indices[i] % 4);
  }
  emit(5);
  // The last code rarely ends on a byte boundary; the unused high bits stay zero.
  if (count > 0) packed.push_back(static_cast<u8>(bits));
  // GIF data travels in blocks of up to 255 bytes, each after its length. An 8x4 image needs 16
  // clears, 32 pixels and one end code: 147 bits, or 19 bytes in one block.
  for (usize at = 0; at < packed.size(); at += 255) {
    const usize n = std::min<usize>(255, packed.size() - at);
    out.push_back(static_cast<u8>(n));
    out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
               packed.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  // A zero-length block closes the image data, and 0x3B ends the file.
  out.insert(out.end(), {0, 0x3B});
  return out;
}

TEST(TextureDecoding, EveryCommonFormatDecodes) {
  const std::vector<u8> rgb = pattern(8 * 4 * 3);
  struct Case {
    std::string name;
    std::vector<u8> file;
    TexturePixelKind kind;
    // False where the decoded bytes cannot equal `rgb`: JPEG is lossy and the GIF is built from
    // palette indices. The grey TIFF is marked exact, but the check on the kind leaves it out of
    // the comparison.
    bool exact;
  };
  std::vector<Case> cases;
  std::vector<u8> out;
  stbi_write_jpg_to_func(append, &out, 8, 4, 3, rgb.data(), 95);
  cases.push_back({"jpeg", out, TexturePixelKind::RGB8, false});
  // The case holds its own copy of the bytes, so `out` can be reused once it is emptied.
  out.clear();
  stbi_write_bmp_to_func(append, &out, 8, 4, 3, rgb.data());
  cases.push_back({"bmp", out, TexturePixelKind::RGB8, true});
  out.clear();
  stbi_write_tga_to_func(append, &out, 8, 4, 3, rgb.data());
  cases.push_back({"tga", out, TexturePixelKind::RGB8, true});
  cases.push_back({"tiff rgb", tiff_of(8, 4, 3, rgb), TexturePixelKind::RGB8, true});
  cases.push_back({"tiff grey", tiff_of(8, 4, 1, pattern(32)), TexturePixelKind::Luminance8, true});
  cases.push_back({"gif", gif_of(8, 4, pattern(32)), TexturePixelKind::RGBA8, false});
  for (const Case& c : cases) {
    auto texture = Texture::load_from_memory(c.file, without_levels());
    ASSERT_TRUE(texture) << c.name << ": " << texture.error().to_string();
    EXPECT_EQ(texture->kind, TextureKind::rectangle(8, 4)) << c.name;
    EXPECT_EQ(texture->pixel_kind, c.kind) << c.name;
    if (c.exact && c.kind == TexturePixelKind::RGB8) {
      EXPECT_EQ(texture->bytes, rgb) << c.name;
    }
  }
}

TEST(TextureDecoding, GreenFlipsInRangeAndBrokenFilesAreImageErrors) {
  TextureImportOptions options = without_levels();
  options.flip_green_channel = true;
  auto flipped = Texture::load_from_memory(png_of(1, 1, 3, {10, 20, 30}), options);
  ASSERT_TRUE(flipped);
  // Green becomes 255 - 20 = 235 while red and blue stay. The grey image below has no green
  // channel, so the same option leaves its 20 alone.
  EXPECT_EQ(flipped->bytes, (std::vector<u8>{10, 235, 30}));
  auto grey = Texture::load_from_memory(png_of(1, 1, 1, {20}), options);
  ASSERT_TRUE(grey);
  EXPECT_EQ(grey->bytes, std::vector<u8>{20});

  const std::string text = "ten bytes!";
  auto broken =
      Texture::load_from_memory(std::span(reinterpret_cast<const u8*>(text.data()), text.size()), {});
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind(), TextureError::Kind::Image);
  EXPECT_TRUE(broken.error().to_string().starts_with("Image loading error ")) << broken.error().to_string();
  // A header that claims more pixels than may be decoded is refused before decoding.
  std::vector<u8> huge = png_of(1, 1, 4, {1, 2, 3, 4});
  // The sides follow the 8-byte signature, the chunk length and the chunk type, high byte first,
  // so 00 01 00 00 is 65536. The pixel count, 2^32, no longer fits in 32 bits.
  huge[16] = 0x00, huge[17] = 0x01, huge[18] = 0x00, huge[19] = 0x00;  // width 65536
  huge[20] = 0x00, huge[21] = 0x01, huge[22] = 0x00, huge[23] = 0x00;  // height 65536
  auto refused = Texture::load_from_memory(huge, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), TextureError::Kind::Image);
}

TEST(TextureDecoding, CompressionFollowsTheOptionsPerLevel) {
  TextureImportOptions options;
  options.compression = CompressionOptions::Quality;
  auto compressed = Texture::load_from_memory(png_of(8, 8, 4, pattern(256)), options);
  ASSERT_TRUE(compressed);
  EXPECT_EQ(compressed->pixel_kind, TexturePixelKind::DXT5RGBA);
  EXPECT_EQ(compressed->mip_count, 4u);
  // DXT5 stores 4x4 blocks of 16 bytes. The 8x8 level takes 4 blocks, and 4x4, 2x2 and 1x1 take a
  // whole block each: 7 * 16 = 112 bytes.
  EXPECT_EQ(compressed->bytes.size(), (4u + 1u + 1u + 1u) * 16u);
  options.compression = CompressionOptions::Speed;
  // A 16-bit image keeps its kind and depth even when compression is requested: 2 pixels of 6
  // bytes.
  auto wide = Texture::load_from_memory(png16_rgb(2, 1, {1, 2, 3, 4, 5, 6}), options);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->pixel_kind, TexturePixelKind::RGB16);
  EXPECT_EQ(wide->bytes.size(), 12u);  // 2x1 is the only level
  // Grey stays grey: luminance is not compressed into a red-only kind.
  auto grey = Texture::load_from_memory(png_of(4, 4, 1, pattern(16)), options);
  ASSERT_TRUE(grey);
  EXPECT_EQ(grey->pixel_kind, TexturePixelKind::Luminance8);
}

// ---- DDS -----------------------------------------------------------------------------------

struct DdsSpec {
  // The tests fill this struct with designated initialisers, which must follow declaration order,
  // so moving a field can break their build. The default size is one 4x4 block.
  u32 width = 4;
  u32 height = 4;
  u32 depth = 0;
  // Zero also leaves the mip-count flag out of the header; such a file holds a single level.
  u32 mip_count = 0;
  u32 flags = 0x4;  // four-character code
  u32 fourcc = 0;
  u32 bits = 0;
  // Red, green, blue and alpha, in that order; used by the uncompressed formats.
  u32 masks[4] = {0, 0, 0, 0};
  u32 caps2 = 0;
  // Replaces `fourcc` with the code "DX10" and adds a 20-byte extended header of zeros.
  bool dx10 = false;
};

// The first character goes into the lowest byte, so a little-endian copy writes the text in
// reading order: "DXT1" is 0x31545844. The `u8` casts stop a negative `char` from spreading its
// sign bits.
u32 code_of(const char* s) {
  return u32(u8(s[0])) | u32(u8(s[1])) << 8 | u32(u8(s[2])) << 16 | u32(u8(s[3])) << 24;
}

// The offsets count from the start of the file: 4 bytes of magic, then the 124-byte header. `data`
// is not compared with the spec, which lets a test build files whose header and contents disagree.
std::vector<u8> dds_of(const DdsSpec& spec, const std::vector<u8>& data) {
  std::vector<u8> out(128, 0);
  const auto put = [&](usize at, u32 v) { std::memcpy(out.data() + at, &v, 4); };
  std::memcpy(out.data(), "DDS ", 4);
  put(4, 124);
  // 0x1007 marks caps, height, width and pixel format as present; 0x20000 adds the mip count.
  put(8, 0x1007 | (spec.mip_count ? 0x20000 : 0));
  put(12, spec.height);
  put(16, spec.width);
  put(24, spec.depth);
  put(28, spec.mip_count);
  put(76, 32);
  put(80, spec.flags);
  put(84, spec.dx10 ? code_of("DX10") : spec.fourcc);
  put(88, spec.bits);
  for (int i = 0; i < 4; ++i) put(92 + 4 * i, spec.masks[i]);
  put(108, 0x1000);
  put(112, spec.caps2);
  if (spec.dx10) out.resize(148, 0);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

TEST(TextureDecoding, DdsDataIsTakenAsStoredWithItsFormatAndShape) {
  // Compression, green flip and mip filter would alter the pixels of a decoded image, but must
  // leave DDS data as it is. Anisotropy is a sampler setting and still applies.
  TextureImportOptions options;
  options.compression = CompressionOptions::Quality;
  options.flip_green_channel = true;
  options.mip_filter = MipFilter::Lanczos;
  options.anisotropy = 2.0f;
  // The levels take 4096 + 1024 + 256 + 64 + 16 + 4 + 1 + 1 + 1 = 5463 blocks of 16 bytes, which
  // is 87408.
  const std::vector<u8> dxt5 = pattern(87408);  // 256x256 DXT5 with 9 levels
  DdsSpec spec;
  spec.width = 256;
  spec.height = 256;
  spec.mip_count = 9;
  spec.fourcc = code_of("DXT5");
  auto texture = Texture::load_from_memory(dds_of(spec, dxt5), options);
  ASSERT_TRUE(texture) << texture.error().to_string();
  EXPECT_EQ(texture->pixel_kind, TexturePixelKind::DXT5RGBA);
  EXPECT_EQ(texture->mip_count, 9u);
  EXPECT_EQ(texture->bytes, dxt5);
  EXPECT_EQ(texture->anisotropy, 2.0f);

  DdsSpec g16r16{.flags = 0x40, .bits = 32, .masks = {0xFFFF, 0xFFFF0000, 0, 0}};
  g16r16.width = 1;
  g16r16.height = 1;
  auto swapped = Texture::load_from_memory(dds_of(g16r16, {1, 2, 3, 4}), {});
  ASSERT_TRUE(swapped) << swapped.error().to_string();
  EXPECT_EQ(swapped->pixel_kind, TexturePixelKind::RG16);
  // The two 16-bit halves trade places, while the bytes inside each half keep their order.
  EXPECT_EQ(swapped->bytes, (std::vector<u8>{3, 4, 1, 2}));

  // These masks put blue in the first byte. The bytes are still expected in stored order, with no
  // swap like the one above.
  DdsSpec argb{.flags = 0x41, .bits = 32, .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}};
  argb.width = 1;
  argb.height = 1;
  auto kept = Texture::load_from_memory(dds_of(argb, {9, 8, 7, 6}), {});
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->pixel_kind, TexturePixelKind::RGBA8);
  EXPECT_EQ(kept->bytes, (std::vector<u8>{9, 8, 7, 6}));

  // 0x200 marks a cube map and 0xFC00 sets the bits of all six faces. Each 4x4 DXT1 face is one
  // 8-byte block, 48 bytes in total.
  DdsSpec cube{.fourcc = code_of("DXT1"), .caps2 = 0x200 | 0xFC00};
  auto cube_texture = Texture::load_from_memory(dds_of(cube, std::vector<u8>(6 * 8)), {});
  ASSERT_TRUE(cube_texture) << cube_texture.error().to_string();
  EXPECT_EQ(cube_texture->kind, TextureKind::cube(4));
  // 0x200000 marks a volume, and 4 * 4 * 2 pixels of one byte make the 32 bytes below. The 0x20000
  // flag means luminance, which comes out as `R8`.
  DdsSpec volume{.depth = 2, .flags = 0x20000, .bits = 8, .masks = {0xFF, 0, 0, 0}, .caps2 = 0x200000};
  auto volume_texture = Texture::load_from_memory(dds_of(volume, std::vector<u8>(32)), {});
  ASSERT_TRUE(volume_texture) << volume_texture.error().to_string();
  EXPECT_EQ(volume_texture->kind, TextureKind::volume(4, 4, 2));
  EXPECT_EQ(volume_texture->pixel_kind, TexturePixelKind::R8);
}

TEST(TextureDecoding, DdsHeadersAreCheckedBeforeTheirDataIsTrusted) {
  struct Case {
    std::string name;
    DdsSpec spec;
    usize data;
  };
  // The data is complete, 8192 blocks of 8 bytes, so only the width can be the reason for the
  // refusal.
  DdsSpec too_wide{.width = 32768, .height = 4, .fourcc = code_of("DXT1")};
  // A 4x4 image has three levels: 4x4, 2x2 and 1x1. The 64 bytes would be enough even for four
  // blocks, so the count itself is at fault.
  DdsSpec too_many_levels{.mip_count = 4, .fourcc = code_of("DXT1")};
  // Three levels need 8 bytes each, 24 in all, but the case supplies 16.
  DdsSpec short_data{.mip_count = 3, .fourcc = code_of("DXT1")};
  DdsSpec dx10{.dx10 = true};
  DdsSpec unknown{.fourcc = code_of("ATI2")};
  const Case cases[] = {
      {"side beyond 16384", too_wide, 8 * 8192},
      {"more levels than the sides allow", too_many_levels, 64},
      {"less data than its levels", short_data, 8 + 8},
      {"format only in the extended header", dx10, 64},
      {"not a Direct3D 9 format", unknown, 64},
  };
  for (const Case& c : cases) {
    auto texture = Texture::load_from_memory(dds_of(c.spec, std::vector<u8>(c.data)), {});
    ASSERT_FALSE(texture) << c.name;
    // The cases share one message, so the case name tells which header was accepted or refused
    // differently.
    EXPECT_EQ(texture.error().to_string(), "Unsupported format!") << c.name;
  }
  // A file that starts like DDS but has a broken header is decoded as an ordinary image.
  std::vector<u8> broken = dds_of(DdsSpec{.fourcc = code_of("DXT1")}, std::vector<u8>(8));
  // Clears the low byte of the header size, turning 124 into 0 while the "DDS " magic stays. The
  // `Image` kind then shows that the ordinary decoder gave the answer, not the DDS format check.
  broken[4] = 0;
  auto fallback = Texture::load_from_memory(broken, {});
  ASSERT_FALSE(fallback);
  EXPECT_EQ(fallback.error().kind(), TextureError::Kind::Image);
}

std::vector<u8> png16_rgb(u32 width, u32 height, const std::vector<u16>& samples) {
  // The saver writes 16-bit PNGs; a texture of the samples saved to memory through it would
  // test the saver with itself, so this builds the file from zlib-free stored blocks.
  std::vector<u8> raw;
  // Each row is a filter byte of 0 (no filter) followed by its samples, high byte first. All rows
  // go into one stored block with a 16-bit length, so they may total 65535 bytes at most; a 2x1
  // image needs 13.
  for (u32 y = 0; y < height; ++y) {
    raw.push_back(0);
    for (u32 i = 0; i < width * 3; ++i) {
      const u16 s = samples[y * width * 3 + i];
      raw.push_back(static_cast<u8>(s >> 8));
      raw.push_back(static_cast<u8>(s));
    }
  }
  // zlib stream with one stored block.
  std::vector<u8> z{
      0x78, 0x01, 0x01, u8(raw.size()), u8(raw.size() >> 8), u8(~raw.size()), u8(~raw.size() >> 8)};
  z.insert(z.end(), raw.begin(), raw.end());
  // Adler-32 of the uncompressed rows, which ends the zlib stream with its high byte first. `a`
  // starts at 1, and both sums are taken modulo 65521.
  u32 a = 1, b = 0;
  for (u8 v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  const u32 adler = (b << 16) | a;
  for (int shift : {24, 16, 8, 0}) z.push_back(static_cast<u8>(adler >> shift));
  std::vector<u8> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto crc = [](const u8* data, usize size) {
    u32 c = 0xFFFFFFFF;
    for (usize i = 0; i < size; ++i) {
      c ^= data[i];
      // `0u - (c & 1)` is all ones when the low bit is set and zero otherwise, so the polynomial
      // is mixed in without a branch.
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320 & (0u - (c & 1)));
    }
    return ~c;
  };
  const auto chunk = [&](const char* type, const std::vector<u8>& data) {
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<u8>(data.size() >> shift));
    // Taken after the length is written, because the checksum covers the type and the data but not
    // the length. For the empty IEND chunk it covers just the four type bytes.
    const usize start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const u32 c = crc(out.data() + start, out.size() - start);
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<u8>(c >> shift));
  };
  std::vector<u8> header;
  for (u32 v : {width, height}) {
    for (int shift : {24, 16, 8, 0}) header.push_back(static_cast<u8>(v >> shift));
  }
  // 16 bits per sample and colour type 2 (RGB), then the standard compression and filter methods
  // and no interlacing.
  header.insert(header.end(), {16, 2, 0, 0, 0});
  // IHDR has to come first and IEND last.
  chunk("IHDR", header);
  chunk("IDAT", z);
  chunk("IEND", {});
  return out;
}

}  // namespace
}  // namespace torvu::texture_decode_test
