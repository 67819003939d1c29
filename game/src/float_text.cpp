/*
 * Hands each value to the engine's decimal writer: the display overloads return its positional
 * form, and the debug overloads share a template that collects the appended text.
 */
#include "float_text.hpp"

#include "torvu-core/decimal_text.hpp"

namespace varlen::game::text {
namespace {

template <class F>
std::string with_fraction(F value) {
  std::string out;
  torvu::decimal_text::append_with_fraction(out, value);
  return out;
}

}  // namespace

std::string display(f32 value) { return torvu::decimal_text::positional(value); }
std::string display(f64 value) { return torvu::decimal_text::positional(value); }
std::string debug(f32 value) { return with_fraction(value); }
std::string debug(f64 value) { return with_fraction(value); }

}  // namespace varlen::game::text
