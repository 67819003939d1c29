#pragma once

// Helpers shared by the tests of interned strings, colours, gradients and dynamic types.
#include <gtest/gtest.h>

#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "torvu-core/color.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

// Readable colours in failure messages.
inline void PrintTo(const Color& color, std::ostream* os) { *os << color.debug(); }

namespace values_test {

// A reading visitor over a tree in the text encoding.
inline Visitor read_text(std::string_view text) {
  auto loaded = Visitor::load_from_memory(text);
  EXPECT_TRUE(loaded) << loaded.error().to_string();
  return std::move(*loaded);
}

// The written tree as a reading visitor, through the binary encoding.
inline Visitor reread(const Visitor& written) {
  auto bytes = written.save_binary_to_vec();
  EXPECT_TRUE(bytes);
  auto loaded = Visitor::load_from_memory(std::span<const u8>(*bytes));
  EXPECT_TRUE(loaded) << loaded.error().to_string();
  return std::move(*loaded);
}

inline std::string error_text(const VisitResult& result) {
  return result ? std::string("success") : result.error().to_string();
}

// Saves `value` under `name` and loads the tree back into `out`.
template <class T>
VisitResult round_trip(std::string_view name, T& value, T& out) {
  Visitor writer;
  TORVU_VISIT_TRY(torvu::visit(name, value, writer));
  Visitor reader = reread(writer);
  return torvu::visit(name, out, reader);
}

}  // namespace values_test
}  // namespace torvu
