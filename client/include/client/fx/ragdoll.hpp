#pragma once

// The ragdoll of a dead player.
namespace varlen::client {

struct Ragdoll {};

}  // namespace varlen::client
