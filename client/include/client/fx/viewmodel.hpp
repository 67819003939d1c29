#pragma once

// A first-person weapon model: the main hand's, or the mirrored off hand's.
namespace varlen::client {

struct Viewmodel {};

}  // namespace varlen::client
