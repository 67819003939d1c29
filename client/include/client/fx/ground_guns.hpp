#pragma once

// A weapon lying on the ground, as shown.
namespace varlen::client {

struct GroundGun {};

}  // namespace varlen::client
