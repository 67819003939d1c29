#pragma once

// The spatial-audio check that plays test sounds around the listener.
namespace varlen::client {

struct SpatialAudioProbe {};

}  // namespace varlen::client
