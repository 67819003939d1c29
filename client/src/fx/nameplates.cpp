/*
 * Chooses identification colours and fade for player names, strips names of control characters,
 * and caches name textures by text and colour. The cache keeps its entries in a list ordered by
 * last use, with a hash index of list iterators beside it. Lookups move an entry to the front, and
 * inserting into a full cache drops the one at the back, so list and index must change together.
 */
#include "client/fx/nameplates.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "torvu-texture/texture.hpp"

namespace varlen::client {

namespace nameplate {

std::unordered_map<game::PlayerId, torvu::Color> identification_colours(
    std::span<const std::pair<game::PlayerId, game::Team>> remote, game::Team local_team,
    std::optional<game::PlayerId> local_id) {
  std::unordered_map<game::PlayerId, torvu::Color> colours;
  // A viewer on neither team gets colours for both; a player gets them for their own team, and
  // other ids are left out of the map.
  const bool spectating = local_team != game::Team::Red && local_team != game::Team::Blue;
  const game::Team both[] = {game::Team::Red, game::Team::Blue};
  const std::span<const game::Team> teams = spectating ? std::span<const game::Team>(both)
                                                       : std::span<const game::Team>(&local_team, 1);
  std::vector<game::PlayerId> ids;
  for (const game::Team team : teams) {
    ids.clear();
    for (const auto& [id, player_team] : remote)
      if (player_team == team) ids.push_back(id);
    // The local player takes a place in the numbering too, so teammates counting the same ids
    // reach the same colours.
    if (team == local_team && local_id) ids.push_back(*local_id);
    // Sorting makes the colour depend on the set of ids and not on arrival order: 7, 3, 9 get
    // colours 1, 0 and 2. Duplicates are removed so that none uses up a colour, and the sixth id
    // starts the palette again.
    std::ranges::sort(ids);
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (game::usize i = 0; i < ids.size(); ++i) colours[ids[i]] = kPalette[i % 5];
  }
  return colours;
}

game::u8 casual_opacity(f32 distance) {
  if (!(distance > 15.0f)) return 255;  // NaN: as near
  if (distance >= 20.0f) return 0;
  // A straight fade between 15 and 20 units: at 17.5 the value 127.5 rounds to 128.
  return static_cast<game::u8>(std::clamp(std::round((1.0f - (distance - 15.0f) / 5.0f) * 255.0f), 0.0f, 255.0f));
}

std::string printable_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  // Bytes from 0x80 up are kept, so UTF-8 letters survive. Without the unsigned cast they could be
  // negative and fail the test.
  for (const char c : name)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
  return out;
}

}  // namespace nameplate

game::usize NameplateTextureCache::KeyHash::operator()(const Key& key) const noexcept {
  const game::usize text = std::hash<std::string>{}(key.first);
  const game::usize color = (game::usize(key.second.r) << 24) | (game::usize(key.second.g) << 16) |
                            (game::usize(key.second.b) << 8) | game::usize(key.second.a);
  return text ^ (color + 0x9E3779B97F4A7C15ull + (text << 6) + (text >> 2));
}

NameplateTextureCache::NameplateTextureCache(const NameplateTextureCache& other) : entries_(other.entries_) {
  // Copied iterators would point into the other cache's list, so the index is rebuilt over the new
  // one.
  for (auto it = entries_.begin(); it != entries_.end(); ++it) index_.emplace(it->first, it);
}

NameplateTextureCache& NameplateTextureCache::operator=(const NameplateTextureCache& other) {
  if (this != &other) *this = NameplateTextureCache(other);
  return *this;
}

const NameplateTextureCache::mapped_type* NameplateTextureCache::find(const Key& key) {
  const auto found = index_.find(key);
  if (found == index_.end()) return nullptr;
  // splice relinks the node without moving it, so the iterator stored in the index stays valid.
  entries_.splice(entries_.begin(), entries_, found->second);
  return &found->second->second;
}

void NameplateTextureCache::insert(const Key& key, mapped_type texture) { (*this)[key] = std::move(texture); }

NameplateTextureCache::mapped_type& NameplateTextureCache::operator[](const Key& key) {
  if (const auto found = index_.find(key); found != index_.end()) {
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->second;
  }
  if (entries_.size() >= kCapacity) {
    // The index entry goes first, because its key is read from the list entry about to be
    // destroyed.
    index_.erase(entries_.back().first);
    entries_.pop_back();
  }
  entries_.emplace_front(key, mapped_type());
  index_.emplace(key, entries_.begin());
  return entries_.front().second;
}

}  // namespace varlen::client
