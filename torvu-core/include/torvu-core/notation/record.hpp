#pragma once

// Building blocks of `NotationTraits` for record types: a record is read field by field from
// `Name(field: value, ...)` and written as one.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "torvu-core/notation/error.hpp"
#include "torvu-core/notation/traits.hpp"
#include "torvu-core/notation/value.hpp"
#include "torvu-core/types.hpp"

namespace torvu {

// What reading does when a field is not in the text.
enum class NotationPresence : u8 {
  Optional,  // the field keeps the value it had before reading
  Required,  // the record is an error ("missing field `x`")
};

class NotationRecordReader {
 public:
  // Accepts (field: value, ...), the empty forms () and Name(), and a name before the
  // parenthesis only when it is `type_name`. A field given twice is an error. Fields that are
  // never asked for are ignored.
  static std::expected<NotationRecordReader, NotationError> open(const NotationValue& value,
                                                                 std::string_view type_name);

  const NotationValue& value() const { return *value_; }
  // The field's value, or null when the text does not have it.
  const NotationValue* find(std::string_view field) const;

  // Converts a present field into `out`; an absent one leaves `out` untouched, or fails when
  // it is required.
  template <class T>
  std::expected<void, NotationError> read(std::string_view field, T& out,
                                          NotationPresence presence = NotationPresence::Optional) const {
    const NotationValue* item = find(field);
    if (!item) {
      if (presence == NotationPresence::Required) return std::unexpected(missing(field));
      return {};
    }
    auto converted = from_notation<T>(*item);
    if (!converted) return std::unexpected(std::move(converted.error()));
    out = std::move(*converted);
    return {};
  }

  // The same as a chain: the first failure is kept and returned by `finish`, later fields
  // are then skipped.
  template <class T>
  NotationRecordReader& field(std::string_view name, T& out, NotationPresence presence = NotationPresence::Optional) {
    if (error_) return *this;
    if (auto result = read(name, out, presence); !result) error_.emplace(std::move(result.error()));
    return *this;
  }
  std::expected<void, NotationError> finish() const {
    if (error_) return std::unexpected(*error_);
    return {};
  }

  // "missing field `x`", at the record's position.
  NotationError missing(std::string_view field) const;

 private:
  explicit NotationRecordReader(const NotationValue& value) : value_(&value) {}
  const NotationValue* value_;
  std::optional<NotationError> error_;
};

// Writes fields in the order they are added; the first failure is kept and returned by
// `finish`, later fields are then skipped.
class NotationRecordWriter {
 public:
  // The type name is written only by writers set to write record names.
  explicit NotationRecordWriter(std::string type_name = {})
      : record_(type_name.empty() ? NotationValue::record() : NotationValue::named_record(std::move(type_name))) {}

  template <class T>
  NotationRecordWriter& field(std::string_view name, const T& value) {
    if (error_) return *this;
    auto converted = to_notation(value);
    if (!converted) {
      error_.emplace(std::move(converted.error()));
    } else {
      record_.add_field(std::string(name), std::move(*converted));
    }
    return *this;
  }

  // Hands the record over; the writer is empty afterwards.
  std::expected<NotationValue, NotationError> finish() {
    if (error_) return std::unexpected(std::move(*error_));
    return std::move(record_);
  }

 private:
  NotationValue record_;
  std::optional<NotationError> error_;
};

}  // namespace torvu
