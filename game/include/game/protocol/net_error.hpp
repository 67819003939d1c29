#pragma once

// What the socket and the framing report: an operating-system error (with its errno), input that
// cannot be used (an address text that resolves to nothing), or data that is not a valid
// datagram or message (with the cause).
#include <string>

#include "game/scalars.hpp"

namespace varlen::game::protocol {

class NetError {
 public:
  enum class Kind : u8 { Os, InvalidInput, InvalidData };

  Kind kind = Kind::Os;
  int os_code = 0;  // errno for Os, else 0
  std::string message;

  static NetError os(int code);
  static NetError invalid_input(std::string message) { return {Kind::InvalidInput, 0, std::move(message)}; }
  static NetError invalid_data(std::string message) { return {Kind::InvalidData, 0, std::move(message)}; }

  friend bool operator==(const NetError&, const NetError&) = default;
  std::string to_string() const;
};

}  // namespace varlen::game::protocol
