// What a new connection and a map change start afresh: every row of the connection's record and
// of the map join's, walked over the field table, so that a row added to either is covered
// without a line of its own; the ping graph is the one row a new connection keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <string_view>
#include <type_traits>

#include "client/app/game_join.hpp"
#include "client/app/game_struct.hpp"

namespace varlen::client::connection_reset_test {
namespace {

namespace proto = game::protocol;

constexpr game::u32 kSeenSeq = 7;

// A field set away from its start value.
template <class T>
void fill(T& value) {
  if constexpr (std::is_same_v<T, proto::ReliableReceiver>)
    (void)value.accept(kSeenSeq);
  else if constexpr (std::is_same_v<T, std::optional<Res<torvu::Model>>>)
    value = Res<torvu::Model>(
        torvu::UntypedResource::new_pending(torvu::Uuid::new_v4(), torvu::ResourceKind::External));
  else if constexpr (requires { value.emplace(); })
    value.emplace();
  else if constexpr (std::is_same_v<T, game::VecDeque<game::u32>>)
    value.push_back(42);
  else
    value = T(1);
}

// Whether a field holds what `start` holds; a reliable receiver by whether it remembers the
// number `fill` gave it.
template <class T>
bool same(T& value, T& start) {
  if constexpr (std::is_same_v<T, proto::ReliableReceiver>) {
    proto::ReliableReceiver probe_value = value;
    proto::ReliableReceiver probe_start = start;
    return probe_value.accept(kSeenSeq) == probe_start.accept(kSeenSeq);
  } else if constexpr (std::is_same_v<T, game::VecDeque<game::u32>>) {
    return std::ranges::equal(value, start);
  } else {
    return value == start;
  }
}

template <bool Owned, class T>
void fill_if(T& value) {
  if constexpr (Owned) fill(value);
}

template <bool Owned, class T>
void expect_same_if(T& value, T& start, std::string_view name) {
  if constexpr (Owned) {
    EXPECT_TRUE(same(value, start)) << name;
  }
}

// Fills every row of the two records.
void fill_connection_and_join(Game& g) {
#define VARLEN_GAME_FIELD(number, owner, name, ...)                                            \
  fill_if<std::string_view(#owner) == "connection" || std::string_view(#owner) == "map_join">( \
      g.VARLEN_GAME_PATH(owner, name));
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
}

// The network overlay's ping graph runs on from the last server's pings, as it did before the
// pings were the connection's.
TEST(ConnectionReset, EveryFieldOfTheConnectionAndTheMapJoinStartsAfreshButThePingGraph) {
  Game g;
  Game fresh;
  fill_connection_and_join(g);
  g.reset_connection_state();
#define VARLEN_GAME_FIELD(number, owner, name, ...)                                                          \
  expect_same_if<(std::string_view(#owner) == "connection" || std::string_view(#owner) == "map_join") &&   \
                 std::string_view(#name) != "ping_history">(g.VARLEN_GAME_PATH(owner, name),                  \
                                                            fresh.VARLEN_GAME_PATH(owner, name), #name);
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
  EXPECT_TRUE(std::ranges::equal(g.connection.ping_history, std::array<game::u32, 1>{42}));
}

// A map change of the same connection starts the map join afresh, keeping the server's
// fingerprint only when asked, and keeps everything of the connection.
TEST(ConnectionReset, AMapChangeStartsTheMapJoinAfreshAndKeepsTheConnection) {
  for (const bool keep_hash : {false, true}) {
    SCOPED_TRACE(keep_hash ? "keep_hash" : "hash forgotten");
    Game g;
    fill_connection_and_join(g);
    Game filled(g);
    Game fresh;
    join::reset_for_map_change(g, keep_hash);
#define VARLEN_GAME_FIELD(number, owner, name, ...)                                                         \
  expect_same_if<std::string_view(#owner) == "connection">(g.VARLEN_GAME_PATH(owner, name),                 \
                                                           filled.VARLEN_GAME_PATH(owner, name), #name);    \
  expect_same_if<std::string_view(#owner) == "map_join" && std::string_view(#name) != "server_map_sha256">( \
      g.VARLEN_GAME_PATH(owner, name), fresh.VARLEN_GAME_PATH(owner, name), #name);
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
    EXPECT_EQ(g.map_join.server_map_sha256.has_value(), keep_hash);
  }
}

}  // namespace
}  // namespace varlen::client::connection_reset_test
