/*
 * Builds, reads and compares the values of the notation, which are trees of one node type. The
 * kind decides what the shared members mean: `bits_` holds a boolean, an integer's magnitude or a
 * code point, `text_` holds a string's content or a name, and `items_` holds the children. The
 * factories set the kind along with the members it uses, and the accessors test the kind before
 * they read, giving an empty result on a mismatch. New code that touches these members must keep
 * to the same pairing.
 */
#include "torvu-core/notation/value.hpp"

#include <cmath>
#include <limits>


namespace torvu {

std::string_view notation_kind_name(NotationKind kind) {
  switch (kind) {
    case NotationKind::Unit: return "unit";
    case NotationKind::Bool: return "boolean";
    case NotationKind::Integer: return "integer";
    case NotationKind::Float: return "float";
    case NotationKind::Char: return "character";
    case NotationKind::String: return "string";
    case NotationKind::Option: return "option";
    case NotationKind::List: return "list";
    case NotationKind::Map: return "map";
    case NotationKind::Tuple: return "tuple";
    case NotationKind::Record: return "record";
  }
  return "value";
}

NotationValue NotationValue::boolean(bool value) {
  NotationValue v;
  v.kind_ = NotationKind::Bool;
  v.bits_ = value ? 1 : 0;
  return v;
}

// Integers are kept as a sign and a magnitude, so one node covers everything from the smallest i64
// to the largest u64. For -5, `negative_` is true and `bits_` is 5.
NotationValue NotationValue::integer(i64 value) {
  NotationValue v;
  v.kind_ = NotationKind::Integer;
  v.negative_ = value < 0;
  // Two's complement negation in unsigned arithmetic: exact for the smallest i64 too.
  v.bits_ = v.negative_ ? 0 - static_cast<u64>(value) : static_cast<u64>(value);
  return v;
}

NotationValue NotationValue::integer(u64 value) {
  NotationValue v;
  v.kind_ = NotationKind::Integer;
  v.bits_ = value;
  return v;
}

// Both widths are filled in, so that either accessor can answer. `float_width_` records which one
// the number was made from, and the writer prints that one.
NotationValue NotationValue::floating(f64 value) {
  NotationValue v;
  v.kind_ = NotationKind::Float;
  v.float_width_ = NotationFloatWidth::F64;
  v.float_ = value;
  v.float32_ = static_cast<f32>(value);
  return v;
}

// Widening is exact but shows more digits: 0.1 as an f32 becomes about 0.10000000149 as an f64.
// Marking the width as F32 lets the writer still print 0.1.
NotationValue NotationValue::floating(f32 value) {
  NotationValue v;
  v.kind_ = NotationKind::Float;
  v.float_width_ = NotationFloatWidth::F32;
  v.float_ = value;
  v.float32_ = value;
  return v;
}

// Takes the two widths separately for numbers rounded from the same decimal text. Rounding to f64
// and then to f32 can give a different f32 from rounding once. The width stays F64.
NotationValue NotationValue::floating(f64 value, f32 value32) {
  NotationValue v = floating(value);
  v.float32_ = value32;
  return v;
}

// Any number is stored, surrogates included; the range is checked when the value is written.
NotationValue NotationValue::character(char32_t code_point) {
  NotationValue v;
  v.kind_ = NotationKind::Char;
  v.bits_ = code_point;
  return v;
}

NotationValue NotationValue::string(std::string text) {
  NotationValue v;
  v.kind_ = NotationKind::String;
  v.text_ = std::move(text);
  return v;
}

// An option without an item is `None`, and one with an item is `Some`. `option_value` tells them
// apart by this alone.
NotationValue NotationValue::none() {
  NotationValue v;
  v.kind_ = NotationKind::Option;
  return v;
}

NotationValue NotationValue::some(NotationValue inner) {
  NotationValue v;
  v.kind_ = NotationKind::Option;
  v.items_.push_back(std::move(inner));
  return v;
}

NotationValue NotationValue::list(std::vector<NotationValue> items) {
  NotationValue v;
  v.kind_ = NotationKind::List;
  v.items_ = std::move(items);
  return v;
}

NotationValue NotationValue::map() {
  NotationValue v;
  v.kind_ = NotationKind::Map;
  return v;
}

NotationValue NotationValue::tuple(std::vector<NotationValue> items) {
  NotationValue v;
  v.kind_ = NotationKind::Tuple;
  v.items_ = std::move(items);
  return v;
}

NotationValue NotationValue::record() {
  NotationValue v;
  v.kind_ = NotationKind::Record;
  return v;
}

NotationValue NotationValue::named_record(std::string type_name) {
  NotationValue v = record();
  v.set_name(std::move(type_name), NotationNameRole::Type);
  return v;
}

NotationValue NotationValue::variant(std::string name) {
  NotationValue v;
  v.set_name(std::move(name), NotationNameRole::Variant);
  return v;
}

NotationValue NotationValue::variant(std::string name, std::vector<NotationValue> items) {
  NotationValue v = tuple(std::move(items));
  v.set_name(std::move(name), NotationNameRole::Variant);
  return v;
}

// Strings keep their content in `text_` too, so without the kind test a string would appear to be
// named after its own text. The static empty string gives the other kinds something that a
// reference can safely outlive the call with.
const std::string& NotationValue::name() const {
  static const std::string empty;
  const bool named = kind_ == NotationKind::Unit || kind_ == NotationKind::Tuple || kind_ == NotationKind::Record;
  return named ? text_ : empty;
}

// Meant for units, tuples and records: on a string it would overwrite the content. An empty name
// clears the role, so a role is held just when there is a name.
void NotationValue::set_name(std::string name, NotationNameRole role) {
  text_ = std::move(name);
  name_role_ = text_.empty() ? NotationNameRole::None : role;
}

std::optional<bool> NotationValue::as_bool() const {
  if (kind_ != NotationKind::Bool) return std::nullopt;
  return bits_ != 0;
}

std::optional<i64> NotationValue::as_i64() const {
  if (kind_ != NotationKind::Integer) return std::nullopt;
  constexpr u64 max = static_cast<u64>(std::numeric_limits<i64>::max());
  if (negative_) {
    // The negative side reaches one further than the positive one: a magnitude of 2^63 is the
    // smallest i64, while 2^63 without a sign does not fit.
    if (bits_ > max + 1) return std::nullopt;
    return static_cast<i64>(0 - bits_);
  }
  if (bits_ > max) return std::nullopt;
  return static_cast<i64>(bits_);
}

std::optional<u64> NotationValue::as_u64() const {
  if (kind_ != NotationKind::Integer || negative_) return std::nullopt;
  return bits_;
}

// Integers convert too, and magnitudes above 2^53 may be rounded.
std::optional<f64> NotationValue::as_f64() const {
  if (kind_ == NotationKind::Float) return float_;
  if (kind_ != NotationKind::Integer) return std::nullopt;
  const f64 magnitude = static_cast<f64>(bits_);
  return negative_ ? -magnitude : magnitude;
}

std::optional<f32> NotationValue::as_f32() const {
  if (kind_ == NotationKind::Float) return float32_;
  if (kind_ != NotationKind::Integer) return std::nullopt;
  // Converts straight from the integer, since a detour through f64 could round twice.
  const f32 magnitude = static_cast<f32>(bits_);
  return negative_ ? -magnitude : magnitude;
}

std::optional<char32_t> NotationValue::as_char() const {
  if (kind_ != NotationKind::Char) return std::nullopt;
  return static_cast<char32_t>(bits_);
}

const std::string* NotationValue::as_string() const {
  return kind_ == NotationKind::String ? &text_ : nullptr;
}

const NotationValue* NotationValue::option_value() const {
  if (kind_ != NotationKind::Option || items_.empty()) return nullptr;
  return &items_.front();
}

// A map keeps its keys and values in turn in one vector, so three entries take six items.
usize NotationValue::size() const {
  return kind_ == NotationKind::Map ? items_.size() / 2 : items_.size();
}

void NotationValue::add_entry(NotationValue key, NotationValue value) {
  items_.push_back(std::move(key));
  items_.push_back(std::move(value));
}

// `field_names_` and `items_` run in parallel: the name at index i belongs to the item at index i.
// Adding to just one of them would shift every later field.
void NotationValue::add_field(std::string name, NotationValue value, NotationPosition position) {
  field_names_.push_back(FieldName{std::move(name), position});
  items_.push_back(std::move(value));
}

// A linear search that gives the first match when names repeat. The pointer leads into `items_`,
// so adding more fields may invalidate it.
const NotationValue* NotationValue::find_field(std::string_view name) const {
  for (usize i = 0; i < field_names_.size(); ++i) {
    if (field_names_[i].name == name) return &items_[i];
  }
  return nullptr;
}

// `count` means entries for a map and fields for a record, so the kind must be set before this is
// called.
void NotationValue::reserve(usize count) {
  items_.reserve(kind_ == NotationKind::Map ? 2 * count : count);
  if (kind_ == NotationKind::Record) field_names_.reserve(count);
}

// Compares structure and content. Positions, name roles and float widths are ignored, while the
// order of record fields and map entries counts.
bool operator==(const NotationValue& a, const NotationValue& b) {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case NotationKind::Bool:
    case NotationKind::Char:
      return a.bits_ == b.bits_;
    case NotationKind::Integer:
      // Zero equals zero whatever the sign flag says.
      return a.bits_ == b.bits_ && (a.negative_ == b.negative_ || a.bits_ == 0);
    case NotationKind::Float:
      // Unlike the built-in comparison, this makes NaN equal to NaN and tells 0.0 from -0.0, so a
      // tree that contains NaN still equals its copy.
      if (std::isnan(a.float_) || std::isnan(b.float_)) return std::isnan(a.float_) && std::isnan(b.float_);
      return a.float_ == b.float_ && std::signbit(a.float_) == std::signbit(b.float_);
    case NotationKind::String:
      return a.text_ == b.text_;
    case NotationKind::Record:
      if (a.field_names_.size() != b.field_names_.size()) return false;
      for (usize i = 0; i < a.field_names_.size(); ++i) {
        if (a.field_names_[i].name != b.field_names_[i].name) return false;
      }
      // A record has had its field names compared; it goes on to the type name and then to the
      // items, as units and tuples do.
      [[fallthrough]];
    case NotationKind::Unit:
    case NotationKind::Tuple:
      if (a.text_ != b.text_) return false;
      [[fallthrough]];
    case NotationKind::Option:
    case NotationKind::List:
    case NotationKind::Map:
      return a.items_ == b.items_;
  }
  return false;
}

}  // namespace torvu
