/*
 * Formats and writes the scenario runner's report text and steps its counters; emit flushes after
 * each write, and bump stops the program when a counter would wrap.
 */
#include "scenario/report_text.hpp"

#include <cmath>
#include <cstdio>

#include "torvu-core/decimal_text.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::client::report_text {

void emit(std::string_view text) {
  // The length is passed explicitly because a string_view need not end in a null character.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

std::string plain(game::f32 value) { return torvu::decimal_text::positional(value); }

std::string signed_plain(game::f32 value) {
  std::string text = plain(value);
  // Tests the sign bit rather than comparing with zero, so that 0 gets a plus as well. A NaN stays
  // unsigned.
  if (!std::signbit(value) && !std::isnan(value)) text.insert(text.begin(), '+');
  return text;
}

namespace {
template <class Texts>
std::string quoted(const Texts& texts) {
  std::string out = "[";
  for (game::usize i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ", ";
    out += '"';
    out += texts[i];
    out += '"';
  }
  return out + "]";
}
}  // namespace

std::string quoted_list(const std::vector<std::string>& texts) { return quoted(texts); }
std::string quoted_list(const std::vector<std::string_view>& texts) { return quoted(texts); }

void bump(game::u32& counter) {
  // The builtin stores the wrapped sum before it reports the overflow, so the counter is already 0
  // when the panic is raised.
  if (__builtin_add_overflow(counter, 1u, &counter)) torvu::panic("scenario counter overflowed");
}
void bump(game::u64& counter) {
  if (__builtin_add_overflow(counter, game::u64{1}, &counter)) torvu::panic("scenario tick counter overflowed");
}

}  // namespace varlen::client::report_text
