#pragma once

// Object-tree helpers shared by every library's tests.
#include <gtest/gtest.h>

#include <expected>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "torvu-core/visitor/field.hpp"
#include "torvu-core/visitor/visitor.hpp"
#include "torvu-core/visitor/visitor_node.hpp"

namespace torvu::test_util {

// The written tree as a reading visitor, through the binary encoding.
inline Visitor reread(const Visitor& written) {
  auto bytes = written.save_binary_to_vec();
  EXPECT_TRUE(bytes);
  auto loaded = Visitor::load_from_memory(std::span<const u8>(*bytes));
  EXPECT_TRUE(loaded) << loaded.error().to_string();
  return std::move(*loaded);
}

// A reading visitor over an object tree in the text encoding.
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

// The node at a path of region names below the root, or null.
inline const VisitorNode* find_node(const Visitor& visitor, std::initializer_list<std::string_view> path) {
  const VisitorNode* node = &visitor.node(visitor.root_node_handle());
  for (const auto name : path) {
    const VisitorNode* next = nullptr;
    for (const auto child : node->children) {
      if (visitor.node(child).name == name) {
        next = &visitor.node(child);
        break;
      }
    }
    if (!next) return nullptr;
    node = next;
  }
  return node;
}

// "X:U8, Y:U8": each field's name and kind, in order.
inline std::string field_layout(const VisitorNode& node) {
  std::string out;
  for (const auto& field : node.fields) {
    if (!out.empty()) out += ", ";
    out += field.name;
    out += ':';
    out += field_type_name(field.kind.type());
  }
  return out;
}

}  // namespace torvu::test_util
