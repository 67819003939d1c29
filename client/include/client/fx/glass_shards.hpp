#pragma once

// A glass break from the server waiting for its effect, and a flying shard.
namespace varlen::client {

struct PendingGlassBreak {};
struct GlassShard {};

}  // namespace varlen::client
