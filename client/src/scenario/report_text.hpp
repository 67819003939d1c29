#pragma once

// Small pieces shared by the runner's printed lines.
#include <string>
#include <string_view>
#include <vector>

#include "game/scalars.hpp"

namespace varlen::client::report_text {

// Writes the text whole and flushes it: the report is read from a pipe, and a buffered tail is
// lost when the process ends.
void emit(std::string_view text);

// A shortest plain number (90, 2.5), and the same with a sign (+90, -2.5, +0).
std::string plain(game::f32 value);
std::string signed_plain(game::f32 value);

// ["a", "b"]
std::string quoted_list(const std::vector<std::string>& texts);
std::string quoted_list(const std::vector<std::string_view>& texts);

// Adds one to a counter; an overflow is a broken invariant and stops the program.
void bump(game::u32& counter);
void bump(game::u64& counter);

// Appends while the list is shorter than the cap, so that a long run cannot grow it for ever.
template <class T, class V>
void keep(std::vector<T>& list, V&& value, game::usize cap) {
  if (list.size() < cap) list.emplace_back(std::forward<V>(value));
}

}  // namespace varlen::client::report_text
