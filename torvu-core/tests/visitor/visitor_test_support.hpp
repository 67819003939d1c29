#pragma once

#include <gtest/gtest.h>

#include "torvu-core/visitor/visitor.hpp"
#include "torvu-core/visitor/visitor_node.hpp"

namespace torvu::visitor_support {

// The same tree as a reading visitor, through the binary encoding.
inline Visitor reread(const Visitor& written) {
  auto bytes = written.save_binary_to_vec();
  EXPECT_TRUE(bytes);
  auto loaded = Visitor::load_from_memory(std::span<const u8>(*bytes));
  EXPECT_TRUE(loaded) << loaded.error().to_string();
  return std::move(*loaded);
}

// A reading visitor over a text file.
inline Visitor read_text(std::string_view text) {
  auto loaded = Visitor::load_from_memory(text);
  EXPECT_TRUE(loaded) << loaded.error().to_string();
  return std::move(*loaded);
}

template <class T>
std::string error_text(const std::expected<T, VisitError>& result) {
  return result ? std::string("success") : result.error().to_string();
}

// Writes `value` under `name` into a fresh visitor and reads it back into `out`.
template <class T>
VisitResult round_trip(std::string_view name, T& value, T& out) {
  Visitor writer;
  TORVU_VISIT_TRY(torvu::visit(name, value, writer));
  Visitor reader = reread(writer);
  return torvu::visit(name, out, reader);
}

}  // namespace torvu::visitor_support
