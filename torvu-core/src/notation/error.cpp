/*
 * Turns notation errors into text, in a short form for messages and a structured form for
 * debugging. Both forms leave out the position when it is not known, and the debug form takes the
 * code's name from `notation_error_code_name`.
 */
#include "torvu-core/notation/error.hpp"

#include <fmt/format.h>

#include "torvu-core/notation/writer.hpp"

namespace torvu {

// The views returned point to string literals, so they stay valid for the whole run.
std::string_view notation_error_code_name(NotationErrorCode code) {
  switch (code) {
    case NotationErrorCode::InvalidUtf8: return "InvalidUtf8";
    case NotationErrorCode::UnexpectedEnd: return "UnexpectedEnd";
    case NotationErrorCode::UnexpectedCharacter: return "UnexpectedCharacter";
    case NotationErrorCode::InvalidEscape: return "InvalidEscape";
    case NotationErrorCode::InvalidNumber: return "InvalidNumber";
    case NotationErrorCode::IntegerOutOfRange: return "IntegerOutOfRange";
    case NotationErrorCode::UnterminatedString: return "UnterminatedString";
    case NotationErrorCode::UnterminatedComment: return "UnterminatedComment";
    case NotationErrorCode::NestingTooDeep: return "NestingTooDeep";
    case NotationErrorCode::TrailingCharacters: return "TrailingCharacters";
    case NotationErrorCode::WrongKind: return "WrongKind";
    case NotationErrorCode::WrongRecordName: return "WrongRecordName";
    case NotationErrorCode::UnknownVariant: return "UnknownVariant";
    case NotationErrorCode::MissingField: return "MissingField";
    case NotationErrorCode::DuplicateField: return "DuplicateField";
    case NotationErrorCode::DuplicateKey: return "DuplicateKey";
    case NotationErrorCode::ValueOutOfRange: return "ValueOutOfRange";
    case NotationErrorCode::InvalidValue: return "InvalidValue";
    case NotationErrorCode::InvalidText: return "InvalidText";
    case NotationErrorCode::InvalidPath: return "InvalidPath";
    case NotationErrorCode::InvalidName: return "InvalidName";
  }
  // Reached when the value matches none of the cases above, such as a number cast to the enum.
  return "Unknown";
}

std::string NotationError::to_string() const {
  // With a position the text reads like `3:7: message`, line before column; without one the
  // message stands alone.
  if (!position_.known()) return message_;
  return fmt::format("{}:{}: {}", position_.line, position_.column, message_);
}

std::string NotationError::debug() const {
  if (!position_.known()) {
    // Doubled braces are how fmt prints a single brace, so the result starts `NotationError {
    // code: `. The message goes through `notation_quoted` to set it apart from the fields around
    // it.
    return fmt::format("NotationError {{ code: {}, message: {} }}", notation_error_code_name(code_),
                       notation_quoted(message_));
  }
  return fmt::format("NotationError {{ code: {}, line: {}, column: {}, message: {} }}",
                     notation_error_code_name(code_), position_.line, position_.column,
                     notation_quoted(message_));
}

}  // namespace torvu
