/*
 * Builds the visitor's error values and renders them as text. Each factory sets the kind and fills
 * just the payload members that kind uses; several kinds share the same members, so the payload
 * has meaning only together with the kind. The two renderers switch on the kind and read that
 * payload back, one as a readable message and the other in a structured debug form. A new kind
 * therefore needs a factory, a name in the table and a look at both switches.
 */
#include "torvu-core/visitor/visit_error.hpp"

#include <cstring>

#include <fmt/format.h>

#include "torvu-core/base64.hpp"
#include "torvu-core/io.hpp"
#include "torvu-core/uuid.hpp"
#include "torvu-core/visitor/visitor.hpp"
#include "visitor/visit_text.hpp"

namespace torvu {
namespace visit_error_texts {

// Indexed by the numeric value of Kind, so the order must match the enum exactly. An entry added
// in the wrong place makes debug() print wrong names for the kinds after it.
constexpr std::string_view kKindNames[] = {
    "Multiple",           "Io",
    "UnknownFieldType",   "FieldDoesNotExist",
    "FieldAlreadyExists", "RegionAlreadyExists",
    "InvalidCurrentNode", "FieldTypeDoesNotMatch",
    "RegionDoesNotExist", "NoActiveNode",
    "NotSupportedFormat", "InvalidName",
    "TypeMismatch",       "RefCellAlreadyMutableBorrowed",
    "User",               "UnexpectedRcNullIndex",
    "PoisonedMutex",      "FileLoadError",
    "ParseIntError",      "ParseFloatError",
    "DecodeError",        "UuidError",
    "Any",
};

// Indexed by IntErrorKind in the same way. parse_integer never reports Zero: the token "0" is
// simply the value 0.
constexpr std::string_view kIntKinds[] = {"Empty", "InvalidDigit", "PosOverflow", "NegOverflow", "Zero"};
constexpr std::string_view kFloatKinds[] = {"Empty", "Invalid"};

}  // namespace visit_error_texts


// Doubled braces are fmt's escape for literal ones, so an empty token prints as "ParseIntError {
// kind: Empty }".
std::string ParseIntError::debug() const {
  return fmt::format("ParseIntError {{ kind: {} }}", visit_error_texts::kIntKinds[static_cast<usize>(kind)]);
}

std::string ParseFloatError::debug() const {
  return fmt::format("ParseFloatError {{ kind: {} }}", visit_error_texts::kFloatKinds[static_cast<usize>(kind)]);
}

VisitError VisitError::multiple(std::vector<VisitError> errors) {
  VisitError e(Kind::Multiple);
  e.errors_ = std::move(errors);
  return e;
}

VisitError VisitError::io(std::string message) {
  VisitError e(Kind::Io);
  e.text_ = std::move(message);
  return e;
}

// strerror may reuse its buffer on a later call, so its text is formatted into an owned string at
// once. The caller passes the errno value, which keeps later library calls from changing it.
VisitError VisitError::io_os(int errno_value) {
  return io(fmt::format("{} (os error {})", std::strerror(errno_value), errno_value));
}

// Carries the Io kind, so only the message text sets it apart from other I/O errors.
VisitError VisitError::unexpected_eof() { return io("failed to fill whole buffer"); }

// small_ holds the raw tag here, but an error kind for the two number-parsing errors; check kind_
// before reading it.
VisitError VisitError::unknown_field_type(u8 tag) {
  VisitError e(Kind::UnknownFieldType);
  e.small_ = tag;
  return e;
}

// Renders the visitor's current position right away, so the error keeps no reference to the
// visitor and is unaffected when it moves on. Call it while the visitor is still at the node where
// the lookup failed.
VisitError VisitError::field_does_not_exist(std::string_view name, const Visitor& visitor) {
  std::string path = visitor.breadcrumbs();
  path += " > ";
  path += name;
  return field_does_not_exist_at(std::move(path));
}

VisitError VisitError::field_does_not_exist_at(std::string path) {
  VisitError e(Kind::FieldDoesNotExist);
  e.text_ = std::move(path);
  return e;
}

VisitError VisitError::field_already_exists(std::string name) {
  VisitError e(Kind::FieldAlreadyExists);
  e.text_ = std::move(name);
  return e;
}

VisitError VisitError::region_already_exists(std::string name) {
  VisitError e(Kind::RegionAlreadyExists);
  e.text_ = std::move(name);
  return e;
}

VisitError VisitError::invalid_current_node() { return VisitError(Kind::InvalidCurrentNode); }

VisitError VisitError::field_type_does_not_match(std::string_view expected, std::string actual) {
  VisitError e(Kind::FieldTypeDoesNotMatch);
  e.expected_ = expected;
  e.text_ = std::move(actual);
  return e;
}

VisitError VisitError::region_does_not_exist(std::string path) {
  VisitError e(Kind::RegionDoesNotExist);
  e.text_ = std::move(path);
  return e;
}

VisitError VisitError::no_active_node() { return VisitError(Kind::NoActiveNode); }
VisitError VisitError::not_supported_format() { return VisitError(Kind::NotSupportedFormat); }
VisitError VisitError::invalid_name() { return VisitError(Kind::InvalidName); }

VisitError VisitError::type_mismatch(std::string_view expected, std::string actual) {
  VisitError e(Kind::TypeMismatch);
  e.expected_ = expected;
  e.text_ = std::move(actual);
  return e;
}

VisitError VisitError::ref_cell_already_mutable_borrowed() {
  return VisitError(Kind::RefCellAlreadyMutableBorrowed);
}

VisitError VisitError::user(std::string text) {
  VisitError e(Kind::User);
  e.text_ = std::move(text);
  return e;
}

VisitError VisitError::unexpected_rc_null_index() { return VisitError(Kind::UnexpectedRcNullIndex); }
VisitError VisitError::poisoned_mutex() { return VisitError(Kind::PoisonedMutex); }

// Keeps a shared copy of the error, so copies of this VisitError point to one FileError. The text
// is rendered here once, and both renderers use it without going back to the object.
VisitError VisitError::file_load(const io::FileError& error) {
  VisitError e(Kind::FileLoadError);
  e.file_error_ = std::make_shared<const io::FileError>(error);
  e.text_ = error.debug();
  return e;
}

// Only the kind is stored, narrowed to u8; the renderers rebuild a ParseIntError from it to reuse
// its debug text.
VisitError VisitError::parse_int(ParseIntError error) {
  VisitError e(Kind::ParseIntError);
  e.small_ = static_cast<u8>(error.kind);
  return e;
}

VisitError VisitError::parse_float(ParseFloatError error) {
  VisitError e(Kind::ParseFloatError);
  e.small_ = static_cast<u8>(error.kind);
  return e;
}

// Only the rendered text survives; the DecodeError itself is not kept. uuid() does the same.
VisitError VisitError::decode(const base64::DecodeError& error) {
  VisitError e(Kind::DecodeError);
  e.text_ = error.debug();
  return e;
}

VisitError VisitError::uuid(const UuidError& error) {
  VisitError e(Kind::UuidError);
  e.text_ = error.debug();
  return e;
}

VisitError VisitError::any(std::shared_ptr<const AnyError> error) {
  VisitError e(Kind::Any);
  e.any_ = std::move(error);
  return e;
}

// A Multiple error renders its children by recursion, so nested lists work. Each child is followed
// by a semicolon, the last one too: "multiple errors:[invalid name;no active node;]". An empty
// list gives "multiple errors:[]".
std::string VisitError::to_string() const {
  switch (kind_) {
    case Kind::Multiple: {
      std::string out = "multiple errors:[";
      for (const auto& error : errors_) {
        out += error.to_string();
        out += ';';
      }
      out += ']';
      return out;
    }
    case Kind::Io: return "io error: " + text_;
    case Kind::UnknownFieldType: return fmt::format("unknown field type {}", small_);
    case Kind::FieldDoesNotExist: return "field does not exist: " + text_;
    case Kind::FieldAlreadyExists: return "field already exists " + text_;
    case Kind::RegionAlreadyExists: return "region already exists " + text_;
    case Kind::InvalidCurrentNode: return "invalid current node";
    case Kind::FieldTypeDoesNotMatch:
      return fmt::format("field type does not match. expected: {}, actual: {}", expected_, text_);
    case Kind::RegionDoesNotExist: return "region does not exist: " + text_;
    case Kind::NoActiveNode: return "no active node";
    case Kind::NotSupportedFormat: return "not supported format";
    case Kind::InvalidName: return "invalid name";
    case Kind::TypeMismatch: return fmt::format("type mismatch. expected: {}, actual: {}", expected_, text_);
    case Kind::RefCellAlreadyMutableBorrowed: return "ref cell already mutable borrowed";
    case Kind::User: return "user defined error: " + text_;
    case Kind::UnexpectedRcNullIndex: return "unexpected rc null index";
    case Kind::PoisonedMutex: return "attempt to lock poisoned mutex";
    case Kind::FileLoadError: return "file load error: " + text_;
    case Kind::ParseIntError:
      return "unable to parse integer: " + ParseIntError{int_error_kind()}.debug();
    case Kind::ParseFloatError:
      return "unable to parse float: " + ParseFloatError{float_error_kind()}.debug();
    case Kind::DecodeError: return "base64 decoding error: " + text_;
    case Kind::UuidError: return "uuid error: " + text_;
    // A null pointer is tolerated and renders as an empty string.
    case Kind::Any: return any_ ? any_->to_string() : std::string();
  }
  // Reached only if kind_ holds a value none of the cases name. With no default label, compilers
  // can warn when a new kind is left out of the switch.
  return {};
}

// Produces the name from the table followed by the payload, with list items separated by commas
// and none after the last: "Multiple([InvalidName, NoActiveNode])".
std::string VisitError::debug() const {
  // The lookup comes before the switch and has no bounds check, so each Kind must have an entry in
  // the table.
  const std::string_view name = visit_error_texts::kKindNames[static_cast<usize>(kind_)];
  switch (kind_) {
    case Kind::Multiple: {
      std::string out(name);
      out += "([";
      for (usize i = 0; i < errors_.size(); ++i) {
        if (i != 0) out += ", ";
        out += errors_[i].debug();
      }
      out += "])";
      return out;
    }
    case Kind::Io:
    case Kind::FieldDoesNotExist:
    case Kind::FieldAlreadyExists:
    case Kind::RegionAlreadyExists:
    case Kind::RegionDoesNotExist:
    case Kind::User:
      // These texts are plain names, paths or messages, so they are quoted to mark where they
      // begin and end.
      return fmt::format("{}({})", name, visit_text::debug_quote(text_));
    case Kind::UnknownFieldType: return fmt::format("{}({})", name, small_);
    case Kind::FieldTypeDoesNotMatch:
    case Kind::TypeMismatch:
      return fmt::format("{} {{ expected: {}, actual: {} }}", name, visit_text::debug_quote(expected_),
                         visit_text::debug_quote(text_));
    case Kind::FileLoadError:
    case Kind::DecodeError:
    case Kind::UuidError:
      // Here text_ is already the debug output of the wrapped error, so it goes in unquoted;
      // quoting would make it look like a plain string.
      return fmt::format("{}({})", name, text_);
    case Kind::ParseIntError: return fmt::format("{}({})", name, ParseIntError{int_error_kind()}.debug());
    case Kind::ParseFloatError:
      return fmt::format("{}({})", name, ParseFloatError{float_error_kind()}.debug());
    case Kind::Any: return fmt::format("{}({})", name, any_ ? any_->debug() : std::string());
    // Kinds without a payload print just their name. A new kind that carries data also lands here
    // unless it gets its own case, and its data would be missing from the output.
    default: return std::string(name);
  }
}

}  // namespace torvu
