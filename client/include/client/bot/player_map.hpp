#pragma once

// The brain's memory of other players: a handful of entries keyed by player, kept in a flat list
// that keeps its storage when cleared, so that a bot's tick allocates nothing once warm.
#include <algorithm>
#include <utility>
#include <vector>

#include "game/player_id.hpp"

namespace varlen::client::bot {

template <class V>
class PlayerMap {
 public:
  using Entry = std::pair<game::PlayerId, V>;

  const V* find(game::PlayerId id) const {
    for (const Entry& e : entries_)
      if (e.first == id) return &e.second;
    return nullptr;
  }
  V* find(game::PlayerId id) {
    for (Entry& e : entries_)
      if (e.first == id) return &e.second;
    return nullptr;
  }
  bool contains(game::PlayerId id) const { return find(id) != nullptr; }
  void insert_or_assign(game::PlayerId id, V value) {
    if (V* v = find(id)) {
      *v = std::move(value);
    } else {
      entries_.emplace_back(id, std::move(value));
    }
  }
  // Removes the entry; true when there was one. The others keep their order.
  bool erase(game::PlayerId id) {
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.first == id; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
  }
  template <class Pred>
  void erase_if(Pred pred) {
    std::erase_if(entries_, [&](const Entry& e) { return pred(e.first, e.second); });
  }
  void clear() { entries_.clear(); }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  void reserve(std::size_t n) { entries_.reserve(n); }

  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  friend bool operator==(const PlayerMap&, const PlayerMap&) = default;

 private:
  std::vector<Entry> entries_;
};

// A set of players, the same way.
class PlayerSet {
 public:
  bool contains(game::PlayerId id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }
  void insert(game::PlayerId id) {
    if (!contains(id)) ids_.push_back(id);
  }
  void erase(game::PlayerId id) { std::erase(ids_, id); }
  void clear() { ids_.clear(); }
  bool empty() const { return ids_.empty(); }
  std::size_t size() const { return ids_.size(); }
  void reserve(std::size_t n) { ids_.reserve(n); }
  void swap(PlayerSet& other) noexcept { ids_.swap(other.ids_); }
  auto begin() const { return ids_.begin(); }
  auto end() const { return ids_.end(); }

  friend bool operator==(const PlayerSet&, const PlayerSet&) = default;

 private:
  std::vector<game::PlayerId> ids_;
};

}  // namespace varlen::client::bot
