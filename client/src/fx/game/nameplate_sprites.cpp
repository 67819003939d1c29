#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include <glm/geometric.hpp>

#include "client/fx/game/remote_characters.hpp"

#include "client/fx/nameplates.hpp"
#include "client/hud/nameplate.hpp"
#include "game/log.hpp"
#include "game/log_gate.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/sprite.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material.hpp"

namespace varlen::client {

namespace nameplate_sprites_cpp {

using game::f32;
using game::PlayerId;
using NodeHandle = torvu::Handle<torvu::Node>;
constexpr std::string_view kNameplateTarget = "client::nameplate";

struct NameplateCandidate {
  PlayerId id;
  std::string name;
  game::Team team;
  glm::vec3 position;
  // Whether the render smoothing draws the player (and so places its plate each frame).
  bool drawn = false;
};

bool nameplate_node_present(const torvu::Graph& graph, NodeHandle handle) {
  return handle.is_some() && graph.try_get_node(handle).has_value();
}

NodeHandle build_nameplate_sprite(torvu::Graph& graph, const torvu::Resource<torvu::Texture>& texture, glm::vec3 at,
                        torvu::Color tint) {
  torvu::Material material = torvu::Material::from_shader(torvu::standard_sprite_shader().resource);
  material.bind("diffuseTexture", torvu::MaterialTextureBinding{texture});
  const auto resource = torvu::Resource<torvu::Material>::new_embedded(std::move(material));
  torvu::TransformBuilder transform;
  transform.with_local_position(at);
  return torvu::SpriteBuilder(torvu::BaseBuilder().with_name("Nameplate").with_local_transform(transform.build()))
      .with_material(resource.untyped)
      .with_size(nameplate::kSize)
      .with_color(tint)
      .build(graph);
}

// The font, read on the first frame with another player; none when it could not be read.
const nameplate::Font* font_when_needed(LabelFonts& fonts, const RemotePlayers& remote) {
  std::optional<std::expected<nameplate::Font, std::string>>& font = fonts.nameplate_font;
  if (!font && !remote.remote_players.empty()) {
    font = nameplate::read_font();
    if (!*font) VLOG_ERROR(kNameplateTarget, "{}; nameplates are not drawn", font->error());
  }
  return font && font->has_value() ? &**font : nullptr;
}

// The players whose plate is shown, in id order: alive, not this client nor the one followed,
// and in a competitive match a teammate unless the viewer watches from no side.
std::vector<NameplateCandidate> plate_candidates(const NameplateFrame& frame) {
  const RemotePlayers& remote = frame.remote;
  const bool spectating = frame.local_team != game::Team::Red && frame.local_team != game::Team::Blue;
  std::vector<NameplateCandidate> candidates;
  candidates.reserve(remote.remote_players.size());
  for (const auto& [id, p] : remote.remote_players) {
    if (frame.me == id) continue;
    if (frame.followed == id) continue;
    if (p.team == game::Team::Spectator || !p.is_alive || !(p.health > 0.0f)) continue;
    if (frame.comp && !spectating && p.team != frame.local_team) continue;
    glm::vec3 position = p.position;
    bool drawn = false;
    if (const auto track = frame.interp.interp_tracks.find(id);
        track != frame.interp.interp_tracks.end() && track->second.rendered) {
      position = track->second.rendered->second;
      drawn = true;
    }
    candidates.push_back(NameplateCandidate{id, p.name, p.team, position, drawn});
  }
  std::ranges::sort(candidates, [](const NameplateCandidate& a, const NameplateCandidate& b) { return a.id < b.id; });
  return candidates;
}

// A competitive match's identification colour of each player; none in a casual one.
std::unordered_map<PlayerId, torvu::Color> identification_of(const NameplateFrame& frame) {
  if (!frame.comp) return {};
  std::vector<std::pair<PlayerId, game::Team>> teams;
  teams.reserve(frame.remote.remote_players.size());
  for (const auto& [id, p] : frame.remote.remote_players) teams.emplace_back(id, p.team);
  return nameplate::identification_colours(teams, frame.local_team, frame.me);
}

// What a plate shows and where: its baked name and colour, its place over the head, its tint.
struct PlateLook {
  std::pair<std::string, torvu::Color> key;
  glm::vec3 at;
  torvu::Color tint;
};

// The identification colour, full in a competitive match; the team's colour, fading with the
// distance from the eye, in a casual one.
PlateLook look_of(const NameplateCandidate& c, bool comp,
                  const std::unordered_map<PlayerId, torvu::Color>& identification, glm::vec3 eye) {
  torvu::Color colour;
  game::u8 opacity = 255;
  if (comp) {
    const auto found = identification.find(c.id);
    colour = found != identification.end() ? found->second : nameplate::kPalette[0];
  } else {
    colour = c.team == game::Team::Red ? nameplate::kRedTeamColour : nameplate::kBlueTeamColour;
    opacity = nameplate::casual_opacity(glm::distance(eye, c.position));
  }
  return {{c.name, colour}, c.position + glm::vec3(0.0f, nameplate::kHeight, 0.0f), {255, 255, 255, opacity}};
}

// A plate already baked for this name and colour is moved and tinted; false (and the old plate
// gone) when it is to be baked again.
bool keep_baked_plate(RemoteFigures& figures, torvu::Graph& graph, const NameplateCandidate& c, const PlateLook& look) {
  const auto sprite = figures.nameplate_sprites.find(c.id);
  const auto baked = figures.nameplate_baked_keys.find(c.id);
  if (sprite != figures.nameplate_sprites.end() && nameplate_node_present(graph, sprite->second) &&
      baked != figures.nameplate_baked_keys.end() && baked->second == look.key) {
    if (auto* s = graph.try_get_as_mut<torvu::Sprite>(sprite->second)) {
      // A drawn player's plate follows the render smoothing, which places it after this pass
      // at the frame's drawn position; here it would stand at the last frame's.
      torvu::Transform& t = s->base.local_transform_mut();
      if (!c.drawn && t.position().get() != look.at) t.set_position(look.at);
      if (s->color.get() != look.tint) s->color.replace_and_mark(look.tint);
    }
    // A plate on show counts as a use, so that its texture is still there at a respawn.
    (void)figures.nameplate_texture_cache.find(look.key);
    return true;
  }
  if (sprite != figures.nameplate_sprites.end()) {
    if (nameplate_node_present(graph, sprite->second)) graph.remove_node(sprite->second);
    figures.nameplate_sprites.erase(sprite);
  }
  figures.nameplate_baked_keys.erase(c.id);
  return false;
}

// A new plate, its texture taken from the cache or drawn and cached.
void bake_plate(RemoteFigures& figures, torvu::Graph& graph, const NameplateCandidate& c, const PlateLook& look,
                const nameplate::Font& font, const NameplateFrame& frame) {
  const torvu::Resource<torvu::Texture>* cached = figures.nameplate_texture_cache.find(look.key);
  torvu::Resource<torvu::Texture> texture;
  if (cached != nullptr) {
    texture = *cached;
  } else {
    // The name is the server's: no control character is drawn.
    const std::string line = nameplate::printable_name(c.name);
    texture = nameplate::rasterize_lines(font, std::span<const std::string>(&line, 1), look.key.second);
    figures.nameplate_texture_cache.insert(look.key, texture);
  }
  const NodeHandle node = build_nameplate_sprite(graph, texture, look.at, look.tint);
  figures.nameplate_sprites[c.id] = node;
  figures.nameplate_baked_keys[c.id] = look.key;
  VLOG_INFO_GATED(frame.lines, "[NAMEPLATE]", frame.now, kNameplateTarget,
                  "[NAMEPLATE] spawned sprite={} pos=[{:.1f},{:.1f},{:.1f}] size={} tint=({},{},{},{})", node,
                  look.at.x, look.at.y, look.at.z, nameplate::kSize, look.tint.r, look.tint.g, look.tint.b,
                  look.tint.a);
}

// The plates of players no longer shown go.
void remove_plates_not_in(RemoteFigures& figures, torvu::Graph& graph, const std::vector<NameplateCandidate>& shown) {
  std::vector<PlayerId> stale;
  for (const auto& [id, node] : figures.nameplate_sprites)
    if (!std::ranges::binary_search(shown, id, {}, &NameplateCandidate::id)) stale.push_back(id);
  for (const PlayerId id : stale) {
    const NodeHandle node = figures.nameplate_sprites.at(id);
    if (nameplate_node_present(graph, node)) graph.remove_node(node);
    figures.nameplate_sprites.erase(id);
    figures.nameplate_baked_keys.erase(id);
  }
}

}  // namespace nameplate_sprites_cpp

using namespace nameplate_sprites_cpp;

void update_nameplates(RemoteFigures& figures, LabelFonts& fonts, const NameplateFrame& frame, torvu::Scene& scene) {
  torvu::Graph& graph = scene.graph;
  const nameplate::Font* font = font_when_needed(fonts, frame.remote);
  const std::vector<NameplateCandidate> candidates =
      font != nullptr ? plate_candidates(frame) : std::vector<NameplateCandidate>{};
  const std::unordered_map<PlayerId, torvu::Color> identification = identification_of(frame);
  const glm::vec3 eye =
      nameplate_node_present(graph, frame.camera) ? graph[frame.camera].base().global_position() : glm::vec3(0.0f);
  for (const NameplateCandidate& c : candidates) {
    const PlateLook look = look_of(c, frame.comp, identification, eye);
    if (keep_baked_plate(figures, graph, c, look)) continue;
    bake_plate(figures, graph, c, look, *font, frame);
  }
  remove_plates_not_in(figures, graph, candidates);
}

}  // namespace varlen::client
