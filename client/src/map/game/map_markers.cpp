/*
 * Makes the marks that help players find their way on a map: named callout areas, outlines around
 * bomb zones and spawns, and floating labels above them. build_areas only fills records, while
 * load_map_markers reads live zone meshes and the spawn lists, adds nodes to the scene and stores
 * their handles in the map record. Spawns must therefore be read first, and the zone meshes must
 * still be in the graph. A label font that can't be read costs the labels but does not refuse the
 * map.
 */
#include "client/map/game/map_markers.hpp"

#include <algorithm>
#include <compare>

#include <fmt/format.h>

#include "client/fx/site_markers.hpp"
#include "client/hud/nameplate.hpp"
#include "client/state/connection/map_scene.hpp"
#include "client/state/run/scenario_link.hpp"
#include "client/state/shown/area_display.hpp"
#include "game/log.hpp"
#include "game/scene_loader.hpp"
#include "torvu-core/utf8.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

using NodeHandle = torvu::Handle<torvu::Node>;
namespace map_markers_cpp {

constexpr std::string_view kMarkersTarget = "client::map";

constexpr torvu::Color kBombZoneColour{255, 180, 45, 255};
constexpr torvu::Color kSpawnAreaColour{210, 225, 255, 255};
constexpr torvu::Color kLabelBackground{12, 12, 20, 180};
// Added to the height of the marked point: a zone centre at y = 2 has its label at y = 31.
constexpr f32 kLabelRise = 29.0f;
constexpr f32 kSpawnMargin = 3.0f;
// 'A' + 190 is the last letter a byte holds.
constexpr usize kMostLetteredSites = 191;

using SpawnList = std::vector<std::pair<glm::vec3, f32>>;

// Centres and outlines of one side's zones that are still in the graph.
void mark_zones(torvu::Graph& graph, const std::vector<NodeHandle>& zones, std::vector<glm::vec3>& centres,
                std::vector<NodeHandle>& outlines) {
  // Appends to both lists, so they should be empty at the start of a load. Dead handles are
  // skipped, just as live_count skips them.
  for (NodeHandle h : zones) {
    if (!graph.try_get_node(h)) continue;
    const torvu::AxisAlignedBoundingBox box = graph[h]->world_bounding_box();
    centres.push_back(box.center());
    outlines.push_back(create_plant_zone_outline(graph, box, kBombZoneColour));
  }
}

// Orders by x, then by z, so that letters follow position and not the order in the file: (5, 0,
// 1), (2, 0, 9), (2, 0, 3) become (2, 0, 3), (2, 0, 9), (5, 0, 1). Only the centres are sorted, so
// their indices need not match those of the outlines.
void sort_sites(std::vector<glm::vec3>& centres) {
  std::stable_sort(centres.begin(), centres.end(), [](const glm::vec3& a, const glm::vec3& b) {
    // strong_order ranks all float values, even NaN, which a plain < can't do; the sort needs a
    // consistent order.
    if (const auto by_x = std::strong_order(a.x, b.x); by_x != 0) return by_x < 0;
    return std::strong_order(a.z, b.z) < 0;
  });
}

// The flat box around a team's spawn points, 3 m beyond them on x and z, at the lowest one.
torvu::AxisAlignedBoundingBox spawn_box(const SpawnList& spawns) {
  // The list must not be empty. Spawns at x = 10 and x = 14 give a box from 7 to 17.
  glm::vec3 lo = spawns.front().first, hi = lo;
  for (const auto& [p, yaw] : spawns) lo = glm::min(lo, p), hi = glm::max(hi, p);
  return torvu::AxisAlignedBoundingBox::from_min_max({lo.x - kSpawnMargin, lo.y, lo.z - kSpawnMargin},
                                                     {hi.x + kSpawnMargin, lo.y, hi.z + kSpawnMargin});
}

// Needs at least one spawn, as the sum is divided by their number.
glm::vec3 centroid(const SpawnList& spawns) {
  glm::vec3 sum(0.0f);
  for (const auto& [p, yaw] : spawns) sum += p;
  return sum / static_cast<f32>(spawns.size());
}

std::string utf8(char32_t c) {
  std::string out;
  torvu::utf8::append(out, c);
  return out;
}

// With a letter this is a bomb site label, without one a spawn label. The label keeps the marked
// point itself as its base, while the sprite floats above it.
SkyLabel make_label(torvu::Graph& graph, const nameplate::Font& font, const glm::vec3& base,
                    bool is_blue, std::optional<char32_t> letter) {
  const std::string text = letter ? fmt::format("BOMB SITE {}", utf8(*letter)) : std::string("SPAWN");
  const std::string lines[] = {text, "▼"};
  const auto picture = nameplate::rasterize_lines(font, lines, kLabelBackground);
  const NodeHandle sprite = build_label_sprite(graph, base + glm::vec3(0.0f, map_markers_cpp::kLabelRise, 0.0f), picture);
  return SkyLabel{sprite, base, is_blue, !letter.has_value(), letter, text};
}

usize live_count(const torvu::Graph& graph, const std::vector<NodeHandle>& handles) {
  return static_cast<usize>(
      std::count_if(handles.begin(), handles.end(), [&](NodeHandle h) { return graph.try_get_node(h) != nullptr; }));
}

}  // namespace map_markers_cpp

using namespace map_markers_cpp;

MapStage build_areas(MapScene& map, AreaDisplay& shown, const game::LoadedMapHandles& result) {
  map.areas.clear();
  for (const auto& [callout, box] : result.area_callouts) {
    // An inverted box is clamped to size 0, so the volume can't be negative: 4 x 3 x 5 gives 60,
    // and a box with max below min on one axis gives 0.
    const glm::vec3 d = glm::max(box.max - box.min, glm::vec3(0.0f));
    std::string text = callout;
    std::replace(text.begin(), text.end(), '_', ' ');
    map.areas.push_back(Area{box, d.x * d.y * d.z, std::move(text)});
  }
  // The area shown so far belonged to the old list, so the display starts afresh.
  shown.current_area.reset();
  shown.area_overlay_visible = false;
  return {};
}

// False both when no read was tried yet and when the read failed.
bool label_font_read(const LabelFont& font) { return font && *font; }

MapStage load_map_markers(MapScene& map, LabelFont& label_font, ScenarioLink test_player, torvu::Scene& scene,
                          const game::LoadedMapHandles& result) {
  torvu::Graph& graph = scene.graph;
  // The boxes and centres below are in world space, so global transforms must be current.
  graph.update_hierarchical_data_for_descendants(graph.root());

  // Counted before anything is drawn, so a refusal here adds no markers. Both sides share one run
  // of letters, hence the sum.
  const usize sites = live_count(graph, result.bomb_zone_red_meshes) + live_count(graph, result.bomb_zone_blue_meshes);
  if (sites > kMostLetteredSites)
    return std::unexpected(
        game::MapError{fmt::format("FATAL: map has {} bomb sites; at most 191 can be lettered", sites)});

  mark_zones(graph, result.bomb_zone_red_meshes, map.bomb_zone_red_positions, map.bomb_zone_red_indicators);
  mark_zones(graph, result.bomb_zone_blue_meshes, map.bomb_zone_blue_positions, map.bomb_zone_blue_indicators);
  sort_sites(map.bomb_zone_red_positions);
  sort_sites(map.bomb_zone_blue_positions);

  if (test_player)
    for (const std::vector<glm::vec3>* side : {&map.bomb_zone_red_positions, &map.bomb_zone_blue_positions})
      for (const glm::vec3& centre : *side)
        test_player.record(SiteMarker{centre, centre + glm::vec3(0.0f, map_markers_cpp::kLabelRise, 0.0f)});

  // A side without spawns gets no outline, because spawn_box needs at least one point.
  for (const SpawnList* spawns : {&map.spawns_red, &map.spawns_blue})
    if (!spawns->empty()) map.spawn_markers.push_back(create_plant_zone_outline(graph, spawn_box(*spawns), kSpawnAreaColour));

  // Read once and kept for later maps; a failed read is kept too and is not tried again.
  if (!label_font) label_font = nameplate::read_font();
  if (!*label_font) {
    // The map stays playable: only its floating labels are missing.
    VLOG_ERROR(kMarkersTarget, "{}; the bomb-site and spawn labels are not drawn", label_font->error());
    map.sky_labels.clear();
    return {};
  }
  const nameplate::Font& font = **label_font;

  std::vector<SkyLabel> labels;
  // Letters run on from red to blue: two red sites and one blue site become A, B and C.
  char32_t letter = U'A';
  for (const bool blue : {false, true})
    for (const glm::vec3& centre : blue ? map.bomb_zone_blue_positions : map.bomb_zone_red_positions)
      labels.push_back(make_label(graph, font, centre, blue, letter++));
  for (const bool blue : {false, true}) {
    const SpawnList& spawns = blue ? map.spawns_blue : map.spawns_red;
    // Spawn labels take no letter and stand over the average of the side's spawn points.
    if (!spawns.empty()) labels.push_back(make_label(graph, font, centroid(spawns), blue, std::nullopt));
  }
  map.sky_labels = std::move(labels);
  return {};
}

}  // namespace varlen::client
