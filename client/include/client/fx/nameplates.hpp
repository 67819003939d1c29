#pragma once

// What a remote player's nameplate looks like: the identification colours of a competitive
// team, the team colours and distance fade of a casual match, and the cache of rendered name
// textures, bounded because the names come from the server.
#include <list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "game/player_id.hpp"
#include "game/scalars.hpp"
#include "game/team.hpp"
#include "torvu-core/color.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Texture;
}  // namespace torvu

namespace varlen::client {

namespace nameplate {

using game::f32;

inline constexpr torvu::Color kPalette[5] = {
    {255, 196, 42, 220}, {181, 62, 255, 220}, {107, 197, 66, 220}, {74, 149, 255, 220}, {255, 140, 0, 220}};
inline constexpr torvu::Color kRedTeamColour{220, 70, 70, 210};
inline constexpr torvu::Color kBlueTeamColour{85, 145, 235, 210};
// Where a plate floats above the feet, and its sprite's size.
inline constexpr f32 kHeight = 2.1f;
inline constexpr f32 kSize = 0.6f;

// The identification colour of every player of the numbered teams: the local team alone, or Red
// then Blue for a spectator; the local player (when it has an id) is numbered with its own team,
// and the i-th id of a team in ascending order gets palette colour i mod 5.
std::unordered_map<game::PlayerId, torvu::Color> identification_colours(
    std::span<const std::pair<game::PlayerId, game::Team>> remote, game::Team local_team,
    std::optional<game::PlayerId> local_id);

// Casual opacity at `distance` metres from the camera: 255 up to 15 m, 0 from 20 m, linear between.
game::u8 casual_opacity(f32 distance);

// The name with control characters taken out, what the plate draws.
std::string printable_name(std::string_view name);

}  // namespace nameplate

// Rendered name textures by (text, colour), the least recently used one leaving first once it
// holds `kCapacity`. A lookup counts as a use.
class NameplateTextureCache {
 public:
  using Key = std::pair<std::string, torvu::Color>;
  using key_type = Key;
  using mapped_type = torvu::Resource<torvu::Texture>;
  using Entries = std::list<std::pair<Key, mapped_type>>;
  static constexpr game::usize kCapacity = 128;

  NameplateTextureCache() = default;
  NameplateTextureCache(const NameplateTextureCache& other);
  NameplateTextureCache& operator=(const NameplateTextureCache& other);
  NameplateTextureCache(NameplateTextureCache&&) noexcept = default;
  NameplateTextureCache& operator=(NameplateTextureCache&&) noexcept = default;

  // The texture of `key`, now the most recent; null when absent.
  const mapped_type* find(const Key& key);
  // Stores `texture` under `key` as the most recent, dropping the least recent entry when full.
  void insert(const Key& key, mapped_type texture);
  // The entry of `key` (made empty when absent), now the most recent.
  mapped_type& operator[](const Key& key);
  bool contains(const Key& key) const { return index_.contains(key); }
  game::usize size() const { return entries_.size(); }
  // Most recent first.
  Entries::const_iterator begin() const { return entries_.begin(); }
  Entries::const_iterator end() const { return entries_.end(); }
  friend bool operator==(const NameplateTextureCache& a, const NameplateTextureCache& b) {
    return a.entries_ == b.entries_;
  }

 private:
  struct KeyHash {
    game::usize operator()(const Key& key) const noexcept;
  };
  Entries entries_;
  std::unordered_map<Key, Entries::iterator, KeyHash> index_;
};

}  // namespace varlen::client
