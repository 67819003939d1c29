/*
 * Finds the picture to show while a map loads and works out where to draw it. Candidate paths are
 * built from the map's own path, an image's pixel size is read from its header without decoding
 * any pixels, and that size is then fitted so that the picture covers the whole screen. Failures
 * come back as a text or an empty optional. The saturating conversions at the end turn a float
 * into an integer where a plain cast would be undefined for values out of range.
 */
#include "client/net/loading_screen.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>

namespace varlen::client {

namespace fs = std::filesystem;

// Builds paths only and does not look at the disk. For maps/dust_baked.glb the list is
// dust_baked.jpg, .png, .jpeg, then dust.jpg, .png, .jpeg, all in maps/.
std::vector<fs::path> loading_image_candidates(const fs::path& map) {
  const fs::path dir = map.has_parent_path() ? map.parent_path() : fs::path(".");
  const std::string stem = map.has_filename() ? map.stem().string() : std::string();
  std::vector<fs::path> out;
  constexpr std::array<const char*, 3> kExtensions{".jpg", ".png", ".jpeg"};
  for (const char* ext : kExtensions) out.push_back(dir / (stem + ext));
  constexpr std::string_view kBaked = "_baked";
  if (stem.ends_with(kBaked)) {
    const std::string base = stem.substr(0, stem.size() - kBaked.size());
    for (const char* ext : kExtensions) out.push_back(dir / (base + ext));
  }
  return out;
}

// The result may name a file that does not exist: with neither fallback on disk the baked path is
// returned anyway. Only a missing map without a parent directory gives nullopt.
std::optional<fs::path> resolve_host_map_for_loading(const fs::path& host_map) {
  std::error_code ec;
  if (fs::exists(host_map, ec)) return host_map;
  if (!host_map.has_parent_path()) return std::nullopt;
  const fs::path baked = host_map.parent_path() / "map_baked.glb";
  if (fs::exists(baked, ec)) return baked;
  const fs::path plain = host_map.parent_path() / "map.glb";
  if (fs::exists(plain, ec)) return plain;
  return baked;
}

namespace {

// Holds at most 4 bytes; a fifth would shift the first one out. The bytes 01 02 give 258.
u32 big_endian(const unsigned char* p, int bytes) {
  u32 v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

std::expected<std::pair<u32, u32>, std::string> png_size(std::ifstream& in) {
  std::array<unsigned char, 24> head{};
  if (!in.read(reinterpret_cast<char*>(head.data()), head.size()))
    return std::unexpected(std::string("the file is shorter than a PNG header"));
  constexpr std::array<unsigned char, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!std::equal(kSignature.begin(), kSignature.end(), head.begin()))
    return std::unexpected(std::string("not a PNG signature"));
  if (std::string_view(reinterpret_cast<const char*>(head.data() + 12), 4) != "IHDR")
    return std::unexpected(std::string("the PNG does not begin with IHDR"));
  // IHDR's data starts at byte 16, after the signature (8), the chunk length (4) and the chunk
  // type (4): width first, then height.
  return std::pair{big_endian(head.data() + 16, 4), big_endian(head.data() + 20, 4)};
}

std::expected<std::pair<u32, u32>, std::string> jpeg_size(std::ifstream& in) {
  std::array<unsigned char, 2> soi{};
  if (!in.read(reinterpret_cast<char*>(soi.data()), 2) || soi[0] != 0xff || soi[1] != 0xd8)
    return std::unexpected(std::string("not a JPEG start marker"));
  // Segments until a start-of-frame; each names its length, so large metadata is skipped.
  while (true) {
    int byte = in.get();
    if (byte != 0xff) return std::unexpected(std::string("no JPEG frame header"));
    while (byte == 0xff) byte = in.get();
    // Tested after the fill bytes are skipped, because the file can also end inside a run of 0xff.
    if (byte == std::char_traits<char>::eof()) return std::unexpected(std::string("no JPEG frame header"));
    const auto marker = static_cast<unsigned char>(byte);
    // These markers stand alone; reading a length after them would swallow the next marker.
    if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) continue;
    std::array<unsigned char, 2> len{};
    if (!in.read(reinterpret_cast<char*>(len.data()), 2))
      return std::unexpected(std::string("a JPEG segment is cut"));
    const u32 length = big_endian(len.data(), 2);
    // The length counts its own two bytes, so a smaller value would wrap around in the unsigned
    // `length - 2` below.
    if (length < 2) return std::unexpected(std::string("a JPEG segment is too short"));
    // 0xc4, 0xc8 and 0xcc lie inside the range of frame markers but do not start a frame.
    const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (frame) {
      std::array<unsigned char, 5> sof{};
      if (length < 7 || !in.read(reinterpret_cast<char*>(sof.data()), sof.size()))
        return std::unexpected(std::string("the JPEG frame header is cut"));
      // The frame header holds precision, height, width in that order, so the two are swapped here
      // to return the width first.
      return std::pair{big_endian(sof.data() + 3, 2), big_endian(sof.data() + 1, 2)};
    }
    if (!in.seekg(length - 2, std::ios::cur)) return std::unexpected(std::string("a JPEG segment is cut"));
  }
}

}  // namespace

std::expected<std::pair<u32, u32>, std::string> read_image_size(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(std::string("the file cannot be opened"));
  const std::string ext = path.extension().string();
  if (ext == ".png") return png_size(in);
  if (ext == ".jpg" || ext == ".jpeg") return jpeg_size(in);
  return std::unexpected("no reader for '" + ext + "'");
}

std::optional<CoverFit> cover_fit(u32 image_width, u32 image_height, f32 screen_width, f32 screen_height) {
  // Written as `!(x > 0)` so that a NaN screen size is refused too.
  if (image_width == 0 || image_height == 0 || !(screen_width > 0.0f) || !(screen_height > 0.0f))
    return std::nullopt;
  const f32 image_aspect = static_cast<f32>(image_width) / static_cast<f32>(image_height);
  const f32 screen_aspect = screen_width / screen_height;
  CoverFit fit;
  // A 2000x1000 image on a 1000x1000 screen has aspect 2 against 1: it becomes 2000 wide and 1000
  // high with x = -500, so 500 is cut off at each side.
  if (image_aspect > screen_aspect) {
    fit.height = screen_height;
    fit.width = image_aspect * screen_height;
    fit.x = (screen_width - fit.width) * 0.5f;
  } else {
    fit.width = screen_width;
    fit.height = screen_width / image_aspect;
    fit.y = (screen_height - fit.height) * 0.5f;
  }
  return fit;
}

u32 saturate_u32(f32 value) {
  if (!(value > 0.0f)) return 0;
  // 2^32 is exact as a float, while the largest u32 is not and would round up to it.
  if (value >= 4294967296.0f) return std::numeric_limits<u32>::max();
  return static_cast<u32>(value);
}

i32 saturate_i32(f32 value) {
  // NaN fails both comparisons below and would reach the cast.
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return std::numeric_limits<i32>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<i32>::min();
  return static_cast<i32>(value);
}

}  // namespace varlen::client
