#include "torvu-impl/scene/tilemap/tileset.hpp"

#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>

#include "scene/tilemap/lenient.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material_loader.hpp"
#include "torvu-resource/object_tree_loader.hpp"

namespace torvu::tilemap {

namespace tileset_cpp {

// Out of line, so the look-up that rarely needs it saves no registers for the call.
[[gnu::cold, gnu::noinline]] f32 remainder_by_fmod(f32 x, f32 count) { return std::fmod(x, count); }

// std::fmod(x, count) for a whole count of at least 1, without the library's bit-by-bit loop:
// in double, x - q × count is exact for |x| below 2^37, and q, the truncated quotient (taken
// through the rounded 1 / count), is at most one off, which the range checks mend. The sign of
// a zero result may differ from fmod's; the caller takes its floor, 0 either way. Larger or
// non-finite x go to fmod. Inline: it is most of a look-up, which cannot afford the call.
inline f32 remainder_by_count(f32 x, f32 count, f64 inverse_count) {
  if (!(std::fabs(x) < 137438953472.0f)) return remainder_by_fmod(x, count);  // 2^37
  const f64 xd = x, yd = count;
  f64 r = xd - static_cast<f64>(static_cast<i64>(xd * inverse_count)) * yd;
  if (xd >= 0.0) {
    if (r < 0.0) r += yd;
    if (r >= yd) r -= yd;
  } else {
    if (r > 0.0) r -= yd;
    if (r <= -yd) r += yd;
  }
  return static_cast<f32>(r);
}

// A handle's four coordinates as one word, as they lie in memory: the table hashes and compares
// that word instead of the coordinates one by one.
inline u64 handle_bits(TileDefinitionHandle handle) {
  static_assert(sizeof(TileDefinitionHandle) == sizeof(u64));
  return std::bit_cast<u64>(handle);
}

// The slot that holds `handle`, or the empty slot where it would go: probed from the top bits of
// its hash. The table is at most half full, so an empty slot ends every probe.
inline usize slot_of(const AnimationCache& cache, TileDefinitionHandle handle) {
  const u64 key = handle_bits(handle);
  const usize mask = cache.slots.size() - 1;
  usize at = static_cast<usize>((key ^ (key >> 31)) * 0x94d049bb133111ebull) >> cache.slot_shift;
  while (cache.slots[at].run != tileset::AnimationSlot::kNoRun && handle_bits(cache.slots[at].handle) != key)
    at = (at + 1) & mask;
  return at;
}

constexpr Uuid kDefaultTileMaterialUuid = uuid_literal("36bf5b66-b4fa-4bca-80eb-33a271d8f825");

// Rows from the largest y down, each row from the smallest x up.
bool position_before(glm::i16vec2 a, glm::i16vec2 b) {
  if (a.y != b.y) return a.y > b.y;
  return a.x < b.x;
}

// Pages first, then tiles.
bool handle_before(const TileDefinitionHandle& a, const TileDefinitionHandle& b) {
  if (a.page != b.page) return position_before(a.page, b.page);
  return position_before(a.tile, b.tile);
}

// The page a location names and the cell on it: a page as a whole stands for its icon.
const TileSetPage* locate(const TileSet& set, const TileSetLocation& location, glm::ivec2& page_position,
                          glm::ivec2& tile_position) {
  const TileSetPage* p = set.page(location.page);
  if (p == nullptr) return nullptr;
  page_position = location.page;
  if (location.tile) {
    tile_position = *location.tile;
    return p;
  }
  page_position = glm::ivec2(p->icon.page);
  tile_position = glm::ivec2(p->icon.tile);
  return set.page(page_position);
}

// The handle a transform-set or animation cell holds, as stored.
std::optional<TileDefinitionHandle> stored_handle(const TileSetPage& p, glm::ivec2 cell) {
  if (const auto* transform = p.source.as<TileSetPageSource::Transform>())
    return transform->value.tiles.get(cell);
  return p.source.as<TileSetPageSource::Animation>()->value.tiles.get(cell);
}

// The data of the tile at `cell` of an atlas or freeform page; none on the other kinds.
const TileData* data_on(const TileSetPage& p, glm::ivec2 cell) {
  if (const auto* atlas = p.source.as<TileSetPageSource::Atlas>()) return atlas->value.tiles.get(cell);
  if (const auto* freeform = p.source.as<TileSetPageSource::Freeform>()) {
    const TileDefinition* definition = freeform->value.get(cell);
    return definition != nullptr ? &definition->data : nullptr;
  }
  return nullptr;
}

}  // namespace tileset_cpp

const BuiltInResource<Material>& default_tile_material() {
  static const BuiltInResource<Material> material{
      "Default Tile Material", std::nullopt,
      Resource<Material>::new_ok(tileset_cpp::kDefaultTileMaterialUuid, ResourceKind::Embedded,
                                 Material::from_shader(standard_tile_shader().resource))};
  return material;
}

// ---- Tile data, bounds, definitions ----------------------------------------------------------

VisitResult TileData::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(lenient::visit_optional("Colliders", visitor,
                                          [&] { return torvu::visit("Colliders", colliders, visitor); }));
  TORVU_VISIT_TRY(lenient::visit_optional("Color", visitor, [&] { return color.visit("Color", visitor); }));
  return lenient::visit_optional("Properties", visitor,
                                 [&] { return torvu::visit("Properties", properties, visitor); });
}

VisitResult TileBounds::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("LeftTopCorner", left_top_corner, visitor));
  TORVU_VISIT_TRY(torvu::visit("RightTopCorner", right_top_corner, visitor));
  TORVU_VISIT_TRY(torvu::visit("RightBottomCorner", right_bottom_corner, visitor));
  return torvu::visit("LeftBottomCorner", left_bottom_corner, visitor);
}

TileMaterialBounds::TileMaterialBounds()
    : material(Resource<Material>::new_embedded(Material::from_shader(standard_tile_shader().resource))) {}

VisitResult TileMaterialBounds::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(material.visit("Material", visitor));
  return bounds.visit("Bounds", visitor);
}

VisitResult TileDefinition::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(lenient::visit_optional("MaterialBounds", visitor,
                                          [&] { return material_bounds.visit("MaterialBounds", visitor); }));
  return lenient::visit_optional("Data", visitor, [&] { return data.visit("Data", visitor); });
}

// ---- Pages -----------------------------------------------------------------------------------

TileMaterial::TileMaterial() : material(deep_copy(default_tile_material().resource)) {}

VisitResult TileMaterial::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(material.visit("Material", visitor));
  TORVU_VISIT_TRY(torvu::visit("TileSize", tile_size, visitor));
  return tiles.visit("Tiles", visitor);
}

VisitResult TransformSetTiles::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  return lenient::visit_optional("0", visitor, [&] { return tiles.visit("0", visitor); });
}

VisitResult AnimationTiles::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("FrameRate", frame_rate, visitor));
  return lenient::visit_optional("Tiles", visitor, [&] { return tiles.visit("Tiles", visitor); });
}

bool TileSetPageSource::contains_tile(glm::ivec2 position) const {
  return std::visit(
      [&]<class Case>(const Case& c) {
        if constexpr (std::is_same_v<Case, Atlas>) {
          return c.value.tiles.contains(position);
        } else if constexpr (std::is_same_v<Case, Freeform>) {
          return c.value.contains(position);
        } else {
          return c.value.tiles.contains(position);
        }
      },
      value);
}

VisitResult TileSetPageSource::visit(std::string_view name, Visitor& visitor) {
  return visit_case_variant(name, value, "TileSetPageSource", visitor);
}

VisitResult TileSetPage::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(icon.visit("Icon", visitor));
  return source.visit("Source", visitor);
}

// ---- Lookups ---------------------------------------------------------------------------------

std::optional<TileDefinitionHandle> TileSet::redirect_handle(const TileSetLocation& location) const {
  glm::ivec2 page_position, tile_position;
  const TileSetPage* p = tileset_cpp::locate(*this, location, page_position, tile_position);
  if (p == nullptr) return std::nullopt;
  if (const auto* atlas = p->source.as<TileSetPageSource::Atlas>()) {
    if (!atlas->value.tiles.contains(tile_position)) return std::nullopt;
    return TileDefinitionHandle::try_new(page_position, tile_position);
  }
  if (const auto* freeform = p->source.as<TileSetPageSource::Freeform>()) {
    if (!freeform->value.contains(tile_position)) return std::nullopt;
    return TileDefinitionHandle::try_new(page_position, tile_position);
  }
  return tileset_cpp::stored_handle(*p, tile_position);
}

const TileData* TileSet::get_tile_data(const TileSetLocation& location) const {
  glm::ivec2 page_position, tile_position;
  const TileSetPage* p = tileset_cpp::locate(*this, location, page_position, tile_position);
  if (p == nullptr) return nullptr;
  // An atlas or freeform tile redirects to itself: its entry is the data, one probe.
  if (p->source.as<TileSetPageSource::Atlas>() || p->source.as<TileSetPageSource::Freeform>()) {
    if (!TileDefinitionHandle::try_new(page_position, tile_position)) return nullptr;
    return tileset_cpp::data_on(*p, tile_position);
  }
  const std::optional<TileDefinitionHandle> h = tileset_cpp::stored_handle(*p, tile_position);
  if (!h) return nullptr;
  const TileSetPage* target = page(glm::ivec2(h->page));
  return target != nullptr ? tileset_cpp::data_on(*target, glm::ivec2(h->tile)) : nullptr;
}

std::optional<TileDefinitionHandle> TileSet::get_animated_version(TileDefinitionHandle handle,
                                                                  f32 time) const {
  if (animation_map.slots.empty()) return std::nullopt;
  const tileset::AnimationSlot& slot = animation_map.slots[tileset_cpp::slot_of(animation_map, handle)];
  if (slot.run == tileset::AnimationSlot::kNoRun) return std::nullopt;
  const i64 length = animation_map.animations[slot.run].length;
  const tileset::AnimationPlay& play = animation_map.plays[slot.run];
  const f32 length_f = static_cast<f32>(length);
  f32 r = tileset_cpp::remainder_by_count(time * play.frame_rate, length_f, play.inverse_length);
  if (r < 0.0f) r += length_f;
  // r lies in [0, length] or is NaN (a non-finite time): its floor is its truncation, NaN frame 0.
  const i64 frame = r >= 0.0f ? std::min<i64>(static_cast<i64>(r), length - 1) : 0;
  // The slot's offset lies within its run, so the sum is below twice the length.
  i64 i = static_cast<i64>(slot.offset) + frame;
  if (i >= length) i -= length;
  return animation_map.frames[play.first_frame + static_cast<usize>(i)];
}

const TileSetColliderLayer* TileSet::find_collider_layer(std::string_view name) const {
  for (const TileSetColliderLayer& layer : colliders) {
    if (layer.name.as_str() == name) return &layer;
  }
  return nullptr;
}

void TileSet::rebuild_transform_map() {
  transform_map.clear();
  for (const auto& [position, p] : pages) {
    const auto* transform = p.source.as<TileSetPageSource::Transform>();
    if (transform == nullptr || !fits_i16(position.x) || !fits_i16(position.y)) continue;
    for (const auto& [cell, stored] : transform->value.tiles) {
      if (const auto at = TileDefinitionHandle::try_new(position, cell))
        transform_map.insert_or_assign(stored, *at);
    }
  }
}

void TileSet::rebuild_animation_cache() {
  using tileset_cpp::handle_before;
  // The last build's map nodes are kept for this one's entries: a rebuild allocates no node.
  auto& refs = animation_map.handle_to_animation;
  std::vector<std::remove_reference_t<decltype(refs)>::node_type> spare;
  spare.reserve(refs.size());
  while (!refs.empty()) spare.push_back(refs.extract(refs.begin()));
  animation_map.animations.clear();
  animation_map.frames.clear();
  animation_map.plays.clear();
  animation_map.slots.clear();
  animation_map.slot_shift = 64;
  // The handles of each run's cells, gathered while its cells are walked, so the second pass
  // looks nothing up again: run a has those from run_first[a] on.
  std::vector<TileDefinitionHandle> run_handles;
  std::vector<usize> run_first;
  for (const auto& [position, p] : pages) {
    const auto* frames = p.source.as<TileSetPageSource::Animation>();
    if (frames == nullptr) continue;
    const Tiles& cells = frames->value.tiles;
    for (const auto& [cell, stored] : cells) {
      // Neighbours in i64: cells at the ends of the i32 range have one side only.
      const i64 left = static_cast<i64>(cell.x) - 1;
      if (left >= std::numeric_limits<i32>::min() && cells.contains({static_cast<i32>(left), cell.y}))
        continue;
      const auto start = TileDefinitionHandle::try_new(position, cell);
      const usize first = run_handles.size();
      const usize first_frame = animation_map.frames.size();
      if (start) {
        run_handles.push_back(stored);
        animation_map.frames.push_back(stored);
      }
      i64 length = 1;
      while (static_cast<i64>(cell.x) + length <= std::numeric_limits<i32>::max()) {
        const TileDefinitionHandle* next = cells.grid.get({static_cast<i32>(cell.x + length), cell.y});
        if (next == nullptr) break;
        // The frames a handle can name: cells within the i16 range, at most 65536 of them; a
        // look-up reaches the kept frames past that range too.
        if (start && length < 65536) {
          if (cell.x + length <= std::numeric_limits<i16>::max()) run_handles.push_back(*next);
          animation_map.frames.push_back(*next);
        }
        ++length;
      }
      // A run longer than any handle can name is cut at the i16 limit of its cells.
      if (start) {
        const i32 kept = static_cast<i32>(std::min<i64>(length, 65536));
        animation_map.animations.push_back({*start, kept});
        run_first.push_back(first);
        animation_map.plays.push_back({first_frame, frames->value.frame_rate, 1.0 / static_cast<f64>(kept)});
      }
    }
  }
  // The runs' claims are settled in the open-addressed slots (at most half full, so that a miss
  // ends within a few), from which the map is then filled once.
  if (run_handles.empty()) return;
  u32 bits = 1;
  while ((usize{1} << bits) < 2 * run_handles.size()) ++bits;
  animation_map.slot_shift = 64 - bits;
  std::vector<tileset::AnimationSlot>& slots = animation_map.slots;
  slots.assign(usize{1} << bits, tileset::AnimationSlot{});
  usize claimed = 0;
  for (usize a = 0; a < animation_map.animations.size(); ++a) {
    const tileset::Animation& animation = animation_map.animations[a];
    const usize first = run_first[a];
    const usize end = a + 1 < run_first.size() ? run_first[a + 1] : run_handles.size();
    for (usize f = first; f < end; ++f) {
      const i32 k = static_cast<i32>(f - first);
      const TileDefinitionHandle handle = run_handles[f];
      tileset::AnimationSlot& slot = slots[tileset_cpp::slot_of(animation_map, handle)];
      if (slot.run == tileset::AnimationSlot::kNoRun) {
        slot = {handle, static_cast<u32>(a), k};
        ++claimed;
      } else if (k == 0 && slot.offset != 0) {
        slot.run = static_cast<u32>(a);
        slot.offset = 0;
      } else if ((k == 0) == (slot.offset == 0) &&
                 handle_before(animation.start, animation_map.animations[slot.run].start)) {
        slot.run = static_cast<u32>(a);
        slot.offset = k;
      }
    }
  }
  refs.reserve(claimed);
  for (const tileset::AnimationSlot& slot : slots) {
    if (slot.run == tileset::AnimationSlot::kNoRun) continue;
    const AnimationRef ref{slot.run, slot.offset};
    if (spare.empty()) {
      refs.emplace(slot.handle, ref);
      continue;
    }
    auto node = std::move(spare.back());
    spare.pop_back();
    node.key() = slot.handle;
    node.mapped() = ref;
    refs.insert(std::move(node));
  }
}

// ---- The file --------------------------------------------------------------------------------

VisitResult TileSet::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(visit_grid_map("Pages", pages, visitor));
  TORVU_VISIT_TRY(torvu::visit("Colliders", colliders, visitor));
  return torvu::visit("Properties", properties, visitor);
}

std::expected<void, io::FileError> TileSet::save(const std::filesystem::path& path) {
  return save_object_tree(*this, kRootName, path);
}

std::string TileSet::debug(bool alternate) const {
  const std::string animations = [&] {
    std::vector<std::string> runs;
    for (const tileset::Animation& a : animation_map.animations) {
      runs.push_back("Animation { start: " + a.start.debug() + ", length: " + std::to_string(a.length) +
                     " }");
    }
    return "AnimationCache { animations: " + debug_text::list_text(runs, false) + " }";
  }();
  const debug_text::Field fields[] = {
      {"animation_map", animations},
      {"transform_map", std::to_string(transform_map.size()) + " entries"},
      {"pages", ReflectRef::of(pages).debug(alternate)},
      {"colliders", ReflectRef::of(colliders).debug(alternate)},
      {"properties", ReflectRef::of(properties).debug(alternate)},
      {"change_flag", change_flag.changed ? "ChangeFlag(true)" : "ChangeFlag(false)"},
  };
  return debug_text::struct_text("TileSet", fields, alternate);
}

}  // namespace torvu::tilemap
