#pragma once

// The outline effect of a remote player.
namespace varlen::client {

struct PlayerOutline {};

}  // namespace varlen::client
