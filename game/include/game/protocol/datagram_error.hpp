#pragma once

#include <string>

#include "game/scalars.hpp"

namespace varlen::game::protocol {

// Why the message a datagram carries could not be had: its block or the message in it.
struct DatagramError {
  enum class Stage : u8 { Unpack, Decode };
  Stage stage = Stage::Unpack;
  std::string text;          // the cause, as the unpacker or the decoder said it
  usize unpacked_bytes = 0;  // how much of the message was unpacked when it was refused
};

}  // namespace varlen::game::protocol
