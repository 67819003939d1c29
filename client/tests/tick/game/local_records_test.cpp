// The local player's records (prediction, controls, view, spectating, frame statistics): each
// row they own, walked over the field table, is set away from its start, the record is started
// afresh, and every row must hold the start value the field table gives it, as a new `Game` does.
// A row added to one of them is covered without a line of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "client/app/game_struct.hpp"

namespace varlen::client::local_records_test {
namespace {

// A field set away from its start value.
template <class T>
void fill(T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    value = !value;
  } else if constexpr (std::is_same_v<T, game::PlayerInput>) {
    value.jump = true;
    value.weapon_slot = u8{3};
  } else if constexpr (std::is_same_v<T, PlayerInputPressLatch>) {
    value.crouch = true;
  } else if constexpr (std::is_same_v<T, CrosshairRuntime>) {
    value.fire_pulse = 0.5f;
  } else if constexpr (std::is_same_v<T, CrosshairWidgets>) {
    value.root = WidgetHandle(2, 3);
    value.capacity = 64;
  } else if constexpr (std::is_same_v<T, std::string>) {
    value = "typed";
  } else if constexpr (requires { value.first; value.second; }) {
    value = {typename T::first_type(1), typename T::second_type(1)};
  } else if constexpr (requires { value.emplace(); }) {
    value.emplace();
  } else if constexpr (requires { value.emplace_back(); }) {
    value.emplace_back();
  } else {
    value = T(7);
  }
}

template <class T>
bool same(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, CrosshairWidgets>)
    return a.root == b.root && a.image == b.image && a.texture.has_value() == b.texture.has_value() &&
           a.capacity == b.capacity;
  else
    return a == b;
}

// A record's member name, as a template argument.
template <usize N>
struct RecordName {
  char text[N];
  constexpr RecordName(const char (&name)[N]) { std::copy_n(name, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// Fills every row of `record` in `g`, starts the record afresh through `reset`, and checks every
// row. `G` is `Game`, a template parameter only so that the rows of other records are never
// instantiated.
template <RecordName record, class G, class Reset>
void check_rows(G& g, const G& fresh, Reset reset) {
  int rows = 0;
#define VARLEN_GAME_FIELD(number, owner, name, ...)                                              \
  if constexpr (std::string_view(#owner) == record.view()) {                                     \
    fill(g.VARLEN_GAME_PATH(owner, name));                                                       \
    ++rows;                                                                                      \
    EXPECT_FALSE(same(g.VARLEN_GAME_PATH(owner, name), fresh.VARLEN_GAME_PATH(owner, name)))     \
        << #name << " was not moved off its start";                                              \
  }
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
  ASSERT_GT(rows, 0) << "no row of the field table names the record";
  reset(g);
#define VARLEN_GAME_FIELD(number, owner, name, type, ...)                                            \
  if constexpr (std::string_view(#owner) == record.view()) {                                         \
    const std::remove_cvref_t<decltype(g.VARLEN_GAME_PATH(owner, name))> table_start{__VA_ARGS__};   \
    EXPECT_TRUE(same(g.VARLEN_GAME_PATH(owner, name), fresh.VARLEN_GAME_PATH(owner, name))) << #name; \
    EXPECT_TRUE(same(g.VARLEN_GAME_PATH(owner, name), table_start)) << #name << ": not the table's";  \
  }
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
}

template <RecordName record, class Reset>
void check_record(Reset reset) {
  SCOPED_TRACE(record.view());
  Game g;
  const Game fresh;
  check_rows<record>(g, fresh, reset);
}

TEST(LocalRecordReset, EveryRowOfEachLocalRecordStartsAfreshAtTheTablesStartValue) {
  check_record<"prediction">([](Game& g) { g.prediction = {}; });
  check_record<"controls">([](Game& g) { g.controls = {}; });
  check_record<"local_view">([](Game& g) { g.local_view = {}; });
  check_record<"crosshair_view">([](Game& g) { g.crosshair_view = {}; });
  check_record<"held_grenades">([](Game& g) { g.held_grenades = {}; });
  check_record<"bomb_acts">([](Game& g) { g.bomb_acts = {}; });
  check_record<"spectating">([](Game& g) { g.spectating = {}; });
  check_record<"shot_requests">([](Game& g) { g.shot_requests = {}; });
  check_record<"correction">([](Game& g) { g.correction = {}; });
  check_record<"frame_stats">([](Game& g) { g.frame_stats = {}; });
}

}  // namespace
}  // namespace varlen::client::local_records_test
