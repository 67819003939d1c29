/*
 * Stores and restores a tile map brush through a visitor, with one visit path for both directions.
 * The brush opens a region and hands its pages and macros nested regions of their own. The macro
 * instance list is where reading and writing part ways: reading tolerates damaged data and keeps
 * what it can, while writing reports its first failure. Saving passes the brush to the object tree
 * writer under its root name.
 */
#include "torvu-impl/scene/tilemap/brush.hpp"

#include <charconv>
#include <unordered_set>

#include <fmt/format.h>

#include "scene/tilemap/lenient.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visitor_node.hpp"
#include "torvu-resource/object_tree_loader.hpp"

namespace torvu::tilemap {

namespace brush_cpp {

// The entries of the current region that a count of `count` can name: children called by a
// decimal index below it, each counted once.
u64 indexed_children(Visitor& visitor, u32 count) {
  // With a count of 12, children named "0", "7", "07", "3a" and "12" give 2.
  std::unordered_set<u32> seen;
  for (const VisitorNodeHandle child : visitor.current_node().children) {
    const std::string_view name = visitor.node(child).name;
    u32 index = 0;
    const auto [ptr, ec] = std::from_chars(name.data(), name.data() + name.size(), index);
    if (ec != std::errc() || ptr != name.data() + name.size() || index >= count) continue;
    // Entries are looked up by std::to_string, which writes no leading zeros, so "07" could not be
    // found later.
    if (name.size() > 1 && name.front() == '0') continue;
    seen.insert(index);
  }
  return seen.size();
}

}  // namespace brush_cpp

VisitResult TileMapBrushPage::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(icon.visit("Icon", visitor));
  return tiles.visit("Tiles", visitor);
}

// The parameter is not called name because that would hide the member stored below.
VisitResult BrushMacroData::visit(std::string_view region_name, Visitor& visitor) {
  auto region = visitor.enter_region(region_name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("MacroId", macro_id, visitor));
  TORVU_VISIT_TRY(torvu::visit("Name", name, visitor));
  return torvu::visit("Settings", settings, visitor);
}

// Reading always succeeds: a missing region or count leaves an empty list, and an unreadable entry
// is logged and skipped. Later entries then move down, so if entry 1 of 3 fails, entries 0 and 2
// end up at 0 and 1.
VisitResult BrushMacroInstanceList::visit(std::string_view name, Visitor& visitor) {
  if (visitor.is_reading()) {
    list.clear();
    auto region = visitor.enter_region(name);
    if (!region) return {};
    u32 count = 0;
    if (!torvu::visit("Count", count, visitor)) return {};
    // A count far beyond the stored entries stops once every entry was tried.
    u64 remaining = brush_cpp::indexed_children(visitor, count);
    for (u32 i = 0; i < count && remaining > 0; ++i) {
      const std::string entry = std::to_string(i);
      // Counted before the read, so an entry that is present but fails to load still uses up its
      // turn.
      if (lenient::has_member(visitor, entry)) --remaining;
      BrushMacroData data;
      if (auto read = data.visit(entry, visitor); !read) {
        Log::err(fmt::format("Failed to load brush tool data due to: {}", read.error().to_string()));
        continue;
      }
      list.push_back(std::move(data));
    }
    return {};
  }
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // Written ahead of the entries because the reader needs it to know which indices to try.
  u32 count = static_cast<u32>(list.size());
  TORVU_VISIT_TRY(torvu::visit("Count", count, visitor));
  // Starts as success and tests true until a failure is stored, which is why later failures do not
  // replace it.
  VisitResult first_failure;
  for (usize i = 0; i < list.size(); ++i) {
    if (auto written = list[i].visit(std::to_string(i), visitor); !written) {
      Log::err(fmt::format("Failed to save brush tool data {} (\"{}\") due to: {}", i, list[i].name,
                           written.error().to_string()));
      // The first failure is the result; the instances after it are still written.
      if (first_failure) first_failure = std::move(written);
    }
  }
  return first_failure;
}

// The change flag is not visited, so it is not part of the stored brush even though the debug text
// shows it.
VisitResult TileMapBrush::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("TileSet", tile_set, visitor));
  TORVU_VISIT_TRY(pages.visit("Pages", visitor));
  return macros.visit("Macros", visitor);
}

std::expected<void, io::FileError> TileMapBrush::save(const std::filesystem::path& path) {
  return save_object_tree(*this, kRootName, path);
}

// Pages appear only as a number, while the tile set and macros use their reflected debug text.
std::string TileMapBrush::debug(bool alternate) const {
  const debug_text::Field fields[] = {
      {"tile_set", ReflectRef::of(tile_set).debug(alternate)},
      {"pages", std::to_string(pages.size()) + " pages"},
      {"macros", ReflectRef::of(macros).debug(alternate)},
      {"change_flag", change_flag.changed ? "ChangeFlag(true)" : "ChangeFlag(false)"},
  };
  return debug_text::struct_text("TileMapBrush", fields, alternate);
}

}  // namespace torvu::tilemap
