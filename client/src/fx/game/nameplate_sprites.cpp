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

}  // namespace nameplate_sprites_cpp

using namespace nameplate_sprites_cpp;

void update_nameplates(RemoteFigures& figures, LabelFonts& fonts, const NameplateFrame& frame, torvu::Scene& scene) {
  const RemotePlayers& remote = frame.remote;
  torvu::Graph& graph = scene.graph;
  std::optional<std::expected<nameplate::Font, std::string>>& nameplate_font = fonts.nameplate_font;
  if (!nameplate_font && !remote.remote_players.empty()) {
    nameplate_font = nameplate::read_font();
    if (!*nameplate_font) VLOG_ERROR(kNameplateTarget, "{}; nameplates are not drawn", nameplate_font->error());
  }
  const bool have_font = nameplate_font && nameplate_font->has_value();

  const bool comp = frame.comp;
  const game::Team local_team = frame.local_team;
  const bool spectating = local_team != game::Team::Red && local_team != game::Team::Blue;
  std::unordered_map<PlayerId, torvu::Color> identification;
  if (comp) {
    std::vector<std::pair<PlayerId, game::Team>> teams;
    teams.reserve(remote.remote_players.size());
    for (const auto& [id, p] : remote.remote_players) teams.emplace_back(id, p.team);
    identification = nameplate::identification_colours(teams, local_team, frame.me);
  }

  std::vector<NameplateCandidate> candidates;
  candidates.reserve(remote.remote_players.size());
  for (const auto& [id, p] : remote.remote_players) {
    if (!have_font) break;
    if (frame.me == id) continue;
    if (frame.followed == id) continue;
    if (p.team == game::Team::Spectator || !p.is_alive || !(p.health > 0.0f)) continue;
    if (comp && !spectating && p.team != local_team) continue;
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

  const glm::vec3 eye = nameplate_node_present(graph, frame.camera) ? graph[frame.camera].base().global_position() : glm::vec3(0.0f);
  for (const NameplateCandidate& c : candidates) {
    torvu::Color colour;
    game::u8 opacity = 255;
    if (comp) {
      const auto found = identification.find(c.id);
      colour = found != identification.end() ? found->second : nameplate::kPalette[0];
    } else {
      colour = c.team == game::Team::Red ? nameplate::kRedTeamColour : nameplate::kBlueTeamColour;
      opacity = nameplate::casual_opacity(glm::distance(eye, c.position));
    }
    const std::pair<std::string, torvu::Color> key{c.name, colour};
    const glm::vec3 at = c.position + glm::vec3(0.0f, nameplate::kHeight, 0.0f);
    const torvu::Color tint{255, 255, 255, opacity};

    const auto sprite = figures.nameplate_sprites.find(c.id);
    const auto baked = figures.nameplate_baked_keys.find(c.id);
    if (sprite != figures.nameplate_sprites.end() && nameplate_node_present(graph, sprite->second) &&
        baked != figures.nameplate_baked_keys.end() && baked->second == key) {
      if (auto* s = graph.try_get_as_mut<torvu::Sprite>(sprite->second)) {
        // A drawn player's plate follows the render smoothing, which places it after this pass
        // at the frame's drawn position; here it would stand at the last frame's.
        torvu::Transform& t = s->base.local_transform_mut();
        if (!c.drawn && t.position().get() != at) t.set_position(at);
        if (s->color.get() != tint) s->color.replace_and_mark(tint);
      }
      // A plate on show counts as a use, so that its texture is still there at a respawn.
      (void)figures.nameplate_texture_cache.find(key);
      continue;
    }
    if (sprite != figures.nameplate_sprites.end()) {
      if (nameplate_node_present(graph, sprite->second)) graph.remove_node(sprite->second);
      figures.nameplate_sprites.erase(sprite);
    }
    figures.nameplate_baked_keys.erase(c.id);

    const torvu::Resource<torvu::Texture>* cached = figures.nameplate_texture_cache.find(key);
    torvu::Resource<torvu::Texture> texture;
    if (cached != nullptr) {
      texture = *cached;
    } else {
      // The name is the server's: no control character is drawn.
      const std::string line = nameplate::printable_name(c.name);
      texture = nameplate::rasterize_lines(**nameplate_font, std::span<const std::string>(&line, 1), colour);
      figures.nameplate_texture_cache.insert(key, texture);
    }
    const NodeHandle node = build_nameplate_sprite(graph, texture, at, tint);
    figures.nameplate_sprites[c.id] = node;
    figures.nameplate_baked_keys[c.id] = key;
    VLOG_INFO_GATED(frame.lines, "[NAMEPLATE]", frame.now, kNameplateTarget, "[NAMEPLATE] spawned sprite={} pos=[{:.1f},{:.1f},{:.1f}] size={} tint=({},{},{},{})", node,
              at.x, at.y, at.z, nameplate::kSize, tint.r, tint.g, tint.b, tint.a);
  }

  std::vector<PlayerId> stale;
  for (const auto& [id, node] : figures.nameplate_sprites)
    if (!std::ranges::binary_search(candidates, id, {}, &NameplateCandidate::id)) stale.push_back(id);
  for (const PlayerId id : stale) {
    const NodeHandle node = figures.nameplate_sprites.at(id);
    if (nameplate_node_present(graph, node)) graph.remove_node(node);
    figures.nameplate_sprites.erase(id);
    figures.nameplate_baked_keys.erase(id);
  }
}

}  // namespace varlen::client
