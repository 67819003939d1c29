#pragma once

// The diagnostic text's order of the fields: every row of the field table (game_fields.inc) in its
// number's order, the place the text gives it, wherever the field lives in the holder of the
// records. The numbers run from 1 to the count of rows, each once (checked where the holder is
// complete).
#include <algorithm>
#include <array>

#include "client/state/debug_text.hpp"
#include "client/state/field_list.hpp"
#include "game/scalars.hpp"

namespace varlen::client::field_text {

// One line of the diagnostic text: a field's number and how it prints.
template <class Holder>
struct Row {
  int number;
  void (*write)(debug_text::Record& record, const Holder& game);
};

template <class Holder>
constexpr auto sorted_rows() {
  std::array rows{
#define VARLEN_GAME_FIELD(number, owner, name, ...)                        \
  Row<Holder>{number, [](debug_text::Record& record, const Holder& game) { \
                record.field(#name, game.VARLEN_GAME_PATH(owner, name));   \
              }},
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
  };
  std::sort(rows.begin(), rows.end(),
            [](const Row<Holder>& a, const Row<Holder>& b) { return a.number < b.number; });
  return rows;
}

template <class Holder>
inline constexpr auto kRows = sorted_rows<Holder>();

// Whether the sorted numbers are 1, 2, ... in turn.
template <class Holder>
consteval bool numbered_once_each() {
  for (game::usize i = 0; i < kRows<Holder>.size(); ++i)
    if (kRows<Holder>[i].number != static_cast<int>(i + 1)) return false;
  return true;
}

}  // namespace varlen::client::field_text
