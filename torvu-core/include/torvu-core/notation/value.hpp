#pragma once

// The value tree of the readable text notation: what the reader produces, what the writer
// consumes, and what `NotationTraits` convert C++ values to and from.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "torvu-core/types.hpp"

namespace torvu {

enum class NotationKind : u8 {
  Unit,     // () or a bare name such as `RecursiveUp`
  Bool,     // true, false
  Integer,  // signed or unsigned 64-bit, kept exact
  Float,    // 1.5, 16.0, inf, NaN
  Char,     // 'a'
  String,   // "text"
  Option,   // None, Some(value)
  List,     // [a, b]
  Map,      // {key: value}, entries in the order written
  Tuple,    // (a, b) or Name(a, b)
  Record,   // (field: value) or Name(field: value), fields in the order written
};

std::string_view notation_kind_name(NotationKind kind);

// Where a value or a field name starts in the text it was read from. Line and column count
// from 1 (the column in characters); a value built in code has line 0.
struct NotationPosition {
  usize offset = 0;
  u32 line = 0;
  u32 column = 0;

  bool known() const { return line != 0; }
  friend bool operator==(const NotationPosition&, const NotationPosition&) = default;
};

// Names in front of units, tuples and records. A type name is left out by a writer that is
// set to omit record names; a variant name is always written, since it is the value itself.
// The reader cannot tell them apart and marks what it reads as variant names, so that a
// value read and written again keeps them.
enum class NotationNameRole : u8 { None, Type, Variant };

// Width of the float a value came from: the writer uses the shortest text that reads back
// to the same value at this width.
enum class NotationFloatWidth : u8 { F32, F64 };

class NotationValue {
 public:
  NotationValue() = default;  // unit, ()

  static NotationValue unit() { return {}; }
  static NotationValue boolean(bool value);
  static NotationValue integer(i64 value);
  static NotationValue integer(u64 value);
  static NotationValue floating(f64 value);
  static NotationValue floating(f32 value);
  // A float read from text: both widths parsed from the same digits, so that neither is
  // rounded twice.
  static NotationValue floating(f64 value, f32 value32);
  static NotationValue character(char32_t code_point);
  static NotationValue string(std::string text);
  static NotationValue none();
  static NotationValue some(NotationValue inner);
  static NotationValue list(std::vector<NotationValue> items = {});
  static NotationValue map();
  static NotationValue tuple(std::vector<NotationValue> items = {});
  static NotationValue record();
  // A record with a type name: written only when the writer is asked for record names.
  static NotationValue named_record(std::string type_name);
  // Enumeration variants: a bare name, or a name with values in parentheses.
  static NotationValue variant(std::string name);
  static NotationValue variant(std::string name, std::vector<NotationValue> items);

  NotationKind kind() const { return kind_; }
  bool is(NotationKind kind) const { return kind_ == kind; }

  const NotationPosition& position() const { return position_; }
  void set_position(const NotationPosition& position) { position_ = position; }

  // The name before a unit, tuple or record; empty when there is none.
  const std::string& name() const;
  NotationNameRole name_role() const { return name_role_; }
  void set_name(std::string name, NotationNameRole role);

  // Accessors give nothing when the kind differs (or the integer does not fit).
  std::optional<bool> as_bool() const;
  std::optional<i64> as_i64() const;
  std::optional<u64> as_u64() const;
  std::optional<f64> as_f64() const;  // floats, and integers converted
  std::optional<f32> as_f32() const;  // floats at 32 bits, and integers converted
  std::optional<char32_t> as_char() const;
  const std::string* as_string() const;

  // Integer parts: the value is -magnitude when negative (magnitude at most 2^63).
  bool integer_negative() const { return negative_; }
  u64 integer_magnitude() const { return bits_; }
  NotationFloatWidth float_width() const { return float_width_; }
  f64 float_value() const { return float_; }
  f32 float_value32() const { return float32_; }

  // Option: the inner value of Some, or null for None (and for other kinds).
  const NotationValue* option_value() const;

  // List and tuple items, and the values of a record's fields, in order.
  const std::vector<NotationValue>& items() const { return items_; }
  std::vector<NotationValue>& items() { return items_; }
  usize size() const;  // items, entries or fields
  bool empty() const { return size() == 0; }
  void push(NotationValue item) { items_.push_back(std::move(item)); }

  // Map entries.
  const NotationValue& key(usize index) const { return items_[2 * index]; }
  const NotationValue& value(usize index) const { return items_[2 * index + 1]; }
  void add_entry(NotationValue key, NotationValue value);

  // Record fields.
  const std::string& field_name(usize index) const { return field_names_[index].name; }
  const NotationPosition& field_position(usize index) const { return field_names_[index].position; }
  const NotationValue& field_value(usize index) const { return items_[index]; }
  void add_field(std::string name, NotationValue value, NotationPosition position = {});
  // The first field of that name.
  const NotationValue* find_field(std::string_view name) const;

  void reserve(usize count);

  // Structural equality: kinds, names, scalars, items and fields in order. Positions and
  // name roles are not compared; floats are equal when their 64-bit values are (NaN equals
  // NaN here, and 0.0 differs from -0.0, so that a value compares equal to its copy).
  friend bool operator==(const NotationValue& a, const NotationValue& b);

 private:
  struct FieldName {
    std::string name;
    NotationPosition position;
  };

  NotationKind kind_ = NotationKind::Unit;
  NotationNameRole name_role_ = NotationNameRole::None;
  NotationFloatWidth float_width_ = NotationFloatWidth::F64;
  bool negative_ = false;
  f32 float32_ = 0.0f;
  u64 bits_ = 0;  // bool, integer magnitude or code point
  f64 float_ = 0.0;
  NotationPosition position_;
  std::string text_;  // the content of a string, else the name before a unit, tuple or record
  std::vector<NotationValue> items_;  // Some's value; map entries as key, value, key, value
  std::vector<FieldName> field_names_;
};

}  // namespace torvu
