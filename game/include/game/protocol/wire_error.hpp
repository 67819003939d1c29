#pragma once

// Why a message could not be encoded or decoded. Decoding refuses truncated input, booleans
// and option tags other than 0 and 1, texts that are not UTF-8, enumeration indices past the
// variant count, values a type cannot hold, and envelopes inside envelopes; it never crashes
// and never allocates more than the input can fill.
#include <string>

#include "game/scalars.hpp"

namespace varlen::game::protocol {

class WireError {
 public:
  enum class Kind : u8 {
    UnexpectedEnd,   // the input ended before a field was complete
    InvalidBool,     // a boolean byte other than 0 or 1
    InvalidTag,      // an optional-value tag other than 0 or 1
    InvalidUtf8,     // a text that is not valid UTF-8
    InvalidVariant,  // an enumeration index at or beyond the variant count
    InvalidValue,    // a value the field's type refuses (a weapon index past the last weapon)
    NestedEnvelope,  // a reliable envelope inside another one
  };

  Kind kind = Kind::UnexpectedEnd;
  std::string message;

  friend bool operator==(const WireError&, const WireError&) = default;
  std::string to_string() const { return message; }
};

}  // namespace varlen::game::protocol
