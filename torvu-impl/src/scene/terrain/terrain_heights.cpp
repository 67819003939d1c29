// The textures of a terrain: makers, the import of a user's height image, the size rules and the
// setters that resize the grid and resample the chunks' textures.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include <fmt/format.h>

#include "scene/terrain/texture_access.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/reflect/reflect.hpp"
#include "torvu-impl/scene/surface_data.hpp"  // f16_to_f32
#include "torvu-impl/scene/terrain/terrain.hpp"
#include "torvu-texture/mip.hpp"
#include "torvu-texture/texture_resource.hpp"

namespace torvu {

using terrain_detail::heights_of;
using terrain_detail::texture_of;

namespace terrain_heights_cpp {

TextureHandle embedded(Texture texture) { return TextureHandle::new_embedded(std::move(texture)); }

std::vector<u8> float_bytes(std::span<const f32> values) {
  std::vector<u8> bytes(values.size() * 4);
  // The data of an empty span may be null, which memcpy does not accept even for zero bytes.
  if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

// `f` over every float grid of two sizes resampled with the same filter, clamped to 0..1.
std::vector<f32> resize_f32(std::span<const f32> values, glm::uvec2 old_size, glm::uvec2 new_size) {
  const std::vector<u8> bytes = float_bytes(values);
  // Callers bring the heights into 0..1 beforehand. Lanczos has negative lobes and can overshoot
  // near steep slopes, which is why the result is clamped below.
  auto resampled = resample_image(TexturePixelKind::R32F, bytes, old_size.x, old_size.y, new_size.x,
                                  new_size.y, MipFilter::Lanczos);
  // Stays all zero if the resampling fails or returns an unexpected number of bytes.
  std::vector<f32> out(static_cast<usize>(new_size.x) * new_size.y, 0.0f);
  if (resampled && resampled->size() == out.size() * 4)
    std::memcpy(out.data(), resampled->data(), resampled->size());
  for (f32& v : out) v = std::clamp(v, 0.0f, 1.0f);
  return out;
}

// Height map view of the chunk's texture, or none; the guard keeps it locked.
struct HeightGuard {
  // The span below points into the locked texture, so it must not outlive this guard. Returning
  // the struct moves both together.
  UntypedResource::Guard guard;
  std::span<f32> heights;
  u32 width = 0, height = 0;
};

// None when there is no map, when it is not loaded, or when heights_of finds no heights in it. A
// caller that gets a value can therefore use texture_of on the guard without a null check.
std::optional<HeightGuard> lock_heights(const std::optional<TextureHandle>& map) {
  if (!map) return std::nullopt;
  HeightGuard g{map->untyped.lock(), {}, 0, 0};
  Texture* texture = texture_of(*g.guard);
  if (texture == nullptr) return std::nullopt;
  g.heights = heights_of(*texture);
  if (g.heights.empty()) return std::nullopt;
  std::tie(g.width, g.height) = texture->rectangle_size();
  return g;
}

void bump_counter(const std::optional<TextureHandle>& map) {
  if (!map) return;
  auto guard = map->untyped.lock();
  if (Texture* texture = texture_of(*guard)) ++texture->modifications_counter;
}

// Low byte first: 0x34 0x12 reads as 0x1234. Building the value from bytes also works at odd
// addresses, where a cast pointer would not.
u16 read_u16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
f32 read_f32(const u8* p) {
  f32 v;
  std::memcpy(&v, p, 4);
  return v;
}

// The smallest 2^k + offset (k >= 1) that is at least c, in 64 bits; none past 32 bits.
std::optional<u64> suggestion(u32 c, u64 offset) {
  // For c = 300 and offset 3 it passes 259 and returns 515. Starting at k = 1 makes 5 the smallest
  // height map size suggested and 3 the smallest block size.
  for (u32 k = 1; k < 40; ++k) {
    const u64 candidate = (u64(1) << k) + offset;
    if (candidate > std::numeric_limits<u32>::max()) return std::nullopt;
    if (candidate >= c) return candidate;
  }
  return std::nullopt;
}

std::string suggestion_text(std::optional<u64> value) { return value ? std::to_string(*value) : "(none)"; }

// v & (v - 1) clears the lowest set bit, so nothing remains when there was just one: 256 & 255 is
// 0. Zero passes that test too and is excluded separately.
bool is_power_of_two(u64 v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace terrain_heights_cpp

// ---- Makers --------------------------------------------------------------------------------------

std::optional<TextureHandle> make_height_map_texture_internal(std::vector<f32> heights, glm::uvec2 size) {
  // A count that does not fit the size gives none instead of a panic, so callers have to be ready
  // for an empty result.
  if (heights.size() != static_cast<usize>(size.x) * size.y) return std::nullopt;
  auto texture = Texture::from_bytes(TextureKind::rectangle(size.x, size.y), TexturePixelKind::R32F,
                                     terrain_heights_cpp::float_bytes(heights));
  if (!texture) return std::nullopt;
  // Sampling at the border must not blend in heights from the opposite side of the chunk, as a
  // repeating texture would.
  texture->s_wrap_mode = TextureWrapMode::ClampToEdge;
  texture->t_wrap_mode = TextureWrapMode::ClampToEdge;
  return terrain_heights_cpp::embedded(std::move(*texture));
}

TextureHandle make_hole_texture(std::vector<u8> bytes, glm::uvec2 size) {
  auto texture =
      Texture::from_bytes(TextureKind::rectangle(size.x, size.y), TexturePixelKind::R8, std::move(bytes));
  // Unlike a height map, a wrong byte count here is treated as a programming error: callers
  // compute the bytes and the size together.
  if (!texture) panic("the hole mask bytes must match its size");
  texture->s_wrap_mode = TextureWrapMode::ClampToEdge;
  texture->t_wrap_mode = TextureWrapMode::ClampToEdge;
  // Nearest keeps a hole texel entirely on or off when sampled. Linear filtering would blend it
  // with its neighbours and blur the rim.
  texture->magnification_filter = TextureMagnificationFilter::Nearest;
  texture->minification_filter = TextureMinificationFilter::Nearest;
  return terrain_heights_cpp::embedded(std::move(*texture));
}

TextureHandle create_layer_mask(u32 width, u32 height, u8 value) {
  // The value acts as a switch, not as a strength: 1 and 200 both fill the mask with 255.
  std::vector<u8> bytes(static_cast<usize>(width) * height, value != 0 ? 255 : 0);
  auto texture =
      Texture::from_bytes(TextureKind::rectangle(width, height), TexturePixelKind::R8, std::move(bytes));
  if (!texture) panic("the layer mask bytes must match its size");
  texture->s_wrap_mode = TextureWrapMode::ClampToEdge;
  texture->t_wrap_mode = TextureWrapMode::ClampToEdge;
  return terrain_heights_cpp::embedded(std::move(*texture));
}

std::vector<u8> resize_u8(std::span<const u8> bytes, glm::uvec2 old_size, glm::uvec2 new_size) {
  const usize new_count = static_cast<usize>(new_size.x) * new_size.y;
  // set_mask_size relies on this: a mask it could not read arrives with size 0x0 and comes out
  // blank.
  if (old_size.x == 0 || old_size.y == 0) return std::vector<u8>(new_count, 0);
  const usize old_count = static_cast<usize>(old_size.x) * old_size.y;
  // The same size is a plain copy, so repeated calls do not soften the mask. The bytes must hold
  // at least old_size.x * old_size.y values, here and in the resampling below.
  if (old_size == new_size)
    return std::vector<u8>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(old_count));
  auto resampled = resample_image(TexturePixelKind::R8, bytes.first(old_count), old_size.x, old_size.y,
                                  new_size.x, new_size.y, MipFilter::Lanczos);
  if (!resampled) return std::vector<u8>(new_count, 0);
  return std::move(*resampled);
}

// ---- Import --------------------------------------------------------------------------------------

namespace terrain_heights_cpp {

// The red channel of every pixel as a height, or none for kinds that do not convert.
std::optional<std::vector<f32>> heights_from(const Texture& texture, usize count) {
  const std::span<const u8> b(texture.bytes);
  // Stride is the pixel size in bytes and offset the place of red within it, which is 2 for the
  // BGR kinds. The 8-bit range maps to 0..1, so 255 becomes 1.0. Every helper gives none if the
  // texture holds too few bytes.
  const auto bytes_8 = [&](usize stride, usize offset) -> std::optional<std::vector<f32>> {
    if (b.size() < count * stride) return std::nullopt;
    std::vector<f32> out(count);
    for (usize i = 0; i < count; ++i) out[i] = static_cast<f32>(b[i * stride + offset]) / 255.0f;
    return out;
  };
  // Red is the first word of each of these kinds, so no offset is needed; 65535 becomes 1.0.
  const auto words_16 = [&](usize stride) -> std::optional<std::vector<f32>> {
    if (b.size() < count * stride) return std::nullopt;
    std::vector<f32> out(count);
    for (usize i = 0; i < count; ++i) out[i] = static_cast<f32>(read_u16(&b[i * stride])) / 65535.0f;
    return out;
  };
  // Float kinds are taken over as they are, without scaling, so heights outside 0..1 survive the
  // import.
  const auto halves = [&](usize stride) -> std::optional<std::vector<f32>> {
    if (b.size() < count * stride) return std::nullopt;
    std::vector<f32> out(count);
    for (usize i = 0; i < count; ++i) out[i] = f16_to_f32(read_u16(&b[i * stride]));
    return out;
  };
  const auto floats = [&](usize stride) -> std::optional<std::vector<f32>> {
    if (b.size() < count * stride) return std::nullopt;
    std::vector<f32> out(count);
    for (usize i = 0; i < count; ++i) out[i] = read_f32(&b[i * stride]);
    return out;
  };
  switch (texture.pixel_kind) {
    case TexturePixelKind::R8:
    case TexturePixelKind::Luminance8:
      return bytes_8(1, 0);
    case TexturePixelKind::RG8:
    case TexturePixelKind::LuminanceAlpha8:
      return bytes_8(2, 0);
    case TexturePixelKind::RGB8:
      return bytes_8(3, 0);
    case TexturePixelKind::BGR8:
      return bytes_8(3, 2);
    case TexturePixelKind::RGBA8:
      return bytes_8(4, 0);
    case TexturePixelKind::BGRA8:
      return bytes_8(4, 2);
    case TexturePixelKind::R16:
    case TexturePixelKind::Luminance16:
      return words_16(2);
    case TexturePixelKind::RG16:
    case TexturePixelKind::LuminanceAlpha16:
      return words_16(4);
    case TexturePixelKind::RGB16:
      return words_16(6);
    case TexturePixelKind::RGBA16:
      return words_16(8);
    case TexturePixelKind::R16F:
      return halves(2);
    case TexturePixelKind::RGB16F:
      return halves(6);
    case TexturePixelKind::R32F:
      return floats(4);
    case TexturePixelKind::RGB32F:
      return floats(12);
    case TexturePixelKind::RGBA32F:
      return floats(16);
    default:
      return std::nullopt;
  }
}

// A first filter only. A kind that passes here can still get none from heights_from, so the caller
// tests that result too.
bool is_convertible(TexturePixelKind kind) {
  switch (kind) {
    case TexturePixelKind::DXT1RGB:
    case TexturePixelKind::DXT1RGBA:
    case TexturePixelKind::DXT3RGBA:
    case TexturePixelKind::DXT5RGBA:
    case TexturePixelKind::R8RGTC:
    case TexturePixelKind::RG8RGTC:
    case TexturePixelKind::SRGBA8:
    case TexturePixelKind::SRGB8:
      return false;
    default:
      return true;
  }
}

}  // namespace terrain_heights_cpp

// Copies the red channel into a new R32F texture and leaves the caller's texture as it was. On
// success it returns the previous map; on refusal it returns the current one, which also stays in
// place, so the return value alone does not tell success from failure.
std::optional<TextureHandle> Chunk::set_height_map(std::optional<TextureHandle> texture) {
  using namespace terrain_heights_cpp;
  if (!texture) return heightmap;
  std::optional<std::vector<f32>> heights;
  {
    auto guard = texture->untyped.lock();
    const Texture* t = texture_of(*guard);
    if (t == nullptr) {
      Log::warn("The input texture is in invalid state (unloaded)!");
      return heightmap;
    }
    const auto* rect = std::get_if<TextureKind::Rectangle>(&t->kind.value);
    if (rect == nullptr) {
      Log::warn(fmt::format("Height map can be set only from 2D textures! The input texture is {}",
                            ReflectRef::of(t->kind).debug()));
      return heightmap;
    }
    // Nothing is resampled here, since neighbours and the hole mask depend on the common size.
    // Call Terrain::set_height_map_size first to change it.
    if (rect->width != height_map_size.x || rect->height != height_map_size.y) {
      Log::warn(fmt::format(
          "The size of the texture must match the height map size! Input texture size: {}x{}, but "
          "the height map size is {}x{}",
          rect->width, rect->height, height_map_size.x, height_map_size.y));
      return heightmap;
    }
    // For a kind that is turned down, heights stays empty and the warning below covers both cases.
    if (is_convertible(t->pixel_kind))
      heights = heights_from(*t, static_cast<usize>(rect->width) * rect->height);
    if (!heights) {
      Log::warn(fmt::format(
          "Unable to convert input texture into single-channel height map!Input texture format is {}.",
          ReflectRef::of(t->pixel_kind).debug()));
      return heightmap;
    }
  }
  auto made = make_height_map_texture_internal(std::move(*heights), height_map_size);
  if (!made) return heightmap;
  std::optional<TextureHandle> previous = std::exchange(heightmap, std::move(made));
  // Has to follow the exchange, because the tree is built from the member, not from the argument.
  update_quad_tree();
  return previous;
}

// Returns false without calling edit if there are no heights to change. The callback runs with the
// texture locked, so it must not call anything that locks this map again, such as
// refresh_quad_tree.
bool Chunk::with_heights_mut(FunctionRef<void(ChunkHeightMutData)> edit) {
  if (!heightmap) return false;
  auto guard = heightmap->untyped.lock();
  Texture* texture = texture_of(*guard);
  if (texture == nullptr) return false;
  std::span<f32> heights = heights_of(*texture);
  if (heights.empty()) return false;
  const auto [w, h] = texture->rectangle_size();
  edit(ChunkHeightMutData{heights, w, h});
  // Lets refresh_quad_tree notice the edit. The tree is not rebuilt here and neighbouring chunks
  // are not touched: align_chunk_margins and align_chunk_edges do that.
  ++texture->modifications_counter;
  return true;
}

// ---- Size rules ----------------------------------------------------------------------------------

std::expected<void, std::string> validate_height_map_size(u32 component, glm::uvec2 size) {
  using namespace terrain_heights_cpp;
  // The inner area then has 2^k + 1 vertices, which halves evenly with a shared middle: 259 gives
  // 257, 129, 65, 33. A size of 260 is refused and 515 suggested. The test for 3 comes first so
  // that the unsigned subtraction cannot wrap round.
  if (component >= 3 && is_power_of_two(static_cast<u64>(component) - 3)) return {};
  return std::unexpected(fmt::format("Height map size ({}, {}): {} is not 3 plus a power of 2. Consider: {}",
                                     size.x, size.y, component, suggestion_text(suggestion(component, 3))));
}

std::expected<void, std::string> validate_block_size(u32 component, glm::uvec2 size) {
  using namespace terrain_heights_cpp;
  // A block of 2^k + 1 vertices has 2^k cells and splits into equal quadrants: 33 passes, 40 is
  // refused with 65 suggested.
  if (component >= 1 && is_power_of_two(static_cast<u64>(component) - 1)) return {};
  return std::unexpected(fmt::format("Block size ({}, {}): {} is not 1 plus a power of 2. Consider: {}",
                                     size.x, size.y, component, suggestion_text(suggestion(component, 1))));
}

// Fits any requested block size to what the mesh and the trees can use, without reporting an
// error; validate_sizes is the one that reports.
glm::uvec2 effective_block_size(glm::uvec2 block_size, glm::uvec2 height_map_size) {
  glm::uvec2 out;
  for (int axis = 0; axis < 2; ++axis) {
    // The largest block is the map without its two margins, at most 4097. For a 259 map, a request
    // of 500 becomes 257 and 33 stays. The inner max keeps the limit at 2 for tiny maps, since
    // std::clamp needs its bounds in order and TerrainGeometry::create panics below 2.
    const u32 limit =
        std::min<u32>(4097, std::max<u32>(2, height_map_size[axis] >= 2 ? height_map_size[axis] - 2 : 0));
    out[axis] = std::clamp<u32>(block_size[axis], 2, limit);
  }
  return out;
}

// Reports the first rule that fails, in the order height map x, y, block x, y, then whether the
// block fits the map. The setters do not call it, so sizes that break the rules can be stored.
std::expected<void, std::string> Terrain::validate_sizes() const {
  const glm::uvec2 hm = height_map_size.get();
  const glm::uvec2 block = block_size.get();
  for (auto checked : {validate_height_map_size(hm.x, hm), validate_height_map_size(hm.y, hm),
                       validate_block_size(block.x, block), validate_block_size(block.y, block)}) {
    if (!checked) return checked;
  }
  // The two margin pixels do not belong to the mesh, so a 259 map takes blocks of up to 257.
  // Signed 64-bit values keep the subtraction from wrapping round.
  if (static_cast<i64>(block.x) > static_cast<i64>(hm.x) - 2) {
    return std::unexpected(fmt::format("Block size ({}, {}): {} is too large for height map. Consider: {}",
                                       block.x, block.y, block.x, static_cast<i64>(hm.x) - 2));
  }
  if (static_cast<i64>(block.y) > static_cast<i64>(hm.y) - 2) {
    return std::unexpected(fmt::format("Block size ({}, {}): {} is too large for height map. Consider: {}",
                                       block.x, block.y, block.y, static_cast<i64>(hm.y) - 2));
  }
  return {};
}

std::expected<void, std::string> Terrain::validate(const Scene& scene) const {
  (void)scene;
  return validate_sizes();
}

// ---- Alignment -----------------------------------------------------------------------------------

Chunk* Terrain::find_chunk(glm::ivec2 grid_position) {
  // A linear search. The pointer goes into the chunk list and is valid only until chunks are
  // added, removed or moved.
  for (Chunk& chunk : chunks.get_value_mut_silent()) {
    if (chunk.grid_position == grid_position) return &chunk;
  }
  return nullptr;
}

namespace terrain_heights_cpp {

// Copies `count` pixels from a neighbour into the chunk (margins) or from the chunk into the
// neighbour (edges); `pairs` gives each pixel's chunk position and neighbour position.
template <class Pairs>
bool copy_pixels(const HeightGuard& chunk, Chunk& neighbour, bool into_chunk, Pairs pairs) {
  // The caller already holds the lock of the chunk's own map, so during the copy both textures are
  // locked.
  auto other = lock_heights(neighbour.heightmap);
  // A neighbour of another size shares no pixels with this chunk.
  if (!other || other->width != chunk.width || other->height != chunk.height) return false;
  // Coordinates count from the first inner pixel: the inner area is 0 to w - 3, and the margins
  // are -1 and w - 2.
  const ChunkHeightMutData c{chunk.heights, chunk.width, chunk.height};
  const ChunkHeightMutData n{other->heights, other->width, other->height};
  // Hands a function that copies one pixel to the caller's loop, so the direction is decided here
  // and the loops only name matching positions.
  pairs([&](i32 cx, i32 cy, i32 nx, i32 ny) {
    if (into_chunk)
      c.at(cx, cy) = n.at(nx, ny);
    else
      n.at(nx, ny) = c.at(cx, cy);
  });
  // Only the side written to is marked as changed. When the chunk itself is written,
  // align_chunk_margins marks it once after all its neighbours.
  if (!into_chunk) {
    Texture* texture = texture_of(*other->guard);
    ++texture->modifications_counter;
  }
  return true;
}

}  // namespace terrain_heights_cpp

// Pulls heights from the eight neighbours into this chunk's one-pixel margin; nothing in the
// neighbours changes. Where a neighbour is absent, not loaded or of another size, that part of the
// margin keeps its old values.
void Terrain::align_chunk_margins(glm::ivec2 grid_position) {
  using namespace terrain_heights_cpp;
  Chunk* chunk = find_chunk(grid_position);
  if (chunk == nullptr) return;
  {
    auto c = lock_heights(chunk->heightmap);
    if (!c) return;
    const i32 w = static_cast<i32>(c->width), h = static_cast<i32>(c->height);
    const auto at = [&](i32 dx, i32 dy) { return find_chunk(grid_position + glm::ivec2(dx, dy)); };
    if (Chunk* n = at(-1, 0))
      copy_pixels(*c, *n, true, [&](auto put) {
        // Adjacent chunks share their border vertices: own column 0 is the neighbour's column w -
        // 3, so the column just outside is its w - 4. With w = 259, margin column -1 takes the
        // neighbour's column 255.
        for (i32 y = 0; y <= h - 3; ++y) put(-1, y, w - 4, y);
      });
    if (Chunk* n = at(1, 0))
      copy_pixels(*c, *n, true, [&](auto put) {
        // Mirrored on the far side: the neighbour's column 0 repeats this chunk's last inner
        // column w - 3, so the margin takes column 1.
        for (i32 y = 0; y <= h - 3; ++y) put(w - 2, y, 1, y);
      });
    if (Chunk* n = at(0, -1))
      copy_pixels(*c, *n, true, [&](auto put) {
        for (i32 x = 0; x <= w - 3; ++x) put(x, -1, x, h - 4);
      });
    if (Chunk* n = at(0, 1))
      copy_pixels(*c, *n, true, [&](auto put) {
        for (i32 x = 0; x <= w - 3; ++x) put(x, h - 2, x, 1);
      });
    // The loops above cover inner rows and columns only; the four margin corners come from the
    // diagonal neighbours.
    if (Chunk* n = at(-1, -1)) copy_pixels(*c, *n, true, [&](auto put) { put(-1, -1, w - 4, h - 4); });
    if (Chunk* n = at(1, -1)) copy_pixels(*c, *n, true, [&](auto put) { put(w - 2, -1, 1, h - 4); });
    if (Chunk* n = at(-1, 1)) copy_pixels(*c, *n, true, [&](auto put) { put(-1, h - 2, w - 4, 1); });
    if (Chunk* n = at(1, 1)) copy_pixels(*c, *n, true, [&](auto put) { put(w - 2, h - 2, 1, 1); });
    ++texture_of(*c->guard)->modifications_counter;
  }
}

// The counterpart of align_chunk_margins: pushes this chunk's border heights onto the same
// vertices of its neighbours, so that no crack opens between them. The chunk itself is not
// changed, and where both sides differ, the chunk aligned last wins.
void Terrain::align_chunk_edges(glm::ivec2 grid_position) {
  using namespace terrain_heights_cpp;
  Chunk* chunk = find_chunk(grid_position);
  if (chunk == nullptr) return;
  auto c = lock_heights(chunk->heightmap);
  if (!c) return;
  const i32 w = static_cast<i32>(c->width), h = static_cast<i32>(c->height);
  const auto at = [&](i32 dx, i32 dy) { return find_chunk(grid_position + glm::ivec2(dx, dy)); };
  if (Chunk* n = at(-1, 0))
    copy_pixels(*c, *n, false, [&](auto put) {
      // Column 0 here and column w - 3 there are the same vertices: for w = 259, column 0 is
      // written to the left neighbour's column 256.
      for (i32 i = 0; i <= h - 3; ++i) put(0, i, w - 3, i);
    });
  if (Chunk* n = at(1, 0))
    copy_pixels(*c, *n, false, [&](auto put) {
      for (i32 i = 0; i <= h - 3; ++i) put(w - 3, i, 0, i);
    });
  if (Chunk* n = at(0, -1))
    copy_pixels(*c, *n, false, [&](auto put) {
      for (i32 i = 0; i <= w - 3; ++i) put(i, 0, i, h - 3);
    });
  if (Chunk* n = at(0, 1))
    copy_pixels(*c, *n, false, [&](auto put) {
      for (i32 i = 0; i <= w - 3; ++i) put(i, h - 3, i, 0);
    });
  // A corner vertex is shared by four chunks, so the diagonal neighbours get it as well.
  if (Chunk* n = at(-1, -1)) copy_pixels(*c, *n, false, [&](auto put) { put(0, 0, w - 3, h - 3); });
  if (Chunk* n = at(1, -1)) copy_pixels(*c, *n, false, [&](auto put) { put(w - 3, 0, 0, h - 3); });
  if (Chunk* n = at(-1, 1)) copy_pixels(*c, *n, false, [&](auto put) { put(0, h - 3, w - 3, 0); });
  if (Chunk* n = at(1, 1)) copy_pixels(*c, *n, false, [&](auto put) { put(w - 3, h - 3, 0, 0); });
}

// ---- Setters -------------------------------------------------------------------------------------

std::vector<Layer> Terrain::set_layers(std::vector<Layer> value) {
  // Touches the layer list only. The chunks keep the layer masks they have, one per layer as made
  // by make_chunk, so a caller that changes the number of layers has to adjust the masks too.
  return layers.replace_and_mark(std::move(value));
}

// Moves each chunk to match its grid cell. The trees can stay, since they hold pixel positions and
// get the physical size passed in when used.
glm::vec2 Terrain::set_chunk_size(glm::vec2 size) {
  const glm::vec2 previous = chunk_size.replace_and_mark(size);
  for (Chunk& chunk : chunks.get_value_mut_silent()) {
    chunk.physical_size = size;
    chunk.position = glm::vec3(static_cast<f32>(chunk.grid_position.x) * size.x, 0.0f,
                               static_cast<f32>(chunk.grid_position.y) * size.y);
  }
  bounding_box_dirty = true;
  return previous;
}

Range<i32> Terrain::set_width_chunks(Range<i32> range) {
  // Saved before resize overwrites it. The other axis is passed on unchanged, here and in
  // set_length_chunks.
  const Range<i32> previous = width_chunks.get();
  resize(range, length_chunks.get());
  return previous;
}

Range<i32> Terrain::set_length_chunks(Range<i32> range) {
  const Range<i32> previous = length_chunks.get();
  resize(width_chunks.get(), range);
  return previous;
}

// Stores the size as given, while the mesh and the trees use the clamped one. The value is
// replaced first because mesh_block_size reads it.
glm::uvec2 Terrain::set_block_size(glm::uvec2 size) {
  const glm::uvec2 previous = block_size.replace_and_mark(size);
  geometry = TerrainGeometry::create(mesh_block_size());
  for (Chunk& chunk : chunks.get_mut()) {
    chunk.block_size = size;
    chunk.update_quad_tree();
  }
  return previous;
}

// Resamples each chunk's heights and hole mask to the new size, then aligns neighbours, then
// rebuilds the trees. The steps are separate passes because each needs the one before finished for
// all chunks.
glm::uvec2 Terrain::set_height_map_size(glm::uvec2 size) {
  using namespace terrain_heights_cpp;
  const glm::uvec2 n = glm::max(size, glm::uvec2(5));
  const glm::uvec2 o = height_map_size.get();
  if (o.x < 3 || o.y < 3) panic("the height map size must be at least 3 x 3");
  std::vector<Chunk>& list = chunks.get_mut();
  for (Chunk& chunk : list) {
    std::vector<f32> heights;
    // The texture's real size is used for resampling, in case it differs from the terrain's
    // setting.
    glm::uvec2 from = o;
    {
      auto locked = lock_heights(chunk.heightmap);
      if (locked) {
        heights.assign(locked->heights.begin(), locked->heights.end());
        from = glm::uvec2(locked->width, locked->height);
      }
    }
    // Finds the height range. NaN fails both comparisons, so a map of nothing but NaN leaves lo
    // above hi.
    f32 lo = 3.4028235e38f, hi = -3.4028235e38f;
    for (const f32 v : heights) {
      if (v < lo) lo = v;
      if (v > hi) hi = v;
    }
    std::vector<f32> resized;
    if (heights.empty()) {
      resized.assign(static_cast<usize>(n.x) * n.y, 0.0f);
    } else if (lo == hi || lo > hi) {
      // A flat map has no range to divide by, so it is refilled with its one height, or with 0 if
      // no usable height was found.
      resized.assign(static_cast<usize>(n.x) * n.y, lo > hi ? 0.0f : lo);
    } else {
      const f32 span = hi - lo;
      // resize_f32 clamps to 0..1, so the heights are scaled into that range first and back
      // afterwards. For heights from -10 to 30 the span is 40 and 10 becomes 0.5. Resampled
      // heights therefore cannot leave the old range.
      for (f32& v : heights) v = (v - lo) / span;
      resized = resize_f32(heights, from, n);
      for (f32& v : resized) v = v * span + lo;
    }
    chunk.heightmap = make_height_map_texture_internal(std::move(resized), n);
    if (holes_enabled) {
      std::optional<std::vector<u8>> bytes;
      glm::uvec2 hole_size{0};
      if (chunk.hole_mask) {
        auto guard = chunk.hole_mask->untyped.lock();
        // A mask that is absent, not loaded, not R8 or too short is replaced by one filled with
        // 255, the same as for a new chunk.
        if (const Texture* t = texture_of(*guard); t != nullptr && t->pixel_kind == TexturePixelKind::R8) {
          const auto [w, h] = t->rectangle_size();
          if (t->bytes.size() >= static_cast<usize>(w) * h) {
            // Copied out so that the lock is released before the new mask is made and assigned.
            bytes = t->bytes;
            hole_size = glm::uvec2(w, h);
          }
        }
      }
      // One texel per cell, as in make_chunk. Raising n to at least 5 above leaves at least 2
      // texels a side.
      const glm::uvec2 target = n - glm::uvec2(3);
      chunk.hole_mask =
          bytes ? make_hole_texture(resize_u8(*bytes, hole_size, target), target)
                : make_hole_texture(std::vector<u8>(static_cast<usize>(target.x) * target.y, 255), target);
    }
    chunk.height_map_size = n;
  }
  const glm::uvec2 previous = height_map_size.replace_and_mark(n);
  // Starts only when every chunk has its new map, because copy_pixels skips neighbours of a
  // different size. Resampling treats each chunk alone, so shared borders can differ until this is
  // done.
  for (usize i = 0; i < list.size(); ++i) {
    const glm::ivec2 at = list[i].grid_position;
    align_chunk_margins(at);
    align_chunk_edges(at);
  }
  // After the alignment, which may still change heights on the borders.
  for (Chunk& chunk : chunks.get_mut()) chunk.update_quad_tree();
  bounding_box_dirty = true;
  return previous;
}

// Resamples every layer mask of every chunk and puts new textures in their place. A side is at
// least one texel.
glm::uvec2 Terrain::set_mask_size(glm::uvec2 size) {
  const glm::uvec2 n = glm::max(size, glm::uvec2(1));
  for (Chunk& chunk : chunks.get_mut()) {
    for (TextureHandle& mask : chunk.layer_masks) {
      std::vector<u8> bytes;
      glm::uvec2 from{0};
      TexturePixelKind kind = TexturePixelKind::R8;
      {
        auto guard = mask.untyped.lock();
        // Any uncompressed kind with one byte a pixel can go through resize_u8 and keeps its kind.
        // Other masks, or ones not loaded, are replaced by a blank R8 mask.
        if (const Texture* t = texture_of(*guard);
            t != nullptr && pixel_size(t->pixel_kind) == 1 && !is_block_compressed(t->pixel_kind)) {
          const auto [w, h] = t->rectangle_size();
          if (t->bytes.size() >= static_cast<usize>(w) * h) {
            bytes = t->bytes;
            from = glm::uvec2(w, h);
            kind = t->pixel_kind;
          }
        }
      }
      auto texture = Texture::from_bytes(TextureKind::rectangle(n.x, n.y), kind, resize_u8(bytes, from, n));
      if (!texture) panic("a resampled mask must fit its size");
      mask = TextureHandle::new_embedded(std::move(*texture));
    }
  }
  return mask_size.replace_and_mark(n);
}

bool Terrain::set_holes_enabled(bool enabled) {
  // Leaves existing masks alone when nothing changes; otherwise enabling twice would wipe the
  // holes already painted.
  if (enabled == holes_enabled) return holes_enabled;
  const bool previous = std::exchange(holes_enabled, enabled);
  const glm::uvec2 hm = height_map_size.get();
  if (hm.x < 3 || hm.y < 3) panic("the height map size must be at least 3 x 3");
  const glm::uvec2 size = hm - glm::uvec2(3);
  for (Chunk& chunk : chunks.get_mut()) {
    // Switching off drops the masks, so switching on again starts with every texel at 255 and not
    // with the earlier holes.
    if (enabled)
      chunk.hole_mask = make_hole_texture(std::vector<u8>(static_cast<usize>(size.x) * size.y, 255), size);
    else
      chunk.hole_mask.reset();
  }
  return previous;
}

// Keeps the chunks whose grid cell lies in both the old and the new ranges, creates the missing
// ones flat, and drops the rest along with the map at the end.
void Terrain::resize(Range<i32> width, Range<i32> length) {
  std::map<std::pair<i32, i32>, Chunk> old;
  for (Chunk& chunk : chunks.get_mut()) {
    // Chunks are moved out and keyed by grid cell; if two claim the same cell, the later one is
    // kept.
    old.insert_or_assign({chunk.grid_position.x, chunk.grid_position.y}, std::move(chunk));
  }
  chunks.get_mut().clear();
  width_chunks.replace_and_mark(width);
  length_chunks.replace_and_mark(length);
  const glm::uvec2 hm = height_map_size.get();
  // Checked before make_chunk, which subtracts 3 from this size.
  if (hm.x < 3 || hm.y < 3) panic("the height map size must be at least 3 x 3");
  std::vector<glm::ivec2> made, kept;
  for (i32 y = length.start; y < length.end; ++y) {
    for (i32 x = width.start; x < width.end; ++x) {
      auto found = old.find({x, y});
      if (found != old.end()) {
        chunks.get_mut().push_back(std::move(found->second));
        old.erase(found);
        kept.emplace_back(x, y);
      } else {
        chunks.get_mut().push_back(make_chunk({x, y}, true));
        made.emplace_back(x, y);
      }
    }
  }
  // New chunks first take their margins from neighbours, then kept chunks push their borders onto
  // them. Growing the width from 0..2 to 0..3 makes column 2 flat, and column 1 then writes its
  // last inner heights to its first column. This comes after the loop, when the chunk list no
  // longer changes.
  for (const glm::ivec2& at : made) align_chunk_margins(at);
  // Written neighbours get a higher modification counter, so refresh_quad_tree rebuilds the trees
  // that make_chunk built from flat heights.
  for (const glm::ivec2& at : kept) align_chunk_edges(at);
  bounding_box_dirty = true;
}

}  // namespace torvu
