#pragma once

// A small JSON reader and writer for the game's own files (the local statistics file and the
// settings the shared types appear in). Unlike the usual document libraries it keeps every
// member of an object in order, repeated keys included, so that readers can refuse a key met
// twice instead of keeping the last one silently. Nesting is bounded, so hostile input cannot
// exhaust the stack.
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "game/scalars.hpp"

namespace varlen::game::json {

inline constexpr usize kMaxDepth = 128;

struct Error {
  std::string message;

  friend bool operator==(const Error&, const Error&) = default;
  std::string to_string() const { return message; }
};

class Value;
using Array = std::vector<Value>;
using Member = std::pair<std::string, Value>;
using Object = std::vector<Member>;

// A JSON number as it was written: an integer (kept exactly, signed or not) or a float. Floats
// made from an f32 remember it, so that they are written back in the shortest f32 form.
struct Number {
  enum class Form : u8 { Unsigned, Negative, Float, Float32 };
  Form form = Form::Unsigned;
  u64 unsigned_value = 0;  // Unsigned
  i64 negative_value = 0;  // Negative (always below 0)
  f64 float_value = 0.0;   // Float, Float32

  bool is_integer() const { return form == Form::Unsigned || form == Form::Negative; }
  f64 as_f64() const;
  friend bool operator==(const Number&, const Number&) = default;
};

class Value {
 public:
  enum class Kind : u8 { Null, Bool, Number, String, Array, Object };

  Value() = default;
  static Value null() { return Value(); }
  static Value boolean(bool b);
  static Value unsigned_integer(u64 v);
  static Value signed_integer(i64 v);
  static Value floating(f64 v);
  // Written in the shortest form that reads back as the same f32; null when not finite.
  static Value floating32(f32 v);
  static Value string(std::string text);
  static Value array(Array items);
  static Value object(Object members);

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  // Preconditions: the matching kind.
  bool as_bool() const { return std::get<bool>(data_); }
  const Number& as_number() const { return std::get<Number>(data_); }
  const std::string& as_string() const { return std::get<std::string>(data_); }
  const Array& as_array() const { return std::get<Array>(data_); }
  const Object& as_object() const { return std::get<Object>(data_); }
  Array& as_array_mut() { return std::get<Array>(data_); }
  Object& as_object_mut() { return std::get<Object>(data_); }

  // The first member with that key, or null when there is none (objects only).
  const Value* find(std::string_view key) const;

  // Compact text, or pretty-printed with `indent` spaces per level when indent > 0.
  std::string dump(int indent = 0) const;
  void dump_to(std::string& out, int indent, int level = 0) const;

  // How error texts describe the value: `floating point `1.5``, `string "x"`, `map`, ...
  std::string describe() const;

  friend bool operator==(const Value&, const Value&) = default;

 private:
  std::variant<std::monostate, bool, Number, std::string, Array, Object> data_;
};

// Writes JSON text as it goes, laid out exactly as `Value::dump` lays out the same value, without
// building the value first (the settings file is written this way). Calls must nest as a value
// would: containers closed in order, one `key` before each value of an object.
class Writer {
 public:
  Writer(std::string& out, int indent) : out_(out), indent_(indent) {}

  void null();
  void boolean(bool b);
  void unsigned_integer(u64 v);
  // As `Value::floating32`: null when not finite.
  void floating32(f32 v);
  void string(std::string_view text);
  void value(const Value& v);
  void begin_array();
  void end_array();
  void begin_object();
  void key(std::string_view key);
  void end_object();

 private:
  void before_value();
  void open(char bracket);
  void close(char bracket);

  std::string& out_;
  int indent_;
  int level_ = 0;
  bool empty_ = true;       // the innermost open container holds nothing yet
  bool after_key_ = false;  // the next value follows its key
};

// Reads exactly one value; only whitespace may follow it.
std::expected<Value, Error> parse(std::string_view text);

// Error texts shared by the readers of typed values.
Error invalid_type(const Value& value, std::string_view expected);
Error invalid_value(const Value& value, std::string_view expected);
Error invalid_length(usize length, std::string_view expected);
Error missing_field(std::string_view field);
Error duplicate_field(std::string_view field);
Error unknown_variant(std::string_view variant, std::string_view expected_list);

// Typed reads of one value, with the error texts above.
std::expected<u8, Error> read_u8(const Value& value);
std::expected<u32, Error> read_u32(const Value& value);
std::expected<f32, Error> read_f32(const Value& value);
std::expected<bool, Error> read_bool(const Value& value);
std::expected<std::string, Error> read_string(const Value& value);

}  // namespace varlen::game::json
