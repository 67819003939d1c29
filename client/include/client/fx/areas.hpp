#pragma once

// A named area of the map, for location call-outs.
namespace varlen::client {

struct Area {};

}  // namespace varlen::client
