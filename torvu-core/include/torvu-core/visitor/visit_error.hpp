#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "torvu-core/types.hpp"

namespace torvu {

namespace io {
class FileError;
}
namespace base64 {
class DecodeError;
}
class UuidError;
class Visitor;

// Why an integer token did not parse.
enum class IntErrorKind : u8 { Empty, InvalidDigit, PosOverflow, NegOverflow, Zero };
// Why a float token did not parse.
enum class FloatErrorKind : u8 { Empty, Invalid };

struct ParseIntError {
  IntErrorKind kind = IntErrorKind::Empty;
  friend bool operator==(const ParseIntError&, const ParseIntError&) = default;
  // ParseIntError { kind: InvalidDigit }
  std::string debug() const;
};

struct ParseFloatError {
  FloatErrorKind kind = FloatErrorKind::Empty;
  friend bool operator==(const ParseFloatError&, const ParseFloatError&) = default;
  // ParseFloatError { kind: Invalid }
  std::string debug() const;
};

// Another component's error carried through a visit unchanged (`VisitError::Any`).
class AnyError {
 public:
  virtual ~AnyError() = default;
  virtual std::string to_string() const = 0;
  virtual std::string debug() const { return to_string(); }
};

// The error of every operation of the object-tree serialisation: the visits, the region
// operations, the readers and writers of both encodings and the load and save entry points.
class VisitError {
 public:
  // In declaration order; the numbers are part of the error's identity.
  enum class Kind : u8 {
    Multiple,
    Io,
    UnknownFieldType,
    FieldDoesNotExist,
    FieldAlreadyExists,
    RegionAlreadyExists,
    InvalidCurrentNode,
    FieldTypeDoesNotMatch,
    RegionDoesNotExist,
    NoActiveNode,
    NotSupportedFormat,
    InvalidName,
    TypeMismatch,
    RefCellAlreadyMutableBorrowed,
    User,
    UnexpectedRcNullIndex,
    PoisonedMutex,
    FileLoadError,
    ParseIntError,
    ParseFloatError,
    DecodeError,
    UuidError,
    Any,
  };

  static VisitError multiple(std::vector<VisitError> errors);
  // An I/O failure with its message; `unexpected_eof` is the one for input that ends too early.
  static VisitError io(std::string message);
  static VisitError io_os(int errno_value);
  static VisitError unexpected_eof();
  static VisitError unknown_field_type(u8 tag);
  // The path from the root to the missing field: breadcrumbs, " > ", the name.
  static VisitError field_does_not_exist(std::string_view name, const Visitor& visitor);
  static VisitError field_does_not_exist_at(std::string path);
  static VisitError field_already_exists(std::string name);
  static VisitError region_already_exists(std::string name);
  static VisitError invalid_current_node();
  static VisitError field_type_does_not_match(std::string_view expected, std::string actual);
  static VisitError region_does_not_exist(std::string path);
  static VisitError no_active_node();
  static VisitError not_supported_format();
  static VisitError invalid_name();
  static VisitError type_mismatch(std::string_view expected, std::string actual);
  static VisitError ref_cell_already_mutable_borrowed();
  static VisitError user(std::string text);
  static VisitError unexpected_rc_null_index();
  static VisitError poisoned_mutex();
  static VisitError file_load(const io::FileError& error);
  static VisitError parse_int(ParseIntError error);
  static VisitError parse_float(ParseFloatError error);
  static VisitError decode(const base64::DecodeError& error);
  static VisitError uuid(const UuidError& error);
  static VisitError any(std::shared_ptr<const AnyError> error);
  // Boxes any error type that has `std::string to_string() const`.
  template <class E>
  static VisitError any_from(E error);

  Kind kind() const { return kind_; }
  // The display text: "field does not exist: __ROOT__ > Player > Health", ...
  std::string to_string() const;
  // The variant's name and its payload: RegionDoesNotExist("__ROOT__ > Foo"), NoActiveNode, ...
  std::string debug() const;

  // Payload views; empty where the variant carries no such part.
  const std::string& text() const { return text_; }   // name, path, user text, I/O message, actual
  std::string_view expected() const { return expected_; }
  const std::string& actual() const { return text_; }
  const std::vector<VisitError>& errors() const { return errors_; }
  u8 field_type_tag() const { return small_; }
  const io::FileError* file_error() const { return file_error_.get(); }
  const AnyError* any_error() const { return any_.get(); }
  IntErrorKind int_error_kind() const { return static_cast<IntErrorKind>(small_); }
  FloatErrorKind float_error_kind() const { return static_cast<FloatErrorKind>(small_); }

 private:
  explicit VisitError(Kind kind) : kind_(kind) {}

  Kind kind_;
  u8 small_ = 0;               // field tag, parse error kind
  std::string_view expected_;  // static text of the expected type or kind
  std::string text_;           // the one text payload; diagnostic form for decode and UUID errors
  std::vector<VisitError> errors_;
  std::shared_ptr<const io::FileError> file_error_;
  std::shared_ptr<const AnyError> any_;
};

namespace visit_error_detail {
template <class E>
class BoxedError final : public AnyError {
 public:
  explicit BoxedError(E error) : error_(std::move(error)) {}
  std::string to_string() const override { return error_.to_string(); }
  std::string debug() const override {
    if constexpr (requires { error_.debug(); }) {
      return error_.debug();
    } else {
      return error_.to_string();
    }
  }

 private:
  E error_;
};
}  // namespace visit_error_detail

template <class E>
VisitError VisitError::any_from(E error) {
  return any(std::make_shared<const visit_error_detail::BoxedError<E>>(std::move(error)));
}

}  // namespace torvu
