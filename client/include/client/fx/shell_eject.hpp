#pragma once

// An ejected cartridge case in flight or on the ground.
namespace varlen::client {

struct Shell {};

}  // namespace varlen::client
