#pragma once

#include <string>
#include <string_view>

#include "torvu-core/notation/value.hpp"
#include "torvu-core/types.hpp"

namespace torvu {

enum class NotationErrorCode : u8 {
  // Reading text.
  InvalidUtf8,
  UnexpectedEnd,
  UnexpectedCharacter,
  InvalidEscape,
  InvalidNumber,
  IntegerOutOfRange,
  UnterminatedString,
  UnterminatedComment,
  NestingTooDeep,
  TrailingCharacters,
  // Converting values to C++ types.
  WrongKind,
  WrongRecordName,
  UnknownVariant,
  MissingField,
  DuplicateField,
  DuplicateKey,
  ValueOutOfRange,
  InvalidValue,
  // Writing.
  InvalidText,
  InvalidPath,
  InvalidName,
};

std::string_view notation_error_code_name(NotationErrorCode code);

// A failure of the reader, the writer or a conversion. The message says what went wrong;
// the position, when the failure belongs to a place in a text, says where.
class NotationError {
 public:
  NotationError(NotationErrorCode code, std::string message, NotationPosition position = {})
      : code_(code), message_(std::move(message)), position_(position) {}

  NotationErrorCode code() const { return code_; }
  const std::string& message() const { return message_; }
  const NotationPosition& position() const { return position_; }

  // "3:14: expected ':' after the field name `stream`"; the message alone when the error
  // has no position ("path contains invalid UTF-8 characters").
  std::string to_string() const;
  // NotationError { code: Expected, line: 3, column: 14, message: "..." }
  std::string debug() const;

 private:
  NotationErrorCode code_;
  std::string message_;
  NotationPosition position_;
};

}  // namespace torvu
