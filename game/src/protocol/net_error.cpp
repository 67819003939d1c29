/*
 * Keeps an operating system error as both its code and the system's text, and prints the code only
 * for errors of kind `Os`.
 */
#include "game/protocol/net_error.hpp"

#include <cstring>

#include <fmt/format.h>

namespace varlen::game::protocol {

NetError NetError::os(int code) { return {Kind::Os, code, std::strerror(code)}; }

std::string NetError::to_string() const {
  if (kind == Kind::Os) return fmt::format("{} (os error {})", message, os_code);
  return message;
}

}  // namespace varlen::game::protocol
