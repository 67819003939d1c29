#pragma once

// After a match, the players approve maps for the next one; the winner is replayed or loaded
// without dropping anybody. Also the map change itself.
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "server/match/server_services.hpp"

namespace varlen::server::match {

class Match;

inline constexpr u8 kMapVoteSeconds = 20;
inline constexpr usize kMaxBallotMaps = 10;
inline constexpr usize kTopRatedMaps = 5;

struct MapVoteState {
  std::vector<std::string> maps;
  std::map<PlayerId, std::set<u8>> ballots;
  f32 time_left = static_cast<f32>(kMapVoteSeconds);
};

// "data/maps/{}/map_baked.glb"
std::string catalog_map_path(std::string_view name);
// The maps of the folder `<root>/data/maps`: folders holding map_baked.glb whose names do not
// begin with "_" and contain neither "test_" nor "_test", in byte order.
std::vector<std::string> list_catalog_maps(const std::string& root);
// The 32-bit finaliser the ballot draws use.
constexpr u32 vote_mix(u32 x) {
  x ^= x >> 16;
  x *= 0x85EBCA6Bu;
  x ^= x >> 13;
  x *= 0xC2B2AE35u;
  x ^= x >> 16;
  return x;
}

struct MapVoteStatsView {
  std::string map_name;
  u32 times_offered = 0;
  u32 times_picked = 0;
};

class MapVoting {
 public:
  explicit MapVoting(Match& match) : m_(match) {}

  std::optional<MapVoteState> map_vote;

  // Also while the store's pick rates for a large catalogue are awaited.
  bool is_open() const;
  // The offered maps; for 11 or more the store's pick rates choose (answer given by the caller).
  std::vector<std::string> build_vote_catalog(const std::vector<std::string>& names,
                                              const std::vector<MapVoteStatsView>* history);
  void start_map_vote();
  void finish_map_vote();
  std::vector<u32> compute_map_vote_counts() const;
  void handle_map_vote(PlayerId player, u8 index, bool approve);
  // Lowers the vote's time left; ends it at 0.
  void tick();
  // Loads `path` into a fresh world first; the old one stays when that fails.
  std::expected<void, std::string> reload_map(const std::string& path);

 private:
  void open_vote(std::vector<std::string> names);
  bool waiting_for_history_ = false;
  Match& m_;
};

}  // namespace varlen::server::match
